#pragma once
// A region of the device's pixels, as the EMF player keeps a clip once it is more than a few
// rectangles: one sorted list of disjoint, non-touching column spans for each row of the device.
// It never holds more rows than the device has, nor more spans in a row than half its width, so
// what a change costs is bounded by the device, not by the records that made the region.
//
// Copies share their rows until one of them changes a row (copy on write, row by row), and all
// the rows and row tables of the regions that share one ClipMemory are counted against its
// budget.

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "types/Export.h"

namespace kfm::metafile::detail {

// The bytes held by all regions of one play, against a fixed budget.
class ClipMemory {
public:
    explicit ClipMemory(std::size_t budget) : budget_(budget) {}
    ClipMemory(const ClipMemory&) = delete;
    ClipMemory& operator=(const ClipMemory&) = delete;

    std::size_t used() const { return used_; }
    std::size_t budget() const { return budget_; }
    // Whether bytes more fit in the budget.
    bool fits(std::size_t bytes) const { return bytes <= budget_ - std::min(used_, budget_); }
    void charge(std::size_t bytes) { used_ += bytes; }
    void refund(std::size_t bytes) { used_ -= bytes; }

private:
    std::size_t budget_;
    std::size_t used_ = 0;
};

// Exported for its tests.
class KFM_PLATFORM_API PixelRegion {
public:
    enum class Op { And, Or, Xor, Diff };

    // An empty region of a device of the size given.
    PixelRegion(QSize device, ClipMemory& memory);
    PixelRegion(const PixelRegion& other);
    PixelRegion& operator=(const PixelRegion&) = delete;
    ~PixelRegion();

    QSize device() const { return device_; }
    // The pixels of the union of the rectangles (inside the device), in time growing with
    // P log P for P rectangles.
    static PixelRegion unionOf(std::vector<QRect> rects, QSize device, ClipMemory& memory);
    // Makes the rows that a Grayscale8 mask placed at origin covers its non-zero bytes.
    void setRows(const QImage& mask, QPoint origin);

    // Combines a rectangle (device pixels, right and bottom excluded) with the region, walking
    // only the rows it reaches. False, the region unchanged, when the rows it would copy or grow
    // do not fit in the budget.
    bool combine(const QRect& rect, Op op);
    // Combines another region of the same device, row by row; false, unchanged, as above.
    bool combine(const PixelRegion& other, Op op);
    // Moves the region by whole pixels; what moves out of the device is dropped.
    void offset(QPoint by);

    bool isEmpty() const;
    // The region as rectangles: each row's spans, the spans of touching rows with the same spans
    // made one rectangle.
    std::vector<QRect> rects() const;
    // The same within a rectangle of the device, walking only its rows.
    std::vector<QRect> rects(const QRect& within) const;
    // The spans held, over all rows.
    std::size_t spanCount() const;
    // What the row table takes, and what the table and the rows together take.
    std::size_t tableBytes() const { return rows_.size() * sizeof(RowPtr); }
    std::size_t bytes() const;

private:
    struct Span {
        int left, right;
        bool operator==(const Span&) const = default;
    };
    struct Row;
    using RowPtr = std::shared_ptr<Row>;

    RowPtr makeRow(std::vector<Span> spans);
    // The row at y, made the region's own when a copy shares it.
    Row& ownRow(int y);
    void setSpans(int y, std::vector<Span> spans);
    std::size_t rowBytes(int y) const;

    QSize device_;
    ClipMemory& memory_;
    std::vector<RowPtr> rows_; // null for an empty row
};

// The spans that the pixel regions' changes and readings have walked in this process, for tests
// and diagnostics.
KFM_PLATFORM_API std::uint64_t pixelRegionSpansWalked();

} // namespace kfm::metafile::detail
