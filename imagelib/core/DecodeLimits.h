#pragma once
// The limits every decoder checks before it allocates: the sizes, positions and frame count the
// library can hold, the pixel memory of one frame, and that compressed data could fill the
// frame it describes, so a few bytes of file never ask for a picture of a gigabyte. A file of
// many frames is held to the same promise as a whole (FileBudget): its frames share one
// allowance for data that cannot fill them, and all of them together one total.

#include <algorithm>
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

// The most pixels GIF LZW data of `bytes` bytes (sub-block length bytes and terminator included)
// can produce in the GIF decoder, for a minimum code size of 1 to 11 (the decoder refuses the
// others before it writes a pixel).
//
// From the start of the data and after every clear code the decoder begins a run of codes with an
// empty string table. The k-th code of a run is read at a width that k alone fixes (minimumCodeSize
// + 1 bits, one more once the next free entry reaches 2^width, at most 12) and writes
// at most min(k, longest) pixels: the first code is a single pixel, the entry each later code adds
// is the string of the code before it and one pixel more, and the table's last entry, 4095, holds
// the longest string, longest = 4095 - clear code. A full table stays in use (a deferred clear):
// its codes keep the width they reached and write at most `longest` pixels.
//
// Spread each code's pixels evenly over its bits and raise these rates where they would fall from
// one code to the next (a code one bit wider can give fewer pixels a bit than the code before it):
// P(b), the sum of the raised rates over the first b bits of a run, is at least what any run of b
// bits gives. As the rates never fall, P(x) + P(y) <= P(x + y): runs split by clear codes give
// at most P of their bits together, and the clear and end codes and unused bits give nothing.
// So no stream of 8 x bytes bits gives more than P(8 x bytes). The bound is reached by one colour
// (every code one pixel longer than the one before), but for the raised rates just after each
// widening, the bits of an incomplete last code, and the length bytes counted as code bits.
constexpr std::uint64_t lzwReach(std::uint64_t bytes, int minimumCodeSize) {
    if (minimumCodeSize < 1 || minimumCodeSize > 11)
        return 0;
    // Data of 4 GiB could fill any frame the library holds many times over.
    if (bytes >= std::uint64_t{1} << 32)
        return UINT64_MAX;
    // Rates in 1/27720 pixel a bit: every code width, 2 to 12 bits, divides 27720. The steps
    // below go one code at a time up to a full table (at most 4094), and rate * bitsLeft stays
    // below 2^64 for data under 4 GiB.
    constexpr std::uint64_t kRateUnit = 27720;
    constexpr std::uint64_t kTableEntries = 4096;
    constexpr std::uint64_t kWidestCode = 12;
    const std::uint64_t clear = std::uint64_t{1} << minimumCodeSize;
    const std::uint64_t longest = kTableEntries - 1 - clear;
    std::uint64_t width = static_cast<std::uint64_t>(minimumCodeSize) + 1;
    std::uint64_t next = clear + 2; // the next free entry, as the decoder counts it
    std::uint64_t bitsLeft = 8 * bytes;
    std::uint64_t rate = 0;  // of the code being read
    std::uint64_t reach = 0; // in pixels x kRateUnit
    for (std::uint64_t k = 1;; ++k) {
        rate = std::max(rate, std::min(k, longest) * (kRateUnit / width));
        // The last code cut short, or a full table: every code from here on reads at this width
        // and rate.
        if (bitsLeft < width || next == kTableEntries)
            return (reach + rate * bitsLeft) / kRateUnit;
        reach += rate * width;
        bitsLeft -= width;
        // The entry the code adds, and the wider codes once the next free entry is past the
        // width (for code size 1 already after the first code).
        if (k >= 2)
            ++next;
        if (next >= std::uint64_t{1} << width && width < kWidestCode)
            ++width;
    }
}

// The most pixels a run-length stream of `bytes` bytes can produce when each run takes two bytes
// (a count and a value) and repeats its value at most maxRun times.
constexpr std::uint64_t runLengthReach(std::uint64_t bytes, std::uint64_t maxRun) {
    return bytes / 2 * maxRun;
}

} // namespace kpx
