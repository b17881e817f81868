#pragma once
// What the EMF player reads records with and draws with: one record's bytes with checked reads,
// the DIB a record carries, the pens, brushes and fonts that records create, the stock objects,
// the raster operations of the blits, and what the records that carry bitmaps ask for.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <variant>

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QString>
#include <QTransform>

#include "DibImage.h"

namespace kfm::metafile::detail {

// One record's bytes; every read is checked against them.
class Record {
public:
    explicit Record(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint32_t type() const { return u32(0).value_or(0); }
    std::size_t size() const { return bytes_.size(); }
    bool has(std::uint64_t offset, std::uint64_t length) const {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }
    std::optional<std::uint32_t> u32(std::uint64_t offset) const {
        if (!has(offset, 4))
            return std::nullopt;
        std::uint32_t v;
        std::memcpy(&v, bytes_.data() + offset, 4);
        return v;
    }
    std::optional<std::int32_t> i32(std::uint64_t offset) const {
        const auto v = u32(offset);
        return v ? std::optional<std::int32_t>(static_cast<std::int32_t>(*v)) : std::nullopt;
    }
    std::int16_t i16At(std::uint64_t offset) const { // caller checked has()
        std::int16_t v;
        std::memcpy(&v, bytes_.data() + offset, 2);
        return v;
    }
    std::int32_t i32At(std::uint64_t offset) const { return *i32(offset); }
    float f32At(std::uint64_t offset) const {
        float v;
        std::memcpy(&v, bytes_.data() + offset, 4);
        return std::isfinite(v) ? v : 0.0f;
    }
    std::span<const std::uint8_t> slice(std::uint64_t offset, std::uint64_t length) const {
        return bytes_.subspan(offset, length);
    }

private:
    std::span<const std::uint8_t> bytes_;
};

// The DIB of a record from its four offset and size fields; nothing when a range lies outside
// the record.
std::optional<DibBytes> dibOf(const Record& rec, std::uint32_t offBmi, std::uint32_t cbBmi,
                              std::uint32_t offBits, std::uint32_t cbBits);
// The same, with the fields at offset: BITMAPINFO offset and size, bits offset and size.
std::optional<DibBytes> dibAt(const Record& rec, std::uint64_t offset);

QColor colorFrom(std::uint32_t colorref);

struct PenObject {
    QPen pen;
    bool null = false;
};
struct BrushObject {
    QBrush brush;
    bool null = false;
    bool pattern = false; // a bitmap that tiles in device pixels from the brush origin
    // A pattern of two indices, drawn in the text colour (0) and the background colour (1).
    bool mono = false;
};
struct FontObject {
    int height = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int escapement = 0; // tenths of a degree
    QString face;
};
using GdiObject = std::variant<std::monostate, PenObject, BrushObject, FontObject>;

// A pen of a pen style (dash, cap and join bits), width and colour; the null style draws none.
QPen penFor(std::uint32_t style, double width, QColor color);
// A brush of a brush style (solid, null, hatched) and colour.
BrushObject brushFor(std::uint32_t style, QColor color, std::uint32_t hatch);
// The stock objects that SelectObject names with the high bit set.
GdiObject stockObject(std::uint32_t index);

// How a ternary raster operation combines a bitmap with what is drawn.
enum class RopKind { Source, Pattern, Destination, Nothing };
struct Rop {
    RopKind kind = RopKind::Source;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    QColor fill; // constant fills (BLACKNESS, WHITENESS)
};

Rop ropOf(std::uint32_t rop);

// What a record that carries a bitmap asks for: a DIB drawn, an operation without one (a fill
// with the brush or a constant), or nothing; or it is malformed, too short for its fields or
// with its DIB past it.
struct BitmapRecord {
    enum class Kind { Malformed, Nothing, Fill, Draw };
    Kind kind = Kind::Nothing;
    QRectF dest; // logical units
    Rop fill;    // Fill
    // Draw: the part of the DIB's picture that source names (pixels from its top-left corner, or
    // from its lower-left corner upwards when sourceFromBottom; a negative size mirrors) onto
    // dest, combined with what is there by mode at the opacity.
    DibBytes dib;
    std::uint32_t bandRows = 0; // the scan lines the bits hold when they hold a band
    DibAlpha alpha = DibAlpha::Ignored;
    QRectF source;
    bool sourceFromBottom = false;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    double opacity = 1.0;

    // The source in pixels from the top-left corner of a picture of that size.
    QRectF sourceIn(const QRect& picture) const {
        if (!sourceFromBottom)
            return source;
        return QRectF(source.x(), picture.height() - source.y() - source.height(), source.width(),
                      source.height());
    }
};

enum class BlitKind { Bit, Stretch, Alpha };

BitmapRecord readStretchDib(const Record& rec);
BitmapRecord readSetDibits(const Record& rec);
// BitBlt, StretchBlt and AlphaBlend.
BitmapRecord readBlit(const Record& rec, BlitKind kind);

// EMR_CREATEDIBPATTERNBRUSHPT: the object slot and the DIB; nothing when malformed.
struct PatternBrushRecord {
    std::uint32_t slot = 0;
    DibBytes dib;
};
std::optional<PatternBrushRecord> readPatternBrush(const Record& rec);

// How a part of a picture maps onto a destination: source onto dest, a rectangle given right
// to left or bottom to top mirroring the picture.
class PartMapping {
public:
    PartMapping(const QRectF& dest, const QRectF& source);

    bool empty() const { return from_.isEmpty() || to_.isEmpty(); }
    bool mirrorX() const { return mirrorX_; }
    bool mirrorY() const { return mirrorY_; }
    // The whole pixels of the picture that the source names.
    QRect partOf(const QRect& picture) const;
    // Where pixels of the picture land.
    QRectF destOf(const QRect& inPicture) const;
    // The pixels of the picture that land in a part of the destination.
    QRectF sourceOf(const QRectF& inDest) const;
    // What lays the pixels of a part of the picture (its top-left corner at the origin, a pixel a
    // unit) where they land, mirrored as the mapping mirrors.
    QTransform placing(const QRect& inPicture) const;

private:
    QRectF from_, to_;
    bool mirrorX_, mirrorY_;
    double sx_ = 0, sy_ = 0;
};

} // namespace kfm::metafile::detail
