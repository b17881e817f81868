#pragma once
// The pattern of EMR_CREATEMONOBRUSH, as GDI plays the record: a DIB of 1 bit per pixel whose
// colours are black and white (or that has none, its usage DIB_PAL_INDICES) is a monochrome bitmap,
// whose 0 bits the brush draws in the text colour and whose 1 bits in the background colour, as
// they are when it draws. Any other DIB is a colour pattern, as CREATEDIBPATTERNBRUSHPT's.

#include <cstdint>
#include <optional>

#include <QImage>

#include "DibImage.h"

namespace kfm::metafile::detail {

class MonoPattern {
public:
    // The pattern of the DIB; nothing when it is not a monochrome one.
    static std::optional<MonoPattern> of(const DibBytes& dib, std::uint32_t usage);

    // The pixels decode makes: the rows the bits give (one when they give none), at full width.
    std::int64_t cost() const { return std::int64_t{width_} * rows_; }
    // The rows the bits give as a 1-bit picture of two colours, top row first: index 0 for the 0
    // bits, 1 for the 1 bits. Without any rows it is one row of 0 bits.
    QImage decode() const;

private:
    MonoPattern(const DibBytes& dib, int width, int rows, bool bottomUp, std::size_t stride)
        : dib_(dib), width_(width), rows_(rows), bottomUp_(bottomUp), stride_(stride) {}

    DibBytes dib_;
    int width_;
    int rows_;
    bool bottomUp_;
    std::size_t stride_;
};

} // namespace kfm::metafile::detail
