/*
 * Tests the font substitution functions: decoding PostScript and Win16 face names into a LOGFONTA,
 * the character-set tables, the name-similarity ratio, and a substitution session that replaces
 * each missing face once and records the replacements. The fixture points the font data folder at
 * a fresh temporary directory and begins a session in SetUp, then ends the session and clears the
 * folder in TearDown. ReplacementListComesFirst writes font.dat after the session has begun and
 * still expects its list to be used. Several tests need a Qt GUI application and installed
 * Liberation or DejaVu fonts, and fail with a message naming the missing package when a face is
 * absent.
 */
#include "FontSubstitution.h"

#include "TestSupport.h"
#include "text/FontHandle.h"
#include "text/TextFont.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>

namespace {

// Creates a QGuiApplication only when none exists, so every test and fixture can call it. argc and
// argv are static because Qt keeps references to them for the application's lifetime, and the
// object is never deleted.
void ensureGuiApplication() {
    if (QGuiApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "FontSubstitutionTest";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv); // kept for the process
}

// Builds a zeroed LOGFONTA with height -16 and the given charset, 0 by default. strncpy copies at
// most one byte less than the face buffer, so the zeroed last byte keeps an over-long name
// terminated.
LOGFONTA fontNamed(const char* face, BYTE charset = 0) {
    LOGFONTA font{};
    font.lfHeight = -16;
    font.lfCharSet = charset;
    std::strncpy(font.lfFaceName, face, sizeof font.lfFaceName - 1);
    return font;
}

class FontSubstitutionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureGuiApplication();
        // The folder string ends with a slash; the font.dat written by ReplacementListComesFirst
        // goes into this directory.
        KtfSetFontDataFolder(dir.path().string() + "/");
        KtfBeginFontSubstitution();
    }
    void TearDown() override {
        // ExistingFacesStay... already ends its session explicitly, so ending it a second time
        // here must be harmless.
        KtfEndFontSubstitution();
        KtfSetFontDataFolder("");
    }
    kfm::test::TempDir dir;
};

} // namespace

TEST(FontNames, PostScriptNamesDecode) {
    struct Case {
        const char* name;
        const char* face;
        int weight;
        int italic;
    };
    // Each case gives a name, the face expected once the suffix is stripped, and the weight and
    // italic flag. Garamond-Light shows that Light leaves the weight at 400; FuturaBE-Oblique
    // shows that Oblique sets italic and that BE is dropped from the face.
    const Case cases[] = {{"Arial-BoldItalicMT", "Arial", 700, 1},
                          {"TimesNewRomanPSMT", "TimesNewRoman", 400, 0},
                          {"FuturaBE-Oblique", "Futura", 400, 1},
                          {"Garamond-Light", "Garamond", 400, 0}};
    for (const Case& c : cases) {
        LOGFONTA out{};
        ASSERT_EQ(KtfDecodePostsciptFontName(c.name, &out), 1);
        EXPECT_STREQ(out.lfFaceName, c.face) << c.name;
        EXPECT_EQ(out.lfWeight, c.weight) << c.name;
        EXPECT_EQ(out.lfItalic, c.italic) << c.name;
    }
    LOGFONTA out{};
    // A dot suffix names a character set; WinEastEuropean is expected to give 238, the same
    // charset the Win16 CE suffix gives below.
    KtfDecodePostsciptFontName("Arial.WinEastEuropean", &out);
    EXPECT_EQ(out.lfCharSet, 238);
    // A null name is rejected with 0 instead of being decoded.
    EXPECT_EQ(KtfDecodePostsciptFontName(nullptr, &out), 0);
}

TEST(FontNames, Win16SuffixesGiveTheCharset) {
    LOGFONTA font = fontNamed("Arial CE");
    EXPECT_EQ(KtfDecodeWin16FontName(&font), 1);
    EXPECT_STREQ(font.lfFaceName, "Arial");
    EXPECT_EQ(font.lfCharSet, 238);
    // Only a recognised suffix after a space is stripped: no suffix, a trailing space alone, or a
    // style word such as Bold each return 0.
    for (const char* face : {"Arial", "Arial ", "Arial Bold"}) {
        LOGFONTA other = fontNamed(face);
        EXPECT_EQ(KtfDecodeWin16FontName(&other), 0) << face;
    }
}

// The expected values pair charset 204 with code page 1251 and code page 1250 with charset 238,
// the same charset the CE suffix yields; charsets 128 and 2 map to 0.
TEST(Charsets, TableAndCodePages) {
    EXPECT_EQ(KtfTranslateCharSetToString(128), 0);
    EXPECT_EQ(KtfTranslateCharSetToString(238), 10740);
    EXPECT_EQ(KtfTranslateCharSetToShortcut(0), 10755);
    EXPECT_EQ(KtfGetACPFromCharset(2), 0);
    EXPECT_EQ(KtfGetACPFromCharset(204), 1251);
    EXPECT_EQ(KtfGetCharsetFromACP(1250), 238);
}

// A code page without a character set falls back to the user's, and when that has none either,
// to ANSI: it never recurses.
TEST(Charsets, CodePageWithoutCharsetEndsAtAFixedCharset) {
    // LANG is saved, changed and restored by hand, and LC_ALL is removed because it would override
    // LANG. The lookup has to read the locale environment on each call for these results to
    // differ.
    const char* saved = std::getenv("LANG");
    const std::string restore = saved ? saved : "";
    setenv("LANG", "ru_RU.UTF-8", 1);
    unsetenv("LC_ALL");
    // Under a Russian locale, code page 65001 is expected to give the user's charset 204. Under
    // the C locale, and for code page 0, the result is charset 0.
    EXPECT_EQ(KtfGetCharsetFromACP(65001), 204);
    setenv("LANG", "C", 1);
    EXPECT_EQ(KtfGetCharsetFromACP(65001), 0);
    EXPECT_EQ(KtfGetCharsetFromACP(0), 0);
    if (saved)
        setenv("LANG", restore.c_str(), 1);
    else
        unsetenv("LANG");
}

// The expected values match twice the matching characters divided by the combined length: abcd and
// abxd share three of eight characters, giving 6/8. Two empty names count as identical, and the
// comparison is case-sensitive, so ab and AB share nothing.
TEST(NameSimilarity, EditScriptRatio) {
    EXPECT_DOUBLE_EQ(KtfNameSimilarity("", ""), 1.0);
    EXPECT_DOUBLE_EQ(KtfNameSimilarity("Arial", ""), 0.0);
    EXPECT_DOUBLE_EQ(KtfNameSimilarity("Arial", "Arial"), 1.0);
    EXPECT_DOUBLE_EQ(KtfNameSimilarity("abcd", "abxd"), 6.0 / 8.0);
    EXPECT_DOUBLE_EQ(KtfNameSimilarity("ab", "AB"), 0.0);
}

TEST_F(FontSubstitutionTest, ExistingFacesStayAndMissingOnesAreReplacedOncePerSession) {
    LOGFONTA present = fontNamed("Liberation Sans");
    // An installed face is left as it is, and the call returns 0.
    ASSERT_EQ(KtfSubstituteFont(&present), 0)
        << "Liberation Sans (fonts-liberation) is not installed";

    LOGFONTA missing = fontNamed("Liberation Sanz KFM");
    EXPECT_EQ(KtfSubstituteFont(&missing), 1);
    const std::string chosen = missing.lfFaceName;
    EXPECT_NE(chosen, "Liberation Sanz KFM");
    // The lowercase spelling gets the same replacement, so the session's record of replacements is
    // matched without regard to case.
    LOGFONTA again = fontNamed("liberation sanz kfm");
    EXPECT_EQ(KtfSubstituteFont(&again), 1);
    EXPECT_EQ(std::string(again.lfFaceName), chosen);
    char* list = KtfGetFontSubstitutionString();
    ASSERT_NE(list, nullptr);
    // The list holds each original and its replacement once, each followed by a bar, even though
    // the face was asked for twice. The caller frees the returned string with free.
    EXPECT_EQ(std::string(list), "Liberation Sanz KFM|" + chosen + "|");
    std::free(list);

    // Once the session has ended, substitution returns 0 and the list is null.
    KtfEndFontSubstitution();
    LOGFONTA closed = fontNamed("Liberation Sanz KFM");
    EXPECT_EQ(KtfSubstituteFont(&closed), 0);
    EXPECT_EQ(KtfGetFontSubstitutionString(), nullptr);
}

TEST_F(FontSubstitutionTest, ReplacementListComesFirst) {
    const LOGFONTA dejavu = fontNamed("DejaVu Sans");
    int count = 0;
    // Enumerating the charsets of DejaVu Sans gives a nonzero count only when that face is
    // installed; the returned array is freed straight away.
    KtfFreeEnumeratedCharSets(KtfEnumCharSetsInFont(&dejavu, &count));
    ASSERT_NE(count, 0) << "DejaVu Sans (fonts-dejavu) is not installed";
    // A font.dat line names a face followed by its candidate replacements. The first candidate is
    // not installed, so the first installed one, DejaVu Sans, is chosen ahead of any other choice.
    std::ofstream(dir.file("font.dat")) << "Helvetica Neue KFM,No Such KFM,DejaVu Sans\r\n";
    LOGFONTA font = fontNamed("Helvetica Neue KFM");
    ASSERT_EQ(KtfSubstituteFont(&font), 1);
    EXPECT_STREQ(font.lfFaceName, "DejaVu Sans");
}

TEST_F(FontSubstitutionTest, MissingInCharsetButPresentInAnsiKeepsTheName) {
    // The face exists, but not in charset 222, and it does exist in ANSI, so the name is kept, the
    // charset becomes 0 and a nonzero value is returned.
    LOGFONTA font = fontNamed("Liberation Sans", 222); // Thai: the face has none
    ASSERT_NE(KtfSubstituteFont(&font), 0) << "Liberation Sans has no Thai";
    EXPECT_STREQ(font.lfFaceName, "Liberation Sans");
    EXPECT_EQ(font.lfCharSet, 0);
}

// The safe constructor keeps the caller's size, angles, weight and styles and takes the rest from
// the face the database enumerates first, or from the stock GUI font when there is no such face.
TEST(SafeFonts, TakeTheEnumeratedFaceOrTheStockFont) {
    ensureGuiApplication();
    struct Case {
        const char* face;
        const char* expectedFace;
        BYTE outPrecision;
        BYTE quality;
        BYTE pitchAndFamily;
    };
    // Each case gives the face asked for, the face expected back, and the output precision,
    // quality and pitch-and-family taken from the matched face. The lowercase name resolves to the
    // database spelling, and a missing or null face gets the stock font's values, with Liberation
    // Sans as the face.
    const Case cases[] = {
        {"liberation sans", "Liberation Sans", 3, 1, 2},
        {"DejaVu Sans Mono", "DejaVu Sans Mono", 3, 1, 0x31},
        {"No Such Face KFM", "Liberation Sans", 0, 3, 2},
        {nullptr, "Liberation Sans", 0, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face ? c.face : "(null)");
        // In every case, height -20, width 7, escapement 900, orientation 450, weight 700, italic,
        // underline and no strikeout are expected back unchanged.
        HFONT font = KtfCreateFontSafe(-20, 7, 900, 450, 700, 1, 1, 0, c.face);
        ASSERT_NE(font, nullptr);
        const std::optional<LOGFONTA> made = kfm::text::logFontOf(font);
        ASSERT_TRUE(made);
        EXPECT_STREQ(made->lfFaceName, c.expectedFace);
        EXPECT_EQ(made->lfHeight, -20);
        EXPECT_EQ(made->lfWidth, 7);
        EXPECT_EQ(made->lfEscapement, 900);
        EXPECT_EQ(made->lfOrientation, 450);
        EXPECT_EQ(made->lfWeight, 700);
        EXPECT_EQ(made->lfItalic, 1);
        EXPECT_EQ(made->lfUnderline, 1);
        EXPECT_EQ(made->lfStrikeOut, 0);
        EXPECT_EQ(made->lfCharSet, 0);
        EXPECT_EQ(made->lfOutPrecision, c.outPrecision);
        EXPECT_EQ(made->lfQuality, c.quality);
        EXPECT_EQ(made->lfPitchAndFamily, c.pitchAndFamily);
        // The text renderer makes glyphs of what the handle describes.
        EXPECT_NE(kfm::text::Font::create(*made), nullptr);
        KtfDeleteFontSafe(font);
    }
    // A null handle must be accepted without effect.
    KtfDeleteFontSafe(nullptr);
}
