/*
 * Tests how the image library describes files and rows. One group checks the info record from
 * files, streams and stated sizes against a fake codec or real readers. Another checks the pure
 * helpers for proportional sizing, row bytes, depths and colour tables. The row callbacks share
 * process-wide state: the row layout taken from a codec context, the row bits pointer, the
 * keep-loading switch and the break lock. The fixture sets these up in that order before any row
 * is stored or fetched, and clears the bits pointer before the image is freed.
 */
#include "FileInfo.h"
#include "ImageCreation.h"
#include "RowCallbacks.h"

#include "FakeCodec.h"
#include "OversizedFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(FileInfo, FillsTheRecordFromTheCodec) {
    const fake::FakeCodecScope codec;
    const kfm::test::TempDir dir;
    const std::string path = dir.file("a.bmp");
    kfm::test::writeFileBytes(path, fake::makeFile(5, 3, 6, 0, 1));
    KpxFileInfo info{};
    // A 5-pixel row at the normalised 8 bits is 5 bytes, padded to the next multiple of 4, giving
    // 8 bytes per row and 8 * 3 = 24 for dataSize.
    ASSERT_EQ(KPXGetInfoFile(path.c_str(), &info), 1);
    EXPECT_EQ(info.formatId, 40);
    EXPECT_STREQ(info.description, "Fake test image");
    EXPECT_EQ(info.width, 5);
    EXPECT_EQ(info.height, 3);
    EXPECT_EQ(info.bitsPerPixel, 8); // normalised
    EXPECT_EQ(info.reserved[0], 0);
    EXPECT_EQ(info.reserved[1], 0);
    EXPECT_EQ(info.dataSize, 8 * 3); // not known to the codec: rows of 8 bytes
    EXPECT_EQ(info.fileSize, 10 + 24);
    EXPECT_EQ(info.frameCount, 1);
}

// The same record is filled twice, so the extended call's 32 overwrites the plain call's 24; only
// the extended request counts the alpha flag in the depth.
TEST(FileInfo, AlphaReports32BitsOnlyInTheExtendedRequest) {
    const fake::FakeCodecScope codec;
    const kfm::test::TempDir dir;
    const std::string path = dir.file("a.bmp");
    kfm::test::writeFileBytes(path, fake::makeFile(2, 2, 24, kKpxFlagHasAlpha, 0));
    KpxFileInfo info{};
    ASSERT_EQ(KPXGetInfoFile(path.c_str(), &info), 1);
    EXPECT_EQ(info.bitsPerPixel, 24);
    ASSERT_EQ(KPXGetInfoFileEx(path.c_str(), &info), 1);
    EXPECT_EQ(info.bitsPerPixel, 32);
}

// Bytes the fake codec accepts under ".bmp" give 0 under ".xyz", and a width of 0 gives 0 here
// although the stream query below accepts it.
TEST(FileInfo, FailuresGiveZero) {
    const fake::FakeCodecScope codec;
    const kfm::test::TempDir dir;
    KpxFileInfo info{};
    const std::string empty = dir.file("empty.bmp");
    kfm::test::writeFileBytes(empty, fake::makeFile(0, 3, 8, 0, 0)); // width 0
    EXPECT_EQ(KPXGetInfoFile(empty.c_str(), &info), 0);
    EXPECT_EQ(KPXGetInfoFile(dir.file("missing.bmp").c_str(), &info), 0);
    const std::string unknown = dir.file("a.xyz");
    kfm::test::writeFileBytes(unknown, fake::makeFile(4, 4, 8, 0, 0));
    EXPECT_EQ(KPXGetInfoFile(unknown.c_str(), &info), 0);
    EXPECT_EQ(KPXGetInfoFile(nullptr, &info), 0);
    EXPECT_EQ(KPXGetInfoFile(empty.c_str(), nullptr), 0);
    // Only this file is read after the fake's info result is set, so the codec's own error is what
    // turns into 0.
    fake::behaviour().infoResult = kKpxReadError;
    const std::string good = dir.file("good.bmp");
    kfm::test::writeFileBytes(good, fake::makeFile(4, 4, 8, 0, 0));
    EXPECT_EQ(KPXGetInfoFile(good.c_str(), &info), 0);
}

// No fake codec is in scope. The format-120 checks run only when no info function is registered
// for it, so the test holds either way; format 555 is checked on every run.
TEST(FileInfo, FormatWithoutCodecIsBadDataNotACrash) {
    const kfm::test::TempDir dir;
    const std::string path = dir.file("a.pcd"); // no Photo CD codec is registered here
    kfm::test::writeFileBytes(path, std::vector<std::uint8_t>(64, 0));
    KpxFileInfo info{};
    if (KpxFindCodec(120).info == nullptr) {
        EXPECT_EQ(KPXGetInfoFile(path.c_str(), &info), 0);
        KpxCodecContext context;
        EXPECT_EQ(KpxGetInfoByFormat(&context, path.c_str(), 0, 120, nullptr, nullptr),
                  kKpxBadData);
    }
    KpxCodecContext context;
    EXPECT_EQ(KpxGetInfoByFormat(&context, path.c_str(), 0, 555, nullptr, nullptr), kKpxBadData);
    EXPECT_EQ(KpxLoadByFormat(&context, path.c_str(), 0, 0, nullptr, nullptr, nullptr),
              kKpxBadData);
}

// The stream holds a file of width 0, which the file query refuses, yet this query answers 1 with
// width 0 and height 2.
TEST(FileInfo, StreamInfoAnswersWithoutSizeChecks) {
    const fake::FakeCodecScope codec;
    KpxMemoryStream stream(fake::makeFile(0, 2, 8, 0, 0));
    struct Table {
        KpxStreamCallbacks calls;
        KpxMemoryStream* memory;
    };
    // calls must stay the first member: each callback gets the KpxStreamCallbacks pointer and
    // casts it back to the Table that holds it to reach the memory stream.
    Table table{{[](KpxStreamCallbacks* s, void* b, std::uint32_t n) {
                     return static_cast<std::uint32_t>(
                         reinterpret_cast<Table*>(s)->memory->read(b, n));
                 },
                 nullptr,
                 [](KpxStreamCallbacks* s, std::int32_t o, std::int32_t origin) {
                     // The seek callback always reports 0, and the position callback reads the
                     // position back with a relative seek of 0.
                     reinterpret_cast<Table*>(s)->memory->seek(o, origin);
                     return 0;
                 },
                 [](KpxStreamCallbacks* s) {
                     return static_cast<std::int32_t>(
                         reinterpret_cast<Table*>(s)->memory->seek(0, SEEK_CUR));
                 }},
                &stream};
    KpxFileInfo info{};
    EXPECT_EQ(KPXGetInfoFileStreamCB(&table.calls, &info), 1);
    EXPECT_EQ(info.width, 0);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(KPXGetInfoFileStreamCB(nullptr, &info), 0);
}

// The box is scaled by the smaller of the two ratios: 100x50 in 200x200 gives min(2, 4) = 2, so
// 200x100; 3x2 in 2x2 gives 2/3, and 2 * 2/3 = 1.333 truncates to 1.
TEST(ProportionalSize, FitsIntoTheBox) {
    struct Case {
        int width, height, boxWidth, boxHeight;
        int result, outWidth, outHeight;
    };
    const Case cases[] = {
        {100, 50, 200, 200, 1, 200, 100}, // enlarged to touch the box
        {400, 100, 200, 200, 1, 200, 50},
        {100, 400, 200, 200, 1, 50, 200},
        {3, 2, 2, 2, 1, 2, 1},         // 1.333 rounds to 1
        {0, 0, 200, 200, 0, 200, 200}, // zero scale
        {100, 50, 0, 200, 0, 0, 200},  // an empty box is refused, not divided by
        {100, 50, 0, 0, 0, 0, 0},
    };
    // w and h start as the box and are overwritten in place with the fitted size; a refused case
    // leaves them as they were.
    for (const Case& c : cases) {
        int w = c.boxWidth, h = c.boxHeight;
        EXPECT_EQ(KPXNewSizeCalculateProp(c.width, c.height, &w, &h), c.result)
            << c.width << "x" << c.height;
        EXPECT_EQ(w, c.outWidth);
        EXPECT_EQ(h, c.outHeight);
    }
    int w = 1;
    EXPECT_EQ(KPXNewSizeCalculateProp(1, 1, &w, nullptr), 0);
    EXPECT_EQ(KPXNewSizeCalculateProp(1, 1, nullptr, &w), 0);
}

TEST(RowArithmetic, SizesAndDepths) {
    // Bits per row are rounded up to whole 32-bit words: 1 bit gives 4 bytes, 33 bits 8, 9 * 4 =
    // 36 bits 8, and 30000 * 24 = 720000 bits is 90000 bytes, already a multiple of 4.
    EXPECT_EQ(KpxScanBytes(1, 1), 4u);
    EXPECT_EQ(KpxScanBytes(33, 1), 8u);
    EXPECT_EQ(KpxScanBytes(9, 4), 8u);
    EXPECT_EQ(KpxScanBytes(5, 24), 16u);
    // Rows longer than 16 bits can hold: 30,000 pixels at 24 bits.
    EXPECT_EQ(KpxScanBytes(30000, 24), 90000u);
    EXPECT_EQ(KpxScanBytes(0, 8), 0u);
    // Depths round up to the next of 1, 4, 8, 24 and 32, with 0 taken as 1; the colour table has
    // 2, 16 or 256 entries up to 8 bits and none above.
    const int depths[][2] = {{0, 1}, {1, 1},  {2, 4},   {4, 4},   {5, 8},
                             {8, 8}, {9, 24}, {24, 24}, {25, 32}, {32, 32}};
    for (const auto& d : depths)
        EXPECT_EQ(KpxNormalizeBitCount(d[0]), d[1]) << d[0];
    const int tables[][2] = {{1, 2}, {2, 16}, {4, 16}, {5, 256}, {8, 256}, {9, 0}, {24, 0}};
    for (const auto& t : tables)
        EXPECT_EQ(KpxColorTableSize(t[0]), t[1]) << t[0];
    EXPECT_EQ(KpxAbsDifference(3, 10), 7);
    EXPECT_EQ(KpxAbsDifference2(100, 10, -100, 3), 7);
}

// A 3x4 8-bit image: rows of 3 bytes padded to 4, 16 bytes in all.
class RowCallbacks : public ::testing::Test {
protected:
    void SetUp() override {
        image = KPXCreateImage(3, 4, 8);
        ASSERT_NE(image, 0);
        KpxCodecContext context;
        context.width = 3;
        context.height = 4;
        context.bitsPerPixel = 8;
        KpxSetupRowLayout(&context);
        // The row callbacks write through this pointer, so TearDown clears it before the image is
        // deleted and no later store reaches freed bits.
        KpxSetRowBits(KPXGetBits(image));
        KpxSetKeepLoading(1);
        KPXLockBreakLoad(0);
    }
    void TearDown() override {
        KpxSetRowBits(nullptr);
        KPXDeleteImage(image);
    }
    KpxHandle image = 0;
};

// Row 0 is the top of the picture and storage runs bottom-up, so it lands in the last of the four
// 4-byte rows, at offset 3 * 4 = 12.
TEST_F(RowCallbacks, StoreTurnsTopDownRowsIntoBottomUpStorage) {
    const KpxRowLayout layout = KpxGetRowLayout();
    EXPECT_EQ(layout.depth, 8);
    EXPECT_EQ(layout.rowBytes, 4u);
    EXPECT_EQ(layout.rows, 4);
    std::uint8_t row[4] = {1, 2, 3, 4};
    EXPECT_EQ(KpxStoreRow(row, 0), 0);
    const std::uint8_t* bits = KPXGetBits(image);
    EXPECT_EQ(bits[3 * 4], 1); // the last stored row is the top of the picture
    EXPECT_EQ(bits[3 * 4 + 3], 4);

    std::uint8_t out[4] = {};
    EXPECT_EQ(KpxFetchRow(out, 0), 0);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(KpxFetchRow(out, 4), kKpxStopped); // past the last row: nothing read
}

// Both 4 and -1 lie outside rows 0 to 3; comparing all 16 bytes shows the refused stores wrote
// nothing.
TEST_F(RowCallbacks, PastTheLastRowStopsAndChangesNothing) {
    std::vector<std::uint8_t> before(KPXGetBits(image), KPXGetBits(image) + 16);
    std::uint8_t row[4] = {9, 9, 9, 9};
    EXPECT_EQ(KpxStoreRow(row, 4), kKpxStopped);
    EXPECT_EQ(KpxStoreRow(row, -1), kKpxStopped);
    EXPECT_EQ(std::vector<std::uint8_t>(KPXGetBits(image), KPXGetBits(image) + 16), before);
}

// While locked, a break request answers 0 and loading goes on; unlocked, it answers 1 and the next
// store answers kKpxStopped.
TEST_F(RowCallbacks, BreakRequestStopsUnlessLocked) {
    std::uint8_t row[4] = {};
    KPXLockBreakLoad(1);
    EXPECT_EQ(KPXBreakLoad(), 0);
    EXPECT_EQ(KpxStoreRow(row, 1), 0);
    KPXLockBreakLoad(0);
    EXPECT_EQ(KPXBreakLoad(), 1);
    EXPECT_EQ(KpxStoreRow(row, 1), kKpxStopped); // the row is stored, then the stop answered
}

// A zero or negative depth gives 32, unlike KpxNormalizeBitCount(0), and a non-zero
// rowBitsPerPixel wins over bitsPerPixel: 8 with 24 gives 24 and 3 * 3 = 9 bytes, padded to 12.
TEST(RowLayout, DepthFromContext) {
    struct Case {
        int bits, rowBits, width;
        int depth;
        std::uint32_t rowBytes;
    };
    const Case cases[] = {
        {1, 0, 9, 1, 4},   {3, 0, 9, 4, 8},    {8, 0, 5, 8, 8},    {16, 0, 3, 24, 12},
        {0, 0, 3, 32, 12}, {-4, 0, 3, 32, 12}, {8, 24, 3, 24, 12}, {30000 % 32767, 0, 1, 32, 4}};
    for (const Case& c : cases) {
        KpxCodecContext context;
        context.width = static_cast<std::int16_t>(c.width);
        context.height = 2;
        context.bitsPerPixel = static_cast<std::int16_t>(c.bits);
        context.rowBitsPerPixel = static_cast<std::int16_t>(c.rowBits);
        KpxSetupRowLayout(&context);
        EXPECT_EQ(KpxGetRowLayout().depth, c.depth) << c.bits;
        EXPECT_EQ(KpxGetRowLayout().rowBytes, c.rowBytes) << c.bits;
    }
    // Layout setup also accepts a null context.
    KpxSetupRowLayout(nullptr);
}

// Each still reader states the size of a picture it refuses for the library's limits or for data
// that cannot fill it, so that the editor can name it; a FLIC is no format of the table.
TEST(FileInfo, TheStatedSizeIsToldAlsoForAPictureTheReaderRefuses) {
    // Every oversized file fails the info query, yet its stated size is still read from the
    // header; names containing ".fl" answer 0 and leave both outputs at 0.
    const kfm::test::TempDir dir;
    for (const kfm::test::OversizedFile& file : kfm::test::oversizedFiles()) {
        SCOPED_TRACE(file.name);
        const std::string path = dir.file(file.name);
        kfm::test::writeFileBytes(path,
                                  std::vector<std::uint8_t>(file.bytes.begin(), file.bytes.end()));
        KpxFileInfo info{};
        EXPECT_EQ(KPXGetInfoFile(path.c_str(), &info), 0);
        const bool flic = std::string(file.name).find(".fl") != std::string::npos;
        std::int32_t width = 0;
        std::int32_t height = 0;
        EXPECT_EQ(KPXGetStatedSizeFile(path.c_str(), &width, &height), flic ? 0 : 1);
        EXPECT_EQ(width, flic ? 0 : file.width);
        EXPECT_EQ(height, flic ? 0 : file.height);
    }
    const std::string small = dir.file("small.png");
    const std::string bytes = kfm::test::oversized::png(9, 4);
    kfm::test::writeFileBytes(small, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    std::int32_t width = 0;
    std::int32_t height = 0;
    EXPECT_EQ(KPXGetStatedSizeFile(small.c_str(), &width, &height), 1);
    EXPECT_EQ(width, 9);
    EXPECT_EQ(height, 4);
    // A missing file, a null path and a null width pointer each answer 0.
    EXPECT_EQ(KPXGetStatedSizeFile(dir.file("missing.png").c_str(), &width, &height), 0);
    EXPECT_EQ(KPXGetStatedSizeFile(nullptr, &width, &height), 0);
    EXPECT_EQ(KPXGetStatedSizeFile(small.c_str(), nullptr, &height), 0);
}

} // namespace
