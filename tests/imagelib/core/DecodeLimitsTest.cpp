#include "DecodeLimits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using kpx::DecodeLimits;
using kpx::kDefaultDecodeLimits;

// The library holds sizes, positions and frame counts as signed 16-bit values.
TEST(DecodeLimits, DefaultsStopAtSixteenBitValues) {
    EXPECT_TRUE(kpx::withinSize(kDefaultDecodeLimits, 32767, 32767));
    EXPECT_FALSE(kpx::withinSize(kDefaultDecodeLimits, 32768, 1));
    EXPECT_FALSE(kpx::withinSize(kDefaultDecodeLimits, 1, 65535));
    EXPECT_TRUE(kpx::withinFrame(kDefaultDecodeLimits, 32767, 32767, 1, 1));
    EXPECT_FALSE(kpx::withinFrame(kDefaultDecodeLimits, 0, 32768, 1, 1));
    EXPECT_FALSE(kpx::withinFrame(kDefaultDecodeLimits, 0, 0, 40000, 1));
    EXPECT_TRUE(kpx::withinFrameCount(kDefaultDecodeLimits, 32767));
    EXPECT_FALSE(kpx::withinFrameCount(kDefaultDecodeLimits, 32768));
}

TEST(DecodeLimits, SmallerLimitsAreKept) {
    const DecodeLimits small{.maxWidth = 512, .maxHeight = 256, .maxFrames = 64};
    EXPECT_TRUE(kpx::withinSize(small, 512, 256));
    EXPECT_FALSE(kpx::withinSize(small, 513, 256));
    EXPECT_FALSE(kpx::withinSize(small, 512, 257));
    EXPECT_FALSE(kpx::withinFrameCount(small, 65));
}

// Codes widen as the table fills: the k-th code of a run reads at the width the decoder gives it
// and writes at most k pixels, up to the longest string of a full table.
TEST(DecodeLimits, LzwReachCountsCodesAtTheWidthsTheyReach) {
    struct Case {
        const char* name;
        std::uint64_t bytes;
        int minimumCodeSize;
        std::uint64_t reach;
    };
    const Case cases[] = {
        {"no data", 0, 2, 0},
        // Codes 1 to 3 of 3 bits, 4 to 6 of 4 bits, 21 pixels in 21 bits; the 3 bits left of
        // the 4-bit code 7 count at 7/4 pixel a bit.
        {"3 bytes, code size 2", 3, 2, 26},
        // Code size 1 widens after its first code: 1 + 2 + ... + 5 pixels in 2 + 4 x 3 bits,
        // and the 2 bits left at the 3-bit codes' 5/3 pixel a bit.
        {"2 bytes, code size 1", 2, 1, 18},
        {"one 8-bit code", 1, 7, 1},
        {"no whole 9-bit code", 1, 8, 0},
        // Code size 11 reads 12 bits from the first code: 1 + 2 + ... + 6, and 8 bits of the 7th.
        {"10 bytes, code size 11", 10, 11, 25},
        {"code size 0", 1000, 0, 0},
        {"code size 12", 1000, 12, 0},
        {"4 GiB", std::uint64_t{1} << 32, 8, UINT64_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kpx::lzwReach(c.bytes, c.minimumCodeSize), c.reach) << c.name;

    // A full table (code size 2 fills it within 5,700 bytes) stays in use with 12-bit codes that
    // write at most its longest string, 4095 - 4 pixels: 3 bytes more are two codes more.
    for (const std::uint64_t bytes : {6000, 100000}) {
        EXPECT_EQ(kpx::lzwReach(bytes + 3, 2) - kpx::lzwReach(bytes, 2), 2 * 4091u) << bytes;
        EXPECT_EQ(kpx::lzwReach(bytes + 3, 8) - kpx::lzwReach(bytes, 8), 2 * 3839u) << bytes;
    }
}

// The most pixels any stream of codes can give at a number of bits, searched over every stream
// the decoder reads: runs of codes split by clear codes anywhere (a clear code is read at the
// width of the run it ends), the k-th code of a run at its width writing min(k, longest) pixels,
// a full table kept in use. Indexed by bits.
std::vector<std::uint64_t> bestStreams(int minimumCodeSize, std::size_t maxBits) {
    const int clear = 1 << minimumCodeSize;
    const int longest = 4095 - clear;
    const int full = longest + 1; // the codes of a run from here on are all alike
    std::vector<int> width(static_cast<std::size_t>(full) + 1);
    for (int k = 1, w = minimumCodeSize + 1, next = clear + 2; k <= full; ++k) {
        width[static_cast<std::size_t>(k)] = w;
        if (k >= 2 && next < 4096)
            ++next;
        if (next >= (1 << w) && w < 12)
            ++w;
    }
    // pixels[b % 13][k]: the most pixels of streams of exactly b bits whose next code is the
    // k-th of its run; -1 where no stream is.
    std::vector<std::vector<std::int64_t>> pixels(
        13, std::vector<std::int64_t>(static_cast<std::size_t>(full) + 1, -1));
    pixels[0][1] = 0;
    std::vector<std::uint64_t> best(maxBits + 1, 0);
    std::int64_t bestSoFar = 0;
    for (std::size_t b = 0; b <= maxBits; ++b) {
        auto& at = pixels[b % 13];
        // No run has more codes than the bits hold.
        const int most = std::min(full, static_cast<int>(b) / (minimumCodeSize + 1) + 1);
        for (int k = 1; k <= most; ++k) {
            const std::int64_t here = at[static_cast<std::size_t>(k)];
            if (here < 0)
                continue;
            bestSoFar = std::max(bestSoFar, here);
            const std::size_t after =
                b + static_cast<std::size_t>(width[static_cast<std::size_t>(k)]);
            if (after <= maxBits) {
                auto& then = pixels[after % 13];
                const auto kNext = static_cast<std::size_t>(std::min(k + 1, full));
                then[kNext] = std::max(then[kNext], here + std::min(k, longest));
                then[1] = std::max(then[1], here); // a clear code
            }
            at[static_cast<std::size_t>(k)] = -1;
        }
        best[b] = static_cast<std::uint64_t>(bestSoFar);
    }
    return best;
}

// The reach is never below what the best stream of clear codes and runs gives, and within a few
// percent of it once the data is more than a few bytes.
TEST(DecodeLimits, LzwReachHoldsEveryStreamOfCodes) {
    // Code size 11 fills its table within 3,100 bytes: deferred clears follow.
    const struct {
        int size;
        std::uint64_t bytes;
    } cases[] = {{1, 800}, {2, 800}, {8, 1000}, {11, 4000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const int size = c.size;
        const std::vector<std::uint64_t> best = bestStreams(size, 8 * c.bytes);
        for (std::uint64_t bytes = 0; bytes <= c.bytes; ++bytes) {
            const std::uint64_t reach = kpx::lzwReach(bytes, size);
            ASSERT_GE(reach, best[8 * bytes]) << bytes << " bytes";
            if (bytes >= 100) {
                ASSERT_LE(reach, best[8 * bytes] + best[8 * bytes] / 25) << bytes << " bytes";
            }
        }
    }
}

TEST(DecodeLimits, RunLengthReachIsTwoBytesARun) {
    EXPECT_EQ(kpx::runLengthReach(0, 255), 0u);
    EXPECT_EQ(kpx::runLengthReach(1, 255), 0u);
    EXPECT_EQ(kpx::runLengthReach(10, 255), 1275u);
    EXPECT_EQ(kpx::runLengthReach(11, 63), 315u);
}

// Frames up to 4 megapixels are allocated even without data (the rows not reached are filled);
// a larger frame needs data that could fill it.
TEST(DecodeLimits, LargeFramesNeedDataThatCanFillThem) {
    struct Case {
        const char* name;
        std::uint64_t width, height, reach;
        bool allowed;
    };
    const Case cases[] = {
        {"4 megapixels, no data", 2048, 2048, 0, true},
        {"one row more, no data", 2048, 2049, 0, false},
        {"one row more, data enough", 2048, 2049, 2048 * 2049, true},
        {"one row more, a pixel short", 2048, 2049, 2048 * 2049 - 1, false},
        {"largest frame, no data", 32767, 32767, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kpx::dataCanFill(kDefaultDecodeLimits, c.width, c.height, 8, c.reach), c.allowed)
            << c.name;
}

// The frames of one file share one allowance for data that cannot fill them, and one total;
// a frame refused takes nothing, so a smaller one after it may still fit.
TEST(DecodeLimits, TheFramesOfAFileShareTheirAllowanceAndTotal) {
    const DecodeLimits limits{
        .maxPixelBytes = 1000, .alwaysLoadablePixels = 300, .maxFilePixelBytes = 2000};
    kpx::FileBudget budget(limits);
    struct Frame {
        const char* name;
        std::uint64_t width, height, reach;
        bool taken;
    };
    const Frame frames[] = {
        {"without data, within the allowance", 10, 20, 0, true},
        {"without data, past what is left of it", 10, 11, 0, false},
        {"without data, what is left of it", 10, 10, 0, true},
        {"without data, the allowance used up", 1, 1, 0, false},
        {"with data that fills it", 20, 30, 600, true},
        {"with data that fills it, past the pixel memory of a frame", 40, 30, 1200, false},
        {"with data that fills it, a second time", 20, 30, 600, true},
        {"with data that fills it, past the file's total", 20, 30, 600, false},
        {"with data that fills it, what is left of the total", 20, 10, 200, true},
    };
    for (const Frame& f : frames)
        EXPECT_EQ(budget.take(f.width, f.height, 8, f.reach), f.taken) << f.name;
}

TEST(DecodeLimits, PixelBytesCountPaddedRows) {
    const DecodeLimits limits{.maxPixelBytes = 1000};
    EXPECT_EQ(kpx::framePixelBytes(101, 10, 8), 1040u); // rows of 104 bytes
    EXPECT_TRUE(kpx::dataCanFill(limits, 100, 10, 8, 0));
    EXPECT_FALSE(kpx::dataCanFill(limits, 101, 10, 8, 0));
    EXPECT_TRUE(kpx::dataCanFill(limits, 101, 10, 4, 0));
    // The largest 16-bit frame at 32 bits fits the default pixel memory.
    EXPECT_TRUE(kpx::dataCanFill(kDefaultDecodeLimits, 32767, 32767, 32, std::uint64_t{1} << 40));
}

} // namespace
