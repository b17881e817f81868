/*
 * Reads the bitmap records of an EMF (stretched DIBs, DIB scan-line bands, bit, stretch and alpha
 * blits, pattern brushes) into BitmapRecord values, and turns GDI colours, pen and brush styles,
 * stock object indices and raster operations into their Qt counterparts. Each reader first checks
 * that the record holds its fixed fields, then finds the DIB through dibAt, and lets ropOf's kind
 * decide between a Draw of the bitmap and a Fill that uses only the destination rectangle.
 * PartMapping maps pixels of a source picture to destination rectangles and back, mirroring an
 * axis when exactly one of the two rectangles is negative along it.
 */
#include "EmfObjects.h"

#include "types/Win32Types.h"

#include <cstdlib>

namespace kfm::metafile::detail {

std::optional<DibBytes> dibOf(const Record& rec, std::uint32_t offBmi, std::uint32_t cbBmi,
                              std::uint32_t offBits, std::uint32_t cbBits) {
    // Both the header range and the bits range must lie inside the record, or there is no DIB at
    // all.
    if (!rec.has(offBmi, cbBmi) || !rec.has(offBits, cbBits))
        return std::nullopt;
    return DibBytes{rec.slice(offBmi, cbBmi), rec.slice(offBits, cbBits)};
}

std::optional<DibBytes> dibAt(const Record& rec, std::uint64_t offset) {
    // The four 32-bit fields are the header offset, header size, bits offset and bits size, so
    // checking 16 bytes here keeps the dereferences below inside the record.
    if (!rec.has(offset, 16))
        return std::nullopt;
    return dibOf(rec, *rec.u32(offset), *rec.u32(offset + 4), *rec.u32(offset + 8),
                 *rec.u32(offset + 12));
}

QColor colorFrom(std::uint32_t colorref) {
    // The low byte is red, the next green and the next blue; the top byte is ignored, so
    // 0x00FF8000 gives red 0, green 0x80 and blue 0xFF.
    return QColor(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

QPen penFor(std::uint32_t style, double width, QColor color) {
    // Style 5 in the low nibble is the empty pen, whatever the width and colour.
    if ((style & 0xF) == 5)
        return QPen(Qt::NoPen);
    QPen pen(color, width);
    // A width of zero or less becomes a cosmetic pen of width 0, which Qt draws one pixel wide at
    // any transform.
    if (width <= 0)
        pen.setCosmetic(true), pen.setWidth(0);
    static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                               Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen,
                                               Qt::SolidLine};
    const std::uint32_t dash = style & 0xF;
    // Dash nibbles 7 to 15 fall outside the table and draw solid, as index 6 does.
    pen.setStyle(dash < std::size(kStyles) ? kStyles[dash] : Qt::SolidLine);
    const std::uint32_t cap = style & 0xF00;
    pen.setCapStyle(cap == 0x100 ? Qt::SquareCap : cap == 0x200 ? Qt::FlatCap : Qt::RoundCap);
    const std::uint32_t join = style & 0xF000;
    pen.setJoinStyle(join == 0x1000   ? Qt::BevelJoin
                     : join == 0x2000 ? Qt::MiterJoin
                                      : Qt::RoundJoin);
    return pen;
}

BrushObject brushFor(std::uint32_t style, QColor color, std::uint32_t hatch) {
    // Style 1 is the only one that sets the flag; hatch indices past 5 give a solid brush, and
    // every other style is solid in the colour.
    if (style == 1)
        return {QBrush(Qt::NoBrush), true};
    if (style == 2) {
        static constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern,   Qt::VerPattern,
                                                      Qt::FDiagPattern, Qt::BDiagPattern,
                                                      Qt::CrossPattern, Qt::DiagCrossPattern};
        return {QBrush(color, hatch < std::size(kHatches) ? kHatches[hatch] : Qt::SolidPattern),
                false};
    }
    return {QBrush(color), false};
}

GdiObject stockObject(std::uint32_t index) {
    // Indices 0 to 4 are brushes from white through greys to black, 5 is the empty brush, 6 and 7
    // are cosmetic solid pens, 8 is the empty pen, 10 to 17 are default fonts, and 9 or anything
    // else is nothing.
    switch (index) {
    case 0:
        return BrushObject{QBrush(Qt::white), false};
    case 1:
        return BrushObject{QBrush(QColor(192, 192, 192)), false};
    case 2:
        return BrushObject{QBrush(QColor(128, 128, 128)), false};
    case 3:
        return BrushObject{QBrush(QColor(64, 64, 64)), false};
    case 4:
        return BrushObject{QBrush(Qt::black), false};
    case 5:
        return BrushObject{QBrush(Qt::NoBrush), true};
    case 6:
        return PenObject{penFor(0, 0, Qt::white), false};
    case 7:
        return PenObject{penFor(0, 0, Qt::black), false};
    case 8:
        return PenObject{QPen(Qt::NoPen), true};
    default:
        if (index >= 10 && index <= 17)
            return FontObject{};
        return std::monostate{};
    }
}

Rop ropOf(std::uint32_t rop) {
    using CM = QPainter::CompositionMode;
    switch (rop) {
    case SRCAND:
        return {RopKind::Source, CM::RasterOp_SourceAndDestination, {}};
    case SRCPAINT:
        return {RopKind::Source, CM::RasterOp_SourceOrDestination, {}};
    case SRCINVERT:
        return {RopKind::Source, CM::RasterOp_SourceXorDestination, {}};
    case 0x00330008: // NOTSRCCOPY
        return {RopKind::Source, CM::RasterOp_NotSource, {}};
    case 0x00440328: // SRCERASE
        return {RopKind::Source, CM::RasterOp_SourceAndNotDestination, {}};
    case 0x001100A6: // NOTSRCERASE
        return {RopKind::Source, CM::RasterOp_NotSourceAndNotDestination, {}};
    case 0x00BB0226: // MERGEPAINT
        return {RopKind::Source, CM::RasterOp_NotSourceOrDestination, {}};
    case 0x00F00021: // PATCOPY
        return {RopKind::Pattern, CM::CompositionMode_SourceOver, {}};
    case 0x005A0049: // PATINVERT
        return {RopKind::Pattern, CM::RasterOp_SourceXorDestination, {}};
    case 0x00550009: // DSTINVERT
        // Black is only a colour to fill with; NotDestination ignores it and inverts what is
        // there.
        return {RopKind::Destination, CM::RasterOp_NotDestination, Qt::black};
    case BLACKNESS:
        return {RopKind::Destination, CM::CompositionMode_SourceOver, Qt::black};
    case WHITENESS:
        return {RopKind::Destination, CM::CompositionMode_SourceOver, Qt::white};
    case 0x00AA0029: // the destination as it is
        return {RopKind::Nothing, CM::CompositionMode_SourceOver, {}};
    default: // SRCCOPY and the operations without a counterpart copy the bitmap
        return {RopKind::Source, CM::CompositionMode_SourceOver, {}};
    }
}

namespace {

QRectF readRectFields(const Record& rec, std::uint64_t x, std::uint64_t y, std::uint64_t width,
                      std::uint64_t height) {
    // The fields are 32-bit integers read as x, y, width and height.
    return QRectF(rec.i32At(x), rec.i32At(y), rec.i32At(width), rec.i32At(height));
}

BitmapRecord malformed() {
    return {BitmapRecord::Kind::Malformed};
}

BitmapRecord fillOf(const QRectF& dest, const Rop& rop) {
    BitmapRecord record;
    record.kind = BitmapRecord::Kind::Fill;
    record.dest = dest;
    record.fill = rop;
    return record;
}

BitmapRecord drawingOf(const QRectF& dest, const QRectF& source, const DibBytes& dib) {
    BitmapRecord record;
    record.kind = BitmapRecord::Kind::Draw;
    record.dest = dest;
    record.source = source;
    record.dib = dib;
    return record;
}

} // namespace

// Destination, source, the DIB, the raster operation, the destination size; the source
// rectangle counts rows from the bottom of the DIB.
BitmapRecord readStretchDib(const Record& rec) {
    // 80 bytes reach the last fixed field, the destination height at 76.
    if (!rec.has(0, 80))
        return malformed();
    const QRectF dest = readRectFields(rec, 24, 28, 72, 76);
    const QRectF source = readRectFields(rec, 32, 36, 40, 44);
    const auto dib = dibAt(rec, 48);
    if (!dib)
        return malformed();
    const Rop rop = ropOf(*rec.u32(68));
    // For a pattern, destination or no-op operation the DIB is still required to be valid, but
    // only the destination is kept.
    if (rop.kind != RopKind::Source)
        return fillOf(dest, rop);
    BitmapRecord record = drawingOf(dest, source, *dib);
    record.sourceFromBottom = true;
    record.mode = rop.mode;
    return record;
}

// The DIB is drawn at its own size in logical units. Its bits hold only the scan lines from the
// first one given, counted from the bottom of a bottom-up picture, and the source position
// counts from the picture's lower-left corner; the band of scan lines is the picture drawn.
BitmapRecord readSetDibits(const Record& rec) {
    // 76 bytes reach the scan-line count at 72.
    if (!rec.has(0, 76))
        return malformed();
    const auto dib = dibAt(rec, 48);
    if (!dib)
        return malformed();
    std::int32_t width = 0, height = 0;
    const std::int64_t cx = rec.i32At(40), cy = rec.i32At(44);
    const std::uint32_t start = *rec.u32(68), scans = *rec.u32(72);
    if (!dibSize(dib->info, width, height) || height == 0 || height == INT32_MIN || cx <= 0 ||
        cy <= 0 || scans == 0 || scans > INT32_MAX)
        return {};
    const std::int64_t rows = std::abs(std::int64_t{height});
    // For a bottom-up picture of height 100, start 10 and 20 scans, the band's top row is
    // 100-10-20 = 70; top-down pictures count rows from the top, so the band starts at start.
    const std::int64_t bandTop = height > 0 ? rows - start - scans : start;
    // With the source y at 15 and cy at 5 in that picture, the source top is 100-15-5 = 80, which
    // lies 10 rows into the band. The arithmetic is 64-bit, so these differences cannot overflow.
    const std::int64_t sourceTop = height > 0 ? rows - rec.i32At(36) - cy : rec.i32At(36);
    const QRectF source(rec.i32At(32), double(sourceTop - bandTop), double(cx), double(cy));
    const QRectF dest(rec.i32At(24), rec.i32At(28), double(cx), double(cy));
    BitmapRecord record = drawingOf(dest, source, *dib);
    record.bandRows = scans;
    return record;
}

// BitBlt, StretchBlt and AlphaBlend share their first fields: destination, raster operation (or
// blend function), source position, source transform and colour, the DIB; the stretched forms
// add the source size. AlphaBlend's blend function: operation, flags, constant alpha, and
// whether the source has alpha of its own (premultiplied, as AlphaBlend takes it).
BitmapRecord readBlit(const Record& rec, BlitKind kind) {
    // The stretched forms need 108 bytes for the source width and height at 100 and 104.
    if (!rec.has(0, kind == BlitKind::Bit ? 100 : 108))
        return malformed();
    const QRectF dest = readRectFields(rec, 24, 28, 32, 36);
    const QSizeF sourceSize =
        kind == BlitKind::Bit ? dest.size() : QSizeF(rec.i32At(100), rec.i32At(104));
    QRectF source(QPointF(rec.i32At(44), rec.i32At(48)), sourceSize);
    // The six floats are m11, m12, m21, m22, dx and dy. They move the source corners only when the
    // transform can be inverted and does not rotate; otherwise the source stays as given.
    const QTransform toSource(rec.f32At(52), rec.f32At(56), rec.f32At(60), rec.f32At(64),
                              rec.f32At(68), rec.f32At(72));
    if (toSource.isInvertible() && !toSource.isRotating())
        source = QRectF(toSource.map(source.topLeft()), toSource.map(source.bottomRight()));
    // This is the header size of the DIB at 84, so zero means the record carries no bitmap.
    const bool hasBitmap = *rec.u32(88) != 0;
    if (kind == BlitKind::Alpha) {
        if (!hasBitmap)
            return {};
        const auto dib = dibAt(rec, 84);
        if (!dib)
            return malformed();
        const std::uint32_t blend = *rec.u32(40);
        BitmapRecord record = drawingOf(dest, source, *dib);
        // Bit 24 is the top byte of the blend function and the constant alpha is its third byte,
        // so 0x01FF0000 gives a premultiplied source drawn at opacity 1.0.
        record.alpha = (blend >> 24) & 1 ? DibAlpha::Premultiplied : DibAlpha::Ignored;
        record.opacity = ((blend >> 16) & 0xFF) / 255.0;
        return record;
    }
    const Rop rop = ropOf(*rec.u32(40));
    if (!hasBitmap) // an operation with the brush or the destination
        return fillOf(dest, rop.kind == RopKind::Source ? ropOf(0x00F00021) : rop);
    const auto dib = dibAt(rec, 84);
    if (!dib)
        return malformed();
    if (rop.kind != RopKind::Source)
        return fillOf(dest, rop);
    BitmapRecord record = drawingOf(dest, source, *dib);
    record.mode = rop.mode;
    return record;
}

std::optional<PatternBrushRecord> readPatternBrush(const Record& rec) {
    if (!rec.has(8, 24))
        return std::nullopt;
    const auto dib = dibAt(rec, 16);
    if (!dib)
        return std::nullopt;
    return PatternBrushRecord{*rec.u32(8), *dib};
}

PartMapping::PartMapping(const QRectF& dest, const QRectF& source)
    : from_(source.normalized()), to_(dest.normalized()),
      mirrorX_((dest.width() < 0) != (source.width() < 0)),
      mirrorY_((dest.height() < 0) != (source.height() < 0)) {
    // The scales are only set when neither rectangle is empty, which avoids dividing by a zero
    // width or height.
    if (!empty()) {
        sx_ = to_.width() / from_.width();
        sy_ = to_.height() / from_.height();
    }
}

QRect PartMapping::partOf(const QRect& picture) const {
    if (empty())
        return {};
    // Returns the picture pixels that the source rectangle touches, rounded outward and kept
    // within the picture.
    return from_.intersected(QRectF(picture)).toAlignedRect() & picture;
}

QRectF PartMapping::destOf(const QRect& inPicture) const {
    // With the source spanning 0 to 100 and the destination 0 to 200, so sx is 2, a part with left
    // 10 and width 5 lands at 20 and is 10 wide; mirrored, it lands at 200-(14+1)*2 = 170, the
    // mirror image of 20 to 30.
    const double left = mirrorX_ ? to_.right() - (inPicture.right() + 1 - from_.left()) * sx_
                                 : to_.left() + (inPicture.left() - from_.left()) * sx_;
    const double top = mirrorY_ ? to_.bottom() - (inPicture.bottom() + 1 - from_.top()) * sy_
                                : to_.top() + (inPicture.top() - from_.top()) * sy_;
    return QRectF(left, top, inPicture.width() * sx_, inPicture.height() * sy_);
}

QTransform PartMapping::placing(const QRect& inPicture) const {
    const QRectF dest = destOf(inPicture);
    // Places the part's own pixel grid, with its origin at the part's top-left, on destOf's
    // rectangle; a mirrored axis gets a negative scale anchored at the rectangle's far edge.
    return QTransform(mirrorX_ ? -sx_ : sx_, 0, 0, mirrorY_ ? -sy_ : sy_,
                      mirrorX_ ? dest.right() : dest.left(), mirrorY_ ? dest.bottom() : dest.top());
}

QRectF PartMapping::sourceOf(const QRectF& inDest) const {
    // Inverts the mapping of destOf, so a destination rectangle gives the source area drawn there,
    // normalized because mirroring swaps its edges.
    if (empty())
        return {};
    const auto x = [&](double at) {
        return from_.left() + (mirrorX_ ? to_.right() - at : at - to_.left()) / sx_;
    };
    const auto y = [&](double at) {
        return from_.top() + (mirrorY_ ? to_.bottom() - at : at - to_.top()) / sy_;
    };
    return QRectF(QPointF(x(inDest.left()), y(inDest.top())),
                  QPointF(x(inDest.right()), y(inDest.bottom())))
        .normalized();
}

} // namespace kfm::metafile::detail
