// Render Animation States over many small frames: 4 x 4 frames of patterns that shift, every
// other frame disposed to the background, every other frame selected (20,000 frames with a state
// each would need 40,000 images, more than the library holds). The run makes the picture the
// animation shows at each selected frame; it goes once through the frames, so its time grows
// with their number (compare the runs of 2,000 and 20,000 frames).

#include "AnimationData.h"
#include "PaletteRender.h"
#include "UndoHistory.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

void addFrames(int count) {
    FrameList& frames = g_pAnimationData->frames;
    for (int i = 0; i < count; ++i) {
        auto it = frames.emplace(std::prev(frames.end()));
        const KpxHandle image = KPXCreateImage(4, 4, 8);
        std::uint8_t* bits = KPXGetBits(image);
        for (int p = 0; p < KPXGetScanBytes(image) * 4; ++p)
            bits[p] = static_cast<std::uint8_t>((p + i) % 3);
        it->SetImage(static_cast<std::uint16_t>(image));
        it->width = 4;
        it->height = 4;
        it->delay = 10;
        it->disposal = i % 2 ? 2 : 1;
        it->selected = i % 2;
        it->PutFrameInfo(0);
    }
    g_pAnimationData->UpdateFrameCount();
}

void BM_AnimationStates(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    g_pAnimationData->AnimationWidth = 4;
    g_pAnimationData->AnimationHeight = 4;
    for (auto _ : state) {
        g_pAnimationData->ResetFrames();
        addFrames(count);
        const auto start = std::chrono::steady_clock::now();
        const int result = RenderAnimationStates(&g_pAnimationData->frames, -1);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (result != 1) {
            state.SkipWithError("the states were not made");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["frames"] = count;
    g_pAnimationData->ResetFrames();
}

} // namespace

int main(int argc, char** argv) {
    CreateProgramAnimation();
    benchmark::RegisterBenchmark("ours/animation-states", BM_AnimationStates)
        ->Arg(2000)
        ->Arg(20000)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyProgramAnimation();
    return 0;
}
