/*
 * Checks the transparency entries an image holds (at most ten are stored, lists are shared between
 * images and copied), the 1-bit masks built from index, colour and region entries, the cached
 * combined mask and masks attached to an image, and the index, colour, chessboard and alpha fills.
 * The helpers at the top build entries and count mask pixels. Flood fills are compared with a
 * plain breadth-first reference fill, and the global read counter the library exposes for tests
 * bounds how many pixel reads each fill makes.
 */
#include "Transparency.h"
#include "FloodFill.h"
#include "ImageFill.h"
#include "PixelHelpers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

using kfm::test::maskAt;
using kfm::test::OwnedImage;

namespace {

// Entries are filled in the order red, green, blue, tolerance, mode, then the two seed
// coordinates; colour entries leave the seed at 0.
KpxTransparentEntry colourEntry(int r, int g, int b, int tolerance) {
    return {r, g, b, tolerance, kKpxTransparentColor, 0, 0};
}
// An index entry carries the palette index in the blue field, which is where the tests read it
// back from the stored list.
KpxTransparentEntry indexEntry(int index) {
    return {0, 0, index, 0, kKpxTransparentIndex, 0, 0};
}
// A region entry carries the seed colour, the tolerance and the seed pixel (x, y) the fill starts
// from.
KpxTransparentEntry regionEntry(int r, int g, int b, int tolerance, int x, int y) {
    return {r, g, b, tolerance, kKpxTransparentRegion, x, y};
}

// Reads each pixel through maskAt, which locks the mask once per pixel, so this is meant for small
// masks.
int maskCount(KpxHandle mask) {
    int n = 0;
    for (int y = 0; y < KPXHeight(mask); ++y)
        for (int x = 0; x < KPXWidth(mask); ++x)
            n += maskAt(mask, x, y);
    return n;
}

// Reads the image's maskImage field under a read lock: the handle of the cached or attached mask,
// 0 when there is none.
std::int32_t cachedMask(KpxHandle image) {
    kpx::ImageLock r(image, kKpxRead);
    return r->maskImage;
}

} // namespace

TEST(TransparencyList, SettingTheSameListKeepsItAndDropsTheCachedMask) {
    OwnedImage image(KPXCreateImage(4, 4, 8));
    const KpxTransparentEntry list[2] = {indexEntry(3), colourEntry(1, 2, 3, 4)};
    // Building the combined image fills the cache, so the check below sees a non-zero handle.
    ASSERT_EQ(KPXSetImageTransparent(image, list, 2), 1);
    OwnedImage first(KPXGetImageTransparentImage(image));
    ASSERT_NE(first.get(), 0);
    EXPECT_NE(cachedMask(image), 0);

    // Setting the identical list again still returns 1 and drops the cached mask, while the stored
    // entries stay readable.
    ASSERT_EQ(KPXSetImageTransparent(image, list, 2), 1);
    EXPECT_EQ(cachedMask(image), 0);
    int count = 0;
    const KpxTransparentEntry* stored = KPXGetImageTransparentData(image, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(stored[0].blue, 3);
    EXPECT_EQ(stored[1].tolerance, 4);
    // After the cache is dropped the mask can be built again from the same entries.
    OwnedImage again(KPXGetImageTransparentImage(image));
    EXPECT_NE(again.get(), 0);
}

TEST(TransparencyList, CountsAndSeeds) {
    OwnedImage image(KPXCreateImage(4, 4, 24));
    // Eleven entries with red 0 to 10, one more than the list keeps.
    std::vector<KpxTransparentEntry> eleven(11, colourEntry(0, 0, 0, 0));
    for (int i = 0; i < 11; ++i)
        eleven[i].red = i;
    ASSERT_EQ(KPXSetImageTransparent(image, eleven.data(), 11), 1);
    int count = 0;
    const KpxTransparentEntry* stored = KPXGetImageTransparentData(image, &count);
    // Only the first ten are stored, so the last one kept has red 9.
    EXPECT_EQ(count, 10);
    EXPECT_EQ(stored[9].red, 9);

    // A negative count is refused with 0, and the stored list is left as it was.
    EXPECT_EQ(KPXSetImageTransparent(image, eleven.data(), -1), 0);
    EXPECT_NE(KPXGetImageTransparentData(image, &count), nullptr);
    EXPECT_EQ(count, 10);

    KpxTransparentEntry region = regionEntry(0, 0, 0, 0, 1, 1);
    ASSERT_EQ(KPXSetImageTransparent(image, &region, 1), 1);
    // A list that differs only in the seed of its region entry is stored anew, so the stored seedX
    // follows the change to 3.
    region.seedX = 3;
    ASSERT_EQ(KPXSetImageTransparent(image, &region, 1), 1);
    EXPECT_EQ(KPXGetImageTransparentData(image, &count)->seedX, 3);

    // A null list clears the stored one whatever count is given: the data is null and the count 0.
    ASSERT_EQ(KPXSetImageTransparent(image, nullptr, 5), 1);
    EXPECT_EQ(KPXGetImageTransparentData(image, &count), nullptr);
    EXPECT_EQ(count, 0);
}

// A copy of an image has a list of its own: changing or clearing one list leaves the other, and
// a list set shorter after a longer one reads zeroed entries past its count.
TEST(TransparencyList, CopiesKeepTheirOwnList) {
    OwnedImage image(KPXCreateImage(4, 4, 8));
    const KpxTransparentEntry two[2] = {indexEntry(3), indexEntry(5)};
    ASSERT_EQ(KPXSetImageTransparent(image, two, 2), 1);
    // The copy is given its own two entries from the source image.
    OwnedImage copy(KPXCreateImageFrom(image, 0));
    ASSERT_NE(copy.get(), 0);
    // An image made from one that has no list has none either; the temporary source is deleted at
    // the end of this full expression.
    OwnedImage bare(KPXCreateImageFrom(OwnedImage(KPXCreateImage(2, 2, 8)).get(), 0));

    const KpxTransparentEntry one = indexEntry(7);
    ASSERT_EQ(KPXSetImageTransparent(image, &one, 1), 1);
    int count = 0;
    const KpxTransparentEntry* copied = KPXGetImageTransparentData(copy, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(copied[0].blue, 3);
    EXPECT_EQ(copied[1].blue, 5);
    const KpxTransparentEntry* changed = KPXGetImageTransparentData(image, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(changed[0].blue, 7);
    // Index 1 is read past a count of 1: after the shorter list replaced the two entries, the slot
    // beyond it holds zeros.
    EXPECT_EQ(changed[1].blue, 0);
    EXPECT_EQ(changed[1].mode, 0);

    // Clearing the source's list leaves the copy still holding two entries.
    ASSERT_EQ(KPXSetImageTransparent(image, nullptr, 0), 1);
    EXPECT_NE(KPXGetImageTransparentData(copy, &count), nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(KPXGetImageTransparentData(bare, &count), nullptr);
    EXPECT_EQ(KPXIsImageTransparent(bare), 0);
}

// Images given the same entries one after another share one list; a change to one image's list,
// or a crop that moves the region seeds of its own, leaves the others' as they were.
TEST(TransparencyList, ImagesGivenTheSameEntriesInTurnShareOneList) {
    OwnedImage a(KPXCreateImage(6, 6, 8));
    OwnedImage b(KPXCreateImage(6, 6, 8));
    const KpxTransparentEntry entries[2] = {indexEntry(4), regionEntry(0, 0, 0, 0, 3, 3)};
    ASSERT_EQ(KPXSetImageTransparent(a, entries, 2), 1);
    ASSERT_EQ(KPXSetImageTransparent(b, entries, 2), 1);
    int count = 0;
    // Both calls return the same pointer, so the two images hold one stored list.
    EXPECT_EQ(KPXGetImageTransparentData(a, &count), KPXGetImageTransparentData(b, &count));

    // The crop starts at x 1, so the region seed at x 3 becomes x 2 in the crop only; a and b
    // still read 3.
    OwnedImage crop(KPXCropImageEx(a, 1, 1, 4, 4, 1));
    ASSERT_NE(crop.get(), 0);
    EXPECT_EQ(KPXGetImageTransparentData(crop, &count)[1].seedX, 2);
    EXPECT_EQ(KPXGetImageTransparentData(a, &count)[1].seedX, 3);
    EXPECT_EQ(KPXGetImageTransparentData(b, &count)[1].seedX, 3);

    const KpxTransparentEntry other = indexEntry(9);
    // Writing a new list into a gives a list of its own, and b keeps its two entries.
    ASSERT_EQ(KPXSetImageTransparent(a, &other, 1), 1);
    const KpxTransparentEntry* kept = KPXGetImageTransparentData(b, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(kept[0].blue, 4);
    EXPECT_EQ(kept[1].mode, kKpxTransparentRegion);
    EXPECT_EQ(KPXGetImageTransparentData(a, &count)[0].blue, 9);
}

// Converted frames take turns between a few lists (each its own transparent index): images given
// a list made a few images before share it too, and writing one image's list leaves the others.
TEST(TransparencyList, ImagesGivenListsInTurnShareThem) {
    // A std::vector would have to move its elements as it grows, which the deleted copy of
    // OwnedImage rules out; a deque grown at its back needs no such move.
    std::deque<OwnedImage> images; // the images stay where they are made
    for (int i = 0; i < 6; ++i) {
        images.emplace_back(KPXCreateImage(4, 4, 8));
        // The indices run 0, 1, 2, 0, 1, 2, so image i and image i + 3 get the same entry.
        const KpxTransparentEntry entry = indexEntry(i % 3);
        ASSERT_EQ(KPXSetImageTransparent(images.back(), &entry, 1), 1);
    }
    int count = 0;
    // Each of the last three images holds the same list pointer as the image three before it.
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(KPXGetImageTransparentData(images[static_cast<std::size_t>(i)], &count),
                  KPXGetImageTransparentData(images[static_cast<std::size_t>(i - 3)], &count));

    const KpxTransparentEntry other = indexEntry(7);
    // Rewriting image 1 leaves image 4, which shared its list, still reading index 1.
    ASSERT_EQ(KPXSetImageTransparent(images[1], &other, 1), 1);
    EXPECT_EQ(KPXGetImageTransparentData(images[1], &count)[0].blue, 7);
    EXPECT_EQ(KPXGetImageTransparentData(images[4], &count)[0].blue, 1);
}

// Handle 0 and handle 12345 are refused by every call with 0 or null, and the count out-parameter
// is set to 0.
TEST(TransparencyList, BadHandlesGiveZero) {
    const KpxTransparentEntry e = indexEntry(1);
    int count = 7;
    EXPECT_EQ(KPXSetImageTransparent(0, &e, 1), 0);
    EXPECT_EQ(KPXSetImageTransparent(12345, &e, 1), 0);
    EXPECT_EQ(KPXGetImageTransparentData(0, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(KPXIsImageTransparent(0), 0);
    EXPECT_EQ(KPXCreateMaskImageFrom(0, &e, 1), 0);
    EXPECT_EQ(KPXGetImageTransparentImage(0), 0);
    EXPECT_EQ(KPXSetImageTransparentMask(0, 0), 0);
    EXPECT_EQ(KPXClearTemporaryImages(0), 0);
    EXPECT_EQ(KPXCreateMaskCombine(0, 0, 0), 0);
    EXPECT_EQ(KPXCreateMaskCombineEx(0, 0), 0);
    EXPECT_EQ(KPXFloodFillMask(0, nullptr), 0);
    EXPECT_EQ(KPXFillImageByIndexColor(0, 1), 0);
    EXPECT_EQ(KPXFillImageByChessBoard(0, 1, 1, 0, 0, 0, 0), 0);
}

TEST(TransparencyMask, ColourEntriesHonourTheTolerance) {
    // In this picture (0,0) and (2,1) have the exact colour (10,20,30), (1,1) is one step off in
    // red, and the rest are grey 100.
    OwnedImage image(KPXCreateImage(3, 2, 24));
    kfm::test::fillColor(image, RGB(100, 100, 100));
    kfm::test::setColor(image, 0, 0, RGB(10, 20, 30));
    kfm::test::setColor(image, 2, 1, RGB(10, 20, 30));
    kfm::test::setColor(image, 1, 1, RGB(11, 20, 30));

    const KpxTransparentEntry exact = colourEntry(10, 20, 30, 0);
    // Tolerance 0 marks only the two exact pixels, so (1,1) stays clear; the mask has 1 bit per
    // pixel.
    OwnedImage m0(KPXCreateMaskImageFrom(image, &exact, 1));
    ASSERT_NE(m0.get(), 0);
    EXPECT_EQ(KPXbpp(m0), 1);
    EXPECT_TRUE(maskAt(m0, 0, 0));
    EXPECT_TRUE(maskAt(m0, 2, 1));
    EXPECT_EQ(maskCount(m0), 2);

    // Tolerance 255 also reaches the grey pixels, so all 6 are marked.
    const KpxTransparentEntry all = colourEntry(10, 20, 30, 255);
    OwnedImage m255(KPXCreateMaskImageFrom(image, &all, 1));
    EXPECT_EQ(maskCount(m255), 6);

    // An index entry on a 24-bit image marks nothing, yet a mask is still made.
    const KpxTransparentEntry none = indexEntry(0);
    OwnedImage m24(KPXCreateMaskImageFrom(image, &none, 1));
    EXPECT_EQ(maskCount(m24), 0);
    // A count of 0 builds no mask.
    EXPECT_EQ(KPXCreateMaskImageFrom(image, &exact, 0), 0);
}

TEST(TransparencyMask, IndexAndColourEntriesOnPaletteImagesAreCombined) {
    // A 4-bit row with index 3 at pixel 1 and index 7, coloured (1,2,3), at pixel 4; every other
    // pixel is index 0.
    OwnedImage image(KPXCreateImage(5, 1, 4));
    kfm::test::setPaletteEntry(image, 7, RGB(1, 2, 3));
    for (int x = 0; x < 5; ++x)
        kfm::test::setIndex(image, x, 0, x == 1 ? 3 : (x == 4 ? 7 : 0));
    // The index entry marks pixel 1 and the colour entry marks pixel 4 through its palette colour;
    // the mask holds both, 2 pixels in all.
    const KpxTransparentEntry list[2] = {indexEntry(3), colourEntry(1, 2, 3, 0)};
    OwnedImage mask(KPXCreateMaskImageFrom(image, list, 2));
    ASSERT_NE(mask.get(), 0);
    EXPECT_TRUE(maskAt(mask, 1, 0));
    EXPECT_TRUE(maskAt(mask, 4, 0));
    EXPECT_EQ(maskCount(mask), 2);
}

TEST(TransparencyMask, RegionEntryMarksTheConnectedArea) {
    OwnedImage image(KPXCreateImage(4, 4, 24));
    kfm::test::fillColor(image, RGB(0, 0, 0));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            kfm::test::setColor(image, x, y, RGB(255, 0, 0));
    kfm::test::setColor(image, 3, 3, RGB(255, 0, 0));
    // The red 2 x 2 block at the top left joins the seed at (0,0); the red pixel at (3,3) touches
    // it nowhere, so only 4 pixels are marked.
    const KpxTransparentEntry region = regionEntry(255, 0, 0, 0, 0, 0);
    OwnedImage mask(KPXCreateMaskImageFrom(image, &region, 1));
    ASSERT_NE(mask.get(), 0);
    EXPECT_EQ(maskCount(mask), 4);
    EXPECT_FALSE(maskAt(mask, 3, 3));
}

TEST(TransparencyImage, CombinedImageIsAReferenceThatLeavesTheMaskInPlace) {
    OwnedImage image(KPXCreateImage(4, 4, 8));
    // Without a list or mask there is no combined image, and the image does not count as
    // transparent.
    EXPECT_EQ(KPXGetImageTransparentImage(image), 0);
    EXPECT_EQ(KPXIsImageTransparent(image), 0);

    // Index 0 matches every pixel of a newly made 8-bit image, so the mask below counts all 16.
    const KpxTransparentEntry e = indexEntry(0);
    KPXSetImageTransparent(image, &e, 1);
    EXPECT_EQ(KPXIsImageTransparent(image), 1);
    const KpxHandle combined = KPXGetImageTransparentImage(image);
    ASSERT_NE(combined, 0);
    // The combined image returned is the cached mask handle itself.
    EXPECT_EQ(combined, cachedMask(image));
    EXPECT_EQ(maskCount(combined), 16);
    // Deleting that returned handle leaves the cached mask alive: it is still a 1-bit image
    // afterwards.
    KPXDeleteImage(combined);
    EXPECT_EQ(KPXbpp(static_cast<KpxHandle>(cachedMask(image))), 1);

    KPXSetImageTransparent(image, nullptr, 0);
    OwnedImage ex(KPXCreateImage(4, 4, 8));
    // KPXSetImageTransparentEx takes the handle over, so ex releases it and deletes nothing at
    // scope end.
    ASSERT_EQ(KPXSetImageTransparentEx(image, ex.release()), 1);
    EXPECT_EQ(KPXIsImageTransparent(image), 1);
    const KpxHandle stored = KPXGetImageTransparentImageEx(image);
    // Once an Ex image is set, the combined image is that stored image; viaEx owns the reference
    // it returns.
    OwnedImage viaEx(KPXGetImageTransparentImage(image));
    EXPECT_EQ(viaEx.get(), stored);
}

TEST(TransparencyImage, AttachedMaskMustHaveOneOrEightBits) {
    OwnedImage image(KPXCreateImage(4, 4, 24));
    // The new 1-bit mask is passed straight in with no owner in the test, and the image keeps it
    // as its mask.
    ASSERT_EQ(KPXSetImageTransparentMask(image, KPXCreateImage(4, 4, 1)), 1);
    const std::int32_t attached = cachedMask(image);
    EXPECT_EQ(KPXIsImageTransparent(image), 1);
    // Attaching the handle that is already attached returns 1 and keeps it in place.
    EXPECT_EQ(KPXSetImageTransparentMask(image, static_cast<KpxHandle>(attached)), 1);
    EXPECT_EQ(cachedMask(image), attached);

    OwnedImage wrong(KPXCreateImage(4, 4, 4));
    // A 4-bit mask is refused, yet the mask attached before is dropped: cachedMask is 0 and the
    // old handle reads width 0, while the refused image stays intact.
    EXPECT_EQ(KPXSetImageTransparentMask(image, wrong), 0);
    EXPECT_EQ(cachedMask(image), 0);
    EXPECT_EQ(KPXWidth(static_cast<KpxHandle>(attached)), 0);
    EXPECT_EQ(KPXWidth(wrong), 4);

    ASSERT_EQ(KPXSetImageTransparentMask(image, KPXCreateImage(4, 4, 8)), 1);
    // Clearing the temporary images drops the attached 8-bit mask too.
    EXPECT_EQ(KPXClearTemporaryImages(image), 1);
    EXPECT_EQ(cachedMask(image), 0);
}

TEST(TransparencyImage, RotateAngleCountsAsTransparent) {
    OwnedImage image(KPXCreateImage(2, 2, 24));
    {
        kpx::ImageLock r(image, kKpxWrite);
        // Only the rotate angle is set, with no list or mask, and that alone makes the image count
        // as transparent.
        r->rotateAngle = 30;
    }
    EXPECT_EQ(KPXIsImageTransparent(image), 1);
}

TEST(TransparencyImage, MaskCombineTakesTheFirstPresentHandle) {
    OwnedImage a(KPXCreateImage(2, 2, 1));
    // With the first and last arguments 0 the handle of a comes back; deleting what was returned
    // leaves a alive, still 2 wide.
    const KpxHandle ref = KPXCreateTranspCombine(0, a, 0);
    EXPECT_EQ(ref, a.get());
    KPXDeleteImage(ref);
    EXPECT_EQ(KPXWidth(a), 2);
}

TEST(TransparencyImage, MaskCombineExOrsEveryPixelOfOddWidths) {
    // Width 13 ends in a partial byte at 1 bit, so pixel 12 checks the last bits of each row.
    OwnedImage a(KPXCreateImage(13, 2, 1));
    OwnedImage b(KPXCreateImage(13, 2, 1));
    kfm::test::setIndex(a, 12, 0, 1);
    kfm::test::setIndex(b, 12, 1, 1);
    kfm::test::setIndex(b, 0, 0, 1);
    // A pixel set in either mask is set in the result, 3 pixels in all.
    OwnedImage both(KPXCreateMaskCombineEx(a, b));
    ASSERT_NE(both.get(), 0);
    EXPECT_TRUE(maskAt(both, 12, 0));
    EXPECT_TRUE(maskAt(both, 12, 1));
    EXPECT_TRUE(maskAt(both, 0, 0));
    EXPECT_EQ(maskCount(both), 3);

    OwnedImage other(KPXCreateImage(12, 2, 1));
    OwnedImage deep(KPXCreateImage(13, 2, 8));
    // Masks of another width or another depth give 0.
    EXPECT_EQ(KPXCreateMaskCombineEx(a, other), 0);
    EXPECT_EQ(KPXCreateMaskCombineEx(a, deep), 0);
}

TEST(TransparencyImage, MaskFillByColorSetsAndClearsWithinTheRange) {
    OwnedImage image(KPXCreateImage(3, 1, 24));
    kfm::test::setColor(image, 0, 0, RGB(100, 50, 0));
    kfm::test::setColor(image, 1, 0, RGB(105, 45, 5));
    kfm::test::setColor(image, 2, 0, RGB(106, 50, 0));
    OwnedImage mask(KPXCreateImage(3, 1, 1));
    // Base colour (100,50,0) with a range of 5 per channel and last argument 1 sets pixels:
    // (105,45,5) is within 5 in every channel, while (106,50,0) is 6 off in red.
    ASSERT_EQ(KPXMaskFillByColor(image, mask, RGB(100, 50, 0), RGB(5, 5, 5), 1), 1);
    EXPECT_TRUE(maskAt(mask, 0, 0));
    EXPECT_TRUE(maskAt(mask, 1, 0));
    EXPECT_FALSE(maskAt(mask, 2, 0));
    // With last argument 0 and range 0 only the exact colour (105,45,5) is cleared, and pixel 0
    // stays set.
    ASSERT_EQ(KPXMaskFillByColor(image, mask, RGB(105, 45, 5), 0, 0), 1);
    EXPECT_TRUE(maskAt(mask, 0, 0));
    EXPECT_FALSE(maskAt(mask, 1, 0));

    OwnedImage small(KPXCreateImage(2, 1, 1));
    // A mask of another width is refused.
    EXPECT_EQ(KPXMaskFillByColor(image, small, 0, 0, 1), 0);
}

TEST(ImageFill, IndexFillPatterns) {
    OwnedImage four(KPXCreateImage(5, 3, 4));
    // At 4 bits index 3 fills both nibbles as 0x33 over every scan byte, the row padding included.
    ASSERT_EQ(KPXFillImageByIndexColor(four, 3), 1);
    const std::uint8_t* bits = KPXGetBits(four);
    for (int i = 0; i < KPXGetScanBytes(four) * 3; ++i)
        ASSERT_EQ(bits[i], 0x33);
    OwnedImage one(KPXCreateImage(9, 2, 1));
    ASSERT_EQ(KPXFillImageByIndexColor(one, 1), 1);
    EXPECT_EQ(KPXGetBits(one)[0], 0xFF);
    // At 1 bit index 2 clears the pixels, as only bit 0 of the index is used.
    ASSERT_EQ(KPXFillImageByIndexColor(one, 2), 1);
    EXPECT_EQ(KPXGetBits(one)[0], 0x00);
    OwnedImage deep(KPXCreateImage(2, 2, 24));
    // 24-bit images can't be filled by index.
    EXPECT_EQ(KPXFillImageByIndexColor(deep, 1), 0);
}

TEST(ImageFill, ChessBoardWithOffsetStartsWithAHalfCell) {
    OwnedImage image(KPXCreateImage(30, 12, 24));
    const COLORREF c1 = RGB(1, 2, 3);
    const COLORREF c2 = RGB(200, 100, 50);
    // Cells 10 wide and 10 high with an x offset of 5: the top row reads c1 for x 0 to 4, c2 for 5
    // to 14, c1 for 15 to 24 and c2 after; row 10 lies in the next row of cells, so every pixel
    // there differs.
    ASSERT_EQ(KPXFillImageByChessBoard(image, 10, 10, 5, 0, c1, c2), 1);
    for (int x = 0; x < 30; ++x) {
        const COLORREF top = (x < 5 || (x >= 15 && x < 25)) ? c1 : c2;
        ASSERT_EQ(kfm::test::getColor(image, x, 0), top) << x;
        ASSERT_NE(kfm::test::getColor(image, x, 10), top) << x;
    }
    // A cell width of 0 leaves (0,0) in c2.
    ASSERT_EQ(KPXFillImageByChessBoard(image, 0, 10, 0, 0, c1, c2), 1);
    EXPECT_EQ(kfm::test::getColor(image, 0, 0), c2);
    // A cell height of 0 leaves the far corner (29,11) in c1.
    ASSERT_EQ(KPXFillImageByChessBoard(image, 10, 0, 0, 0, c1, c2), 1);
    EXPECT_EQ(kfm::test::getColor(image, 29, 11), c1);
    ASSERT_EQ(KPXFillImageByRGBColor(image, c2), 1);
    EXPECT_EQ(kfm::test::getColor(image, 29, 11), c2);
    OwnedImage palette(KPXCreateImage(2, 2, 8));
    // 8-bit images are refused by the chessboard fill.
    EXPECT_EQ(KPXFillImageByChessBoard(palette, 1, 1, 0, 0, c1, c2), 0);
}

TEST(ImageFill, RectangleIncludesItsEdgesAndIsClipped) {
    OwnedImage image(KPXCreateImage(6, 5, 24));
    const COLORREF red = RGB(255, 0, 0);
    // The arguments read as left 1, top 2, right 3, bottom 3, all inclusive: x 1 to 3 and y 2 to
    // 3.
    ASSERT_EQ(KPXFillImageByRGBColor2(image, red, 1, 2, 3, 3), 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(kfm::test::getColor(image, x, y) == red, x >= 1 && x <= 3 && y >= 2 && y <= 3)
                << x << "," << y;
    // A rectangle far larger than the picture is clipped to it and fills every pixel.
    ASSERT_EQ(KPXFillImageByRGBColor2(image, red, -10, -10, 100, 100), 1);
    EXPECT_EQ(kfm::test::getColor(image, 0, 0), red);
    EXPECT_EQ(kfm::test::getColor(image, 5, 4), red);
}

TEST(ImageFill, ClearByAlphaCoversOutsideAndOpaqueAlpha) {
    OwnedImage image(KPXCreateImage(4, 3, 8));
    OwnedImage alpha(KPXCreateImage(3, 3, 8));
    // The alpha is placed at x -1, y 1, so alpha (1,1) lands on picture (0,2), while alpha (0,0)
    // would land at (-1,1) and is cut off.
    kfm::test::setIndex(alpha, 1, 1, 255); // picture (0, 2)
    kfm::test::setIndex(alpha, 0, 0, 255); // clipped off the image
    ASSERT_EQ(KPXImageClearByAlpha(image, alpha, -1, 1, 9), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // The alpha covers x -1 to 1 and y 1 to 3, clipped to x 0 to 1 and y 1 to 2. Pixels
            // outside it are cleared to 9, and pixels inside only where the alpha is 255.
            const bool inside = y >= 1 && x <= 1;
            const bool cleared = !inside || (x == 0 && y == 2);
            ASSERT_EQ(kfm::test::getIndex(image, x, y), cleared ? 9 : 0) << x << "," << y;
        }
    OwnedImage notAlpha(KPXCreateImage(3, 3, 24));
    // A 24-bit alpha image is refused.
    EXPECT_EQ(KPXImageClearByAlpha(image, notAlpha, 0, 0, 9), 0);
}

TEST(FloodFill, MarksOnlyTheFourConnectedRegion) {
    // 5 x 4 picture, '#' is the seed colour:
    //   ##...
    //   .#..#
    //   .##.#
    //   #...#
    const char* rows[] = {"##...", ".#..#", ".##.#", "#...#"};
    OwnedImage image(KPXCreateImage(5, 4, 24));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            kfm::test::setColor(image, x, y, rows[y][x] == '#' ? RGB(9, 9, 9) : RGB(200, 0, 0));
    // Seeded at (1,1), the region is (0,0), (1,0), (1,1), (1,2) and (2,2); the '#' pixels in
    // column 4 and at (0,3) share no edge with it, so they stay clear.
    const KpxTransparentEntry e = regionEntry(9, 9, 9, 0, 1, 1);
    OwnedImage mask(KPXFloodFillMask(image, &e));
    ASSERT_NE(mask.get(), 0);
    const char* expected[] = {"##...", ".#...", ".##..", "....."};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(maskAt(mask, x, y), expected[y][x] == '#') << x << "," << y;

    // A seed on a pixel not of the seed colour, or outside the 5-pixel width, gives no mask.
    const KpxTransparentEntry off = regionEntry(9, 9, 9, 0, 2, 0);
    EXPECT_EQ(KPXFloodFillMask(image, &off), 0);
    const KpxTransparentEntry outside = regionEntry(9, 9, 9, 0, 5, 0);
    EXPECT_EQ(KPXFloodFillMask(image, &outside), 0);
}

TEST(FloodFill, SeedsOnTheBorderAndThroughOnePixelGaps) {
    // '#' is the seed colour. Each case: the picture, the seed, and the region drawn by hand.
    struct Case {
        std::vector<const char*> rows;
        int x, y;
        std::vector<const char*> expected;
    };
    const Case cases[] = {
        // Seeded in the corners and on an edge of the picture.
        {{"##.#", "#..#", "####"}, 0, 0, {"##.#", "#..#", "####"}},
        {{"##.#", "#..#", "####"}, 3, 2, {"##.#", "#..#", "####"}},
        {{"..#..", "..#..", "#####"}, 4, 2, {"..#..", "..#..", "#####"}},
        {{"..#..", "..#..", "..#.."}, 2, 0, {"..#..", "..#..", "..#.."}},
        // Two rooms joined through a gap one pixel wide, across and down.
        {{"##.##", "#####", "##.##"}, 0, 0, {"##.##", "#####", "##.##"}},
        {{"###", "...", ".#.", "...", "###"}, 1, 2, {"...", "...", ".#.", "...", "..."}},
        {{"##.##", "##.##", "#####"}, 0, 0, {"##.##", "##.##", "#####"}},
        {{"#.#", "#.#", "#.#", "###"}, 2, 0, {"#.#", "#.#", "#.#", "###"}},
        // Rooms that touch only at a corner stay apart.
        {{"##..", "##..", "..##", "..##"}, 3, 3, {"....", "....", "..##", "..##"}},
        // A one-pixel-wide corridor winding through the picture.
        {{"#....", "#.###", "#.#.#", "###.#"}, 0, 0, {"#....", "#.###", "#.#.#", "###.#"}},
    };
    for (const Case& c : cases) {
        // The width is taken from the first row, so every row of a case must be as long.
        const int width = static_cast<int>(std::strlen(c.rows[0]));
        const int height = static_cast<int>(c.rows.size());
        OwnedImage image(KPXCreateImage(width, height, 24));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                kfm::test::setColor(image, x, y,
                                    c.rows[y][x] == '#' ? RGB(9, 9, 9) : RGB(200, 0, 0));
        const KpxTransparentEntry e = regionEntry(9, 9, 9, 0, c.x, c.y);
        OwnedImage mask(KPXFloodFillMask(image, &e));
        ASSERT_NE(mask.get(), 0) << c.rows[0];
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(maskAt(mask, x, y), c.expected[y][x] == '#')
                    << c.rows[0] << " seeded at " << c.x << "," << c.y << ": pixel " << x << ","
                    << y;
    }
}

TEST(FloodFill, PaletteDuplicatesAndLargeRegions) {
    // Indices 4 and 5 share one colour and both match the seed, while index 6 has another colour,
    // so 2 pixels are marked.
    OwnedImage image(KPXCreateImage(3, 1, 8));
    kfm::test::setPaletteEntry(image, 4, RGB(7, 7, 7));
    kfm::test::setPaletteEntry(image, 5, RGB(7, 7, 7));
    kfm::test::setIndex(image, 0, 0, 4);
    kfm::test::setIndex(image, 1, 0, 5);
    kfm::test::setPaletteEntry(image, 6, RGB(8, 8, 8));
    kfm::test::setIndex(image, 2, 0, 6);
    const KpxTransparentEntry e = regionEntry(7, 7, 7, 0, 0, 0);
    OwnedImage mask(KPXFloodFillMask(image, &e));
    ASSERT_NE(mask.get(), 0);
    EXPECT_EQ(maskCount(mask), 2);

    // A comb of one-pixel columns leaves far more than 8000 runs pending.
    const int w = 401;
    const int h = 300;
    OwnedImage comb(KPXCreateImage(w, h, 8));
    kfm::test::setPaletteEntry(comb, 1, RGB(255, 255, 255));
    int open = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Walls fill the odd columns except on every fourth row, so the open columns join only
            // at rows 0, 4, 8 and so on; all open pixels connect to the seed at the bottom left,
            // and the mask must count every one.
            const bool wall = (x % 2 == 1) && (y % 4 != 0);
            kfm::test::setIndex(comb, x, y, wall ? 1 : 0);
            open += !wall;
        }
    const KpxTransparentEntry seed = regionEntry(0, 0, 0, 0, 0, h - 1);
    OwnedImage filled(KPXFloodFillMask(comb, &seed));
    ASSERT_NE(filled.get(), 0);
    EXPECT_EQ(maskCount(filled), open);
}

namespace {

// An 8-bit picture of the given palette indices, one lock for all its rows.
KpxHandle indexedPicture(int width, int height, const std::function<int(int, int)>& indexAt) {
    const KpxHandle image = KPXCreateImage(width, height, 8);
    // The write lock is held until the function returns, over all rows.
    kpx::ImageLock r(image, kKpxWrite);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = kpx::pictureRow(*r.get(), y);
        for (int x = 0; x < width; ++x)
            row[x] = static_cast<std::uint8_t>(indexAt(x, y));
    }
    return image;
}

// The mask's pixels, row by row from the top.
std::vector<bool> maskPixels(KpxHandle mask) {
    // Reads each pixel as a mask bit, so the handle must be a 1-bit mask.
    kpx::ImageLock r(mask, kKpxRead);
    std::vector<bool> pixels;
    for (int y = 0; y < r->height(); ++y)
        for (int x = 0; x < r->width(); ++x)
            pixels.push_back(kpx::maskBit(kpx::pictureRow(*r.get(), y), x));
    return pixels;
}

// The region as a plain breadth-first fill finds it: the 4-connected pixels around the seed
// whose index matches.
std::vector<bool> referenceRegion(int width, int height,
                                  const std::function<int(int, int)>& indexAt,
                                  const std::function<bool(int)>& matches, int seedX, int seedY) {
    // A pixel may be queued more than once; repeats, pixels outside the picture and pixels that
    // don't match are dropped when taken off the queue.
    std::vector<bool> region(static_cast<std::size_t>(width) * height, false);
    std::deque<std::pair<int, int>> pending{{seedX, seedY}};
    while (!pending.empty()) {
        const auto [x, y] = pending.front();
        pending.pop_front();
        if (x < 0 || y < 0 || x >= width || y >= height || !matches(indexAt(x, y)))
            continue;
        const std::size_t at = static_cast<std::size_t>(y) * width + x;
        if (region[at])
            continue;
        region[at] = true;
        pending.insert(pending.end(), {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}});
    }
    return region;
}

// The seed colour in index 0; 1 is within a tolerance of 2 of it, 2 and 3 are not.
void paintFillPalette(KpxHandle image) {
    // Index 1 is off by 2, 1 and 2 in its channels; index 3 is off only in blue, by 5.
    kfm::test::setPaletteEntry(image, 0, RGB(9, 9, 9));
    kfm::test::setPaletteEntry(image, 1, RGB(11, 10, 7));
    kfm::test::setPaletteEntry(image, 2, RGB(200, 0, 0));
    kfm::test::setPaletteEntry(image, 3, RGB(9, 9, 14));
}

// The same match in index terms, for the reference fill.
bool matchesWithinTwo(int index) {
    return index == 0 || index == 1;
}

// Rows that alternate one run across the width with short runs of `run` pixels one pixel apart,
// as dithered pictures have them: every short run touches the long runs above and below.
int combIndex(int x, int y, int run) {
    // Even rows are all index 0; odd rows hold index 2 at every (run + 1)th pixel, so with run 2
    // the walls are at x 2, 5, 8 and on.
    return y % 2 == 0 || x % (run + 1) != run ? 0 : 2;
}

} // namespace

TEST(FloodFill, FillsWhatAPlainFillFindsOnRandomPictures) {
    // A fixed seed gives the same pictures and seeds on every run.
    std::mt19937 random(5);
    struct Case {
        int width, height;
        int otherPercent; // pixels of a colour outside the tolerance
    };
    const Case cases[] = {{1, 1, 0},    {1, 40, 30},  {40, 1, 30},  {7, 5, 20},   {33, 17, 35},
                          {64, 48, 45}, {90, 31, 55}, {128, 9, 40}, {17, 120, 50}};
    for (const Case& c : cases)
        for (int round = 0; round < 6; ++round) {
            std::vector<int> indices(static_cast<std::size_t>(c.width) * c.height);
            for (int& index : indices) {
                // About otherPercent of the pixels get index 2 or 3, and the rest 0 or 1.
                const bool other = static_cast<int>(random() % 100) < c.otherPercent;
                index = other ? 2 + static_cast<int>(random() % 2) : static_cast<int>(random() % 2);
            }
            const auto indexAt = [&](int x, int y) {
                return indices[static_cast<std::size_t>(y) * c.width + x];
            };
            OwnedImage image(indexedPicture(c.width, c.height, indexAt));
            paintFillPalette(image);
            const int seedX = static_cast<int>(random() % c.width);
            const int seedY = static_cast<int>(random() % c.height);
            const KpxTransparentEntry e = regionEntry(9, 9, 9, 2, seedX, seedY);
            const std::vector<bool> expected =
                referenceRegion(c.width, c.height, indexAt, matchesWithinTwo, seedX, seedY);
            OwnedImage mask(KPXFloodFillMask(image, &e));
            // A seed on index 2 or 3 lies outside the tolerance, and no mask is made.
            if (!matchesWithinTwo(indexAt(seedX, seedY))) {
                EXPECT_EQ(mask.get(), 0);
                continue;
            }
            ASSERT_NE(mask.get(), 0);
            ASSERT_EQ(maskPixels(mask), expected)
                << c.width << " x " << c.height << " round " << round << " seeded at " << seedX
                << "," << seedY;
        }
}

// Each pixel is read a bounded number of times, however the runs of neighbouring rows lie: a
// comb of long and short runs once cost the width for every short run.
TEST(FloodFill, CombPicturesReadEachPixelABoundedNumberOfTimes) {
    struct Case {
        int width, height, run, seedX, seedY;
    };
    // The cases seed in the corners and the middle, and include a picture only two rows high and
    // one only two pixels wide with runs of 1.
    const Case cases[] = {{2000, 64, 2, 0, 0},    {2000, 64, 2, 1999, 63}, {3000, 16, 3, 1500, 7},
                          {1000, 64, 5, 500, 32}, {2001, 2, 2, 1000, 1},   {2, 3000, 1, 0, 1500}};
    for (const Case& c : cases) {
        const auto indexAt = [&c](int x, int y) { return combIndex(x, y, c.run); };
        OwnedImage image(indexedPicture(c.width, c.height, indexAt));
        paintFillPalette(image);
        const KpxTransparentEntry e = regionEntry(9, 9, 9, 0, c.seedX, c.seedY);
        // The counter is shared by all fills, so its difference across the call gives the reads of
        // this fill alone.
        const unsigned long long readsBefore = KpxFloodFillPixelReadCountForTest();
        OwnedImage mask(KPXFloodFillMask(image, &e));
        const unsigned long long reads = KpxFloodFillPixelReadCountForTest() - readsBefore;
        ASSERT_NE(mask.get(), 0) << c.width << " x " << c.height;
        EXPECT_EQ(maskPixels(mask), referenceRegion(
                                        c.width, c.height, indexAt,
                                        [](int index) { return index == 0; }, c.seedX, c.seedY))
            << c.width << " x " << c.height;
        const unsigned long long pixels = static_cast<unsigned long long>(c.width) * c.height;
        // At most 8 reads per pixel are allowed, however the runs lie.
        EXPECT_LE(reads, 8 * pixels) << c.width << " x " << c.height << " run " << c.run;
    }
}

// A BMI file stores its region entries with their seed: loading a small file of a comb and
// building its mask fills the comb in reads bounded by its pixels.
TEST(TransparencyMask, RegionEntryOfALoadedBmiFileBuildsItsMaskInBoundedReads) {
    constexpr int kWidth = 8000;
    constexpr int kHeight = 64;
    constexpr std::int32_t kBmi = 110;
    const auto indexAt = [](int x, int y) { return combIndex(x, y, 2); };
    const kfm::test::TempDir dir;
    const std::string path = dir.file("comb.bmi");
    {
        OwnedImage comb(indexedPicture(kWidth, kHeight, indexAt));
        paintFillPalette(comb);
        // The seed (4000,0) lies on an even row, inside the comb.
        const KpxTransparentEntry region = regionEntry(9, 9, 9, 0, 4000, 0);
        ASSERT_EQ(KPXSetImageTransparent(comb, &region, 1), 1);
        // Saving in the inner scope deletes the source image before the file is loaded back.
        ASSERT_EQ(KPXSaveImage(comb, path.c_str(), kBmi, 0, 0, nullptr), 1);
    }
    OwnedImage loaded(KPXLoadImage(nullptr, path.c_str(), nullptr));
    ASSERT_NE(loaded.get(), 0);
    const unsigned long long readsBefore = KpxFloodFillPixelReadCountForTest();
    // The mask is built here from the loaded entries, so the counted reads are those of the fill
    // behind it.
    OwnedImage mask(KPXGetImageTransparentImage(loaded));
    const unsigned long long reads = KpxFloodFillPixelReadCountForTest() - readsBefore;
    ASSERT_NE(mask.get(), 0);
    int filled = 0;
    for (const bool marked : maskPixels(mask))
        filled += marked;
    // Every pixel of the even rows and two of every three of the odd rows.
    EXPECT_EQ(filled, kWidth * kHeight / 2 + (kWidth / 3 * 2 + kWidth % 3) * kHeight / 2);
    EXPECT_LE(reads, 8ull * kWidth * kHeight);
}

// Entries come from files and callers and may hold any 32-bit value: the distance of INT_MIN to
// a colour exceeds even the largest tolerance, and no channel difference may overflow (the fill
// and the colour entries of a mask list alike).
TEST(FloodFill, ExtremeEntryValuesMatchByTheirTrueDistance) {
    // A newly made 24-bit image reads black in all 6 pixels, which each matching case must mark.
    OwnedImage image(KPXCreateImage(3, 2, 24));
    struct Case {
        std::int32_t red, green, blue, tolerance;
        bool matches;
    };
    // INT32_MIN in any channel lies more than INT32_MAX from 0, a negative tolerance matches
    // nothing, and (-255,-255,-255) lies exactly 255 from black.
    const Case cases[] = {
        {INT32_MIN, 0, 0, INT32_MAX, false},
        {0, INT32_MIN, 0, INT32_MAX, false},
        {0, 0, INT32_MIN, INT32_MAX, false},
        {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, false},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, true}, // black is INT32_MAX away
        {-255, -255, -255, 255, true},
        {0, 0, 0, INT32_MIN, false},
    };
    for (const Case& c : cases) {
        const KpxTransparentEntry region = regionEntry(c.red, c.green, c.blue, c.tolerance, 1, 1);
        OwnedImage mask(KPXFloodFillMask(image, &region));
        EXPECT_EQ(mask.get() != 0, c.matches) << c.red << " " << c.tolerance;
        if (mask.get() != 0)
            EXPECT_EQ(maskCount(mask), 6);
        const KpxTransparentEntry colour = colourEntry(c.red, c.green, c.blue, c.tolerance);
        OwnedImage listed(KPXCreateMaskImageFrom(image, &colour, 1));
        // The colour entry always gives a mask, even an empty one, while the region fill gives 0
        // when the seed does not match.
        ASSERT_NE(listed.get(), 0);
        EXPECT_EQ(maskCount(listed), c.matches ? 6 : 0) << c.red << " " << c.tolerance;
    }
}

TEST(ImageFill, ColourFillsOfPaletteImagesUseTheNearestIndex) {
    OwnedImage image(KPXCreateImage(4, 3, 8));
    // Filling an 8-bit image by colour writes the index whose palette colour matches, 17 here,
    // into every pixel.
    kfm::test::setPaletteEntry(image, 17, RGB(10, 200, 30));
    ASSERT_EQ(KPXFillImageByRGBColor(image, RGB(10, 200, 30)), 1);
    EXPECT_EQ(kfm::test::getIndex(image, 3, 2), 17);
    kfm::test::setPaletteEntry(image, 5, RGB(1, 1, 1));
    // Only x 1 to 2 on row 1 get index 5; every other pixel keeps 17.
    ASSERT_EQ(KPXFillImageByRGBColor2(image, RGB(1, 1, 1), 1, 1, 2, 1), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(kfm::test::getIndex(image, x, y), y == 1 && x >= 1 && x <= 2 ? 5 : 17);
    OwnedImage four(KPXCreateImage(4, 3, 4));
    // 4-bit and 32-bit images are refused by the colour fills.
    EXPECT_EQ(KPXFillImageByRGBColor2(four, 0, 0, 0, 1, 1), 0);
    OwnedImage deep(KPXCreateImage(2, 2, 32));
    EXPECT_EQ(KPXFillImageByRGBColor(deep, 0), 0);
}
