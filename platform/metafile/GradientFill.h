#pragma once
// EMR_GRADIENTFILL: rectangles shaded from one side's colour to the other's, and triangles shaded
// from the colour of each corner (Gouraud), as GDI's GradientFill draws them. A triangle is drawn
// in device pixels, a band of rows at a time, within the bounds given: its cost is the rows and
// pixels it covers there, and what it holds at once is one band.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <QColor>
#include <QPointF>
#include <QRectF>

#include "EmfObjects.h"

class QPainter;
class QTransform;

namespace kfm::metafile::detail {

struct GradientVertex {
    QPointF point; // logical units
    QColor colour;
};

struct GradientFill {
    enum class Mode { Horizontal, Vertical, Triangle, Unknown };
    Mode mode = Mode::Unknown;
    std::vector<GradientVertex> vertices;
    // Indices into vertices: two corners of a rectangle (the third unused) or three of a triangle.
    std::vector<std::array<std::uint32_t, 3>> shapes;
};

// The fill of an EMR_GRADIENTFILL record; nothing when its counts do not fit in it.
std::optional<GradientFill> readGradientFill(const Record& rec);

// Draws the fill; shapes that name a vertex it does not have are left out. The painter's clip
// holds; toDevice maps logical units onto the painter's device, whose pixels in bounds are the
// most a triangle draws.
void drawGradientFill(QPainter& painter, const GradientFill& fill, const QTransform& toDevice,
                      const QRect& bounds);

} // namespace kfm::metafile::detail
