#pragma once
// What the program's animation shows, as the image library composes it: the picture after each
// frame (0x00RRGGBB, rows from the top) with the frame's delay. Composed on two backgrounds, a
// pixel that differs between them shows the bare canvas, which viewers show transparent. For the
// optimiser's tests and its benchmark, which compare what an animation shows before and after.

#include "AnimationData.h"
#include "FrameChainBuild.h"
#include "ImageUtilities.h"

#include <cstdint>
#include <iterator>
#include <vector>

namespace kfm::test {

// A pixel of the bare canvas: no frame has drawn on it, or a frame cleared it when it went back
// to the background.
inline constexpr std::uint32_t kBareCanvas = 0xFF000000;

struct ComposedPicture {
    std::vector<std::uint32_t> pixels;
    int delay = 0;
};

// The pictures composed after each frame on a background of one colour; none when the frames'
// chain cannot be built.
inline std::vector<ComposedPicture> composeFramesOn(COLORREF background) {
    std::vector<ComposedPicture> out;
    FrameList& list = g_pAnimationData->frames;
    const int w = g_pAnimationData->AnimationWidth;
    const int h = g_pAnimationData->AnimationHeight;
    if (BuildFramesImage(list, 0, 0) != 1)
        return out;
    const auto head = static_cast<KpxHandle>(list.front().GetImage());
    ScopedImage canvas(KPXCreateImage(w, h, 24));
    KPXFillImageByRGBColor2(canvas.get(), background, 0, 0, w - 1, h - 1);
    const auto scan = static_cast<std::size_t>(KPXGetScanBytes(canvas.get()));
    int n = 0;
    for (auto it = list.begin(); std::next(it) != list.end(); ++it) {
        if (!it->GetImage())
            continue;
        KPXStretchBltFrame(canvas.get(), 0, 0, w, h, head, n++, 0, 0, 0, 0, 0, 0, 0, background, 0);
        ComposedPicture shown;
        shown.delay = it->delay;
        shown.pixels.reserve(static_cast<std::size_t>(w) * h);
        for (int y = h - 1; y >= 0; --y) {
            const std::uint8_t* row = KPXGetBits(canvas.get()) + static_cast<std::size_t>(y) * scan;
            for (int x = 0; x < w; ++x)
                shown.pixels.push_back(row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16));
        }
        out.push_back(std::move(shown));
    }
    SplitFramesImage(list, 0);
    return out;
}

// The pictures composed after each frame, the bare canvas told apart.
inline std::vector<ComposedPicture> composeFramesTellingCanvasApart() {
    std::vector<ComposedPicture> out = composeFramesOn(RGB(255, 255, 255));
    const std::vector<ComposedPicture> onBlack = composeFramesOn(0);
    for (std::size_t i = 0; i < out.size() && i < onBlack.size(); ++i)
        for (std::size_t k = 0; k < out[i].pixels.size(); ++k)
            if (out[i].pixels[k] != onBlack[i].pixels[k])
                out[i].pixels[k] = kBareCanvas;
    return out;
}

} // namespace kfm::test
