#pragma once
// The limits every decoder checks before it allocates: the sizes, positions and frame count the
// library can hold, the pixel memory of one frame, and that compressed data could fill the
// frame it describes, so a few bytes of file never ask for a picture of a gigabyte. A file of
// many frames is held to the same promise as a whole (FileBudget): its frames share one
// allowance for data that cannot fill them, and all of them together one total.

#include <cstdint>

namespace kpx {

struct DecodeLimits {
    // Sizes and positions are signed 16-bit values in the library; a file may store up to 65535.
    std::uint32_t maxWidth = INT16_MAX;
    std::uint32_t maxHeight = INT16_MAX;
    std::uint32_t maxFrames = INT16_MAX; // a longer file is refused rather than cut short
    // Pixel memory of one frame, padded rows included.
    std::uint64_t maxPixelBytes = std::uint64_t{1} << 34;
    // Frames up to this many pixels load even when their data is cut short (the rows not reached
    // are filled); larger frames must carry data that could at least fill them. In a file of many
    // frames this is one allowance for all the frames whose data cannot fill them.
    std::uint64_t alwaysLoadablePixels = std::uint64_t{1} << 22;
    // Pixel memory of all the frames of one file together: what the machine can hold beside the
    // editor's own copies of them.
    std::uint64_t maxFilePixelBytes = std::uint64_t{1} << 32;
};

inline constexpr DecodeLimits kDefaultDecodeLimits{};

constexpr bool withinSize(const DecodeLimits& limits, std::uint64_t width, std::uint64_t height) {
    return width <= limits.maxWidth && height <= limits.maxHeight;
}

// A frame's place and size on its screen.
constexpr bool withinFrame(const DecodeLimits& limits, std::uint64_t left, std::uint64_t top,
                           std::uint64_t width, std::uint64_t height) {
    return withinSize(limits, left, top) && withinSize(limits, width, height);
}

constexpr bool withinFrameCount(const DecodeLimits& limits, std::uint64_t frames) {
    return frames <= limits.maxFrames;
}

// Bytes of width x height pixels at a depth in rows padded to 32 bits, without overflow for any
// 32-bit size.
constexpr std::uint64_t framePixelBytes(std::uint64_t width, std::uint64_t height,
                                        std::uint64_t bitsPerPixel) {
    return (width * bitsPerPixel + 31) / 32 * 4 * height;
}

// Whether a decoder may allocate a frame whose data can produce at most `reach` pixels.
constexpr bool dataCanFill(const DecodeLimits& limits, std::uint64_t width, std::uint64_t height,
                           std::uint64_t bitsPerPixel, std::uint64_t reach) {
    if (framePixelBytes(width, height, bitsPerPixel) > limits.maxPixelBytes)
        return false;
    const std::uint64_t pixels = width * height;
    return pixels <= limits.alwaysLoadablePixels || pixels <= reach;
}

// What the frames of one file may take, frame by frame in file order: each frame within
// dataCanFill, the frames whose data cannot fill them within one allowance of
// alwaysLoadablePixels, and all frames within maxFilePixelBytes. A frame refused takes nothing,
// so a later one may still fit.
class FileBudget {
public:
    constexpr explicit FileBudget(const DecodeLimits& limits) : limits_(limits) {}

    // Whether the next frame fits what the file has left; a frame that fits is taken from it.
    constexpr bool take(std::uint64_t width, std::uint64_t height, std::uint64_t bitsPerPixel,
                        std::uint64_t reach) {
        if (!dataCanFill(limits_, width, height, bitsPerPixel, reach))
            return false;
        const std::uint64_t pixels = width * height;
        const std::uint64_t bytes = framePixelBytes(width, height, bitsPerPixel);
        const bool unfilled = pixels > reach;
        if (unfilled && pixels > limits_.alwaysLoadablePixels - unfilledPixels_)
            return false;
        if (bytes > limits_.maxFilePixelBytes - pixelBytes_)
            return false;
        if (unfilled)
            unfilledPixels_ += pixels;
        pixelBytes_ += bytes;
        return true;
    }

private:
    DecodeLimits limits_;
    std::uint64_t unfilledPixels_ = 0;
    std::uint64_t pixelBytes_ = 0;
};

// The most pixels LZW data of `bytes` bytes can produce: every code adds at most one pixel more
// than the code before it, and no string is longer than the 4096-entry table allows. Codes are
// at least minimumCodeSize + 1 bits wide.
constexpr std::uint64_t lzwReach(std::uint64_t bytes, int minimumCodeSize) {
    const std::uint64_t codes =
        8 * bytes / (static_cast<std::uint64_t>(minimumCodeSize < 0 ? 0 : minimumCodeSize) + 1);
    constexpr std::uint64_t kTable = 4096;
    if (codes <= kTable)
        return codes * (codes + 1) / 2;
    return kTable * (kTable + 1) / 2 + (codes - kTable) * kTable;
}

// The most pixels a run-length stream of `bytes` bytes can produce when each run takes two bytes
// (a count and a value) and repeats its value at most maxRun times.
constexpr std::uint64_t runLengthReach(std::uint64_t bytes, std::uint64_t maxRun) {
    return bytes / 2 * maxRun;
}

} // namespace kpx
