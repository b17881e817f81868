/*
 * Implements font handles as heap records of the LOGFONTA they were made from. CreateFontA packs
 * its arguments into a record and passes it to CreateFontIndirectA, which copies it into a new
 * HFONT__ that DeleteFont frees. The kfm::text functions read a handle's record back, or build one
 * from a Qt font or from the font database's first outline face of a name.
 */
#include "FontHandle.h"

#include "TextFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include <cmath>
#include <cstring>
#include <memory>

struct HFONT__ {
    LOGFONTA logFont{};
};

namespace {

constexpr BYTE kAnsiCharset = 0;

BYTE familyBitsOf(QFont::StyleHint hint) {
    switch (hint) {
    case QFont::SansSerif:
        return FF_SWISS;
    case QFont::Serif:
        return FF_ROMAN;
    case QFont::TypeWriter:
        return FF_MODERN;
    case QFont::Cursive:
        return FF_SCRIPT;
    case QFont::Decorative:
        return FF_DECORATIVE;
    default:
        return FF_DONTCARE;
    }
}

// A font sized in points is converted at 96 dots per inch: 9 pt gives 12 px, and 10 pt gives
// 13.33, rounded to 13.
int pixelHeightOf(const QFont& font) {
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return static_cast<int>(std::lround(font.pointSizeF() * 96.0 / 72.0));
}

} // namespace

extern "C" {

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charset, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* face) {
    LOGFONTA logFont{};
    logFont.lfHeight = height;
    logFont.lfWidth = width;
    logFont.lfEscapement = escapement;
    logFont.lfOrientation = orientation;
    logFont.lfWeight = weight;
    logFont.lfItalic = static_cast<BYTE>(italic);
    logFont.lfUnderline = static_cast<BYTE>(underline);
    logFont.lfStrikeOut = static_cast<BYTE>(strikeOut);
    logFont.lfCharSet = static_cast<BYTE>(charset);
    logFont.lfOutPrecision = static_cast<BYTE>(outPrecision);
    logFont.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    logFont.lfQuality = static_cast<BYTE>(quality);
    logFont.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (face)
        kfm::text::setFaceName(logFont, std::string_view(face, strnlen(face, LF_FACESIZE)));
    return CreateFontIndirectA(&logFont);
}

HFONT CreateFontIndirectA(const LOGFONTA* logFont) {
    if (!logFont)
        return nullptr;
    auto font = std::make_unique<HFONT__>();
    font->logFont = *logFont;
    // The last byte is forced to zero so the stored face name is always terminated, even when the
    // caller's record filled the whole field.
    font->logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    return font.release();
}

BOOL DeleteFont(HFONT font) {
    if (!font)
        return FALSE;
    delete font;
    return TRUE;
}

} // extern "C"

namespace kfm::text {

std::optional<LOGFONTA> logFontOf(HFONT font) {
    if (!font)
        return std::nullopt;
    return font->logFont;
}

LOGFONTA logFontOfQFont(const QFont& font) {
    LOGFONTA logFont{};
    // The negative height marks the character (em) height rather than the cell height, the
    // convention makeFace follows when the record is turned into a face.
    logFont.lfHeight = -pixelHeightOf(font);
    logFont.lfWeight = font.weight();
    logFont.lfItalic = font.italic() ? 1 : 0;
    logFont.lfUnderline = font.underline() ? 1 : 0;
    logFont.lfStrikeOut = font.strikeOut() ? 1 : 0;
    logFont.lfCharSet = kAnsiCharset;
    logFont.lfOutPrecision = OUT_DEFAULT_PRECIS;
    logFont.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    logFont.lfQuality =
        font.styleStrategy() & QFont::NoAntialias ? NONANTIALIASED_QUALITY : DEFAULT_QUALITY;
    logFont.lfPitchAndFamily = static_cast<BYTE>(
        (font.fixedPitch() ? FIXED_PITCH : VARIABLE_PITCH) | familyBitsOf(font.styleHint()));
    setFaceName(logFont, font.family().toStdString());
    return logFont;
}

std::optional<LOGFONTA> firstOutlineFace(std::string_view face) {
    if (!QGuiApplication::instance() || face.empty())
        return std::nullopt;
    // Families come in the database's order, possibly with a bracketed suffix; the first whose
    // plain name matches without regard to case and that is smoothly scalable wins.
    for (const QString& family : QFontDatabase::families()) {
        const QString plain = plainFamily(family);
        if (!sameFace(plain, face) || !QFontDatabase::isSmoothlyScalable(family))
            continue;
        const std::string name = plain.toStdString();
        const std::vector<std::uint8_t> charsets = charsetsOfFace(name);
        LOGFONTA logFont{};
        logFont.lfWeight = 400;
        // charsetsOfFace lists character sets in its table's order, so this is the earliest row
        // any family of that name supports; ANSI is the fallback.
        logFont.lfCharSet = charsets.empty() ? kAnsiCharset : charsets.front();
        logFont.lfOutPrecision = OUT_STROKE_PRECIS;
        logFont.lfClipPrecision = CLIP_STROKE_PRECIS;
        logFont.lfQuality = DRAFT_QUALITY;
        logFont.lfPitchAndFamily = QFontDatabase::isFixedPitch(family)
                                       ? static_cast<BYTE>(FIXED_PITCH | FF_MODERN)
                                       : VARIABLE_PITCH;
        setFaceName(logFont, name);
        return logFont;
    }
    return std::nullopt;
}

} // namespace kfm::text
