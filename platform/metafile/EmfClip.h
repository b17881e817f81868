#pragma once
// The clip of the EMF player, in the painter's device coordinates. While every shape combined
// into it is made of axis-aligned rectangles (the clip rectangle records, regions, a path of one
// rectangle) the clip is a region of rectangles, which a rectangle changes by walking only the
// bands it reaches; a shape of any other form turns it into a path combined with Qt's path
// operations. Copies share the region until one of them changes (as the saved states do).

#include <memory>

#include <QPainterPath>

#include "RectRegion.h"

namespace kfm::metafile::detail {

class EmfClip {
public:
    // The clip of the whole target, a rectangle: what a record combines with before any clip.
    explicit EmfClip(const QPainterPath& whole);

    // Combines the shape with the clip by a region mode: 1 and, 2 or, 3 exclusive or,
    // 4 difference; any other mode makes the shape the clip.
    void combine(const QPainterPath& shape, int mode);
    // The clip for the painter: a region's rectangles one by one, a single rectangle as such.
    QPainterPath path() const;

private:
    std::shared_ptr<RectRegion> region_; // while the clip is made of rectangles
    QPainterPath path_;                  // otherwise
};

} // namespace kfm::metafile::detail
