#include "EmfObjects.h"

#include "types/Win32Types.h"

namespace kfm::metafile::detail {

std::optional<DibBytes> dibOf(const Record& rec, std::uint32_t offBmi, std::uint32_t cbBmi,
                              std::uint32_t offBits, std::uint32_t cbBits) {
    if (!rec.has(offBmi, cbBmi) || !rec.has(offBits, cbBits))
        return std::nullopt;
    return DibBytes{rec.slice(offBmi, cbBmi), rec.slice(offBits, cbBits)};
}

std::optional<DibBytes> dibAt(const Record& rec, std::uint64_t offset) {
    if (!rec.has(offset, 16))
        return std::nullopt;
    return dibOf(rec, *rec.u32(offset), *rec.u32(offset + 4), *rec.u32(offset + 8),
                 *rec.u32(offset + 12));
}

QColor colorFrom(std::uint32_t colorref) {
    return QColor(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

QPen penFor(std::uint32_t style, double width, QColor color) {
    if ((style & 0xF) == 5)
        return QPen(Qt::NoPen);
    QPen pen(color, width);
    if (width <= 0)
        pen.setCosmetic(true), pen.setWidth(0);
    static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                               Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen,
                                               Qt::SolidLine};
    const std::uint32_t dash = style & 0xF;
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

} // namespace kfm::metafile::detail
