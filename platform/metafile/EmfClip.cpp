#include "EmfClip.h"

#include <cmath>
#include <optional>
#include <vector>

namespace kfm::metafile::detail {

namespace {

// The rectangle of the five elements from first (a move and four lines back to its start, along
// the axes), its edges as they are; nothing for other elements or an edge that is not finite.
std::optional<Box> rectangleAt(const QPainterPath& path, int first) {
    QPointF p[5];
    for (int i = 0; i < 5; ++i) {
        const QPainterPath::Element e = path.elementAt(first + i);
        if (e.type != (i == 0 ? QPainterPath::MoveToElement : QPainterPath::LineToElement) ||
            !std::isfinite(e.x) || !std::isfinite(e.y))
            return std::nullopt;
        p[i] = QPointF(e.x, e.y);
    }
    const bool across = p[0].y() == p[1].y() && p[1].x() == p[2].x() && p[2].y() == p[3].y() &&
                        p[3].x() == p[0].x();
    const bool down = p[0].x() == p[1].x() && p[1].y() == p[2].y() && p[2].x() == p[3].x() &&
                      p[3].y() == p[0].y();
    if (p[4] != p[0] || !(across || down))
        return std::nullopt;
    return Box{std::min(p[0].x(), p[2].x()), std::min(p[0].y(), p[2].y()),
               std::max(p[0].x(), p[2].x()), std::max(p[0].y(), p[2].y())};
}

// The rectangles of a shape whose area is the union of axis-aligned rectangles: one rectangle,
// or any number filled by the winding rule (as regions are). Nothing for any other shape.
std::optional<std::vector<Box>> rectanglesOf(const QPainterPath& shape) {
    const int elements = shape.elementCount();
    if (elements % 5 != 0 || (elements > 5 && shape.fillRule() != Qt::WindingFill))
        return std::nullopt;
    std::vector<Box> boxes;
    for (int first = 0; first < elements; first += 5) {
        const auto box = rectangleAt(shape, first);
        if (!box)
            return std::nullopt;
        if (!box->isEmpty())
            boxes.push_back(*box);
    }
    return boxes;
}

RectRegion unionOf(const std::vector<Box>& boxes) {
    RectRegion region;
    for (const Box& box : boxes)
        region.unite(box);
    return region;
}

QPainterPath pathOf(const std::vector<Box>& boxes) {
    QPainterPath path;
    for (const Box& box : boxes) {
        path.moveTo(box.left, box.top);
        path.lineTo(box.right, box.top);
        path.lineTo(box.right, box.bottom);
        path.lineTo(box.left, box.bottom);
        path.closeSubpath();
    }
    return path;
}

void combineRegion(RectRegion& region, const std::vector<Box>& boxes, int mode) {
    switch (mode) {
    case 1:
        if (boxes.size() == 1) {
            region.intersect(boxes.front());
        } else {
            RectRegion common;
            for (const Box& part : unionOf(boxes).boxes())
                for (const Box& inside : region.boxesWithin(part))
                    common.unite(inside);
            region = std::move(common);
        }
        break;
    case 2:
        for (const Box& box : boxes)
            region.unite(box);
        break;
    case 3:
        // Toggled by disjoint parts, so that where the shape's rectangles overlap counts once.
        for (const Box& part : boxes.size() == 1 ? boxes : unionOf(boxes).boxes())
            region.toggle(part);
        break;
    case 4:
        for (const Box& box : boxes)
            region.subtract(box);
        break;
    }
}

} // namespace

EmfClip::EmfClip(const QPainterPath& whole) {
    if (const auto boxes = rectanglesOf(whole); boxes && boxes->size() == 1)
        region_ = std::make_shared<RectRegion>(boxes->front());
    else
        path_ = whole;
}

void EmfClip::combine(const QPainterPath& shape, int mode) {
    const bool combines = mode >= 1 && mode <= 4;
    const auto boxes = rectanglesOf(shape);
    if (boxes && !combines) {
        region_ = std::make_shared<RectRegion>(unionOf(*boxes));
        path_ = QPainterPath();
        return;
    }
    if (boxes && region_) {
        if (region_.use_count() > 1) // a saved state shares it
            region_ = std::make_shared<RectRegion>(*region_);
        combineRegion(*region_, *boxes, mode);
        return;
    }
    const QPainterPath current = region_ ? pathOf(region_->boxes()) : path_;
    region_.reset();
    switch (mode) {
    case 1:
        path_ = current.intersected(shape);
        break;
    case 2:
        path_ = current.united(shape);
        break;
    case 3:
        path_ = current.subtracted(shape).united(shape.subtracted(current));
        break;
    case 4:
        path_ = current.subtracted(shape);
        break;
    default:
        path_ = shape;
        break;
    }
}

QPainterPath EmfClip::path() const {
    return region_ ? pathOf(region_->boxes()) : path_;
}

} // namespace kfm::metafile::detail
