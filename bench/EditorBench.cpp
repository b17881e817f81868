// The editor against its baselines, in one run:
// - start-up: process start to the beginning and to the end of the main window's first paint,
//   for the editor, for a bare QApplication with one QMainWindow and for the same with a menu
//   and a status line (probe programs beside this one, every window 800 x 600), and the
//   processor time the probe used until then, in rounds that start the three in turn (medians);
// - open: a 259-frame GIF opened in the editor until its window has repainted, against loading
//   the same file through the image library alone, in rounds that run both in turn, timed by
//   processor time, both in this process's heap, which keeps the memory freed by the rounds
//   before.
// - memory: the heap the editor holds for the open 259-frame GIF (shown in its views at 1024 x
//   768), and the heap the library alone holds for its frames, against the
//   decoded size of the frames (one byte a pixel).
// - a fresh open: the editor started on a photo-like 259-frame GIF of 1000 x 175 and ended at
//   its first paint, against a process that only loads the file with the library, both in
//   processes of their own with the allocator's defaults; the processor time of each and the
//   memory the file adds to the editor's peak (against the editor started without a file),
//   against the decoded size of the frames.
// The benchmark and the processes it starts run on the one core it was started on, as the
// comparisons of the other benchmarks with a peer program do: both sides then meet the same
// processor, and no side gains or loses by how the system spreads its threads over the cores.
// The ratios (editor / baseline) are printed after the run.

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include "FlimmerApp.h"
#include "GIFAnimDoc.h"
#include "MainFrame.h"
#include "WindowPlacement.h"
#include "registry/Registry.h"

#include "BenchRatios.h"
#include "Bitra5.h"
#include "GiflibAnimation.h"
#include "PeerRunRatios.h"

#include <QApplication>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 259;
constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kWideWidth = 1000;
constexpr int kWideHeight = 175;

long long monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

fs::path benchFolder() {
    return fs::canonical("/proc/self/exe").parent_path();
}

// A temporary folder for the editor's settings and the test file.
const fs::path& workFolder() {
    static const fs::path folder = [] {
        char pattern[] = "/tmp/kfm5-bench-XXXXXX";
        return fs::path(mkdtemp(pattern));
    }();
    return folder;
}

// An animation of 259 frames: a palette ramp background with a block moving across it.
std::string makeAnimation() {
    const std::string path = (workFolder() / "moving-block-259.gif").string();
    kfm::bench::GiflibAnimation animation;
    animation.width = kWidth;
    animation.height = kHeight;
    animation.frames = kFrames;
    animation.delay = 5;
    animation.loop = true;
    animation.colour = [](int i) {
        return GifColorType{static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i),
                            static_cast<GifByteType>((i * 3) & 0xFF)};
    };
    animation.pixel = [](int f, int x, int y) {
        const bool block = x >= (f % kWidth) && x < (f % kWidth) + 20 && y >= 40 && y < 70;
        return static_cast<GifPixelType>(block ? 255 : (x + y + f) % 200);
    };
    return kfm::bench::writeGiflibAnimation(path, animation) ? path : std::string();
}

const std::string& animation() {
    static const std::string path = makeAnimation();
    return path;
}

// 259 frames of 1000 x 175 in one table of 256 colours: a slowly turning colour field with
// dither noise, which codes like a quantised photo, and a block moving across it.
std::string makeWideAnimation() {
    const std::string path = (workFolder() / "wide-259.gif").string();
    kfm::bench::GiflibAnimation animation;
    animation.width = kWideWidth;
    animation.height = kWideHeight;
    animation.frames = kFrames;
    animation.delay = 4;
    animation.colour = [](int i) {
        return GifColorType{static_cast<GifByteType>(i), static_cast<GifByteType>((i * 5) & 0xFF),
                            static_cast<GifByteType>(255 - i)};
    };
    animation.pixel = [noise = 12345u](int f, int x, int y) mutable {
        noise = noise * 1103515245u + 12345u;
        const int dither = static_cast<int>((noise >> 16) % 5) - 2;
        const int field = (x * 7 / 64 + y * 5 / 32 + (x * y) / 5000 + f) & 0xFF;
        const bool block =
            x >= (f * 3) % kWideWidth && x < (f * 3) % kWideWidth + 60 && y >= 50 && y < 120;
        return static_cast<GifPixelType>(block ? 7 : (field + dither) & 0xFF);
    };
    return kfm::bench::writeGiflibAnimation(path, animation) ? path : std::string();
}

const std::string& wideAnimation() {
    static const std::string path = makeWideAnimation();
    return path;
}

// The seconds from a probe's start to the beginning and to the end of its first paint, and the
// processor time it used.
struct PaintTimes {
    double begun = -1;
    double ended = -1;
    double processor = -1;
};

// Runs a probe program and returns when it painted (negative on failure).
PaintTimes probeStart(const char* probe) {
    const std::string program = (benchFolder() / probe).string();
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const long long started = monotonicNow();
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return {};
    }
    char text[96] = {};
    const ssize_t n = read(pipeEnds[0], text, sizeof text - 1);
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    long long begun = 0;
    long long ended = 0;
    if (n <= 0 || std::sscanf(text, "%lld %lld", &begun, &ended) != 2)
        return {};
    return {static_cast<double>(begun - started) / 1e9, static_cast<double>(ended - started) / 1e9,
            static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6};
}

// What a child process used: its processor time and its peak resident memory.
struct ChildUse {
    double processorSeconds = -1;
    double peakBytes = 0;
};

// Runs a program with its arguments to its end, its output thrown away.
ChildUse runChild(const std::string& program, const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return {};
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return {static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
            static_cast<double>(usage.ru_maxrss) * 1024.0};
}

// The readings of rounds that run their sides in turn, by name.
std::map<std::string, std::vector<double>> readings;

double median(const std::string& name) {
    std::vector<double> values = readings[name];
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each round runs the three processes one after another (the library's load, the editor's open
// and the editor without a file), so that a busy machine weighs on all three alike; a round is
// timed by the editor's open. The medians are printed.
void BM_FreshOpenAgainstLoad(benchmark::State& state) {
    const std::string probe = (benchFolder() / "EditorProbe").string();
    const std::string self = fs::canonical("/proc/self/exe").string();
    const std::pair<std::string, std::pair<std::string, std::vector<std::string>>> runs[] = {
        {"fresh library load", {self, {"--load-frames-of", wideAnimation()}}},
        {"fresh editor open", {probe, {wideAnimation()}}},
        {"fresh editor", {probe, {}}},
    };
    for (auto _ : state) {
        for (const auto& [name, command] : runs) {
            const ChildUse use = runChild(command.first, command.second);
            if (use.processorSeconds < 0) {
                state.SkipWithError("a process failed");
                return;
            }
            readings[name].push_back(use.processorSeconds);
            readings[name + " peak"].push_back(use.peakBytes);
            if (name == "fresh editor open")
                state.SetIterationTime(use.processorSeconds);
        }
    }
}
BENCHMARK(BM_FreshOpenAgainstLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

// The library's process of BM_FreshOpenAgainstLoad: loads every frame of the file and ends.
int loadFramesOf(const char* path) {
    const KpxHandle chain = KPXLoadImageFramesOffset(path, 0, nullptr, nullptr);
    if (chain <= 0)
        return 1;
    KPXDeleteImage(chain);
    return 0;
}

// Each round starts the three probes one after another, in an order that turns round by round,
// so that a busy machine weighs on all three alike; a round is timed by the editor's start. The
// medians are printed.
void BM_StartAgainstWindows(benchmark::State& state) {
    struct Probe {
        const char* program;
        const char* name;
    };
    constexpr Probe probes[] = {{"BareWindowProbe", "start bare"},
                                {"TextWindowProbe", "start text"},
                                {"EditorProbe", "start editor"}};
    constexpr std::size_t count = std::size(probes);
    std::size_t round = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i) {
            const Probe& probe = probes[(round + i) % count];
            const PaintTimes times = probeStart(probe.program);
            if (times.ended < 0) {
                state.SkipWithError("a probe did not paint");
                return;
            }
            const std::string name = probe.name;
            readings[name].push_back(times.ended);
            readings[name + " begun"].push_back(times.begun);
            readings[name + " processor"].push_back(times.processor);
            if (name == "start editor")
                state.SetIterationTime(times.ended);
        }
        ++round;
    }
}
BENCHMARK(BM_StartAgainstWindows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25);

// The processor time this process has used, every thread's (the editor's paint may draw in
// Qt's pool).
double processorNow() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Frees every frame of a loaded chain.
void freeLoadedFrames(KpxHandle chain) {
    const int count = KPXGetImageFramesNum(chain);
    std::vector<KpxHandle> images;
    for (int i = 0; i < count; ++i)
        images.push_back(KPXGetImageFramesImage(chain, i));
    KPXSplitAllImageFrame(chain);
    for (const KpxHandle image : images)
        KPXDeleteImage(image);
}

// Loads every frame of the file through the library and frees them; the processor time of the
// load, or -1 when it failed.
double timedLibraryLoad(const std::string& path) {
    const double begin = processorNow();
    const KpxHandle chain = KPXLoadImageFramesOffset(path.c_str(), 0, nullptr, nullptr);
    const double seconds = processorNow() - begin;
    if (chain <= 0)
        return -1;
    freeLoadedFrames(chain);
    return seconds;
}

// Waits until the file is older than the coarsest file clock: a file written this moment cannot
// be told unchanged by its stamp, so the library would scan it afresh at every call, where the
// files users open were written before.
void waitUntilOlderThanTheFileClock(const std::string& path) {
    constexpr auto kCoarsestFileClock = std::chrono::seconds(3);
    std::error_code ec;
    const auto written = fs::last_write_time(path, ec);
    if (ec)
        return;
    const auto age = fs::file_time_type::clock::now() - written;
    if (age < kCoarsestFileClock)
        std::this_thread::sleep_for(kCoarsestFileClock - age);
}

// Each round loads the file through the library alone and then opens it in the editor until its
// window has repainted, so that a busy machine weighs on both alike; both are timed by this
// process's processor time, in a heap of the same kind (it keeps the memory freed by the rounds
// before). The medians are printed.
void BM_OpenAgainstLoad(benchmark::State& state) {
    const std::string& path = animation();
    waitUntilOlderThanTheFileClock(path);
    CFlimmerApp app;
    if (!app.InitInstance({})) {
        state.SkipWithError("the editor did not start");
        return;
    }
    QApplication::processEvents();
    for (auto _ : state) {
        const double load = timedLibraryLoad(path);
        if (load < 0) {
            state.SkipWithError("the library did not load the file");
            break;
        }
        const double begin = processorNow();
        const bool opened = app.OpenDocumentFile(path);
        app.MainFrame()->repaint();
        const double open = processorNow() - begin;
        if (!opened) {
            state.SkipWithError("the editor did not open the file");
            break;
        }
        state.SetIterationTime(open);
        readings["load library"].push_back(load);
        readings["open editor"].push_back(open);
        app.OnFileNew();
        QApplication::processEvents();
    }
    app.ExitInstance();
}
// Bytes of heap in use (small blocks and mapped ones).
double heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

std::map<std::string, double> heldBytes;

void BM_HeldByLibrary(benchmark::State& state) {
    for (auto _ : state) {
        const double before = heapInUse();
        const KpxHandle chain = KPXLoadImageFramesOffset(animation().c_str(), 0, nullptr, nullptr);
        if (chain <= 0) {
            state.SkipWithError("the library did not load the file");
            return;
        }
        heldBytes["library"] = heapInUse() - before;
        freeLoadedFrames(chain);
    }
}

void BM_HeldByEditor(benchmark::State& state) {
    CFlimmerApp app;
    if (!app.InitInstance({})) {
        state.SkipWithError("the editor did not start");
        return;
    }
    app.MainFrame()->resize(1024, 768);
    app.MainFrame()->show();
    QApplication::processEvents();
    for (auto _ : state) {
        malloc_trim(0);
        const double before = heapInUse();
        if (!app.OpenDocumentFile(animation())) {
            state.SkipWithError("the editor did not open the file");
            break;
        }
        app.MainFrame()->repaint();
        QApplication::processEvents();
        heldBytes["editor"] = heapInUse() - before;
        app.OnFileNew();
        QApplication::processEvents();
    }
    app.ExitInstance();
}
BENCHMARK(BM_HeldByLibrary)->Iterations(1);
BENCHMARK(BM_HeldByEditor)->Iterations(1);

BENCHMARK(BM_OpenAgainstLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--load-frames-of")
        return loadFramesOf(argv[2]);
    // The library's load and the editor's open run in a heap of the same kind round after round
    // (the processes the benchmark starts keep the allocator's defaults).
    bench::keepFreedMemory();
    kfm::bench::pinToOneCore();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("KFM5_REGISTRY_DIR", workFolder().c_str(), 1);
    QApplication qtApp(argc, argv);
    // The editor's window is restored at the bare window's size, so both paint as many pixels
    // (on a first start it would fill the screen).
    kfm::shell::WindowPlacementValues placement;
    placement.showCommand = kfm::shell::SW_SHOWNORMAL;
    placement.normal = RECT{0, 0, 800, 600};
    kfm::shell::WriteWindowPlacement("Windows", "Main", placement);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nstart-up to the end of the first paint (windows of 800 x 600, medians): editor "
                "%.1f ms, bare QMainWindow with a menu and a status line %.1f ms, ratio %.2f (aim: "
                "at most 1.3)\n",
                median("start editor") * 1e3, median("start text") * 1e3,
                median("start editor") / median("start text"));
    std::printf("  against a bare QMainWindow alone: %.1f ms, ratio %.2f\n",
                median("start bare") * 1e3, median("start editor") / median("start bare"));
    std::printf("  to the beginning of the first paint: editor %.1f ms, bare QMainWindow %.1f ms, "
                "ratio %.2f\n",
                median("start editor begun") * 1e3, median("start bare begun") * 1e3,
                median("start editor begun") / median("start bare begun"));
    std::printf("  processor time to the end of the first paint: editor %.1f ms, bare QMainWindow "
                "%.1f ms, ratio %.2f; with a menu and a status line %.1f ms, ratio %.2f\n",
                median("start editor processor") * 1e3, median("start bare processor") * 1e3,
                median("start editor processor") / median("start bare processor"),
                median("start text processor") * 1e3,
                median("start editor processor") / median("start text processor"));
    std::printf("open of a %d-frame GIF, processor time (medians): editor %.1f ms, library alone "
                "%.1f ms, ratio %.2f (aim: at most 1.5)\n",
                kFrames, median("open editor") * 1e3, median("load library") * 1e3,
                median("open editor") / median("load library"));
    const double decoded = static_cast<double>(kFrames) * kWidth * kHeight;
    std::printf("heap held for the open %d-frame GIF (decoded %.1f MB): editor %.1f MB, ratio "
                "%.2f (aim: at most 1.3); library alone %.1f MB, ratio %.2f\n",
                kFrames, decoded / 1e6, heldBytes["editor"] / 1e6, heldBytes["editor"] / decoded,
                heldBytes["library"] / 1e6, heldBytes["library"] / decoded);
    const double wideDecoded = static_cast<double>(kFrames) * kWideWidth * kWideHeight;
    std::printf(
        "fresh open of a %d-frame GIF of %d x %d, processor time to the end of the first "
        "paint (medians): editor %.1f ms, library load alone %.1f ms, ratio %.2f (aim: at most "
        "1.3); editor without a file %.1f ms\n",
        kFrames, kWideWidth, kWideHeight, median("fresh editor open") * 1e3,
        median("fresh library load") * 1e3,
        median("fresh editor open") / median("fresh library load"), median("fresh editor") * 1e3);
    const double added = median("fresh editor open peak") - median("fresh editor peak");
    std::printf("  memory the file adds to the editor's peak: %.1f MiB for %.1f MiB decoded, "
                "ratio %.2f (aim: at most 1.3); the library load's peak %.1f MiB\n",
                added / 1048576.0, wideDecoded / 1048576.0, added / wideDecoded,
                median("fresh library load peak") / 1048576.0);
    std::error_code ec;
    fs::remove_all(workFolder(), ec);
    return 0;
}
