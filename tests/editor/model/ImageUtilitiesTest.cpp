/*
 * Tests for the image helpers. Most tests make an image through the KPX calls, write its bits
 * directly and read them back, either by raw offsets or through pixelAt, and delete each handle by
 * hand. A zero handle is what every failing creation or conversion is expected to return. The last
 * test runs a table of cases through TransparentIndicesOf, each on a fresh image held by
 * ScopedImage.
 */
#include "ImageUtilities.h"

#include "ImageCreation.h"
#include "TestSupport.h"
#include "TransparentEntries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

TEST(FileExists, OpensForReading) {
    kfm::test::TempDir dir;
    const std::string path = dir.file("present.txt");
    std::ofstream(path) << "x";
    EXPECT_EQ(FileExists(path.c_str()), 1);
    EXPECT_EQ(FileExists(dir.file("absent.txt").c_str()), 0);
    // An empty path and a null pointer both count as absent rather than failing.
    EXPECT_EQ(FileExists(""), 0);
    EXPECT_EQ(FileExists(nullptr), 0);
}

TEST(CreateSolidImage, GreyPaletteAndUniformIndex) {
    const KpxHandle image = CreateSolidImage(5, 3, 200);
    ASSERT_NE(image, 0);
    EXPECT_EQ(KPXbpp(image), 8);
    EXPECT_EQ(KPXWidth(image), 5);
    EXPECT_EQ(KPXHeight(image), 3);
    const RGBQUAD* colors = KPXGetBitmapInfoHeader(image)->bmiColors;
    for (int i : {0, 1, 128, 255}) {
        EXPECT_EQ(colors[i].rgbRed, i);
        EXPECT_EQ(colors[i].rgbGreen, i);
        EXPECT_EQ(colors[i].rgbBlue, i);
    }
    // The rows are indexed by the scan width, not the image width, so any padding bytes past the
    // five pixels of a row are skipped; because every pixel holds the same index, the row order
    // does not matter here.
    const std::uint8_t* bits = KPXGetBits(image);
    const int scan = KPXGetScanBytes(image);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(bits[y * scan + x], 200);
    KPXDeleteImage(image);
}

TEST(CreateSolidImage, RejectsBadArguments) {
    // Zero width, negative height, and an index outside 0..255 each make no image.
    EXPECT_EQ(CreateSolidImage(0, 3, 0), 0);
    EXPECT_EQ(CreateSolidImage(3, -1, 0), 0);
    EXPECT_EQ(CreateSolidImage(3, 3, 256), 0);
    EXPECT_EQ(CreateSolidImage(3, 3, -1), 0);
}

namespace {

// Pixel (x, y), counted from the top, of an 8- or 24-bit image: the index, or the blue byte.
int pixelAt(KpxHandle image, int x, int y) {
    // Rows are stored bottom-up, so y counts from the top by reading row height-1-y. For 1 bit per
    // pixel the leftmost pixel is the high bit; for example, x = 10 reads byte 1, bit 5.
    const int bpp = KPXbpp(image);
    const std::uint8_t* row =
        KPXGetBits(image) +
        static_cast<std::size_t>(KPXHeight(image) - 1 - y) * KPXGetScanBytes(image);
    if (bpp == 1)
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    return bpp == 8 ? row[x] : row[3 * x];
}

TEST(ImageUtilities, DrawImageInRectPlacesTheSourceAtItsOwnSize) {
    const KpxHandle target = KPXCreateImage(6, 5, 24);
    const KpxHandle source = KPXCreateImage(2, 2, 24);
    std::memset(KPXGetBits(source), 0xC8, KPXSizeImage(source));
    // A 2 x 2 source at (3, 1) covers x 3..4 and y 1..2, so (4, 2) is inside it and (2, 1) and (5,
    // 3) are not. Those outside pixels are expected to keep the 0 of a newly created target.
    DrawImageInRect(source, target, 3, 1);
    EXPECT_EQ(pixelAt(target, 3, 1), 0xC8);
    EXPECT_EQ(pixelAt(target, 4, 2), 0xC8);
    EXPECT_EQ(pixelAt(target, 2, 1), 0);
    EXPECT_EQ(pixelAt(target, 5, 3), 0);
    // Stretching over the whole 6 x 5 target reaches both corners.
    DrawImageStretched(source, target, 0, 0, 6, 5);
    EXPECT_EQ(pixelAt(target, 0, 0), 0xC8);
    EXPECT_EQ(pixelAt(target, 5, 4), 0xC8);
    KPXDeleteImage(source);
    KPXDeleteImage(target);
}

TEST(ImageUtilities, ThresholdMaskMarksLevelsAtOrAboveTheThreshold) {
    const KpxHandle grey = CreateSolidImage(4, 1, 0);
    std::uint8_t* bits = KPXGetBits(grey);
    bits[0] = 10;
    bits[1] = 99;
    bits[2] = 100;
    bits[3] = 250;
    // With a threshold of 100, level 99 gives 0 and level 100 gives 1, so the comparison includes
    // the threshold itself.
    const KpxHandle mask = CreateThresholdMask(grey, 100);
    ASSERT_NE(mask, 0);
    EXPECT_EQ(KPXbpp(mask), 1);
    EXPECT_EQ(pixelAt(mask, 0, 0), 0);
    EXPECT_EQ(pixelAt(mask, 1, 0), 0);
    EXPECT_EQ(pixelAt(mask, 2, 0), 1);
    EXPECT_EQ(pixelAt(mask, 3, 0), 1);
    KPXDeleteImage(mask);
    const KpxHandle deep = KPXCreateImage(2, 2, 24);
    // A 24-bit source makes no mask.
    EXPECT_EQ(CreateThresholdMask(deep, 1), 0) << "only 8-bit images";
    KPXDeleteImage(deep);
    KPXDeleteImage(grey);
}

TEST(ImageUtilities, HighestGreyLevelIgnoresEntryZero) {
    const KpxHandle grey = CreateSolidImage(3, 1, 0);
    // When every pixel is index 0, the result is 0.
    EXPECT_EQ(GetHighestGreyLevel(grey), 0);
    KPXGetBits(grey)[1] = 77;
    KPXGetBits(grey)[2] = 12;
    EXPECT_EQ(GetHighestGreyLevel(grey), 77);
    KPXDeleteImage(grey);
}

} // namespace

// The indices that decide an 8-bit picture's transparency, and the pictures whose mask must be
// asked for instead.
TEST(ImageUtilities, TransparentIndicesOnlyWhereIndicesAloneDecide) {
    // These entries name a palette index, while kRedColour names a colour. Any colour entry makes
    // the result empty, even alongside an index entry.
    constexpr KpxTransparentEntry kIndex3{0, 0, 3, 0, kKpxTransparentIndex, 0, 0};
    constexpr KpxTransparentEntry kIndex200{0, 0, 200, 0, kKpxTransparentIndex, 0, 0};
    constexpr KpxTransparentEntry kRedColour{255, 0, 0, 0, kKpxTransparentColor, 0, 0};
    struct Case {
        const char* name;
        int depth;
        std::vector<KpxTransparentEntry> entries;
        bool turned;
        bool explicitImage;
        std::optional<std::vector<int>> expected; // the marked indices, or none
    };
    const Case cases[] = {
        {"no list", 8, {}, false, false, std::vector<int>{}},
        {"one index", 8, {kIndex3}, false, false, std::vector<int>{3}},
        {"two indices", 8, {kIndex3, kIndex200}, false, false, std::vector<int>{3, 200}},
        {"a colour entry", 8, {kIndex3, kRedColour}, false, false, std::nullopt},
        {"turned", 8, {kIndex3}, true, false, std::nullopt},
        {"explicit image", 8, {kIndex3}, false, true, std::nullopt},
        {"24 bits", 24, {}, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedImage image(KPXCreateImage(4, 2, c.depth));
        const KpxHandle alpha = c.explicitImage ? KPXCreateImage(4, 2, 8) : 0; // the image's own
        if (!c.entries.empty())
            KPXSetImageTransparent(image.get(), c.entries.data(),
                                   static_cast<int>(c.entries.size()));
        if (c.turned)
            KPXSetImageRotateAngle(image.get(), 90);
        if (alpha)
            KPXSetImageTransparentEx(image.get(), alpha);
        // The result is either nothing, when the indices alone cannot decide, or 256 flags, one
        // per palette index.
        const auto indices = TransparentIndicesOf(image.get());
        ASSERT_EQ(indices.has_value(), c.expected.has_value());
        if (!indices)
            continue;
        // The marked indices are gathered in ascending order so they can be compared with the
        // expected list.
        std::vector<int> marked;
        for (int i = 0; i < 256; ++i)
            if ((*indices)[static_cast<std::size_t>(i)])
                marked.push_back(i);
        EXPECT_EQ(marked, *c.expected);
    }
}
