#pragma once
// What the object records of one load may make the editor allocate, held to the same promise as
// the pixels of the file: in proportion to what the file brought and within a total the machine
// can hold. A record states the size it is drawn at, and a few bytes of record may state a
// drawing of gigabytes; so before a record is drawn its cost is weighed against the load's
// budget, and a record beyond it is not drawn at all (nothing is allocated for it: the frame
// keeps the picture it was read with, its record stays and can be edited).
//
// The measure is the pixels of the frames' pictures as the image library loaded them (which the
// library holds in proportion to the file), plus a fixed allowance. The pixels the drawings keep
// (their pictures) are taken from 16 per loaded pixel, together. The pixels one drawing works
// with while it is drawn, freed before the next is drawn, must fit 128 per loaded pixel: an
// anti-aliased drawing works at 4 x 4 sub-pixels in two plays, and a turned one in two more of up
// to twice that size. So the records of a file this editor saved, which carries every drawing as
// a picture too, are drawn again. Neither measure exceeds one total.

#include <algorithm>
#include <cstdint>

// The pixels a drawing of a record keeps (its picture and transparency) and works with at its
// peak while it is drawn.
struct RenderCost {
    std::int64_t kept = 0;
    std::int64_t working = 0;
};

inline constexpr std::int64_t kRecordAllowancePixels = std::int64_t{1} << 22;
inline constexpr std::int64_t kKeptPixelsPerLoadedPixel = 16;
inline constexpr std::int64_t kWorkingPixelsPerLoadedPixel = 128;
inline constexpr std::int64_t kLargestRecordBudget = std::int64_t{1} << 29;
// The sides a drawing's cost is reckoned with are held to this, so that a turned size stays
// within an int; drawings that large are beyond any budget anyway.
inline constexpr std::int64_t kLargestReckonedSide = std::int64_t{1} << 24;

class RenderBudget {
public:
    // For frames whose pictures held loadedPixels in all when they were loaded.
    explicit RenderBudget(std::int64_t loadedPixels)
        : kept_(measure(loadedPixels, kKeptPixelsPerLoadedPixel)),
          working_(measure(loadedPixels, kWorkingPixelsPerLoadedPixel)) {}

    // Whether a drawing of the cost fits; what it keeps is taken from the budget when it does.
    bool take(const RenderCost& cost) {
        if (cost.kept < 0 || cost.working < 0 || cost.working > working_ || cost.kept > kept_)
            return false;
        kept_ -= cost.kept;
        return true;
    }

private:
    static std::int64_t measure(std::int64_t loadedPixels, std::int64_t perLoadedPixel) {
        const std::int64_t loaded = std::clamp<std::int64_t>(loadedPixels, 0, kLargestRecordBudget);
        return std::min(kRecordAllowancePixels + loaded * perLoadedPixel, kLargestRecordBudget);
    }

    std::int64_t kept_;    // left for the drawings to keep
    std::int64_t working_; // for one drawing to work with
};
