#include "Compose.h"

#include "PixelAccess.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

bool paletteDepth(int bpp) {
    return bpp == 1 || bpp == 4 || bpp == 8;
}

// Rounds half away from zero. Each value rounds by its own sign, so that an unscaled frame at a
// negative position keeps its full extent.
std::int32_t roundHalfAway(double value) {
    return static_cast<std::int32_t>(value + (value < 0 ? -0.5 : 0.5));
}

// The part of a source that lands on the canvas, and the rows of all three pictures.
struct Placement {
    kpx::DibRows canvas, source, mask;
    std::int32_t x = 0, y = 0; // canvas position of the source's top-left corner
    std::int32_t firstColumn = 0, lastColumn = 0, firstRow = 0, lastRow = 0; // source, exclusive
    const kpx::SkippedIndices* skipped = nullptr; // palette sources: indices not drawn
};

// Calls write(canvas pixel, source row, source x) for the visible source pixels whose mask bit
// is clear (every pixel without a mask); canvas pixels are CanvasBytes wide. The depths are fixed
// at compile time, so that the loop over a row tests nothing but the mask. The bounds are held in
// locals, as the byte stores could alias the placement's fields.
template <int CanvasBytes, bool Masked, typename Write>
void forVisiblePixels(const Placement& p, Write write) {
    const std::int32_t first = p.firstColumn;
    const std::int32_t last = p.lastColumn;
    const std::size_t firstOffset = static_cast<std::size_t>(p.x + first) * CanvasBytes;
    for (std::int32_t sy = p.firstRow; sy < p.lastRow; ++sy) {
        const std::uint8_t* in = p.source.row(sy);
        const std::uint8_t* maskRow = Masked ? p.mask.row(sy) : nullptr;
        std::uint8_t* out = p.canvas.row(p.y + sy) + firstOffset;
        for (std::int32_t sx = first; sx < last; ++sx, out += CanvasBytes) {
            if constexpr (Masked) {
                if (kpx::maskBit(maskRow, sx))
                    continue;
            }
            write(out, in, sx);
        }
    }
}

// Palette sources: write(canvas pixel, index) for each visible pixel.
template <int CanvasBytes, int SourceBits, typename Write>
void forVisibleIndices(const Placement& p, Write write) {
    const auto withIndex = [write](std::uint8_t* out, const std::uint8_t* in, std::int32_t sx) {
        write(out, static_cast<std::uint32_t>(kpx::indexAt(in, sx, SourceBits)));
    };
    if (p.mask.bits)
        forVisiblePixels<CanvasBytes, true>(p, withIndex);
    else
        forVisiblePixels<CanvasBytes, false>(p, withIndex);
}

template <int CanvasBytes, typename Write>
void forVisibleIndicesOfDepth(int sourceBits, const Placement& p, Write write) {
    switch (sourceBits) {
    case 1:
        forVisibleIndices<CanvasBytes, 1>(p, write);
        break;
    case 4:
        forVisibleIndices<CanvasBytes, 4>(p, write);
        break;
    default:
        forVisibleIndices<CanvasBytes, 8>(p, write);
    }
}

// Palette sources of any depth, the skipped indices left out.
template <int CanvasBytes, typename Write>
void forVisibleIndices(int sourceBits, const Placement& p, Write write) {
    if (!p.skipped) {
        forVisibleIndicesOfDepth<CanvasBytes>(sourceBits, p, write);
        return;
    }
    forVisibleIndicesOfDepth<CanvasBytes>(
        sourceBits, p, [write, skipped = p.skipped](std::uint8_t* out, std::uint32_t i) {
            if (!(*skipped)[i])
                write(out, i);
        });
}

// True colour onto true colour: whole rows at a time where no mask picks pixels.
void copyTrueColour(const Placement& p) {
    if (p.mask.bits) {
        forVisiblePixels<3, true>(p,
                                  [](std::uint8_t* out, const std::uint8_t* in, std::int32_t sx) {
                                      std::memcpy(out, in + static_cast<std::size_t>(sx) * 3, 3);
                                  });
        return;
    }
    if (p.lastColumn <= p.firstColumn)
        return;
    const std::size_t bytes = static_cast<std::size_t>(p.lastColumn - p.firstColumn) * 3;
    for (std::int32_t sy = p.firstRow; sy < p.lastRow; ++sy)
        std::memcpy(p.canvas.row(p.y + sy) + static_cast<std::size_t>(p.x + p.firstColumn) * 3,
                    p.source.row(sy) + static_cast<std::size_t>(p.firstColumn) * 3, bytes);
}

// Palette sources onto true colour. Indices past the source's table are black: a table shorter
// than its depth allows is padded, so that the pixel loop looks colours up unchecked.
void paletteToTrueColour(const Placement& p, const KpxImageRecord& source) {
    const std::uint32_t count = source.colorCount();
    const RGBQUAD* colors = source.colors();
    std::array<RGBQUAD, 256> padded;
    if (count < (1u << source.bitCount())) {
        padded.fill(RGBQUAD{});
        std::copy_n(colors, std::min<std::uint32_t>(count, 256), padded.begin());
        colors = padded.data();
    }
    forVisibleIndices<3>(source.bitCount(), p, [colors](std::uint8_t* out, std::uint32_t i) {
        const RGBQUAD c = colors[i];
        out[0] = c.rgbBlue;
        out[1] = c.rgbGreen;
        out[2] = c.rgbRed;
    });
}

} // namespace

kpx::DibRows kpx::rowsOf(const KpxImageRecord& record) {
    return {record.bits, record.width(), record.height(),
            dibRowBytes(record.width(), record.bitCount())};
}

bool kpx::composeImage(KpxImageRecord& canvas, const KpxImageRecord& source,
                       const KpxImageRecord* mask, std::int32_t x, std::int32_t y,
                       const IndexTranslation* translation, const SkippedIndices* skipped) {
    if (!hasPixels(&canvas) || !hasPixels(&source))
        return false;
    const int canvasBpp = canvas.bitCount();
    const int sourceBpp = source.bitCount();
    if (canvasBpp != 8 && canvasBpp != 24)
        return false;
    if (mask && (!hasPixels(mask) || mask->bitCount() != 1 || mask->width() != source.width() ||
                 mask->height() != source.height()))
        return false;
    if (!paletteDepth(sourceBpp) && sourceBpp != 24)
        return false;
    if (canvasBpp == 8 && (sourceBpp == 24 || !translation))
        return false;
    if (x >= canvas.width() || y >= canvas.height())
        return true;

    Placement p;
    p.canvas = rowsOf(canvas);
    p.source = rowsOf(source);
    if (mask)
        p.mask = rowsOf(*mask);
    p.x = x;
    p.y = y;
    p.firstColumn = std::max(0, -x);
    p.firstRow = std::max(0, -y);
    p.lastColumn = std::min(source.width(), canvas.width() - x);
    p.lastRow = std::min(source.height(), canvas.height() - y);
    p.skipped = skipped;
    // The writers take their tables by value, for the same reason.
    if (canvasBpp == 8)
        forVisibleIndices<1>(sourceBpp, p, [translation](std::uint8_t* out, std::uint32_t i) {
            *out = (*translation)[i];
        });
    else if (sourceBpp == 24)
        copyTrueColour(p);
    else
        paletteToTrueColour(p, source);
    return true;
}

void kpx::prefetchSource(const KpxImageRecord& source) {
    constexpr std::size_t kLine = 64;
    // A header and a full colour table of 256 entries, and the pixels of a small frame.
    constexpr std::size_t kLargestInfo = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);
    constexpr std::size_t kPixelLines = 2;
    const std::uint8_t* const info = source.info.get();
    if (!info || !source.bits)
        return;
    // A shared colour table lies apart from the record's block, which then holds the header.
    const std::size_t infoBytes =
        source.sharedColors
            ? sizeof(BITMAPINFOHEADER)
            : std::min<std::size_t>(static_cast<std::size_t>(std::max(source.infoSize, 0)),
                                    kLargestInfo);
    for (std::size_t at = 0; at < infoBytes; at += kLine)
        __builtin_prefetch(info + at);
    if (source.sharedColors)
        for (std::size_t at = 0; at < source.colorCount() * sizeof(RGBQUAD); at += kLine)
            __builtin_prefetch(reinterpret_cast<const std::uint8_t*>(source.colors()) + at);
    for (std::size_t line = 0; line < kPixelLines; ++line)
        __builtin_prefetch(source.bits + line * kLine);
}

kpx::Area kpx::clipArea(const Area& area, std::int32_t width, std::int32_t height) {
    Area clipped{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, width),
                 std::min(area.bottom, height)};
    if (clipped.empty())
        return Area{};
    return clipped;
}

kpx::Area kpx::placeFrame(const Area& canvasRect, std::int32_t screenWidth,
                          std::int32_t screenHeight, std::int32_t frameLeft, std::int32_t frameTop,
                          std::int32_t frameWidth, std::int32_t frameHeight) {
    Area placed;
    if (screenWidth == 0 || screenHeight == 0) {
        placed.left = canvasRect.left + frameLeft;
        placed.top = canvasRect.top + frameTop;
        placed.right = placed.left + frameWidth;
        placed.bottom = placed.top + frameHeight;
        return placed;
    }
    const double sx = static_cast<double>(canvasRect.right - canvasRect.left) / screenWidth;
    const float sy =
        static_cast<float>(canvasRect.bottom - canvasRect.top) / static_cast<float>(screenHeight);
    placed.left = canvasRect.left + roundHalfAway(sx * frameLeft);
    placed.top = canvasRect.top + roundHalfAway(sy * static_cast<float>(frameTop));
    placed.right = placed.left + roundHalfAway(sx * frameWidth);
    placed.bottom = placed.top + roundHalfAway(sy * static_cast<float>(frameHeight));
    return placed;
}

void kpx::copyArea(const KpxImageRecord& from, std::int32_t fromX, std::int32_t fromY,
                   KpxImageRecord& to, std::int32_t toX, std::int32_t toY, std::int32_t width,
                   std::int32_t height) {
    const int bpp = from.bitCount();
    const DibRows source = rowsOf(from);
    const DibRows target = rowsOf(to);
    for (std::int32_t row = 0; row < height; ++row) {
        const std::uint8_t* in = source.row(fromY + row);
        std::uint8_t* out = target.row(toY + row);
        if (bpp % 8 == 0) {
            const std::size_t bytes = static_cast<std::size_t>(bpp / 8);
            std::memcpy(out + toX * bytes, in + fromX * bytes, width * bytes);
            continue;
        }
        for (std::int32_t col = 0; col < width; ++col)
            setIndexAt(out, toX + col, bpp, indexAt(in, fromX + col, bpp));
    }
}
