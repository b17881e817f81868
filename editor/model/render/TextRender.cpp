#include "TextRender.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "FrameTransparency.h"
#include "Geometry.h"
#include "ImageUtilities.h"
#include "SizeLimits.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using kfm::text::Font;

namespace {

// Images wider or higher than this are refused: library sizes are 16-bit.
constexpr int kLargestImageSide = 16000;

// An 8-bit image's rows, read once: pixel (x, y) counted from the top row. Each read of an
// image's layout takes the image table's lock, so a render reads each of its planes' once.
struct PixelRows {
    explicit PixelRows(KpxHandle image)
        : bits(KPXGetBits(image)), stride(KPXGetScanBytes(image)), width(KPXWidth(image)),
          height(KPXHeight(image)) {}
    std::uint8_t& at(int x, int y) const {
        return bits[static_cast<std::size_t>(height - 1 - y) * stride + x];
    }
    std::uint8_t* bits;
    int stride;
    int width;
    int height;
};

// Visits each stored row of an 8-bit image: its pixels, their offset in the bits and the width.
// Loops over a row's pixels with plain pointers vectorise where per-pixel visits do not.
template <typename Visit> void forEachRow(const PixelRows& image, Visit visit) {
    for (int row = 0; row < image.height; ++row) {
        const std::size_t offset = static_cast<std::size_t>(row) * image.stride;
        visit(image.bits + offset, offset, image.width);
    }
}

template <typename Visit> void forEachRow(KpxHandle image, Visit visit) {
    forEachRow(PixelRows(image), visit);
}

#if defined(__SSE2__)
// Calls block(at) for the 16-byte blocks of n bytes, the last one overlapping the one before
// where n is no multiple of 16, for work that changes nothing when done twice. Gives the bytes
// covered: n, or 0 when n is shorter than a block.
template <class Block> int inOverlappingBlocks(int n, const Block& block) {
    if (n < 16)
        return 0;
    int at = 0;
    for (; at + 16 <= n; at += 16)
        block(at);
    if (at < n)
        block(n - 16);
    return n;
}
#endif

// Sets out[i] to the smaller of out[i] and in[i] over n bytes. Doing so twice changes nothing,
// so the last part of sixteen or more bytes is done as one block that overlaps the one before.
void keepSmaller(std::uint8_t* out, const std::uint8_t* in, int n) {
    int i = 0;
#if defined(__SSE2__)
    const auto block = [out, in](int at) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_min_epu8(a, b));
    };
    i = inOverlappingBlocks(n, block);
#endif
    for (; i < n; ++i)
        out[i] = std::min(out[i], in[i]);
}

// Raises the bytes of 254 to 255 over n bytes; as keepSmaller, with an overlapping last block.
void raiseNearlyBlank(std::uint8_t* pixels, int n) {
    int i = 0;
#if defined(__SSE2__)
    const auto block = [pixels](int at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + at));
        const __m128i raise = _mm_and_si128(
            _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(254))), _mm_set1_epi8(1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + at), _mm_or_si128(v, raise));
    };
    i = inOverlappingBlocks(n, block);
#endif
    for (; i < n; ++i)
        pixels[i] = pixels[i] == 254 ? 255 : pixels[i];
}

// Sets out[i] to 1 where in[i] carries ink (below 255) and to 0 elsewhere, sixteen bytes at a
// time where the processor can, else eight: a byte of the complement is not zero exactly where
// there is ink, and adding 0x7f to its low seven bits carries into its top bit without reaching the
// next byte.
void markInked(std::uint8_t* out, const std::uint8_t* in, int n) {
    constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    int i = 0;
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(static_cast<char>(255));
    const __m128i one = _mm_set1_epi8(1);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_andnot_si128(_mm_cmpeq_epi8(v, blank), one));
    }
#endif
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, in + i, sizeof word);
        const std::uint64_t ink = ~word;
        const std::uint64_t marked = ((((ink & kLow7) + kLow7) | ink) >> 7) & kOnes;
        std::memcpy(out + i, &marked, sizeof marked);
    }
    for (; i < n; ++i)
        out[i] = in[i] < 255 ? 1 : 0;
}

// The bytes of the sixteen at `at` that are not 255 (the pixels of a block that the text inks),
// one bit each from the first.
unsigned inkedLanes(const std::uint8_t* at) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return ~static_cast<unsigned>(
               _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(255))))) &
           0xffffu;
#else
    unsigned inked = 0;
    for (int i = 0; i < 16; ++i)
        inked |= at[i] < 255 ? 1u << i : 0u;
    return inked;
#endif
}

// True when the 64 bytes at `at` are all 255.
bool blankLine(const std::uint8_t* at) {
#if defined(__SSE2__)
    const auto load = [at](int i) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i));
    };
    const __m128i all =
        _mm_and_si128(_mm_and_si128(load(0), load(16)), _mm_and_si128(load(32), load(48)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_set1_epi8(static_cast<char>(255)))) == 0xffff;
#else
    return std::all_of(at, at + 64, [](std::uint8_t v) { return v == 255; });
#endif
}

// The columns [first, last) of a row that hold bytes other than 255; first == last when none.
// Blank stretches are passed over 64 and then 16 bytes at a time from either end; in the first
// block that is not blank, the inked byte nearest that end is found from the block's lanes.
std::pair<int, int> inkedColumns(const std::uint8_t* row, int width) {
    int first = 0;
    while (first + 64 <= width && blankLine(row + first))
        first += 64;
    for (; first + 16 <= width; first += 16)
        if (const unsigned inked = inkedLanes(row + first)) {
            first += std::countr_zero(inked);
            break;
        }
    while (first < width && row[first] == 255)
        ++first;
    int last = width;
    while (last - 64 >= first && blankLine(row + last - 64))
        last -= 64;
    for (; last - 16 >= first; last -= 16)
        if (const unsigned inked = inkedLanes(row + last - 16)) {
            last += static_cast<int>(std::bit_width(inked)) - 16;
            break;
        }
    while (last > first && row[last - 1] == 255)
        --last;
    return first < last ? std::pair<int, int>{first, last} : std::pair<int, int>{0, 0};
}

// The inked columns of each stored row of an 8-bit image.
using RowSpans = std::vector<std::pair<int, int>>;

// The columns that either span covers; empty when both are.
std::pair<int, int> unionOf(std::pair<int, int> a, std::pair<int, int> b) {
    if (a.first >= a.second)
        return b;
    if (b.first >= b.second)
        return a;
    return {std::min(a.first, b.first), std::max(a.second, b.second)};
}

// The columns of each row that either list covers; the lists are of one length.
RowSpans unionOf(RowSpans a, const RowSpans& b) {
    for (std::size_t row = 0; row < a.size(); ++row)
        a[row] = unionOf(a[row], b[row]);
    return a;
}

// The columns of each row counted from the top, from those of each stored row.
std::vector<KpxColumns> columnsFromTop(const RowSpans& stored) {
    std::vector<KpxColumns> rows;
    rows.reserve(stored.size());
    for (auto row = stored.rbegin(); row != stored.rend(); ++row)
        rows.push_back(KpxColumns{row->first, row->second});
    return rows;
}

// The columns of each stored row, from those of each row counted from the top; an empty span
// becomes {0, 0}.
RowSpans storedFromTop(const std::vector<KpxColumns>& fromTop) {
    RowSpans stored;
    stored.reserve(fromTop.size());
    for (auto row = fromTop.rbegin(); row != fromTop.rend(); ++row)
        stored.push_back(row->first < row->last ? std::pair<int, int>{row->first, row->last}
                                                : std::pair<int, int>{0, 0});
    return stored;
}

RowSpans inkedSpans(const PixelRows& image) {
    RowSpans spans;
    spans.reserve(static_cast<std::size_t>(image.height));
    forEachRow(image, [&spans](std::uint8_t* pixels, std::size_t, int width) {
        spans.push_back(inkedColumns(pixels, width));
    });
    return spans;
}

// The inked columns of each stored row of an 8-bit image whose bytes are 255 outside the given
// columns of each row.
RowSpans inkedSpansWithin(const PixelRows& image, const RowSpans& columns) {
    RowSpans spans;
    spans.reserve(static_cast<std::size_t>(image.height));
    std::size_t row = 0;
    forEachRow(image, [&](std::uint8_t* pixels, std::size_t, int) {
        const auto [first, last] = columns[row++];
        const auto [from, to] = inkedColumns(pixels + first, last - first);
        spans.push_back(from < to ? std::pair<int, int>{first + from, first + to}
                                  : std::pair<int, int>{0, 0});
    });
    return spans;
}

template <typename Visit> void forEachPixel(KpxHandle image, Visit visit) {
    const int width = KPXWidth(image);
    const int height = KPXHeight(image);
    std::uint8_t* bits = KPXGetBits(image);
    const int stride = KPXGetScanBytes(image);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            visit(bits[static_cast<std::size_t>(row) * stride + x],
                  static_cast<std::size_t>(row) * stride + x);
}

void setPaletteEntries(KpxHandle image, std::initializer_list<COLORREF> colours) {
    PALETTEENTRY palette[256] = {};
    const BITMAPINFO* info = KPXGetBitmapInfoHeader(image);
    for (int i = 0; i < 256; ++i)
        palette[i] = PALETTEENTRY{info->bmiColors[i].rgbRed, info->bmiColors[i].rgbGreen,
                                  info->bmiColors[i].rgbBlue, 0};
    int i = 0;
    for (const COLORREF colour : colours)
        palette[i++] = PALETTEENTRY{GetRValue(colour), GetGValue(colour), GetBValue(colour), 0};
    KPXSetNewPalette(image, palette, 256);
}

void setGreyRamp(KpxHandle image) {
    PALETTEENTRY palette[256];
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<BYTE>(i);
        palette[i] = PALETTEENTRY{v, v, v, v};
    }
    KPXSetNewPalette(image, palette, 256);
}

// Sets the bytes past the pixels of each row to 0.
void clearRowEnds(const PixelRows& image) {
    const int stride = image.stride;
    forEachRow(image, [stride](std::uint8_t* pixels, std::size_t, int width) {
        std::memset(pixels + width, 0, static_cast<std::size_t>(stride - width));
    });
}

void fillImage(KpxHandle image, std::uint8_t value) {
    std::memset(KPXGetBits(image), value,
                static_cast<std::size_t>(KPXGetScanBytes(image)) * KPXHeight(image));
}

int averageOf(COLORREF colour) {
    return (GetRValue(colour) + GetGValue(colour) + GetBValue(colour)) / 3;
}

// Coverage 0..levels becomes the absence of ink, 255 none .. 0 full.
std::uint8_t inkToCoverageByte(int value, int format) {
    if (format == kfm::text::kGlyphBitmap)
        return value ? 0 : 255;
    const int shift = format == kfm::text::kGlyphGray2   ? 6
                      : format == kfm::text::kGlyphGray4 ? 4
                                                         : 2;
    return static_cast<std::uint8_t>(255 - std::min(value << shift, 255));
}

// The coverage byte of every glyph cell value of one format.
using CoverageBytes = std::array<std::uint8_t, 256>;

CoverageBytes coverageBytes(int format) {
    CoverageBytes bytes;
    for (int value = 0; value < 256; ++value)
        bytes[static_cast<std::size_t>(value)] = inkToCoverageByte(value, format);
    return bytes;
}

#if defined(__SSE2__)
// Sixteen cells' coverage bytes as inkToCoverageByte gives them: 0 for set bits, else 255 less
// the value shifted up (by doubling with saturation) and capped at 255.
__m128i coverageOfCells(__m128i cells, int format) {
    if (format == kfm::text::kGlyphBitmap)
        return _mm_cmpeq_epi8(cells, _mm_setzero_si128());
    const int doublings = format == kfm::text::kGlyphGray2   ? 6
                          : format == kfm::text::kGlyphGray4 ? 4
                                                             : 2;
    __m128i ink = cells;
    for (int i = 0; i < doublings; ++i)
        ink = _mm_adds_epu8(ink, ink);
    return _mm_xor_si128(ink, _mm_set1_epi8(static_cast<char>(255)));
}

// drawGlyph's rule over sixteen pixels.
void drawCells(std::uint8_t* pixels, const std::uint8_t* cells, int format) {
    const __m128i blank = _mm_set1_epi8(static_cast<char>(255));
    const __m128i g =
        coverageOfCells(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells)), format);
    const __m128i pixel = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    const __m128i replaces = _mm_andnot_si128(
        _mm_cmpeq_epi8(g, blank),
        _mm_or_si128(_mm_cmpeq_epi8(pixel, blank), _mm_cmpeq_epi8(g, _mm_setzero_si128())));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels),
                     _mm_or_si128(_mm_and_si128(replaces, g), _mm_andnot_si128(replaces, pixel)));
}
#endif

// Draws a glyph's cells that fall inside the image; a cell replaces a blank pixel, and full
// ink replaces any.
void drawGlyph(const PixelRows& image, const kfm::text::GlyphBitmap& glyph, int left, int top,
               const CoverageBytes& bytes, int format) {
    const int firstColumn = std::max(0, -left);
    const int endColumn = std::min(glyph.blackBoxX, image.width - left);
    for (int gy = std::max(0, -top); gy < std::min(glyph.blackBoxY, image.height - top); ++gy) {
        const std::uint8_t* cells =
            glyph.coverage.data() + static_cast<std::size_t>(gy) * glyph.blackBoxX;
        std::uint8_t* row = &image.at(0, top + gy);
        int gx = firstColumn;
#if defined(__SSE2__)
        for (; gx + 16 <= endColumn; gx += 16)
            drawCells(row + left + gx, cells + gx, format);
#endif
        for (; gx < endColumn; ++gx) {
            const std::uint8_t g = bytes[cells[gx]];
            std::uint8_t& pixel = row[left + gx];
            if (g < 255 && (pixel == 255 || g == 0))
                pixel = g;
        }
    }
}

void inkRows(const PixelRows& image, int firstRow, int rows, int fromColumn, int toColumn) {
    for (int y = std::max(firstRow, 0); y < std::min(firstRow + rows, image.height); ++y)
        for (int x = std::max(fromColumn, 0); x < std::min(toColumn, image.width); ++x)
            image.at(x, y) = 0;
}

// A line of text laid out from pen position 0: its glyphs, the pen position of each and where
// the pen ends. Measuring and drawing share one layout.
struct LaidOutLine {
    bool empty = true;     // no text
    bool complete = false; // the font gives every glyph
    std::vector<std::shared_ptr<const kfm::text::GlyphBitmap>> glyphs;
    std::vector<int> pens;
    int end = 0;
};

// Places the glyphs by their a, b, c widths and, with kerning on, the font's pair amounts.
LaidOutLine layOutLine(const Font& font, std::string_view text, int format, bool kerning) {
    LaidOutLine line;
    line.empty = text.empty();
    if (line.empty)
        return line;
    // Each character's glyph and widths are asked of the font once, at its first occurrence;
    // later occurrences take those of the first.
    std::array<int, 256> firstAt;
    firstAt.fill(-1);
    line.glyphs.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        int& at = firstAt[static_cast<std::uint8_t>(text[i])];
        if (at >= 0) {
            line.glyphs.push_back(line.glyphs[static_cast<std::size_t>(at)]);
            continue;
        }
        auto glyph = font.sharedGlyph(static_cast<std::uint8_t>(text[i]), format);
        if (!glyph)
            return line;
        at = static_cast<int>(i);
        line.glyphs.push_back(std::move(glyph));
    }
    line.complete = true;
    line.pens.reserve(text.size());
    std::array<kfm::text::AbcWidths, 256> widthsOf;
    int pen = 0;
    kfm::text::AbcWidths widths;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto code = static_cast<std::uint8_t>(text[i]);
        if (firstAt[code] == static_cast<int>(i))
            widthsOf[code] = font.abcWidths(code);
        widths = widthsOf[code];
        if (i > 0) {
            pen += widths.a;
            if (kerning)
                pen += font.kerning(static_cast<std::uint8_t>(text[i - 1]), code);
        }
        line.pens.push_back(pen);
        pen += widths.b + widths.c;
    }
    line.end = pen + 1 - widths.c;
    return line;
}

// What drawLine does to a text's image before drawing: gives it the grey ramp and clears it to
// 255, or only gives it the ramp, or neither, when the image was made blank (see blankPlane).
enum class Prepare { RampAndClear, Ramp, Nothing };

// LayoutGlyphs of a laid-out line, preparing the image as asked.
TextSize drawLine(const Font& font, KpxHandle image, int x, int y, const LaidOutLine& line,
                  bool underline, bool strikeOut, int format,
                  Prepare prepare = Prepare::RampAndClear) {
    if (line.empty)
        return {};
    if (image && prepare != Prepare::Nothing)
        setGreyRamp(image);
    if (image && prepare == Prepare::RampAndClear)
        fillImage(image, 255);
    if (!line.complete)
        return {};
    const kfm::text::TextMetrics& metrics = font.metrics();
    const int margin = TextMargin(font);
    const int baseline = y + 2 + margin / 2 + metrics.ascent;
    const int start = x + 2 + margin / 2;
    if (image) {
        const PixelRows rows(image);
        const CoverageBytes bytes = coverageBytes(format);
        for (std::size_t i = 0; i < line.glyphs.size(); ++i)
            drawGlyph(rows, *line.glyphs[i], start + line.pens[i],
                      baseline - line.glyphs[i]->originY, bytes, format);
        const int thickness = metrics.height / 20;
        if (underline)
            inkRows(rows, thickness ? baseline + thickness + 1 : baseline + 1,
                    std::max(thickness, 1), start, start + line.end);
        if (strikeOut)
            inkRows(rows, baseline - metrics.ascent / 4, std::max(thickness, 1), start,
                    start + line.end);
    }
    return {line.end + 4, metrics.height + 4};
}

// A new 8-bit plane for drawLine to draw the line on without clearing it: made blank (255), in
// one pass, but all 0 for an empty text, which drawLine leaves as it is. With keepsTable the
// plane's colour table is as drawLine with Prepare::Ramp leaves it: the grey ramp, or for an
// empty text the library's default table; else the table is all 0 and nothing reads it.
ScopedImage blankPlane(const LaidOutLine& line, int width, int height, bool keepsTable) {
    return ScopedImage(KPXCreateImageFilled(width, height, 8, keepsTable && line.empty ? 1 : 0,
                                            line.empty ? 0 : 255));
}

// The laid-out size of the text with its margin and shadow offset, before any turn.
TextSize uprightSize(const Font& font, const LaidOutLine& line, const TextStyle& style) {
    const int margin = TextMargin(font);
    TextSize size = drawLine(font, 0, 0, 0, line, false, false, style.format);
    size.width += margin;
    size.height += margin;
    if (style.shadow) {
        size.width += std::abs(style.shadowDx);
        size.height += std::abs(style.shadowDy);
    }
    return size;
}

// The size an upright layout takes once turned by the style's angle.
TextSize turnedSize(TextSize upright, const TextStyle& style) {
    const int angle = style.mirrored ? -style.angle : style.angle;
    if (angle != 0)
        GetRotatedSize(static_cast<float>(angle), upright.width, upright.height);
    return upright;
}

TextSize measure(const Font& font, std::string_view text, const TextStyle& style,
                 bool rotatedExtent) {
    const TextSize size =
        uprightSize(font, layOutLine(font, text, style.format, style.kerning), style);
    return rotatedExtent ? turnedSize(size, style) : size;
}

// The unrotated layout, of the given size, warped by the angle into the coverage image, whose
// bytes are all 255 beforehand. The upright picture's indexes are its coverage levels, so the
// warp blends them straight into the coverage image. warped gets the columns of each stored row
// of the coverage that the warp wrote (its other bytes stay 255), or nothing when the warp
// failed.
TextSize layoutRotated(const Font& font, KpxHandle coverage, int x, int y, const LaidOutLine& line,
                       const TextStyle& style, int angle, TextSize unrotated, RowSpans& warped) {
    // Only the warp reads the upright picture, and by its bytes: its colour table is not needed.
    const ScopedImage upright = blankPlane(line, unrotated.width, unrotated.height, false);
    if (!upright.get())
        return {};
    const TextSize result = drawLine(font, upright.get(), x, y, line, style.underline,
                                     style.strikeOut, style.format, Prepare::Nothing);
    const auto corners =
        GetRotatedCorners(static_cast<float>(angle), unrotated.width, unrotated.height);
    double quad[4][2];
    for (int i = 0; i < 4; ++i) {
        quad[i][0] = corners[static_cast<std::size_t>(i)].x;
        quad[i][1] = corners[static_cast<std::size_t>(i)].y;
    }
    // The upright picture's background, like the coverage's, is 255.
    std::vector<KpxColumns> rows(static_cast<std::size_t>(KPXHeight(coverage)));
    if (IPLWarpPerspectiveQOntoBackground(upright.get(), coverage, quad, style.interpolation, 255,
                                          rows.data()))
        warped = storedFromTop(rows);
    return result;
}

// A colour that differs from both so that the quantiser keeps the edge colours apart.
COLORREF compositionBackground(int average, COLORREF shadowColour) {
    const int channel[3] = {GetRValue(shadowColour), GetGValue(shadowColour),
                            GetBValue(shadowColour)};
    int out[3];
    const bool light = average <= 128;
    std::fill(std::begin(out), std::end(out), light ? 255 : 0);
    for (int i = 0; i < 3; ++i)
        if (light ? channel[i] >= 128 : channel[i] < 128) {
            out[i] = light ? 0 : 255;
            break;
        }
    return RGB(static_cast<BYTE>(out[0]), static_cast<BYTE>(out[1]), static_cast<BYTE>(out[2]));
}

using IndexPairs = std::vector<std::pair<int, int>>;

// Where each palette index goes when pairs of indexes are exchanged one pair after the other.
// Each exchange after the others exchanges what the two indexes hold in the table of where each
// index comes from, so that table is built in one step per pair and then turned round.
std::array<std::uint8_t, 256> movedIndexes(const IndexPairs& pairs) {
    std::array<std::uint8_t, 256> from;
    for (std::size_t value = 0; value < from.size(); ++value)
        from[value] = static_cast<std::uint8_t>(value);
    for (const auto& [first, second] : pairs)
        std::swap(from[static_cast<std::size_t>(first)], from[static_cast<std::size_t>(second)]);
    std::array<std::uint8_t, 256> moved;
    for (std::size_t value = 0; value < moved.size(); ++value)
        moved[from[value]] = static_cast<std::uint8_t>(value);
    return moved;
}

void exchangePaletteEntries(KpxHandle image, const IndexPairs& pairs) {
    PALETTEENTRY palette[256];
    GetImagePalette(static_cast<short>(image), palette);
    for (const auto& [first, second] : pairs)
        std::swap(palette[first], palette[second]);
    KPXSetNewPalette(image, palette, 256);
}

// Exchanges pairs of palette indexes, one pair after the other, in the pixels (in one pass) and
// in the colour table.
void exchangeIndexes(KpxHandle image, const IndexPairs& pairs) {
    const std::array<std::uint8_t, 256> moved = movedIndexes(pairs);
    forEachPixel(image, [&](std::uint8_t& v, std::size_t) { v = moved[v]; });
    exchangePaletteEntries(image, pairs);
}

// The exchanges that bring each wanted colour, in turn, to its own index (its place in the
// list).
IndexPairs pairsToFront(const PALETTEENTRY (&palette)[256],
                        std::initializer_list<COLORREF> wanted) {
    std::array<COLORREF, 256> table;
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = RGB(palette[i].peRed, palette[i].peGreen, palette[i].peBlue);
    IndexPairs pairs;
    int place = 0;
    for (const COLORREF colour : wanted) {
        const auto found = std::find(table.begin(), table.end(), colour) - table.begin();
        if (found < 256 && found != place) {
            std::swap(table[static_cast<std::size_t>(found)],
                      table[static_cast<std::size_t>(place)]);
            pairs.emplace_back(static_cast<int>(found), place);
        }
        ++place;
    }
    return pairs;
}

// What covers a pixel of the composition: 0..255 the text's coverage, plus 256 when the shadow
// lies under it.
constexpr int kCoverKeys = 512;

int coverKey(std::uint8_t text, std::uint8_t shadow) {
    return (shadow < 255 ? 256 : 0) + text;
}

// Most of a text image is covered by neither plane, and most of the rest by the shadow alone;
// the pixels of a block that the text leaves blank are handled at once, its inked ones one by
// one.
constexpr std::size_t kUncoveredKey = 255;
constexpr std::size_t kShadowOnlyKey = 256 + 255;
constexpr int kBlockBytes = 16;

// The number of set bits of each byte value.
constexpr std::array<std::uint8_t, 256> makeBitCounts() {
    std::array<std::uint8_t, 256> counts{};
    for (std::size_t value = 1; value < counts.size(); ++value)
        counts[value] = static_cast<std::uint8_t>(counts[value >> 1] + (value & 1));
    return counts;
}
constexpr std::array<std::uint8_t, 256> kBitCounts = makeBitCounts();

// True when the text inks enough of a block that its pixels are best taken one after the other,
// the blank ones (whose keys say they are) with them, rather than by their lanes. The lanes are
// counted a byte of bits at a time from a table, as the processor may have no instruction for it.
bool denseBlock(unsigned inkedLanes) {
    constexpr unsigned kDenseLanes = 6;
    return kBitCounts[inkedLanes & 0xffu] + kBitCounts[(inkedLanes >> 8) & 0xffu] >= kDenseLanes;
}

// The keys of a block's pixels, as coverKey gives them, sixteen at a time where the processor
// can: each text byte becomes the low byte of its key and 1 for the shadow the high byte.
using BlockKeys = std::array<std::uint16_t, kBlockBytes>;

BlockKeys blockKeys(const std::uint8_t* text, const std::uint8_t* shadow) {
    BlockKeys keys;
#if defined(__SSE2__)
    const __m128i ink = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i shade = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shadow));
    const __m128i shaded = _mm_andnot_si128(
        _mm_cmpeq_epi8(shade, _mm_set1_epi8(static_cast<char>(255))), _mm_set1_epi8(1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(keys.data()), _mm_unpacklo_epi8(ink, shaded));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(keys.data() + 8), _mm_unpackhi_epi8(ink, shaded));
#else
    for (int i = 0; i < kBlockBytes; ++i)
        keys[static_cast<std::size_t>(i)] =
            static_cast<std::uint16_t>(coverKey(text[i], shadow[i]));
#endif
    return keys;
}

// The pixels of a block that the shadow covers, one bit each from the first.
int shadowCovered(const std::uint8_t* shadow) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shadow));
    return ~_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(255)))) & 0xffff;
#else
    int covered = 0;
    for (int i = 0; i < kBlockBytes; ++i)
        covered |= shadow[i] < 255 ? 1 << i : 0;
    return covered;
#endif
}

// Colours a block that the text leaves blank: the shaded index where the shadow covers a
// pixel, else the uncovered one.
void colourByShadow(std::uint8_t* pixels, const std::uint8_t* shadow, std::uint8_t uncovered,
                    std::uint8_t shaded) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shadow));
    const __m128i blank = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(255)));
    const __m128i out =
        _mm_or_si128(_mm_and_si128(blank, _mm_set1_epi8(static_cast<char>(uncovered))),
                     _mm_andnot_si128(blank, _mm_set1_epi8(static_cast<char>(shaded))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), out);
#else
    for (int i = 0; i < kBlockBytes; ++i)
        pixels[i] = shadow[i] < 255 ? shaded : uncovered;
#endif
}

// The colour of a pixel by what covers it: the text blended by its coverage onto the shadow's
// or its own colour, else the shadow or the background.
COLORREF coveredColour(int key, COLORREF colour, COLORREF shadowColour, COLORREF background) {
    const bool shadowed = key >= 256;
    const int text = key & 255;
    if (text == 255)
        return shadowed ? shadowColour : background;
    const COLORREF base = shadowed ? shadowColour : colour;
    const int weight = 255 - text;
    const auto channel = [weight](int under, int over) {
        return static_cast<BYTE>(std::clamp(under + (over - under) * weight / 255, 0, 255));
    };
    return RGB(channel(GetRValue(base), GetRValue(colour)),
               channel(GetGValue(base), GetGValue(colour)),
               channel(GetBValue(base), GetBValue(colour)));
}

// The plain colouring, when the exact palette cannot be made: indexes 0 background, 1 text,
// 2 shadow.
void colourPlainly(KpxHandle image, const std::uint8_t* text, const std::uint8_t* shadow,
                   COLORREF colour, COLORREF shadowColour, COLORREF background) {
    setPaletteEntries(image, {background, colour, shadowColour});
    fillImage(image, 0);
    forEachPixel(image, [&](std::uint8_t& pixel, std::size_t at) {
        if (text[at] < 255)
            pixel = 1;
        if (shadow && shadow[at] < 255)
            pixel = 2;
    });
}

void composeWithoutShadow(KpxHandle image, ScopedImage& coverage, const TextStyle& style) {
    const COLORREF paper = averageOf(style.colour) <= 192 ? RGB(255, 255, 255) : RGB(0, 0, 0);
    setPaletteEntries(image, {paper, style.colour});
    fillImage(image, 0);
    const std::uint8_t* g = KPXGetBits(coverage.get());
    forEachRow(image, [g](std::uint8_t* pixels, std::size_t offset, int width) {
        markInked(pixels, g + offset, width);
    });
    KPXSetImageTransparentEx(image, coverage.release());
}

// The move of an 8-bit image's content by (dx, dy) as one linear move of its rows counted from
// the top, which are stored bottom-up: each row takes its bytes from at most two rows, and 255
// where nothing moves in.
struct LinearMove {
    // A piece of a row: its bytes come from `from` (top-first), or are 255 when it is -1.
    struct Piece {
        long long to;
        long long from;
        long long count;
    };

    LinearMove(const PixelRows& image, int dx, int dy)
        : width(image.width), height(image.height), stride(image.stride),
          size(static_cast<long long>(stride) * height),
          offset(static_cast<long long>(dy) * stride + dx),
          tooFar(std::abs(dx) >= width || std::abs(dy) >= height) {}

    // True when the whole picture moves out and every byte becomes 255.
    bool clearsAll() const { return tooFar; }
    std::size_t bytes() const { return static_cast<std::size_t>(size); }

    // The pieces of a row (top-first) in order along it; their count.
    int piecesOfRow(int row, Piece pieces[4]) const {
        int count = 0;
        long long to = static_cast<long long>(row) * stride;
        long long from = to - offset;
        const long long end = to + stride;
        while (to < end) {
            if (from < 0 || from >= size) {
                const long long blank = from < 0 ? std::min(end - to, -from) : end - to;
                pieces[count++] = Piece{to, -1, blank};
                to += blank;
                from += blank;
                continue;
            }
            const long long piece = std::min(end - to, stride - from % stride);
            pieces[count++] = Piece{to, from, piece};
            to += piece;
            from += piece;
        }
        return count;
    }

    // Moves a piece from the source bits into the target bits (which may be the same).
    void apply(const Piece& p, const std::uint8_t* source, std::uint8_t* target) const {
        std::uint8_t* out = target + storedAt(p.to);
        if (p.from < 0)
            std::memset(out, 255, static_cast<std::size_t>(p.count));
        else
            std::memmove(out, source + storedAt(p.from), static_cast<std::size_t>(p.count));
    }

    std::size_t storedAt(long long topFirst) const {
        return static_cast<std::size_t>(height - 1 - topFirst / stride) * stride +
               static_cast<std::size_t>(topFirst % stride);
    }

    int width;
    int height;
    int stride;
    long long size;
    long long offset;
    bool tooFar;
};

// Writes an 8-bit image's bits moved by (dx, dy) into another of the same size, as a copy
// followed by ShiftImageContent gives them, in one pass.
void copyShifted(const PixelRows& from, KpxHandle to, int dx, int dy) {
    const LinearMove move(from, dx, dy);
    std::uint8_t* target = KPXGetBits(to);
    if (move.clearsAll()) {
        std::memset(target, 255, move.bytes());
        return;
    }
    const std::uint8_t* source = from.bits;
    for (int row = 0; row < move.height; ++row) {
        LinearMove::Piece pieces[4];
        const int count = move.piecesOfRow(row, pieces);
        for (int k = 0; k < count; ++k)
            move.apply(pieces[k], source, target);
    }
}

// Writes the inked columns of an 8-bit image moved by (dx, dy), as ShiftImageContent moves
// them, into another of its size whose bytes are all 255 (elsewhere the first image's bytes are
// 255, so the second becomes its moved copy). Gives the columns of each stored row of the second
// that were written; its other bytes are 255.
RowSpans copyInkShifted(const PixelRows& from, const RowSpans& inked, const PixelRows& to, int dx,
                        int dy) {
    const LinearMove move(from, dx, dy);
    RowSpans written(static_cast<std::size_t>(move.height), {0, 0});
    if (move.clearsAll())
        return written;
    const std::uint8_t* source = from.bits;
    std::uint8_t* target = to.bits;
    for (int stored = 0; stored < move.height; ++stored) {
        const auto [first, last] = inked[static_cast<std::size_t>(stored)];
        if (first >= last)
            continue;
        const long long rowStart = static_cast<long long>(move.height - 1 - stored) * move.stride;
        long long at = std::max(rowStart + first + move.offset, 0LL);
        const long long end = std::min(rowStart + last + move.offset, move.size);
        while (at < end) {
            const long long column = at % move.stride;
            const long long count = std::min(end - at, move.stride - column);
            move.apply(LinearMove::Piece{at, at - move.offset, count}, source, target);
            const auto firstColumn = static_cast<int>(column);
            const auto endColumn = static_cast<int>(std::min(column + count, 0LL + move.width));
            if (firstColumn < endColumn) {
                auto& span = written[static_cast<std::size_t>(move.height - 1 - at / move.stride)];
                span = unionOf(span, {firstColumn, endColumn});
            }
            at += count;
        }
    }
    return written;
}

// The best of values[r - reach .. r + reach] (those in the list) for each r, where better(a, b)
// says a is better than b: a queue of the candidates, best first, slides along the list, so
// each value enters and leaves it once however far the reach.
template <typename Better>
std::vector<int> bestWithinReach(const std::vector<int>& values, int reach, Better better) {
    const int n = static_cast<int>(values.size());
    std::vector<int> best(values.size());
    std::vector<int> queue(values.size());
    int head = 0;
    int tail = 0;
    int next = 0;
    for (int r = 0; r < n; ++r) {
        for (; next <= std::min(r + reach, n - 1); ++next) {
            while (tail > head && !better(values[static_cast<std::size_t>(queue[tail - 1])],
                                          values[static_cast<std::size_t>(next)]))
                --tail;
            queue[tail++] = next;
        }
        while (queue[head] < r - reach)
            ++head;
        best[static_cast<std::size_t>(r)] = values[static_cast<std::size_t>(queue[head])];
    }
    return best;
}

// The columns of each row of a box blur of `size` pixels that may hold bytes other than the
// background, from those of its source: the source's within the blur's reach of the row, widened
// by that reach. An empty span starts at the largest column and ends at the smallest, so it
// widens no union.
RowSpans blurredSpans(const RowSpans& source, int size, int width) {
    const int reach = std::max(size - 1, 0);
    std::vector<int> firsts(source.size());
    std::vector<int> ends(source.size());
    for (std::size_t row = 0; row < source.size(); ++row) {
        const auto [first, end] = source[row];
        firsts[row] = first < end ? first : std::numeric_limits<int>::max();
        ends[row] = first < end ? end : std::numeric_limits<int>::min();
    }
    const std::vector<int> lowest = bestWithinReach(firsts, reach, std::less<>());
    const std::vector<int> highest = bestWithinReach(ends, reach, std::greater<>());
    RowSpans spans(source.size(), {0, 0});
    for (std::size_t row = 0; row < source.size(); ++row)
        if (lowest[row] < highest[row])
            spans[row] = {std::max(lowest[row] - reach, 0), std::min(highest[row] + reach, width)};
    return spans;
}

// The shadow's offset, turned with the text.
std::pair<int, int> shadowOffset(const TextStyle& style, int angle) {
    int dx = style.shadowDx;
    int dy = style.shadowDy;
    if (angle != 0) {
        const double r = std::sqrt(double(dx) * dx + double(dy) * dy);
        const double phi = std::atan2(double(dy), double(dx)) + angle * 0.017453292;
        dx = static_cast<int>(r * std::cos(phi));
        dy = static_cast<int>(r * std::sin(phi));
    }
    return {dx, dy};
}

// The shadow plane and the columns of its rows that may hold bytes other than 255.
struct ShadowPlane {
    ScopedImage image;
    RowSpans inked;
    std::uint8_t* bits = nullptr;
};

// Raises the bytes of 254 to 255 over the given columns of each row.
void raiseNearlyBlank(const PixelRows& image, const RowSpans& columns) {
    std::size_t row = 0;
    forEachRow(image, [&](std::uint8_t* pixels, std::size_t, int) {
        const auto [first, last] = columns[row++];
        raiseNearlyBlank(pixels + first, last - first);
    });
}

// The shadow plane: the text's coverage (inked over the given columns) moved by the offset
// (turned with the text), blurred and made transparent as the style asks; its palette is the
// grey ramp of an upright coverage and the default one of a turned coverage. A blur reads the
// moved plane from a work image, which comes blank (255), and writes only where its ink reaches
// onto a blank plane; without a work image, it reads from the picture's bits, which the
// colouring writes.
ShadowPlane makeShadow(const Font& font, const PixelRows& coverage, const RowSpans& coverageInked,
                       KpxHandle moved, KpxHandle image, const TextStyle& style, int angle) {
    const bool blurOntoBlank = style.shadowBlur && moved;
    // The grey ramp of an upright coverage replaces the whole default table.
    ShadowPlane shadow{
        ScopedImage(blurOntoBlank
                        ? KPXCreateImageFilled(coverage.width, coverage.height, 8, angle != 0, 255)
                        : KPXCreateImageFast(coverage.width, coverage.height, 8, angle != 0)),
        {}};
    const KpxHandle plane = shadow.image.get();
    if (!plane)
        return shadow;
    if (angle == 0)
        setGreyRamp(plane);
    const PixelRows planeRows(plane);
    shadow.bits = planeRows.bits;
    const auto [dx, dy] = shadowOffset(style, angle);
    if (blurOntoBlank) {
        const int size = TextMargin(font);
        const RowSpans movedInk = copyInkShifted(coverage, coverageInked, PixelRows(moved), dx, dy);
        // The blur keeps a background of 255 where no ink reaches; outside the inked columns
        // every byte is 255 already.
        shadow.inked = blurredSpans(movedInk, size, planeRows.width);
        if (!IPLBlurCenterOntoBackground(moved, plane, size, 255,
                                         columnsFromTop(movedInk).data())) {
            IPLBlurCenter(moved, plane, size);
            shadow.inked = inkedSpans(planeRows);
        }
        raiseNearlyBlank(planeRows, shadow.inked);
    } else if (style.shadowBlur) {
        copyShifted(coverage, image, dx, dy);
        IPLBlurCenter(image, plane, TextMargin(font));
        shadow.inked = inkedSpans(planeRows);
        raiseNearlyBlank(planeRows, shadow.inked);
    } else {
        copyShifted(coverage, plane, dx, dy);
        shadow.inked = inkedSpans(planeRows);
    }
    // A transparency keeps the bytes of 255.
    const int p = style.shadowTransparency;
    if (p > 0)
        forEachPixel(plane, [p](std::uint8_t& v, std::size_t) {
            v = p >= 100 ? 255 : static_cast<std::uint8_t>(255 - (255 - v) * (100 - p) / 100);
        });
    return shadow;
}

// Lowers a row of the shadow plane to the text's coverage; the bytes past the pixels become
// the text's, as in a copy of its plane.
void lowerToText(std::uint8_t* shadow, const std::uint8_t* text, int first, int last, int width,
                 int stride) {
    keepSmaller(shadow + first, text + first, last - first);
    std::memcpy(shadow + width, text + width, static_cast<std::size_t>(stride - width));
}

// Marks the keys of a shadowed row's pixels in the columns [first, last).
void markPresentKeys(std::array<std::uint8_t, kCoverKeys>& present, const std::uint8_t* ink,
                     const std::uint8_t* shade, int first, int last) {
    int x = first;
    for (; x + kBlockBytes <= last; x += kBlockBytes) {
        const unsigned inked = inkedLanes(ink + x);
        const unsigned blank = ~inked & 0xffffu;
        if (denseBlock(inked)) {
            for (const std::uint16_t key : blockKeys(ink + x, shade + x))
                present[key] = 1;
            continue;
        }
        const auto covered = static_cast<unsigned>(shadowCovered(shade + x));
        present[kUncoveredKey] |= (blank & ~covered) != 0 ? 1 : 0;
        present[kShadowOnlyKey] |= (blank & covered) != 0 ? 1 : 0;
        for (unsigned lanes = inked; lanes != 0; lanes &= lanes - 1) {
            const int i = x + std::countr_zero(lanes);
            present[static_cast<std::size_t>(coverKey(ink[i], shade[i]))] = 1;
        }
    }
    for (; x < last; ++x)
        present[static_cast<std::size_t>(coverKey(ink[x], shade[x]))] = 1;
}

// ColourTextWithShadow; with lowerShadow the shadow plane is then lowered to the text's
// coverage row by row, while the rows are at hand, and so becomes the picture's transparency.
// Outside the columns that either plane inks (inked gives them for each stored row when there is
// a shadow), a row is the background's; when imageBlank says the picture's bits are all 0 and the
// background's index is 0, those columns are not written.
// A paper colour, when given, then takes the place of the colour at index 0.
void colourComposition(KpxHandle image, const PixelRows& textRows, std::uint8_t* shadowBits,
                       COLORREF colour, COLORREF shadowColour, COLORREF background,
                       bool lowerShadow, bool imageBlank, const RowSpans& inked,
                       std::optional<COLORREF> paper = std::nullopt) {
    // The planes are of the picture's size and layout, so the coverage's rows stand for its rows
    // until the picture is written.
    const std::uint8_t* text = textRows.bits;
    const std::uint8_t* under = shadowBits;
    std::array<std::uint8_t, kCoverKeys> present{};
    std::size_t row = 0;
    forEachRow(textRows, [&](std::uint8_t*, std::size_t offset, int width) {
        const std::uint8_t* ink = text + offset;
        if (!under) {
            for (int x = 0; x < width; ++x)
                present[ink[x]] = 1;
            return;
        }
        const auto [first, last] = inked[row++];
        present[kUncoveredKey] |= first > 0 || last < width ? 1 : 0;
        markPresentKeys(present, ink, under + offset, first, last);
    });
    // One pixel of each colour that occurs, through the exact 24- to 8-bit conversion: its
    // palette and indexes depend only on the colours, so they are those of the whole picture.
    std::vector<int> keys;
    for (int key = 0; key < kCoverKeys; ++key)
        if (present[static_cast<std::size_t>(key)])
            keys.push_back(key);
    ScopedImage colours(KPXCreateImage(static_cast<int>(keys.size()), 1, 24));
    if (colours.get()) {
        std::uint8_t* bgr = KPXGetBits(colours.get());
        for (const int key : keys) {
            const COLORREF c = coveredColour(key, colour, shadowColour, background);
            *bgr++ = GetBValue(c);
            *bgr++ = GetGValue(c);
            *bgr++ = GetRValue(c);
        }
    }
    int count = 0;
    ScopedImage exact(colours.get() ? KPXColorConvert24to8(colours.get(), background, colour,
                                                           shadowColour, &count)
                                    : 0);
    std::uint8_t* const lowered = lowerShadow ? shadowBits : nullptr;
    const int stride = textRows.stride;
    if (!exact.get()) {
        colourPlainly(image, text, under, colour, shadowColour, background);
        if (paper)
            setPaletteEntries(image, {*paper});
        if (lowered)
            forEachRow(textRows, [&](std::uint8_t*, std::size_t offset, int width) {
                lowerToText(lowered + offset, text + offset, 0, width, width, stride);
            });
        return;
    }
    PALETTEENTRY palette[256];
    GetImagePalette(static_cast<short>(exact.get()), palette);
    // The background, text and shadow colours are brought to indexes 0, 1 and 2: the picture
    // takes the exact palette with those entries exchanged.
    const IndexPairs pairs = pairsToFront(palette, {background, colour, shadowColour});
    for (const auto& [first, second] : pairs)
        std::swap(palette[first], palette[second]);
    if (paper)
        palette[0] = PALETTEENTRY{GetRValue(*paper), GetGValue(*paper), GetBValue(*paper), 0};
    KPXSetNewPalette(image, palette, 256);
    const std::array<std::uint8_t, 256> moved = movedIndexes(pairs);
    std::array<std::uint8_t, kCoverKeys> indexOf{};
    const std::uint8_t* exactIndexes = KPXGetBits(exact.get());
    for (std::size_t i = 0; i < keys.size(); ++i)
        indexOf[static_cast<std::size_t>(keys[i])] = moved[exactIndexes[i]];
    const std::uint8_t uncovered = indexOf[kUncoveredKey];
    const std::uint8_t shaded = indexOf[kShadowOnlyKey];
    const bool fillsBackground = !(imageBlank && uncovered == 0);
    const PixelRows target(image);
    row = 0;
    forEachRow(target, [&](std::uint8_t* pixels, std::size_t offset, int width) {
        const std::uint8_t* ink = text + offset;
        if (!under) {
            for (int x = 0; x < width; ++x)
                pixels[x] = indexOf[ink[x]];
            return;
        }
        const std::uint8_t* shade = under + offset;
        const auto [first, end] = inked[row++];
        if (fillsBackground) {
            std::memset(pixels, uncovered, static_cast<std::size_t>(first));
            std::memset(pixels + end, uncovered, static_cast<std::size_t>(width - end));
        }
        int x = first;
        for (; x + kBlockBytes <= end; x += kBlockBytes) {
            const unsigned inked = inkedLanes(ink + x);
            if (denseBlock(inked)) {
                const BlockKeys keys = blockKeys(ink + x, shade + x);
                for (int i = 0; i < kBlockBytes; ++i)
                    pixels[x + i] = indexOf[keys[static_cast<std::size_t>(i)]];
                continue;
            }
            // The block by the shadow alone, then its inked pixels by both planes.
            colourByShadow(pixels + x, shade + x, uncovered, shaded);
            for (unsigned lanes = inked; lanes != 0; lanes &= lanes - 1) {
                const int i = x + std::countr_zero(lanes);
                pixels[i] = indexOf[static_cast<std::size_t>(coverKey(ink[i], shade[i]))];
            }
        }
        for (; x < end; ++x)
            pixels[x] = indexOf[static_cast<std::size_t>(coverKey(ink[x], shade[x]))];
        // Outside the inked columns both planes are blank, so the lowered shadow stays 255.
        if (lowered)
            lowerToText(lowered + offset, ink, first, end, width, stride);
    });
    clearRowEnds(target);
}

// Composes the text and its shadow into the picture (of the coverage's size); imageBlank says
// that its bits are all 0. Outside the written columns of each row, when given, the coverage's
// bytes are 255.
void composeWithShadow(const Font& font, KpxHandle image, KpxHandle coverage,
                       const TextStyle& style, int angle, bool imageBlank,
                       const RowSpans& written) {
    const PixelRows coverageRows(coverage);
    const RowSpans coverageInked =
        written.empty() ? inkedSpans(coverageRows) : inkedSpansWithin(coverageRows, written);
    // The blur's source is made blank (255); only its bytes are read.
    const ScopedImage moved(
        style.shadowBlur ? KPXCreateImageFilled(coverageRows.width, coverageRows.height, 8, 0, 255)
                         : KpxHandle{});
    imageBlank = imageBlank && (moved.get() || !style.shadowBlur);
    ShadowPlane shadow =
        makeShadow(font, coverageRows, coverageInked, moved.get(), image, style, angle);
    const int average = (GetRValue(style.colour) + GetGValue(style.colour) +
                         GetBValue(style.colour) + GetRValue(style.shadowColour) +
                         GetGValue(style.shadowColour) + GetBValue(style.shadowColour)) /
                        6;
    const COLORREF background = compositionBackground(average, style.shadowColour);
    // The transparency is the smaller of the two coverages, taken into the shadow plane, which
    // is not needed after the colouring.
    const RowSpans inked = shadow.image.get() ? unionOf(coverageInked, shadow.inked) : RowSpans{};
    colourComposition(image, coverageRows, shadow.bits, style.colour, style.shadowColour,
                      background, true, imageBlank, inked,
                      average <= 192 ? RGB(255, 255, 255) : RGB(0, 0, 0));
    if (shadow.image.get())
        KPXSetImageTransparentEx(image, shadow.image.release());
}

// RenderText's drawing, with the unrotated size of a turned text measured by the caller and
// imageBlank saying that the picture's bits are all 0. The coverage of a shadowed text is only
// read by the composition; without a shadow it becomes the picture's transparency.
TextSize renderInto(const Font& font, KpxHandle image, int x, int y, const LaidOutLine& line,
                    const TextStyle& style, TextSize unrotated, bool imageBlank) {
    const int angle = style.mirrored ? -style.angle : style.angle;
    const int width = KPXWidth(image);
    const int height = KPXHeight(image);
    // A turned text's coverage is blank (255) wherever the warp leaves it, an empty text's too.
    // Its colour table is the library's default one, which only a picture without a shadow,
    // whose transparency the coverage becomes, shows.
    ScopedImage coverage =
        angle == 0 ? blankPlane(line, width, height, true)
                   : ScopedImage(KPXCreateImageFilled(width, height, 8, style.shadow ? 0 : 1, 255));
    const KpxHandle plane = coverage.get();
    if (!plane)
        return {};
    RowSpans warped;
    const TextSize result =
        angle == 0 ? drawLine(font, plane, x, y, line, style.underline, style.strikeOut,
                              style.format, Prepare::Ramp)
                   : layoutRotated(font, plane, x, y, line, style, angle, unrotated, warped);
    if (style.shadow)
        composeWithShadow(font, image, plane, style, angle, imageBlank, warped);
    else
        composeWithoutShadow(image, coverage, style);
    if (style.mirrored)
        KPXFlipImage(image, 1);
    return result;
}

} // namespace

void ColourTextWithShadow(KpxHandle image, KpxHandle coverage, KpxHandle shadow, COLORREF colour,
                          COLORREF shadowColour, COLORREF background) {
    const PixelRows text(coverage);
    std::uint8_t* const shadowBits = shadow ? KPXGetBits(shadow) : nullptr;
    const RowSpans inked =
        shadowBits ? unionOf(inkedSpans(text), inkedSpans(PixelRows(shadow))) : RowSpans{};
    colourComposition(image, text, shadowBits, colour, shadowColour, background, false, false,
                      inked);
}

int TextMargin(const Font& font) {
    return font.metrics().height / 10 + 2;
}

TextSize LayoutGlyphs(const Font& font, KpxHandle image, int x, int y, std::string_view text,
                      bool underline, bool strikeOut, int format, bool kerning) {
    return drawLine(font, image, x, y, layOutLine(font, text, format, kerning), underline,
                    strikeOut, format);
}

TextSize RenderText(const Font& font, KpxHandle image, int x, int y, std::string_view text,
                    const TextStyle& given) {
    TextStyle style = given;
    style.shadowDx = HeldPosition(given.shadowDx);
    style.shadowDy = HeldPosition(given.shadowDy);
    if (!image)
        return measure(font, text, style, style.rotatedExtent);
    const LaidOutLine line = layOutLine(font, text, style.format, style.kerning);
    return renderInto(font, image, x, y, line, style, uprightSize(font, line, style), false);
}

short CreateTextImage(FrameInfo* info) {
    if (!info || !info->textObject)
        return 0;
    const TextObjectRecord& record = *info->textObject;
    const std::unique_ptr<Font> font = Font::create(record.font);
    if (!font)
        return 0;
    const std::string_view text = record.text ? std::string_view(*record.text) : "";
    TextStyle style;
    style.colour = record.color;
    style.shadow = record.isShadow != 0;
    // Offsets from a file or a plug-in are held to what a canvas carries before any arithmetic.
    style.shadowDx = HeldPosition(record.shadowXOffset);
    style.shadowDy = HeldPosition(record.shadowYOffset);
    style.shadowColour = record.shadowColor;
    style.shadowTransparency = record.shadowTransp;
    style.shadowBlur = record.isShadowBlur != 0;
    style.angle = GetRotationAngle(record.matrix);
    style.mirrored = IsMatrixMirrored(record.matrix) != 0;
    style.interpolation = record.interpolation;
    // The measure lays out with the same kerning as the drawing, so kerned text fits.
    style.kerning = record.kern != 0;
    style.underline = record.font.lfUnderline != 0;
    style.strikeOut = record.font.lfStrikeOut != 0;
    style.format = record.antialias ? kfm::text::kGlyphGray8 : kfm::text::kGlyphBitmap;
    const LaidOutLine line = layOutLine(*font, text, style.format, style.kerning);
    const TextSize unrotated = uprightSize(*font, line, style);
    const TextSize size = turnedSize(unrotated, style);
    if (size.width <= 0 || size.height <= 0 || size.width > kLargestImageSide ||
        size.height > kLargestImageSide)
        return 0;
    info->width = size.width;
    info->height = size.height;
    // The fine palette replaces the whole default table.
    ScopedImage image(KPXCreateImageFast(size.width, size.height, 8, 0));
    if (!image.get())
        return 0;
    KPXSetNewPalette(image.get(), KPXGetFinePalette(), 256);
    SetImageTransparent(static_cast<short>(image.get()), 0);
    const int x = style.shadow && style.shadowDx < 0 ? -style.shadowDx : 0;
    const int y = style.shadow && style.shadowDy < 0 ? -style.shadowDy : 0;
    // A new image's bits are all 0.
    renderInto(*font, image.get(), x, y, line, style, unrotated, true);
    KPXFillDIBColorTable(image.get());
    return static_cast<short>(image.release());
}

RenderCost TextRenderCost(const TextObjectRecord& record) {
    const std::unique_ptr<Font> font = Font::create(record.font);
    if (!font)
        return {};
    const std::int64_t height = font->metrics().height;
    const std::int64_t margin = TextMargin(*font);
    const std::int64_t characters =
        record.text ? static_cast<std::int64_t>(record.text->size()) : 0;
    const bool shadow = record.isShadow != 0;
    const std::int64_t dx = shadow ? std::abs(std::int64_t{HeldPosition(record.shadowXOffset)}) : 0;
    const std::int64_t dy = shadow ? std::abs(std::int64_t{HeldPosition(record.shadowYOffset)}) : 0;
    int width =
        static_cast<int>(std::min(characters * height + 4 + margin + dx, kLargestReckonedSide));
    int lineHeight = static_cast<int>(std::min(height + 4 + margin + dy, kLargestReckonedSide));
    const int angle = GetRotationAngle(record.matrix);
    if (angle != 0)
        GetRotatedSize(static_cast<float>(angle), width, lineHeight);
    const std::int64_t picture = std::int64_t{width} * lineHeight;
    constexpr std::int64_t kWorkPlanes = 4;
    constexpr std::int64_t kFinestGlyphSubpixels = 64;
    return {picture, kWorkPlanes * picture + kFinestGlyphSubpixels * height * height};
}

void ShiftImageContent(KpxHandle image, int dx, int dy) {
    const PixelRows rows(image);
    const LinearMove move(rows, dx, dy);
    std::uint8_t* bits = rows.bits;
    if (move.clearsAll()) {
        std::memset(bits, 255, move.bytes());
        return;
    }
    if (move.offset == 0)
        return;
    // Done in place, as a memmove would: pieces are moved from the far end when the content
    // moves forward and from the near end when it moves back, so no piece is overwritten before
    // it has moved.
    const bool forward = move.offset > 0;
    for (int step = 0; step < move.height; ++step) {
        const int row = forward ? move.height - 1 - step : step;
        LinearMove::Piece pieces[4];
        const int count = move.piecesOfRow(row, pieces);
        for (int k = 0; k < count; ++k)
            move.apply(pieces[forward ? count - 1 - k : k], bits, bits);
    }
}

void SwapPaletteIndexes(KpxHandle image, int first, int second) {
    exchangeIndexes(image, {{first, second}});
}
