// The Qt-facing forms of the library: QPainter drawing against the device-context road, QImage
// views without copies, transparency as alpha and images made from QImage.

#include "Bitra5Qt.h"

#include "../core/PixelHelpers.h"
#include "gdi/DeviceContext.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cstdint>
#include <string>
#include <vector>

using kfm::test::getColor;
using kfm::test::getIndex;
using kfm::test::OwnedImage;

namespace {

// Background colour that every test canvas starts with, so any pixel a call writes shows up. The
// alpha is 0xFF because pixel() on an RGB32 image returns opaque values.
constexpr QRgb kUntouched = 0xFF010203;

// A picture of the given depth whose pixels differ from their neighbours and rows.
KpxHandle patternImage(int width, int height, int depth) {
    const KpxHandle image = KPXCreateImage(width, height, depth);
    // Indexed depths get index (3x + 5y) mod colours. For example, a 4-bit image at (2,3) gets 21
    // mod 16 = 5. At 24 bits each channel follows its own formula instead.
    const int colours = depth >= 24 ? 0 : 1 << depth;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (colours)
                kfm::test::setIndex(image, x, y, (x * 3 + y * 5) % colours);
            else
                kfm::test::setColor(image, x, y, RGB(x * 9 + 1, y * 17 + 2, (x ^ y) * 3 + 4));
        }
    return image;
}

// The colour of a pixel of any depth (from the top-left).
QRgb libraryColour(KpxHandle image, int x, int y) {
    // At 24 bits and above the colour is read directly; below that, the pixel's index is looked up
    // in the palette.
    if (KPXbpp(image) >= 24) {
        const COLORREF c = getColor(image, x, y);
        return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    }
    const COLORREF c = KPXGetColorFromPalette(image, getIndex(image, x, y));
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

QImage blankCanvas(int width, int height) {
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(kUntouched);
    return canvas;
}

// The same drawing through a memory DC into a 24-bit library image, as a QImage.
template <class Draw> QImage drawnThroughDeviceContext(int width, int height, Draw draw) {
    const OwnedImage target(KPXCreateImage(width, height, 24));
    // The reference image starts from the same untouched colour as the canvas, so the two compare
    // pixel for pixel.
    KPXFillImageByRGBColor(target, RGB(qRed(kUntouched), qGreen(kUntouched), qBlue(kUntouched)));
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP previous = SelectBitmap(dc, KPXGetBitmap(target));
    draw(dc);
    // The previous bitmap is selected back before DeleteDC, so the image's bitmap is no longer
    // held by the deleted DC.
    SelectBitmap(dc, previous);
    DeleteDC(dc);
    // Converted to RGB32 so that pixel() returns opaque values in the same form as the canvas.
    return KpxImageToQImage(target, false).convertToFormat(QImage::Format_RGB32);
}

std::string firstDifference(const QImage& a, const QImage& b) {
    // Returns an empty string when the images match, so a failure prints the first differing
    // pixel.
    if (a.size() != b.size())
        return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return {};
}

} // namespace

TEST(QtDrawing, PainterFormsDrawWhatTheDeviceContextFormsDraw) {
    struct Case {
        const char* name;
        int depth, left, top, right, bottom, zoom;
    };
    // The rectangles cover unscaled (13 x 9), stretched (39 x 30) and shrunk (6 x 5) drawing, plus
    // zoomed cases whose negative corners scroll the picture.
    const Case cases[] = {
        {"1-bit, own size", 1, 2, 3, 15, 12, 0},
        {"4-bit, stretched", 4, 0, 0, 39, 30, 0},
        {"8-bit, shrunk", 8, 5, 1, 11, 6, 0},
        {"24-bit, own size", 24, 4, 4, 17, 13, 0},
        {"24-bit, zoom 400 scrolled", 24, -9, -6, 43, 30, 400},
        {"8-bit, zoom 200 scrolled", 8, -3, -1, 23, 17, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OwnedImage image(patternImage(13, 9, c.depth));
        QImage painted = blankCanvas(40, 32);
        {
            QPainter painter(&painted);
            // Each overload taking a QPainter has a device-context twin called with the same
            // arguments below. Both report 1 on success.
            const short drawn = c.zoom
                                    ? KPXStretchBltZoom(painter, c.left, c.top, c.right, c.bottom,
                                                        image, 0, 0, 40, 32, 2, SRCCOPY, 0, c.zoom)
                                    : KPXStretchBlt(painter, c.left, c.top, c.right, c.bottom,
                                                    image, 0, 0, 40, 32, 2, SRCCOPY);
            EXPECT_EQ(drawn, 1);
        }
        const QImage expected = drawnThroughDeviceContext(40, 32, [&](HDC dc) {
            if (c.zoom)
                KPXStretchBltZoom(dc, c.left, c.top, c.right, c.bottom, image, 0, 0, 40, 32, 2,
                                  SRCCOPY, 0, c.zoom);
            else
                KPXStretchBlt(dc, c.left, c.top, c.right, c.bottom, image, 0, 0, 40, 32, 2,
                              SRCCOPY);
        });
        EXPECT_EQ(firstDifference(painted, expected), "");
        // The picture's top-left pixel lands at the rectangle's top-left corner, the right way up.
        if (!c.zoom && c.right - c.left == 13) {
            EXPECT_EQ(painted.pixel(c.left, c.top), libraryColour(image, 0, 0));
        }
    }
}

TEST(QtDrawing, FrameOfAChainIsDrawnAtItsScreenPosition) {
    const OwnedImage frame(patternImage(6, 4, 24));
    FrameInfo info{};
    KPXGetImageFramesInfo(frame, &info);
    info.left = 7;
    info.top = 5;
    // Screen position (7,5) is added to the drawing position (1,2). The frame's top-left pixel
    // therefore lands at (8,7) and its pixel (5,3) at (13,10), while (7,7), just left of it, stays
    // untouched.
    KPXSetImageFramesInfo(frame, &info);
    QImage painted = blankCanvas(20, 12);
    {
        QPainter painter(&painted);
        EXPECT_EQ(KPXBitBltFrame(painter, 1, 2, frame, 0, 0, 0, 20, 12, 2, SRCCOPY), 1);
    }
    EXPECT_EQ(painted.pixel(8, 7), libraryColour(frame, 0, 0));
    EXPECT_EQ(painted.pixel(13, 10), libraryColour(frame, 5, 3));
    EXPECT_EQ(painted.pixel(7, 7), kUntouched);
}

TEST(QtDrawing, NoImageDrawsNothing) {
    QImage painted = blankCanvas(8, 8);
    {
        QPainter painter(&painted);
        // Handle 0 makes every form return 0 and leave the canvas unchanged.
        EXPECT_EQ(KPXStretchBlt(painter, 0, 0, 8, 8, 0, 0, 0, 8, 8, 2, SRCCOPY), 0);
        EXPECT_EQ(KPXBitBlt(painter, 0, 0, 8, 8, 0, 0, 0, 8, 8, 2, SRCCOPY), 0);
        EXPECT_EQ(KPXStretchBltZoom(painter, 0, 0, 8, 8, 0, 0, 0, 8, 8, 2, SRCCOPY, 0, 400), 0);
    }
    EXPECT_EQ(painted, blankCanvas(8, 8));
}

TEST(QtImageView, SharesTheImageMemoryWhereQtHasTheDepth) {
    struct Case {
        int depth;
        bool shared;
    };
    // Qt has no 4-bit format, so that view holds a converted copy; the 1-, 8- and 24-bit views
    // point at the library's rows.
    for (const Case c : {Case{1, true}, Case{4, false}, Case{8, true}, Case{24, true}}) {
        SCOPED_TRACE(c.depth);
        const OwnedImage image(patternImage(11, 7, c.depth));
        const std::uint8_t* bits = KPXGetBits(image);
        const KpxImageView view(image);
        ASSERT_TRUE(view);
        EXPECT_EQ(view.sharesMemory(), c.shared);
        // Sharing is checked by comparing the stored rows' address with the library's bits.
        EXPECT_EQ(view.storedRows().constBits() == bits, c.shared);
        const QImage upright = view.upright();
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 11; ++x)
                ASSERT_EQ(upright.pixel(x, y) | 0xFF000000, libraryColour(image, x, y))
                    << x << "," << y;
    }
}

TEST(QtImageView, UprightRgb32IsThePictureAndReusesItsTarget) {
    // One target is reused across depths and widths, so the call must reshape it whenever size or
    // format changes. The widths give different amounts of row padding.
    QImage target;
    for (const int depth : {24, 8, 1}) {
        for (const int width : {13, 16, 37, 1}) {
            SCOPED_TRACE(std::to_string(depth) + " bits, " + std::to_string(width) + " wide");
            const OwnedImage image(patternImage(width, 5, depth));
            KpxImageView(image).uprightRgb32(target);
            ASSERT_EQ(target.format(), QImage::Format_RGB32);
            ASSERT_EQ(target.size(), QSize(width, 5));
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(target.pixel(x, y), libraryColour(image, x, y)) << x << "," << y;
        }
    }
    // A target of the right size and format keeps its memory.
    const OwnedImage image(patternImage(13, 5, 24));
    // A target that already has the right size and format keeps its buffer; only the pixels are
    // rewritten.
    target = QImage(13, 5, QImage::Format_RGB32);
    const uchar* memory = target.constBits();
    KpxImageView(image).uprightRgb32(target);
    EXPECT_EQ(target.constBits(), memory);
}

TEST(QtImageView, UprightRgb32IntoWritesOnlyTheViewsRowsOfAnotherPicture) {
    constexpr QRgb kUntouched = 0xFF123456u;
    for (const int width : {37, 3}) {
        SCOPED_TRACE(std::to_string(width) + " wide");
        const OwnedImage image(patternImage(width, 5, 24));
        QImage into(width + 4, 9, QImage::Format_RGB32);
        into.fill(kUntouched);
        const QPoint at(3, 2);
        // The destination starts at pixel (3,2), four bytes per RGB32 pixel, with the canvas's own
        // stride. Only the view's width x 5 block may change.
        ASSERT_TRUE(KpxImageView(image).uprightRgb32Into(
            into.bits() + at.y() * into.bytesPerLine() + at.x() * 4, into.bytesPerLine()));
        for (int y = 0; y < into.height(); ++y)
            for (int x = 0; x < into.width(); ++x) {
                const bool inside = QRect(at, QSize(width, 5)).contains(x, y);
                ASSERT_EQ(into.pixel(x, y),
                          inside ? libraryColour(image, x - at.x(), y - at.y()) : kUntouched)
                    << x << "," << y;
            }
    }
    // Rows of other depths are not written.
    const OwnedImage palette(patternImage(6, 5, 8));
    QImage into(6, 5, QImage::Format_RGB32);
    into.fill(kUntouched);
    // Eight-bit rows are refused: the call returns false and leaves the destination untouched.
    EXPECT_FALSE(KpxImageView(palette).uprightRgb32Into(into.bits(), into.bytesPerLine()));
    EXPECT_EQ(into.pixel(0, 0), kUntouched);
}

TEST(QtImageView, HoldsTheImageUntilTheViewEnds) {
    const int before = KpxLiveImageCount();
    const KpxHandle image = patternImage(5, 5, 24);
    const QRgb corner = libraryColour(image, 4, 4);
    {
        const KpxImageView view(image);
        // The view holds a read permission on the image for as long as it lives.
        EXPECT_EQ(KpxGetImagePermission(image, 0), kKpxRead);
        // A delete meanwhile waits for the view; its pixels stay readable.
        KPXDeleteImage(image);
        EXPECT_EQ(view.upright().pixel(4, 4), corner);
    }
    // Once the view's scope closes, the delayed delete has run and the live count is back where it
    // started.
    EXPECT_EQ(KpxLiveImageCount(), before);
}

TEST(QtImageView, NoImageGivesAnEmptyView) {
    const KpxImageView view(0);
    EXPECT_FALSE(view);
    EXPECT_TRUE(view.upright().isNull());
    EXPECT_TRUE(KpxImageToQImage(0, true).isNull());
}

TEST(QtImageView, DrawsAPartOfThePictureTheRightWayUp) {
    const OwnedImage image(patternImage(10, 8, 8));
    QImage painted = blankCanvas(12, 12);
    {
        QPainter painter(&painted);
        KpxImageView(image).draw(painter, QRectF(1, 2, 8, 6), QRectF(2, 1, 4, 3));
    }
    // Source pixel (2 + x/2, 1 + y/2) fills target pixel (1 + x, 2 + y).
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(painted.pixel(1 + x, 2 + y), libraryColour(image, 2 + x / 2, 1 + y / 2))
                << x << "," << y;
    // Pixels just left and right of the 8-wide target rectangle stay untouched.
    EXPECT_EQ(painted.pixel(0, 2), kUntouched);
    EXPECT_EQ(painted.pixel(9, 2), kUntouched);
}

TEST(QtImageConversion, TransparencyBecomesAlpha) {
    const OwnedImage image(patternImage(6, 4, 8));
    kfm::test::setIndex(image, 2, 1, 77);
    const KpxTransparentEntry entry{0, 0, 77, 0, 1, 0, 0};
    ASSERT_TRUE(KPXSetImageTransparent(image, &entry, 1));
    const QImage picture = KpxImageToQImage(image, true);
    ASSERT_TRUE(picture.hasAlphaChannel());
    // Only the pixel holding index 77 is fully transparent; its neighbour stays opaque. Without
    // the alpha request the picture has no alpha channel at all.
    EXPECT_EQ(qAlpha(picture.pixel(2, 1)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(3, 1)), 255);
    EXPECT_FALSE(KpxImageToQImage(image, false).hasAlphaChannel());

    // A graded transparency image: 255 is fully transparent, lower values partly.
    const OwnedImage graded(patternImage(6, 4, 24));
    const KpxHandle plane = KPXCreateImage(6, 4, 8);
    kfm::test::setIndex(plane, 0, 0, 255);
    kfm::test::setIndex(plane, 1, 0, 100);
    // Alpha is 255 minus the plane's value: 255 gives 0 and 100 gives 155. An unset plane pixel
    // gives 255.
    ASSERT_TRUE(KPXSetImageTransparentEx(graded, plane));
    const QImage blended = KpxImageToQImage(graded, true);
    EXPECT_EQ(qAlpha(blended.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(blended.pixel(1, 0)), 155);
    EXPECT_EQ(qAlpha(blended.pixel(2, 0)), 255);
    EXPECT_EQ(blended.pixel(2, 3) | 0xFF000000, libraryColour(graded, 2, 3));
}

// Every pixel of a picture wider than a byte of mask bits: the pixels of the transparent index,
// scattered over byte edges and rows, and only they, lose their alpha.
TEST(QtImageConversion, TransparencyBecomesAlphaAtEveryPixel) {
    constexpr int kWidth = 21;
    constexpr int kHeight = 5;
    const OwnedImage image(KPXCreateImage(kWidth, kHeight, 8));
    // A width of 21 spans three bytes of mask bits, and the pattern puts index 77 both on and off
    // byte edges. Other pixels use (x+y) % 50, which never reaches 77.
    const auto transparentAt = [](int x, int y) { return (x * 7 + y * 3) % 5 == 0; };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            kfm::test::setIndex(image, x, y, transparentAt(x, y) ? 77 : (x + y) % 50);
    const KpxTransparentEntry entry{0, 0, 77, 0, 1, 0, 0};
    ASSERT_TRUE(KPXSetImageTransparent(image, &entry, 1));
    const QImage picture = KpxImageToQImage(image, true);
    ASSERT_EQ(picture.size(), QSize(kWidth, kHeight));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            ASSERT_EQ(qAlpha(picture.pixel(x, y)), transparentAt(x, y) ? 0 : 255) << x << "," << y;
            ASSERT_EQ(picture.pixel(x, y) | 0xFF000000, libraryColour(image, x, y))
                << x << "," << y;
        }
}

TEST(QtImageConversion, MaskRowsGiveTheOpacityOfEachPixel) {
    const QList<QRgb> twoColours = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    QImage mono(11, 2, QImage::Format_Mono);
    mono.setColorTable(twoColours);
    mono.fill(0);
    QImage monoLsb(11, 2, QImage::Format_MonoLSB);
    monoLsb.setColorTable(twoColours);
    monoLsb.fill(0);
    QImage graded(11, 2, QImage::Format_Indexed8);
    graded.setColorTable(QList<QRgb>(256, qRgb(0, 0, 0)));
    graded.fill(0);
    const QImage colour(11, 2, QImage::Format_RGB32);
    for (const int x : {0, 7, 8, 10}) {
        mono.setPixel(x, 1, 1);
        monoLsb.setPixel(x, 1, 1);
    }
    graded.setPixel(3, 1, 255);
    graded.setPixel(9, 1, 100);
    // Row 1 has bits set at x = 0, 7, 8 and 10, and those pixels come out transparent (0). This
    // holds whichever bit order the format uses.
    const std::vector<std::uint8_t> bitsSet = {0, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0};
    std::vector<std::uint8_t> gradedRow(11, 255);
    gradedRow[3] = 0;
    gradedRow[9] = 155;
    const struct {
        const char* name;
        const QImage& mask;
        std::vector<std::uint8_t> row1;
    } cases[] = {
        {"1 bit, high bit first", mono, bitsSet},
        {"1 bit, low bit first", monoLsb, bitsSet},
        {"8-bit transparency", graded, gradedRow},
        {"no mask depth", colour, std::vector<std::uint8_t>(11, 255)},
    };
    for (const auto& c : cases) {
        // The buffer is prefilled with 7, so any byte the call does not write shows up in the
        // comparison.
        std::vector<std::uint8_t> opacity(11, 7);
        KpxMaskRowOpacity(c.mask, 0, 11, opacity.data());
        EXPECT_EQ(opacity, std::vector<std::uint8_t>(11, 255)) << c.name;
        KpxMaskRowOpacity(c.mask, 1, 11, opacity.data());
        EXPECT_EQ(opacity, c.row1) << c.name;
    }
}

TEST(QtImageConversion, QImagesBecomeImagesOfTheMatchingDepth) {
    QImage indexed(9, 5, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(10, 20, 30), qRgb(200, 100, 0), qRgb(1, 2, 3)});
    QImage mono(13, 3, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    QImage colour(7, 6, QImage::Format_ARGB32);
    // One loop covers the largest extent, 13 x 6; each image's guard keeps writes inside its own
    // size.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 13; ++x) {
            if (x < 9 && y < 5)
                indexed.setPixel(x, y, static_cast<uint>((x + y) % 3));
            if (y < 3)
                mono.setPixel(x, y, static_cast<uint>((x * y) & 1));
            if (x < 7)
                colour.setPixel(x, y, qRgba(x * 30, y * 40, 99, x * 20));
        }
    struct Case {
        const char* name;
        QImage picture;
        int depth;
    };
    const Case cases[] = {{"indexed", indexed, 8},
                          {"mono", mono, 1},
                          {"mono, low bit first", mono.convertToFormat(QImage::Format_MonoLSB), 1},
                          {"colour with alpha", colour, 24},
                          {"colour", colour.convertToFormat(QImage::Format_RGB888), 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OwnedImage image(KPXCreateImageFromQImage(c.picture));
        ASSERT_NE(image.get(), 0);
        EXPECT_EQ(KPXbpp(image), c.depth);
        ASSERT_EQ(KPXWidth(image), c.picture.width());
        ASSERT_EQ(KPXHeight(image), c.picture.height());
        for (int y = 0; y < c.picture.height(); ++y)
            for (int x = 0; x < c.picture.width(); ++x) {
                // Alpha is dropped in the library image, so the Qt colour is compared as opaque.
                ASSERT_EQ(libraryColour(image, x, y), c.picture.pixel(x, y) | 0xFF000000)
                    << x << "," << y;
                if (c.depth == 8) {
                    // Eight-bit conversion keeps the indices, not just the colours they map to.
                    ASSERT_EQ(getIndex(image, x, y), c.picture.pixelIndex(x, y));
                }
            }
    }
    // A null QImage gives handle 0.
    EXPECT_EQ(KPXCreateImageFromQImage(QImage()), 0);
}
