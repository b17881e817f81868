#pragma once
// What the object records of one load may make the editor allocate, held to the same promise as
// the pixels of the file: in proportion to what the file brought and within a total the machine
// can hold. A record states the size it is drawn at, and a few bytes of record may state a
// drawing of gigabytes; so before a record is drawn its cost is weighed against the load's
// budget, and a record beyond it is not drawn at all (nothing is allocated for it: the frame
// keeps the picture it was read with, its record stays and can be edited).
//
// The budget is a fixed allowance plus 16 pixels for every pixel of the frames' pictures as the
// image library loaded them (which the library holds in proportion to the file): 16 is what an
// anti-aliased drawing works at per pixel it yields, so that the records of a file this editor
// saved, which carries every drawing as a picture too, are drawn again. It never exceeds a total.
// The pixels a drawing keeps are taken from the budget; the pixels it works with only while it is
// drawn (freed before the next record is drawn) must fit the whole budget, not what is left.

#include <algorithm>
#include <cstdint>

// The pixels a drawing of a record keeps (its picture and transparency) and works with at its
// peak while it is drawn.
struct RenderCost {
    std::int64_t kept = 0;
    std::int64_t working = 0;
};

inline constexpr std::int64_t kRecordAllowancePixels = std::int64_t{1} << 22;
inline constexpr std::int64_t kRecordPixelsPerLoadedPixel = 16;
inline constexpr std::int64_t kLargestRecordBudget = std::int64_t{1} << 29;

class RenderBudget {
public:
    // For frames whose pictures held loadedPixels in all when they were loaded.
    explicit RenderBudget(std::int64_t loadedPixels)
        : total_(std::min(kRecordAllowancePixels + std::min(loadedPixels, kLargestRecordBudget) *
                                                       kRecordPixelsPerLoadedPixel,
                          kLargestRecordBudget)),
          left_(total_) {}

    // Whether a drawing of the cost fits; what it keeps is taken from the budget when it does.
    bool take(const RenderCost& cost) {
        if (cost.kept < 0 || cost.working < 0 || cost.working > total_ || cost.kept > left_)
            return false;
        left_ -= cost.kept;
        return true;
    }

    std::int64_t total() const { return total_; }
    std::int64_t left() const { return left_; }

private:
    std::int64_t total_;
    std::int64_t left_;
};
