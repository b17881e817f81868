#pragma once
// The device-independent bitmaps that metafile records carry: a BITMAPINFO (header, then colour
// table or bit-field masks) and the pixel rows, each a range of the record that the caller has
// checked against it. Decoding checks the header's sizes against those ranges.

#include <cstdint>
#include <span>

#include <QImage>

namespace kfm::metafile {

struct DibBytes {
    std::span<const std::uint8_t> info;
    std::span<const std::uint8_t> bits;
};

// How the alpha bytes of a 32-bit picture count: not at all (the blits ignore them), or as the
// coverage of colours already multiplied by it (AlphaBlend's per-pixel alpha).
enum class DibAlpha { Ignored, Premultiplied };

// A DIB is decoded only up to this many pixels.
constexpr std::int64_t kMaxDibPixels = 4096 * 4096;

// The picture, top row first, opaque unless the alpha of a 32-bit picture without bit-field
// masks counts. Uncompressed and run-length coded pictures are decoded; rows past the bits are
// zero bytes and pixels that runs leave out index 0, so every pixel is defined. A null image
// for a header shorter than 40 bytes, a size that is zero, negative in width or over the pixel
// limit, or another compression. Premultiplied colours above their alpha are capped at it; a
// premultiplied picture whose bits are too short for its rows is refused.
QImage decodeDib(const DibBytes& dib, DibAlpha alpha);

// The width and signed height a DIB header gives; false when the info is shorter than 40 bytes.
bool dibSize(std::span<const std::uint8_t> info, std::int32_t& width, std::int32_t& height);

} // namespace kfm::metafile
