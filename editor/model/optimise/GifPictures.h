#pragma once
// What the optimiser's parts share about a GIF frame's picture: the disposal methods a frame's
// disposal names and the colour table as the library reads it.

#include <algorithm>
#include <array>

#include "Bitra5.h"

// GIF disposal methods: leave the frame, restore its rectangle to the background, or restore it
// to the picture shown before the frame.
constexpr int kGifDisposalNone = 1;
constexpr int kGifDisposalBackground = 2;
constexpr int kGifDisposalRestorePrevious = 3;

// The image's colour table; entries past it (biClrUsed, or all that its depth holds when that is
// 0) read as white, as the library's look-up of one entry gives them. An image of more than
// 8 bits has no table: all white.
inline std::array<RGBQUAD, 256> colourTableOf(KpxHandle image) {
    std::array<RGBQUAD, 256> out;
    out.fill(RGBQUAD{255, 255, 255, 0});
    KPXGetColorTable(image, out.data(), static_cast<int>(out.size()));
    return out;
}
