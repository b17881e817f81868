#include "EmfClip.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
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

QPainterPath pathOf(const std::vector<QRect>& rects) {
    std::vector<Box> boxes;
    boxes.reserve(rects.size());
    for (const QRect& r : rects)
        boxes.push_back(
            {double(r.left()), double(r.top()), double(r.right()) + 1, double(r.bottom()) + 1});
    return pathOf(boxes);
}

// The spans and path elements past which a clip is kept as the device's pixels: a change of the
// exact forms walks what they hold, and Qt's path operations cost more than that.
constexpr std::size_t kExactSpans = 256;
constexpr int kPathElements = 1280;

// The pixel boundary at or after which the painter's rasteriser starts (or stops) a shape edge
// at x: it takes x to 1/64 of a pixel, then covers a pixel when its centre is past the left (top)
// edge and not past the right (bottom) one. Kept within [0, limit].
int pixelEdge(double x, int limit) {
    const double fixed = std::floor(x * 64 + 0.5);
    const double edge = std::floor((fixed + 32) / 64);
    return static_cast<int>(std::clamp(edge, 0.0, double(limit)));
}

QRect pixelRect(const Box& box, QSize device) {
    const int left = pixelEdge(box.left, device.width());
    const int right = pixelEdge(box.right, device.width());
    const int top = pixelEdge(box.top, device.height());
    const int bottom = pixelEdge(box.bottom, device.height());
    return left < right && top < bottom ? QRect(left, top, right - left, bottom - top) : QRect();
}

std::optional<PixelRegion::Op> pixelOp(int mode) {
    switch (mode) {
    case 1:
        return PixelRegion::Op::And;
    case 2:
        return PixelRegion::Op::Or;
    case 3:
        return PixelRegion::Op::Xor;
    case 4:
        return PixelRegion::Op::Diff;
    default:
        return std::nullopt;
    }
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

EmfClip::EmfClip(const QPainterPath& whole, QSize device, ClipMemory& memory)
    : device_(device), memory_(&memory) {
    if (const auto boxes = rectanglesOf(whole); boxes && boxes->size() == 1)
        region_ = std::make_shared<RectRegion>(boxes->front());
    else
        path_ = whole;
}

void EmfClip::combine(const QPainterPath& shape, int mode) {
    if (const auto boxes = rectanglesOf(shape))
        combine(*boxes, mode, &shape);
    else
        combine(std::nullopt, mode, &shape);
}

void EmfClip::combine(const std::vector<Box>& boxes, int mode) {
    combine(boxes, mode, nullptr);
}

void EmfClip::combine(const std::optional<std::vector<Box>>& boxes, int mode,
                      const QPainterPath* given) {
    const bool combines = mode >= 1 && mode <= 4;
    const auto shapeOf = [&] {
        if (given)
            return *given;
        QPainterPath path = pathOf(*boxes);
        path.setFillRule(Qt::WindingFill); // the rectangles may overlap
        return path;
    };
    // Too many rectangles to combine exactly: the clip becomes pixels first.
    if (!pixels_ && boxes && boxes->size() > kExactSpans && !toPixels())
        return;
    if (pixels_) {
        if (!combines) {
            replacePixels(boxes ? pixelsOf(*boxes) : pixelsOf(*given));
        } else if (boxes && boxes->size() == 1) {
            if (ownPixels())
                pixels_->combine(pixelRect(boxes->front(), device_), *pixelOp(mode));
        } else {
            combinePixels(boxes ? pixelsOf(*boxes) : pixelsOf(*given), mode);
        }
        return;
    }
    // Kept to go back to when the clip grows past its exact forms and its pixels do not fit.
    const std::shared_ptr<RectRegion> regionBefore = region_;
    const QPainterPath pathBefore = path_;
    const auto keepBoundedOrUndo = [&] {
        if (keepBounded())
            return;
        region_ = regionBefore;
        path_ = pathBefore;
    };
    if (boxes && (region_ || !combines)) {
        combineExact(*boxes, mode);
        keepBoundedOrUndo();
        return;
    }
    const QPainterPath current = region_ ? pathOf(region_->boxes()) : path_;
    const QPainterPath shape = shapeOf();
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
    keepBoundedOrUndo();
}

void EmfClip::combine(const EmfClip& other, int mode) {
    if (other.region_) {
        combine(other.region_->boxes(), mode);
        return;
    }
    if (!other.pixels_) {
        combine(other.path_, mode);
        return;
    }
    if (!pixels_ || !pixelOp(mode)) {
        const bool copies = !pixelOp(mode);
        if (copies) {
            pixels_ = other.pixels_;
            region_.reset();
            path_ = QPainterPath();
            return;
        }
        if (!toPixels())
            return;
    }
    combinePixels(*other.pixels_, mode);
}

void EmfClip::combineExact(const std::vector<Box>& boxes, int mode) {
    if (!(mode >= 1 && mode <= 4)) {
        region_ = std::make_shared<RectRegion>(unionOf(boxes));
        path_ = QPainterPath();
        return;
    }
    if (region_.use_count() > 1) // a saved state shares it
        region_ = std::make_shared<RectRegion>(*region_);
    combineRegion(*region_, boxes, mode);
}

void EmfClip::combinePixels(const PixelRegion& shape, int mode) {
    if (ownPixels())
        pixels_->combine(shape, *pixelOp(mode));
}

// A shape's pixels: rectangles rounded as the rasteriser rounds them, any other shape filled as
// the painter fills it without anti-aliasing, a band of rows at a time.
PixelRegion EmfClip::pixelsOf(const std::vector<Box>& boxes) const {
    std::vector<QRect> rects;
    rects.reserve(boxes.size());
    for (const Box& box : boxes)
        rects.push_back(pixelRect(box, device_));
    return PixelRegion::unionOf(std::move(rects), device_, *memory_);
}

PixelRegion EmfClip::pixelsOf(const QPainterPath& shape) const {
    if (const auto boxes = rectanglesOf(shape))
        return pixelsOf(*boxes);
    PixelRegion region(device_, *memory_);
    const QRect area = QRectF(QPointF(0, 0), QSizeF(device_))
                           .intersected(shape.controlPointRect())
                           .toAlignedRect()
                           .adjusted(-1, -1, 1, 1) &
                       QRect(QPoint(0, 0), device_);
    if (area.isEmpty())
        return region;
    constexpr int kBandPixels = 1 << 20;
    const int bandRows = std::max(1, kBandPixels / area.width());
    for (int top = area.top(); top <= area.bottom(); top += bandRows) {
        const QRect band(area.left(), top, area.width(),
                         std::min(bandRows, area.bottom() + 1 - top));
        QImage mask(band.size(), QImage::Format_Grayscale8);
        mask.fill(0);
        QPainter painter(&mask);
        painter.translate(-band.left(), -band.top());
        painter.fillPath(shape, Qt::white);
        painter.end();
        region.setRows(mask, band.topLeft());
    }
    return region;
}

bool EmfClip::keepBounded() {
    const bool grown =
        region_ ? region_->spanCount() > kExactSpans : path_.elementCount() > kPathElements;
    return !grown || toPixels();
}

bool EmfClip::withinBudget() const {
    return memory_->used() <= memory_->budget();
}

bool EmfClip::toPixels() {
    auto pixels =
        std::make_shared<PixelRegion>(region_ ? pixelsOf(region_->boxes()) : pixelsOf(path_));
    if (!withinBudget())
        return false;
    pixels_ = std::move(pixels);
    region_.reset();
    path_ = QPainterPath();
    return true;
}

void EmfClip::replacePixels(PixelRegion&& pixels) {
    auto made = std::make_shared<PixelRegion>(std::move(pixels));
    if (withinBudget())
        pixels_ = std::move(made);
}

bool EmfClip::ownPixels() {
    if (pixels_.use_count() == 1)
        return true;
    if (!memory_->fits(pixels_->tableBytes()))
        return false;
    pixels_ = std::make_shared<PixelRegion>(*pixels_);
    return true;
}

void EmfClip::offset(QPointF by) {
    if (!std::isfinite(by.x()) || !std::isfinite(by.y()))
        return;
    if (pixels_) {
        const auto whole = [](double v, int extent) {
            return static_cast<int>(std::clamp(std::round(v), -double(extent), double(extent)));
        };
        // Moved across, every row is made anew.
        if (memory_->fits(pixels_->bytes()) && ownPixels())
            pixels_->offset(
                QPoint(whole(by.x(), device_.width()), whole(by.y(), device_.height())));
    } else if (region_) {
        if (region_.use_count() > 1)
            region_ = std::make_shared<RectRegion>(*region_);
        region_->offset(by.x(), by.y());
    } else {
        path_.translate(by);
    }
}

QRect EmfClip::clip(QPainter& painter, const QRect& reach) const {
    if (!pixels_) {
        painter.setClipPath(path());
        return QRect();
    }
    // The rectangles come band by band, left to right, neither touching nor overlapping, as a
    // QRegion keeps them. The raster engine takes such a region as spans in time linear in its
    // rectangles; but while an opaque background, or a brush or pen that the engine does not
    // paint itself, is set, the painter hands the region to an emulating engine that clips to
    // it as a path of all its rectangles, in time growing with their square. So the clip is
    // set while the painter's pen, brush and background are plain, and those are put back after.
    const QRect within = reach & QRect(QPoint(0, 0), device_);
    const std::vector<QRect> rects = pixels_->rects(within);
    QRegion region;
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    const Qt::BGMode mode = painter.backgroundMode();
    const QPen pen = painter.pen();
    const QBrush brush = painter.brush();
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::NoBrush);
    painter.setClipRegion(region);
    painter.setBrush(brush);
    painter.setPen(pen);
    painter.setBackgroundMode(mode);
    return within;
}

QPainterPath EmfClip::path() const {
    if (pixels_)
        return pathOf(pixels_->rects());
    return region_ ? pathOf(region_->boxes()) : path_;
}

} // namespace kfm::metafile::detail
