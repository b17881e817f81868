// The Windows metafile records that carry bitmaps, fill with pattern brushes or fill regions,
// written by libUEMF (or word by word where it writes none), converted to EMF and played: the
// bitmap's position and colours are checked pixel by pixel.

#include "metafile/EmfPlayer.h"
#include "metafile/WmfToEmf.h"

#include "EmfFixtures.h"
#include "TestSupport.h"
#include "UemfFixtures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>
#include <vector>

namespace {

using kfm::metafile::convertWmfToEmf;
using kfm::metafile::EmfPlayResult;
using kfm::metafile::EmfPlayStatus;
using kfm::metafile::playEmf;
using kfm::test::inside;
using kfm::test::mismatches;
using kfm::test::TestDib;
using kfm::test::UwmfWriter;

constexpr QRgb kWmfBackground = qRgb(0x3C, 0x78, 0xB4);

const std::vector<QRgb> kWmfColours = {qRgb(255, 0, 0),   qRgb(0, 255, 0),    qRgb(0, 0, 255),
                                       qRgb(255, 255, 0), qRgb(0, 255, 255),  qRgb(255, 0, 255),
                                       qRgb(40, 80, 120), qRgb(200, 150, 100)};

class WmfBitmapRecords : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kfm::test::ensureGuiApplication(); }

    // Converts and plays the metafile at its own size; every record must convert and play.
    static QImage convertAndPlay(const std::vector<std::uint8_t>& wmf, QSize size) {
        const auto converted = convertWmfToEmf(wmf);
        EXPECT_FALSE(converted.emf.empty());
        EXPECT_EQ(converted.skipped, 0u);
        QImage image(size, QImage::Format_RGB32);
        image.fill(kWmfBackground);
        QPainter painter(&image);
        const EmfPlayResult result = playEmf(converted.emf, painter, QRectF(image.rect()));
        painter.end();
        EXPECT_EQ(result.status, EmfPlayStatus::Ok);
        EXPECT_EQ(result.skipped, 0u);
        EXPECT_EQ(result.malformed, 0u);
        return image;
    }
};

// The rows of a 4 x 2 picture of kWmfColours as a device-dependent bitmap: 24 bits, rows of 12
// bytes, the top row first.
std::vector<char> deviceRows() {
    std::vector<char> rows;
    for (const QRgb c : kWmfColours)
        for (const int channel : {qBlue(c), qGreen(c), qRed(c)})
            rows.push_back(char(channel));
    return rows;
}

// Every blit of a bitmap draws the 4 x 2 picture at (3, 2): twice its size where it stretches.
TEST_F(WmfBitmapRecords, BlitsOfDibsAndDeviceBitmapsDrawThePictureWhereTheyName) {
    std::vector<char> rows = deviceRows();
    U_BITMAP16* bitmap = U_BITMAP16_set(0, 4, 2, 2, 24, rows.data());
    const U_POINT16 at = point16_set(3, 2), twice = point16_set(8, 4), size = point16_set(4, 2);
    const U_POINT16 origin = point16_set(0, 0);
    const struct {
        const char* name;
        std::function<char*(TestDib&)> record;
        int scale;
    } cases[] = {
        {"STRETCHDIB",
         [&](TestDib& dib) {
             return U_WMRSTRETCHDIB_set(at, twice, origin, size, U_DIB_RGB_COLORS, U_SRCCOPY,
                                        dib.info(), dib.bitsSize(), dib.bits());
         },
         2},
        {"DIBSTRETCHBLT",
         [&](TestDib& dib) {
             return U_WMRDIBSTRETCHBLT_set(at, twice, origin, size, U_SRCCOPY, dib.info(),
                                           dib.bitsSize(), dib.bits());
         },
         2},
        {"DIBBITBLT",
         [&](TestDib& dib) {
             return U_WMRDIBBITBLT_set(at, size, origin, U_SRCCOPY, dib.info(), dib.bitsSize(),
                                       dib.bits());
         },
         1},
        {"STRETCHBLT of a device bitmap",
         [&](TestDib&) { return U_WMRSTRETCHBLT_set(at, twice, origin, size, U_SRCCOPY, bitmap); },
         2},
        {"BITBLT of a device bitmap",
         [&](TestDib&) { return U_WMRBITBLT_set(at, size, origin, U_SRCCOPY, bitmap); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDib dib = TestDib::trueColour(4, 2, kWmfColours);
        UwmfWriter wmf(16, 10);
        wmf.append(c.record(dib));
        const QImage image = convertAndPlay(wmf.finish(), QSize(16, 10));
        EXPECT_EQ(
            mismatches(
                image,
                [&](int x, int y) {
                    if (!inside(x, y, 3, 2, 4 * c.scale, 2 * c.scale))
                        return kWmfBackground;
                    return kWmfColours[std::size_t((y - 2) / c.scale * 4 + (x - 3) / c.scale)];
                }),
            0);
    }
    std::free(bitmap);
}

// The words of a SETDIBTODEV record: colour use, scan count, first scan, source y and x,
// height, width, destination y and x, then the DIB (its info and the band of scan lines).
std::vector<std::uint16_t> setDibToDevice(const TestDib& dib, int firstScan, int scans) {
    std::vector<std::uint16_t> words = {
        0, std::uint16_t(scans), std::uint16_t(firstScan), 1, 1, 2, 4, 3, 5};
    const auto* info = reinterpret_cast<const std::uint8_t*>(dib.info());
    std::vector<std::uint8_t> bytes(info, info + 40 + 4 * dib.info()->bmiHeader.biClrUsed);
    const std::vector<std::uint8_t> band = dib.storedRows(firstScan, scans);
    bytes.insert(bytes.end(), band.begin(), band.end());
    bytes.resize((bytes.size() + 1) & ~std::size_t{1}, 0);
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        words.push_back(std::uint16_t(bytes[i] | (bytes[i + 1] << 8)));
    return words;
}

// SETDIBTODEV draws the 4 x 2 part whose lower-left corner is (1, 1) from the bottom at (5, 3),
// from all the scan lines or from the band that holds the part.
TEST_F(WmfBitmapRecords, SetDibToDeviceBecomesSetDibitsToDevice) {
    std::vector<QRgb> table;
    std::vector<std::uint8_t> indexes;
    for (int i = 0; i < 24; ++i) {
        table.push_back(qRgb(255 - i * 10, i * 10, (i * 53) & 255));
        indexes.push_back(std::uint8_t(i));
    }
    for (const auto& [first, scans] : {std::pair{0, 4}, std::pair{1, 2}}) {
        SCOPED_TRACE(first);
        const TestDib dib = TestDib::indexed(6, 4, indexes, table);
        UwmfWriter wmf(12, 8);
        wmf.appendWords(0x0D33, setDibToDevice(dib, first, scans));
        const QImage image = convertAndPlay(wmf.finish(), QSize(12, 8));
        EXPECT_EQ(mismatches(image,
                             [&](int x, int y) {
                                 if (!inside(x, y, 5, 3, 4, 2))
                                     return kWmfBackground;
                                 return table[std::size_t((y - 2) * 6 + (x - 4))];
                             }),
                  0);
    }
}

// A region of two rectangles as CREATEREGION holds it: a 22-byte header (scan count at word
// 5, bounds at words 7 to 10), then one scan a rectangle: count of x coordinates, top,
// bottom, left, right, the count again.
std::vector<std::uint16_t> twoRectangleRegion() {
    return {0, 6, 0x2F6, 0, 0, 2, 2, 1, 1, 10, 8, 2, 1, 4, 1, 6, 2, 2, 4, 8, 3, 10, 2};
}

// Pattern brushes from a DIB and from a device bitmap tile in device pixels; FILLREGION fills
// a region with a brush it names, PAINTREGION with the selected one; PATBLT fills with the
// selected brush.
TEST_F(WmfBitmapRecords, PatternBrushesAndRegionFillsBecomeTheirEnhancedRecords) {
    const std::vector<QRgb> pattern = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 128, 0),
                                       qRgb(250, 250, 250)};
    std::vector<char> patternRows; // rows of 6 bytes, the top one first
    for (const QRgb c : pattern)
        for (const int channel : {qBlue(c), qGreen(c), qRed(c)})
            patternRows.push_back(char(channel));
    U_BITMAP16* bitmap = U_BITMAP16_set(0, 2, 2, 2, 24, patternRows.data());
    const struct {
        const char* name;
        std::function<char*(UwmfWriter&, std::uint32_t&, TestDib&)> brush;
        bool paint; // PAINTREGION with the selected brush, else FILLREGION naming it
    } cases[] = {
        {"DIBCREATEPATTERNBRUSH and FILLREGION",
         [](UwmfWriter& wmf, std::uint32_t& handle, TestDib& dib) {
             return wcreatedibpatternbrush_srcdib_set(&handle, wmf.handles(), U_DIB_RGB_COLORS,
                                                      dib.info(), dib.bitsSize(), dib.bits());
         },
         false},
        {"CREATEPATTERNBRUSH and PAINTREGION",
         [&](UwmfWriter& wmf, std::uint32_t& handle, TestDib&) {
             return wcreatepatternbrush_set(&handle, wmf.handles(), bitmap, patternRows.data());
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDib dib = TestDib::trueColour(2, 2, pattern);
        UwmfWriter wmf(12, 9);
        std::uint32_t brush = 0;
        wmf.append(c.brush(wmf, brush, dib));
        wmf.append(wselectobject_set(brush, wmf.handles()));
        const std::uint16_t region = wmf.newObjectSlot();
        wmf.appendWords(0x06FF, twoRectangleRegion());
        if (c.paint)
            wmf.append(U_WMRPAINTREGION_set(region));
        else
            wmf.append(U_WMRFILLREGION_set(region, std::uint16_t(brush)));
        const QImage image = convertAndPlay(wmf.finish(), QSize(12, 9));
        EXPECT_EQ(mismatches(image,
                             [&](int x, int y) {
                                 if (!inside(x, y, 1, 1, 5, 3) && !inside(x, y, 3, 4, 7, 4))
                                     return kWmfBackground;
                                 return pattern[std::size_t(y % 2 * 2 + x % 2)];
                             }),
                  0);
    }
    std::free(bitmap);

    UwmfWriter wmf(10, 10);
    std::uint32_t brush = 0;
    wmf.append(wcreatebrushindirect_set(&brush, wmf.handles(),
                                        U_WLOGBRUSH_set(U_BS_SOLID, colorref3_set(0, 200, 0), 0)));
    wmf.append(wselectobject_set(brush, wmf.handles()));
    wmf.append(U_WMRPATBLT_set(point16_set(2, 3), point16_set(5, 4), U_PATCOPY));
    const QImage image = convertAndPlay(wmf.finish(), QSize(10, 10));
    EXPECT_EQ(mismatches(image,
                         [](int x, int y) {
                             return inside(x, y, 2, 3, 5, 4) ? qRgb(0, 200, 0) : kWmfBackground;
                         }),
              0);
}

// Records whose bitmap or region runs past them are left out and counted; the rest converts.
TEST_F(WmfBitmapRecords, BitmapsAndRegionsPastTheirRecordAreLeftOut) {
    const TestDib dib = TestDib::indexed(6, 4, std::vector<std::uint8_t>(24, 1),
                                         std::vector<QRgb>(24, qRgb(1, 2, 3)));
    std::vector<char> rows = deviceRows();
    // The first record after the placeable header, the metafile header and the two window
    // records the writer begins with.
    constexpr std::size_t kFirstRecord = 22 + 18 + 10 + 10;
    const struct {
        const char* name;
        std::function<void(UwmfWriter&)> write;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    } cases[] = {
        {"SETDIBTODEV colour table past the record",
         [&](UwmfWriter& wmf) {
             auto words = setDibToDevice(dib, 0, 4);
             words[9 + 16] = 0xFFFF; // the high word of the colours used
             wmf.appendWords(0x0D33, words);
         },
         {}},
        {"CREATEREGION scan count past the record",
         [](UwmfWriter& wmf) {
             auto words = twoRectangleRegion();
             words[5] = 3;
             wmf.appendWords(0x06FF, words);
         },
         {}},
        {"CREATEREGION odd count of x coordinates",
         [](UwmfWriter& wmf) {
             auto words = twoRectangleRegion();
             words[11] = 3;
             wmf.appendWords(0x06FF, words);
         },
         {}},
        {"BITBLT rows past the record",
         [&](UwmfWriter& wmf) {
             U_BITMAP16* bitmap = U_BITMAP16_set(0, 4, 2, 2, 24, rows.data());
             wmf.append(U_WMRBITBLT_set(point16_set(0, 0), point16_set(4, 2), point16_set(0, 0),
                                        U_SRCCOPY, bitmap));
             std::free(bitmap);
         },
         // The bitmap's height: after the record's size, function, operation and six fields,
         // the bitmap's type and width.
         [](std::vector<std::uint8_t>& bytes) { bytes[kFirstRecord + 6 + 16 + 4] = 200; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UwmfWriter wmf(8, 8);
        c.write(wmf);
        wmf.append(U_WMRRECTANGLE_set(U_RECT16{1, 1, 5, 5}));
        auto bytes = wmf.finish();
        if (c.damage)
            c.damage(bytes);
        const auto converted = convertWmfToEmf(bytes);
        EXPECT_FALSE(converted.emf.empty());
        EXPECT_EQ(converted.skipped, 1u);
    }
}

// Fifty DIB pattern brushes that state 4096 x 4096 pixels without bits convert with their
// records as they are, and the brushes fill with the colour of index 0 without their pictures
// being made.
TEST_F(WmfBitmapRecords, PatternBrushesStatingPicturesWithoutBitsAreNotMade) {
    const auto dib = kfm::test::pictureWithoutBits(4096);
    kfm::test::WmfBuilder wmf(16, 10);
    for (int i = 0; i < 50; ++i)
        wmf.patternRectangle(dib, -1, -1, 17, 11); // the pen outside
    const std::vector<std::uint8_t> bytes = wmf.finish();
    EXPECT_LT(bytes.size(), 5000u);
    const auto converted = convertWmfToEmf(bytes);
    ASSERT_FALSE(converted.emf.empty());
    EXPECT_EQ(converted.skipped, 0u);
    EXPECT_EQ(kfm::metafile::emfDecodedPixelsAtMost(converted.emf), 0);
    QImage image(16, 10, QImage::Format_RGB32);
    image.fill(kWmfBackground);
    QPainter painter(&image);
    const EmfPlayResult result = playEmf(converted.emf, painter, QRectF(image.rect()));
    painter.end();
    EXPECT_EQ(result.malformed, 0u);
    EXPECT_EQ(result.decodedPixels, 0);
    EXPECT_EQ(mismatches(image, [](int, int) { return qRgb(255, 0, 0); }), 0);
}

} // namespace
