#pragma once
// The clip of the EMF player, in the painter's device coordinates, in one of three forms:
// - a few rectangles (the clip rectangle records, regions, a path of one rectangle) with their
//   edges exactly as given, which the painter rounds when it clips;
// - a path, while a shape of another form is combined into a small clip;
// - the device's pixels (PixelRegion), once the clip holds more than a few hundred spans or path
//   elements. Its rectangles are rounded as the painter's non-antialiased rasteriser rounds a
//   clip of several rectangles, and other shapes are rasterised as it fills them, so the pixels
//   clipped stay those the painter clipped to from the exact shapes (but for a clip of pixels
//   that comes down to one rectangle: the painter rounds the edges of a lone rectangle a 1/128
//   of a pixel apart from those of several). What a change costs is then bounded by the
//   device, not by the records before it.
// Copies share what they hold until one of them changes (as the saved states do); the pixels of
// all clips of a play are held to the budget of their ClipMemory.

#include <QPainterPath>
#include <QSize>

#include <memory>
#include <optional>
#include <vector>

#include "PixelRegion.h"
#include "RectRegion.h"

class QPainter;

namespace kfm::metafile::detail {

class EmfClip {
public:
    // The clip of the whole target, a rectangle: what a record combines with before any clip.
    // device is the size of the painter's device, whose pixels bound the clip.
    EmfClip(const QPainterPath& whole, QSize device, ClipMemory& memory);

    // Combines the shape with the clip by a region mode: 1 and, 2 or, 3 exclusive or,
    // 4 difference; any other mode makes the shape the clip.
    //
    // Past the memory budget a change that needs more memory is left out: the clip stays as it
    // was, so the picture goes on drawing, bounded, only without that change. A change checks
    // what it may need before it copies or grows rows; a region made whole (a region record, a
    // shape's pixels) is dropped when it takes the clips past the budget, so at most one
    // device's pixels more are held while it is made.
    void combine(const QPainterPath& shape, int mode);
    // The same for a shape that is the union of the rectangles.
    void combine(const std::vector<Box>& boxes, int mode);
    // Combines another clip of the same device by a region mode, as above.
    void combine(const EmfClip& other, int mode);
    // Moves the clip by a device offset; a clip of pixels moves by whole pixels, rounded, and
    // what moves out of the device is dropped.
    void offset(QPointF by);
    // Sets the clip on a painter whose transform is the identity, for what draws within the
    // device pixels of reach: a clip of pixels is handed over only there. Returns the device
    // pixels that the clip set holds for, null when it holds for all.
    QRect clip(QPainter& painter, const QRect& reach) const;
    // The clip as a path: a region's rectangles one by one, a single rectangle as such.
    QPainterPath path() const;

private:
    // The shape is the boxes when given, else the path.
    void combine(const std::optional<std::vector<Box>>& boxes, int mode, const QPainterPath* shape);
    void combineExact(const std::vector<Box>& boxes, int mode);
    void combinePixels(const PixelRegion& shape, int mode);
    PixelRegion pixelsOf(const std::vector<Box>& boxes) const;
    PixelRegion pixelsOf(const QPainterPath& shape) const;
    // Turns the clip into pixels when its exact form has grown past what a change may walk; false
    // when they do not fit in the budget.
    bool keepBounded();
    bool toPixels(); // false, the clip as it was, when its pixels do not fit in the budget
    // Makes the region the clip's pixels when it fits in the budget.
    void replacePixels(PixelRegion&& pixels);
    // Makes the pixels the clip's own, copying the row table a saved state shares; false when
    // that does not fit in the budget.
    bool ownPixels();
    bool withinBudget() const;

    std::shared_ptr<RectRegion> region_;  // a few rectangles, exact
    std::shared_ptr<PixelRegion> pixels_; // the device's pixels
    QPainterPath path_;                   // neither: a small path
    QSize device_;
    ClipMemory* memory_;
};

} // namespace kfm::metafile::detail
