#include "RegionRecords.h"

#include <QPainterPath>

#include <cmath>

namespace kfm::metafile::detail {

namespace {

constexpr std::uint32_t kRegionHeaderBytes = 32;
constexpr std::uint64_t kRectBytes = 16;

Box moved(const Box& box, double dx, double dy) {
    return {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
}

} // namespace

std::optional<std::vector<Box>> regionBoxes(const Record& rec, std::uint64_t offset,
                                            std::uint32_t size) {
    if (size < kRegionHeaderBytes || !rec.has(offset, size))
        return std::nullopt;
    const std::uint32_t count = *rec.u32(offset + 8);
    if (std::uint64_t{count} * kRectBytes > size - kRegionHeaderBytes)
        return std::nullopt;
    std::vector<Box> boxes;
    boxes.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = offset + kRegionHeaderBytes + i * kRectBytes;
        Box box{double(rec.i32At(at)), double(rec.i32At(at + 4)), double(rec.i32At(at + 8)),
                double(rec.i32At(at + 12))};
        if (!box.isEmpty())
            boxes.push_back(box);
    }
    return boxes;
}

std::vector<Box> frameOfRegion(const std::vector<Box>& boxes, double width, double height) {
    RectRegion region;
    for (const Box& box : boxes)
        region.unite(box);
    const std::vector<Box> whole = region.boxes();
    width = std::abs(width);
    height = std::abs(height);
    const double shifts[4][2] = {{-width, 0}, {width, 0}, {0, -height}, {0, height}};
    RectRegion frame;
    for (const auto& shift : shifts) {
        RectRegion uncovered = region;
        for (const Box& box : whole)
            uncovered.subtract(moved(box, shift[0], shift[1]));
        for (const Box& box : uncovered.boxes())
            frame.unite(box);
    }
    return frame.boxes();
}

QPainterPath pathOfBoxes(const std::vector<Box>& boxes) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const Box& box : boxes)
        path.addRect(QRectF(QPointF(box.left, box.top), QPointF(box.right, box.bottom)));
    return path;
}

} // namespace kfm::metafile::detail
