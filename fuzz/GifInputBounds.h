#pragma once
// The bounds within which the GIF fuzz targets decode and load an input, so that one input costs
// at most a few megabytes and milliseconds. They cap the work of an input, not what it reaches:
// every road of the decoder and the loaders is taken by an image of 512 x 512 pixels or less, and
// the frames after a few take the same roads as the first (an animation of 13 frames of 320 x 240
// still loads).

#include <cstddef>

#include "GifBlocks.h"

namespace gif_fuzz {

constexpr std::size_t kMaxFrames = 64;
constexpr std::size_t kMaxPixels = 512 * 512;           // of one image
constexpr std::size_t kMaxTotalPixels = 4 * kMaxPixels; // of the images of one input

inline std::size_t pixelsOf(const kpx::gif::FrameLocation& frame) {
    return std::size_t{frame.width} * frame.height;
}

// Inputs whose frames all pass the decode bounds, and hold no more than the total between them,
// may go through the library's loads.
inline bool withinLoadBounds(const kpx::gif::GifFileIndex& index,
                             std::size_t maxTotalPixels = kMaxTotalPixels) {
    if (index.frames.empty() || index.frames.size() > kMaxFrames)
        return false;
    std::size_t total = 0;
    for (const kpx::gif::FrameLocation& frame : index.frames) {
        if (pixelsOf(frame) > kMaxPixels)
            return false;
        total += pixelsOf(frame);
    }
    return total <= maxTotalPixels;
}

} // namespace gif_fuzz
