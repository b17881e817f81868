/*
 * Chooses replacement fonts for requested faces that are not installed, and records each choice
 * during a session opened with KtfBeginFontSubstitution and closed with KtfEndFontSubstitution. A
 * replacement is searched for in order: an earlier choice, the same face in the ANSI charset, the
 * font.dat lists, the closest face name by edit distance, and finally a fixed face. The session
 * state is one static object that holds the records and the cached font.dat lines. The file also
 * decodes PostScript-style and Win16 face names into LOGFONTA fields, maps charsets to table ids
 * and code pages, and creates fonts from an outline face.
 */
#include "FontSubstitution.h"

#include <QCoreApplication>
#include <QFont>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <list>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "gdi/SystemLook.h"
#include "text/FontHandle.h"
#include "text/TextFont.h"

namespace {

constexpr BYTE kAnsi = 0;
constexpr BYTE kSymbol = 2;

struct CharsetRow {
    BYTE charset;
    const char* suffix;
    int shortcutId;
    int nameId;
};

// Charset rows: a suffix that KtfDecodeWin16FontName strips from a face name, and two ids returned
// by the translate functions. An id of 0 means the row has none.
constexpr CharsetRow kCharsetTable[] = {
    {238, "CE", 10741, 10740},    {204, "CYR", 10743, 10742},    {161, "GREEK", 10745, 10744},
    {162, "TUR", 10751, 10750},   {186, "BALTIC", 10739, 10738}, {2, nullptr, 10749, 10748},
    {0, nullptr, 10755, 10754},   {177, nullptr, 10747, 10746},  {178, nullptr, 10737, 10736},
    {163, nullptr, 10753, 10752}, {128, nullptr, 0, 0},          {129, nullptr, 0, 0},
    {134, nullptr, 0, 0},         {136, nullptr, 0, 0},          {130, nullptr, 0, 0},
    {222, nullptr, 0, 0},
};

const CharsetRow* rowOf(BYTE charset) {
    for (const CharsetRow& row : kCharsetTable)
        if (row.charset == charset)
            return &row;
    return nullptr;
}

// Compares byte by byte, ignoring ASCII case in the C locale.
bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A case-insensitive substring search. For example, "boldoblique" contains "Oblique".
bool containsNoCase(std::string_view text, std::string_view word) {
    if (word.size() > text.size())
        return false;
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i)
        if (equalNoCase(text.substr(i, word.size()), word))
            return true;
    return false;
}

std::string faceOf(const LOGFONTA& font) {
    // Bounded by the array size, so a name that fills the whole field without a terminator is
    // still read safely.
    return std::string(font.lfFaceName, strnlen(font.lfFaceName, sizeof font.lfFaceName));
}

struct Substitution {
    LOGFONTA wanted;
    LOGFONTA chosen;
    std::uint32_t flags = 0;
};

// One instance for the program. Open gates KtfSubstituteFont, and records keep the order in which
// substitutions were first made.
struct Session {
    bool open = false;
    std::list<Substitution> records;
    std::optional<std::vector<std::vector<std::string>>> fontData;
    std::string dataFolder;
};

Session& session() {
    static Session s;
    return s;
}

// A folder set through KtfSetFontDataFolder is used as a direct prefix, so it must end with a
// separator. The application directory gets "/" appended.
std::string programFolder() {
    if (!session().dataFolder.empty())
        return session().dataFolder;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath().toStdString() + "/";
    return "./";
}

// Lines of comma-separated names; carriage returns act as commas.
std::vector<std::vector<std::string>> readFontData(const std::string& path) {
    std::vector<std::vector<std::string>> lines;
    // A missing file yields no lines, and font.dat then never supplies a replacement.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::replace(line.begin(), line.end(), '\r', ',');
        std::vector<std::string> names;
        std::stringstream fields(line);
        std::string name;
        // Empty fields are dropped: the line "A,,B\r" gives {A, B}.
        while (std::getline(fields, name, ','))
            if (!name.empty())
                names.push_back(name);
        if (!names.empty())
            lines.push_back(std::move(names));
    }
    return lines;
}

std::optional<LOGFONTA> searchFontData(const LOGFONTA& wanted) {
    Session& s = session();
    // Read once per session and cached. Begin and end both reset the cache, so a changed file is
    // picked up by the next session.
    if (!s.fontData)
        s.fontData = readFontData(programFolder() + "font.dat");
    const std::string face = faceOf(wanted);
    std::optional<LOGFONTA> result;
    double best = 0.0;
    for (const auto& names : *s.fontData) {
        double resemblance = 0.0;
        // Every name on a line, the first included, counts toward how much the line resembles the
        // face. Only names from the second on are offered as replacements.
        for (const std::string& name : names) {
            const double similarity = KtfNameSimilarity(face, name);
            if (similarity >= 0.5)
                resemblance = std::max(resemblance, similarity);
        }
        // A line must beat the best resemblance found so far; on a tie, the earlier line wins. A
        // line whose candidates are all missing leaves best unchanged.
        if (resemblance <= best)
            continue;
        for (std::size_t i = 1; i < names.size(); ++i) {
            // Cut to 31 characters so that the name and its terminator fit in a 32-byte face
            // field.
            const std::string candidate = names[i].substr(0, 31);
            if (kfm::text::faceExists(candidate, wanted.lfCharSet)) {
                LOGFONTA found = wanted;
                kfm::text::setFaceName(found, candidate);
                result = found;
                best = resemblance;
                break;
            }
        }
    }
    return best >= 0.5 ? result : std::nullopt;
}

std::optional<std::string> mostSimilarFace(const std::string& face, BYTE charset) {
    std::optional<std::string> winner;
    double best = -1.0;
    for (const std::string& candidate : kfm::text::facesOfCharset(charset)) {
        const double score = KtfNameSimilarity(face, candidate);
        // Strictly greater, so the first of equally scored faces wins. The result is empty only
        // when the charset has no faces at all.
        if (score > best) {
            best = score;
            winner = candidate;
        }
    }
    return winner;
}

void record(const LOGFONTA& wanted, const LOGFONTA& chosen) {
    // Only the first choice for a given requested font is kept. Requests are compared byte for
    // byte over the whole LOGFONTA, so a different size makes a separate record.
    for (const Substitution& r : session().records)
        if (std::memcmp(&r.wanted, &wanted, sizeof wanted) == 0)
            return;
    session().records.push_back(Substitution{wanted, chosen, 0});
}

int charsetOr(int codePage, int fallback) {
    const int charset = kfm::text::charsetOfCodePage(codePage);
    return charset >= 0 ? charset : fallback;
}

} // namespace

double KtfNameSimilarity(const std::string& a, const std::string& b) {
    const int n = static_cast<int>(a.size());
    const int m = static_cast<int>(b.size());
    // The ratio counts the characters that both strings keep. "abc" against "abd" needs 2 edits
    // (delete c, insert d), giving (6 - 2) / 6 ≈ 0.67; two empty strings count as equal.
    if (n == 0 && m == 0)
        return 1.0;
    if (n == 0 || m == 0)
        return 0.0;
    // Myers' greedy search for the shortest script of deletions and insertions.
    const int max = n + m;
    std::vector<int> v(static_cast<std::size_t>(2 * max + 2), 0);
    int edits = max;
    // The outer loop stops once a script is found. When nothing is shared, as with "ab" against
    // "cd", edits becomes n + m and the ratio is 0.
    for (int d = 0; d <= max && edits == max; ++d)
        for (int k = -d; k <= d; k += 2) {
            // Chooses the diagonal k reached by an insertion (from k + 1) or a deletion (from k -
            // 1), whichever reaches further along a. The index offset max keeps k - 1 from going
            // below zero.
            int x = (k == -d || (k != d && v[k - 1 + max] < v[k + 1 + max])) ? v[k + 1 + max]
                                                                             : v[k - 1 + max] + 1;
            int y = x - k;
            while (x < n && y < m && a[x] == b[y]) {
                ++x;
                ++y;
            }
            v[k + max] = x;
            if (x >= n && y >= m) {
                edits = d;
                break;
            }
        }
    return static_cast<double>(n + m - edits) / (n + m);
}

// Each session starts with no records and rereads font.dat the first time it is needed.
void KtfBeginFontSubstitution() {
    session().records.clear();
    session().fontData.reset();
    session().open = true;
}

void KtfEndFontSubstitution() {
    session().records.clear();
    session().fontData.reset();
    session().open = false;
}

int KtfIsFontSubstitutionEnabled() {
    return session().open ? 1 : 0;
}

void KtfSetFontDataFolder(const std::string& folder) {
    session().dataFolder = folder;
}

int KtfSubstituteFont(LOGFONTA* font) {
    if (!font || !session().open)
        return 0;
    const std::string face = faceOf(*font);
    // An installed face is left untouched and 0 is returned. Every other path changes *font and
    // returns 1.
    if (kfm::text::faceExists(face, font->lfCharSet))
        return 0;
    const LOGFONTA wanted = *font;
    // Reuses an earlier choice for the same face (case-insensitive) and charset, skipping any
    // record whose flag bit 1 is set.
    for (const Substitution& r : session().records)
        if (!(r.flags & 1) && equalNoCase(faceOf(r.wanted), face) &&
            r.wanted.lfCharSet == font->lfCharSet) {
            *font = r.chosen;
            return 1;
        }
    if (kfm::text::faceExists(face, kAnsi)) {
        font->lfCharSet = kAnsi;
        record(wanted, *font);
        return 1;
    }
    if (const auto replacement = searchFontData(wanted)) {
        *font = *replacement;
        record(wanted, *font);
        return 1;
    }
    if (const auto similar = mostSimilarFace(face, font->lfCharSet)) {
        kfm::text::setFaceName(*font, *similar);
        record(wanted, *font);
        return 1;
    }
    if (const auto similar = mostSimilarFace(face, kAnsi)) {
        kfm::text::setFaceName(*font, *similar);
        font->lfCharSet = kAnsi;
        record(wanted, *font);
        return 1;
    }
    // The last resort: a fixed face in the ANSI charset.
    font->lfCharSet = kAnsi;
    kfm::text::setFaceName(*font, "Arial");
    record(wanted, *font);
    return 1;
}

// Gives pairs in record order, such as "Foo|Bar|Baz|Qux|". The buffer comes from malloc, so the
// caller releases it with free; nullptr means no records or a failed allocation.
char* KtfGetFontSubstitutionString() {
    if (session().records.empty())
        return nullptr;
    std::string text;
    for (const Substitution& r : session().records)
        text += faceOf(r.wanted) + "|" + faceOf(r.chosen) + "|";
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out)
        std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

int KtfDecodePostsciptFontName(const char* name, LOGFONTA* out) {
    if (!name || !out)
        return 0;
    std::memset(out, 0, sizeof *out);
    // Starts from the user's default charset, which an encoding suffix after the first dot can
    // replace.
    out->lfCharSet = static_cast<BYTE>(KtfGetUserDefaultCharSet());
    const std::string_view full(name);
    if (const auto dot = full.find('.'); dot != std::string_view::npos) {
        const std::string_view encoding = full.substr(dot + 1);
        if (equalNoCase(encoding, "WinEastEuropean"))
            out->lfCharSet = 238;
        else if (equalNoCase(encoding, "WinCyrillic"))
            out->lfCharSet = 204;
    }
    int flags = 0;
    // Style words are searched anywhere after the first dash. "Foo-BoldOblique" gives weight 700
    // and italic 1; a name without a dash stays at 400 and upright.
    if (const auto dash = full.find('-'); dash != std::string_view::npos) {
        const std::string_view style = full.substr(dash + 1);
        for (const char* word : {"Medium", "Demi", "Bold", "Heavy", "Black"})
            if (containsNoCase(style, word))
                flags |= 1;
        for (const char* word : {"Italic", "Kursiv", "Oblique"})
            if (containsNoCase(style, word))
                flags |= 2;
    }
    out->lfWeight = flags & 1 ? 700 : 400;
    out->lfItalic = flags & 2 ? 1 : 0;
    // Names of 32 characters or more are cut to 31 before the face is cut at the first dot and
    // then at the first dash.
    std::string face(full.size() + 1 < 33 ? full : full.substr(0, 31));
    face = face.substr(0, face.find('.'));
    face = face.substr(0, face.find('-'));
    // At most one vendor suffix is removed, matched case-sensitively in list order, so "FooPSMT"
    // becomes "Foo" rather than "FooPS".
    for (const char* vendor : {"PSMT", "MT", "ITC", "BE", "PS", "TCE"}) {
        const std::string_view suffix(vendor);
        if (face.size() >= suffix.size() &&
            face.compare(face.size() - suffix.size(), suffix.size(), suffix) == 0) {
            face.resize(face.size() - suffix.size());
            break;
        }
    }
    kfm::text::setFaceName(*out, face);
    return 1;
}

int KtfDecodeWin16FontName(LOGFONTA* font) {
    if (!font)
        return 0;
    const std::string face = faceOf(*font);
    const auto blank = face.rfind(' ');
    // The suffix is the word after the last blank. A face with no blank, or one that ends in a
    // blank, is left unchanged and 0 is returned.
    if (blank == std::string::npos || blank + 1 >= face.size())
        return 0;
    const std::string_view word = std::string_view(face).substr(blank + 1);
    for (const CharsetRow& row : kCharsetTable)
        if (row.suffix && equalNoCase(word, row.suffix)) {
            // "Foo CYR" becomes face "Foo" with the charset of the row whose suffix is CYR.
            kfm::text::setFaceName(*font, std::string_view(face).substr(0, blank));
            font->lfCharSet = row.charset;
            return 1;
        }
    return 0;
}

// 0 both for a charset missing from the table and for a row without an id.
int KtfTranslateCharSetToString(BYTE charset) {
    const CharsetRow* row = rowOf(charset);
    return row ? row->nameId : 0;
}

int KtfTranslateCharSetToShortcut(BYTE charset) {
    const CharsetRow* row = rowOf(charset);
    return row ? row->shortcutId : 0;
}

// The array comes from malloc and is released with KtfFreeEnumeratedCharSets. When the face has no
// charsets, *count is 0 and nullptr is returned.
BYTE* KtfEnumCharSetsInFont(const LOGFONTA* font, int* count) {
    if (count)
        *count = 0;
    if (!font)
        return nullptr;
    const std::vector<std::uint8_t> charsets = kfm::text::charsetsOfFace(faceOf(*font));
    if (charsets.empty())
        return nullptr;
    auto* out = static_cast<BYTE*>(std::malloc(charsets.size()));
    if (!out)
        return nullptr;
    std::copy(charsets.begin(), charsets.end(), out);
    if (count)
        *count = static_cast<int>(charsets.size());
    return out;
}

void KtfFreeEnumeratedCharSets(BYTE* charsets) {
    std::free(charsets);
}

// The fallback order is the requested charset, then ANSI, then symbol. A face found in none of
// them still gets ANSI.
BYTE KtfValidateCharsetForFont(const LOGFONTA* font, BYTE charset) {
    if (!font)
        return kAnsi;
    const std::string face = faceOf(*font);
    if (kfm::text::faceExists(face, charset))
        return charset;
    if (kfm::text::faceExists(face, kAnsi))
        return kAnsi;
    if (kfm::text::faceExists(face, kSymbol))
        return kSymbol;
    return kAnsi;
}

HFONT KtfCreateFontSafe(int height, int width, int escapement, int orientation, int weight,
                        DWORD italic, DWORD underline, DWORD strikeOut, const char* face) {
    // The face is read up to LF_FACESIZE bytes. When it names no outline face, the default GUI
    // font supplies the charset, precision, quality, pitch and face; size, weight and style always
    // come from the arguments.
    const std::optional<LOGFONTA> outline =
        face ? kfm::text::firstOutlineFace(std::string_view(face, strnlen(face, LF_FACESIZE)))
             : std::nullopt;
    const LOGFONTA base =
        outline ? *outline : kfm::text::logFontOfQFont(kfm::gdi::StockFont(DEFAULT_GUI_FONT));
    return CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                       base.lfCharSet, base.lfOutPrecision, base.lfClipPrecision, base.lfQuality,
                       base.lfPitchAndFamily, base.lfFaceName);
}

void KtfDeleteFontSafe(HFONT font) {
    DeleteFont(font);
}

int KtfGetUserDefaultACP() {
    return kfm::text::userDefaultCodePage();
}
// Reports the same code page as KtfGetUserDefaultACP.
int KtfGetKeyboardACP() {
    return kfm::text::userDefaultCodePage();
}

int KtfGetCharsetFromACP(int codePage) {
    // The fallback ends at a fixed set: the user's own code page may have none either.
    return charsetOr(codePage, charsetOr(KtfGetUserDefaultACP(), kAnsi));
}

// The symbol charset has no code page and gives 0. A charset without a known code page falls back
// to the user's code page.
int KtfGetACPFromCharset(BYTE charset) {
    if (charset == kSymbol)
        return 0;
    const int codePage = kfm::text::codePageOfCharset(charset);
    return codePage ? codePage : KtfGetUserDefaultACP();
}

int KtfGetUserDefaultCharSet() {
    return KtfGetCharsetFromACP(KtfGetUserDefaultACP());
}
int KtfGetKeyboardCharSet() {
    return KtfGetCharsetFromACP(KtfGetKeyboardACP());
}
// Does nothing and returns 0 for any keyboard.
int KtfActivateKeyboard(WORD) {
    return 0;
}
