/*
 * Keeps a clip region as one entry per device row, each a sorted list of disjoint, non-touching
 * half-open spans [left, right), or null when the row is empty. Rows are held by shared pointers:
 * copying a region copies only the row table, and a shared row is copied only when it must change,
 * so saved clip states cost little. Each row and row table charges its bytes to a ClipMemory and
 * refunds them when freed, and both combine overloads first ask whether their worst case fits,
 * returning false with the region unchanged when it does not. mergeSpans is the one sweep that
 * combines span lists for every operator, and rects turns rows back into rectangles by joining
 * runs of equal rows.
 */
#include "PixelRegion.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <span>
#include <utility>

namespace kfm::metafile::detail {

namespace {

// A process-wide count of spans visited, read by pixelRegionSpansWalked; only the total is read,
// so relaxed ordering is enough.
std::atomic<std::uint64_t> g_spansWalked{0};

void walked(std::size_t spans) {
    g_spansWalked.fetch_add(spans, std::memory_order_relaxed);
}

// Whether a column is in the result, given whether it is in each operand; an op outside the four
// cases keeps the first operand.
bool inside(PixelRegion::Op op, bool a, bool b) {
    switch (op) {
    case PixelRegion::Op::And:
        return a && b;
    case PixelRegion::Op::Or:
        return a || b;
    case PixelRegion::Op::Xor:
        return a != b;
    case PixelRegion::Op::Diff:
        return a && !b;
    }
    return a;
}

// What a row costs besides its spans: the row, its vector and the shared pointer's block.
constexpr std::size_t kRowOverhead = 64;

} // namespace

struct PixelRegion::Row {
    std::vector<Span> spans;
    ClipMemory* memory = nullptr;
    std::size_t charged = 0;

    // A row charges its bytes as soon as it is made and refunds them in its destructor, so the
    // ClipMemory total follows the live rows, whichever region drops the last pointer.
    Row(std::vector<Span> s, ClipMemory& m) : spans(std::move(s)), memory(&m) { recharge(); }
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;
    ~Row() { memory->refund(charged); }

    // The new size is charged before the old one is refunded, and charged remembers what the
    // destructor refunds, so this must follow any change to the spans' capacity.
    void recharge() {
        // Capacity, not size, since that is what the vector has allocated.
        const std::size_t bytes = kRowOverhead + spans.capacity() * sizeof(Span);
        memory->charge(bytes);
        memory->refund(charged);
        charged = bytes;
    }
};

namespace {

// The spans of op applied to two sorted lists of disjoint, non-touching spans; touching spans
// come out as one.
template <typename Span>
void mergeSpans(std::span<const Span> a, std::span<const Span> b, PixelRegion::Op op,
                std::vector<Span>& out) {
    // A sweep over edges in x order: each span has a left edge that enters it and a right edge
    // that leaves it, and at each edge the result's state is recomputed; a change opens or closes
    // an output span.
    walked(a.size() + b.size());
    std::size_t i = 0, j = 0;
    bool inA = false, inB = false, was = false;
    int start = 0;
    while (i < a.size() || j < b.size()) {
        // INT_MAX marks a finished list, so the other list's edges always come first.
        const int xa = i < a.size() ? (inA ? a[i].right : a[i].left) : INT_MAX;
        const int xb = j < b.size() ? (inB ? b[j].right : b[j].left) : INT_MAX;
        const int x = std::min(xa, xb);
        // Edges of both lists at one x toggle together before the test: [0,5) and [5,9) under Or
        // leave no gap at 5 and give [0,9).
        if (xa == x) {
            // The index moves on only on leaving a span, once its right edge has been used.
            i += inA;
            inA = !inA;
        }
        if (xb == x) {
            j += inB;
            inB = !inB;
        }
        const bool now = inside(op, inA, inB);
        if (now == was)
            continue;
        // An output span that would start where the last one ended extends it instead, so the
        // output never holds touching spans.
        if (now && !out.empty() && out.back().right == x) {
            start = out.back().left; // touches the span before: one span
            out.pop_back();
        } else if (now) {
            start = x;
        } else {
            out.push_back({start, x});
        }
        was = now;
    }
}

} // namespace

// A negative size becomes 0; the table has one null row per device row, its bytes charged up
// front.
PixelRegion::PixelRegion(QSize device, ClipMemory& memory)
    : device_(device.expandedTo(QSize(0, 0))), memory_(memory),
      rows_(static_cast<std::size_t>(device_.height())) {
    memory_.charge(rows_.size() * sizeof(RowPtr));
}

// The copy shares every row with the original; only the new table is charged.
PixelRegion::PixelRegion(const PixelRegion& other)
    : device_(other.device_), memory_(other.memory_), rows_(other.rows_) {
    memory_.charge(rows_.size() * sizeof(RowPtr));
}

PixelRegion::~PixelRegion() {
    memory_.refund(rows_.size() * sizeof(RowPtr));
}

PixelRegion::RowPtr PixelRegion::makeRow(std::vector<Span> spans) {
    // An empty row is always null, never a Row without spans, which isEmpty and the pointer
    // comparisons in combine rely on.
    return spans.empty() ? nullptr : std::make_shared<Row>(std::move(spans), memory_);
}

PixelRegion::Row& PixelRegion::ownRow(int y) {
    RowPtr& row = rows_[static_cast<std::size_t>(y)];
    // A row shared with another region, or with another row of this one, is replaced by a private
    // copy before it changes.
    if (row.use_count() > 1)
        row = std::make_shared<Row>(row->spans, memory_);
    return *row;
}

void PixelRegion::setSpans(int y, std::vector<Span> spans) {
    rows_[static_cast<std::size_t>(y)] = makeRow(std::move(spans));
}

std::size_t PixelRegion::rowBytes(int y) const {
    const RowPtr& row = rows_[static_cast<std::size_t>(y)];
    return row ? row->charged : 0;
}

bool PixelRegion::combine(const QRect& given, Op op) {
    const QRect rect = given & QRect(QPoint(0, 0), device_);
    // A row may be copied (when shared) and grow by a span, its vector's room doubling.
    std::size_t need = 0;
    for (int y = rect.top(); y <= rect.bottom() && !rect.isEmpty(); ++y)
        need += 2 * rowBytes(y) + kRowOverhead + 2 * sizeof(Span);
    // Checked before anything changes, so a false return leaves the region as it was.
    if (!memory_.fits(need))
        return false;
    if (op == Op::And) {
        // Rows outside the rectangle go; only rows inside it are walked and trimmed.
        for (int y = 0; y < device_.height(); ++y)
            if (rect.isEmpty() || y < rect.top() || y > rect.bottom())
                rows_[static_cast<std::size_t>(y)].reset();
    }
    if (rect.isEmpty())
        return true;
    // Spans are half-open, so the right edge is one past the rectangle's last column.
    const int l = rect.left(), r = rect.right() + 1;
    const Span with[] = {{l, r}};
    std::vector<Span> merged;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        RowPtr& row = rows_[static_cast<std::size_t>(y)];
        if (!row) {
            // An empty row stays empty under And and Diff; under Or and Xor it becomes the
            // rectangle's span.
            if (op == Op::Or || op == Op::Xor)
                setSpans(y, {{l, r}});
            continue;
        }
        const std::vector<Span>& spans = row->spans;
        // The spans the rectangle reaches; for or and exclusive or also those it touches.
        const bool touching = op == Op::Or || op == Op::Xor;
        // Only the spans the rectangle can change go through mergeSpans. Example: spans [0,4) and
        // [10,20) with l 4 and r 8 under Or take [0,4), whose right edge touches l, and stop
        // before [10,20); merged is [0,8).
        const auto first = std::partition_point(spans.begin(), spans.end(), [&](const Span& s) {
            return touching ? s.right < l : s.right <= l;
        });
        const auto last = std::partition_point(
            first, spans.end(), [&](const Span& s) { return touching ? s.left <= r : s.left < r; });
        const auto from = static_cast<std::size_t>(first - spans.begin());
        const auto to = static_cast<std::size_t>(last - spans.begin());
        merged.clear();
        mergeSpans<Span>({spans.data() + from, to - from}, with, op, merged);
        // Spans outside [from, to) lie outside the rectangle's columns, so for And merged is the
        // whole new row.
        if (op == Op::And) {
            if (merged.empty()) {
                row.reset();
                continue;
            }
            if (row.use_count() > 1) {
                setSpans(y, merged);
                continue;
            }
            // This region is the row's only owner, so it is changed in place and recharged.
            row->spans = merged;
            row->recharge();
            continue;
        }
        if (from == to && merged.empty())
            continue; // nothing reached
        // All of the row's spans were taken and nothing came back, as when Diff covers the row:
        // the row becomes null.
        if (from == 0 && to == spans.size() && merged.empty()) {
            row.reset();
            continue;
        }
        // Otherwise the run [from, to) is replaced by merged in a private copy; merged lies
        // between the spans before and after, so the row stays sorted.
        Row& own = ownRow(y);
        auto at = own.spans.erase(own.spans.begin() + static_cast<std::ptrdiff_t>(from),
                                  own.spans.begin() + static_cast<std::ptrdiff_t>(to));
        own.spans.insert(at, merged.begin(), merged.end());
        own.recharge();
    }
    return true;
}

bool PixelRegion::combine(const PixelRegion& other, Op op) {
    if (other.device_ != device_)
        return false;
    // Each merged row is reckoned at no more than the bytes of the two rows it comes from.
    std::size_t need = 0;
    for (int y = 0; y < device_.height(); ++y)
        need += rowBytes(y) + other.rowBytes(y);
    if (!memory_.fits(need))
        return false;
    std::vector<Span> merged;
    for (std::size_t y = 0; y < rows_.size(); ++y) {
        RowPtr& row = rows_[y];
        const RowPtr& with = other.rows_[y];
        // Equal pointers mean the same spans or both null: Or and And leave the row, Xor and Diff
        // empty it.
        if (row == with) { // the same row, or both empty
            if (op == Op::Xor || op == Op::Diff)
                row.reset();
            continue;
        }
        // One side empty: Or and Xor take the other row by sharing its pointer, And empties the
        // row, and an empty other leaves this row under Or, Xor and Diff.
        if (!row || !with) {
            const bool keepsOther = !row && (op == Op::Or || op == Op::Xor);
            const bool keepsOwn = !with && op != Op::And;
            if (keepsOther)
                row = with;
            else if (!keepsOwn)
                row.reset();
            continue;
        }
        merged.clear();
        mergeSpans<Span>(row->spans, with->spans, op, merged);
        // A fresh row for each merge; an empty result becomes null.
        row = makeRow(merged);
    }
    return true;
}

void PixelRegion::offset(QPoint by) {
    if (by.isNull())
        return;
    // Rows move into a new table, and rows shifted past the top or the bottom are dropped.
    std::vector<RowPtr> moved(rows_.size());
    const int width = device_.width();
    for (int y = 0; y < device_.height(); ++y) {
        const std::int64_t to = std::int64_t{y} + by.y();
        if (to < 0 || to >= device_.height() || !rows_[static_cast<std::size_t>(y)])
            continue;
        const RowPtr& row = rows_[static_cast<std::size_t>(y)];
        // A purely vertical move keeps sharing each row as it is.
        if (by.x() == 0) {
            moved[static_cast<std::size_t>(to)] = row;
            continue;
        }
        std::vector<Span> spans;
        walked(row->spans.size());
        for (const Span& s : row->spans) {
            // Spans are clipped to [0, width) in 64 bits, so a large offset neither overflows int
            // nor leaves a span outside the device; a span pushed wholly off is dropped.
            const std::int64_t left = std::max<std::int64_t>(0, std::int64_t{s.left} + by.x());
            const std::int64_t right =
                std::min<std::int64_t>(width, std::int64_t{s.right} + by.x());
            if (left < right)
                spans.push_back({int(left), int(right)});
        }
        moved[static_cast<std::size_t>(to)] = makeRow(std::move(spans));
    }
    rows_ = std::move(moved);
}

bool PixelRegion::isEmpty() const {
    return std::all_of(rows_.begin(), rows_.end(), [](const RowPtr& row) { return !row; });
}

std::size_t PixelRegion::spanCount() const {
    std::size_t count = 0;
    for (const RowPtr& row : rows_)
        count += row ? row->spans.size() : 0;
    return count;
}

std::size_t PixelRegion::bytes() const {
    std::size_t total = tableBytes();
    for (int y = 0; y < device_.height(); ++y)
        total += rowBytes(y);
    return total;
}

std::vector<QRect> PixelRegion::rects() const {
    return rects(QRect(QPoint(0, 0), device_));
}

// When a row's spans within the columns equal those of the row above, the rectangles last added
// are stretched down instead of new ones made: rows 0 to 9 all [2,8) give one 6 x 10 rectangle.
std::vector<QRect> PixelRegion::rects(const QRect& given) const {
    std::vector<QRect> out;
    const QRect within = given & QRect(QPoint(0, 0), device_);
    if (within.isEmpty())
        return out;
    const int from = within.left(), to = within.right() + 1;
    std::size_t aboveFrom = 0; // where the rectangles of the row above start
    bool aboveHeld = false;
    std::span<const Span> above; // the spans of the row above that reach the columns within
    for (int y = within.top(); y <= within.bottom(); ++y) {
        const Row* row = rows_[static_cast<std::size_t>(y)].get();
        // An empty row ends the run, so the next row starts new rectangles.
        if (!row) {
            aboveHeld = false;
            continue;
        }
        const auto first = std::partition_point(row->spans.begin(), row->spans.end(),
                                                [&](const Span& s) { return s.right <= from; });
        const auto last = std::partition_point(first, row->spans.end(),
                                               [&](const Span& s) { return s.left < to; });
        const std::span<const Span> reaching(first, last);
        walked(reaching.size() + 1);
        if (aboveHeld && std::ranges::equal(above, reaching)) {
            for (std::size_t i = aboveFrom; i < out.size(); ++i)
                out[i].setBottom(y);
            continue;
        }
        aboveFrom = out.size();
        for (const Span& s : reaching) {
            // Spans that reach past the given columns are cut to them.
            const int left = std::max(s.left, from), right = std::min(s.right, to);
            out.emplace_back(left, y, right - left, 1);
        }
        above = reaching;
        aboveHeld = true;
    }
    return out;
}

// The rows of the rectangles by a tree over the rows: each rectangle's columns are put on the
// few nodes that make up its rows, then each row is the union of the columns on the nodes above
// it, merged on the way down. A node's own rectangles are sorted once.
PixelRegion PixelRegion::unionOf(std::vector<QRect> rects, QSize device, ClipMemory& memory) {
    PixelRegion region(device, memory);
    const int height = region.device_.height();
    const QRect bounds(QPoint(0, 0), region.device_);
    // leaves is the height rounded up to a power of two: a height of 600 gives 1024 leaves, leaf
    // leaves + i standing for row i.
    std::size_t leaves = 1;
    while (leaves < static_cast<std::size_t>(height))
        leaves *= 2;
    std::vector<std::vector<Span>> nodes(2 * leaves);
    for (const QRect& given : rects) {
        const QRect r = given & bounds;
        if (r.isEmpty())
            continue;
        const Span span{r.left(), r.right() + 1};
        // The nodes of rows [top, bottom] bottom-up, as an iterative segment tree keeps them.
        std::size_t lo = leaves + static_cast<std::size_t>(r.top());
        std::size_t hi = leaves + static_cast<std::size_t>(r.bottom()) + 1;
        // Each step moves lo and hi up a level and puts the span on a node only where the range
        // sticks out at an end, so a rectangle lands on at most about 2 log2(leaves) nodes.
        for (; lo < hi; lo /= 2, hi /= 2) {
            if (lo & 1)
                nodes[lo++].push_back(span);
            if (hi & 1)
                nodes[--hi].push_back(span);
        }
    }
    // The input is released before the walk, which allocates the rows.
    rects.clear();
    // A node's spans as sorted, disjoint, non-touching spans.
    const auto normalised = [](std::vector<Span>& spans) {
        std::sort(spans.begin(), spans.end(),
                  [](const Span& a, const Span& b) { return a.left < b.left; });
        std::size_t kept = 0;
        for (const Span& s : spans) {
            // Touching spans count as overlapping, so [0,4) and [4,8) become [0,8).
            if (kept > 0 && s.left <= spans[kept - 1].right)
                spans[kept - 1].right = std::max(spans[kept - 1].right, s.right);
            else
                spans[kept++] = s;
        }
        spans.resize(kept);
    };
    const std::function<void(std::size_t, const std::vector<Span>&)> down =
        [&](std::size_t node, const std::vector<Span>& above) {
            std::vector<Span>& own = nodes[node];
            std::vector<Span> spans;
            if (own.empty()) {
                spans = above;
            } else {
                normalised(own);
                mergeSpans<Span>(above, own, Op::Or, spans);
                // A node's list is freed once merged, since no later visit reads it.
                std::vector<Span>().swap(own);
            }
            if (node >= leaves) {
                const std::size_t y = node - leaves;
                if (y >= static_cast<std::size_t>(height) || spans.empty())
                    return;
                // A row equal to the one above shares its Row, so the rows of a tall rectangle
                // share one Row.
                const RowPtr& previous = y > 0 ? region.rows_[y - 1] : nullptr;
                region.rows_[y] =
                    previous && previous->spans == spans ? previous : region.makeRow(spans);
                return;
            }
            std::size_t firstLeaf = node;
            while (firstLeaf < leaves)
                firstLeaf *= 2;
            // A subtree whose first row is past the device's last row holds only padding leaves
            // and is not visited.
            if (firstLeaf - leaves >= static_cast<std::size_t>(height))
                return; // rows past the device
            down(2 * node, spans);
            down(2 * node + 1, spans);
        };
    // A zero-height device has no rows to fill.
    if (height > 0)
        down(1, {});
    return region;
}

// Each row of the area becomes the runs of non-zero mask bytes, one byte per pixel, replacing what
// the row held; rows outside the area are left as they were.
void PixelRegion::setRows(const QImage& mask, QPoint origin) {
    const QRect area = QRect(origin, mask.size()) & QRect(QPoint(0, 0), device_);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* line = mask.constScanLine(y - origin.y());
        std::vector<Span> spans;
        for (int x = area.left(); x <= area.right();) {
            if (!line[x - origin.x()]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x <= area.right() && line[x - origin.x()])
                ++x;
            spans.push_back({start, x});
        }
        setSpans(y, std::move(spans));
    }
}

std::uint64_t pixelRegionSpansWalked() {
    return g_spansWalked.load(std::memory_order_relaxed);
}

} // namespace kfm::metafile::detail
