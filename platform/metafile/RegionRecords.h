#pragma once
// What the region records (EMR_FILLRGN, EMR_FRAMERGN, EMR_INVERTRGN, EMR_PAINTRGN) draw: the
// rectangles of their RGNDATA, and the frame that FrameRgn paints inside a region's edges.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "EmfObjects.h"
#include "RectRegion.h"

#include <QRect>
#include <QRectF>

class QPainterPath;

namespace kfm::metafile::detail {

// The rectangles of the RGNDATA at offset, size bytes long: a header of 32 bytes (its rectangle
// count at 8), then the rectangles, right and bottom edges excluded. Nothing when they do not fit
// in it or in the record.
std::optional<std::vector<Box>> regionBoxes(const Record& rec, std::uint64_t offset,
                                            std::uint32_t size);

// The frame that GDI's FrameRgn paints of a region, in device pixels: the pixels whose centres
// are in the region and from which a step of width left or right, or of height up or down,
// leaves it (the region less its part that it still covers when moved so). The boxes are the
// region's rectangles on the device; the frame is found within bounds, a band of rows at a time,
// and handed to paint as runs of pixels a row high. What it costs is the boxes once for each band
// and the pixels of the bounds a few times, whatever the shape of the region.
void forEachFrameBand(const std::vector<QRectF>& boxes, double width, double height,
                      const QRect& bounds,
                      const std::function<void(const std::vector<QRect>& runs)>& paint);

// The boxes as one path to fill.
QPainterPath pathOfBoxes(const std::vector<Box>& boxes);

} // namespace kfm::metafile::detail
