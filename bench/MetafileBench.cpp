// Windows metafiles rendered by our WMF conversion and EMF player against libwmf's wmf2gd on the
// same files, at their own size and at 1024 pixels wide, one thread. wmf2gd is a program: its
// time is the whole run less its fastest run that only starts ("--version"); it also writes a
// PNG, which ours does not. Then the vector rasteriser with 4 x 4 supersampling for a 640 x 480
// frame against decoding one 640 x 480 GIF frame. After the run the ratios are printed. Then two
// crafted inputs at doubling sizes, whose time should double with them (the growth per doubling
// is printed): EMFs of N clip exclusions scattered over a 1024 x 1024 picture, the clip shapes
// that grew an exact clip with their square played onto 1000 x 1000 (a stair of N exclusions, a
// grid of N/2 columns and N/2 rows, a stair of N/2 then N/2 saved states each with an
// exclusion, one region of N rectangles; a comb of 500 exclusions then N pairs of a clip change
// and a fill, the change an exclusion, a saved or restored state with one, or a region record,
// and saved states with a character of text in place of the fill),
// WMFs stating 65,535 object slots with N pen creates, and EMFs framing a region of N rectangles
// that each reach the rows of all the others.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "Bitra5.h"
#include "ClipShapes.h"
#include "EmfFixtures.h"
#include "MetafileLoading.h"
#include "VectorRender.h"
#include "metafile/EmfPlayer.h"
#include "metafile/EnhMetafile.h"
#include "metafile/WmfToEmf.h"

namespace {

struct WmfFile {
    const char* name;
    std::string path;
};

std::vector<WmfFile>& wmfFiles() {
    static std::vector<WmfFile> files = {
        {"pillow-drawing", std::string(KFM_BENCH_DATA_DIR) + "/metafile/drawing.wmf"},
        {"libuemf-ref", std::string(KFM_BENCH_DATA_DIR) + "/metafile/test_libuemf_ref.wmf"},
    };
    return files;
}

std::vector<std::uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The picture's own size in pixels, as the player sees its converted frame.
QSize naturalSize(const std::vector<std::uint8_t>& emf) {
    const auto header = kfm::metafile::readEmfHeader(emf);
    return header ? header->framePixels().size().toSize().expandedTo(QSize(1, 1)) : QSize();
}

QSize sizeFor(const QSize& natural, int wide) {
    if (!wide)
        return natural;
    return QSize(wide, std::max(1, natural.height() * wide / std::max(1, natural.width())));
}

// Conversion and playing, as the import does it for each WMF file.
void runOurs(benchmark::State& state, const WmfFile* file, int wide) {
    const auto wmf = readAll(file->path);
    const auto probe = kfm::metafile::convertWmfToEmf(wmf);
    if (probe.emf.empty()) {
        state.SkipWithError("not convertible");
        return;
    }
    const QSize size = sizeFor(naturalSize(probe.emf), wide);
    for (auto _ : state) {
        const auto converted = kfm::metafile::convertWmfToEmf(wmf);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        kfm::metafile::playEmf(converted.emf, painter, QRectF(QPointF(0, 0), size));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(std::to_string(size.width()) + "x" + std::to_string(size.height()));
}

double secondsOf(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string outputPng() {
    return (std::filesystem::temp_directory_path() /
            ("kfm-metafile-bench-" + std::to_string(::getpid()) + ".png"))
        .string();
}

void runWmf2gd(benchmark::State& state, const WmfFile* file, int wide) {
    double startOnly = 1e9;
    for (int i = 0; i < 3; ++i)
        startOnly = std::min(startOnly, secondsOf("wmf2gd --version > /dev/null 2>&1; true"));
    std::string command = "wmf2gd ";
    if (wide)
        command += "--maxwidth=" + std::to_string(wide) + " --maxheight=100000 --maxpect ";
    command += "-o " + outputPng() + " " + file->path + " > /dev/null 2>&1";
    for (auto _ : state) {
        const double whole = secondsOf(command);
        if (whole < 0 || startOnly < 0) {
            state.SkipWithError("wmf2gd failed on this file");
            break;
        }
        state.SetIterationTime(std::max(whole - startOnly, 1e-6));
    }
    std::filesystem::remove(outputPng());
}

// The drawings of the two WMF files, converted once.
HENHMETAFILE benchDrawing(std::size_t file) {
    static std::map<std::size_t, HENHMETAFILE> metafiles;
    auto& metafile = metafiles[file];
    if (!metafile) {
        const auto converted = kfm::metafile::convertWmfToEmf(readAll(wmfFiles()[file].path));
        metafile =
            SetEnhMetaFileBits(static_cast<UINT>(converted.emf.size()), converted.emf.data());
    }
    return metafile;
}

void runRasteriser(benchmark::State& state, std::size_t file) {
    if (!benchDrawing(file)) {
        state.SkipWithError("no drawing");
        return;
    }
    for (auto _ : state) {
        const short image =
            RenderMetafileImage(benchDrawing(file), RECT{0, 0, 639, 479}, 0, 0, 0, 1);
        if (!image) {
            state.SkipWithError("no image");
            break;
        }
        KPXDeleteImage(image);
    }
}

// One 640 x 480 GIF frame of a smooth picture, written once by the library.
std::string gifFile() {
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() /
                               ("kfm-metafile-bench-" + std::to_string(::getpid()) + ".gif"))
                                  .string();
        const KpxHandle image = KPXCreateImage(640, 480, 8);
        std::uint8_t* bits = KPXGetBits(image);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                bits[std::size_t(y) * KPXGetScanBytes(image) + x] =
                    static_cast<std::uint8_t>((x / 5 + y / 7 + (x * y) / 997) & 0xFF);
        KPXSaveImage(image, p.c_str(), 20, 0, 0, nullptr); // GIF
        KPXDeleteImage(image);
        return p;
    }();
    return path;
}

void runGifDecode(benchmark::State& state) {
    const std::string path = gifFile();
    for (auto _ : state) {
        const KpxHandle image = KPXLoadImage(nullptr, path.c_str(), nullptr);
        if (!image) {
            state.SkipWithError("GIF not loaded");
            break;
        }
        KPXDeleteImage(image);
    }
}

// N small rectangles scattered over a 1024 x 1024 picture taken out of the clip, then a fill.
std::vector<std::uint8_t> clipExclusions(int count) {
    kfm::test::EmfBuilder emf(1024, 1024);
    std::mt19937 random(1);
    for (int i = 0; i < count; ++i) {
        const auto x = std::uint32_t(random() % 1016), y = std::uint32_t(random() % 1016);
        emf.words(29,
                  {x, y, x + 1 + std::uint32_t(random() % 8), y + 1 + std::uint32_t(random() % 8)});
    }
    return emf.solidBrush(0x0000FF).rectangle(0, 0, 1025, 1025).finish();
}

// Plays an EMF onto a white square of `side` pixels, once an iteration.
void playOntoSquares(benchmark::State& state, const std::vector<std::uint8_t>& emf, int side) {
    for (auto _ : state) {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        kfm::metafile::playEmf(emf, painter, QRectF(0, 0, side, side));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void runClipExclusions(benchmark::State& state) {
    const auto emf = clipExclusions(int(state.range(0)));
    playOntoSquares(state, emf, 1024);
}

// A clip shape of N records (or rectangles) played onto 1000 x 1000.
template <std::vector<std::uint8_t> (*Make)(int)> void runClipShape(benchmark::State& state) {
    const auto emf = Make(int(state.range(0)));
    playOntoSquares(state, emf, 1000);
}

// A framed region of N tall rectangles in a staircase, each starting a row lower and a column
// further right than the one before, so that each reaches the rows of all the others: the most
// bands for a frame to walk.
std::vector<std::uint8_t> framedStaircase(int count) {
    std::vector<std::uint32_t> fields = {0, 0, 1024, 1024, 0, 0x80000004u, 3, 3}; // black brush
    const auto rectangles = std::uint32_t(count);
    fields[4] = 32 + 16 * rectangles;
    for (const std::uint32_t v : {32u, 1u, rectangles, 16 * rectangles, 0u, 0u, 1024u, 1024u})
        fields.push_back(v);
    for (std::uint32_t i = 0; i < rectangles; ++i)
        for (const std::uint32_t v : {2 * i, i, 2 * i + 1, rectangles + i})
            fields.push_back(v);
    kfm::test::EmfBuilder emf(1024, 1024);
    emf.words(72, fields); // EMR_FRAMERGN
    return emf.finish();
}

void runFramedStaircase(benchmark::State& state) {
    const auto emf = framedStaircase(int(state.range(0)));
    playOntoSquares(state, emf, 1024);
}

std::vector<std::uint8_t> clipStair(int records) {
    return kfm::test::clipStair(records);
}
std::vector<std::uint8_t> clipGrid(int records) {
    return kfm::test::clipGrid(records / 2);
}
std::vector<std::uint8_t> clipSaves(int records) {
    return kfm::test::clipSaves(records / 2, records / 2);
}
std::vector<std::uint8_t> clipRegion(int rectangles) {
    return kfm::test::clipRegion(rectangles);
}
std::vector<std::uint8_t> clipInterleaved(int pairs) {
    return kfm::test::clipInterleaved(500, pairs);
}
std::vector<std::uint8_t> clipInterleavedSaves(int pairs) {
    return kfm::test::clipInterleaved(500, pairs, kfm::test::ClipBetweenDraws::SavedState);
}
std::vector<std::uint8_t> clipInterleavedText(int pairs) {
    return kfm::test::clipInterleaved(500, pairs, kfm::test::ClipBetweenDraws::SavedState,
                                      kfm::test::DrawUnderClip::Text);
}
std::vector<std::uint8_t> clipInterleavedRegions(int pairs) {
    return kfm::test::clipInterleaved(500, pairs, kfm::test::ClipBetweenDraws::Region);
}

// A WMF stating the most object slots, with N pen creates.
std::vector<std::uint8_t> penCreates(int count) {
    kfm::test::WmfBuilder wmf(16, 16);
    wmf.objects(65535);
    for (int i = 0; i < count; ++i)
        wmf.words(0x02FA, {0, 1, 0, 0, 0}); // META_CREATEPENINDIRECT
    return wmf.finish();
}

void runPenCreates(benchmark::State& state) {
    const auto wmf = penCreates(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(kfm::metafile::convertWmfToEmf(wmf).emf.size());
}

constexpr int kGrowthSteps = 4;
const struct {
    const char* name;
    void (*run)(benchmark::State&);
    int first;
} kGrowthCases[] = {{"clip-exclusions", runClipExclusions, 1000},
                    {"clip-stair", runClipShape<clipStair>, 1000},
                    {"clip-grid", runClipShape<clipGrid>, 1000},
                    {"clip-saves", runClipShape<clipSaves>, 1000},
                    {"clip-region", runClipShape<clipRegion>, 16000},
                    {"wmf-pen-creates", runPenCreates, 8000},
                    {"framed-staircase", runFramedStaircase, 500},
                    {"clip-interleaved", runClipShape<clipInterleaved>, 250},
                    {"clip-interleaved-saves", runClipShape<clipInterleavedSaves>, 250},
                    {"clip-interleaved-regions", runClipShape<clipInterleavedRegions>, 250},
                    {"clip-interleaved-text", runClipShape<clipInterleavedText>, 250}};

std::string growthName(const char* name, int count) {
    return std::string(name) + "/" + std::to_string(count);
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    double time(const std::string& name) const {
        const auto t = times.find(name);
        return t == times.end() ? 0.0 : t->second;
    }

private:
    std::map<std::string, double> times;
};

std::string caseName(const WmfFile& file, const char* who, int wide) {
    return std::string(file.name) + "/" + who + "/" + (wide ? std::to_string(wide) : "own");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);                     // the text records need the font database
    QThreadPool::globalInstance()->setMaxThreadCount(1); // one thread, as the peer runs
    for (const WmfFile& file : wmfFiles())
        for (const int wide : {0, 1024}) {
            benchmark::RegisterBenchmark(caseName(file, "ours", wide).c_str(), runOurs, &file, wide)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(caseName(file, "wmf2gd", wide).c_str(), runWmf2gd, &file,
                                         wide)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(10);
        }
    for (std::size_t file = 0; file < wmfFiles().size(); ++file)
        benchmark::RegisterBenchmark(("rasteriser/" + std::string(wmfFiles()[file].name)).c_str(),
                                     runRasteriser, file)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("gif/decode/640x480", runGifDecode)->Unit(benchmark::kMillisecond);
    for (const auto& growth : kGrowthCases)
        for (int step = 0, count = growth.first; step < kGrowthSteps; ++step, count *= 2)
            benchmark::RegisterBenchmark(growthName(growth.name, count).c_str(), growth.run)
                ->Arg(count)
                ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratios: ours / wmf2gd (less its start-up)\n");
    for (const WmfFile& file : wmfFiles())
        for (const int wide : {0, 1024}) {
            const double ours = reporter.time(caseName(file, "ours", wide));
            const double peer = reporter.time(caseName(file, "wmf2gd", wide));
            std::printf("%-16s %-5s ours %8.3f ms", file.name, wide ? "1024" : "own", ours);
            if (peer > 0)
                std::printf("   wmf2gd %8.3f ms   ratio %6.3fx\n", peer, ours / peer);
            else
                std::printf("   wmf2gd failed on this file\n");
        }
    const double gif = reporter.time("gif/decode/640x480");
    for (const WmfFile& file : wmfFiles()) {
        const double raster = reporter.time("rasteriser/" + std::string(file.name));
        if (raster > 0 && gif > 0)
            std::printf("RenderMetafileImage 640x480 4x4, %s: %.3f ms = %.1f x one 640x480 GIF "
                        "decode (%.3f ms)\n",
                        file.name, raster, raster / gif, gif);
    }
    std::printf("\ngrowth per doubling of the input (2.0 is linear)\n");
    for (const auto& growth : kGrowthCases)
        for (int step = 1, count = growth.first * 2; step < kGrowthSteps; ++step, count *= 2) {
            const double before = reporter.time(growthName(growth.name, count / 2));
            const double after = reporter.time(growthName(growth.name, count));
            if (before > 0 && after > 0)
                std::printf("%-16s %7d -> %7d: %8.3f ms -> %8.3f ms, x %.2f\n", growth.name,
                            count / 2, count, before, after, after / before);
        }
    std::filesystem::remove(gifFile());
    benchmark::Shutdown();
    return 0;
}
