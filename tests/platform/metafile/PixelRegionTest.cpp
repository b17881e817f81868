#include "metafile/PixelRegion.h"

#include <gtest/gtest.h>

#include <QRect>
#include <QSize>

#include <random>
#include <vector>

namespace {

using kfm::metafile::detail::ClipMemory;
using kfm::metafile::detail::PixelRegion;
using Op = PixelRegion::Op;

// The pixels of a region worked out one by one.
class PixelModel {
public:
    explicit PixelModel(QSize size)
        : size_(size), on_(std::size_t(size.width()) * std::size_t(size.height())) {}

    void combine(const QRect& rect, Op op) {
        PixelModel shape(size_);
        for (int y = 0; y < size_.height(); ++y)
            for (int x = 0; x < size_.width(); ++x)
                shape.set(x, y, rect.contains(x, y));
        combine(shape, op);
    }
    void combine(const PixelModel& shape, Op op) {
        for (std::size_t i = 0; i < on_.size(); ++i) {
            const bool a = on_[i], b = shape.on_[i];
            on_[i] = op == Op::And   ? a && b
                     : op == Op::Or  ? a || b
                     : op == Op::Xor ? a != b
                                     : a && !b;
        }
    }
    void offset(QPoint by) {
        PixelModel moved(size_);
        for (int y = 0; y < size_.height(); ++y)
            for (int x = 0; x < size_.width(); ++x)
                if (QRect(QPoint(0, 0), size_).contains(x - by.x(), y - by.y()))
                    moved.set(x, y, at(x - by.x(), y - by.y()));
        *this = moved;
    }
    bool at(int x, int y) const { return on_[std::size_t(y) * size_.width() + x]; }
    void set(int x, int y, bool on) { on_[std::size_t(y) * size_.width() + x] = on; }
    bool operator==(const PixelModel&) const = default;

    // The model of a region's rectangles, which must be disjoint, sorted band by band and left to
    // right, and not touch within a band (as a QRegion takes them).
    static PixelModel of(const PixelRegion& region) {
        PixelModel model(region.device());
        const std::vector<QRect> rects = region.rects();
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const QRect& r = rects[i];
            if (i > 0) {
                const QRect& before = rects[i - 1];
                const bool sameBand = before.top() == r.top();
                EXPECT_TRUE(sameBand
                                ? before.bottom() == r.bottom() && before.right() + 1 < r.left()
                                : before.bottom() < r.top())
                    << "rectangle " << i;
            }
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    EXPECT_FALSE(model.at(x, y)) << "overlap at " << x << "," << y;
                    model.set(x, y, true);
                }
        }
        return model;
    }

private:
    QSize size_;
    std::vector<bool> on_;
};

QRect randomRect(std::mt19937& random, QSize size) {
    // Partly outside the device, at times empty.
    std::uniform_int_distribution<int> x(-4, size.width() + 4), y(-4, size.height() + 4);
    const int l = x(random), t = y(random);
    return QRect(l, t, x(random) - l, y(random) - t);
}

// Random changes by rectangles, by other regions and by offsets, each compared pixel for pixel
// with the model, on devices narrow, square and one row high.
TEST(PixelRegion, ChangesMatchThePixelsWorkedOutOneByOne) {
    for (const QSize size : {QSize(5, 40), QSize(24, 24), QSize(60, 1)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        ClipMemory memory(std::size_t{1} << 30);
        std::mt19937 random(7);
        PixelRegion region(size, memory);
        PixelModel model(size);
        for (int step = 0; step < 600; ++step) {
            const Op op = static_cast<Op>(random() % 4);
            const int kind = int(random() % 8);
            switch (kind) {
            case 0: { // a region of a few rectangles, overlapping
                std::vector<QRect> rects;
                PixelModel shape(size);
                for (int i = int(random() % 6); i > 0; --i) {
                    rects.push_back(randomRect(random, size));
                    shape.combine(rects.back(), Op::Or);
                }
                const PixelRegion other = PixelRegion::unionOf(rects, size, memory);
                ASSERT_EQ(PixelModel::of(other), shape);
                ASSERT_TRUE(region.combine(other, op));
                model.combine(shape, op);
                break;
            }
            case 1: {
                const QPoint by(int(random() % 9) - 4, int(random() % 9) - 4);
                region.offset(by);
                model.offset(by);
                break;
            }
            default: {
                const QRect rect = randomRect(random, size);
                ASSERT_TRUE(region.combine(rect, op));
                model.combine(rect, op);
                break;
            }
            }
            ASSERT_EQ(PixelModel::of(region), model)
                << "step " << step << ", op " << int(op) << ", kind " << kind;
            // An empty region from time to time, so rows start anew.
            if (step % 97 == 96)
                ASSERT_TRUE(region.combine(QRect(), Op::And));
            if (step % 97 == 96)
                model.combine(QRect(), Op::And);
        }
    }
}

// A copy shares the rows: changing one row of it copies that row alone and leaves the region it
// was copied from as it was; all bytes return when the regions go.
TEST(PixelRegion, CopiesShareRowsUntilOneChanges) {
    ClipMemory memory(std::size_t{1} << 30);
    {
        PixelRegion region(QSize(200, 100), memory);
        for (int x = 0; x < 200; x += 2)
            ASSERT_TRUE(region.combine(QRect(x, 0, 1, 100), Op::Or));
        const std::size_t one = memory.used();
        PixelRegion copy(region);
        const std::size_t table = memory.used() - one;
        EXPECT_LE(table, 100 * 16u); // the row table, not the rows
        ASSERT_TRUE(copy.combine(QRect(0, 50, 1, 1), Op::Diff));
        EXPECT_LE(memory.used() - one - table, 2 * 100 * 8u + 64);
        EXPECT_TRUE(PixelModel::of(region).at(0, 50));
        EXPECT_FALSE(PixelModel::of(copy).at(0, 50));
        EXPECT_EQ(region.spanCount(), 100u * 100u);
    }
    EXPECT_EQ(memory.used(), 0u);
}

// A change whose rows do not fit in the budget is refused and leaves the region as it was.
TEST(PixelRegion, ChangesPastTheBudgetLeaveTheRegionAsItWas) {
    ClipMemory memory(64 * 1024);
    PixelRegion region(QSize(400, 100), memory);
    bool refused = false;
    for (int x = 0; x < 400 && !refused; x += 2) {
        const PixelModel before = PixelModel::of(region);
        refused = !region.combine(QRect(x, 0, 1, 100), Op::Or);
        if (refused)
            EXPECT_EQ(PixelModel::of(region), before);
    }
    EXPECT_TRUE(refused);
    EXPECT_LE(memory.used(), memory.budget());
}

} // namespace
