#pragma once
// A region of axis-aligned rectangles in real coordinates, as the EMF player keeps a clip of a
// few rectangles (EmfClip): bands of rows, each with its sorted, disjoint spans. An edge is kept
// exactly as it was given, never computed, so the region's edges fall where its rectangles put
// them. A change by one rectangle walks only the bands that the rectangle reaches (an
// intersection is kept as a window over the bands until another change needs it applied), so a
// long run of rectangles costs about what its bands hold, not what every earlier rectangle left.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace kfm::metafile::detail {

// A rectangle by its edges; empty unless left < right and top < bottom. (QRectF keeps a width,
// and its right edge, left plus width, may round away from the edge it was given.)
struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;

    bool isEmpty() const { return !(left < right && top < bottom); }
    bool operator==(const Box&) const = default;
};

class RectRegion {
public:
    RectRegion() = default; // empty
    explicit RectRegion(const Box& box);

    void intersect(const Box& box);
    void subtract(const Box& box);
    void unite(const Box& box);
    void toggle(const Box& box); // exclusive or
    void offset(double dx, double dy);

    // The spans the bands hold, in time growing with the bands.
    std::size_t spanCount() const;

    // The region as disjoint rectangles, band by band from the top, each band's from the left;
    // the rows of touching bands with the same spans make one rectangle.
    std::vector<Box> boxes() const;
    // The rectangles of the region inside the box.
    std::vector<Box> boxesWithin(const Box& box) const;

private:
    struct Span {
        double left, right;
        bool operator==(const Span&) const = default;
    };
    struct Band {
        double bottom; // the top is the band's key
        std::vector<Span> spans;
    };
    using Bands = std::map<double, Band>;
    enum class Op { Subtract, Unite, Toggle };

    // Applies op with the box's columns to the spans of its rows; the rows without a band take
    // one where the op makes spans out of nothing.
    void change(const Box& box, Op op);
    void applyWindow();
    void splitAt(double y);
    // Merges each band starting from row `from` to row `to` into the band above it where they
    // touch and hold the same spans.
    void coalesce(double from, double to);
    std::vector<Box> collect(const std::optional<Box>& within) const;

    Bands bands_;
    // When set, the region is the bands inside it.
    std::optional<Box> window_;
};

// The spans that the regions' changes and readings have walked in this process, for tests and
// diagnostics.
std::uint64_t rectRegionSpansWalked();

} // namespace kfm::metafile::detail
