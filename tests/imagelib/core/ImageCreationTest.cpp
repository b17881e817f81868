// Creating images in every depth, packed DIBs, bitmaps, the clipboard, copies, separations,
// accessors and the comparison of images.

#include "ImageCreation.h"
#include "ImageTable.h"
#include "LibraryPalettes.h"

#include "clipboard/Clipboard.h"
#include "gdi/DibSection.h"
#include "memory/GlobalMemory.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class ImageCreationTest : public ::testing::Test {
protected:
    // The fatal assertion stops this test before it runs, so a leak is reported against the test
    // that follows the one that left images behind.
    void SetUp() override { ASSERT_EQ(KpxLiveImageCount(), 0) << "an earlier test leaked images"; }
    void TearDown() override {
        // Handles are deleted in the reverse order they were registered. The inner loop repeats
        // the delete until KpxFindImage no longer finds the handle, so an image whose first delete
        // leaves it alive is still removed. Handles a test already deleted itself are skipped.
        for (auto it = owned_.rbegin(); it != owned_.rend(); ++it)
            while (KpxFindImage(*it))
                KPXDeleteImage(*it);
        // EXPECT rather than ASSERT, since the teardown has nothing left to do after this check.
        EXPECT_EQ(KpxLiveImageCount(), 0);
    }
    // Registers the handle for the teardown and returns it unchanged, so a creation call can be
    // wrapped inline as keep(KPXCreate...(...)).
    KpxHandle keep(KpxHandle h) {
        owned_.push_back(h);
        return h;
    }

private:
    // Handles in registration order; the teardown walks them backwards.
    std::vector<KpxHandle> owned_;
};

// The reference points into the image's own info block, so it is valid only while the image lives.
const BITMAPINFOHEADER& headerOf(KpxHandle h) {
    return KPXGetBitmapInfoHeader(h)->bmiHeader;
}

// A packed DIB in a global block: header, then `extra` (colour table or masks), then pixels.
HGLOBAL packedDib(int width, int height, int bpp, DWORD compression,
                  const std::vector<DWORD>& extra, const std::vector<std::uint8_t>& pixels,
                  DWORD sizeImage = 0, std::size_t cutBytes = 0) {
    // Block size is the header, four bytes per extra DWORD, and the pixels less cutBytes. For
    // example, a 4 x 4 24-bit DIB with 48 pixel bytes and cutBytes 1 gives 40 + 0 + 47 = 87 bytes.
    const std::size_t size = sizeof(BITMAPINFOHEADER) + 4 * extra.size() + pixels.size() - cutBytes;
    // GHND allocates a movable, zero-initialised block, so any byte not copied below reads as
    // zero.
    HGLOBAL block = GlobalAlloc(GHND, size);
    auto* p = static_cast<std::uint8_t*>(GlobalLock(block));
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bpp);
    // biSizeImage stays 0 unless a test passes one, which leaves the image size for the reader to
    // compute.
    h.biCompression = compression;
    h.biSizeImage = sizeImage;
    // The colour count is set only for depths of 8 or less. For 16-bit BI_BITFIELDS, the three
    // masks are written behind the header but the count stays 0.
    h.biClrUsed = bpp <= 8 ? static_cast<DWORD>(extra.size()) : 0;
    std::memcpy(p, &h, sizeof h);
    // The guard skips memcpy for an empty table, where extra.data() need not point anywhere.
    if (!extra.empty())
        std::memcpy(p + sizeof h, extra.data(), 4 * extra.size());
    // Only the first pixels.size() - cutBytes bytes are copied, so the block ends short of what
    // the header's size implies.
    if (pixels.size() > cutBytes)
        std::memcpy(p + sizeof h + 4 * extra.size(), pixels.data(), pixels.size() - cutBytes);
    GlobalUnlock(block);
    return block;
}

// Blue, green, red of pixel x of row y (counted from the bottom) of a 24-bit image.
std::vector<int> bgrAt(KpxHandle h, int x, int y) {
    // Rows are stored bottom-up, so y = 0 is the bottom row. For x = 1, y = 0, the three bytes at
    // offsets 3, 4 and 5 are read, blue first.
    const std::uint8_t* p = KPXGetBits(h) + y * KPXGetScanBytes(h) + 3 * x;
    return {p[0], p[1], p[2]};
}

// Each case holds the depth asked of KPXCreateImage and the bit count, compression and colour
// count the header must then show.
struct DepthCase {
    int requested;
    int bits;
    DWORD compression;
    DWORD colors;
};

TEST_F(ImageCreationTest, CreatesEveryDepthWithItsHeader) {
    // The requested depths are rounded up: 0 and 1 give 1 bit, 2 and 4 give 4, 5 and 8 give 8, 16
    // and 24 give 24, and 25 and 32 give 32. Among these cases, only kKpxDepth565 yields a 16-bit
    // BI_BITFIELDS image.
    const DepthCase cases[] = {
        {0, 1, BI_RGB, 2},
        {1, 1, BI_RGB, 2},
        {2, 4, BI_RGB, 16},
        {4, 4, BI_RGB, 16},
        {5, 8, BI_RGB, 256},
        {8, 8, BI_RGB, 256},
        {16, 24, BI_RGB, 0},
        {24, 24, BI_RGB, 0},
        {25, 32, BI_RGB, 0},
        {32, 32, BI_RGB, 0},
        {kKpxDepth565, 16, BI_BITFIELDS, 0},
    };
    for (const DepthCase& c : cases) {
        // The trace prints the requested depth beside any failure in the loop body.
        SCOPED_TRACE(c.requested);
        const KpxHandle h = keep(KPXCreateImage(10, 3, c.requested));
        ASSERT_NE(h, 0);
        const BITMAPINFOHEADER& hdr = headerOf(h);
        EXPECT_EQ(hdr.biSize, 40u);
        EXPECT_EQ(hdr.biWidth, 10);
        EXPECT_EQ(hdr.biHeight, 3);
        EXPECT_EQ(hdr.biPlanes, 1);
        EXPECT_EQ(hdr.biBitCount, c.bits);
        EXPECT_EQ(KPXbpp(h), c.bits);
        EXPECT_EQ(hdr.biCompression, c.compression);
        EXPECT_EQ(hdr.biClrUsed, c.colors);
        EXPECT_EQ(hdr.biClrImportant, 0u);
        // Rows are padded to whole 32-bit words. At 1 bit, 10 pixels take 10 bits, which round up
        // to 32 bits, or 4 bytes.
        EXPECT_EQ(KPXGetScanBytes(h), KPXCalcScanBytes(10, c.bits));
        // The image size is three rows of scan bytes. At 24 bits, 10 pixels take 30 bytes, padded
        // to 32, which gives 96.
        EXPECT_EQ(hdr.biSizeImage, static_cast<DWORD>(3 * KPXGetScanBytes(h)));
        EXPECT_EQ(KPXSizeImage(h), hdr.biSizeImage);
        EXPECT_NE(KPXGetBitmap(h), nullptr);
    }
}

TEST_F(ImageCreationTest, The565FormKeepsItsMasksBehindTheHeader) {
    const KpxHandle h = keep(KPXCreateImage(10, 10, kKpxDepth565));
    // The masks sit right behind the 40-byte header: red in bits 11 to 15, green in bits 5 to 10
    // and blue in bits 0 to 4.
    const auto* masks = reinterpret_cast<const DWORD*>(
        reinterpret_cast<const std::uint8_t*>(KPXGetBitmapInfoHeader(h)) + 40);
    EXPECT_EQ(masks[0], 0xF800u);
    EXPECT_EQ(masks[1], 0x07E0u);
    EXPECT_EQ(masks[2], 0x001Fu);
    // A copy keeps the form.
    const KpxHandle copy = keep(KPXCreateImageFrom(h, 0));
    EXPECT_EQ(KPXbpp(copy), 16);
    EXPECT_EQ(headerOf(copy).biCompression, BI_BITFIELDS);
    // KPXCompareImages returns 1 for equal images and 0 otherwise.
    EXPECT_EQ(KPXCompareImages(h, copy), 1);
}

TEST_F(ImageCreationTest, RowSizes) {
    // 10 pixels at 1 bit is 10 bits, which pads to 32 bits, or 4 bytes.
    EXPECT_EQ(KPXCalcScanBytes(10, 1), 4);
    // 3 pixels at 24 bits is 72 bits, which pads to 96 bits, or 12 bytes.
    EXPECT_EQ(KPXCalcScanBytes(3, 24), 12);
    // A single 8-bit pixel still takes a whole 4-byte row.
    EXPECT_EQ(KPXCalcScanBytes(1, 8), 4);
    // 9 pixels at 4 bits is 36 bits, which pads to 64 bits, or 8 bytes.
    EXPECT_EQ(KPXCalcScanBytes(9, 4), 8);
    // 22000 x 3 = 66000 is already a multiple of four, and it is larger than 65535.
    EXPECT_EQ(KPXCalcScanBytes(22000, 24), 66000);
    // A wide image: the row size must not wrap at 16 bits.
    const KpxHandle wide = keep(KPXCreateImage(22000, 2, 24));
    ASSERT_NE(wide, 0);
    EXPECT_EQ(KPXWidth(wide), 22000);
    EXPECT_EQ(KPXGetScanBytes(wide), 66000);
    // Two rows of 66000 bytes give 132000.
    EXPECT_EQ(KPXSizeImage(wide), 132000u);
    KPXGetBits(wide)[131999] = 7; // the last byte of the top row is inside the image
}

TEST_F(ImageCreationTest, RefusesSizesThatAreNotPositive) {
    // A zero width or negative height gives handle 0 rather than an image.
    EXPECT_EQ(KPXCreateImage(0, 5, 8), 0);
    EXPECT_EQ(KPXCreateImage(5, -1, 8), 0);
    EXPECT_EQ(KPXCreateImage(40000, 5, 8), 0); // -25536 as a 16-bit width
}

TEST_F(ImageCreationTest, ClearedImagesHaveTheDefaultTables) {
    const KpxHandle h8 = keep(KPXCreateImage(5, 5, 8));
    // With an 8-bit image, all 256 entries of the cleared table match the hard palette, with a
    // zero reserved byte.
    const RGBQUAD* table = KPXGetBitmapInfoHeader(h8)->bmiColors;
    const PALETTEENTRY* hard = KPXGetHardPalette();
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].rgbRed, hard[i].peRed);
        EXPECT_EQ(table[i].rgbGreen, hard[i].peGreen);
        EXPECT_EQ(table[i].rgbBlue, hard[i].peBlue);
        EXPECT_EQ(table[i].rgbReserved, 0);
    }
    const std::uint8_t* bits = KPXGetBits(h8);
    // Every byte up to the image size is checked, row padding included.
    for (DWORD i = 0; i < KPXSizeImage(h8); ++i)
        ASSERT_EQ(bits[i], 0);
    // The DIB section holds the same table.
    RGBQUAD section[256];
    // GetDIBColorTable returns the number of entries it copied. The section must hold all 256,
    // byte for byte the same as the record's table.
    ASSERT_EQ(GetDIBColorTable(KPXGetBitmap(h8), 0, 256, section), 256u);
    EXPECT_EQ(std::memcmp(section, table, sizeof section), 0);

    const KpxHandle h1 = keep(KPXCreateImage(5, 5, 1));
    const RGBQUAD* mono = KPXGetBitmapInfoHeader(h1)->bmiColors;
    // In the 1-bit default table, entry 0 is black (components sum to 0) and entry 1 is white (3 x
    // 255).
    EXPECT_EQ(mono[0].rgbRed + mono[0].rgbGreen + mono[0].rgbBlue, 0);
    EXPECT_EQ(mono[1].rgbRed + mono[1].rgbGreen + mono[1].rgbBlue, 3 * 255);

    const KpxHandle h4 = keep(KPXCreateImage(5, 5, 4));
    const RGBQUAD* sixteen = KPXGetBitmapInfoHeader(h4)->bmiColors;
    const PALETTEENTRY* windows16 = KPXGetWindows16Palette();
    // Only red and blue are compared against the Windows 16-colour palette.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(sixteen[i].rgbRed, windows16[i].peRed);
        EXPECT_EQ(sixteen[i].rgbBlue, windows16[i].peBlue);
    }
}

// Images made in turn with one palette share its table until one of them changes its own; the
// entries past the palette's are the default table's.
TEST_F(ImageCreationTest, ImagesMadeWithOnePaletteShareItsTable) {
    // Only three entries are given. The two images below differ in size but are made from the same
    // palette one after the other.
    const PALETTEENTRY palette[3] = {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}};
    const KpxHandle a = keep(KPXCreateImageWithPalette(5, 3, palette, 3));
    const KpxHandle b = keep(KPXCreateImageWithPalette(7, 2, palette, 3));
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_EQ(KPXbpp(a), 8);
    const PALETTEENTRY* hard = KPXGetHardPalette();
    for (const KpxHandle h : {a, b}) {
        // Index 1 comes from the palette. Indexes 3 and 255 lie past its three entries and come
        // from the hard palette.
        EXPECT_EQ(KPXGetColorFromPalette(h, 1), RGB(40, 50, 60));
        EXPECT_EQ(KPXGetColorFromPalette(h, 3),
                  RGB(hard[3].peRed, hard[3].peGreen, hard[3].peBlue));
        EXPECT_EQ(KPXGetColorFromPalette(h, 255),
                  RGB(hard[255].peRed, hard[255].peGreen, hard[255].peBlue));
        const std::uint8_t* bits = KPXGetBits(h);
        for (DWORD i = 0; i < KPXSizeImage(h); ++i)
            ASSERT_EQ(bits[i], 0);
    }
    // Both records hold the same sharedColors object, not two equal copies.
    ASSERT_TRUE(KpxFindImage(a)->sharedColors);
    EXPECT_EQ(KpxFindImage(a)->sharedColors, KpxFindImage(b)->sharedColors);
    EXPECT_EQ(KPXGetBitmap(a)->colors, KPXGetBitmap(b)->colors) << "the sections share it too";

    const PALETTEENTRY other[1] = {{1, 2, 3, 0}};
    // A different palette gives a table of its own, not the one a and b share.
    const KpxHandle c = keep(KPXCreateImageWithPalette(2, 2, other, 1));
    EXPECT_NE(KpxFindImage(c)->sharedColors, KpxFindImage(a)->sharedColors);
    EXPECT_EQ(KPXGetColorFromPalette(c, 0), RGB(1, 2, 3));

    // The change goes into a's record, and KPXFillDIBColorTable then writes it into a's section.
    // Both return 1 on success.
    ASSERT_TRUE(KPXSetColorToPalette(a, 1, RGB(9, 9, 9)));
    ASSERT_EQ(KPXFillDIBColorTable(a), 1);
    EXPECT_EQ(KPXGetColorFromPalette(a, 1), RGB(9, 9, 9));
    EXPECT_EQ(KPXGetColorFromPalette(b, 1), RGB(40, 50, 60)) << "the change is a's alone";
    RGBQUAD section[256];
    // b's section still shows the old entry 1, so a's change reached neither b's record nor b's
    // section.
    ASSERT_EQ(GetDIBColorTable(KPXGetBitmap(b), 0, 256, section), 256u);
    EXPECT_EQ(section[1].rgbRed, 40);

    // A palette does not save a zero width; the handle is 0.
    EXPECT_EQ(KPXCreateImageWithPalette(0, 3, palette, 3), 0);
    // A null palette with a count of 5 still gives an image, and its table is the plain default
    // one.
    const KpxHandle plain = keep(KPXCreateImageWithPalette(2, 2, nullptr, 5));
    ASSERT_NE(plain, 0);
    EXPECT_EQ(KPXGetColorFromPalette(plain, 0),
              RGB(hard[0].peRed, hard[0].peGreen, hard[0].peBlue));
}

// Images that share a table and change one entry alike share the changed table too, their
// sections as well once their tables are filled in; the image they came from keeps its colours.
TEST_F(ImageCreationTest, ImagesChangingOneSharedEntryAlikeShareTheResult) {
    // A grey ramp: entry i has red, green and blue all equal to i.
    std::vector<PALETTEENTRY> greys(256);
    for (int i = 0; i < 256; ++i)
        greys[static_cast<std::size_t>(i)] = {static_cast<BYTE>(i), static_cast<BYTE>(i),
                                              static_cast<BYTE>(i), 0};
    const KpxHandle base = keep(KPXCreateImageWithPalette(4, 4, greys.data(), 256));
    const KpxHandle a = keep(KPXCreateImageWithPalette(4, 4, greys.data(), 256));
    const KpxHandle b = keep(KPXCreateImageWithPalette(3, 5, greys.data(), 256));
    // a and b make the same change to entry 9, and each fills its section afterwards.
    for (const KpxHandle h : {a, b}) {
        ASSERT_EQ(KPXSetColorToPalette(h, 9, RGB(1, 2, 3)), 1);
        ASSERT_EQ(KPXFillDIBColorTable(h), 1);
    }
    const KpxImageRecord* ra = KpxFindImage(a);
    ASSERT_TRUE(ra->sharedColors);
    EXPECT_EQ(ra->sharedColors, KpxFindImage(b)->sharedColors);
    // base never changed entry 9, so it keeps the original table, apart from the one a and b now
    // share.
    EXPECT_NE(ra->sharedColors, KpxFindImage(base)->sharedColors);
    // The section's colour pointer is the shared table's raw pointer.
    EXPECT_EQ(KPXGetBitmap(a)->colors, ra->sharedColors.get()) << "the section shares it too";
    EXPECT_EQ(KPXGetBitmap(b)->colors, ra->sharedColors.get());
    EXPECT_EQ(KPXGetColorFromPalette(a, 9), RGB(1, 2, 3));
    // Entry 9 of base is still the ramp's (9, 9, 9), in the record and, below, in its section.
    EXPECT_EQ(KPXGetColorFromPalette(base, 9), RGB(9, 9, 9));
    RGBQUAD section[256];
    ASSERT_EQ(GetDIBColorTable(KPXGetBitmap(base), 0, 256, section), 256u);
    EXPECT_EQ(section[9].rgbRed, 9);

    // A further change, or another colour, is the image's alone.
    ASSERT_EQ(KPXSetColorToPalette(a, 10, RGB(4, 5, 6)), 1);
    // The change to entry 10 is a's alone, so a leaves the table it shared with b.
    ASSERT_EQ(KPXFillDIBColorTable(a), 1);
    EXPECT_EQ(KPXGetColorFromPalette(a, 10), RGB(4, 5, 6));
    EXPECT_EQ(KPXGetColorFromPalette(a, 9), RGB(1, 2, 3));
    // b keeps the ramp value at entry 10, while its section still has the shared change at entry 9
    // (red 1).
    EXPECT_EQ(KPXGetColorFromPalette(b, 10), RGB(10, 10, 10));
    ASSERT_EQ(GetDIBColorTable(KPXGetBitmap(b), 0, 256, section), 256u);
    EXPECT_EQ(section[10].rgbRed, 10);
    EXPECT_EQ(section[9].rgbRed, 1);
}

// The colour table read as a reader: as many entries as the image's depth holds, never more than
// asked for, nothing for images without a table or unknown handles.
TEST_F(ImageCreationTest, ColourTableCopiesTheEntriesItHolds) {
    // Each case gives the depth, the number of entries asked for, and the number KPXGetColorTable
    // must return.
    struct Case {
        int depth;
        int asked;
        int copied;
    };
    // The copied count is the smaller of what was asked and 2 to the power of the depth, and 0 for
    // 24 bits. For example, depth 4 asking 256 copies 16, and depth 8 asking 3 copies 3.
    for (const Case c : {Case{1, 256, 2}, Case{4, 256, 16}, Case{8, 256, 256}, Case{8, 3, 3},
                         Case{8, 0, 0}, Case{24, 256, 0}}) {
        SCOPED_TRACE(c.depth * 1000 + c.asked);
        const KpxHandle h = keep(KPXCreateImage(3, 2, c.depth));
        ASSERT_NE(h, 0);
        if (c.depth <= 8) {
            // Entry 1 gets a known colour so the copy can be told from the default table. A 24-bit
            // image has no table to set.
            ASSERT_TRUE(KPXSetColorToPalette(h, 1, RGB(10, 20, 30)));
        }
        // 257 sentinel entries, each with reserved byte 4, so a write one past the copied count
        // shows even when 256 are copied.
        std::vector<RGBQUAD> out(257, RGBQUAD{1, 2, 3, 4});
        EXPECT_EQ(KPXGetColorTable(h, out.data(), c.asked), c.copied);
        // Entry 1 is checked only when at least two entries were copied.
        if (c.copied > 1) {
            EXPECT_EQ(out[1].rgbRed, 10);
            EXPECT_EQ(out[1].rgbBlue, 30);
        }
        // With copied = 0, this checks that out[0] is still the sentinel.
        EXPECT_EQ(out[static_cast<std::size_t>(c.copied)].rgbReserved, 4)
            << "nothing is written past the entries copied";
    }
    RGBQUAD one{};
    // Handle 0, an unknown handle and a null output buffer all return 0 entries.
    EXPECT_EQ(KPXGetColorTable(0, &one, 1), 0);
    EXPECT_EQ(KPXGetColorTable(12345, &one, 1), 0);
    EXPECT_EQ(KPXGetColorTable(keep(KPXCreateImage(3, 2, 8)), nullptr, 256), 0);
}

// An image that is not cleared still has defined tables: the record's and the DIB section's
// start all zero, over the whole of the header's colour count, and the pixels are zero too.
TEST_F(ImageCreationTest, UnclearedImagesStartWithZeroTablesInTheRecordAndTheSection) {
    const RGBQUAD zero{};
    for (const int depth : {1, 4, 8}) {
        SCOPED_TRACE(depth);
        // A clear flag of 0 asks for an image that is not cleared.
        const KpxHandle h = keep(KPXCreateImageFast(9, 8, depth, 0));
        ASSERT_NE(h, 0);
        const BITMAPINFO* info = KPXGetBitmapInfoHeader(h);
        const DWORD count = info->bmiHeader.biClrUsed;
        // The header's colour count is 2, 16 and 256 for depths 1, 4 and 8.
        ASSERT_EQ(count, 1u << depth);
        RGBQUAD section[256];
        // The buffer is filled with 0xAB first, so zeros found below were written by
        // GetDIBColorTable. Its return value must equal the header's count.
        std::memset(section, 0xAB, sizeof section);
        ASSERT_EQ(GetDIBColorTable(KPXGetBitmap(h), 0, 256, section), count);
        for (DWORD i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(std::memcmp(&info->bmiColors[i], &zero, sizeof zero), 0);
            EXPECT_EQ(std::memcmp(&section[i], &zero, sizeof zero), 0);
        }
        // Even uncleared, every pixel byte up to the image size reads zero.
        const std::uint8_t* bits = KPXGetBits(h);
        for (DWORD i = 0; i < KPXSizeImage(h); ++i)
            ASSERT_EQ(bits[i], 0);
    }
}

// A filled image has every pixel byte, row padding included, of the value asked for, whether
// its pixels share the section's allocation (small) or have a block of their own (large), and
// its colour tables are those KPXCreateImageFast gives.
TEST_F(ImageCreationTest, FilledImagesHaveEveryPixelByteOfTheirValue) {
    struct Case {
        int width;
        int height;
        int depth;
        int clear;
        int value;
    };
    // The 9 x 8 cases are the small form and the 301 x 400 cases the large one. The value 0x1FF
    // becomes 0xFF through the uint8 cast below, and the 24-bit and 1-bit cases check that depth
    // does not change the fill.
    const Case cases[] = {{9, 8, 8, 0, 255},       {9, 8, 8, 1, 0x5A}, {301, 400, 8, 1, 255},
                          {301, 400, 8, 0, 0x1FF}, {33, 5, 24, 0, 7},  {3, 3, 1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.depth
                                        << ", clear " << c.clear << ", value " << c.value);
        const KpxHandle filled =
            keep(KPXCreateImageFilled(c.width, c.height, c.depth, c.clear, c.value));
        // An image from KPXCreateImageFast with the same arguments supplies the expected size and
        // colour table.
        const KpxHandle plain = keep(KPXCreateImageFast(c.width, c.height, c.depth, c.clear));
        ASSERT_NE(filled, 0);
        ASSERT_NE(plain, 0);
        ASSERT_EQ(KPXSizeImage(filled), KPXSizeImage(plain));
        const std::vector<std::uint8_t> expected(KPXSizeImage(filled),
                                                 static_cast<std::uint8_t>(c.value));
        // The whole buffer is compared, so the 3 padding bytes of each 9-byte 8-bit row, padded to
        // 12, must hold the value too.
        EXPECT_EQ(std::memcmp(KPXGetBits(filled), expected.data(), expected.size()), 0);
        // The tables are compared over the header's colour count. For 24 bits that count is 0, so
        // nothing is compared.
        const DWORD colours = headerOf(plain).biClrUsed;
        ASSERT_EQ(headerOf(filled).biClrUsed, colours);
        EXPECT_EQ(std::memcmp(KPXGetBitmapInfoHeader(filled)->bmiColors,
                              KPXGetBitmapInfoHeader(plain)->bmiColors, colours * sizeof(RGBQUAD)),
                  0);
    }
}

TEST_F(ImageCreationTest, PackedDibWithoutImageSizeIsAccepted) {
    std::vector<DWORD> colors(256);
    for (int i = 0; i < 256; ++i)
        colors[i] = static_cast<DWORD>(i) * 0x010101u; // grey ramp
    // 5 pixels at 8 bits pad to an 8-byte row, so two rows take 16 bytes.
    std::vector<std::uint8_t> pixels(8 * 2);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 9);
    HGLOBAL block = packedDib(5, 2, 8, BI_RGB, colors, pixels);
    const KpxHandle h = keep(KPXCreateImageFromGlobal(block));
    ASSERT_NE(h, 0);
    EXPECT_EQ(KPXWidth(h), 5);
    EXPECT_EQ(KPXHeight(h), 2);
    EXPECT_EQ(KPXbpp(h), 8);
    // The comparison covers the padding bytes as well, so they are copied, not recomputed.
    EXPECT_EQ(std::memcmp(KPXGetBits(h), pixels.data(), pixels.size()), 0);
    EXPECT_EQ(KPXGetBitmapInfoHeader(h)->bmiColors[200].rgbGreen, 200);
    // The computed size is written back into the block.
    EXPECT_EQ(static_cast<BITMAPINFOHEADER*>(GlobalLock(block))->biSizeImage, 16u);
    // Creating the image leaves the block with the caller, who unlocks and frees it here.
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST_F(ImageCreationTest, PackedDibWithAShortColourTable) {
    // Read as RGBQUADs, these are red, green and blue, since each DWORD's low byte is blue.
    const std::vector<DWORD> colors = {0x00FF0000, 0x0000FF00, 0x000000FF};
    // Four 8-bit pixels fill one row exactly. The pixels use indexes 0 to 3, while the table has
    // only three entries.
    HGLOBAL block = packedDib(4, 1, 8, BI_RGB, colors, {0, 1, 2, 3});
    const KpxHandle h = keep(KPXCreateImageFromGlobal(block));
    ASSERT_NE(h, 0);
    const RGBQUAD* table = KPXGetBitmapInfoHeader(h)->bmiColors;
    EXPECT_EQ(table[0].rgbRed, 255);
    EXPECT_EQ(table[2].rgbBlue, 255);
    // Index 3, past the short table, is kept as it is.
    EXPECT_EQ(KPXGetBits(h)[3], 3);
    GlobalFree(block);
}

// A colour count above INT_MAX is more than the depth allows, so the whole table is read (it
// once became a negative table length).
TEST_F(ImageCreationTest, PackedDibWithAColourCountAboveIntMaxReadsTheWholeTable) {
    // Each DWORD gives blue 0x30, green 0x20 and red 0x10.
    std::vector<DWORD> colors(256, 0x00102030);
    HGLOBAL block = packedDib(4, 1, 8, BI_RGB, colors, {0, 1, 2, 255});
    // The count is overwritten after the block is built. Read as a signed int, 0xFFFFFFFC is -4.
    static_cast<BITMAPINFOHEADER*>(GlobalLock(block))->biClrUsed = 0xFFFFFFFCu;
    GlobalUnlock(block);
    const KpxHandle h = keep(KPXCreateImageFromGlobal(block));
    ASSERT_NE(h, 0);
    // Entry 255 is read from the block, so all 256 entries of the 8-bit table were taken.
    EXPECT_EQ(KPXGetBitmapInfoHeader(h)->bmiColors[255].rgbGreen, 0x20);
    EXPECT_EQ(KPXGetBits(h)[3], 255);
    GlobalFree(block);
}

// A 2-bit DIB becomes a 4-bit image with the same indexes (its pixels were once left zero).
TEST_F(ImageCreationTest, TwoBitPackedDibKeepsItsIndexes) {
    // As RGBQUADs: black, red, green and blue.
    const std::vector<DWORD> colors = {0x00000000, 0x00FF0000, 0x0000FF00, 0x000000FF};
    // Five pixels a row, 3 2 1 0 3 and 0 1 2 3 0, each row padded to four bytes.
    HGLOBAL block = packedDib(5, 2, 2, BI_RGB, colors,
                              {0b11100100, 0b11000000, 0, 0, 0b00011011, 0b00000000, 0, 0});
    const KpxHandle h = keep(KPXCreateImageFromGlobal(block));
    ASSERT_NE(h, 0);
    EXPECT_EQ(KPXbpp(h), 4);
    const std::uint8_t* bits = KPXGetBits(h);
    // Each 4-bit byte holds two pixels, high nibble first. Row 0 is 3 2 1 0 3, giving 0x32, 0x10,
    // then 3 in the high nibble of bits[2], whose low nibble is padding and masked off.
    EXPECT_EQ(bits[0], 0x32);
    EXPECT_EQ(bits[1], 0x10);
    EXPECT_EQ(bits[2] & 0xF0, 0x30);
    // 5 pixels at 4 bits is 20 bits, padded to a 4-byte row, so row 1 (0 1 2 3 0) starts at
    // bits[4] as 0x01, 0x23, 0x0_.
    EXPECT_EQ(bits[4], 0x01);
    EXPECT_EQ(bits[5], 0x23);
    EXPECT_EQ(bits[6] & 0xF0, 0x00);
    EXPECT_EQ(KPXGetBitmapInfoHeader(h)->bmiColors[3].rgbBlue, 0xFF);
    GlobalFree(block);
}

TEST_F(ImageCreationTest, BrokenPackedDibsAreRefused) {
    // Each 4-pixel 24-bit row takes 12 bytes, so 48 bytes hold exactly four rows.
    const std::vector<std::uint8_t> pixels(12 * 4, 0x55);
    // Pixels cut short by one byte.
    HGLOBAL truncated = packedDib(4, 4, 24, BI_RGB, {}, pixels, 0, 1);
    EXPECT_EQ(KPXCreateImageFromGlobal(truncated), 0);
    GlobalFree(truncated);
    // A header that claims far more rows than the block holds.
    HGLOBAL tall = packedDib(4, 1000, 24, BI_RGB, {}, pixels);
    EXPECT_EQ(KPXCreateImageFromGlobal(tall), 0);
    GlobalFree(tall);
    // Only the header.
    HGLOBAL bare = packedDib(4, 4, 8, BI_RGB, {}, {}, 0);
    EXPECT_EQ(KPXCreateImageFromGlobal(bare), 0);
    GlobalFree(bare);
    // Compressed (RLE) data is not a plain DIB.
    HGLOBAL rle = packedDib(4, 4, 8, 1, {}, pixels);
    EXPECT_EQ(KPXCreateImageFromGlobal(rle), 0);
    GlobalFree(rle);
    // Planes and bits per pixel whose product is no depth.
    HGLOBAL planes = packedDib(4, 4, 24, BI_RGB, {}, pixels);
    // The block is built valid and only its header is altered afterwards.
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(planes));
    header->biPlanes = 0xFFFF;
    header->biBitCount = 0xFFFF;
    GlobalUnlock(planes);
    EXPECT_EQ(KPXCreateImageFromGlobal(planes), 0);
    GlobalFree(planes);
    // A null block is refused like the others.
    EXPECT_EQ(KPXCreateImageFromGlobal(nullptr), 0);
    // None of the refusals leaves a live image behind.
    EXPECT_EQ(KpxLiveImageCount(), 0);
}

// A top-down DIB (negative height) holds its rows from the top: it gives the same upright image as
// the bottom-up DIB of the same picture, at every depth and through both ways of reading.
TEST_F(ImageCreationTest, TopDownDibsAreReadUpright) {
    struct Case {
        int bpp;
        DWORD compression;
        std::vector<DWORD> extra;
    };
    const std::vector<DWORD> grey = {0x000000, 0x404040, 0x808080, 0xC0C0C0, 0xFFFFFF};
    const Case cases[] = {{1, BI_RGB, {0x000000, 0xFFFFFF}},
                          {4, BI_RGB, grey},
                          {8, BI_RGB, grey},
                          {16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}},
                          {24, BI_RGB, {}},
                          {32, BI_RGB, {}}};
    constexpr int kWidth = 5;
    constexpr int kHeight = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpp);
        // Row bytes are padded to 32 bits. At 4 bits, 5 pixels take 20 bits, giving 4 bytes; at 24
        // bits they take 120 bits, giving 16 bytes.
        const std::size_t rowBytes = (kWidth * c.bpp + 31) / 32 * 4;
        // Every row differs from the others, and so does every byte of a row.
        std::vector<std::uint8_t> bottomUp(rowBytes * kHeight);
        for (std::size_t i = 0; i < bottomUp.size(); ++i)
            bottomUp[i] = static_cast<std::uint8_t>(i * 37 + 11);
        std::vector<std::uint8_t> topDown;
        // The same rows in reverse order: the bottom-up buffer's last row, the top of the picture,
        // comes first.
        for (int row = kHeight - 1; row >= 0; --row)
            topDown.insert(topDown.end(), bottomUp.begin() + row * rowBytes,
                           bottomUp.begin() + (row + 1) * rowBytes);
        HGLOBAL upward = packedDib(kWidth, kHeight, c.bpp, c.compression, c.extra, bottomUp);
        // The same header with a negated height marks the block as top-down.
        HGLOBAL downward = packedDib(kWidth, -kHeight, c.bpp, c.compression, c.extra, topDown);
        const KpxHandle expected = keep(KPXCreateImageFromGlobal(upward));
        const KpxHandle read = keep(KPXCreateImageFromGlobal(downward));
        ASSERT_NE(expected, 0);
        ASSERT_NE(read, 0);
        EXPECT_EQ(KPXHeight(read), kHeight);
        EXPECT_EQ(KPXbpp(read), KPXbpp(expected));
        // Whole rows are compared, padding included, so padding bytes must also land in the
        // flipped rows.
        EXPECT_EQ(std::memcmp(KPXGetBits(read), KPXGetBits(expected),
                              static_cast<std::size_t>(KPXGetScanBytes(read)) * kHeight),
                  0);
        GlobalFree(upward);
        GlobalFree(downward);
    }
    // The most negative height names no picture.
    HGLOBAL most = packedDib(1, 1, 24, BI_RGB, {}, std::vector<std::uint8_t>(4));
    // INT32_MIN is written over the height after building, and the block is refused with handle 0.
    static_cast<BITMAPINFOHEADER*>(GlobalLock(most))->biHeight = INT32_MIN;
    GlobalUnlock(most);
    EXPECT_EQ(KPXCreateImageFromGlobal(most), 0);
    GlobalFree(most);
}

TEST_F(ImageCreationTest, SixteenBitDibsBecomeTwentyFourBits) {
    // One row: red, green, blue, white.
    const std::vector<std::uint8_t> rgb555 = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F};
    // Little-endian 565 words: red 0xF800, green 0x07E0, blue 0x001F and white 0xFFFF.
    const std::vector<std::uint8_t> rgb565 = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF};
    // A 16-bit BI_RGB block carries no masks, while the BI_BITFIELDS block gives the 565 masks
    // explicitly.
    HGLOBAL b555 = packedDib(4, 1, 16, BI_RGB, {}, rgb555);
    HGLOBAL b565 = packedDib(4, 1, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, rgb565);
    for (HGLOBAL block : {b555, b565}) {
        const KpxHandle h = keep(KPXCreateImageFromGlobal(block));
        ASSERT_NE(h, 0);
        EXPECT_EQ(KPXbpp(h), 24);
        // A full 5- or 6-bit component becomes 255 in both forms, stored blue, green, red: pure
        // red reads {0, 0, 255}.
        EXPECT_EQ(bgrAt(h, 0, 0), (std::vector<int>{0, 0, 255}));
        EXPECT_EQ(bgrAt(h, 1, 0), (std::vector<int>{0, 255, 0}));
        EXPECT_EQ(bgrAt(h, 2, 0), (std::vector<int>{255, 0, 0}));
        EXPECT_EQ(bgrAt(h, 3, 0), (std::vector<int>{255, 255, 255}));
        GlobalFree(block);
    }
}

TEST_F(ImageCreationTest, TwentyFourBitDibKeepsItsPixels) {
    // 2 pixels at 24 bits is 6 bytes, padded to 8, so two rows take 16 bytes.
    std::vector<std::uint8_t> pixels(8 * 2);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i + 1);
    // The image size is given here as 16, matching the pixel data, rather than left 0.
    HGLOBAL block = packedDib(2, 2, 24, BI_RGB, {}, pixels, 16);
    const KpxHandle h = keep(KPXCreateImageFromGlobal(block));
    ASSERT_NE(h, 0);
    EXPECT_EQ(KPXbpp(h), 24);
    EXPECT_EQ(std::memcmp(KPXGetBits(h), pixels.data(), pixels.size()), 0);
    GlobalFree(block);
}

// A DIB section owned by the test, with a four-colour table.
HBITMAP paletteSection(int bpp, int width, int height, void** bits) {
    // The struct has room for a full 256-entry table. Only entries 1 and 2 are set; the rest stay
    // zero from the value-initialisation.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[256];
    } info{};
    info.h.biSize = 40;
    info.h.biWidth = width;
    info.h.biHeight = height;
    info.h.biPlanes = 1;
    info.h.biBitCount = static_cast<WORD>(bpp);
    // Palette depths get a colour count of 2 to the power of bpp: 16 for 4 bits and 256 for 8.
    info.h.biClrUsed = bpp <= 8 ? (1u << bpp) : 0;
    // RGBQUAD is blue, green, red, so entry 1 has blue 10 and red 30, and entry 2 has blue 40 and
    // red 60.
    info.colors[1] = RGBQUAD{10, 20, 30, 0};
    info.colors[2] = RGBQUAD{40, 50, 60, 0};
    return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, bits,
                            nullptr, 0);
}

TEST_F(ImageCreationTest, AttachTakesOverTheSectionWithoutCopying) {
    void* bits = nullptr;
    HBITMAP section = paletteSection(8, 6, 3, &bits);
    ASSERT_NE(section, nullptr);
    static_cast<std::uint8_t*>(bits)[0] = 2;
    const KpxHandle h = keep(KPXCreateImageAttach(section, nullptr));
    ASSERT_NE(h, 0);
    // The image's bits and bitmap are the section's own pointer and handle, so nothing was copied.
    EXPECT_EQ(KPXGetBits(h), bits);
    EXPECT_EQ(KPXGetBitmap(h), section);
    EXPECT_EQ(KPXWidth(h), 6);
    EXPECT_EQ(KPXbpp(h), 8);
    // The 256 colours come from the 8-bit section's table.
    EXPECT_EQ(headerOf(h).biClrUsed, 256u);
    // The value 60 is the red of entry 2, set as the third RGBQUAD field.
    EXPECT_EQ(KPXGetBitmapInfoHeader(h)->bmiColors[2].rgbRed, 60);
    // The image owns the section now: deleting the image frees it (checked under ASan).
}

TEST_F(ImageCreationTest, FromBitmapCopiesAndLeavesTheBitmapToTheCaller) {
    void* bits = nullptr;
    HBITMAP section = paletteSection(4, 3, 2, &bits);
    static_cast<std::uint8_t*>(bits)[0] = 0x12; // pixels 1 and 2
    const KpxHandle h = keep(KPXCreateImageFromBitmap(section, nullptr));
    ASSERT_NE(h, 0);
    EXPECT_EQ(KPXbpp(h), 4);
    // The image has pixel memory of its own, filled from the section's.
    EXPECT_NE(KPXGetBits(h), bits);
    EXPECT_EQ(KPXGetBits(h)[0], 0x12);
    // Blue of entry 1 is 10, as set in paletteSection.
    EXPECT_EQ(KPXGetBitmapInfoHeader(h)->bmiColors[1].rgbBlue, 10);
    // The section outlives the image's creation and is deleted by the caller, so DeleteBitmap
    // succeeds.
    EXPECT_EQ(DeleteBitmap(section), TRUE);

    // A 32-bit bitmap is capped at 24 bits.
    struct {
        BITMAPINFOHEADER h;
    } info{{40, 2, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0}};
    HBITMAP deep = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                    &bits, nullptr, 0);
    // Two pixels of blue, green, red and an unused fourth byte.
    const std::uint8_t px[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    std::memcpy(bits, px, sizeof px);
    const KpxHandle h24 = keep(KPXCreateImageFromBitmap(deep, nullptr));
    EXPECT_EQ(KPXbpp(h24), 24);
    // Pixel 1 keeps its first three bytes and drops the fourth.
    EXPECT_EQ(bgrAt(h24, 1, 0), (std::vector<int>{4, 5, 6}));
    DeleteBitmap(deep);
    // A null bitmap gives handle 0.
    EXPECT_EQ(KPXCreateImageFromBitmap(nullptr, nullptr), 0);
}

TEST_F(ImageCreationTest, ClipboardRoundTrips) {
    kfm::test::ensureGuiApplication(); // the clipboard is the desktop's
    const KpxHandle h = keep(KPXCreateImage(7, 5, 8));
    // Pixel 3 and entry 99 are set away from the defaults, so the round trip has to carry both
    // pixels and table.
    KPXGetBits(h)[3] = 99;
    KPXGetBitmapInfoHeader(h)->bmiColors[99] = RGBQUAD{1, 2, 3, 0};
    for (UINT format : {CF_DIB, CF_BITMAP}) {
        SCOPED_TRACE(format);
        // Copying returns 1 on success.
        ASSERT_EQ(KPXCopyImageToClipboard(nullptr, h, static_cast<int>(format), 1), 1);
        EXPECT_TRUE(IsClipboardFormatAvailable(format));
        // The other picture format is made from it, as on Windows.
        EXPECT_TRUE(IsClipboardFormatAvailable(format == CF_DIB ? CF_BITMAP : CF_DIB));
        // Each read makes a new image, which the comparison must find equal to h.
        const KpxHandle back = keep(KPXCreateImageFromClipboard(nullptr));
        ASSERT_NE(back, 0);
        EXPECT_NE(back, h);
        EXPECT_EQ(KPXCompareImages(h, back), 1);
    }
    // Format 14, which is neither CF_DIB nor CF_BITMAP, is refused with 0, as is handle 0.
    EXPECT_EQ(KPXCopyImageToClipboard(nullptr, h, 14, 1), 0);
    EXPECT_EQ(KPXCopyImageToClipboard(nullptr, 0, CF_DIB, 1), 0);
    // Emptying the clipboard leaves no picture, so reading gives handle 0.
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(KPXCreateImageFromClipboard(nullptr), 0);
}

TEST_F(ImageCreationTest, ThirtyTwoBitClipboardPicturesBecomeTwentyFourBits) {
    kfm::test::ensureGuiApplication(); // the clipboard is the desktop's
    const KpxHandle h = keep(KPXCreateImage(2, 1, 32));
    std::uint8_t* bits = KPXGetBits(h);
    // Two pixels stored blue, green, red, then a fourth byte.
    const std::uint8_t px[8] = {10, 20, 30, 0, 40, 50, 60, 0};
    std::memcpy(bits, px, sizeof px);
    ASSERT_EQ(KPXCopyImageToClipboard(nullptr, h, CF_DIB, 1), 1);
    const KpxHandle back = keep(KPXCreateImageFromClipboard(nullptr));
    ASSERT_NE(back, 0);
    EXPECT_EQ(KPXbpp(back), 24);
    EXPECT_EQ(bgrAt(back, 1, 0), (std::vector<int>{40, 50, 60}));
    // The clipboard is emptied so the picture does not outlive the test.
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
}

TEST_F(ImageCreationTest, SeparationPlates) {
    // Orange (255, 128, 0) and grey (100, 100, 100) in a 24-bit image.
    const KpxHandle rgb = keep(KPXCreateImage(2, 1, 24));
    std::uint8_t* bits = KPXGetBits(rgb);
    // Stored blue, green, red: orange as 0, 128, 255, then grey.
    const std::uint8_t px[6] = {0, 128, 255, 100, 100, 100};
    std::memcpy(bits, px, sizeof px);
    // The same colours through a palette.
    const KpxHandle indexed = keep(KPXCreateImage(2, 1, 8));
    RGBQUAD* table = KPXGetBitmapInfoHeader(indexed)->bmiColors;
    // The RGBQUAD order is also blue, green, red, so these two entries hold the same orange and
    // grey.
    table[5] = RGBQUAD{0, 128, 255, 0};
    table[6] = RGBQUAD{100, 100, 100, 0};
    KPXGetBits(indexed)[0] = 5;
    KPXGetBits(indexed)[1] = 6;

    struct PlateCase {
        int plate;
        int orange;
        int grey;
    };
    // Cyan 0/0, magenta 127/0, yellow 255/0, black 0/155.
    const PlateCase plates[] = {{2, 0, 0}, {3, 127, 0}, {4, 255, 0}, {5, 0, 155}};
    for (const KpxHandle source : {rgb, indexed}) {
        for (const PlateCase& c : plates) {
            // With keepValue 0, each plate byte is 255 minus the kept value.
            for (int keepValue : {1, 0}) {
                SCOPED_TRACE(testing::Message() << "plate " << c.plate << " keep " << keepValue);
                const KpxHandle sep = keep(KPXCreateImageSeparateColor(source, c.plate, keepValue));
                ASSERT_NE(sep, 0);
                EXPECT_EQ(KPXbpp(sep), 8);
                // The separation is an 8-bit grey image, whose entry 77 is (77, 77, 77).
                const RGBQUAD grey = KPXGetBitmapInfoHeader(sep)->bmiColors[77];
                EXPECT_EQ(grey.rgbRed, 77);
                EXPECT_EQ(grey.rgbBlue, 77);
                const std::uint8_t* out = KPXGetBits(sep);
                // For orange, magenta 127 is 255 - 128 and yellow 255 is 255 - 0. For grey, 155 is
                // 255 - 100 and appears on the black plate alone.
                EXPECT_EQ(out[0], keepValue ? c.orange : 255 - c.orange);
                EXPECT_EQ(out[1], keepValue ? c.grey : 255 - c.grey);
                // Each separation is deleted as soon as it is checked; the teardown's loop then
                // finds it gone and skips it.
                KPXDeleteImage(sep);
            }
        }
    }
    // Handle 0 gives no separation.
    EXPECT_EQ(KPXCreateImageSeparateColor(0, 2, 1), 0);
}

TEST_F(ImageCreationTest, GlobalBlockHoldsInfoThenPixels) {
    // 3 pixels at 8 bits pad to a 4-byte row, so two rows take 8 bytes.
    const KpxHandle h = keep(KPXCreateImage(3, 2, 8));
    KPXGetBits(h)[5] = 42;
    HGLOBAL block = KPXGetGlobalBlock(h);
    ASSERT_NE(block, nullptr);
    // The block holds the 40-byte header, 256 four-byte colours and 8 pixel bytes.
    EXPECT_EQ(GlobalSize(block), 40u + 1024u + 8u);
    const auto* p = static_cast<const std::uint8_t*>(GlobalLock(block));
    EXPECT_EQ(std::memcmp(p, KPXGetBitmapInfoHeader(h), 40 + 1024), 0);
    // Pixel byte 5 sits right after the header and table.
    EXPECT_EQ(p[40 + 1024 + 5], 42);
    GlobalUnlock(block);
    // The block is a packed DIB again.
    const KpxHandle back = keep(KPXCreateImageFromGlobal(block));
    EXPECT_EQ(KPXCompareImages(h, back), 1);
    GlobalFree(block);

    const KpxHandle h565 = keep(KPXCreateImage(3, 2, kKpxDepth565));
    HGLOBAL block565 = KPXGetGlobalBlock(h565);
    // The 565 block holds the header, three 4-byte masks, and two rows of 3 x 2 = 6 bytes, each
    // padded to 8.
    EXPECT_EQ(GlobalSize(block565), 40u + 12u + 16u);
    const auto* masks =
        reinterpret_cast<const DWORD*>(static_cast<std::uint8_t*>(GlobalLock(block565)) + 40);
    EXPECT_EQ(masks[0], 0xF800u);
    GlobalUnlock(block565);
    GlobalFree(block565);
    // Handle 0 gives no block.
    EXPECT_EQ(KPXGetGlobalBlock(0), nullptr);
}

TEST_F(ImageCreationTest, DetachHandsOverTheBitmap) {
    // This image is not registered with keep, since detaching removes it.
    const KpxHandle h = KPXCreateImage(4, 4, 24);
    KPXGetBits(h)[0] = 17;
    // Detaching hands back the DIB section and removes the record, so the handle is no longer
    // found.
    HBITMAP bitmap = KPXDeleteImageDetach(h);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(KpxFindImage(h), nullptr);
    DIBSECTION ds{};
    // The section is still valid and holds the pixel written before the detach.
    ASSERT_NE(GetDibSectionInfo(bitmap, &ds), 0);
    EXPECT_EQ(ds.dsBm.bmWidth, 4);
    EXPECT_EQ(static_cast<std::uint8_t*>(ds.dsBm.bmBits)[0], 17);
    EXPECT_EQ(DeleteBitmap(bitmap), TRUE);
    // A handle already detached gives nothing.
    EXPECT_EQ(KPXDeleteImageDetach(h), nullptr);
}

TEST_F(ImageCreationTest, DetachOfAHeldImageHandsOutNothing) {
    const KpxHandle h = keep(KPXCreateImage(4, 4, 24));
    // While a write lock is held, the detach hands out nothing. The image keeps its bitmap, and
    // the teardown deletes it after the unlock.
    KpxImageRecord* r = KpxLockImage(h, kKpxWrite);
    EXPECT_EQ(KPXDeleteImageDetach(h), nullptr);
    KpxUnlockImage(r, 0);
    EXPECT_NE(KPXGetBitmap(h), nullptr); // still the image's own
}

TEST_F(ImageCreationTest, SixteenBitCopiesOfFiveFiveFiveSectionsAreConverted) {
    struct {
        BITMAPINFOHEADER h;
    } info{{40, 2, 1, 1, 16, BI_RGB, 0, 0, 0, 0, 0}};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info),
                                       DIB_RGB_COLORS, &bits, nullptr, 0);
    // Little-endian 555 words: 0x7C00 is red and 0x001F is blue.
    const std::uint8_t px[4] = {0x00, 0x7C, 0x1F, 0x00}; // red, blue
    std::memcpy(bits, px, sizeof px);
    const KpxHandle h = keep(KPXCreateImageAttach(section, nullptr));
    // Attaching keeps the 16-bit depth, while copying gives 24 bits with full components of 255.
    ASSERT_EQ(KPXbpp(h), 16);
    const KpxHandle copy = keep(KPXCreateImageFrom(h, 0));
    ASSERT_EQ(KPXbpp(copy), 24);
    EXPECT_EQ(bgrAt(copy, 0, 0), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(bgrAt(copy, 1, 0), (std::vector<int>{255, 0, 0}));
}

// Two equal 8-bit images for the comparison tests.
class CompareTest : public ImageCreationTest {
protected:
    // The base SetUp runs first, so the leak check still precedes the two images made here.
    void SetUp() override {
        ImageCreationTest::SetUp();
        a = keep(KPXCreateImage(6, 4, 8));
        b = keep(KPXCreateImage(6, 4, 8));
        ASSERT_EQ(KPXCompareImages(a, b), 1); // checksums now cached
    }
    // Both stay 0 until SetUp creates the images.
    KpxHandle a = 0;
    KpxHandle b = 0;
};

TEST_F(CompareTest, PixelChangeThroughGetBits) {
    // The pixel is written through the raw pointer, with no lock, and the comparison must still
    // see the change.
    KPXGetBits(a)[10] = 1;
    EXPECT_EQ(KPXCompareImages(a, b), 0);
    // Making the same change to b brings back equality.
    KPXGetBits(b)[10] = 1;
    EXPECT_EQ(KPXCompareImages(a, b), 1);
}

TEST_F(CompareTest, PixelChangeThroughAWriteLock) {
    {
        // The lock is scoped, so it is released at the brace, before the comparison takes its own
        // locks.
        kpx::ImageLock r(a, kKpxWrite);
        r->bits[20] = 3;
    }
    EXPECT_EQ(KPXCompareImages(a, b), 0);
}

TEST_F(CompareTest, ColourTableChange) {
    // The XOR flips the low bit of entry 200's green in a's table only.
    KPXGetBitmapInfoHeader(a)->bmiColors[200].rgbGreen ^= 1;
    EXPECT_EQ(KPXCompareImages(a, b), 0);
}

TEST_F(CompareTest, ColourTableChangeThroughTheRecord) {
    {
        kpx::ImageLock r(b, kKpxWrite);
        // The entry is changed through the record's writable table; KPXFillDIBColorTable then
        // writes the record's table into the section before comparing.
        r->writableColors()[3].rgbRed ^= 0x80;
    }
    KPXFillDIBColorTable(b);
    EXPECT_EQ(KPXCompareImages(a, b), 0);
}

TEST_F(CompareTest, DifferenceInTheBottomRowOnly) {
    // The checksum weighs each row by its number, so the bottom row adds nothing to it.
    KPXGetBits(a)[0] = 250;
    // Equal checksums still compare unequal here, so the comparison does not rest on the checksum
    // alone.
    EXPECT_EQ(KPXCompareImages(a, b), 0);
}

TEST_F(CompareTest, TransparencyListsMustMatch) {
    const KpxTransparentEntry entry{1, 2, 3, 4, 0, 0, 0};
    {
        kpx::ImageLock r(a, kKpxWrite);
        r->transparency.writable()[0] = entry;
        // Setting the count to 1 makes the written entry part of the list.
        r->transparencyCount = 1;
    }
    // a has one entry and b none.
    EXPECT_EQ(KPXCompareImages(a, b), 0);
    {
        kpx::ImageLock r(b, kKpxWrite);
        r->transparency.writable()[0] = entry;
        // The two entries differ only in tolerance. Setting b's to 4 below makes them equal, so
        // a's entry has tolerance 4.
        r->transparency.writable()[0].tolerance = 5;
        r->transparencyCount = 1;
    }
    EXPECT_EQ(KPXCompareImages(a, b), 0);
    {
        kpx::ImageLock r(b, kKpxWrite);
        r->transparency.writable()[0].tolerance = 4;
    }
    EXPECT_EQ(KPXCompareImages(a, b), 1);
}

TEST_F(CompareTest, ExplicitTransparencyImagesAndAngles) {
    // ea and eb are not registered with keep. The teardown's zero count then needs deleting a and
    // b to release them.
    const KpxHandle ea = KPXCreateImage(6, 4, 1);
    {
        kpx::ImageLock r(a, kKpxWrite);
        r->explicitTransparency = ea;
    }
    // Only a has an explicit transparency image.
    EXPECT_EQ(KPXCompareImages(a, b), 0);
    const KpxHandle eb = KPXCreateImage(6, 4, 1);
    {
        kpx::ImageLock r(b, kKpxWrite);
        r->explicitTransparency = eb;
    }
    // Two different 1-bit images with equal contents compare equal, so the contents are compared,
    // not the handles.
    EXPECT_EQ(KPXCompareImages(a, b), 1);
    // Setting the high bit changes the first pixel of eb's bottom row.
    KPXGetBits(eb)[0] = 0x80;
    EXPECT_EQ(KPXCompareImages(a, b), 0);
    // eb is restored first, so only the rotation angle differs below.
    KPXGetBits(eb)[0] = 0;
    {
        kpx::ImageLock r(b, kKpxWrite);
        r->rotateAngle = 90;
    }
    EXPECT_EQ(KPXCompareImages(a, b), 0);
}

TEST_F(CompareTest, DifferentSizesDepthsAndMissingImages) {
    const KpxHandle wider = keep(KPXCreateImage(7, 4, 8));
    const KpxHandle deeper = keep(KPXCreateImage(6, 4, 24));
    // A different width, a different depth, handle 0 on either side or an unknown handle all give
    // 0. An image compared with itself gives 1.
    EXPECT_EQ(KPXCompareImages(a, wider), 0);
    EXPECT_EQ(KPXCompareImages(a, deeper), 0);
    EXPECT_EQ(KPXCompareImages(a, 0), 0);
    EXPECT_EQ(KPXCompareImages(0, a), 0);
    EXPECT_EQ(KPXCompareImages(a, 999), 0);
    EXPECT_EQ(KPXCompareImages(a, a), 1);
    // Nothing stays locked.
    EXPECT_EQ(KpxGetImagePermission(a, 0), kKpxFree);
    EXPECT_EQ(KpxGetImagePermission(b, 0), kKpxFree);
}

TEST_F(CompareTest, CopiesCarryTransparencyAngleAndExplicitImage) {
    // This image is not registered with keep; its reference count is checked below.
    const KpxHandle explicitImage = KPXCreateImage(6, 4, 8);
    KPXGetBits(explicitImage)[2] = 9;
    {
        kpx::ImageLock r(a, kKpxWrite);
        r->transparency.writable()[0] = KpxTransparentEntry{0, 0, 7, 0, 1, 0, 0};
        r->transparencyCount = 1;
        r->rotateAngle = -45;
        r->explicitTransparency = explicitImage;
        r->delay = 30; // frame fields are not copied
    }
    // The pixel is changed after the lock is released, before copying.
    KPXGetBits(a)[1] = 5;
    const KpxHandle copy = keep(KPXCreateImageFrom(a, 0));
    ASSERT_NE(copy, 0);
    // The copy compares equal, so it carries the transparency list, angle and an equal explicit
    // image.
    EXPECT_EQ(KPXCompareImages(a, copy), 1);
    // The read lock lives to the end of the test and is released before the teardown.
    kpx::ImageLock r(copy, kKpxRead);
    EXPECT_EQ(r->transparencyCount, 1);
    EXPECT_EQ(r->rotateAngle, -45);
    EXPECT_EQ(r->delay, 0);
    // The copy has an explicit image of its own, not the original's handle, and the original's
    // reference count stays at 1.
    ASSERT_NE(r->explicitTransparency, 0);
    EXPECT_NE(r->explicitTransparency, explicitImage);
    EXPECT_EQ(KpxFindImage(explicitImage)->referenceCount, 1);
}

} // namespace
