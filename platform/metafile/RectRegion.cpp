/*
 * Keeps a region as a map from each band's top to its bottom and sorted spans, with an optional
 * window that intersect narrows without walking any band. Subtract clips its box to the window;
 * unite and toggle first apply the window, because area they add outside it would otherwise be
 * clipped away later. Each change splits bands at the box's top and bottom, combines the spans of
 * the bands between them with the box's columns, fills empty rows where the op adds area, drops
 * emptied bands and merges equal neighbours. Readings clip to the window in collect, and every
 * walk adds to one process-wide counter.
 */
#include "RectRegion.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <limits>

namespace kfm::metafile::detail {

namespace {

// Relaxed, because only the running total is read and no other memory is ordered by it.
std::atomic<std::uint64_t> g_spansWalked{0};

void walked(std::size_t spans) {
    g_spansWalked.fetch_add(spans, std::memory_order_relaxed);
}

// The result may come out inverted, left past right for instance, which Box::isEmpty treats as
// empty.
Box meet(const Box& a, const Box& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

} // namespace

RectRegion::RectRegion(const Box& box) {
    if (!box.isEmpty())
        bands_.emplace(box.top, Band{box.bottom, {{box.left, box.right}}});
}

void RectRegion::intersect(const Box& box) {
    window_ = window_ ? meet(*window_, box) : box;
    // An empty window clears the whole region, so a later unite starts from no bands.
    if (window_->isEmpty()) {
        bands_.clear();
        window_.reset();
    }
}

void RectRegion::subtract(const Box& box) {
    // What lies outside the window is not in the region: only the part inside it is taken away.
    const Box part = window_ ? meet(*window_, box) : box;
    if (!part.isEmpty())
        change(part, Op::Subtract);
}

void RectRegion::unite(const Box& box) {
    if (box.isEmpty())
        return;
    applyWindow();
    change(box, Op::Unite);
}

void RectRegion::toggle(const Box& box) {
    if (box.isEmpty())
        return;
    applyWindow();
    change(box, Op::Toggle);
}

namespace {

// The spans of op applied to sorted, disjoint spans (a) and the interval [left, right) (b), the
// edges taken as they are; touching spans come out as one.
template <typename Span, typename Inside>
std::vector<Span> combined(const std::vector<Span>& spans, double left, double right,
                           Inside inside) {
    walked(spans.size() + 1);
    constexpr double kNone = std::numeric_limits<double>::infinity();
    std::vector<Span> out;
    std::size_t next = 0;  // the span whose edge comes next
    bool inA = false;      // inside spans[next]
    int intervalEdges = 0; // of the interval passed
    bool was = false;
    double start = 0;
    // Merges the two sorted edge lists: x is the nearest unread edge, and inside decides from the
    // two memberships whether x starts or ends an output span. Example, Toggle of {0,4} with
    // [2,6): on at 0, off at 2 gives {0,2}, on at 4, off at 6 gives {4,6}.
    while (next < spans.size() || intervalEdges < 2) {
        const double a = next < spans.size() ? (inA ? spans[next].right : spans[next].left) : kNone;
        const double b = intervalEdges == 0 ? left : intervalEdges == 1 ? right : kNone;
        const double x = std::min(a, b);
        // Coinciding edges are both consumed before inside is asked, so {0,2} united with [2,5)
        // never switches off and yields {0,5}.
        if (a == x) {
            if (inA)
                ++next;
            inA = !inA;
        }
        if (b == x)
            ++intervalEdges;
        const bool now = inside(inA, intervalEdges == 1);
        if (now == was)
            continue;
        if (now)
            start = x;
        else if (start < x)
            out.push_back({start, x});
        was = now;
    }
    return out;
}

} // namespace

void RectRegion::change(const Box& box, Op op) {
    const auto inside = [op](bool a, bool b) {
        switch (op) {
        case Op::Subtract:
            return a && !b;
        case Op::Unite:
            return a || b;
        case Op::Toggle:
            return a != b;
        }
        return a;
    };
    // The rows without a band hold nothing: uniting or toggling gives them the interval.
    const bool fillsGaps = op == Op::Unite || op == Op::Toggle;
    // After these splits every band the loop meets lies wholly within the box's rows, so its spans
    // can be replaced whole.
    splitAt(box.top);
    splitAt(box.bottom);
    auto it = bands_.lower_bound(box.top);
    double y = box.top;
    while (y < box.bottom) {
        if (it == bands_.end() || it->first > y) {
            const double gapEnd = it == bands_.end() ? box.bottom : std::min(it->first, box.bottom);
            if (fillsGaps)
                bands_.emplace_hint(it, y, Band{gapEnd, {{box.left, box.right}}});
            y = gapEnd;
            continue;
        }
        Band& band = it->second;
        band.spans = combined(band.spans, box.left, box.right, inside);
        y = band.bottom;
        // Erasing the bands an op empties keeps every band holding at least one span.
        it = band.spans.empty() ? bands_.erase(it) : std::next(it);
    }
    // The range includes the band starting at box.bottom, so the splits made at both edges are
    // undone wherever the spans still match.
    coalesce(box.top, box.bottom);
}

void RectRegion::applyWindow() {
    if (!window_)
        return;
    const Box window = *window_;
    window_.reset();
    splitAt(window.top);
    splitAt(window.bottom);
    // Bands wholly above or below the window's rows are dropped; the rest are then cut to its
    // columns.
    bands_.erase(bands_.begin(), bands_.lower_bound(window.top));
    bands_.erase(bands_.lower_bound(window.bottom), bands_.end());
    for (auto it = bands_.begin(); it != bands_.end();) {
        it->second.spans = combined(it->second.spans, window.left, window.right,
                                    [](bool a, bool b) { return a && b; });
        it = it->second.spans.empty() ? bands_.erase(it) : std::next(it);
    }
    coalesce(window.top, window.bottom);
}

// Splits the band that runs across row y into the band above y and the band from y.
void RectRegion::splitAt(double y) {
    // Only the band before the first one starting at or after y can run across y. Example: band
    // [0,10) split at 4 becomes [0,4) and [4,10) with the same spans.
    const auto after = bands_.lower_bound(y);
    if (after == bands_.begin())
        return;
    const auto across = std::prev(after);
    if (across->second.bottom <= y)
        return;
    walked(across->second.spans.size());
    bands_.emplace_hint(after, y, Band{across->second.bottom, across->second.spans});
    across->second.bottom = y;
}

void RectRegion::coalesce(double from, double to) {
    auto it = bands_.lower_bound(from);
    while (it != bands_.end() && it->first <= to) {
        if (it != bands_.begin()) {
            Band& above = std::prev(it)->second;
            walked(it->second.spans.size());
            if (above.bottom == it->first && above.spans == it->second.spans) {
                above.bottom = it->second.bottom;
                // The loop continues without advancing, so the next band is checked against the
                // extended one and a run of equal bands collapses into one.
                it = bands_.erase(it);
                continue;
            }
        }
        ++it;
    }
}

void RectRegion::offset(double dx, double dy) {
    // The keys change, so a new map is built; adding the same dy to every key keeps their order,
    // so each insert goes at the end.
    Bands moved;
    for (auto& [top, band] : bands_) {
        for (Span& span : band.spans)
            span = {span.left + dx, span.right + dx};
        moved.emplace_hint(moved.end(), top + dy, Band{band.bottom + dy, std::move(band.spans)});
    }
    bands_ = std::move(moved);
    if (window_)
        window_ =
            Box{window_->left + dx, window_->top + dy, window_->right + dx, window_->bottom + dy};
}

std::size_t RectRegion::spanCount() const {
    std::size_t count = 0;
    for (const auto& [top, band] : bands_)
        count += band.spans.size();
    return count;
}

std::vector<Box> RectRegion::boxes() const {
    return collect(window_);
}

std::vector<Box> RectRegion::boxesWithin(const Box& box) const {
    return collect(window_ ? meet(*window_, box) : box);
}

std::vector<Box> RectRegion::collect(const std::optional<Box>& within) const {
    std::vector<Box> out;
    if (within && within->isEmpty())
        return out;
    auto it = bands_.begin();
    if (within) {
        // Starts at the last band beginning at or above within->top when that band still runs past
        // it.
        it = bands_.upper_bound(within->top);
        if (it != bands_.begin() && std::prev(it)->second.bottom > within->top)
            --it;
    }
    // The spans of the band before, while it touches this one, and where its rectangles start.
    std::vector<Span> above;
    double aboveBottom = 0;
    std::size_t aboveFrom = 0;
    for (; it != bands_.end() && (!within || it->first < within->bottom); ++it) {
        const Band& band = it->second;
        const double top = within ? std::max(it->first, within->top) : it->first;
        const double bottom = within ? std::min(band.bottom, within->bottom) : band.bottom;
        std::vector<Span> spans = within ? combined(band.spans, within->left, within->right,
                                                    [](bool a, bool b) { return a && b; })
                                         : band.spans;
        walked(spans.size());
        // Clipping to within can make neighbouring bands equal, for instance [0,2) {0,3} and [2,5)
        // {1,3} within columns 1 to 3, which become one box {1,0,3,5}. aboveFrom < out.size()
        // holds only when the previous band pushed rectangles, so a band clipped to nothing breaks
        // the run.
        if (!spans.empty() && aboveFrom < out.size() && aboveBottom == top && spans == above) {
            for (std::size_t i = aboveFrom; i < out.size(); ++i)
                out[i].bottom = bottom;
            aboveBottom = bottom;
            continue;
        }
        aboveFrom = out.size();
        for (const Span& span : spans)
            out.push_back({span.left, top, span.right, bottom});
        above = std::move(spans);
        aboveBottom = bottom;
    }
    return out;
}

std::uint64_t rectRegionSpansWalked() {
    return g_spansWalked.load(std::memory_order_relaxed);
}

} // namespace kfm::metafile::detail
