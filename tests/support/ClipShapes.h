#pragma once
// EMFs whose clip records grew an exact clip with the square of their count, for the player's
// tests and benchmark: each ends with a fill of the whole picture through the clip.

#include "EmfFixtures.h"

#include <cstdint>
#include <vector>

namespace kfm::test {

namespace clipshapes {

inline std::uint32_t u(int v) {
    return static_cast<std::uint32_t>(v);
}

// Exclusion i cuts column [2i+1, 2i+2) from row i+1 to the bottom.
inline void stairOf(EmfBuilder& emf, int steps) {
    for (int i = 0; i < steps; ++i)
        emf.words(29, {u(2 * i + 1), u(i + 1), u(2 * i + 2), u(steps + 1)});
}

inline std::vector<std::uint8_t> filled(EmfBuilder& emf, int width, int height) {
    return emf.solidBrush(0x0000FF).rectangle(-1, -1, width + 1, height + 1).finish();
}

} // namespace clipshapes

// A stair of the exclusions (EMR_EXCLUDECLIPRECT).
inline std::vector<std::uint8_t> clipStair(int steps) {
    EmfBuilder emf(2 * steps + 2, steps + 1);
    clipshapes::stairOf(emf, steps);
    return clipshapes::filled(emf, 2 * steps + 2, steps + 1);
}

// Thin columns excluded across the picture, then as many thin rows.
inline std::vector<std::uint8_t> clipGrid(int lines) {
    using clipshapes::u;
    const int side = 2 * lines + 1;
    EmfBuilder emf(side, side);
    for (int i = 0; i < lines; ++i)
        emf.words(29, {u(2 * i + 1), 0, u(2 * i + 2), u(side)});
    for (int i = 0; i < lines; ++i)
        emf.words(29, {0, u(2 * i + 1), u(side), u(2 * i + 2)});
    return clipshapes::filled(emf, side, side);
}

// A stair, then saved states (EMR_SAVEDC) each followed by the exclusion of a column of the whole
// height, so that each changes every row of the clip its state shares.
inline std::vector<std::uint8_t> clipSaves(int steps, int saves) {
    using clipshapes::u;
    EmfBuilder emf(2 * steps + 2, steps + 1);
    clipshapes::stairOf(emf, steps);
    for (int i = 0; i < saves; ++i)
        emf.words(33, {}).words(29, {u(2 * (i % steps)), 0, u(2 * (i % steps) + 1), u(steps + 1)});
    return clipshapes::filled(emf, 2 * steps + 2, steps + 1);
}

// One EMR_EXTSELECTCLIPRGN (RGN_COPY) of rectangles side by side, of a few heights.
inline std::vector<std::uint8_t> clipRegion(int count) {
    const auto n = static_cast<std::uint32_t>(count);
    std::vector<std::uint32_t> fields{32 + 16 * n, 5, 32, 1, n, 16 * n, 0, 0, n, 64};
    fields.reserve(fields.size() + 4 * std::size_t{n});
    for (std::uint32_t i = 0; i < n; ++i)
        fields.insert(fields.end(), {i, 0, i + 1, 64 - i % 7});
    EmfBuilder emf(count, 64);
    emf.words(75, fields);
    return clipshapes::filled(emf, count, 64);
}

// A comb of exclusions over a 1000 x 1000 picture, then pairs of one more exclusion and a fill,
// so that every fill draws under a clip of thousands of spans that has just changed. Between
// the pairs a shape may add a saved state (EMR_SAVEDC, restored two pairs later) or a region
// record (EMR_EXTSELECTCLIPRGN of the exclusion's column, RGN_DIFF) in place of the exclusion.
enum class ClipBetweenDraws { Exclusion, SavedState, Region };
// What each pair draws: a filled square, or a character of text.
enum class DrawUnderClip { Fill, Text };

inline std::vector<std::uint8_t>
clipInterleaved(int comb, int pairs, ClipBetweenDraws between = ClipBetweenDraws::Exclusion,
                DrawUnderClip draw = DrawUnderClip::Fill) {
    using clipshapes::u;
    constexpr int kSide = 1000;
    EmfBuilder emf(kSide, kSide);
    for (int i = 0; i < comb; ++i)
        emf.words(29, {u((2 * i + 1) % kSide), u(i % 7), u((2 * i + 1) % kSide + 1), u(kSide)});
    emf.solidBrush(0x0000FF);
    if (draw == DrawUnderClip::Text)
        emf.font(-24, 400);
    for (int i = 0; i < pairs; ++i) {
        const int x = (2 * i) % kSide, top = (3 * i) % 11;
        if (between == ClipBetweenDraws::Region) {
            emf.words(75, {48, 4, 32, 1, 1, 16, u(x), u(top), u(x + 1), u(kSide), u(x), u(top),
                           u(x + 1), u(kSide)});
        } else {
            if (between == ClipBetweenDraws::SavedState) {
                if (i % 2 == 0)
                    emf.words(33, {});
                else
                    emf.words(34, {u(-1)}); // EMR_RESTOREDC to the state saved a pair ago
            }
            emf.words(29, {u(x), u(top), u(x + 1), u(kSide)});
        }
        const int at = (37 * i) % (kSide - 40), down = (11 * i) % (kSide - 40);
        if (draw == DrawUnderClip::Text)
            emf.character(at, down, u'W');
        else
            emf.rectangle(at, down, at + 40, down + 40);
    }
    return emf.finish();
}

} // namespace kfm::test
