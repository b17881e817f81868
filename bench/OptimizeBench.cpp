// The optimiser against gifsicle -O3 on real animations: the animated GIFs under tests/data, a
// generated 300-frame animation of a small object moving over a still background, and large
// animations that ffmpeg makes at benchmark time (380 photographic frames of 472 x 298, a box
// moving over a still photograph of the test data and a zoom over it, 1,000 frames of 64 x 48, a
// few large frames that combine over each other, a small box that moves across the screen and
// out over its border).
//
// Both sides run as whole programs, the same work each: ours is OptimizeProbe (beside this
// program, or the one KFM_OPTIMIZE_PROBE names), which opens the file, optimises it at one of the
// page's settings and saves it; gifsicle -O3 reads, optimises and writes. Each run is timed by the
// processor time it used, on the one core this program keeps to, in nine rounds that each run
// every setting of ours, gifsicle and both programs' starts in a shuffled order (medians printed);
// each also less its start (the median of its runs on a GIF of one pixel in the same rounds),
// since a program that links the editor's model starts slower than gifsicle. Settings: the options
// that keep every colour (palettes kept, redundant pixels, special information removed, the
// difference method), the page's defaults (the adaptive palette of 256 colours, every frame
// converted) and its strongest (the same with the difference method). Printed per file and setting:
// our bytes, ours / gifsicle's bytes, whether the composed pictures (the bare canvas told apart)
// stay the same, and the time ratios. Where the frames hold more colours than a palette of 256, the
// page's palette reduction loses some: its mean error of a channel is printed instead of "NO".
//
// Then the common palette: the optimisation page's defaults against gifsicle -O3 --colors 256,
// on the same files and on two animations made by ffmpeg: testsrc2 (about 220 colours in 33.8
// million pixels), and a Mandelbrot zoom and moving gradients, each with a 256-colour table per
// frame (tens of thousands of colours). Printed per file: the colours the input shows, the mean
// error of a channel (0..255) of both results against the input's composed pictures, weighted by
// how long each shows, and ours / gifsicle.

#include "PeerRunRatios.h"

#include "AnimationData.h"
#include "ComposedFrames.h"
#include "GIFAnimDoc.h"
#include "LibraryFrameFiles.h"
#include "Optimizer.h"
#include "ProgramState.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path g_scratch;
std::string g_probe; // OptimizeProbe, beside this program

struct Setting {
    const char* name;  // the probe's name of it
    const char* label; // the column's
    bool reducesPalette;
};

const Setting kSettings[] = {{"keeping", "keeping", false},
                             {"defaults", "defaults", true},
                             {"strongest", "strongest", true}};

// What one file gave at one setting.
struct Outcome {
    std::uintmax_t bytes = 0;
    std::string shows = "-"; // "yes", "NO" or the palette's mean error
};

struct Result {
    std::uintmax_t input = 0;
    std::uintmax_t gifsicle = 0;
    std::map<std::string, Outcome> ours; // by setting
};

std::map<std::string, Result> g_results;

// s as one word of the shell, its own single quotes kept.
std::string shellQuoted(const std::string& s) {
    std::string out = "'";
    for (const char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string outputOf(const std::string& file, const std::string& suffix) {
    return (g_scratch / (fs::path(file).stem().string() + "-" + suffix + ".gif")).string();
}

std::string probeCommand(const std::string& in, const std::string& out, const char* setting) {
    return shellQuoted(g_probe) + " " + shellQuoted(in) + " " + shellQuoted(out) + " " + setting +
           " > /dev/null 2>&1";
}

std::string gifsicleCommand(const std::string& in, const std::string& out) {
    return "gifsicle -O3 --no-warnings " + shellQuoted(in) + " -o " + shellQuoted(out);
}

// ---- What a file shows: each composed picture, the bare canvas told apart, and its delay

constexpr std::uint32_t kCanvas = kfm::test::kBareCanvas;

struct Shown {
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB, or kCanvas; rows from the top
    int hundredths = 1;                // at least one, so that pictures of no delay count too
};
using Timeline = std::vector<Shown>;

// What each input file shows, kept by collectOutcomes for the common palette's table.
std::map<std::string, Timeline> g_inputsShown;

// What the file shows, as the library composes it, the bare canvas told apart. Empty when the
// file cannot be read.
Timeline timelineOf(const std::string& path) {
    CGIFAnimDoc doc;
    doc.OnNewDocument();
    if (!doc.OnOpenDocument(path.c_str()))
        return {};
    Timeline out;
    for (kfm::test::ComposedPicture& picture : kfm::test::composeFramesTellingCanvasApart())
        out.push_back({std::move(picture.pixels), std::max(picture.delay, 1)});
    return out;
}

// Consecutive equal pictures are one picture shown for their delays together.
Timeline merged(const Timeline& in) {
    Timeline out;
    for (const Shown& s : in) {
        if (!out.empty() && out.back().pixels == s.pixels)
            out.back().hundredths += s.hundredths;
        else
            out.push_back(s);
    }
    return out;
}

// The mean difference of a channel between two timelines, each moment weighted by how long it
// shows (frames merged by one side and not the other still line up); the canvas counts as black.
// -1 when they differ in size or length, or the canvas shows at other pixels.
double meanChannelError(const Timeline& a, const Timeline& b) {
    double sum = 0;
    double weight = 0;
    std::size_t i = 0;
    std::size_t j = 0;
    int leftA = a.empty() ? 0 : a[0].hundredths;
    int leftB = b.empty() ? 0 : b[0].hundredths;
    while (i < a.size() && j < b.size()) {
        if (a[i].pixels.size() != b[j].pixels.size())
            return -1;
        const int step = std::min(leftA, leftB);
        std::uint64_t difference = 0;
        for (std::size_t k = 0; k < a[i].pixels.size(); ++k) {
            const std::uint32_t p = a[i].pixels[k];
            const std::uint32_t q = b[j].pixels[k];
            if ((p == kCanvas) != (q == kCanvas))
                return -1;
            for (int shift = 0; shift < 24; shift += 8)
                difference += static_cast<std::uint64_t>(std::abs(
                    static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)));
        }
        sum += static_cast<double>(difference) * step;
        weight += static_cast<double>(a[i].pixels.size()) * 3 * step;
        if ((leftA -= step) == 0 && ++i < a.size())
            leftA = a[i].hundredths;
        if ((leftB -= step) == 0 && ++j < b.size())
            leftB = b[j].hundredths;
    }
    if (i != a.size() || j != b.size() || weight == 0)
        return -1;
    return sum / weight;
}

std::size_t coloursShown(const Timeline& timeline) {
    std::set<std::uint32_t> colours;
    for (const Shown& s : timeline)
        colours.insert(s.pixels.begin(), s.pixels.end());
    colours.erase(kCanvas);
    return colours.size();
}

// Whether the output shows what the input showed: "yes", or for a palette reduction of more
// colours than 256 its mean error, else "NO".
std::string showsTheSame(const Timeline& input, const std::string& output, bool reducesPalette) {
    const Timeline after = timelineOf(output);
    if (!after.empty()) {
        const Timeline a = merged(input);
        const Timeline b = merged(after);
        bool same = a.size() == b.size();
        for (std::size_t i = 0; i < a.size() && same; ++i)
            same = a[i].pixels == b[i].pixels && a[i].hundredths == b[i].hundredths;
        if (same)
            return "yes";
    }
    if (!reducesPalette || coloursShown(input) <= 256)
        return "NO";
    const double error = meanChannelError(input, after);
    if (error < 0)
        return "NO";
    char text[32];
    std::snprintf(text, sizeof text, "e%.3f", error);
    return text;
}

// ---- The timed runs

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

constexpr int kRounds = 9;

// Each program's start is its run on a GIF of one pixel, timed in every round beside the file's
// runs, so that a machine whose speed drifts during the benchmark (or a first, cold run) weighs
// on the starts and on the runs they are taken from alike.
std::string g_pixel;
std::string g_pixelOut;
const std::string kOurStart = "start ours";
const std::string kPeerStart = "start gifsicle";

void writeOnePixelGif() {
    g_pixel = (g_scratch / "one-pixel.gif").string();
    g_pixelOut = (g_scratch / "one-pixel-out.gif").string();
    CGIFAnimDoc doc;
    doc.OnNewDocument();
    CAnimationData& a = *g_pAnimationData;
    a.AnimationWidth = 1;
    a.AnimationHeight = 1;
    const KpxHandle image = KPXCreateImage(1, 1, 8);
    auto it = a.frames.emplace(std::prev(a.frames.end()));
    it->SetImage(static_cast<std::uint16_t>(image));
    it->width = 1;
    it->height = 1;
    it->PutFrameInfo(0);
    a.UpdateFrameCount();
    doc.OnSaveDocument(g_pixel.c_str());
}

// The processor seconds of each run of a file, by side: "gifsicle" or a setting's name.
std::map<std::string, std::map<std::string, std::vector<double>>> g_runs;

// One round of a file: every setting of ours, gifsicle and both starts, in an order shuffled
// for each round: a run's time depends on the program that ran before it (on a virtual machine
// the optimiser ran 4% faster after gifsicle than after itself), which a fixed order gave always
// to the same side.
void BM_Rounds(benchmark::State& state, const std::string& file) {
    auto& runs = g_runs[file];
    struct Run {
        std::string side;
        std::string command;
        bool ofTheFile; // a start is no part of the round's time
    };
    std::vector<Run> round;
    for (const Setting& setting : kSettings)
        round.push_back(
            {setting.name, probeCommand(file, outputOf(file, setting.name), setting.name), true});
    round.push_back({"gifsicle", gifsicleCommand(file, outputOf(file, "gs")), true});
    round.push_back({kOurStart, probeCommand(g_pixel, g_pixelOut, "strongest"), false});
    round.push_back({kPeerStart, gifsicleCommand(g_pixel, g_pixelOut), false});
    std::mt19937 order(static_cast<std::mt19937::result_type>(std::hash<std::string>{}(file)));
    for (auto _ : state) {
        std::shuffle(round.begin(), round.end(), order);
        double seconds = 0;
        for (const Run& run : round) {
            const double used = kfm::bench::processorSecondsOf(run.command);
            if (used < 0 && run.ofTheFile) {
                state.SkipWithError(run.side == "gifsicle" ? "gifsicle failed"
                                                           : "the probe failed");
                return;
            }
            if (used >= 0)
                runs[run.side].push_back(used);
            if (run.ofTheFile)
                seconds += used;
        }
        state.SetIterationTime(seconds);
    }
}

// The median milliseconds of a file's runs on one side; 0 when none ran.
double medianMilliseconds(const std::string& file, const std::string& side) {
    const auto f = g_runs.find(file);
    if (f == g_runs.end())
        return 0;
    const auto s = f->second.find(side);
    return s == f->second.end() ? 0 : median(s->second) * 1e3;
}

// Sizes and what the outputs show, once the timed runs have written them.
void collectOutcomes(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        Result& r = g_results[file];
        r.input = fs::file_size(file);
        std::error_code error;
        r.gifsicle = fs::file_size(outputOf(file, "gs"), error);
        if (error)
            r.gifsicle = 0;
        const Timeline& input = g_inputsShown[file] = timelineOf(file);
        for (const Setting& setting : kSettings) {
            Outcome& o = r.ours[setting.name];
            const std::string out = outputOf(file, setting.name);
            if (!fs::exists(out))
                continue;
            o.bytes = fs::file_size(out);
            o.shows = showsTheSame(input, out, setting.reducesPalette);
        }
    }
}

// ---- The animations made for the benchmark

// 300 full-screen frames: a textured still background with a 24 x 24 object moving across it.
std::string generateMovingObject() {
    const std::string path = (g_scratch / "moving-object-300.gif").string();
    CGIFAnimDoc doc;
    doc.OnNewDocument();
    CAnimationData& a = *g_pAnimationData;
    constexpr int kWidth = 320;
    constexpr int kHeight = 200;
    a.AnimationWidth = kWidth;
    a.AnimationHeight = kHeight;
    a.loopCount = 0;
    for (int i = 0; i < 300; ++i) {
        const KpxHandle image = KPXCreateImage(kWidth, kHeight, 8);
        BITMAPINFO* info = KPXGetBitmapInfoHeader(image);
        for (int c = 0; c < 256; ++c)
            info->bmiColors[c] = RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c * 3),
                                         static_cast<BYTE>(255 - c), 0};
        std::uint8_t* bits = KPXGetBits(image);
        const int row = KPXGetScanBytes(image);
        const int ox = (i * 3) % (kWidth - 24);
        const int oy = 40 + (i * 2) % (kHeight - 64);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool object = x >= ox && x < ox + 24 && y >= oy && y < oy + 24;
                const int ground = ((x / 8 + y / 8) % 2) * 16 + (x * 7 + y * 3) % 16;
                bits[(kHeight - 1 - y) * row + x] =
                    static_cast<std::uint8_t>(object ? 200 + (x - ox) / 4 : ground);
            }
        KPXFillDIBColorTable(image);
        auto it = a.frames.emplace(std::prev(a.frames.end()));
        it->SetImage(static_cast<std::uint16_t>(image));
        it->width = kWidth;
        it->height = kHeight;
        it->delay = 4;
        it->disposal = 1;
        it->PutFrameInfo(0);
    }
    a.UpdateFrameCount();
    doc.OnSaveDocument(path.c_str());
    return path;
}

// An animation made by ffmpeg from an input (a lavfi source with "-f lavfi" among inputArgs);
// empty when ffmpeg fails.
std::string generateWithFfmpeg(const std::string& name, const std::string& inputArgs, int frames,
                               const std::string& filters = {}) {
    const std::string path = (g_scratch / name).string();
    const std::string command =
        "ffmpeg -v error -y " + inputArgs + " -frames:v " + std::to_string(frames) + " " +
        (filters.empty() ? "" : "-vf " + shellQuoted(filters) + " ") + shellQuoted(path);
    return kfm::bench::secondsOf(command) >= 0 ? path : std::string();
}

std::string lavfi(const std::string& source) {
    return "-f lavfi -i " + shellQuoted(source);
}

// ffmpeg's filters for a 256-colour table of its own in every frame (dithered).
constexpr const char* kLocalTables =
    "split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1";

// 380 frames of a still photograph with a box moving over it, in one table made from the
// photograph: ffmpeg writes each frame as the rectangle that changed.
std::string generateStillPhotograph(const std::string& photo) {
    const std::string palette = (g_scratch / "still-photo-palette.png").string();
    const std::string path = (g_scratch / "photo-still-380.gif").string();
    const std::string makePalette = "ffmpeg -v error -y -i " + shellQuoted(photo) +
                                    " -vf 'scale=472:298,palettegen=max_colors=250' " +
                                    shellQuoted(palette);
    const std::string makeAnimation =
        "ffmpeg -v error -y -loop 1 -framerate 25 -i " + shellQuoted(photo) + " -i " +
        shellQuoted(palette) +
        " -lavfi \"[0]scale=472:298,drawbox=x='mod(t*75,440)':y='100+50*sin(t*2.5)':w=32:h=32:"
        "color=yellow:t=fill[x];[x][1]paletteuse\" -frames:v 380 " +
        shellQuoted(path);
    return kfm::bench::secondsOf(makePalette) >= 0 && kfm::bench::secondsOf(makeAnimation) >= 0
               ? path
               : std::string();
}

// The large animations: the optimiser's strongest setting was slowest against gifsicle on such.
std::vector<std::string> generateLargeAnimations() {
    const std::string photo = KFM_BENCH_DATA_DIR "/jpeg/pil_sample_rgb.jpg";
    std::vector<std::string> out;
    for (const std::string& made : {
             generateStillPhotograph(photo),
             generateWithFfmpeg("photo-pan-380.gif", "-loop 1 -i " + shellQuoted(photo), 380,
                                "scale=944:596,zoompan=z='1.2+0.002*on':x='iw/2-(iw/zoom/2)+on':"
                                "y='ih/2-(ih/zoom/2)':d=380:s=472x298:fps=25," +
                                    std::string(kLocalTables)),
             generateWithFfmpeg("testsrc2-64x48-1000.gif", lavfi("testsrc2=size=64x48:rate=25"),
                                1000),
             generateWithFfmpeg("mandelbrot-combining-640x480-8.gif",
                                lavfi("mandelbrot=size=640x480:rate=5"), 8),
             generateWithFfmpeg("box-over-the-border-160x120.gif",
                                lavfi("color=c=white:s=160x120:r=25"), 100,
                                "drawbox=x='mod(t*50,200)-20':y='40+20*sin(t*3)':w=16:h=16:"
                                "color=red:t=fill"),
         })
        if (!made.empty())
            out.push_back(made);
    return out;
}

// ---- The common palette's error

struct PaletteResult {
    std::size_t colours = 0;
    double ours = -1;
    double gifsicle = -1;
};

// What the input shows: as collectOutcomes kept it, handed over since nothing reads it after this
// table, or composed now for a file made for the table alone.
Timeline inputShown(const std::string& file) {
    if (auto kept = g_inputsShown.extract(file))
        return std::move(kept.mapped());
    return timelineOf(file);
}

// Our page defaults and gifsicle's 256 colours on one file.
PaletteResult measureCommonPalette(const std::string& file) {
    PaletteResult r;
    const Timeline input = inputShown(file);
    r.colours = coloursShown(input);
    const std::string ours = outputOf(file, "palette-ours");
    if (kfm::bench::secondsOf(probeCommand(file, ours, "defaults")) >= 0)
        r.ours = meanChannelError(input, timelineOf(ours));
    const std::string peer = outputOf(file, "palette-gs");
    if (kfm::bench::secondsOf("gifsicle -O3 --colors 256 --no-warnings " + shellQuoted(file) +
                              " -o " + shellQuoted(peer)) >= 0)
        r.gifsicle = meanChannelError(input, timelineOf(peer));
    return r;
}

void printPaletteTable(const std::vector<std::string>& files) {
    std::printf("\ncommon palette of 256 colours: mean error of a channel against the input\n");
    std::printf("%-36s %9s %9s %9s %7s\n", "file", "colours", "ours", "gifsicle", "ratio");
    for (const std::string& file : files) {
        const PaletteResult r = measureCommonPalette(file);
        const std::string name = fs::path(file).filename().string();
        char ratio[32] = "-";
        if (r.ours == 0 && r.gifsicle == 0)
            std::snprintf(ratio, sizeof ratio, "exact");
        else if (r.ours >= 0 && r.gifsicle > 0)
            std::snprintf(ratio, sizeof ratio, "%.3f", r.ours / r.gifsicle);
        std::printf("%-36s %9zu %9.3f %9.3f %7s\n", name.c_str(), r.colours, r.ours, r.gifsicle,
                    ratio);
    }
}

// The animated GIFs (more than one image) under tests/data.
std::vector<std::string> animatedTestFiles() {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(KFM_BENCH_DATA_DIR "/gif")) {
        if (e.path().extension() != ".gif")
            continue;
        const KpxHandle chain = LoadImageFramesWithProgress(e.path().c_str(), nullptr);
        if (chain > 0) {
            if (KPXGetImageFramesNum(chain) > 1)
                out.push_back(e.path().string());
            KPXDeleteImage(chain);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

void printResults(const std::vector<std::string>& files) {
    std::printf("\nprocessor time on one core, medians of %d rounds\n", kRounds);
    std::vector<double> ourStarts;
    std::vector<double> peerStarts;
    // Only the files that ran (a filter may leave some out).
    for (const std::string& file : files) {
        if (!g_runs.contains(file))
            continue;
        ourStarts.push_back(medianMilliseconds(file, kOurStart));
        peerStarts.push_back(medianMilliseconds(file, kPeerStart));
    }
    std::printf("starts (runs on a GIF of one pixel in each round, the median of the files' "
                "medians): ours %.1f ms, gifsicle %.1f ms\n",
                median(ourStarts), median(peerStarts));
    std::printf("per setting: our bytes, ours / gifsicle's bytes, shows the same, time ours / "
                "gifsicle as whole programs and less their starts\n");
    std::printf("%-38s %9s %9s", "file", "input", "gifsicle");
    for (const Setting& s : kSettings)
        std::printf(" | %-9s %6s %6s %6s %6s", s.label, "size", "same", "whole", "work");
    std::printf("\n");
    std::map<std::string, std::vector<double>> wholeRatios;
    std::map<std::string, std::vector<double>> workRatios;
    for (const std::string& file : files) {
        const Result& r = g_results[file];
        const std::string name = fs::path(file).filename().string();
        const double peer = medianMilliseconds(file, "gifsicle");
        if (peer <= 0)
            continue; // not run
        std::printf("%-38s %9ju %9ju", name.c_str(), r.input, r.gifsicle);
        for (const Setting& s : kSettings) {
            const Outcome& o = r.ours.at(s.name);
            const double ours = medianMilliseconds(file, s.name);
            if (ours <= 0) {
                std::printf(" | %9s %6s %6s %6s %6s", "-", "-", "-", "-", "-");
                continue;
            }
            const double whole = peer > 0 ? ours / peer : 0;
            // Less their starts in the same rounds; a run no longer than its start counts a
            // tenth of a millisecond.
            const double ourWork = std::max(ours - medianMilliseconds(file, kOurStart), 0.1);
            const double peerWork = std::max(peer - medianMilliseconds(file, kPeerStart), 0.1);
            const double work = ourWork / peerWork;
            wholeRatios[s.name].push_back(whole);
            workRatios[s.name].push_back(work);
            std::printf(" | %9ju %6.3f %6s %6.2f %6.2f", o.bytes,
                        r.gifsicle ? double(o.bytes) / double(r.gifsicle) : 0.0, o.shows.c_str(),
                        whole, work);
        }
        std::printf("\n");
    }
    std::printf("%-58s", "median time ratio");
    for (const Setting& s : kSettings)
        std::printf(" | %9s %6s %6s %6.2f %6.2f", "", "", "", median(wholeRatios[s.name]),
                    median(workRatios[s.name]));
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    kfm::bench::pinToOneCore();
    CreateProgramAnimation();
    // The files live in memory (/dev/shm) where there is such a folder: the document's safe save
    // flushes its file to the disk before it renames it over the target, which gifsicle does
    // not, and the time a disk takes to flush is no part of the optimiser's speed.
    std::error_code error;
    const bool inMemory = fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0;
    g_scratch = (inMemory ? fs::path("/dev/shm") : fs::temp_directory_path()) /
                ("kfm-optimize-bench-" + std::to_string(getpid()));
    fs::create_directories(g_scratch);
    // KFM_OPTIMIZE_PROBE names another build's probe, to compare two versions the same way.
    const char* otherProbe = std::getenv("KFM_OPTIMIZE_PROBE");
    g_probe = otherProbe && *otherProbe
                  ? std::string(otherProbe)
                  : (fs::canonical("/proc/self/exe").parent_path() / "OptimizeProbe").string();
    writeOnePixelGif();
    std::vector<std::string> files = animatedTestFiles();
    files.push_back(generateMovingObject());
    for (const std::string& made : generateLargeAnimations())
        files.push_back(made);
    for (const std::string& file : files)
        benchmark::RegisterBenchmark(("rounds/" + fs::path(file).filename().string()).c_str(),
                                     BM_Rounds, file)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(kRounds);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    collectOutcomes(files);
    printResults(files);

    std::vector<std::string> paletteFiles = files;
    for (const std::string& made :
         {generateWithFfmpeg("testsrc2-640x480-110.gif", lavfi("testsrc2=size=640x480:rate=10"),
                             110),
          generateWithFfmpeg("mandelbrot-local-tables-259.gif",
                             lavfi("mandelbrot=size=320x240:rate=10"), 259, kLocalTables),
          generateWithFfmpeg("gradients-local-tables-60.gif",
                             lavfi("gradients=size=320x240:rate=10"), 60, kLocalTables)})
        if (!made.empty())
            paletteFiles.push_back(made);
    printPaletteTable(paletteFiles);
    fs::remove_all(g_scratch);
    DestroyProgramAnimation();
    benchmark::Shutdown();
    return 0;
}
