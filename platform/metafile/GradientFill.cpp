/*
 * Parses an EMR_GRADIENTFILL record into vertices and index shapes and draws them.
 * readGradientFill checks that the vertex array and then the index array fit in the record before
 * reading either. drawGradientFill dispatches each shape by the fill's mode: rectangles go to a
 * QLinearGradient drawn through the logical-to-device transform. Triangles are rasterised by hand
 * in device pixels: TriangleWeights gives each corner's weight as a linear function of x on a row,
 * rowSpan intersects the three non-negative ranges to find the covered columns, and drawTriangle
 * shades them into bands of at most kBandRows rows painted with an identity transform.
 */
#include "GradientFill.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace kfm::metafile::detail {

namespace {

// Each vertex is x and y as 32-bit integers, then red, green, blue and alpha as 16-bit channels.
constexpr std::uint64_t kVertexBytes = 16;
// A band is at most the area's width by 64 pixels, however tall the triangle is.
constexpr int kBandRows = 64;

QColor vertexColour(const Record& rec, std::uint64_t at) {
    // 16 bits a channel, of which GDI draws the high byte; the alpha is not drawn.
    auto channel = [&](std::uint64_t offset) {
        // The cast to unsigned 16 bits before the shift keeps the high byte in 0..255 whatever
        // i16At returns: 0xFF00 gives 255.
        return static_cast<std::uint16_t>(rec.i16At(at + offset)) >> 8;
    };
    return QColor(channel(8), channel(10), channel(12));
}

void drawRectangle(QPainter& painter, const GradientVertex& a, const GradientVertex& b,
                   bool horizontal, const QTransform& toDevice) {
    // normalized lets the two vertices be any opposite corners; a rectangle of zero width or
    // height draws nothing.
    const QRectF rect = QRectF(a.point, b.point).normalized();
    if (rect.isEmpty())
        return;
    // The gradient runs along x only (or y only) between the two vertices in logical units, so the
    // transform set below maps it together with the rectangle.
    QLinearGradient gradient = horizontal ? QLinearGradient(a.point.x(), 0, b.point.x(), 0)
                                          : QLinearGradient(0, a.point.y(), 0, b.point.y());
    gradient.setColorAt(0, a.colour);
    gradient.setColorAt(1, b.colour);
    painter.setTransform(toDevice);
    painter.fillRect(rect, QBrush(gradient));
}

// A function of x along a row that is linear: a * x + b.
struct Linear {
    double a = 0, b = 0;
    double at(double x) const { return a * x + b; }
};

// A triangle's weights of its corners at a point: each is 1 at its corner and 0 on the opposite
// side, so the colour there is their weighted sum.
class TriangleWeights {
public:
    // area_ is the cross product of the two edges from corner 0, twice the signed area; along
    // divides by it, so either winding gives weights that are positive inside.
    explicit TriangleWeights(const std::array<QPointF, 3>& corners)
        : corners_(corners),
          area_((corners[1].x() - corners[0].x()) * (corners[2].y() - corners[0].y()) -
                (corners[2].x() - corners[0].x()) * (corners[1].y() - corners[0].y())) {}

    // Written as !(abs > 1e-9) so that a NaN area also counts as degenerate; isfinite covers
    // infinities.
    bool degenerate() const { return !(std::abs(area_) > 1e-9) || !std::isfinite(area_); }
    // The weight of corner k along the row at height y.
    Linear along(int k, double y) const {
        // Example: corners (0,0), (10,0), (0,10) give area_ 100; corner 0 at y 5 uses p (10,0), q
        // (0,10), so a = -0.1 and b = 0.5, weight 0.5 at x 0 and 0 at x 5.
        const QPointF& p = corners_[(k + 1) % 3];
        const QPointF& q = corners_[(k + 2) % 3];
        // Twice the signed area of (p, q, point) over twice the triangle's.
        const double a = (p.y() - q.y()) / area_;
        const double b = ((q.x() - p.x()) * (y - p.y()) + (q.y() - p.y()) * p.x()) / area_;
        return {a, b};
    }

private:
    std::array<QPointF, 3> corners_;
    double area_;
};

// The pixels of a row whose centres lie inside the triangle: columns from first to last.
bool rowSpan(const std::array<Linear, 3>& weights, const QRect& bounds, int& first, int& last) {
    // Columns are tested at their centres, x + 0.5, starting from the whole bounds.
    double from = bounds.left() + 0.5, to = bounds.right() + 0.5;
    // Each weight must be at least 0: a positive slope bounds x from below at -b/a, a negative one
    // from above, and a flat weight keeps the whole row or, when negative, none of it.
    for (const Linear& w : weights) {
        if (w.a > 0)
            from = std::max(from, -w.b / w.a);
        else if (w.a < 0)
            to = std::min(to, -w.b / w.a);
        else if (w.b < 0)
            return false;
    }
    // Also false when a bound is NaN.
    if (!(from <= to))
        return false;
    // Back from centres to columns: from 3.2 gives ceil(2.7) = 3 (centre 3.5), to 7.5 gives
    // floor(7.0) = 7, its centre on the edge and kept.
    first = static_cast<int>(std::ceil(from - 0.5));
    last = static_cast<int>(std::floor(to - 0.5));
    return first <= last;
}

void drawTriangle(QPainter& painter, const std::array<GradientVertex, 3>& vertices,
                  const QTransform& toDevice, const QRect& bounds) {
    std::array<QPointF, 3> corners;
    for (int k = 0; k < 3; ++k)
        corners[k] = toDevice.map(vertices[k].point);
    const TriangleWeights triangle(corners);
    if (triangle.degenerate())
        return;
    // The pixels whose centres may be inside, within the bounds.
    double left = corners[0].x(), right = left, top = corners[0].y(), bottom = top;
    for (const QPointF& c : corners) {
        left = std::min(left, c.x());
        right = std::max(right, c.x());
        top = std::min(top, c.y());
        bottom = std::max(bottom, c.y());
    }
    QRectF box(QPointF(left, top), QPointF(right, bottom));
    // In doubles first: the corners may lie anywhere.
    box = box.intersected(QRectF(bounds).adjusted(-1, -1, 1, 1));
    // An invalid box means the triangle lies wholly outside the bounds and their one-pixel margin.
    if (!box.isValid())
        return;
    // Rounding outward and then intersecting with bounds keeps the area within the device bounds;
    // the intersection above keeps the doubles within int range.
    const QRect area = bounds & QRect(QPoint(static_cast<int>(std::floor(box.left())),
                                             static_cast<int>(std::floor(box.top()))),
                                      QPoint(static_cast<int>(std::ceil(box.right())),
                                             static_cast<int>(std::ceil(box.bottom()))));
    if (area.isEmpty())
        return;
    // Bands are drawn in device pixels, so the transform is reset; the painter's clip still
    // applies.
    painter.setTransform(QTransform());
    for (int y0 = area.top(); y0 <= area.bottom(); y0 += kBandRows) {
        const int rows = std::min(kBandRows, area.bottom() - y0 + 1);
        // Each band starts transparent, so under SourceOver the pixels outside the triangle leave
        // the device as it was.
        QImage band(area.width(), rows, QImage::Format_ARGB32_Premultiplied);
        // A band that cannot be allocated leaves out the rest of the triangle.
        if (band.isNull())
            return;
        band.fill(Qt::transparent);
        for (int r = 0; r < rows; ++r) {
            const double y = y0 + r + 0.5;
            const std::array<Linear, 3> weights{triangle.along(0, y), triangle.along(1, y),
                                                triangle.along(2, y)};
            int first = 0, last = 0;
            // The span is found within area, so x - area.left() below stays inside the band.
            if (!rowSpan(weights, area, first, last))
                continue;
            auto* line = reinterpret_cast<QRgb*>(band.scanLine(r));
            for (int x = first; x <= last; ++x) {
                double channel[3] = {0, 0, 0};
                for (int k = 0; k < 3; ++k) {
                    // Clamped because a centre on an edge may come out a rounding error outside,
                    // with a slightly negative weight.
                    const double w = std::clamp(weights[k].at(x + 0.5), 0.0, 1.0);
                    const QColor& c = vertices[k].colour;
                    channel[0] += w * c.red();
                    channel[1] += w * c.green();
                    channel[2] += w * c.blue();
                }
                auto value = [](double v) {
                    return static_cast<int>(std::clamp(std::lround(v), 0L, 255L));
                };
                line[x - area.left()] =
                    qRgb(value(channel[0]), value(channel[1]), value(channel[2]));
            }
        }
        painter.drawImage(QPoint(area.left(), y0), band);
    }
}

} // namespace

std::optional<GradientFill> readGradientFill(const Record& rec) {
    // The counts must fit first: offsets 24, 28 and 32 hold the vertex count, the shape count and
    // the mode.
    if (!rec.has(8, 28))
        return std::nullopt;
    const std::uint32_t vertexCount = *rec.u32(24);
    const std::uint32_t shapeCount = *rec.u32(28);
    const std::uint32_t mode = *rec.u32(32);
    const std::uint64_t verticesAt = 36;
    // The sizes are reckoned in 64 bits, so a count near 2^32 times 16 cannot wrap, and has()
    // rejects it against the record's length.
    if (!rec.has(verticesAt, std::uint64_t{vertexCount} * kVertexBytes))
        return std::nullopt;
    GradientFill fill;
    // Mode values 0, 1 and 2 map onto Horizontal, Vertical and Triangle by the enum's order; any
    // other value is Unknown, which draws nothing.
    fill.mode = mode <= 2 ? static_cast<GradientFill::Mode>(mode) : GradientFill::Mode::Unknown;
    // A rectangle names two vertices, a triangle three.
    const std::uint64_t indices = fill.mode == GradientFill::Mode::Triangle ? 3 : 2;
    const std::uint64_t shapesAt = verticesAt + std::uint64_t{vertexCount} * kVertexBytes;
    if (!rec.has(shapesAt, std::uint64_t{shapeCount} * indices * 4))
        return std::nullopt;
    fill.vertices.reserve(vertexCount);
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        const std::uint64_t at = verticesAt + i * kVertexBytes;
        fill.vertices.push_back({QPointF(rec.i32At(at), rec.i32At(at + 4)), vertexColour(rec, at)});
    }
    fill.shapes.reserve(shapeCount);
    for (std::uint32_t i = 0; i < shapeCount; ++i) {
        // A rectangle leaves the third index 0, which drawGradientFill never reads.
        std::array<std::uint32_t, 3> shape{0, 0, 0};
        for (std::uint64_t k = 0; k < indices; ++k)
            shape[k] = *rec.u32(shapesAt + (i * indices + k) * 4);
        fill.shapes.push_back(shape);
    }
    return fill;
}

void drawGradientFill(QPainter& painter, const GradientFill& fill, const QTransform& toDevice,
                      const QRect& bounds) {
    // Indices are checked at draw time, so one shape that names a missing vertex leaves out only
    // itself.
    const auto named = [&](std::uint32_t index) { return index < fill.vertices.size(); };
    painter.setPen(Qt::NoPen);
    // SourceOver lets the transparent pixels of a triangle's bands leave what is beneath.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const auto& shape : fill.shapes) {
        switch (fill.mode) {
        case GradientFill::Mode::Horizontal:
        case GradientFill::Mode::Vertical:
            if (named(shape[0]) && named(shape[1]))
                drawRectangle(painter, fill.vertices[shape[0]], fill.vertices[shape[1]],
                              fill.mode == GradientFill::Mode::Horizontal, toDevice);
            break;
        case GradientFill::Mode::Triangle:
            if (named(shape[0]) && named(shape[1]) && named(shape[2]))
                drawTriangle(
                    painter,
                    {fill.vertices[shape[0]], fill.vertices[shape[1]], fill.vertices[shape[2]]},
                    toDevice, bounds);
            break;
        case GradientFill::Mode::Unknown:
            // The mode belongs to the whole fill, so an unknown one ends it at the first shape.
            return;
        }
    }
}

} // namespace kfm::metafile::detail
