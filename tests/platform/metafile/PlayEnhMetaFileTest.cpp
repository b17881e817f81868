#include "metafile/EnhMetafile.h"

#include "EmfFixtures.h"
#include "TestSupport.h"
#include "gdi/DeviceContext.h"
#include "gdi/DibSection.h"
#include "metafile/EmfPlayer.h"
#include "metafile/WinMetafile.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <filesystem>
#include <vector>

namespace {

// A DIB section of the depth selected into a memory DC, bottom-up unless asked; the header has
// room for the whole colour table that an 8-bit section reads.
struct Surface {
    struct {
        BITMAPINFOHEADER bmiHeader;
        RGBQUAD bmiColors[256];
    } info{};
    HBITMAP bitmap = nullptr;
    std::uint8_t* bits = nullptr;
    HDC dc = nullptr;
    HBITMAP previous = nullptr;

    Surface(int width, int height, int bpp, bool topDown = false) {
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = topDown ? -height : height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = static_cast<WORD>(bpp);
        void* p = nullptr;
        bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info),
                                  DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<std::uint8_t*>(p);
        dc = CreateCompatibleDC(nullptr);
        previous = SelectBitmap(dc, bitmap);
    }
    ~Surface() {
        SelectBitmap(dc, previous);
        DeleteDC(dc);
        DeleteBitmap(bitmap);
    }
    int height() const { return std::abs(info.bmiHeader.biHeight); }
    // Pixel (x, y) counted from the top row.
    COLORREF colour(int x, int y) const {
        const int step = info.bmiHeader.biBitCount / 8;
        const int stored = info.bmiHeader.biHeight > 0 ? height() - 1 - y : y;
        const std::uint8_t* p =
            bits +
            static_cast<std::size_t>(stored) *
                kfm::gdi::dibRowBytes(info.bmiHeader.biWidth, info.bmiHeader.biBitCount) +
            step * x;
        return RGB(p[2], p[1], p[0]);
    }
    void fill(std::uint8_t level) {
        std::memset(bits, level,
                    kfm::gdi::dibRowBytes(info.bmiHeader.biWidth, info.bmiHeader.biBitCount) *
                        std::size_t(height()));
    }
    // The pixels as a picture, top row first.
    QImage picture() const {
        QImage image(info.bmiHeader.biWidth, height(), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const COLORREF c = colour(x, y);
                image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
            }
        return image;
    }
};

struct MetafileDeleter {
    void operator()(HENHMETAFILE m) const { DeleteEnhMetaFile(m); }
};
using Metafile = std::unique_ptr<std::remove_pointer_t<HENHMETAFILE>, MetafileDeleter>;

Metafile emfOf(const std::vector<std::uint8_t>& bytes) {
    return Metafile(SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data()));
}
// A plain or placeable WMF file, converted as the library's vector pictures are.
Metafile emfOfWmfFile(const std::vector<std::uint8_t>& file) {
    const auto picture = kfm::metafile::pictureOfWmfFile(file);
    if (!picture)
        return nullptr;
    std::vector<std::uint8_t> records(GetMetaFileBitsEx(picture->hMF, 0, nullptr));
    GetMetaFileBitsEx(picture->hMF, UINT(records.size()), records.data());
    Metafile metafile(SetWinMetaFileBits(UINT(records.size()), records.data(), nullptr, &*picture));
    DeleteMetaFile(picture->hMF);
    return metafile;
}

// The player onto a top-down picture of that size and of the pixel format of a DIB of that
// depth, white.
QImage playedUpright(HENHMETAFILE metafile, QSize size, int bpp) {
    QImage image(size, bpp == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        kfm::metafile::playEmf(metafile->bytes(), painter, QRectF(QPointF(0, 0), size));
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

std::filesystem::path artifactsFolder() {
    std::filesystem::path folder(KFM_TEST_ARTIFACTS_DIR);
    std::filesystem::create_directories(folder);
    return folder;
}

// Text needs the font database, which needs a GUI application.
class PlayEnhMetaFileText : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kfm::test::ensureGuiApplication(); }
};

constexpr COLORREF kRed = RGB(220, 0, 0);

HENHMETAFILE topHalfRed() {
    const auto bytes = kfm::test::EmfBuilder(4, 4).solidBrush(kRed).rectangle(0, 0, 5, 3).finish();
    return SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
}

// The rectangle's corners are both inside the picture, and the picture's top row is the DIB's
// top row although the DIB stores it last.
TEST(PlayEnhMetaFile, MapsTheFrameOntoTheInclusiveRectangleTopRowFirst) {
    HENHMETAFILE metafile = topHalfRed();
    ASSERT_TRUE(metafile);
    for (const int bpp : {24, 32}) {
        Surface surface(8, 8, bpp);
        const RECT rect{2, 2, 5, 5};
        EXPECT_TRUE(PlayEnhMetaFile(surface.dc, metafile, &rect)) << bpp;
        EXPECT_EQ(surface.colour(2, 2), kRed) << bpp;
        EXPECT_EQ(surface.colour(5, 3), kRed) << bpp;
        EXPECT_EQ(surface.colour(5, 4), RGB(0, 0, 0)) << bpp;
        EXPECT_EQ(surface.colour(6, 2), RGB(0, 0, 0)) << bpp;
        EXPECT_EQ(surface.colour(1, 2), RGB(0, 0, 0)) << bpp;
        if (bpp == 32) { // the fourth byte stays 0, as GDI leaves it
            EXPECT_EQ(surface.bits[(8 - 1 - 2) * 32 + 2 * 4 + 3], 0);
        }
    }
    DeleteEnhMetaFile(metafile);
}

TEST(PlayEnhMetaFile, RefusesWhatItCannotPlay) {
    HENHMETAFILE metafile = topHalfRed();
    Surface surface(4, 4, 24);
    Surface indexed(4, 4, 8);
    const RECT rect{0, 0, 3, 3};
    const RECT inverted{3, 0, 0, 3};
    EXPECT_FALSE(PlayEnhMetaFile(nullptr, metafile, &rect));
    EXPECT_FALSE(PlayEnhMetaFile(surface.dc, nullptr, &rect));
    EXPECT_FALSE(PlayEnhMetaFile(surface.dc, metafile, nullptr));
    EXPECT_FALSE(PlayEnhMetaFile(surface.dc, metafile, &inverted));
    EXPECT_FALSE(PlayEnhMetaFile(indexed.dc, metafile, &rect));
    EXPECT_EQ(surface.colour(0, 0), RGB(0, 0, 0));
    DeleteEnhMetaFile(metafile);
}

// A large "T" stands upright and hangs below its reference point on every surface, bottom-up or
// not, from an EMF and from a WMF: a painter turned over for bottom-up rows drew its glyphs upside
// down and above the point.
TEST_F(PlayEnhMetaFileText, LetterStandsUprightOnEverySurface) {
    constexpr int kSide = 96;
    const Metafile emf = emfOf(kfm::test::emfOfLetterT(kSide));
    const Metafile wmf = emfOfWmfFile(kfm::test::wmfOfLetterT(kSide));
    ASSERT_TRUE(emf && wmf);
    const struct {
        const char* name;
        HENHMETAFILE metafile;
    } pictures[] = {{"emf", emf.get()}, {"wmf", wmf.get()}};
    const struct {
        int bpp;
        bool topDown;
    } surfaces[] = {{24, false}, {32, false}, {32, true}};
    for (const auto& picture : pictures)
        for (const auto& kind : surfaces) {
            Surface surface(kSide, kSide, kind.bpp, kind.topDown);
            surface.fill(0xFF);
            const RECT rect{0, 0, kSide - 1, kSide - 1};
            ASSERT_TRUE(PlayEnhMetaFile(surface.dc, picture.metafile, &rect));
            const auto letter = kfm::test::letterTIn(
                kSide, kSide, [&](int x, int y) { return GetRValue(surface.colour(x, y)) < 96; });
            const std::string where = std::string(picture.name) + " " + std::to_string(kind.bpp) +
                                      (kind.topDown ? " top-down" : "");
            EXPECT_TRUE(letter.upright) << where;
            EXPECT_GE(letter.top, kSide / 8) << where;
            EXPECT_LE(letter.bottom, kSide / 8 + kSide * 5 / 8 + 2) << where;
        }
}

// Each reference file draws onto a bottom-up surface exactly as the player draws it onto a
// top-down picture. The renderings go to the test artifacts, where Inkscape's may be put beside.
TEST_F(PlayEnhMetaFileText, BottomUpSurfacesMatchTheUprightPlayer) {
    const auto data = [](const char* name) {
        return kfm::test::readFileBytes(kfm::test::testDataPath(std::string("metafile/") + name));
    };
    const struct {
        const char* name;
        Metafile metafile;
    } references[] = {
        {"test_libuemf_ref.emf", emfOf(data("test_libuemf_ref.emf"))},
        {"test_mm_text_ref.emf", emfOf(data("test_mm_text_ref.emf"))},
        {"test_libuemf_ref.wmf", emfOfWmfFile(data("test_libuemf_ref.wmf"))},
    };
    const QSize size(800, 566);
    for (const auto& reference : references) {
        ASSERT_TRUE(reference.metafile) << reference.name;
        playedUpright(reference.metafile.get(), size, 32)
            .save(QString::fromStdString(
                (artifactsFolder() / (std::string(reference.name) + ".ours.png")).string()));
        for (const int bpp : {24, 32}) {
            const QImage upright = playedUpright(reference.metafile.get(), size, bpp);
            Surface surface(size.width(), size.height(), bpp);
            surface.fill(0xFF);
            const RECT rect{0, 0, size.width() - 1, size.height() - 1};
            PlayEnhMetaFile(surface.dc, reference.metafile.get(), &rect);
            const QImage drawn = surface.picture();
            EXPECT_EQ(drawn, upright) << reference.name << " " << bpp;
            if (drawn != upright)
                drawn.save(QString::fromStdString(
                    (artifactsFolder() /
                     (std::string(reference.name) + ".bottom-up-" + std::to_string(bpp) + ".png"))
                        .string()));
        }
    }
}

} // namespace
