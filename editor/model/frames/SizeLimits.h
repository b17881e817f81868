#pragma once
// The sizes the editor holds, whatever their source (a file, a plug-in, a stored setting): a side
// of 1 to 32767 pixels (the image library keeps sizes and positions as signed 16-bit values) and
// at most 2^26 pixels in all (views and previews compose frames on canvases of the animation's
// size, and a 32767 x 32767 canvas would take 3 GB at 24 bits).

#include <algorithm>
#include <cstdint>

inline constexpr std::int64_t kLargestSide = 32767;
inline constexpr std::int64_t kLargestCanvasPixels = std::int64_t{1} << 26;

// Whether a canvas of width x height pixels stays within the pixels the editor holds.
constexpr bool CanvasFits(std::int64_t width, std::int64_t height) {
    return width * height <= kLargestCanvasPixels;
}

// Whether width x height is a size the editor holds: both sides in 1..32767 and the canvas fits.
constexpr bool SizeWithinLimits(std::int64_t width, std::int64_t height) {
    return width >= 1 && height >= 1 && width <= kLargestSide && height <= kLargestSide &&
           CanvasFits(width, height);
}

// The pictures of one import of a clip together: what the image library lets the frames of one
// file take.
inline constexpr std::int64_t kLargestImportBytes = std::int64_t{1} << 32;

// Positions and offsets from files, the clipboard and plug-ins are held to -32767..32767 before
// any arithmetic: a GIF places an image at 0..65535 and the library keeps 16-bit values, and
// within this range a position plus a size, or a difference of two positions, stays far inside
// an int.
inline constexpr std::int64_t kLargestPosition = kLargestSide;

constexpr int HeldPosition(std::int64_t value) {
    return static_cast<int>(std::clamp(value, -kLargestPosition, kLargestPosition));
}
