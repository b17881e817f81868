#pragma once
// What the region records (EMR_FILLRGN, EMR_FRAMERGN, EMR_INVERTRGN, EMR_PAINTRGN) draw: the
// rectangles of their RGNDATA, and the frame that FrameRgn paints inside a region's edges.

#include <cstdint>
#include <optional>
#include <vector>

#include "EmfObjects.h"
#include "RectRegion.h"

class QPainterPath;

namespace kfm::metafile::detail {

// The rectangles of the RGNDATA at offset, size bytes long: a header of 32 bytes (its rectangle
// count at 8), then the rectangles, right and bottom edges excluded. Nothing when they do not fit
// in it or in the record.
std::optional<std::vector<Box>> regionBoxes(const Record& rec, std::uint64_t offset,
                                            std::uint32_t size);

// The part of the region that is within width of its left or right edges or height of its top
// or bottom ones, as GDI's FrameRgn finds it: the region less its part that it still covers when
// moved by width either way across and by height either way down.
std::vector<Box> frameOfRegion(const std::vector<Box>& boxes, double width, double height);

// The boxes as one path to fill.
QPainterPath pathOfBoxes(const std::vector<Box>& boxes);

} // namespace kfm::metafile::detail
