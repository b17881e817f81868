// The EMF records that carry bitmaps or fill with them, written by libUEMF and played onto a
// picture: the bitmap's position and colours are checked pixel by pixel.

#include "metafile/EmfPlayer.h"

#include "EmfFixtures.h"
#include "TestSupport.h"
#include "UemfFixtures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>
#include <vector>

namespace {

using kfm::metafile::EmfPixelBudget;
using kfm::metafile::EmfPlayResult;
using kfm::metafile::EmfPlayStatus;
using kfm::metafile::playEmf;
using kfm::test::DibFixture;
using kfm::test::EmfBuilder;
using kfm::test::inside;
using kfm::test::mismatches;
using kfm::test::TestDib;
using kfm::test::UemfWriter;

constexpr QRgb kBackground = qRgb(0x5A, 0x96, 0xA5);

class EmfBitmapRecords : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kfm::test::ensureGuiApplication(); }

    // Plays the picture onto a background of size times its own size; every record must play.
    static QImage play(const std::vector<std::uint8_t>& emf, QSize size, int scale = 1,
                       EmfPlayResult* played = nullptr, EmfPixelBudget* budget = nullptr) {
        QImage image(size * scale, QImage::Format_RGB32);
        image.fill(kBackground);
        QPainter painter(&image);
        const EmfPlayResult result = playEmf(emf, painter, QRectF(image.rect()), budget);
        painter.end();
        EXPECT_EQ(result.status, EmfPlayStatus::Ok);
        EXPECT_EQ(result.skipped, 0u);
        EXPECT_EQ(result.malformed, 0u);
        if (played)
            *played = result;
        return image;
    }
};

const std::vector<QRgb> kEightColours = {qRgb(255, 0, 0),   qRgb(0, 255, 0),    qRgb(0, 0, 255),
                                         qRgb(255, 255, 0), qRgb(0, 255, 255),  qRgb(255, 0, 255),
                                         qRgb(40, 80, 120), qRgb(200, 150, 100)};

U_XFORM identity() {
    return xform_set(1, 0, 0, 1, 0, 0);
}

// StretchBlt draws a 4 x 2 picture twice its size at (3, 2), combined with what is there by the
// raster operation.
TEST_F(EmfBitmapRecords, StretchBltScalesTheBitmapAndCombinesItByItsRasterOperation) {
    const struct {
        const char* name;
        std::uint32_t rop;
        std::function<QRgb(QRgb, QRgb)> combine;
    } cases[] = {
        {"SRCCOPY", U_SRCCOPY, [](QRgb s, QRgb) { return s; }},
        {"SRCAND", U_SRCAND, [](QRgb s, QRgb d) { return s & d; }},
        {"SRCPAINT", U_SRCPAINT, [](QRgb s, QRgb d) { return s | d; }},
        {"SRCINVERT", U_SRCINVERT, [](QRgb s, QRgb d) { return 0xFF000000u | (s ^ d); }},
        {"NOTSRCCOPY", U_NOTSRCCOPY, [](QRgb s, QRgb) { return 0xFF000000u | ~s; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDib dib = TestDib::trueColour(4, 2, kEightColours);
        UemfWriter emf(16, 10);
        emf.append(U_EMRSTRETCHBLT_set(U_RECTL{3, 2, 10, 5}, point32_set(3, 2), point32_set(8, 4),
                                       point32_set(0, 0), point32_set(4, 2), identity(),
                                       colorref3_set(0, 0, 0), U_DIB_RGB_COLORS, c.rop, dib.info(),
                                       dib.bitsSize(), dib.bits()));
        const QImage image = play(emf.finish(), QSize(16, 10));
        EXPECT_EQ(mismatches(image,
                             [&](int x, int y) {
                                 if (!inside(x, y, 3, 2, 8, 4))
                                     return kBackground;
                                 const QRgb source =
                                     kEightColours[std::size_t((y - 2) / 2 * 4 + (x - 3) / 2)];
                                 return c.combine(source, kBackground);
                             }),
                  0);
    }
}

// SetDIBitsToDevice draws a part of the picture at its own size; its source position counts
// from the picture's lower-left corner, and its bits may hold only a band of scan lines.
TEST_F(EmfBitmapRecords, SetDibitsToDeviceDrawsThePartItNamesFromTheScansItHolds) {
    std::vector<QRgb> table;
    std::vector<std::uint8_t> indexes;
    for (int i = 0; i < 24; ++i) {
        table.push_back(qRgb(i * 10, 255 - i * 10, (i * 37) & 255));
        indexes.push_back(std::uint8_t(i)); // row y, column x holds y * 6 + x
    }
    const struct {
        const char* name;
        int startScan, scans;
    } cases[] = {{"all scan lines", 0, 4}, {"the band of scan lines 1 and 2", 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDib dib = TestDib::indexed(6, 4, indexes, table);
        std::vector<std::uint8_t> band = dib.storedRows(c.startScan, c.scans);
        UemfWriter emf(12, 8);
        // The 4 x 2 part whose lower-left corner is (1, 1) from the bottom: rows 1 and 2 from
        // the top, columns 1 to 4.
        emf.append(U_EMRSETDIBITSTODEVICE_set(
            U_RECTL{5, 3, 8, 4}, point32_set(5, 3), point32_set(1, 1), point32_set(4, 2),
            U_DIB_RGB_COLORS, std::uint32_t(c.startScan), std::uint32_t(c.scans), dib.info(),
            std::uint32_t(band.size()), reinterpret_cast<char*>(band.data())));
        const QImage image = play(emf.finish(), QSize(12, 8));
        EXPECT_EQ(mismatches(image,
                             [&](int x, int y) {
                                 if (!inside(x, y, 5, 3, 4, 2))
                                     return kBackground;
                                 return table[std::size_t((y - 3 + 1) * 6 + (x - 5 + 1))];
                             }),
                  0);
    }
}

// AlphaBlend: with the picture's own alpha its colours come premultiplied and cover what is
// there by that alpha times the constant one; without, the constant alpha alone mixes them.
TEST_F(EmfBitmapRecords, AlphaBlendMixesByThePicturesAlphaAndTheConstantAlpha) {
    const std::vector<QRgb> premultiplied = {qRgba(255, 0, 0, 255), qRgba(0, 0, 128, 128),
                                             qRgba(0, 0, 0, 0), qRgba(64, 64, 64, 128)};
    const struct {
        const char* name;
        std::uint8_t constant;
        std::uint8_t format;
    } cases[] = {{"own alpha", 255, U_AC_SRC_ALPHA},
                 {"own alpha and half the constant", 128, U_AC_SRC_ALPHA},
                 {"constant alpha only", 96, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDib dib = TestDib::withAlpha(2, 2, premultiplied);
        UemfWriter emf(10, 8);
        emf.append(U_EMRALPHABLEND_set(
            U_RECTL{2, 2, 5, 5}, point32_set(2, 2), point32_set(4, 4), point32_set(0, 0),
            point32_set(2, 2), identity(), colorref3_set(0, 0, 0), U_DIB_RGB_COLORS,
            U_BLEND{0, 0, c.constant, c.format}, dib.info(), dib.bitsSize(), dib.bits()));
        const QImage image = play(emf.finish(), QSize(10, 8));
        const double constant = c.constant / 255.0;
        EXPECT_EQ(mismatches(
                      image,
                      [&](int x, int y) {
                          if (!inside(x, y, 2, 2, 4, 4))
                              return kBackground;
                          const QRgb s = premultiplied[std::size_t((y - 2) / 2 * 2 + (x - 2) / 2)];
                          const double cover = c.format ? qAlpha(s) / 255.0 * constant : constant;
                          const auto mix = [&](int source, int there) {
                              return int(std::lround(source * constant + there * (1 - cover)));
                          };
                          return qRgb(mix(qRed(s), qRed(kBackground)),
                                      mix(qGreen(s), qGreen(kBackground)),
                                      mix(qBlue(s), qBlue(kBackground)));
                      },
                      1),
                  0);
    }
}

// A DIB pattern brush tiles in device pixels from the brush origin, whatever the picture's
// scale; FillRgn fills the region's rectangles with the brush it names.
TEST_F(EmfBitmapRecords, PatternBrushesTileInDevicePixelsAndFillRegionsFillTheirRectangles) {
    const std::vector<QRgb> pattern = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 128, 0),
                                       qRgb(250, 250, 250)};
    const struct {
        const char* name;
        int scale;
        int originX;
    } cases[] = {{"at its own size", 1, 0}, {"at twice its size", 2, 0}, {"brush origin", 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDib dib = TestDib::trueColour(2, 2, pattern);
        UemfWriter emf(12, 9);
        const std::uint32_t brush = emf.newHandle();
        emf.append(U_EMRCREATEDIBPATTERNBRUSHPT_set(brush, U_DIB_RGB_COLORS, dib.info(),
                                                    dib.bitsSize(), dib.bits()));
        emf.append(U_EMRSETBRUSHORGEX_set(point32_set(c.originX, 0)));
        // Two rectangles: (1, 1) to (6, 4) and (3, 4) to (10, 8), right and bottom excluded.
        U_RECTL rects[] = {{1, 1, 6, 4}, {3, 4, 10, 8}};
        PU_RGNDATA region = rgndata_set(rgndataheader_set(2, U_RECTL{1, 1, 10, 8}), rects);
        emf.append(U_EMRFILLRGN_set(U_RECTL{1, 1, 9, 7}, brush, region));
        std::free(region);
        const QImage image = play(emf.finish(), QSize(12, 9), c.scale);
        EXPECT_EQ(mismatches(image,
                             [&](int x, int y) {
                                 const int lx = x / c.scale, ly = y / c.scale;
                                 if (!inside(lx, ly, 1, 1, 5, 3) && !inside(lx, ly, 3, 4, 7, 4))
                                     return kBackground;
                                 const int px = ((x - c.originX) % 2 + 2) % 2;
                                 return pattern[std::size_t(y % 2 * 2 + px)];
                             }),
                  0);
    }
}

// FillRgn with a solid brush fills its rectangles exactly.
TEST_F(EmfBitmapRecords, FillRegionWithASolidBrush) {
    UemfWriter emf(8, 8);
    const std::uint32_t brush = emf.newHandle();
    emf.append(
        U_EMRCREATEBRUSHINDIRECT_set(brush, logbrush_set(U_BS_SOLID, colorref3_set(255, 0, 0), 0)));
    U_RECTL rects[] = {{2, 2, 5, 6}};
    PU_RGNDATA region = rgndata_set(rgndataheader_set(1, U_RECTL{2, 2, 5, 6}), rects);
    emf.append(U_EMRFILLRGN_set(U_RECTL{2, 2, 4, 5}, brush, region));
    std::free(region);
    const QImage image = play(emf.finish(), QSize(8, 8));
    EXPECT_EQ(mismatches(image,
                         [](int x, int y) {
                             return inside(x, y, 2, 2, 3, 4) ? qRgb(255, 0, 0) : kBackground;
                         }),
              0);
}

// Every pixel of a DIB has a colour: rows past its bits are zero bytes (index 0 of its colour
// table), and run-length coded pictures are expanded with the pixels their runs leave out taking
// index 0.
TEST_F(EmfBitmapRecords, EveryPixelOfShortAndRunLengthCodedPicturesIsDefined) {
    const std::vector<QRgb> table = {qRgb(250, 250, 250), qRgb(255, 0, 0), qRgb(0, 160, 0),
                                     qRgb(0, 0, 255)};
    const struct {
        const char* name;
        int width, height, bitCount;
        std::uint32_t compression;
        std::vector<std::uint8_t> bits; // rows from the bottom
        std::vector<QRgb> expected;     // rows from the top
    } cases[] = {
        {"bits for the bottom row only",
         4,
         3,
         8,
         U_BI_RGB,
         {1, 2, 3, 1},
         {table[0], table[0], table[0], table[0], table[0], table[0], table[0], table[0], table[1],
          table[2], table[3], table[1]}},
        {"8-bit runs, an absolute run, a move and an early end",
         4,
         3,
         8,
         U_BI_RLE8,
         {3, 1, 0, 0, 0, 3, 2, 0, 1, 0, 0, 0, 0, 2, 2, 0, 1, 3, 0, 1},
         {table[0], table[0], table[3], table[0], table[2], table[0], table[1], table[0], table[1],
          table[1], table[1], table[0]}},
        {"4-bit runs and an absolute run",
         4,
         2,
         4,
         U_BI_RLE4,
         {4, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 1},
         {table[3], table[1], table[2], table[0], table[1], table[2], table[1], table[2]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDib dib = TestDib::raw(c.width, c.height, c.bitCount, c.compression, c.bits, table);
        UemfWriter emf(c.width, c.height);
        emf.append(U_EMRSTRETCHDIBITS_set(
            U_RECTL{0, 0, c.width - 1, c.height - 1}, point32_set(0, 0),
            point32_set(c.width, c.height), point32_set(0, 0), point32_set(c.width, c.height),
            U_DIB_RGB_COLORS, U_SRCCOPY, dib.info(), dib.bitsSize(), dib.bits()));
        const QImage image = play(emf.finish(), QSize(c.width, c.height));
        EXPECT_EQ(
            mismatches(image,
                       [&](int x, int y) { return c.expected[std::size_t(y * c.width + x)]; }),
            0);
    }
}

// A picture of one record after the header, written by libUEMF.
std::vector<std::uint8_t> oneRecord(const std::function<void(UemfWriter&)>& write) {
    UemfWriter emf(8, 8);
    write(emf);
    return emf.finish();
}

// Records whose bitmap or region runs past them are malformed and draw nothing; the picture
// plays on.
TEST_F(EmfBitmapRecords, BitmapsAndRegionsPastTheirRecordAreMalformed) {
    TestDib dib = TestDib::trueColour(4, 2, kEightColours);
    const auto stretchBlt = [&](UemfWriter& emf) {
        emf.append(U_EMRSTRETCHBLT_set(U_RECTL{0, 0, 3, 1}, point32_set(0, 0), point32_set(4, 2),
                                       point32_set(0, 0), point32_set(4, 2), identity(),
                                       colorref3_set(0, 0, 0), U_DIB_RGB_COLORS, U_SRCCOPY,
                                       dib.info(), dib.bitsSize(), dib.bits()));
    };
    const auto setDibits = [&](UemfWriter& emf) {
        emf.append(U_EMRSETDIBITSTODEVICE_set(
            U_RECTL{0, 0, 3, 1}, point32_set(0, 0), point32_set(0, 0), point32_set(4, 2),
            U_DIB_RGB_COLORS, 0, 2, dib.info(), dib.bitsSize(), dib.bits()));
    };
    const auto patternBrush = [&](UemfWriter& emf) {
        emf.append(U_EMRCREATEDIBPATTERNBRUSHPT_set(emf.newHandle(), U_DIB_RGB_COLORS, dib.info(),
                                                    dib.bitsSize(), dib.bits()));
    };
    const auto fillRegion = [](UemfWriter& emf) {
        U_RECTL rects[] = {{0, 0, 8, 8}};
        PU_RGNDATA region = rgndata_set(rgndataheader_set(1, U_RECTL{0, 0, 8, 8}), rects);
        emf.append(U_EMRFILLRGN_set(U_RECTL{0, 0, 7, 7}, 0x80000004u, region));
        std::free(region);
    };
    const struct {
        const char* name;
        std::function<void(UemfWriter&)> write;
        std::size_t field; // from the record's start
        std::uint32_t value;
    } cases[] = {
        {"StretchBlt bitmap info offset", stretchBlt, 84, 0xFFFFFF00u},
        {"StretchBlt bitmap info size", stretchBlt, 88, 0x7FFFFFFFu},
        {"StretchBlt bits size", stretchBlt, 96, 0xFFFFFFF0u},
        {"SetDIBitsToDevice bits offset", setDibits, 56, 0xFFFFFFFCu},
        {"pattern brush bits size", patternBrush, 28, 0x40000000u},
        {"FillRgn rectangle count", fillRegion, 40, 0x10000001u},
        {"FillRgn region size", fillRegion, 24, 0xFFFFFFF0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = oneRecord(c.write);
        const std::size_t record = bytes[4] | (bytes[5] << 8); // after the header
        std::memcpy(bytes.data() + record + c.field, &c.value, 4);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(kBackground);
        QPainter painter(&image);
        const EmfPlayResult result = playEmf(bytes, painter, QRectF(image.rect()));
        painter.end();
        EXPECT_EQ(result.status, EmfPlayStatus::Ok);
        EXPECT_EQ(result.malformed, 1u);
        EXPECT_EQ(image.pixel(0, 0), kBackground);
    }
}

// The rows of an 8-bit picture given top row first, stored bottom-up with rows of 4n bytes.
std::vector<std::uint8_t> storedIndexes(const std::vector<std::vector<std::uint8_t>>& rows) {
    const std::size_t stride = (rows[0].size() + 3) & ~std::size_t{3};
    std::vector<std::uint8_t> bits;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        bits.insert(bits.end(), row->begin(), row->end());
        bits.resize(bits.size() + stride - row->size(), 0);
    }
    return bits;
}

const std::vector<std::uint32_t> kTable = {0xD01020, 0x10A030, 0x2040E0, 0xF0F000, 0x808080};

QRgb tableColour(std::size_t index) {
    return 0xFF000000u | kTable[index];
}

// A pattern brush with all its bits tiles its picture at its own size; one whose bits give only
// some of its rows (the lowest, as the picture is stored from the bottom) tiles those rows, and
// one without bits fills with the colour of index 0.
TEST_F(EmfBitmapRecords, PatternBrushesTileTheRowsTheirBitsGive) {
    const std::vector<std::vector<std::uint8_t>> tile = {
        {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {1, 1, 2, 2, 3}};
    const std::vector<std::uint8_t> bits = storedIndexes(tile);
    const struct {
        const char* name;
        std::size_t bitBytes;
        int firstRow, rows; // of the tile that the brush repeats
    } cases[] = {
        {"all bits", bits.size(), 0, 3}, {"bits of two rows", 16, 1, 2}, {"no bits", 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DibFixture dib = DibFixture::of(
            5, 3, 8, 0, kTable, {bits.begin(), bits.begin() + std::ptrdiff_t(c.bitBytes)});
        EmfPlayResult result;
        const QImage image =
            play(EmfBuilder(16, 12).patternBrush(dib).rectangle(1, 1, 16, 12).finish(),
                 QSize(16, 12), 1, &result);
        EXPECT_EQ(result.decodedPixels, 5 * c.rows);
        EXPECT_EQ(
            mismatches(image,
                       [&](int x, int y) {
                           if (!inside(x, y, 1, 1, 14, 10))
                               return kBackground;
                           if (c.rows == 0)
                               return tableColour(0);
                           return tableColour(
                               tile[std::size_t(c.firstRow + y % c.rows)][std::size_t(x % 5)]);
                       }),
            0);
    }
}

// Records that state pictures of 4096 x 4096 pixels without bits, as crafted files hold them by
// the hundred, make nothing of them: what they draw is the colour of index 0, and the player can
// tell beforehand that they decode none.
TEST_F(EmfBitmapRecords, PicturesStatedWithoutTheirBitsAreNotMade) {
    using kfm::test::DibRecord;
    const struct {
        const char* name;
        DibRecord record;
        int count;
    } cases[] = {{"pattern brushes", DibRecord::PatternBrush, 50},
                 {"StretchDIBits", DibRecord::StretchDibits, 200},
                 {"StretchBlt", DibRecord::StretchBlt, 200},
                 {"SetDIBitsToDevice", DibRecord::SetDibitsToDevice, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = kfm::test::metafileOfRecords(
            c.record, c.count, kfm::test::pictureWithoutBits(4096), 4096);
        EXPECT_EQ(kfm::metafile::emfDecodedPixelsAtMost(bytes), 0);
        const std::uint64_t before = kfm::metafile::emfPixelsDecoded();
        EmfPlayResult result;
        const QImage image = play(bytes, QSize(16, 16), 1, &result);
        EXPECT_EQ(result.decodedPixels, 0);
        EXPECT_EQ(result.beyondBudget, 0u);
        // A pixel each to learn the colour of zero bits.
        EXPECT_LE(kfm::metafile::emfPixelsDecoded() - before, std::uint64_t(c.count));
        EXPECT_EQ(mismatches(image, [](int, int) { return qRgb(255, 0, 0); }), 0);
    }
}

// A picture of 256 x 256 pixels whose colour gives its place: red x, green y.
DibFixture placeColouredPicture() {
    std::vector<std::uint8_t> bits;
    for (int y = 255; y >= 0; --y) // stored from the bottom
        for (int x = 0; x < 256; ++x)
            bits.insert(bits.end(), {77, std::uint8_t(y), std::uint8_t(x)});
    return DibFixture::of(256, 256, 24, 0, {}, bits);
}

// A blit decodes the part of its picture that it names, and of that only what the device shows.
TEST_F(EmfBitmapRecords, BlitsDecodeOnlyThePartTheyDraw) {
    const DibFixture dib = placeColouredPicture();
    const struct {
        const char* name;
        std::function<void(EmfBuilder&)> write;
        int left, top;     // of the picture, at the picture's top-left pixel
        std::int64_t most; // pixels decoded
    } cases[] = {
        {"StretchDIBits of a 16 x 16 part",
         [&](EmfBuilder& emf) { emf.stretchDibits(0, 0, 16, 16, 40, 256 - 16 - 30, 16, 16, dib); },
         40, 30, 16 * 16},
        {"StretchBlt of a 16 x 16 part",
         [&](EmfBuilder& emf) { emf.stretchBlt(0, 0, 16, 16, 40, 30, 16, 16, dib); }, 40, 30,
         16 * 16},
        {"StretchDIBits of the whole picture, which shows in part",
         [&](EmfBuilder& emf) { emf.stretchDibits(0, 0, 256, 256, 0, 0, 256, 256, dib); }, 0, 0,
         18 * 18},
        {"SetDIBitsToDevice of the whole picture, which shows in part",
         [&](EmfBuilder& emf) { emf.setDibitsToDevice(-100, -60, 0, 0, 256, 256, 0, 256, dib); },
         100, 60, 18 * 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmfBuilder emf(16, 16);
        c.write(emf);
        EmfPlayResult result;
        const QImage image = play(emf.finish(), QSize(16, 16), 1, &result);
        EXPECT_GT(result.decodedPixels, 0);
        EXPECT_LE(result.decodedPixels, c.most);
        EXPECT_EQ(mismatches(image, [&](int x, int y) { return qRgb(c.left + x, c.top + y, 77); }),
                  0);
    }
}

// Records whose pictures decode more than the metafile's bytes allow are left out and counted,
// having decoded nothing, and the player can tell that beforehand; plays that share a budget
// share what it allows.
TEST_F(EmfBitmapRecords, RecordsBeyondThePixelBudgetAreLeftOut) {
    const std::vector<std::uint8_t> bytes = kfm::test::metafileOfRecords(
        kfm::test::DibRecord::StretchDibits, 20, kfm::test::runsToTheTop(4096), 4096);
    EXPECT_LT(bytes.size(), 6000u);
    EXPECT_EQ(kfm::metafile::emfDecodedPixelsAtMost(bytes), 20 * 4096 * 4096);
    EmfPlayResult result;
    QImage image = play(bytes, QSize(16, 16), 1, &result);
    EXPECT_EQ(result.beyondBudget, 20u);
    EXPECT_EQ(result.decodedPixels, 0);
    EXPECT_EQ(mismatches(image, [](int, int) { return kBackground; }), 0);

    EXPECT_EQ(EmfPixelBudget(1000).left(),
              kfm::metafile::kEmfPixelAllowance + 1000 * kfm::metafile::kEmfPixelsPerByte);
    const std::vector<std::uint8_t> small =
        EmfBuilder(8, 8).stretchDibits(0, 0, 8, 8, 0, 0, 8, 8, kfm::test::runsToTheTop(8)).finish();
    EmfPixelBudget shared(small.size());
    ASSERT_TRUE(shared.take(shared.left() - 100));
    image = play(small, QSize(8, 8), 1, &result, &shared);
    EXPECT_EQ(result.decodedPixels, 64);
    EXPECT_EQ(result.beyondBudget, 0u);
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 0, 255));
    EXPECT_FALSE(shared.refused());
    play(small, QSize(8, 8), 1, &result, &shared);
    EXPECT_EQ(result.decodedPixels, 0);
    EXPECT_EQ(result.beyondBudget, 1u);
    EXPECT_TRUE(shared.refused());
}

} // namespace
