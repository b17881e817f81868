/*
 * Draws frames one after another onto a 24-bit screen whose rows are stored bottom-up, carrying
 * out each frame's disposal before the next frame is drawn. The composer keeps a small amount of
 * state between calls: the previous frame's disposal and rectangle, and the pixels saved for a
 * frame that goes back to the picture before. compose must therefore be called in frame order on
 * the same screen, each time with a frame that canDraw accepts. After each call, lastTouched gives
 * the rectangle that the call may have changed.
 */
#include "PlainFramesComposer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "EdgeLocks.h"
#include "GifPictures.h"
#include "ImageUtilities.h"

// A view of the screen's pixels: 3 bytes per pixel, scan bytes per row, with the first stored row
// at the bottom.
struct PlainFramesComposer::Screen {
    std::uint8_t* bits;
    std::size_t scan;
    int width;
    int height;

    std::uint8_t* row(int y) const {
        // Turns a top-based y into the stored row. With height 100, y = 0 addresses the row 99
        // scans in.
        return bits + static_cast<std::size_t>(height - 1 - y) * scan; // rows from the bottom
    }
};

bool PlainFramesComposer::canDraw(const CObjFrame& f) {
    const auto image = static_cast<KpxHandle>(f.GetImage());
    // A frame without a picture is accepted here. A frame with a picture needs readable bits and
    // transparency that can be expressed as a list of indices.
    if (!image)
        return true;
    return KPXGetBits(image) && TransparentIndicesOf(image).has_value();
}

void PlainFramesComposer::compose(KpxHandle screen, const CObjFrame& f) {
    const auto image = static_cast<KpxHandle>(f.GetImage());
    const KpxPixelLayout screenPixels = PixelLayoutOf(screen);
    const Screen s{screenPixels.bits, static_cast<std::size_t>(screenPixels.scanBytes),
                   screenPixels.width, screenPixels.height};
    // Cleared so that lastTouched reports only this call.
    touched_ = RECT{};
    // Must come before the new frame is drawn, because restoring or clearing overwrites the pixels
    // beneath the previous frame's rectangle.
    disposePrevious(s);
    const KpxPixelLayout pixels = PixelLayoutOf(image);
    const int width = pixels.width;
    const int height = pixels.height;
    // The frame's rectangle intersected with the screen. It is empty (right <= left or bottom <=
    // top) when the frame lies wholly off screen, and the drawing loop then does nothing.
    const RECT clipped{std::max(f.left, 0), std::max(f.top, 0), std::min(f.left + width, s.width),
                       std::min(f.top + height, s.height)};
    disposal_ = f.disposal;
    // Right and bottom are not clamped here; disposePrevious clamps them against the screen when
    // the frame is disposed.
    area_ = RECT{std::max(f.left, 0), std::max(f.top, 0), f.left + width, f.top + height};
    // The pixels beneath the frame are saved before it is drawn, so that the next compose can put
    // them back.
    if (disposal_ == kGifDisposalRestorePrevious) {
        // A frame that lies off the screen keeps nothing to go back to: as the library does, it
        // goes back to the background (of no pixel).
        if (clipped.right > clipped.left && clipped.bottom > clipped.top)
            save(s, clipped);
        else
            disposal_ = kGifDisposalBackground;
    }
    // Widened by the whole clipped rectangle even when every pixel turns out transparent, so the
    // result is an upper bound.
    widenTouched(clipped);
    const std::array<RGBQUAD, 256> table = colourTableOf(image);
    // A picture without transparency skips no index.
    const std::array<bool, 256> skipped =
        TransparentIndicesOf(image).value_or(std::array<bool, 256>{});
    const std::size_t scan = static_cast<std::size_t>(pixels.scanBytes);
    const std::uint8_t* bits = pixels.bits;
    for (int y = clipped.top; y < clipped.bottom; ++y) {
        // The source picture is stored bottom-up as well. The column offset skips the part left of
        // the screen: with f.left = -5, clipped.left is 0 and 5 bytes are skipped.
        const std::uint8_t* in = bits + static_cast<std::size_t>(height - 1 - (y - f.top)) * scan +
                                 (clipped.left - f.left);
        std::uint8_t* out = s.row(y) + 3 * static_cast<std::size_t>(clipped.left);
        for (int x = clipped.left; x < clipped.right; ++x, ++in, out += 3) {
            // A transparent index leaves the screen pixel as composed so far.
            if (skipped[*in])
                continue;
            // Screen pixels are stored blue, green, red.
            out[0] = table[*in].rgbBlue;
            out[1] = table[*in].rgbGreen;
            out[2] = table[*in].rgbRed;
        }
    }
}

void PlainFramesComposer::widenTouched(const RECT& r) {
    const auto empty = [](const RECT& a) { return a.right <= a.left || a.bottom <= a.top; };
    if (empty(r))
        return;
    const RECT both[] = {touched_, r};
    touched_ = empty(touched_) ? r : kfm::model::unionOfRects(both);
}

void PlainFramesComposer::disposePrevious(const Screen& s) {
    // Only reached after save has run for that same frame, because disposal_ falls back to
    // background whenever nothing was saved.
    if (disposal_ == kGifDisposalRestorePrevious) {
        restore(s);
        widenTouched(saved_);
    } else if (disposal_ == kGifDisposalBackground) {
        // area_.left and area_.top were already clamped at 0; the other edges are clamped here. A
        // frame at left 90 and width 20 on a 100-wide screen clears columns 90 to 99.
        const int right = std::min<int>(area_.right, s.width);
        const int bottom = std::min<int>(area_.bottom, s.height);
        widenTouched(RECT{area_.left, area_.top, right, bottom});
        for (int y = area_.top; y < bottom; ++y)
            for (int x = area_.left; x < right; ++x) {
                std::uint8_t* p = s.row(y) + 3 * static_cast<std::size_t>(x);
                p[0] = GetBValue(canvas_);
                p[1] = GetGValue(canvas_);
                p[2] = GetRValue(canvas_);
            }
    }
    // Cleared so that each disposal is carried out once. Any other disposal value leaves the
    // frame's pixels on the screen.
    disposal_ = 0;
}

void PlainFramesComposer::save(const Screen& s, const RECT& r) {
    saved_ = r;
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(r.right - r.left);
    savedPixels_.resize(rowBytes * static_cast<std::size_t>(r.bottom - r.top));
    for (int y = r.top; y < r.bottom; ++y)
        std::memcpy(savedPixels_.data() + rowBytes * static_cast<std::size_t>(y - r.top),
                    s.row(y) + 3 * static_cast<std::size_t>(r.left), rowBytes);
}

void PlainFramesComposer::restore(const Screen& s) const {
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(saved_.right - saved_.left);
    for (int y = saved_.top; y < saved_.bottom; ++y)
        std::memcpy(s.row(y) + 3 * static_cast<std::size_t>(saved_.left),
                    savedPixels_.data() + rowBytes * static_cast<std::size_t>(y - saved_.top),
                    rowBytes);
}
