#pragma once
// Frame composition on locked records: the masked pixel compositor, the placement of a frame on
// the canvas, and the copying of canvas areas that the disposal methods restore.

#include "ImageRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace kpx {

// A DIB's pixels: rows bottom-up, each stride bytes.
struct DibRows {
    std::uint8_t* bits = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::size_t stride = 0;
    // Start of picture row y (counted from the top).
    std::uint8_t* row(std::int32_t y) const {
        return bits + static_cast<std::size_t>(height - 1 - y) * stride;
    }
};

// The rows of a record with pixels, their size worked out once.
DibRows rowsOf(const KpxImageRecord& record);

// Palette index translation from a source's colour table to an 8-bit canvas's table.
using IndexTranslation = std::array<std::uint8_t, 256>;

// Palette indices a source leaves out: true for each index whose pixels are not drawn.
using SkippedIndices = std::array<bool, 256>;

// Draws source onto canvas with its top-left corner at (x, y), through an optional 1-bit mask of
// the source's size (bit 1 leaves the canvas pixel alone). The canvas has 8 or 24 bits; palette
// sources on an 8-bit canvas go through translation, which must then be given. A palette source
// may instead leave out the pixels of the skipped indices, as a mask of them would. Parts of the
// source outside the canvas are clipped. False when nothing can be drawn (depths, mask size).
bool composeImage(KpxImageRecord& canvas, const KpxImageRecord& source, const KpxImageRecord* mask,
                  std::int32_t x, std::int32_t y, const IndexTranslation* translation,
                  const SkippedIndices* skipped = nullptr);

// Starts bringing a locked source's BITMAPINFO block (header and colour table) and the first
// lines of its pixels into the cache, ahead of a composition that reads them after taking other
// locks. A lock waits for every memory read before it, so the misses of a frame that has left
// the cache (as in long animations) would otherwise be met one after another.
void prefetchSource(const KpxImageRecord& source);

// A rectangle with exclusive right and bottom edges, x from the left and y from the top.
struct Area {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
};

// The area cut to 0..width x 0..height.
Area clipArea(const Area& area, std::int32_t width, std::int32_t height);

// Where a frame lands on the canvas when the logical screen is mapped to the canvas rectangle
// (left, top, right, bottom): a scaled position and extent (the frame itself is not scaled);
// with a screen size of 0 the frame is placed unscaled at the rectangle's corner.
Area placeFrame(const Area& canvasRect, std::int32_t screenWidth, std::int32_t screenHeight,
                std::int32_t frameLeft, std::int32_t frameTop, std::int32_t frameWidth,
                std::int32_t frameHeight);

// Copies an area of the same size between two records of the same depth (colour tables are
// left alone). Both areas lie inside their records.
void copyArea(const KpxImageRecord& from, std::int32_t fromX, std::int32_t fromY,
              KpxImageRecord& to, std::int32_t toX, std::int32_t toY, std::int32_t width,
              std::int32_t height);

} // namespace kpx
