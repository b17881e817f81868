/*
 * Reads RGNDATA rectangle lists into boxes and turns boxes into one winding-fill path. It also
 * finds FrameRgn's frame: for each band of up to 64 rows, a Coverage counts the boxes over every
 * pixel centre, once in place and once for each of four steps. A pixel covered in place but not
 * after some step is a frame pixel, and the frame pixels go to paint as one-row runs.
 */
#include "RegionRecords.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kfm::metafile::detail {

namespace {

constexpr std::uint32_t kRegionHeaderBytes = 32;
constexpr std::uint64_t kRectBytes = 16;

constexpr int kFrameBandRows = 64;

// How many boxes hold each pixel centre of a band of rows, sampled a step away: a count for
// each pixel, from differences added at the corners of each box and summed.
class Coverage {
public:
    // The extra row and column hold the differences of box edges that fall at the band's right or
    // bottom limit.
    Coverage(int width, int rows) : width_(width), rows_(rows), counts_((width + 1) * (rows + 1)) {}

    // Counts the boxes at the centres of the band's pixels (the band's top-left pixel at
    // origin) moved by step.
    void count(const std::vector<QRectF>& boxes, QPointF origin, QPointF step) {
        std::fill(counts_.begin(), counts_.end(), 0);
        // Sampling at centre plus step tests whether the region, moved by minus step, covers the
        // pixel.
        const QPointF first = origin + step + QPointF(0.5, 0.5);
        for (const QRectF& box : boxes) {
            const int c0 = index(box.left() - first.x(), width_);
            const int c1 = index(box.right() - first.x(), width_);
            const int r0 = index(box.top() - first.y(), rows_);
            const int r1 = index(box.bottom() - first.y(), rows_);
            if (c0 >= c1 || r0 >= r1)
                continue;
            // Marks +1/−1 differences at the four corners of the box's pixel block, columns c0 to
            // c1 and rows r0 to r1 with c1 and r1 excluded.
            at(r0, c0) += 1;
            at(r0, c1) -= 1;
            at(r1, c0) -= 1;
            at(r1, c1) += 1;
        }
        // An in-place 2D prefix sum, in row then column order so the three neighbours it reads are
        // already summed; overlapping boxes count above 1 but still cover.
        for (int r = 0; r <= rows_; ++r)
            for (int c = 0; c <= width_; ++c)
                at(r, c) += (r ? at(r - 1, c) : 0) + (c ? at(r, c - 1) : 0) -
                            (r && c ? at(r - 1, c - 1) : 0);
    }
    bool covered(int row, int column) const {
        return counts_[std::size_t(row) * (width_ + 1) + column] > 0;
    }

private:
    // The first pixel whose centre is at or past the edge, offset from the first centre.
    static int index(double edge, int limit) {
        // With the first centre at 2.5, box edges 3 and 5 give columns 1 and 3, so it covers
        // centres 3.5 and 4.5. A centre on a left edge is in; a centre on a right edge is out.
        return static_cast<int>(std::clamp(std::ceil(edge), 0.0, double(limit)));
    }
    std::int32_t& at(int row, int column) {
        return counts_[std::size_t(row) * (width_ + 1) + column];
    }

    int width_, rows_;
    std::vector<std::int32_t> counts_;
};

} // namespace

std::optional<std::vector<Box>> regionBoxes(const Record& rec, std::uint64_t offset,
                                            std::uint32_t size) {
    if (size < kRegionHeaderBytes || !rec.has(offset, size))
        return std::nullopt;
    const std::uint32_t count = *rec.u32(offset + 8);
    // The product is taken in 64 bits so a huge count cannot wrap before it is compared with the
    // bytes after the header.
    if (std::uint64_t{count} * kRectBytes > size - kRegionHeaderBytes)
        return std::nullopt;
    std::vector<Box> boxes;
    boxes.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = offset + kRegionHeaderBytes + i * kRectBytes;
        Box box{double(rec.i32At(at)), double(rec.i32At(at + 4)), double(rec.i32At(at + 8)),
                double(rec.i32At(at + 12))};
        // Empty rectangles are dropped, so the result can hold fewer boxes than the count.
        if (!box.isEmpty())
            boxes.push_back(box);
    }
    return boxes;
}

void forEachFrameBand(const std::vector<QRectF>& boxes, double width, double height,
                      const QRect& bounds,
                      const std::function<void(const std::vector<QRect>& runs)>& paint) {
    if (bounds.isEmpty() || boxes.empty())
        return;
    // With the sign dropped, the four steps test both directions on each axis.
    width = std::abs(width);
    height = std::abs(height);
    const QPointF steps[] = {{width, 0}, {-width, 0}, {0, height}, {0, -height}};
    for (int top = bounds.top(); top <= bounds.bottom(); top += kFrameBandRows) {
        // QRect's bottom is inclusive, hence the +1.
        const int rows = std::min(kFrameBandRows, bounds.bottom() - top + 1);
        const QPointF origin(bounds.left(), top);
        Coverage region(bounds.width(), rows);
        region.count(boxes, origin, {0, 0});
        std::vector<bool> frame(std::size_t(bounds.width()) * rows, false);
        Coverage moved(bounds.width(), rows);
        for (const QPointF& step : steps) {
            moved.count(boxes, origin, step);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < bounds.width(); ++c)
                    if (region.covered(r, c) && !moved.covered(r, c))
                        frame[std::size_t(r) * bounds.width() + c] = true;
        }
        std::vector<QRect> runs;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < bounds.width();) {
                if (!frame[std::size_t(r) * bounds.width() + c]) {
                    ++c;
                    continue;
                }
                const int start = c;
                while (c < bounds.width() && frame[std::size_t(r) * bounds.width() + c])
                    ++c;
                runs.emplace_back(bounds.left() + start, top + r, c - start, 1);
            }
        if (!runs.empty())
            paint(runs);
    }
}

QPainterPath pathOfBoxes(const std::vector<Box>& boxes) {
    QPainterPath path;
    // Winding fill keeps overlapping boxes filled where odd-even would leave holes.
    path.setFillRule(Qt::WindingFill);
    for (const Box& box : boxes)
        path.addRect(QRectF(QPointF(box.left, box.top), QPointF(box.right, box.bottom)));
    return path;
}

} // namespace kfm::metafile::detail
