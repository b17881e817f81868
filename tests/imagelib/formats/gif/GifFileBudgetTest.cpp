// A file of many frames is held as a whole to what one picture is held to: the frames whose data
// cannot fill them share one allowance, so hundreds of large frames without image data in a few
// kilobytes load only as many as the allowance holds, leave the others out (and say so), and
// take a heap of a few megabytes. Whether data can fill its frame is judged by the most its LZW
// codes can give at the widths they reach, so frames of a few hundred bytes of codes each count
// against the allowance too. Frames whose data can fill them are not held back.

#include "Bitra5.h"
#include "Bitra5Testing.h"
#include "CodecContext.h"
#include "FormatId.h"
#include "GifLzw.h"
#include "GifTestFiles.h"
#include "HeapPeak.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

namespace gif = kfm::test::gif;

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

// frames images of width x height on an 8-bit screen, each with a graphic control block and
// image data of its code size alone (no code at all).
gif::Bytes framesWithoutData(int frames, int width, int height) {
    gif::Bytes out = gif::header(width, height, 8);
    for (int i = 0; i < frames; ++i) {
        gif::graphicControl(out, 0x04, 10, 0);
        gif::descriptor(out, 0, 0, width, height, 0);
        out.push_back(8);
        out.push_back(0);
    }
    out.push_back(0x3B);
    return out;
}

// frames flat images of width x height, each with data that fills it.
gif::Bytes framesWithData(int frames, int width, int height) {
    gif::Bytes out = gif::header(width, height, 8);
    const std::vector<std::uint8_t> flat = gif::indexImage(width, height, 8, gif::Content::Flat);
    for (int i = 0; i < frames; ++i) {
        gif::descriptor(out, 0, 0, width, height, 0);
        kpx::gif::encodeLzwImage(flat, width, height, 8, kpx::gif::RowOrder::Sequential, out);
    }
    out.push_back(0x3B);
    return out;
}

// frames images of width x height at a code size, each with image data of a clear code and
// `bytes` random bytes after it: codes the decoder reads, far too few to fill the frame.
gif::Bytes framesOfRandomCodes(int frames, int width, int height, int codeSize, std::size_t bytes) {
    gif::Bytes out = gif::header(width, height, codeSize);
    std::mt19937 random(7);
    const int clear = 1 << codeSize;
    const int clearBits = (1 << (codeSize + 1)) - 1;
    for (int i = 0; i < frames; ++i) {
        gif::descriptor(out, 0, 0, width, height, 0);
        out.push_back(static_cast<std::uint8_t>(codeSize));
        std::string data(bytes, '\0');
        for (char& c : data)
            c = static_cast<char>(random());
        data[0] = static_cast<char>((data[0] & ~clearBits) | clear);
        gif::subBlocks(out, data);
    }
    out.push_back(0x3B);
    return out;
}

struct Loaded {
    int frames = 0;
    KpxFramesLoadReport report;
    std::int64_t peak = 0;
};

Loaded loadAll(const std::string& path) {
    Loaded loaded;
    const kfm::test::HeapPeak peak;
    const KpxHandle chain = KPXLoadImageFramesOffset(path.c_str(), 0, nullptr, nullptr);
    loaded.peak = peak.bytes();
    loaded.report = KPXGetFramesLoadReport();
    loaded.frames = chain > 0 ? KPXGetImageFramesNum(chain) : 0;
    if (chain > 0)
        KPXDeleteImage(chain);
    return loaded;
}

TEST(GifFileBudget, LargeFramesWithoutDataShareOneAllowance) {
    const kfm::test::TempDir dir;
    const struct {
        int frames, width, height;
        int loaded; // 4 megapixels of frames without data in all
    } cases[] = {{440, 2048, 2048, 1}, {600, 2048, 2048, 1}, {40, 1024, 1024, 4}, {3, 64, 64, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames of " + std::to_string(c.width));
        const std::string path = dir.file("frames.gif");
        const gif::Bytes file = framesWithoutData(c.frames, c.width, c.height);
        EXPECT_LT(file.size(), 16000u);
        kfm::test::writeFileBytes(path, file);
        const Loaded loaded = loadAll(path);
        EXPECT_EQ(loaded.frames, c.loaded);
        EXPECT_EQ(loaded.report.imagesInFile, c.frames);
        ASSERT_EQ(loaded.report.lostImages.size(), static_cast<std::size_t>(c.frames - c.loaded));
        if (c.loaded < c.frames)
            EXPECT_EQ(loaded.report.lostImages.front(), c.loaded);
        // The frames loaded are filled with the background: decoded only in part.
        EXPECT_EQ(loaded.report.damagedFrames.size(), static_cast<std::size_t>(c.loaded));
        // The counter sees the frames that were loaded, and little more.
        EXPECT_GE(loaded.peak, std::int64_t{c.loaded} * c.width * c.height);
        EXPECT_LT(loaded.peak, 32 * kMiB);
    }
}

// Two hundred frames of 2048 x 2048, each a clear code and 1,100 random bytes (a file of 226 KB):
// such codes give at most half a megapixel a frame, so the frames share the allowance for data
// that cannot fill them. The load keeps one, decoded in part, and says which it left out; the
// save and the load of what it wrote stay within a few megabytes as well.
TEST(GifFileBudget, FramesOfShortCodesShareOneAllowance) {
    const kfm::test::TempDir dir;
    for (const int codeSize : {2, 5, 8}) {
        SCOPED_TRACE(codeSize);
        const std::string path = dir.file("codes.gif");
        const gif::Bytes file = framesOfRandomCodes(200, 2048, 2048, codeSize, 1100);
        EXPECT_LT(file.size(), 230000u);
        kfm::test::writeFileBytes(path, file);

        const std::string saved = dir.file("saved.gif");
        const kfm::test::HeapPeak peak;
        const KpxHandle chain = KPXLoadImageFramesOffset(path.c_str(), 0, nullptr, nullptr);
        const KpxFramesLoadReport report = KPXGetFramesLoadReport();
        ASSERT_GT(chain, 0);
        EXPECT_EQ(KPXGetImageFramesNum(chain), 1);
        EXPECT_EQ(report.imagesInFile, 200);
        EXPECT_EQ(report.lostImages.size(), 199u);
        EXPECT_EQ(report.damagedFrames, std::vector<std::int32_t>{0});
        EXPECT_EQ(KPXSaveImageFrames(chain, saved.c_str(), formatNumber(FormatId::Gif), 0, 0,
                                     nullptr, nullptr),
                  1);
        KPXDeleteImage(chain);
        const Loaded reloaded = loadAll(saved);
        EXPECT_LT(peak.bytes(), 32 * kMiB);
        EXPECT_EQ(reloaded.frames, 1);
        EXPECT_TRUE(reloaded.report.complete());
    }
}

// One frame of 8192 x 8192 with 7,800 bytes of codes cannot be filled by them (at most 21
// megapixels) and is larger than what loads without data that could fill it: it is refused
// before its picture is made.
TEST(GifFileBudget, ALargeFrameOfShortCodesIsRefused) {
    const kfm::test::TempDir dir;
    const std::string path = dir.file("large.gif");
    kfm::test::writeFileBytes(path, framesOfRandomCodes(1, 8192, 8192, 2, 7800));
    const Loaded loaded = loadAll(path);
    EXPECT_EQ(loaded.frames, 0);
    EXPECT_LT(loaded.peak, 4 * kMiB);
}

TEST(GifFileBudget, FramesWhoseDataFillsThemAreNotHeldBack) {
    const kfm::test::TempDir dir;
    const std::string path = dir.file("filled.gif");
    // 24 megapixels in all, from a file of some kilobytes.
    kfm::test::writeFileBytes(path, framesWithData(24, 1024, 1024));
    const Loaded loaded = loadAll(path);
    EXPECT_EQ(loaded.frames, 24);
    EXPECT_TRUE(loaded.report.complete());
}

// A single frame of a file loads exactly when it would in a load of all its frames.
TEST(GifFileBudget, ASingleFrameLoadsAsInALoadOfAll) {
    const kfm::test::TempDir dir;
    const std::string path = dir.file("frames.gif");
    kfm::test::writeFileBytes(path, framesWithoutData(6, 1024, 1024));
    for (int frame = 0; frame < 6; ++frame) {
        KpxCodecContext context;
        const KpxHandle image =
            KpxLoadImageCore(nullptr, path.c_str(), 0, frame, &context, -1, nullptr);
        EXPECT_EQ(image > 0, frame < 4) << frame;
        if (image > 0)
            KPXDeleteImage(image);
    }
}

} // namespace
