#pragma once
// The device-independent bitmaps that metafile records carry: a BITMAPINFO (header, then colour
// table or bit-field masks) and the pixel rows, each a range of the record that the caller has
// checked against it. Decoding checks the header's sizes against those ranges.
//
// A header states the size of its picture, and a few bytes may state gigabytes: a DIB is decoded
// only in the part that a record draws and only in the rows its bits give, which the caller
// prices before anything is made. The part's other pixels are what zero bytes give (index 0 of
// the colour table, or black): one colour, drawn as such without being made.

#include <cstdint>
#include <span>

#include <QColor>
#include <QImage>
#include <QRect>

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

// A part of a picture, decoded.
struct DibPart {
    QImage pixels; // the pixels of held, opaque unless premultiplied alpha counts; null for none
    QRect held;    // the part's pixels that the bits give, in the picture (may be empty)
    QRect part;    // the part asked for, held to the picture
    QColor fill;   // the colour of the part's pixels outside held (valid when there are any)
};

// A DIB's picture as its header states it and as far as its bits give it. Uncompressed and
// run-length coded pictures are decoded; the bits give the rows they hold (a row they hold in
// part is completed with zero bytes) or, run-length coded, the rows from the bottom to the last
// one a run draws in, where pixels the runs leave out are index 0. Premultiplied colours above
// their alpha are capped at it; a premultiplied picture whose bits are too short for its rows is
// not usable, nor is one whose header is shorter than 40 bytes, whose size is zero, negative in
// width or over the pixel limit, or that has another compression.
class DibPicture {
public:
    // bandRows, when not 0: the bits hold a band of that many scan lines (SetDIBitsToDevice),
    // which is the picture then.
    DibPicture(const DibBytes& dib, DibAlpha alpha, std::uint32_t bandRows = 0);

    bool usable() const { return format_ != Format::None; }
    // The whole picture, top row 0.
    QRect rect() const { return QRect(0, 0, width_, rows_); }
    // The rows of the picture that the bits give, at its full width.
    QRect held() const { return held_; }
    // The pixels that decoding the part (held to the picture) makes.
    std::int64_t cost(const QRect& part) const;
    // The part (held to the picture) decoded. Counts what it decodes (decodedDibPixels).
    DibPart decode(const QRect& part) const;

private:
    enum class Format { None, Uncompressed, RunLengths, Premultiplied };

    QRect decodedRect(const QRect& part) const;
    QImage decodeUncompressed(const QRect& rect) const;
    QImage decodeRunLengths(const QRect& rect) const;
    QImage decodePremultiplied(const QRect& rect) const;
    QColor zeroColour() const;

    DibBytes dib_;
    Format format_ = Format::None;
    std::int32_t width_ = 0;
    std::int32_t rows_ = 0;
    bool bottomUp_ = true;
    std::uint16_t bitCount_ = 0;
    std::size_t stride_ = 0; // of the stored rows, uncompressed
    QRect held_;
};

// The pixels that DibPicture::decode has decoded in this process, for tests and diagnostics.
std::uint64_t decodedDibPixels();

// The width and signed height a DIB header gives; false when the info is shorter than 40 bytes.
bool dibSize(std::span<const std::uint8_t> info, std::int32_t& width, std::int32_t& height);

} // namespace kfm::metafile
