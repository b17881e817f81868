#include "gdi/DeviceContext.h"
#include "gdi/DibSection.h"
#include "gdi/DrawDib.h"
#include "memory/MemoryPages.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A DIB section with its header and colour table, freed at the end of the scope.
struct Dib {
    struct Info {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info{};
    HBITMAP bitmap = nullptr;
    std::uint8_t* bits = nullptr;

    Dib(int width, int height, int bpp, std::vector<RGBQUAD> colors = {}) {
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = width;
        info.header.biHeight = height;
        info.header.biPlanes = 1;
        info.header.biBitCount = static_cast<WORD>(bpp);
        info.header.biClrUsed = static_cast<DWORD>(colors.size());
        std::copy(colors.begin(), colors.end(), info.colors);
        void* p = nullptr;
        bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info),
                                  DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<std::uint8_t*>(p);
    }
    ~Dib() { DeleteBitmap(bitmap); }
    const BITMAPINFO* bmi() const { return reinterpret_cast<const BITMAPINFO*>(&info); }
    std::uint32_t stride() const {
        return kfm::gdi::dibRowBytes(info.header.biWidth, info.header.biBitCount);
    }
    // Row y counted from the top.
    std::uint8_t* row(int y) const {
        return bits + static_cast<std::size_t>(info.header.biHeight - 1 - y) * stride();
    }
    int index(int x, int y) const {
        const std::uint8_t* r = row(y);
        switch (info.header.biBitCount) {
        case 1:
            return (r[x >> 3] >> (7 - (x & 7))) & 1;
        case 4:
            return (r[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
        default:
            return r[x];
        }
    }
    COLORREF color(int x, int y) const {
        const int step = info.header.biBitCount / 8;
        const std::uint8_t* p = row(y) + step * x;
        return RGB(p[2], p[1], p[0]);
    }
};

// A memory DC with a bitmap selected, freed at the end of the scope.
class MemDC {
public:
    explicit MemDC(HBITMAP bitmap, HDC reference = nullptr) : dc_(CreateCompatibleDC(reference)) {
        previous_ = SelectBitmap(dc_, bitmap);
    }
    ~MemDC() {
        SelectBitmap(dc_, previous_);
        DeleteDC(dc_);
    }
    HDC get() const { return dc_; }

private:
    HDC dc_;
    HBITMAP previous_;
};

RGBQUAD quad(BYTE r, BYTE g, BYTE b) {
    return RGBQUAD{b, g, r, 0};
}

} // namespace

TEST(DeviceContext, AnswersTechnologyAndTheSelectedBitmapsDepth) {
    Dib eight(2, 2, 8, {quad(0, 0, 0)});
    MemDC memory(eight.bitmap);
    EXPECT_EQ(GetDeviceCaps(memory.get(), TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_EQ(GetDeviceCaps(memory.get(), BITSPIXEL), 8);

    QImage page(4, 4, QImage::Format_RGB32);
    QPainter painter(&page);
    HDC printer = kfm::gdi::createPainterDC(&painter, kfm::gdi::DeviceKind::Printer, 24);
    EXPECT_EQ(GetDeviceCaps(printer, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(printer, BITSPIXEL), 24);
    HDC compatible = CreateCompatibleDC(printer);
    EXPECT_EQ(GetDeviceCaps(compatible, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(compatible, BITSPIXEL), 1); // the default 1 x 1 bitmap
    EXPECT_EQ(SelectBitmap(printer, eight.bitmap), nullptr);
    DeleteDC(compatible);
    DeleteDC(printer);
    EXPECT_EQ(GetDeviceCaps(nullptr, TECHNOLOGY), 0);
}

TEST(DeviceContext, StretchDIBitsCountsTheSourceFromTheBottomRow) {
    Dib source(1, 4, 24);
    for (int y = 0; y < 4; ++y)
        source.row(y)[2] =
            static_cast<std::uint8_t>(10 * (y + 1)); // red 10, 20, 30, 40 from the top
    Dib target(1, 2, 24);
    MemDC dc(target.bitmap);
    EXPECT_EQ(StretchDIBits(dc.get(), 0, 0, 1, 2, 0, 0, 1, 2, source.bits, source.bmi(),
                            DIB_RGB_COLORS, SRCCOPY),
              2);
    EXPECT_EQ(target.color(0, 0), RGB(30, 0, 0));
    EXPECT_EQ(target.color(0, 1), RGB(40, 0, 0));
}

TEST(DeviceContext, PaletteTargetsKeepIndicesWhereTheColoursAgree) {
    // Entry 3 differs between the tables: its pixels take the target's entry of that colour.
    std::vector<RGBQUAD> sourceTable(16, quad(0, 0, 0));
    std::vector<RGBQUAD> targetTable(16, quad(0, 0, 0));
    for (int i = 0; i < 16; ++i)
        sourceTable[i] = targetTable[i] = quad(static_cast<BYTE>(i * 16), 0, 0);
    sourceTable[3] = quad(0, 0, 255);
    targetTable[9] = quad(0, 0, 255);
    Dib source(5, 1, 4, sourceTable);
    for (int x = 0; x < 5; ++x) {
        const int index = (x == 2) ? 3 : x + 10;
        std::uint8_t& b = source.row(0)[x >> 1];
        b = static_cast<std::uint8_t>((x & 1) ? (b & 0xF0) | index : (b & 0x0F) | (index << 4));
    }
    Dib target(8, 1, 4, targetTable);
    MemDC dc(target.bitmap);
    EXPECT_TRUE(BitBlt(dc.get(), 1, 0, 5, 1, MemDC(source.bitmap).get(), 0, 0, SRCCOPY));
    const int expected[8] = {0, 10, 11, 9, 13, 14, 0, 0};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(target.index(x, 0), expected[x]) << x;
}

TEST(DeviceContext, OneBitTargetsAndRasterOperations) {
    const std::vector<RGBQUAD> mono{quad(0, 0, 0), quad(255, 255, 255)};
    Dib source(10, 1, 1, mono);
    source.row(0)[0] = 0b10110000; // pixels 0, 2, 3 set
    source.row(0)[1] = 0b01000000; // pixel 9 set
    Dib target(12, 1, 1, mono);
    target.row(0)[0] = 0b00000001; // pixel 7 set
    MemDC dc(target.bitmap);
    MemDC from(source.bitmap);
    EXPECT_TRUE(BitBlt(dc.get(), 1, 0, 10, 1, from.get(), 0, 0, SRCPAINT));
    const int expected[12] = {0, 1, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0};
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(target.index(x, 0), expected[x]) << x;
    EXPECT_TRUE(BitBlt(dc.get(), 1, 0, 10, 1, from.get(), 0, 0, SRCINVERT));
    EXPECT_EQ(target.index(7, 0), 1); // 1 ^ 0
    EXPECT_EQ(target.index(1, 0), 0); // 1 ^ 1
    EXPECT_FALSE(BitBlt(dc.get(), 0, 0, 1, 1, from.get(), 0, 0, BLACKNESS));
}

TEST(DeviceContext, BlitsClipToTargetAndSource) {
    Dib source(4, 4, 24);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            source.row(y)[3 * x + 1] = static_cast<std::uint8_t>(16 * y + x + 1);
    for (const int depth : {24, 32}) {
        Dib target(6, 6, depth);
        std::memset(target.bits, 0xAB, target.stride() * 6);
        MemDC dc(target.bitmap);
        MemDC from(source.bitmap);
        // Starts left of and above the target, and reaches past the source's right edge.
        EXPECT_TRUE(BitBlt(dc.get(), -1, -2, 6, 6, from.get(), 0, 0, SRCCOPY));
        EXPECT_EQ(target.color(0, 0), RGB(0, 16 * 2 + 1 + 1, 0));
        EXPECT_EQ(target.color(2, 1), RGB(0, 16 * 3 + 3 + 1, 0));
        EXPECT_EQ(target.color(3, 0), RGB(0xAB, 0xAB, 0xAB)); // source column 4 does not exist
        EXPECT_EQ(target.color(0, 2), RGB(0xAB, 0xAB, 0xAB)); // nor source row 4
        if (depth == 32) {
            EXPECT_EQ(target.row(0)[3], 0); // GDI leaves the fourth byte 0
        }
        EXPECT_FALSE(StretchBlt(dc.get(), 0, 0, 0, 2, from.get(), 0, 0, 2, 2, SRCCOPY));
        EXPECT_FALSE(StretchBlt(dc.get(), 0, 0, 2, 2, nullptr, 0, 0, 2, 2, SRCCOPY));
    }
}

TEST(DeviceContext, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    const std::vector<RGBQUAD> table{quad(0, 0, 0), quad(255, 255, 255), quad(200, 0, 0)};
    Dib target(8, 6, 8, table);
    std::memset(target.bits, 7, target.stride() * 6);
    MemDC dc(target.bitmap);
    HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
    SelectBrush(dc.get(), red);
    EXPECT_FALSE(DeleteBrush(red)); // still selected
    SelectPen(dc.get(), GetStockPen(BLACK_PEN));
    EXPECT_TRUE(Rectangle(dc.get(), 1, 1, 5, 4));
    EXPECT_EQ(target.index(1, 1), 0);
    EXPECT_EQ(target.index(4, 3), 0);
    EXPECT_EQ(target.index(2, 2), 2);
    EXPECT_EQ(target.index(5, 2), 7);
    // With the null pen the fill is one pixel smaller than the rectangle.
    SelectPen(dc.get(), GetStockPen(NULL_PEN));
    EXPECT_TRUE(Rectangle(dc.get(), 5, 0, 8, 3));
    EXPECT_EQ(target.index(5, 0), 2);
    EXPECT_EQ(target.index(6, 1), 2);
    EXPECT_EQ(target.index(7, 1), 7);
    EXPECT_EQ(target.index(6, 2), 7);
    SelectBrush(dc.get(), GetStockBrush(NULL_BRUSH));
    EXPECT_TRUE(DeleteBrush(red));
}

TEST(DeviceContext, DrawDibHalftonesTrueColourIntoPaletteTargets) {
    // A 2 x 1 picture of black and white halved into one pixel: the average, grey, is matched.
    const std::vector<RGBQUAD> table{quad(0, 0, 0), quad(255, 255, 255), quad(128, 128, 128)};
    Dib source(2, 1, 24);
    std::memset(source.row(0) + 3, 255, 3);
    Dib target(1, 1, 8, table);
    MemDC dc(target.bitmap);
    HDRAWDIB dd = DrawDibOpen();
    ASSERT_TRUE(DrawDibBegin(dd, dc.get(), 1, 1, &source.info.header, 2, 1, DDF_HALFTONE));
    EXPECT_TRUE(
        DrawDibDraw(dd, dc.get(), 0, 0, -1, -1, &source.info.header, source.bits, 0, 0, -1, -1, 0));
    EXPECT_EQ(target.index(0, 0), 2);
    DrawDibEnd(dd);
    // Without halftone the nearest pixel is taken.
    EXPECT_TRUE(
        DrawDibDraw(dd, dc.get(), 0, 0, 1, 1, &source.info.header, source.bits, 0, 0, 2, 1, 0));
    EXPECT_EQ(target.index(0, 0), 1);
    EXPECT_TRUE(DrawDibClose(dd));
}

TEST(DeviceContext, PalettesAreRealisedOnPaletteDevicesOnly) {
    LOGPALETTE logical{0x300, 1, {{1, 2, 3, 0}}};
    HPALETTE palette = CreatePalette(&logical);
    QImage screen(2, 2, QImage::Format_RGB32);
    QPainter painter(&screen);
    HDC eight = kfm::gdi::createPainterDC(&painter, kfm::gdi::DeviceKind::RasterDisplay, 8);
    HDC deep = kfm::gdi::createPainterDC(&painter, kfm::gdi::DeviceKind::RasterDisplay, 32);
    EXPECT_EQ(SelectPalette(eight, palette, FALSE), GetStockPalette(DEFAULT_PALETTE));
    EXPECT_EQ(RealizePalette(eight), 1u);
    SelectPalette(deep, palette, FALSE);
    EXPECT_EQ(RealizePalette(deep), 0u);
    EXPECT_EQ(RealizePalette(nullptr), GDI_ERROR);
    EXPECT_FALSE(DeletePalette(palette));
    SelectPalette(eight, GetStockPalette(DEFAULT_PALETTE), FALSE);
    SelectPalette(deep, GetStockPalette(DEFAULT_PALETTE), FALSE);
    EXPECT_TRUE(DeletePalette(palette));
    DeleteDC(eight);
    DeleteDC(deep);
}

namespace {

// The source pixel whose area holds a target pixel's centre, written out plainly.
int nearestSource(int offset, int start, int sourceSize, int targetSize) {
    return start + (2 * offset + 1) * sourceSize / (2 * targetSize);
}

} // namespace

TEST(DeviceContext, PaletteStretchesTakeTheNearestSourcePixel) {
    const struct {
        const char* name;
        int sourceWidth, sourceHeight, sourceBpp;
        int x, y, width, height;             // target rectangle
        int srcX, srcY, srcWidth, srcHeight; // source rectangle
        DWORD rop;
    } cases[] = {
        {"half", 40, 30, 8, 0, 0, 20, 15, 0, 0, 40, 30, SRCCOPY},
        {"two thirds", 31, 17, 8, 0, 0, 21, 11, 0, 0, 31, 17, SRCCOPY},
        {"enlarged", 7, 5, 8, 0, 0, 23, 19, 0, 0, 7, 5, SRCCOPY},
        {"partly left and above", 40, 30, 8, -5, -3, 30, 25, 0, 0, 40, 30, SRCCOPY},
        {"beyond the right", 40, 30, 8, 10, 4, 40, 30, 0, 0, 40, 30, SRCCOPY},
        {"source partly outside", 20, 20, 8, 0, 0, 25, 25, -4, 2, 26, 24, SRCCOPY},
        {"four-bit source", 33, 9, 4, 1, 1, 20, 6, 0, 0, 33, 9, SRCCOPY},
        {"inverting", 40, 30, 8, 0, 0, 20, 15, 0, 0, 40, 30, SRCINVERT},
    };
    for (const auto& c : cases) {
        const int colours = 1 << c.sourceBpp;
        std::vector<RGBQUAD> table(static_cast<std::size_t>(colours));
        for (int i = 0; i < colours; ++i)
            table[static_cast<std::size_t>(i)] =
                quad(static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2));
        Dib source(c.sourceWidth, c.sourceHeight, c.sourceBpp, table);
        for (int y = 0; y < c.sourceHeight; ++y)
            for (int x = 0; x < c.sourceWidth; ++x) {
                const int index = (x * 7 + y * 13) % colours;
                std::uint8_t* r = source.row(y);
                if (c.sourceBpp == 8)
                    r[x] = static_cast<std::uint8_t>(index);
                else
                    r[x >> 1] = static_cast<std::uint8_t>(
                        (x & 1) ? (r[x >> 1] & 0xF0) | index : (r[x >> 1] & 0x0F) | (index << 4));
            }
        table.resize(256, quad(1, 1, 1));
        Dib target(36, 28, 8, table);
        for (int y = 0; y < 28; ++y)
            std::memset(target.row(y), 200, 36);
        MemDC dc(target.bitmap);
        ASSERT_TRUE(StretchBlt(dc.get(), c.x, c.y, c.width, c.height, MemDC(source.bitmap).get(),
                               c.srcX, c.srcY, c.srcWidth, c.srcHeight, c.rop))
            << c.name;
        int wrong = 0;
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 36; ++x) {
                int expected = 200;
                const bool inside = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
                const int u = nearestSource(x - c.x, c.srcX, c.srcWidth, c.width);
                const int v = nearestSource(y - c.y, c.srcY, c.srcHeight, c.height);
                if (inside && u >= 0 && u < c.sourceWidth && v >= 0 && v < c.sourceHeight) {
                    const int index = source.index(u, v);
                    expected = c.rop == SRCINVERT ? (index ^ 200) : index;
                }
                wrong += target.index(x, y) != expected;
            }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

// A shrink of a true-colour picture takes the pixels QPainter's scaling takes (as the blit did
// through the painter), here for whole factors where it skips the painter, and for others.
TEST(DeviceContext, TrueColourShrinksTakeThePaintersPixels) {
    const struct {
        const char* name;
        int sourceWidth, sourceHeight;
        int x, y, width, height;             // target rectangle
        int srcX, srcY, srcWidth, srcHeight; // source rectangle
    } cases[] = {
        {"half", 40, 30, 0, 0, 20, 15, 0, 0, 40, 30},
        {"same size", 13, 7, 2, 1, 13, 7, 0, 0, 13, 7},
        {"a third across, half down", 39, 30, 0, 0, 13, 15, 0, 0, 39, 30},
        {"a quarter, placed and cut out", 45, 37, 3, 5, 8, 6, 4, 9, 32, 24},
        {"a fifth across only", 50, 9, 1, 2, 10, 9, 0, 0, 50, 9},
        {"a seventh down only", 11, 49, 0, 0, 11, 7, 0, 0, 11, 49},
        {"half of a row longer than the painter's spans", 4200, 4, 0, 0, 2100, 2, 0, 0, 4200, 4},
        {"two thirds (not whole)", 30, 30, 0, 0, 20, 20, 0, 0, 30, 30},
    };
    for (const auto& c : cases) {
        Dib source(c.sourceWidth, c.sourceHeight, 24);
        for (int y = 0; y < c.sourceHeight; ++y)
            for (int x = 0; x < 3 * c.sourceWidth; ++x)
                source.row(y)[x] = static_cast<std::uint8_t>(x * 7 + y * 31 + x * y);
        const int targetWidth = std::max(c.x + c.width, 24);
        const int targetHeight = std::max(c.y + c.height, 20);
        Dib target(targetWidth, targetHeight, 24);
        std::memset(target.bits, 0x5A, target.stride() * static_cast<std::size_t>(targetHeight));
        // The painter's pixels, on a copy of the target, in rows as stored.
        std::vector<std::uint8_t> expected(target.bits,
                                           target.bits + target.stride() * targetHeight);
        {
            const QImage from(source.bits, c.sourceWidth, c.sourceHeight,
                              static_cast<qsizetype>(source.stride()), QImage::Format_BGR888);
            QImage to(expected.data(), targetWidth, targetHeight,
                      static_cast<qsizetype>(target.stride()), QImage::Format_BGR888);
            QPainter painter(&to);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(
                QRectF(c.x, targetHeight - c.y - c.height, c.width, c.height), from,
                QRectF(c.srcX, c.sourceHeight - c.srcY - c.srcHeight, c.srcWidth, c.srcHeight));
        }
        MemDC dc(target.bitmap);
        ASSERT_TRUE(StretchBlt(dc.get(), c.x, c.y, c.width, c.height, MemDC(source.bitmap).get(),
                               c.srcX, c.srcY, c.srcWidth, c.srcHeight, SRCCOPY))
            << c.name;
        EXPECT_EQ(std::memcmp(target.bits, expected.data(), expected.size()), 0) << c.name;
    }
}

namespace {

std::vector<RGBQUAD> colorTableOf(HBITMAP bitmap) {
    std::vector<RGBQUAD> colors(256);
    colors.resize(GetDIBColorTable(bitmap, 0, 256, colors.data()));
    return colors;
}

bool sameColors(const std::vector<RGBQUAD>& a, const std::vector<RGBQUAD>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(RGBQUAD)) == 0;
}

// The header of a section of the size and depth.
BITMAPINFOHEADER sectionHeader(LONG width, LONG height, WORD bits) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bits;
    return header;
}

} // namespace

// Sections made on one shared table read its colours; setting the same colours keeps them
// shared, other colours give that section a table of its own and leave the others as they were,
// and the table outlives any order of deletes.
TEST(DibSection, SharedColourTablesAreCopiedOnWrite) {
    std::vector<RGBQUAD> grey(256);
    for (int i = 0; i < 256; ++i)
        grey[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    kfm::gdi::SharedColors shared = kfm::gdi::makeSharedColors(grey.data(), 256);
    ASSERT_TRUE(shared);
    BITMAPINFOHEADER header = sectionHeader(9, 8, 8);
    std::vector<HBITMAP> sections;
    for (int bits : {8, 8, 4}) {
        header.biBitCount = static_cast<WORD>(bits);
        void* pixels = nullptr;
        std::uint8_t* info = nullptr;
        sections.push_back(
            kfm::gdi::createDibSectionWithInfo(header, nullptr, 40, &pixels, &info, 0, shared));
        ASSERT_NE(sections.back(), nullptr);
    }
    shared.reset();
    EXPECT_TRUE(sameColors(colorTableOf(sections[0]), grey));
    EXPECT_TRUE(sameColors(colorTableOf(sections[2]),
                           std::vector<RGBQUAD>(grey.begin(), grey.begin() + 16)));
    EXPECT_EQ(sections[0]->colors, sections[1]->colors);

    EXPECT_EQ(SetDIBColorTable(sections[1], 0, 256, grey.data()), 256u);
    EXPECT_EQ(sections[0]->colors, sections[1]->colors) << "the same colours stay shared";

    const RGBQUAD red{0, 0, 255, 0};
    EXPECT_EQ(SetDIBColorTable(sections[1], 5, 1, &red), 1u);
    EXPECT_NE(sections[0]->colors, sections[1]->colors);
    std::vector<RGBQUAD> changed = grey;
    changed[5] = red;
    EXPECT_TRUE(sameColors(colorTableOf(sections[1]), changed));
    EXPECT_TRUE(sameColors(colorTableOf(sections[0]), grey));

    EXPECT_TRUE(DeleteBitmap(sections[0]));
    EXPECT_TRUE(sameColors(colorTableOf(sections[2]),
                           std::vector<RGBQUAD>(grey.begin(), grey.begin() + 16)));
    EXPECT_TRUE(DeleteBitmap(sections[1]));
    EXPECT_TRUE(DeleteBitmap(sections[2]));
}

// A section takes a shared table in place of the one it has, whether that lies in its own
// allocation or was copied from another shared table; it then reads the shared colours and
// copies them again before a change of its own.
TEST(DibSection, ASectionTakesASharedTableInPlaceOfItsOwn) {
    std::vector<RGBQUAD> grey(256);
    std::vector<RGBQUAD> blue(256);
    for (int i = 0; i < 256; ++i) {
        grey[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        blue[i] = RGBQUAD{BYTE(i), 0, 0, 0};
    }
    const kfm::gdi::SharedColors greys = kfm::gdi::makeSharedColors(grey.data(), 256);
    const kfm::gdi::SharedColors blues = kfm::gdi::makeSharedColors(blue.data(), 256);
    BITMAPINFOHEADER header = sectionHeader(5, 3, 8);
    void* pixels = nullptr;
    std::uint8_t* info = nullptr;
    HBITMAP own = kfm::gdi::createDibSectionWithInfo(header, nullptr, 40, &pixels, &info, 0);
    HBITMAP copied =
        kfm::gdi::createDibSectionWithInfo(header, nullptr, 40, &pixels, &info, 0, greys);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(copied, nullptr);
    const RGBQUAD red{0, 0, 255, 0};
    ASSERT_EQ(SetDIBColorTable(copied, 7, 1, &red), 1u);
    ASSERT_TRUE(copied->colorsApart) << "the change made a table of its own";

    for (HBITMAP section : {own, copied}) {
        ASSERT_TRUE(kfm::gdi::shareDibColorTable(section, blues));
        EXPECT_EQ(section->colors, blues.get());
        EXPECT_FALSE(section->colorsApart);
        EXPECT_TRUE(sameColors(colorTableOf(section), blue));
    }
    ASSERT_EQ(SetDIBColorTable(own, 7, 1, &red), 1u);
    EXPECT_NE(own->colors, blues.get());
    EXPECT_TRUE(sameColors(colorTableOf(copied), blue)) << "the shared table stays as it was";

    EXPECT_FALSE(kfm::gdi::shareDibColorTable(own, nullptr));
    EXPECT_FALSE(kfm::gdi::shareDibColorTable(nullptr, blues));
    header.biBitCount = 24;
    HBITMAP deep = kfm::gdi::createDibSectionWithInfo(header, nullptr, 40, &pixels, &info, 0);
    ASSERT_NE(deep, nullptr);
    EXPECT_FALSE(kfm::gdi::shareDibColorTable(deep, blues)) << "a 24-bit section has no table";
    for (HBITMAP section : {own, copied, deep})
        EXPECT_TRUE(DeleteBitmap(section));
}

// Pixels that their maker writes whole (a picture being loaded) start on a huge page from one
// huge page up, so that the system can give them in huge pages; every fill still holds, and a
// section below that size or of zeros gets its pixels as before.
TEST(DibSection, LargeUnwrittenPixelsStartOnAHugePage) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    struct Case {
        LONG width, height;
        kfm::gdi::PixelFill fill;
        bool aligned;
    } const cases[] = {
        {1500, 1500, kfm::gdi::kPixelsUnwritten, true},
        {2048, 1024, kfm::gdi::PixelFill{7}, true},
        {2000, 2000, kfm::gdi::PixelFill{0}, false},
        {1000, 1000, kfm::gdi::kPixelsUnwritten, false},
        {400, 300, kfm::gdi::PixelFill{9}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        void* pixels = nullptr;
        std::uint8_t* info = nullptr;
        const BITMAPINFOHEADER header = sectionHeader(c.width, c.height, 8);
        HBITMAP section =
            kfm::gdi::createDibSectionWithInfo(header, nullptr, 40, &pixels, &info, c.fill);
        ASSERT_NE(section, nullptr);
        ASSERT_NE(pixels, nullptr);
        const auto start = reinterpret_cast<std::uintptr_t>(pixels);
        if (c.aligned) {
            EXPECT_EQ(start % kHugePage, 0u);
        }
        const std::size_t bytes = static_cast<std::size_t>(c.width) * c.height;
        auto* bytesOf = static_cast<std::uint8_t*>(pixels);
        if (c.fill) {
            EXPECT_EQ(bytesOf[0], *c.fill);
            EXPECT_EQ(bytesOf[bytes - 1], *c.fill);
            EXPECT_EQ(std::count(bytesOf, bytesOf + bytes, *c.fill),
                      static_cast<std::ptrdiff_t>(bytes));
        }
        std::memset(bytesOf, 0x5A, bytes); // every byte is the section's to write
        EXPECT_TRUE(DeleteBitmap(section));
    }
}

// Asking for the pages of a block about to be written changes none of its bytes: those of a
// block that has its pages keep their values, those of fresh memory read zero and take writes;
// blocks that do not start on a page, or hold less than one, are taken as well.
TEST(DibSection, PopulatingMemoryKeepsItsBytes) {
    constexpr std::size_t kBytes = 300000;
    std::vector<std::uint8_t> written(kBytes);
    for (std::size_t i = 0; i < kBytes; ++i)
        written[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const std::vector<std::uint8_t> expected = written;
    kfm::memory::populateForWriting(written.data() + 3, kBytes - 3);
    kfm::memory::populateForWriting(written.data() + 10, 100);
    EXPECT_EQ(written, expected);

    // A large zeroed block: mostly fresh memory from the system, whose pages come at first touch.
    constexpr std::size_t kFresh = 64 * 4096;
    const std::unique_ptr<std::uint8_t, decltype(&std::free)> block(
        static_cast<std::uint8_t*>(std::calloc(kFresh, 1)), &std::free);
    ASSERT_NE(block, nullptr);
    std::uint8_t* fresh = block.get();
    kfm::memory::populateForWriting(fresh + 100, kFresh - 200);
    EXPECT_EQ(std::count(fresh, fresh + kFresh, 0), static_cast<std::ptrdiff_t>(kFresh));
    std::memset(fresh, 0xA5, kFresh);
    EXPECT_EQ(std::count(fresh, fresh + kFresh, 0xA5), static_cast<std::ptrdiff_t>(kFresh));
}

// Small sections are cut one after the other from the top of the heap, whose pages are asked for
// at once as it grows: each holds its own fill and takes writes, also after the heap shrank
// (a large block freed) and grew again, and after blocks freed among them were taken again.
TEST(DibSection, ManySmallSectionsKeepTheirFill) {
    constexpr int kSections = 3000;
    const BITMAPINFOHEADER header = sectionHeader(9, 8, 8);
    std::vector<HBITMAP> sections(kSections);
    std::vector<std::uint8_t*> pixelsOf(kSections);
    const auto make = [&](int i) {
        void* pixels = nullptr;
        std::uint8_t* info = nullptr;
        sections[i] = kfm::gdi::createDibSectionWithInfo(header, nullptr, 40, &pixels, &info,
                                                         kfm::gdi::PixelFill{static_cast<BYTE>(i)});
        pixelsOf[i] = static_cast<std::uint8_t*>(pixels);
        return sections[i] != nullptr && pixels != nullptr;
    };
    const auto holds = [&](int i, std::uint8_t value) {
        return std::all_of(pixelsOf[i], pixelsOf[i] + 12 * 8,
                           [value](std::uint8_t b) { return b == value; });
    };
    for (int i = 0; i < kSections; ++i) {
        if (i == kSections / 2) {
            // Grows the heap by a block and gives it back, so that it shrinks again.
            std::vector<std::uint8_t> large(std::size_t{1} << 20, 1);
            EXPECT_EQ(large.back(), 1);
        }
        ASSERT_TRUE(make(i)) << i;
    }
    for (int i = 0; i < kSections; ++i)
        EXPECT_TRUE(holds(i, static_cast<std::uint8_t>(i))) << i;
    for (int i = 0; i < kSections; i += 2) {
        EXPECT_TRUE(DeleteBitmap(sections[i]));
        std::memset(pixelsOf[i + 1], 0xC3, 12 * 8);
    }
    for (int i = 0; i < kSections; i += 2)
        ASSERT_TRUE(make(i)) << i;
    for (int i = 0; i < kSections; ++i) {
        EXPECT_TRUE(holds(i, i % 2 ? 0xC3 : static_cast<std::uint8_t>(i))) << i;
        EXPECT_TRUE(DeleteBitmap(sections[i]));
    }
}
