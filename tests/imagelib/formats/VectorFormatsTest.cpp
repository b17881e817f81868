/*
 * Exercises the vector-format functions: the import and export lists, recognition by content over
 * extension, loading and saving Windows metafiles with and without a placeable header, handle
 * numbering, refusal of damaged input, drawing into a memory DC, handing out a METAFILEPICT, and
 * clipboard round trips through Qt and the Win32-style calls. Fixtures are built byte by byte:
 * plainMetafile is a header with only the end record, and placeable puts a 22-byte header with a
 * box and units per inch in front of it. Handles are deleted with KDRDeleteImage, directly or
 * through LoadedPicture, and metafiles handed out are deleted by the test.
 */
#include "Bitra5.h"

#include "EmfFixtures.h"
#include "TestSupport.h"
#include "clipboard/Clipboard.h"
#include "gdi/DeviceContext.h"
#include "gdi/DibSection.h"
#include "memory/GlobalMemory.h"
#include "metafile/WinMetafile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores the low 16 bits of v little-endian; for example 0x9AC6 becomes C6 then 9A.
void put16(Bytes& b, std::size_t at, int v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A plain metafile header with no records but the end record.
Bytes plainMetafile() {
    // 24 bytes: a 9-word header followed by the 3-word end record.
    Bytes b(18 + 6, 0);
    // Header words: type 1, header size 9 words, version 0x0300, and at offset 6 the file size in
    // words, 24 / 2 = 12; the remaining header bytes stay zero.
    put16(b, 0, 1);
    put16(b, 2, 9);
    put16(b, 4, 0x0300);
    put16(b, 6, 12);
    put16(b, 18, 3); // the end record: size 3 words, function 0
    return b;
}

// The same under a placeable header of the box at the given units per inch.
Bytes placeable(int right, int bottom, int unitsPerInch) {
    Bytes b(22, 0);
    // The two words form the placeable key 0x9AC6CDD7 in little-endian order; left and top stay 0,
    // so right and bottom act as width and height.
    put16(b, 0, 0xCDD7);
    put16(b, 2, 0x9AC6);
    put16(b, 10, right);
    put16(b, 12, bottom);
    put16(b, 14, unitsPerInch);
    const Bytes plain = plainMetafile();
    b.insert(b.end(), plain.begin(), plain.end());
    return b;
}

int headerWord(const Bytes& b, std::size_t at) {
    // Reads the little-endian 16-bit word at the given byte offset.
    return b[at] | (b[at + 1] << 8);
}

TEST(VectorFormats, ListsTheFormatsInTheirOrders) {
    EXPECT_EQ(KDRCountImportFormats(), 14);
    EXPECT_EQ(KDRCountExportFormats(), 9);
    const int expectedExport[] = {1010, 1020, 1041, 1070, 1080, 1081, 1090, 1100, 1110};
    KpxFormatEntry entry{};
    for (int i = 0; i < 9; ++i) {
        ASSERT_EQ(KDREnumerateExportFormats(i, &entry), 1);
        EXPECT_EQ(entry.formatId, expectedExport[i]) << i;
    }
    EXPECT_EQ(KDREnumerateExportFormats(9, &entry), 0);
    EXPECT_EQ(KDREnumerateImportFormats(-1, &entry), 0);
    // 13 is the last index of the 14 import entries.
    ASSERT_EQ(KDREnumerateImportFormats(13, &entry), 1);
    EXPECT_EQ(entry.formatId, 1130);
    ASSERT_EQ(KDRGetFormatName(1010, &entry), 1);
    EXPECT_STREQ(entry.extension, ".wmf");
    EXPECT_STRNE(entry.name, "");
    // Ids just beside known ones and ids of another family give 0.
    for (const int id : {1000, 2000, 1009, 1131})
        EXPECT_EQ(KDRGetFormatName(id, &entry), 0) << id;
}

TEST(VectorFormats, RecognisesByContentOverExtension) {
    const kfm::test::TempDir dir;
    // These two buffers are recognised by their content words alone: c.bin and d.ktf come out as
    // 1030 and 1040 instead of following their extensions.
    Bytes kvp(16, 0);
    put16(kvp, 0, 666);
    put16(kvp, 2, 3);
    Bytes ktf(92, 0);
    put16(ktf, 4, 0x5ADD);
    put16(ktf, 6, 0xD401);
    put16(ktf, 8, 0x5678);
    put16(ktf, 10, 0x1234);
    const struct {
        const char* name;
        Bytes bytes;
        int format;
    } cases[] = {
        {"a.dat", placeable(100, 100, 1000), 1010},
        {"b.eps", plainMetafile(), 1010},
        {"c.bin", kvp, 1030},
        {"d.ktf", ktf, 1040},
        {"e.cdr", Bytes(4, 0), 1060},
        {"f.ktf", Bytes(8, 0), 1041},
        {"g.txt", Bytes(8, 0), 0},
        {"*.wmf", placeable(1, 1, 1), 0},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(kfm::test::writeFileBytes(path, c.bytes));
        EXPECT_EQ(KDRGetFormatFile(path.c_str()), c.format) << c.name;
    }
    // The extension match ignores case, and a name without an extension gives 0.
    EXPECT_EQ(KDRGetFormatFileExt("picture.PLT"), 1080);
    EXPECT_EQ(KDRGetFormatFileExt("picture"), 0);
}

TEST(VectorFormats, PlaceableMetafileInfoLoadAndSave) {
    const kfm::test::TempDir dir;
    const std::string path = dir.file("box.wmf");
    ASSERT_TRUE(kfm::test::writeFileBytes(path, placeable(1000, 500, 1000)));
    KdrFileInfo info{};
    ASSERT_EQ(KDRGetInfoFile(path.c_str(), &info), 1);
    EXPECT_EQ(info.formatId, 1010);
    EXPECT_EQ(info.width, 1000);
    EXPECT_EQ(info.height, 500);
    // extra reports the units-per-inch word of the placeable header.
    EXPECT_EQ(info.extra, 1000);
    // 22 header bytes plus the 24-byte plain metafile.
    EXPECT_EQ(info.fileSize, 22 + 24);
    EXPECT_STRNE(info.description, "");

    const KdrHandle image = KDRLoadImage(path.c_str(), 0);
    ASSERT_GT(image, 0);
    EXPECT_EQ(KDRWidth(image), 1000);
    EXPECT_EQ(KDRHeight(image), 500);
    // 25.4 mm by 12.7 mm come back as 1000 by 500 thousandths of an inch.
    const std::string saved = dir.file("saved.wmf");
    ASSERT_EQ(KDRSaveImage(image, saved.c_str(), 1010, 0), 1);
    const Bytes written = kfm::test::readFileBytes(saved);
    ASSERT_EQ(written.size(), 22u + 24u);
    EXPECT_EQ(headerWord(written, 10), 1000);
    EXPECT_EQ(headerWord(written, 12), 500);
    EXPECT_EQ(headerWord(written, 14), 1000);
    // The checksum is the XOR of the first ten header words; here those are 0xCDD7, 0x9AC6, four
    // zeros, 1000, 500, 1000 and a zero.
    int checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= headerWord(written, 2 * i);
    EXPECT_EQ(headerWord(written, 20), checksum);
    // This picture can be written only under 1010; asking for 1020 fails.
    EXPECT_EQ(KDRSaveImage(image, saved.c_str(), 1020, 0), 0);
    EXPECT_EQ(KDRDeleteImage(image), 1);
    // A second delete of the same handle returns 0 instead of freeing again.
    EXPECT_EQ(KDRDeleteImage(image), 0);
}

// Boxes beyond the header's range are halved together until both fit.
TEST(VectorFormats, LargeBoxesAreHalvedOnSave) {
    const kfm::test::TempDir dir;
    const struct {
        int right, bottom, units, savedRight, savedBottom;
    } cases[] = {{11811, 7874, 1000, 11811, 7874}, {20000, 5000, 500, 20000, 5000}};
    for (const auto& c : cases) {
        const std::string path = dir.file("big.wmf");
        ASSERT_TRUE(kfm::test::writeFileBytes(path, placeable(c.right, c.bottom, c.units)));
        const KdrHandle image = KDRLoadImage(path.c_str(), 0);
        ASSERT_GT(image, 0);
        const std::string saved = dir.file("big-saved.wmf");
        ASSERT_EQ(KDRSaveImage(image, saved.c_str(), 1010, 0), 1);
        const Bytes written = kfm::test::readFileBytes(saved);
        EXPECT_EQ(headerWord(written, 10), c.savedRight) << c.right;
        EXPECT_EQ(headerWord(written, 12), c.savedBottom) << c.right;
        KDRDeleteImage(image);
    }
}

// A plain metafile has no size of its own: it is saved plain, never under an empty box.
TEST(VectorFormats, PlainMetafileSavesPlain) {
    const kfm::test::TempDir dir;
    const std::string path = dir.file("plain.wmf");
    ASSERT_TRUE(kfm::test::writeFileBytes(path, plainMetafile()));
    const KdrHandle image = KDRLoadImage(path.c_str(), 0);
    ASSERT_GT(image, 0);
    const std::string saved = dir.file("plain-saved.wmf");
    ASSERT_EQ(KDRSaveImage(image, saved.c_str(), 1010, 0), 1);
    // Byte-for-byte equal to the input, so no 22-byte placeable header is added.
    EXPECT_EQ(kfm::test::readFileBytes(saved), plainMetafile());
    KDRDeleteImage(image);
}

TEST(VectorFormats, HandlesTakeTheLowestFreeId) {
    const kfm::test::TempDir dir;
    const std::string path = dir.file("one.wmf");
    ASSERT_TRUE(kfm::test::writeFileBytes(path, placeable(10, 10, 96)));
    const KdrHandle a = KDRLoadImage(path.c_str(), 0);
    const KdrHandle b = KDRLoadImage(path.c_str(), 0);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, a);
    KDRDeleteImage(a);
    const KdrHandle c = KDRLoadImage(path.c_str(), 0);
    // After a is freed, the next load gets back a's id rather than a new higher one.
    EXPECT_EQ(c, a);
    KDRDeleteImage(b);
    KDRDeleteImage(c);
}

TEST(VectorFormats, OtherFormatsAndDamagedFilesDoNotLoad) {
    const kfm::test::TempDir dir;
    const Bytes whole = placeable(10, 10, 96);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"drawing.cdr", Bytes(64, 1)},
        {"cut.wmf", Bytes(whole.begin(), whole.begin() + 10)},
        {"notwmf.wmf", Bytes(64, 7)},
        {"empty.wmf", Bytes()},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(kfm::test::writeFileBytes(path, c.bytes));
        EXPECT_EQ(KDRLoadImage(path.c_str(), 0), 0) << c.name;
    }
    // A null path, a null DC and the unknown handle 99 each give 0.
    EXPECT_EQ(KDRLoadImage(nullptr, 0), 0);
    EXPECT_EQ(KDRStretchDraw(nullptr, 0, 0, 10, 10, 99), 0);
    EXPECT_EQ(KDRWidth(99), 0);
}

// The drawing plays into the rectangle of a memory DC.
TEST(VectorFormats, DrawsAWindowsMetafileIntoTheRectangle) {
    const std::string path = kfm::test::testDataPath("metafile/drawing.wmf").string();
    const KdrHandle image = KDRLoadImage(path.c_str(), 0);
    ASSERT_GT(image, 0);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 64;
    // A positive height makes a bottom-up DIB of 64 by 64 pixels.
    info.bmiHeader.biHeight = 64;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // White fill, so any pixel that is not pure white counts as ink; dibRowBytes gives the padded
    // row length.
    std::memset(bits, 0xFF, kfm::gdi::dibRowBytes(64, 24) * 64);
    HDC dc = CreateCompatibleDC(nullptr);
    // Drawing needs the bitmap selected into the DC; the old bitmap is put back before the DC is
    // deleted.
    HBITMAP previous = SelectBitmap(dc, bitmap);
    EXPECT_EQ(KDRStretchDraw(dc, 0, 0, 32, 64, image), 1);
    SelectBitmap(dc, previous);
    DeleteDC(dc);
    // The drawing lands in the left half: most of its ink lies left of x = 32.
    const auto* p = static_cast<const std::uint8_t*>(bits);
    int left = 0, right = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Rows are stored bottom-up, but only x decides left or right, so the row order does
            // not matter here.
            const std::uint8_t* px = p + y * kfm::gdi::dibRowBytes(64, 24) + 3 * x;
            const bool inked = px[0] != 0xFF || px[1] != 0xFF || px[2] != 0xFF;
            (x < 32 ? left : right) += inked;
        }
    EXPECT_GT(left, 50);
    EXPECT_GT(left, 2 * right);
    DeleteBitmap(bitmap);
    KDRDeleteImage(image);
}

// A loaded picture of the file's bytes; the handle is deleted at the end of the scope.
struct LoadedPicture {
    LoadedPicture(const kfm::test::TempDir& dir, const Bytes& bytes) {
        // Every LoadedPicture in one directory writes the same picture.wmf, so a later one
        // overwrites the file; handle stays 0 when the load fails.
        const std::string path = dir.file("picture.wmf");
        EXPECT_TRUE(kfm::test::writeFileBytes(path, bytes));
        handle = KDRLoadImage(path.c_str(), 0);
    }
    ~LoadedPicture() { KDRDeleteImage(handle); }
    KdrHandle handle = 0;
};

Bytes recordsOf(HMETAFILE metafile) {
    // The first call with size 0 returns the byte count needed, and the second copies the records
    // into a buffer of that size.
    Bytes bits(GetMetaFileBitsEx(metafile, 0, nullptr));
    GetMetaFileBitsEx(metafile, static_cast<UINT>(bits.size()), bits.data());
    return bits;
}

// The metafile picture: mode 8, extents the size in 0.01 mm (none for a plain metafile), and a
// metafile of the records that the caller owns.
TEST(VectorFormats, GivesItsMetafilePicture) {
    const kfm::test::TempDir dir;
    const struct {
        const char* name;
        Bytes bytes;
        LONG xExt, yExt;
    } cases[] = {
        {"placeable", placeable(1000, 500, 1000), 2540, 1270},
        {"placeable of 299 mm", placeable(2990, 2990, 254), 0, 0},
        {"plain", plainMetafile(), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadedPicture picture(dir, c.bytes);
        ASSERT_GT(picture.handle, 0);
        METAFILEPICT result{};
        ASSERT_EQ(KDRGetMetafile(&result, picture.handle), 1);
        EXPECT_EQ(result.mm, 8);
        EXPECT_EQ(result.xExt, c.xExt);
        EXPECT_EQ(result.yExt, c.yExt);
        ASSERT_NE(result.hMF, nullptr);
        // The handed-out records equal the plain metafile, so the placeable header is not part of
        // them.
        EXPECT_EQ(recordsOf(result.hMF), plainMetafile());
        // The caller owns hMF and must delete it.
        EXPECT_TRUE(DeleteMetaFile(result.hMF));
    }
    METAFILEPICT result{};
    EXPECT_EQ(KDRGetMetafile(&result, 99), 0);
    // A failed call leaves hMF null.
    EXPECT_EQ(result.hMF, nullptr);
    const LoadedPicture picture(dir, placeable(10, 10, 96));
    EXPECT_EQ(KDRGetMetafile(nullptr, picture.handle), 0);
}

// A large "T" of a WMF file drawn through KDRStretchDraw onto a bottom-up DIB section and as the
// file's preview: its bar is at the top and it hangs below its reference point. The glyphs came
// out upside down on both.
TEST(VectorFormats, LetterStandsUprightInTheDrawingAndThePreview) {
    kfm::test::ensureGuiApplication();
    constexpr int kSide = 96;
    const kfm::test::TempDir dir;
    const std::string path = dir.file("letter.wmf");
    ASSERT_TRUE(kfm::test::writeFileBytes(path, kfm::test::wmfOfLetterT(kSide)));
    const KdrHandle picture = KDRLoadImage(path.c_str(), 0);
    ASSERT_GT(picture, 0);

    BITMAPINFO info{};
    // Positive height again, so picture row y is stored at memory row kSide - 1 - y, as the
    // predicate below reads it.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kSide, kSide, 1, 24, 0, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const std::size_t stride = kfm::gdi::dibRowBytes(kSide, 24);
    std::memset(bits, 0xFF, stride * kSide);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP previous = SelectBitmap(dc, bitmap);
    EXPECT_EQ(KDRStretchDraw(dc, 0, 0, kSide, kSide, picture), 1);
    SelectBitmap(dc, previous);
    DeleteDC(dc);
    const auto* drawn = static_cast<const std::uint8_t*>(bits);
    // A pixel is ink when its first (blue) byte is below 96.
    const auto letter = kfm::test::letterTIn(kSide, kSide, [&](int x, int y) {
        return drawn[std::size_t(kSide - 1 - y) * stride + 3 * std::size_t(x)] < 96;
    });
    EXPECT_TRUE(letter.upright);
    // With kSide 96 the top of the letter must lie at least 12 pixels down.
    EXPECT_GE(letter.top, kSide / 8);
    DeleteBitmap(bitmap);
    KDRDeleteImage(picture);

    // The preview's actual size is read back rather than assumed to be kSide by kSide, and each
    // pixel is read at its first byte using the preview's own depth and stride.
    const KpxHandle preview = KDRLoadImagePreviewOffset(path.c_str(), 0, kSide, kSide, 0);
    ASSERT_GT(preview, 0);
    const int width = KPXWidth(preview), height = KPXHeight(preview);
    const auto shown = kfm::test::letterTIn(width, height, [&](int x, int y) {
        return KPXGetBits(preview)[std::size_t(height - 1 - y) * KPXGetScanBytes(preview) +
                                   std::size_t(x) * (KPXbpp(preview) / 8)] < 96;
    });
    EXPECT_TRUE(shown.upright) << width << " x " << height;
    EXPECT_GE(shown.top, height / 8);
    KPXDeleteImage(preview);
}

class VectorClipboard : public ::testing::Test {
protected:
    // The Qt clipboard needs a GUI application, made once for the whole suite.
    static void SetUpTestSuite() { kfm::test::ensureGuiApplication(); }
    void TearDown() override {
        // Emptying the clipboard after each test keeps one test's data out of the next.
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    static void putForeign(const char* type, const Bytes& bytes) {
        auto* data = new QMimeData;
        data->setData(type, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                       static_cast<qsizetype>(bytes.size())));
        // The clipboard takes ownership of the QMimeData, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
    }
};

// Copy then paste: the same records, the extents as the size, a picture with a size.
TEST_F(VectorClipboard, PicturesGoToTheClipboardAndComeBack) {
    const kfm::test::TempDir dir;
    const LoadedPicture copied(dir, placeable(1000, 500, 1000));
    ASSERT_GT(copied.handle, 0);
    ASSERT_EQ(KDRCopyImageToClipboard(nullptr, copied.handle, CF_METAFILEPICT, 1), 1);
    // One copy is seen both as the Win32 metafile-picture format and as the Qt type image/x-wmf.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_METAFILEPICT));
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("image/x-wmf"));

    const KdrHandle pasted = KDRCreateImageFromClipboard(nullptr);
    ASSERT_GT(pasted, 0);
    EXPECT_NE(pasted, copied.handle);
    // After the paste, width and height are the extents in hundredths of a millimetre, not the
    // 1000 by 500 of the file.
    EXPECT_EQ(KDRWidth(pasted), 2540);
    EXPECT_EQ(KDRHeight(pasted), 1270);
    METAFILEPICT picture{};
    ASSERT_EQ(KDRGetMetafile(&picture, pasted), 1);
    EXPECT_EQ(picture.xExt, 2540);
    EXPECT_EQ(picture.yExt, 1270);
    EXPECT_EQ(recordsOf(picture.hMF), plainMetafile());
    DeleteMetaFile(picture.hMF);
    // Saved with its size: 25.4 by 12.7 mm.
    const std::string saved = dir.file("pasted.wmf");
    ASSERT_EQ(KDRSaveImage(pasted, saved.c_str(), 1010, 0), 1);
    const Bytes written = kfm::test::readFileBytes(saved);
    ASSERT_EQ(written.size(), 22u + plainMetafile().size());
    // 2540 hundredths of a millimetre is one inch, saved as 1000 units in the header again.
    EXPECT_EQ(headerWord(written, 10), 1000);
    EXPECT_EQ(headerWord(written, 12), 500);
    KDRDeleteImage(pasted);
}

// Only metafile pictures are served: other formats and bad handles leave the clipboard alone.
TEST_F(VectorClipboard, OtherFormatsAndBadHandlesLeaveTheClipboardAlone) {
    const kfm::test::TempDir dir;
    const LoadedPicture copied(dir, placeable(1000, 500, 1000));
    ASSERT_GT(copied.handle, 0);
    putForeign("text/plain", Bytes{'k', 'e', 'e', 'p'});
    // Formats 0, 2, 8 and 14 are refused; the text "keep" still being on the clipboard shows it
    // was never emptied.
    for (const int format : {0, 2, 8, 14})
        EXPECT_EQ(KDRCopyImageToClipboard(nullptr, copied.handle, format, 1), 0) << format;
    EXPECT_EQ(KDRCopyImageToClipboard(nullptr, 99, CF_METAFILEPICT, 1), 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "keep");
    // With only text on the clipboard, no picture is made.
    EXPECT_EQ(KDRCreateImageFromClipboard(nullptr), 0);
}

// A plain metafile from another program has no size: extents 0, and it is saved plain rather
// than under an empty box that no reader could size.
TEST_F(VectorClipboard, APictureWithoutSizeStaysWithoutOne) {
    const kfm::test::TempDir dir;
    const Bytes drawing = kfm::test::readFileBytes(kfm::test::testDataPath("metafile/drawing.wmf"));
    // Drops the first 22 bytes, the placeable header, leaving the records alone with no box.
    const Bytes records(drawing.begin() + 22, drawing.end());
    putForeign("image/x-wmf", records);
    const KdrHandle pasted = KDRCreateImageFromClipboard(nullptr);
    ASSERT_GT(pasted, 0);
    EXPECT_EQ(KDRWidth(pasted), 0);
    EXPECT_EQ(KDRHeight(pasted), 0);
    const std::string saved = dir.file("plain.wmf");
    ASSERT_EQ(KDRSaveImage(pasted, saved.c_str(), 1010, 0), 1);
    EXPECT_EQ(kfm::test::readFileBytes(saved), records);
    KDRDeleteImage(pasted);
}

// Damaged metafiles of other programs make no picture.
TEST_F(VectorClipboard, DamagedMetafilesOnTheClipboardMakeNothing) {
    const Bytes drawing = kfm::test::readFileBytes(kfm::test::testDataPath("metafile/drawing.wmf"));
    Bytes emptyBox = drawing;
    // Zeroing the word at offset 10 sets the box's right to 0, so the box is empty.
    put16(emptyBox, 10, 0);
    // A copy cut to 30 bytes, bytes that are no metafile, an empty box and no bytes at all must
    // each give no handle.
    const Bytes cases[] = {Bytes(drawing.begin(), drawing.begin() + 30), Bytes(64, 0xFF), emptyBox,
                           Bytes()};
    for (const Bytes& bytes : cases) {
        putForeign("image/x-wmf", bytes);
        EXPECT_EQ(KDRCreateImageFromClipboard(nullptr), 0) << bytes.size();
    }
}

TEST(VectorFormats, OutsideLibrariesAreCountedButNoneLoads) {
    // Each init raises a count and each free lowers it; a free at zero stays at 0, and
    // KDRBreakLoad gives 0.
    EXPECT_EQ(KDRInitLibraries(), 1);
    EXPECT_EQ(KDRInitLibraries(), 2);
    EXPECT_EQ(KDRFreeLibraries(), 1);
    EXPECT_EQ(KDRFreeLibraries(), 0);
    EXPECT_EQ(KDRFreeLibraries(), 0);
    EXPECT_EQ(KDRBreakLoad(), 0);
}

} // namespace
