// The desktop clipboard through the clipboard functions: what this program puts as other
// programs read it (QClipboard and QMimeData), what other programs put as this program reads it,
// damaged data from other programs, the ownership of handles, and a second process.

#include "clipboard/Clipboard.h"
#include "clipboard/DropFiles.h"
#include "gdi/DibSection.h"
#include "memory/GlobalMemory.h"
#include "metafile/EnhMetafile.h"
#include "metafile/WinMetafile.h"
#include "metafile/WmfToEmf.h"

#include "EmfFixtures.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the bytes into a QByteArray so builder and file bytes compare directly with what the
// clipboard hands out; an empty vector gives an empty array.
QByteArray toQByteArray(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// Wraps the bytes in a new moveable, zero-filled global block (GHND) of exactly their size, the
// form SetClipboardData takes. A string literal argument converts to its characters without the
// terminating zero, so "frames" makes a 6-byte block. The caller owns the block until the
// clipboard accepts it.
HGLOBAL globalOf(const QByteArray& bytes) {
    const HGLOBAL block = GlobalAlloc(GHND, static_cast<std::size_t>(bytes.size()));
    std::memcpy(GlobalLock(block), bytes.constData(), static_cast<std::size_t>(bytes.size()));
    GlobalUnlock(block);
    return block;
}

// Copies the whole block as GlobalSize reports it, so the result is as long as the block itself.
// The handle stays with whoever owned it.
QByteArray bytesOf(HANDLE handle) {
    const auto block = static_cast<HGLOBAL>(handle);
    const auto* bytes = static_cast<const char*>(GlobalLock(block));
    QByteArray copy(bytes, static_cast<qsizetype>(GlobalSize(block)));
    GlobalUnlock(block);
    return copy;
}

// A 3 x 2 packed DIB of 8 bits with a 4-colour table: index (x + y) % 4 at column x of row y
// counted from the top.
QByteArray paletteDib() {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 3;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 8;
    // Each 3-pixel row of 8 bits is padded to 4 bytes, so two rows take 8 bytes.
    h.biSizeImage = 8;
    h.biClrUsed = 4;
    // RGBQUAD holds blue, green, red, reserved. Entry 0 is red, 1 green, 2 blue, and 3 is red 7,
    // green 8, blue 9, matching paletteDibPicture.
    const RGBQUAD colours[4] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {9, 8, 7, 0}};
    // 40 bytes of header, then 16 of colour table, so the pixels start at offset 56, the offset
    // the tests below copy from.
    QByteArray dib(reinterpret_cast<const char*>(&h), sizeof h);
    dib.append(reinterpret_cast<const char*>(colours), sizeof colours);
    // The top row is x % 4 = 0, 1, 2 and the bottom row (x + 1) % 4 = 1, 2, 3, each followed by
    // one pad byte.
    const char rows[8] = {1, 2, 3, 0, 0, 1, 2, 0}; // bottom row first
    dib.append(rows, sizeof rows);
    return dib;
}

QImage paletteDibPicture() {
    // The expected picture, top row first, with the table's colours written as qRgb.
    QImage picture(3, 2, QImage::Format_RGB32);
    const QRgb colours[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(7, 8, 9)};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            picture.setPixel(x, y, colours[(x + y) % 4]);
    return picture;
}

QByteArray pngOf(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Both sides are converted to RGB32, so only size and colour count. An indexed image and an RGB32
// one of the same colours match, and alpha is dropped.
bool samePixels(const QImage& a, const QImage& b) {
    return a.size() == b.size() &&
           a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

// The BMP file of a packed DIB whose pixels follow its 40-byte header and colour table.
QByteArray bmpFileOf(const QByteArray& dib) {
    BITMAPINFOHEADER h{};
    std::memcpy(&h, dib.constData(), sizeof h);
    // Colour-table entries are biClrUsed when it is set, else 2 to the power of the depth for
    // depths up to 8, and none above; for paletteDib that is 4.
    const DWORD colours = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount) : 0;
    // 0x4D42 stores "BM" little-endian. The file size is the 14-byte file header plus the DIB. The
    // pixel offset assumes a 40-byte header followed straight by the table, e.g. 14 + 40 + 16 = 70
    // for paletteDib.
    const BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(14 + dib.size()), 0, 0,
                                static_cast<DWORD>(14 + 40 + 4 * colours)};
    return QByteArray(reinterpret_cast<const char*>(&file), sizeof file) + dib;
}

QImage pictureOfDib(const QByteArray& dib) {
    // Decodes the DIB through Qt's BMP reader, a view of the pixels independent of the clipboard
    // code.
    return QImage::fromData(bmpFileOf(dib), "BMP");
}

// Fixture for tests that need the GUI application and its clipboard. Every test ends with the
// clipboard emptied, so none sees what an earlier one left.
class DesktopClipboard : public ::testing::Test {
protected:
    // Runs once before the suite's first test; the application made here is what
    // ClipboardWithoutApplication checks for and skips over.
    static void SetUpTestSuite() { kfm::test::ensureGuiApplication(); }
    void TearDown() override { empty(); }

    static QClipboard& desktop() { return *QGuiApplication::clipboard(); }
    // Registers the frames format by name on each call; the tests rely on the same name giving the
    // same number every time.
    static UINT framesFormat() { return RegisterClipboardFormatA("KeldoFlimmer5"); }

    // Puts data as this program's Copy does: open, empty, set each, close.
    static void put(const std::vector<std::pair<UINT, HANDLE>>& items, bool emptyFirst = true) {
        // An accepted SetClipboardData returns the handle it was given, so the check confirms the
        // clipboard took it. With emptyFirst false, earlier content, this program's or another's,
        // remains and the new formats join it.
        ASSERT_TRUE(OpenClipboard(nullptr));
        if (emptyFirst) {
            ASSERT_TRUE(EmptyClipboard());
        }
        for (const auto& [format, data] : items)
            ASSERT_EQ(SetClipboardData(format, data), data);
        ASSERT_TRUE(CloseClipboard());
    }
    // Another program puts the forms.
    static void putForeign(const std::vector<std::pair<QString, QByteArray>>& forms) {
        // QClipboard::setMimeData takes ownership of the object, so it is not deleted here. Going
        // through Qt makes the data arrive as another program's rather than as this program's
        // handles.
        auto* data = new QMimeData;
        for (const auto& [type, bytes] : forms)
            data->setData(type, bytes);
        desktop().setMimeData(data);
    }
    // Used by TearDown, so it quietly does nothing if the clipboard cannot be opened.
    static void empty() {
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    // The bytes of a global-memory format as this program reads them.
    static QByteArray read(UINT format) {
        // EXPECT rather than ASSERT, so the close and return still run. A missing format gives an
        // empty array.
        EXPECT_TRUE(OpenClipboard(nullptr));
        const HANDLE data = GetClipboardData(format);
        const QByteArray bytes = data ? bytesOf(data) : QByteArray();
        CloseClipboard();
        return bytes;
    }
};

// With no Qt application, each clipboard call fails instead of crashing, while registering a
// format still works.
TEST(ClipboardWithoutApplication, FailsCleanly) {
    // Once any test of the run has made the application, this case cannot be checked.
    if (QCoreApplication::instance())
        GTEST_SKIP() << "an earlier test of this run made a GUI application";
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
    const HGLOBAL block = globalOf(paletteDib());
    EXPECT_EQ(SetClipboardData(CF_DIB, block), nullptr);
    GlobalFree(block); // refused: still the caller's
    // Registered formats get numbers from 0xC000 upward, as on Windows, even with no application.
    EXPECT_GE(RegisterClipboardFormatA("KeldoFlimmer5"), 0xC000u);
}

TEST_F(DesktopClipboard, WorksOnlyWhileOpen) {
    // The block is made while the clipboard is closed and is only handed over once it is open.
    const HGLOBAL block = globalOf("frames");
    // Each call is refused while the clipboard is closed; the block stays the caller's.
    EXPECT_EQ(SetClipboardData(framesFormat(), block), nullptr);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GetClipboardData(framesFormat()), nullptr);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(OpenClipboard(nullptr)); // the owner opening again
    // A null handle is refused and gives null back, while the real block is taken.
    EXPECT_EQ(SetClipboardData(framesFormat(), nullptr), nullptr);
    EXPECT_EQ(SetClipboardData(framesFormat(), block), block);
    EXPECT_TRUE(CloseClipboard());
    // The second Open did not nest: the one Close above closed the clipboard, so another Close
    // fails.
    EXPECT_FALSE(CloseClipboard());
}

// Copy of a vector frame: the frames block first, then the picture, then the metafile.
TEST_F(DesktopClipboard, OtherProgramsReadEveryFormatThisProgramPuts) {
    // These exact bytes must come back unchanged under the desktop's MIME type.
    const QByteArray block("\x9a\x02\0\0frames\0", 11);
    const Bytes emf = kfm::test::EmfBuilder(4, 3).solidBrush(0xFF).rectangle(0, 0, 4, 3).finish();
    // Three separate opens. Only the first empties, so later puts add to the frames block rather
    // than replace it, as one Copy does.
    put({{framesFormat(), globalOf(block)}});
    put({{CF_DIB, globalOf(paletteDib())}}, false);
    // SetEnhMetaFileBits makes the metafile handle from the builder's bytes, and the clipboard
    // then holds it.
    put({{CF_ENHMETAFILE, SetEnhMetaFileBits(UINT(emf.size()), emf.data())}}, false);

    const QMimeData* data = desktop().mimeData();
    ASSERT_NE(data, nullptr);
    const QStringList formats = data->formats();
    ASSERT_FALSE(formats.isEmpty());
    // The first format put is offered first, so other programs meet the frames block before the
    // pictures.
    EXPECT_EQ(formats.first(), "application/x-keldoflimmer5");
    // One DIB yields the PNG, BMP and DIB picture types, and one metafile yields two EMF type
    // names.
    for (const char* type : {"image/png", "image/bmp", "image/x-emf", "image/emf"})
        EXPECT_TRUE(formats.contains(type)) << type;
    // The picture types come before the metafile ones, following the order of the puts.
    EXPECT_LT(formats.indexOf("image/png"), formats.indexOf("image/x-emf"));

    EXPECT_EQ(data->data("application/x-keldoflimmer5"), block);
    EXPECT_EQ(data->data("image/x-emf"), toQByteArray(emf));
    EXPECT_EQ(data->data("image/emf"), toQByteArray(emf));
    const QByteArray bmp = data->data("image/bmp");
    EXPECT_TRUE(bmp.startsWith("BM"));
    // image/bmp is the DIB unchanged behind a 14-byte file header.
    EXPECT_EQ(bmp.mid(14), paletteDib());
    EXPECT_TRUE(samePixels(QImage::fromData(bmp, "BMP"), paletteDibPicture()));
    EXPECT_TRUE(samePixels(QImage::fromData(data->data("image/png"), "PNG"), paletteDibPicture()));
    // QClipboard::image decodes the offered picture, so a Qt program gets the same pixels.
    EXPECT_TRUE(samePixels(desktop().image(), paletteDibPicture()));
}

TEST_F(DesktopClipboard, ThisProgramReadsBackWhatItPut) {
    const HGLOBAL block = globalOf("frames");
    const HGLOBAL dib = globalOf(paletteDib());
    put({{framesFormat(), block}, {CF_DIB, dib}});
    EXPECT_TRUE(IsClipboardFormatAvailable(framesFormat()));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP)); // made from the DIB, as on Windows
    // Only formats that follow from what was put are offered: no metafile and no file list.
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardData(framesFormat()), block); // the handle that was set
    EXPECT_EQ(GetClipboardData(CF_DIB), dib);
    // The bitmap is made on request from the DIB.
    const auto bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(GetClipboardData(CF_BITMAP), bitmap); // the same until the clipboard closes
    DIBSECTION section{};
    // The made bitmap keeps the DIB's width 3 and depth 8, and its bits are the DIB's 8 pixel
    // bytes after the 56 of header and table, bottom row first.
    ASSERT_TRUE(GetDibSectionInfo(bitmap, &section));
    EXPECT_EQ(section.dsBm.bmWidth, 3);
    EXPECT_EQ(section.dsBmih.biBitCount, 8);
    EXPECT_EQ(std::memcmp(section.dsBm.bmBits, paletteDib().constData() + 56, 8), 0);
    // Nothing is made for a format that cannot be derived from the content.
    EXPECT_EQ(GetClipboardData(CF_ENHMETAFILE), nullptr);
    CloseClipboard();
}

TEST_F(DesktopClipboard, ABitmapIsOfferedAsItsPicture) {
    const QByteArray dib = paletteDib();
    void* bits = nullptr;
    // The section takes the palette DIB's header and table. Its bits are then filled from offset
    // 56, so the bitmap holds the same picture.
    const HBITMAP bitmap =
        CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(dib.constData()),
                         DIB_RGB_COLORS, &bits, nullptr, 0);
    std::memcpy(bits, dib.constData() + 56, 8);
    put({{CF_BITMAP, bitmap}});
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    // The DIB made from the bitmap equals paletteDib byte for byte, header, colour table and row
    // padding included.
    EXPECT_EQ(read(CF_DIB), dib);
    EXPECT_TRUE(samePixels(desktop().image(), paletteDibPicture()));
}

TEST_F(DesktopClipboard, DroppedFilesTravelAsUriList) {
    // The first path has a space and the second has bytes above 0x7F. Both must survive the trip
    // through URLs unchanged.
    const std::vector<std::string> paths = {"/tmp/one frame.gif", "/tmp/zwei-\xc3\xbc.png"};
    // makeDropFilesBlock builds the CF_HDROP global block from the paths; putting it makes the
    // desktop offer a URI list.
    put({{CF_HDROP, kfm::clipboard::makeDropFilesBlock(paths)}});
    const QList<QUrl> urls = desktop().mimeData()->urls();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0].toLocalFile().toStdString(), paths[0]);
    EXPECT_EQ(urls[1].toLocalFile().toStdString(), paths[1]);

    // The other direction: a Qt program's URL list becomes a drop record.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile("/tmp/a.gif"), QUrl("https://example.org/b.gif"),
                   QUrl::fromLocalFile("/tmp/c d.bmp")});
    desktop().setMimeData(data);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_HDROP));
    const QByteArray drop = read(CF_HDROP);
    // Only local files enter the record. The web URL is left out, and the rest keep their order.
    EXPECT_EQ(kfm::clipboard::dropFilesNames(reinterpret_cast<const std::uint8_t*>(drop.data()),
                                             static_cast<std::size_t>(drop.size())),
              (std::vector<std::string>{"/tmp/a.gif", "/tmp/c d.bmp"}));

    auto* remote = new QMimeData;
    remote->setUrls({QUrl("https://example.org/b.gif")});
    desktop().setMimeData(remote);
    // The format is announced from the URI list type alone, before any URL is looked at.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_HDROP));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardData(CF_HDROP), nullptr); // no local file: no drop record
    CloseClipboard();
}

TEST_F(DesktopClipboard, FramesOfAnotherEditorArriveAsTheirBlock) {
    // Another editor's block under the frames MIME type must reach this program byte for byte.
    const QByteArray block("\x9a\x02\0\0other editor\0", 17);
    putForeign({{"application/x-keldoflimmer5", block}});
    EXPECT_TRUE(IsClipboardFormatAvailable(framesFormat()));
    // The block is not a picture, so no DIB is derived from it.
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_EQ(read(framesFormat()), block);
}

// One picture type another program might put, with what this program should read from it.
struct ForeignPicture {
    const char* name;
    QString type;
    QByteArray bytes;
    int bitCount;   // of the packed DIB this program reads
    QImage picture; // what it shows; null: not compared (a lossy form)
};

TEST_F(DesktopClipboard, PicturesOfOtherProgramsArriveAsPackedDibs) {
    const QImage picture = paletteDibPicture();
    // A half-transparent fill forces the alpha channel to be carried, so this PNG comes in at 32
    // bits.
    QImage translucent(2, 2, QImage::Format_ARGB32);
    translucent.fill(qRgba(10, 20, 30, 128));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // Only the JPEG's type and size matter here: it is lossy, so its pixels are not compared.
        QImage(64, 64, QImage::Format_RGB32).save(&buffer, "JPEG");
    }
    // An opaque PNG and a JPEG give 24 bits, a PNG with alpha gives 32, and either BMP form gives
    // the 8-bit DIB itself.
    const ForeignPicture cases[] = {
        {"png", "image/png", pngOf(picture), 24, picture},
        {"png with alpha", "image/png", pngOf(translucent), 32, QImage()},
        {"bmp file", "image/bmp", bmpFileOf(paletteDib()), 8, picture},
        {"bare packed dib", "image/bmp", paletteDib(), 8, picture},
        {"jpeg", "image/jpeg", jpeg, 24, QImage()},
    };
    for (const ForeignPicture& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the whole clipboard, so no case sees an earlier case's data.
        putForeign({{c.type, c.bytes}});
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
        // CF_BITMAP is offered from the same picture and is checked below to have the DIB's width.
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
        const QByteArray dib = read(CF_DIB);
        ASSERT_GE(dib.size(), 40);
        BITMAPINFOHEADER h{};
        std::memcpy(&h, dib.constData(), sizeof h);
        EXPECT_EQ(h.biBitCount, c.bitCount);
        if (c.bitCount == 8) { // a sound DIB passes as it stands
            EXPECT_EQ(dib, paletteDib());
        }
        if (!c.picture.isNull()) {
            EXPECT_TRUE(samePixels(pictureOfDib(dib), c.picture));
        }
        if (c.bitCount == 32) { // blue, green, red, alpha as they were
            // For qRgba(10, 20, 30, 128), the first pixel follows the 40-byte header directly,
            // since 32 bits has no table. It is stored as 30, 20, 10, 128, with the colour not
            // scaled by alpha.
            EXPECT_EQ(dib.mid(40, 4), QByteArray("\x1e\x14\x0a\x80", 4));
        }
        ASSERT_TRUE(OpenClipboard(nullptr));
        const auto bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
        DIBSECTION section{};
        EXPECT_TRUE(GetDibSectionInfo(bitmap, &section));
        EXPECT_EQ(section.dsBm.bmWidth, h.biWidth);
        CloseClipboard();
    }

    // A picture a Qt program puts as its image.
    auto* data = new QMimeData;
    // setImageData puts a QImage; it must arrive as a DIB of the same pixels.
    data->setImageData(picture);
    desktop().setMimeData(data);
    EXPECT_TRUE(samePixels(pictureOfDib(read(CF_DIB)), picture));
}

// The palette DIB stored top-down: a negative height, its top row first.
QByteArray topDownPaletteDib() {
    QByteArray dib = paletteDib();
    BITMAPINFOHEADER h{};
    std::memcpy(&h, dib.constData(), sizeof h);
    // The height 2 becomes -2, which marks the rows as stored top row first.
    h.biHeight = -h.biHeight;
    std::memcpy(dib.data(), &h, sizeof h);
    // Two rows of four bytes after the header and the colour table.
    const qsizetype rows = dib.size() - 8;
    // With rows = 64 - 8 = 56, this keeps the 56 bytes of header and table, then the last four
    // bytes (the top row), then the four before them (the bottom row).
    return dib.left(rows) + dib.mid(rows + 4, 4) + dib.mid(rows, 4);
}

// A top-down DIB of another program (a BMP file or bare) arrives upright as a bottom-up DIB, which
// every reader of the clipboard's DIB takes.
TEST_F(DesktopClipboard, TopDownPicturesOfOtherProgramsArriveUpright) {
    const QImage picture = paletteDibPicture();
    const QByteArray topDown = topDownPaletteDib();
    // Qt reads the top-down form as the same picture, so the checks below test this program's
    // reordering, not the input.
    ASSERT_TRUE(samePixels(QImage::fromData(bmpFileOf(topDown), "BMP"), picture));
    // Once as a BMP file and once bare.
    for (const QByteArray& bytes : {bmpFileOf(topDown), topDown}) {
        putForeign({{QStringLiteral("image/bmp"), bytes}});
        const QByteArray dib = read(CF_DIB);
        ASSERT_GE(dib.size(), 40);
        BITMAPINFOHEADER h{};
        std::memcpy(&h, dib.constData(), sizeof h);
        // A positive 2 together with the same pixels shows the rows were reordered, not only the
        // sign changed.
        EXPECT_EQ(h.biHeight, 2);
        EXPECT_TRUE(samePixels(pictureOfDib(dib), picture));
    }
}

TEST_F(DesktopClipboard, MetafilesOfOtherProgramsArriveAsEnhancedMetafiles) {
    const Bytes emf = kfm::test::EmfBuilder(5, 5).solidBrush(0xFF00).rectangle(0, 0, 5, 5).finish();
    // Both MIME names for EMF are accepted.
    for (const char* type : {"image/x-emf", "image/emf"}) {
        SCOPED_TRACE(type);
        putForeign({{type, toQByteArray(emf)}});
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
        // An EMF is not converted down to a Windows metafile picture.
        EXPECT_FALSE(IsClipboardFormatAvailable(CF_METAFILEPICT));
        ASSERT_TRUE(OpenClipboard(nullptr));
        const auto metafile = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
        ASSERT_NE(metafile, nullptr);
        // The handle's bytes equal the builder's, so the metafile is taken without rewriting.
        EXPECT_EQ(metafile->bytes(), emf);
        CloseClipboard();
    }

    const Bytes wmf = kfm::test::readFileBytes(kfm::test::testDataPath("metafile/drawing.wmf"));
    ASSERT_FALSE(wmf.empty());
    // The drawing file put as a WMF is offered both as a metafile picture and as an EMF made from
    // it.
    putForeign({{"image/x-wmf", toQByteArray(wmf)}});
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_METAFILEPICT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_ENHMETAFILE)); // converted, as on Windows
    ASSERT_TRUE(OpenClipboard(nullptr));
    const auto converted = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
    ASSERT_NE(converted, nullptr);
    EXPECT_TRUE(converted->hasValidHeader());
    CloseClipboard();
}

// The bytes other programs read and write for a Windows metafile picture.
QByteArray placeableWmf(int right, int bottom, int unitsPerInch, const QByteArray& records) {
    // placeableHeaderOf builds the header from the box, and the records follow unchanged.
    kfm::metafile::WmfPlaceableBox box;
    box.right = right;
    box.bottom = bottom;
    box.unitsPerInch = unitsPerInch;
    return toQByteArray(kfm::metafile::placeableHeaderOf(box)) + records;
}

// Reads a 16-bit little-endian value at a byte offset; the casts to uint8_t keep bytes above 0x7F
// from sign-extending.
int word(const QByteArray& bytes, int at) {
    return static_cast<std::uint8_t>(bytes[at]) | (static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

// A metafile picture goes out as a placeable WMF whose box is its size (finer units when they
// fit the header, coarser ones when they do not), or plain when it has no size; what other
// programs put comes back as a picture of the box's size.
TEST_F(DesktopClipboard, MetafilePicturesTravelAsPlaceableMetafiles) {
    Bytes file = kfm::test::readFileBytes(kfm::test::testDataPath("metafile/drawing.wmf"));
    ASSERT_GT(file.size(), 22u);
    // The file's records without its 22-byte placeable header, reused for every case.
    const QByteArray records = toQByteArray(Bytes(file.begin() + 22, file.end()));
    // Anisotropic and isotropic extents are hundredths of a millimetre, 2540 to the inch. 2898 x
    // 1500 and 32767 x 100 fit the header's 16-bit box as they are. 100000 x 50000 does not, so
    // the units become 635 per inch, four hundredths each, giving 25000 x 12500. Zero or negative
    // extents, and any other mapping mode, go out plain.
    const struct {
        const char* name;
        LONG mm, xExt, yExt;
        int right, bottom, units; // units 0: plain
    } cases[] = {
        {"small", MM_ANISOTROPIC, 2898, 1500, 2898, 1500, 2540},
        {"isotropic", MM_ISOTROPIC, 32767, 100, 32767, 100, 2540},
        {"beyond the header", MM_ANISOTROPIC, 100000, 50000, 25000, 12500, 635},
        {"no size", MM_ANISOTROPIC, 0, 0, 0, 0, 0},
        {"aspect ratio only", MM_ANISOTROPIC, -3, -2, 0, 0, 0},
        {"other mapping mode", 1, 300, 200, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const METAFILEPICT picture{
            c.mm, c.xExt, c.yExt,
            SetMetaFileBitsEx(UINT(records.size()), reinterpret_cast<const BYTE*>(records.data()))};
        ASSERT_NE(picture.hMF, nullptr);
        put({{CF_METAFILEPICT,
              globalOf(QByteArray(reinterpret_cast<const char*>(&picture), sizeof picture))}});
        const QByteArray offered = desktop().mimeData()->data("image/x-wmf");
        if (c.units == 0) {
            // Plain means the records as they are, with no header in front.
            EXPECT_EQ(offered, records);
            continue;
        }
        EXPECT_EQ(offered, placeableWmf(c.right, c.bottom, c.units, records));
        // The placeable checksum is the XOR of the header's first ten 16-bit words, stored as the
        // eleventh at byte 20.
        int checksum = 0;
        for (int i = 0; i < 10; ++i)
            checksum ^= word(offered, 2 * i);
        EXPECT_EQ(word(offered, 20), checksum);
        // The enhanced metafile the desktop's Windows metafile converts into.
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
        ASSERT_TRUE(OpenClipboard(nullptr));
        EXPECT_NE(GetClipboardData(CF_ENHMETAFILE), nullptr);
        CloseClipboard();
    }

    // Placeable or plain from another program: a picture sized by the box, its records held.
    const struct {
        const char* name;
        QByteArray bytes;
        LONG xExt, yExt;
    } foreign[] = {
        {"drawing", toQByteArray(file), 2898, 2898},
        {"hundredths of a millimetre", placeableWmf(2898, 1500, 2540, records), 2898, 1500},
        {"coarse units", placeableWmf(25000, 12500, 635, records), 100000, 50000},
        {"plain", records, 0, 0},
    };
    for (const auto& f : foreign) {
        SCOPED_TRACE(f.name);
        putForeign({{"image/x-wmf", f.bytes}});
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_METAFILEPICT));
        ASSERT_TRUE(OpenClipboard(nullptr));
        const HANDLE block = GetClipboardData(CF_METAFILEPICT);
        ASSERT_NE(block, nullptr);
        METAFILEPICT picture{};
        // The block must hold a whole METAFILEPICT before it is copied out.
        ASSERT_GE(GlobalSize(static_cast<HGLOBAL>(block)), sizeof picture);
        std::memcpy(&picture, GlobalLock(static_cast<HGLOBAL>(block)), sizeof picture);
        GlobalUnlock(static_cast<HGLOBAL>(block));
        // The mapping mode is anisotropic whichever form came in.
        EXPECT_EQ(picture.mm, MM_ANISOTROPIC);
        EXPECT_EQ(picture.xExt, f.xExt);
        EXPECT_EQ(picture.yExt, f.yExt);
        ASSERT_NE(picture.hMF, nullptr);
        // The placeable header is stripped, so the metafile holds exactly the records.
        EXPECT_EQ(toQByteArray(picture.hMF->bytes()), records);
        CloseClipboard();
    }
}

// One damaged input: its MIME type, its bytes, and the format that must then come back null.
struct DamagedData {
    const char* name;
    QString type;
    QByteArray bytes;
    UINT format;
};

// A run-length DIB of a picture 5000 pixels square (which Qt would decode to 100 MB) whose 84
// bytes of rows are moves over the picture: 20 moves of 255 rows up, then the end of the bitmap.
QByteArray runLengthBomb(int bits) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 5000;
    h.biHeight = 5000;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bits);
    h.biCompression = bits == 8 ? BI_RLE8 : BI_RLE4;
    h.biClrUsed = 2;
    QByteArray rows;
    for (int i = 0; i < 20; ++i)
        rows.append("\x00\x02\x00\xff", 4);
    rows.append("\x00\x01", 2);
    // biSizeImage records only the escape bytes, so the header claims a 5000-square picture in a
    // few dozen bytes.
    h.biSizeImage = static_cast<DWORD>(rows.size());
    const RGBQUAD colours[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    QByteArray dib(reinterpret_cast<const char*>(&h), sizeof h);
    dib.append(reinterpret_cast<const char*>(colours), sizeof colours);
    return dib + rows;
}

// Each kind of damage gives no handle and no crash; the type's presence may still be offered.
TEST_F(DesktopClipboard, DamagedDataOfOtherProgramsGiveNothing) {
    const QByteArray png = pngOf(paletteDibPicture());
    QByteArray hugeDib = paletteDib();
    // Offset 4 is biWidth, set to the largest LONG.
    const LONG huge = 0x7FFFFFFF;
    std::memcpy(hugeDib.data() + 4, &huge, 4);
    QByteArray lyingTable = paletteDib();
    // Offset 32 is biClrUsed, claiming a table far larger than the 16 bytes present.
    const DWORD manyColours = 0x40000000;
    std::memcpy(lyingTable.data() + 32, &manyColours, 4);
    QByteArray pixelsPastTheEnd = bmpFileOf(paletteDib());
    // Offset 10 of the file header is bfOffBits, pointing past the file's end.
    const DWORD farOffset = 0x10000;
    std::memcpy(pixelsPastTheEnd.data() + 10, &farOffset, 4);
    QByteArray oddDepth = paletteDib();
    // Offset 14 is the low byte of biBitCount, and 7 is no valid depth.
    oddDepth[14] = 7;
    // The builder's EMF, cut below to its first 40 bytes, which end before the signature.
    Bytes emf = kfm::test::EmfBuilder(5, 5).finish();
    const Bytes wmf = kfm::test::readFileBytes(kfm::test::testDataPath("metafile/drawing.wmf"));
    // left(60) keeps the header, the table and half the pixels; left(74) is that cut with the
    // 14-byte file header in front; left(20) is half a header. The last case changes the third
    // byte of the records' own header.
    const DamagedData cases[] = {
        {"truncated png", "image/png", png.left(png.size() / 2), CF_DIB},
        {"garbage png", "image/png", QByteArray(300, '\x7f'), CF_DIB},
        {"empty png", "image/png", QByteArray(), CF_DIB},
        {"dib of huge width", "image/bmp", hugeDib, CF_DIB},
        {"dib of huge width as bitmap", "image/bmp", hugeDib, CF_BITMAP},
        {"dib with a lying colour count", "image/bmp", lyingTable, CF_DIB},
        {"dib of 7 bits", "image/bmp", oddDepth, CF_DIB},
        {"truncated dib", "image/bmp", paletteDib().left(60), CF_DIB},
        {"truncated bmp file", "image/bmp", bmpFileOf(paletteDib()).left(74), CF_BITMAP},
        {"bmp file with its pixels past the end", "image/bmp", pixelsPastTheEnd, CF_DIB},
        {"header only", "image/bmp", paletteDib().left(20), CF_DIB},
        {"bmp file cut in its header", "image/bmp", QByteArray("BM\x10\0", 4), CF_BITMAP},
        // Data far too small for the picture it claims is refused before it is decoded.
        {"rle8 dib of moves over a huge picture", "image/bmp", runLengthBomb(8), CF_DIB},
        {"rle4 dib of moves over a huge picture", "image/bmp", runLengthBomb(4), CF_DIB},
        {"rle8 bmp file of moves as bitmap", "image/bmp", bmpFileOf(runLengthBomb(8)), CF_BITMAP},
        {"rle8 bmp file under another picture type", "image/gif", bmpFileOf(runLengthBomb(8)),
         CF_DIB},
        {"emf without its signature", "image/x-emf", toQByteArray(emf).left(40), CF_ENHMETAFILE},
        {"garbage emf", "image/emf", QByteArray(200, '\x01'), CF_ENHMETAFILE},
        {"truncated wmf", "image/x-wmf", toQByteArray(wmf).left(30), CF_METAFILEPICT},
        {"garbage wmf as emf", "image/x-wmf", QByteArray(64, '\xff'), CF_ENHMETAFILE},
        {"wmf of an empty box", "image/x-wmf", placeableWmf(0, 0, 1000, toQByteArray(wmf).mid(22)),
         CF_METAFILEPICT},
        {"wmf records with a damaged header", "image/x-wmf",
         toQByteArray(wmf).mid(22).replace(2, 1, "\x07"), CF_METAFILEPICT},
    };
    // Each case must give null for its format. The type may still be announced, so availability is
    // not checked.
    for (const DamagedData& c : cases) {
        SCOPED_TRACE(c.name);
        putForeign({{c.type, c.bytes}});
        ASSERT_TRUE(OpenClipboard(nullptr));
        EXPECT_EQ(GetClipboardData(c.format), nullptr);
        CloseClipboard();
    }
}

TEST_F(DesktopClipboard, AddingWithoutEmptyingKeepsWhatIsThere) {
    // Text put through Qt counts as another program's content.
    putForeign({{"text/plain", "another program's text"}});
    put({{framesFormat(), globalOf("frames")}}, false);
    const QMimeData* data = desktop().mimeData();
    // The added format comes first, ahead of the text that was already there.
    EXPECT_EQ(data->formats().first(), "application/x-keldoflimmer5");
    EXPECT_EQ(data->text(), "another program's text");
    put({{CF_DIB, globalOf(paletteDib())}}, false);
    EXPECT_EQ(desktop().mimeData()->text(), "another program's text");
    EXPECT_TRUE(IsClipboardFormatAvailable(framesFormat()));

    // Emptying takes everything away, from this program and the other.
    put({{CF_DIB, globalOf(paletteDib())}});
    EXPECT_FALSE(IsClipboardFormatAvailable(framesFormat()));
    // The other program's text is gone too, not only this program's formats.
    EXPECT_FALSE(desktop().mimeData()->hasText());
}

TEST_F(DesktopClipboard, AnotherProgramReplacingTheContentEndsThisProgramsOwnership) {
    // Both blocks are this program's handles.
    put({{framesFormat(), globalOf("frames")}, {CF_DIB, globalOf(paletteDib())}});
    // Qt's setMimeData replaces the whole content, which ends this program's ownership.
    putForeign({{"image/png", pngOf(paletteDibPicture())}});
    EXPECT_FALSE(IsClipboardFormatAvailable(framesFormat()));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardData(framesFormat()), nullptr);
    const HANDLE dib = GetClipboardData(CF_DIB);
    ASSERT_NE(dib, nullptr);
    // Byte 14 is biBitCount: 24 from the PNG, where this program's DIB had 8.
    EXPECT_EQ(bytesOf(dib).at(14), 24); // the other program's picture, not this program's
    // Set again, the handle becomes the clipboard's for good: Close leaves it alone.
    EXPECT_EQ(SetClipboardData(CF_DIB, dib), dib);
    CloseClipboard();
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The same handle with the same bytes survives the close and reopen.
    EXPECT_EQ(GetClipboardData(CF_DIB), dib);
    EXPECT_EQ(bytesOf(dib).at(14), 24);
    CloseClipboard();
}

// Where the platform shares the clipboard between processes, a second program reads the frames
// block this one put. The offscreen platform keeps its clipboard within the process.
TEST_F(DesktopClipboard, ASecondProcessReadsTheFramesBlock) {
    // Known bytes, compared below after the peer prints them as hex.
    const QByteArray block("\x9a\x02\0\0shared frames\0", 18);
    put({{framesFormat(), globalOf(block)}});
    QProcess peer;
    // The peer gets the format's name, not its number, so it registers the format itself.
    peer.start(QCoreApplication::applicationDirPath() + "/clipboard_peer", {"KeldoFlimmer5"});
    ASSERT_TRUE(peer.waitForStarted(kfm::test::kHangMilliseconds))
        << "clipboard_peer is built beside the tests";
    // The clipboard's owner answers the peer's requests from its event loop.
    QElapsedTimer timer;
    timer.start();
    // The wait runs in 20 ms slices with events processed between them, because the peer needs
    // this process's event loop to answer. It gives up after kHangMilliseconds.
    while (peer.state() != QProcess::NotRunning && timer.elapsed() < kfm::test::kHangMilliseconds) {
        QCoreApplication::processEvents();
        peer.waitForFinished(20);
    }
    ASSERT_EQ(peer.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(peer.exitCode(), 0);
    // Whitespace around the output, such as a final newline, is trimmed before the hex is decoded
    // below.
    const QByteArray seen = peer.readAllStandardOutput().trimmed();
    // Run on an X server (KFM_SHARED_CLIPBOARD set), the platform must share it.
    if (seen.isEmpty() && qEnvironmentVariableIsSet("KFM_SHARED_CLIPBOARD"))
        FAIL()
            << "the " << QGuiApplication::platformName().toStdString()
            << " platform was expected to share the clipboard, and the second program read nothing";
    // Otherwise, empty output means the platform keeps the clipboard within each process, which is
    // not a failure.
    if (seen.isEmpty())
        GTEST_SKIP() << "the " << QGuiApplication::platformName().toStdString()
                     << " platform does not share the clipboard between processes";
    EXPECT_EQ(QByteArray::fromHex(seen), block);
}

} // namespace
