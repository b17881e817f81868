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

} // namespace kfm::test
