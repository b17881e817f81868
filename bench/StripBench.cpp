// The frame strip of a 1,000-frame GIF in the editor, in one run:
// - first paint: the strip's first paint of its visible items (thumbnails not made yet), against
//   composing the same visible thumbnails alone;
// - scrolling: the strip scrolled from top to bottom a row at a time, paints a second, once while
//   the thumbnails are made as their items come into view and once with all of them made.
// The figures are printed after the run.

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include "AnimationData.h"
#include "AnimationView.h"
#include "FlimmerApp.h"
#include "FramePictures.h"
#include "FrameStripModel.h"
#include "GIFAnimDoc.h"
#include "GiflibAnimation.h"
#include "MainFrame.h"
#include "MainPanes.h"

#include <QApplication>
#include <QScrollBar>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// This count also goes into the printed summary, so the animation and the message stay in step.
constexpr int kFrames = 1000;
// kWidth also sets how far the block travels in pixel(): frame 330 puts it at x = 330 % 320 = 10.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Sums are kept by name across every iteration of every benchmark and read back by mean() after
// the run.
std::map<std::string, std::pair<double, long long>> totals; // seconds, iterations

// operator[] makes a zero entry on a name's first use, so no name needs registering.
void record(const std::string& name, double seconds) {
    auto& t = totals[name];
    t.first += seconds;
    ++t.second;
}

// A name never recorded gives 0.0, and operator[] leaves a zero entry for it.
double mean(const std::string& name) {
    const auto& t = totals[name];
    return t.second ? t.first / static_cast<double>(t.second) : 0.0;
}

double secondsSince(Clock::time_point begin) {
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// The function-local static makes mkdtemp run once, so main's setenv, makeAnimation and the final
// remove_all all use the same folder.
const fs::path& workFolder() {
    static const fs::path folder = [] {
        char pattern[] = "/tmp/kfm5-strip-bench-XXXXXX";
        return fs::path(mkdtemp(pattern));
    }();
    return folder;
}

// 1,000 frames of 160 x 120 over a palette ramp, each with a block at its own place.
std::string makeAnimation() {
    // The GIF is written into the work folder, so main's remove_all deletes it with the rest.
    const std::string path = (workFolder() / "strip-1000.gif").string();
    kfm::bench::GiflibAnimation animation;
    animation.width = kWidth;
    animation.height = kHeight;
    animation.frames = kFrames;
    animation.delay = 2;
    // Palette entry i has red rising, blue falling and green stepping by 7 modulo 256; for
    // example, i = 10 gives (10, 70, 245).
    animation.colour = [](int i) {
        return GifColorType{static_cast<GifByteType>(i), static_cast<GifByteType>((i * 7) & 0xFF),
                            static_cast<GifByteType>(255 - i)};
    };
    // Inside a 20 x 30 block whose corner is (f % kWidth, f % 90) the index is 255; elsewhere it
    // is (x + 2y + f) % 200, so 0..199. For example, frame 95 puts the block at x 95..114 and y
    // 5..34.
    animation.pixel = [](int f, int x, int y) {
        const bool block =
            x >= (f % kWidth) && x < (f % kWidth) + 20 && y >= (f % 90) && y < (f % 90) + 30;
        return static_cast<GifPixelType>(block ? 255 : (x + 2 * y + f) % 200);
    };
    // When writing fails, the path is empty and the editor is asked to open that.
    return kfm::bench::writeGiflibAnimation(path, animation) ? path : std::string();
}

// The editor with the animation open, its window at a fixed size.
class OpenEditor {
public:
    // If InitInstance fails, opened_ stays false and ready() says no. The fixed 1000 x 760
    // geometry keeps the visible rows the same on every run. processEvents lets the events queued
    // by showing, resizing and opening run before any timing.
    OpenEditor() {
        started_ = app_.InitInstance({});
        if (!started_)
            return;
        app_.MainFrame()->showNormal();
        app_.MainFrame()->setGeometry(0, 0, 1000, 760);
        opened_ = app_.OpenDocumentFile(makeAnimation());
        QApplication::processEvents();
    }
    // The modified flag is cleared before ExitInstance, so the exit sees an unmodified document.
    ~OpenEditor() {
        if (app_.Document())
            app_.Document()->SetModifiedFlag(FALSE);
        app_.ExitInstance();
    }
    bool ready() const { return started_ && opened_; }
    // Dereferenced unchecked: each benchmark calls it only after ready(state) returns true.
    kfm::ui::CAnimationView& strip() { return *app_.MainFrame()->Panes().Strip(); }

private:
    CFlimmerApp app_;
    bool started_ = false;
    bool opened_ = false;
};

// Made on first use, closed before the application object goes.
std::unique_ptr<OpenEditor> openEditor;

// One editor serves every benchmark, so the strip's thumbnails made by one benchmark are still
// there for the next. It is first built inside the first benchmark to run, after main has made the
// QApplication.
OpenEditor& editor() {
    if (!openEditor)
        openEditor = std::make_unique<OpenEditor>();
    return *openEditor;
}

// The rows the strip shows at its top.
std::vector<int> visibleRows(kfm::ui::CAnimationView& strip) {
    std::vector<int> rows;
    const QRect view = strip.viewport()->rect();
    for (int row = 0; row < strip.model()->rowCount(); ++row) {
        const QRect item = strip.visualRect(strip.model()->index(row, 0));
        if (item.top() > view.bottom())
            break;
        if (item.intersects(view))
            rows.push_back(row);
    }
    return rows;
}

// When opening fails, every benchmark is skipped, records nothing, and its mean() is 0.
bool ready(benchmark::State& state) {
    if (editor().ready())
        return true;
    state.SkipWithError("the editor did not open the animation");
    return false;
}

void BM_StripFirstPaint(benchmark::State& state) {
    if (!ready(state))
        return;
    kfm::ui::CAnimationView& strip = editor().strip();
    strip.verticalScrollBar()->setValue(0);
    for (auto _ : state) {
        // Clearing before each timed repaint makes that paint build every visible thumbnail again.
        strip.Thumbnails().Clear();
        const auto begin = Clock::now();
        strip.viewport()->repaint();
        const double seconds = secondsSince(begin);
        state.SetIterationTime(seconds);
        record("first paint", seconds);
    }
    // The count left after the last paint shows how many thumbnails one first paint made.
    state.counters["thumbnails"] = static_cast<double>(strip.Thumbnails().Count());
}

// The same paint with the thumbnails made: what drawing the items costs besides them.
void BM_StripRepaintMade(benchmark::State& state) {
    if (!ready(state))
        return;
    kfm::ui::CAnimationView& strip = editor().strip();
    strip.verticalScrollBar()->setValue(0);
    // This untimed paint makes the thumbnails, so the timed repaints only draw them.
    strip.viewport()->repaint();
    for (auto _ : state) {
        const auto begin = Clock::now();
        strip.viewport()->repaint();
        const double seconds = secondsSince(begin);
        state.SetIterationTime(seconds);
        record("repaint made", seconds);
    }
}

void BM_ComposeVisibleThumbnails(benchmark::State& state) {
    if (!ready(state))
        return;
    kfm::ui::CAnimationView& strip = editor().strip();
    strip.verticalScrollBar()->setValue(0);
    const std::vector<int> rows = visibleRows(strip);
    // The strip's own style is used, so these thumbnails match what the paint makes.
    const kfm::ui::ThumbnailStyle style = strip.PaintState().style;
    for (auto _ : state) {
        const auto begin = Clock::now();
        for (const int row : rows)
            if (const CObjFrame* frame = kfm::ui::FrameStripModel::FrameAt(row);
                frame && frame->GetDisplayImage())
                benchmark::DoNotOptimize(kfm::ui::MakeThumbnail(*frame, style));
        const double seconds = secondsSince(begin);
        state.SetIterationTime(seconds);
        record("compose visible", seconds);
    }
    // This counts every visible row, including rows skipped for lacking a frame or display image.
    state.counters["thumbnails"] = static_cast<double>(rows.size());
}

// Scrolls from top to bottom a row at a time, painting after each step.
void scrollThrough(benchmark::State& state, bool madeAlready, const char* name) {
    if (!ready(state))
        return;
    kfm::ui::CAnimationView& strip = editor().strip();
    QScrollBar* bar = strip.verticalScrollBar();
    // One row's height from the paint state, so each setValue moves the view by a row.
    const int step = static_cast<int>(strip.PaintState().rowSize.cy);
    for (auto _ : state) {
        // Reset, clearing and the paint at the top all stay outside the timing; only the scroll
        // steps are measured.
        bar->setValue(0);
        if (!madeAlready)
            strip.Thumbnails().Clear();
        strip.viewport()->repaint();
        int paints = 0;
        const auto begin = Clock::now();
        // Running to maximum + step - 1 lets the last step clamp to the maximum. For example, with
        // a maximum of 1000 and a step of 96, the values run 96..1056 and 1056 becomes 1000: 11
        // paints.
        for (int value = step; value <= bar->maximum() + step - 1; value += step) {
            bar->setValue(std::min(value, bar->maximum()));
            strip.viewport()->repaint();
            ++paints;
        }
        const double seconds = secondsSince(begin);
        state.SetIterationTime(seconds);
        // The mean per paint is recorded, so main's 1 / mean gives paints a second: 11 paints in
        // 0.11 s gives 0.01 s, or 100 a second.
        record(name, seconds / paints);
        // Set on each iteration, so the last iteration's count is what gets reported.
        state.counters["paints"] = paints;
    }
}

void BM_StripScrollMakingThumbnails(benchmark::State& state) {
    scrollThrough(state, false, "scroll first");
}
void BM_StripScrollMadeThumbnails(benchmark::State& state) {
    scrollThrough(state, true, "scroll again");
}

// With UseManualTime, the reported time is only the span passed to SetIterationTime. The iteration
// counts are fixed, with 3 for each scroll through all 1,000 frames.
BENCHMARK(BM_ComposeVisibleThumbnails)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_StripRepaintMade)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StripFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StripScrollMakingThumbnails)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_StripScrollMadeThumbnails)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform is used only if none is already set. The registry folder is always
    // replaced, so settings go to the work folder and are deleted with it.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("KFM5_REGISTRY_DIR", workFolder().c_str(), 1);
    // The QApplication must exist before the benchmarks run, because they build the editor.
    QApplication qtApp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The ratio compares the whole first paint with composing alone; the rest is the cost of
    // drawing.
    std::printf("\nstrip of a %d-frame GIF, first paint: %.2f ms, composing the visible thumbnails "
                "alone %.2f ms, ratio %.2f (aim: at most 1.2)\n",
                kFrames, mean("first paint") * 1e3, mean("compose visible") * 1e3,
                mean("first paint") / mean("compose visible"));
    std::printf("the same paint with the thumbnails made: %.2f ms\n", mean("repaint made") * 1e3);
    std::printf("scrolling top to bottom: %.0f paints a second while making thumbnails, %.0f "
                "with them made (aim: 60 or more)\n",
                1.0 / mean("scroll first"), 1.0 / mean("scroll again"));
    // The editor is closed before qtApp is destroyed at the end of main. The error_code overload
    // of remove_all does not throw.
    openEditor.reset();
    std::error_code ec;
    fs::remove_all(workFolder(), ec);
    return 0;
}
