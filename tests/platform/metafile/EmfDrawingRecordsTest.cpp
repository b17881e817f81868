// The EMF records that draw without a bitmap of their own and that the player drew nothing for:
// arcs in either direction, the small text record, gradient fills, monochrome brushes, framed,
// inverted and painted regions, single pixels and scaled extents. Written by libUEMF, played onto
// a picture whose pixels are checked.

#include "metafile/EmfPlayer.h"

#include "TestSupport.h"
#include "UemfFixtures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Named, as the suites are built in one unit of several files.
namespace emf_drawing_records {
namespace {

using kfm::metafile::EmfPlayResult;
using kfm::metafile::EmfPlayStatus;
using kfm::metafile::playEmf;
using kfm::test::inside;
using kfm::test::mismatches;
using kfm::test::TestDib;
using kfm::test::UemfWriter;

constexpr QRgb kBackground = qRgb(0x5A, 0x96, 0xA5);
constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);
constexpr QRgb kGreen = qRgb(0, 255, 0);

class EmfDrawingRecords : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kfm::test::ensureGuiApplication(); }

    // Plays the picture at its own size onto the background; every record must play.
    static QImage play(const std::vector<std::uint8_t>& emf, QSize size,
                       EmfPlayResult* played = nullptr) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(kBackground);
        QPainter painter(&image);
        const EmfPlayResult result = playEmf(emf, painter, QRectF(image.rect()));
        painter.end();
        EXPECT_EQ(result.status, EmfPlayStatus::Ok);
        EXPECT_EQ(result.skipped, 0u);
        if (!played)
            EXPECT_EQ(result.malformed, 0u);
        else
            *played = result;
        return image;
    }
};

U_COLORREF colorref(QRgb c) {
    return colorref3_set(std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c)));
}

// Selects a new solid brush of the colour and the null pen.
void solidBrush(UemfWriter& emf, QRgb colour) {
    const std::uint32_t brush = emf.newHandle();
    emf.append(U_EMRCREATEBRUSHINDIRECT_set(brush, logbrush_set(U_BS_SOLID, colorref(colour), 0)));
    emf.append(U_EMRSELECTOBJECT_set(brush));
    emf.append(U_EMRSELECTOBJECT_set(U_NULL_PEN));
}

// Selects a new bold font of the default face whose characters are height pixels high, and red
// text on a transparent background.
void redText(UemfWriter& emf, int height) {
    const std::uint32_t font = emf.newHandle();
    const U_LOGFONT logfont = logfont_set(-height, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    emf.append(
        U_EMREXTCREATEFONTINDIRECTW_set(font, reinterpret_cast<const char*>(&logfont), nullptr));
    emf.append(U_EMRSELECTOBJECT_set(font));
    emf.append(U_EMRSETTEXTCOLOR_set(colorref(kRed)));
    emf.append(U_EMRSETBKMODE_set(U_TRANSPARENT));
}

bool near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Whether a pixel within two of (x, y) is not the background.
bool inkNear(const QImage& image, int x, int y) {
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (image.pixel(x + dx, y + dy) != kBackground)
                return true;
    return false;
}

// The arcs of a 200 x 200 box from its right point (200, 100) to its bottom one (100, 200):
// clockwise they take the bottom-right quarter, counter-clockwise (the default) the other three.
// The direction is part of the state that SaveDC keeps.
TEST_F(EmfDrawingRecords, ArcsGoTheWayTheArcDirectionSays) {
    enum Kind { Arc, Chord, Pie, ArcTo };
    enum Direction { Default, Clockwise, CounterClockwise, ClockwiseThenRestored };
    const struct {
        const char* name;
        Kind kind;
        Direction direction;
        bool quarter; // the bottom-right quarter, else the rest of the ellipse
    } cases[] = {
        {"pie", Pie, Default, false},
        {"pie clockwise", Pie, Clockwise, true},
        {"pie counter-clockwise", Pie, CounterClockwise, false},
        {"pie clockwise, restored", Pie, ClockwiseThenRestored, false},
        {"chord clockwise", Chord, Clockwise, true},
        {"chord counter-clockwise", Chord, CounterClockwise, false},
        {"arc clockwise", Arc, Clockwise, true},
        {"arc counter-clockwise", Arc, CounterClockwise, false},
        {"arcto clockwise", ArcTo, Clockwise, true},
        {"arcto counter-clockwise", ArcTo, CounterClockwise, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UemfWriter emf(220, 220);
        solidBrush(emf, kRed);
        emf.append(U_EMRSELECTOBJECT_set(U_BLACK_PEN));
        if (c.direction == ClockwiseThenRestored)
            emf.append(U_EMRSAVEDC_set());
        if (c.direction != Default)
            emf.append(U_EMRSETARCDIRECTION_set(
                c.direction == CounterClockwise ? U_AD_COUNTERCLOCKWISE : U_AD_CLOCKWISE));
        if (c.direction == ClockwiseThenRestored)
            emf.append(U_EMRRESTOREDC_set(-1));
        const U_RECTL box{0, 0, 200, 200};
        const U_POINTL start = point32_set(200, 100), end = point32_set(100, 200);
        switch (c.kind) {
        case Arc:
            emf.append(U_EMRARC_set(box, start, end));
            break;
        case Chord:
            emf.append(U_EMRCHORD_set(box, start, end));
            break;
        case Pie:
            emf.append(U_EMRPIE_set(box, start, end));
            break;
        case ArcTo:
            emf.append(U_EMRMOVETOEX_set(point32_set(200, 100)));
            emf.append(U_EMRARCTO_set(box, start, end));
            break;
        }
        const QImage image = play(emf.finish(), QSize(220, 220));
        if (c.kind == Arc || c.kind == ArcTo) {
            // The arc passes at 45 degrees through the quarter, or through the opposite one.
            EXPECT_EQ(inkNear(image, 171, 171), c.quarter);
            EXPECT_EQ(inkNear(image, 29, 29), !c.quarter);
            continue;
        }
        EXPECT_EQ(image.pixel(160, 160) == kRed, c.quarter);
        EXPECT_EQ(image.pixel(40, 40) == kRed, !c.quarter);
        if (c.kind == Pie) {
            EXPECT_EQ(image.pixel(40, 160) == kRed, !c.quarter);
            EXPECT_EQ(image.pixel(160, 40) == kRed, !c.quarter);
        }
    }
}

// EMR_SMALLTEXTOUT draws its string as EMR_EXTTEXTOUTW draws the same string at the same point:
// one byte a character or two, with or without the rectangle before the string.
TEST_F(EmfDrawingRecords, SmallTextDrawsAsTheTextRecordDoes) {
    const std::string text = "Small text";
    const std::u16string wide(text.begin(), text.end());
    const auto withFont = [](const std::function<void(UemfWriter&)>& draw) {
        UemfWriter emf(160, 40);
        redText(emf, 20);
        draw(emf);
        return emf.finish();
    };
    std::vector<std::uint32_t> advances(wide.size(), 0);
    const QImage expected =
        play(withFont([&](UemfWriter& emf) {
                 char* record = emrtext_set(point32_set(8, 6), U_NUM_STR(wide.size()), 2,
                                            const_cast<char16_t*>(wide.data()), U_ETO_NONE,
                                            U_RECTL{0, 0, -1, -1}, advances.data());
                 emf.append(U_EMREXTTEXTOUTW_set(U_RECTL{0, 0, -1, -1}, U_GM_COMPATIBLE, 1.0f, 1.0f,
                                                 reinterpret_cast<PU_EMRTEXT>(record)));
                 std::free(record);
             }),
             QSize(160, 40));
    int inked = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            inked += expected.pixel(x, y) != kBackground;
    ASSERT_GT(inked, 100);
    const struct {
        const char* name;
        std::uint32_t options;
    } cases[] = {
        {"16 bits", U_ETO_NONE},
        {"16 bits, no rectangle", U_ETO_NO_RECT},
        {"8 bits", U_ETO_SMALL_CHARS},
        {"8 bits, no rectangle", U_ETO_SMALL_CHARS | U_ETO_NO_RECT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool small = c.options & U_ETO_SMALL_CHARS;
        const QImage image =
            play(withFont([&](UemfWriter& emf) {
                     emf.append(U_EMRSMALLTEXTOUT_set(
                         point32_set(8, 6), U_NUM_STR(wide.size()), c.options, U_GM_COMPATIBLE,
                         1.0f, 1.0f, U_RECTL{0, 0, -1, -1},
                         small ? text.data() : reinterpret_cast<const char*>(wide.data())));
                 }),
                 QSize(160, 40));
        EXPECT_EQ(image, expected);
    }
    // A count of characters past the record's end is malformed; nothing is drawn.
    UemfWriter emf(160, 40);
    emf.append(U_EMRSMALLTEXTOUT_set(point32_set(8, 6), 4, U_ETO_SMALL_CHARS, U_GM_COMPATIBLE, 1.0f,
                                     1.0f, U_RECTL{0, 0, -1, -1}, "abcd"));
    std::vector<std::uint8_t> bytes = emf.finish();
    // The record follows the 108-byte header libUEMF writes; its count is at 16.
    const std::uint32_t huge = 0x7FFFFFFF;
    std::memcpy(bytes.data() + *reinterpret_cast<const std::uint32_t*>(bytes.data() + 4) + 16,
                &huge, 4);
    EmfPlayResult result;
    const QImage image = play(bytes, QSize(160, 40), &result);
    EXPECT_EQ(result.malformed, 1u);
    EXPECT_EQ(mismatches(image, [](int, int) { return kBackground; }), 0);
}

U_TRIVERTEX vertex(int x, int y, QRgb c) {
    return U_TRIVERTEX{x,
                       y,
                       std::uint16_t(qRed(c) << 8),
                       std::uint16_t(qGreen(c) << 8),
                       std::uint16_t(qBlue(c) << 8),
                       0};
}

// Rectangles shade from one side's colour to the other's across or down, right and bottom
// edges excluded; a triangle shades from the colour of each corner; a shape that names a vertex
// the record does not have is left out.
TEST_F(EmfDrawingRecords, GradientFillsShadeBetweenTheVertexColours) {
    UemfWriter emf(120, 120);
    U_TRIVERTEX across[] = {vertex(10, 10, kRed), vertex(90, 30, kBlue)};
    const std::uint32_t one[] = {0, 1};
    emf.append(
        U_EMRGRADIENTFILL_set(U_RECTL{0, 0, -1, -1}, 2, 1, U_GRADIENT_FILL_RECT_H, across, one));
    U_TRIVERTEX down[] = {vertex(100, 10, kRed), vertex(120, 90, kGreen)};
    emf.append(
        U_EMRGRADIENTFILL_set(U_RECTL{0, 0, -1, -1}, 2, 1, U_GRADIENT_FILL_RECT_V, down, one));
    U_TRIVERTEX corners[] = {vertex(10, 40, kRed), vertex(90, 40, kGreen), vertex(10, 100, kBlue)};
    const std::uint32_t triangle[] = {0, 1, 2, 0, 1, 7};
    emf.append(U_EMRGRADIENTFILL_set(U_RECTL{0, 0, -1, -1}, 3, 2, U_GRADIENT_FILL_TRIANGLE, corners,
                                     triangle));
    const QImage image = play(emf.finish(), QSize(120, 120));
    const struct {
        int x, y;
        QRgb colour;
        int tolerance;
    } expected[] = {
        // Across: red at the left, blue at the right, half and half between; edges excluded.
        {10, 20, kRed, 4},
        {89, 20, kBlue, 4},
        {50, 20, qRgb(128, 0, 128), 6},
        {9, 20, kBackground, 0},
        {90, 20, kBackground, 0},
        {50, 30, kBackground, 0},
        // Down: red at the top, green at the bottom.
        {110, 10, kRed, 4},
        {110, 89, kGreen, 4},
        {110, 50, qRgb(128, 128, 0), 6},
        {110, 90, kBackground, 0},
        // The triangle: each corner's colour near it, their mean at the centroid, nothing past
        // its long side.
        {11, 41, kRed, 12},
        {87, 41, kGreen, 12},
        {11, 97, kBlue, 12},
        {36, 60, qRgb(85, 85, 85), 8},
        {60, 80, kBackground, 0},
    };
    for (const auto& e : expected)
        EXPECT_TRUE(near(image.pixel(e.x, e.y), e.colour, e.tolerance))
            << e.x << ", " << e.y << ": " << std::hex << image.pixel(e.x, e.y);
}

// Counts past the record's end, for vertices or for shapes, make it malformed.
TEST_F(EmfDrawingRecords, GradientFillCountsPastTheRecordAreMalformed) {
    for (const std::size_t field : {24u, 28u}) { // nVer, nTri
        UemfWriter emf(20, 20);
        U_TRIVERTEX corners[] = {vertex(0, 0, kRed), vertex(20, 0, kGreen), vertex(0, 20, kBlue)};
        const std::uint32_t triangle[] = {0, 1, 2};
        emf.append(U_EMRGRADIENTFILL_set(U_RECTL{0, 0, -1, -1}, 3, 1, U_GRADIENT_FILL_TRIANGLE,
                                         corners, triangle));
        std::vector<std::uint8_t> bytes = emf.finish();
        const std::uint32_t headerSize = *reinterpret_cast<const std::uint32_t*>(bytes.data() + 4);
        const std::uint32_t huge = 0x10000000;
        std::memcpy(bytes.data() + headerSize + field, &huge, 4);
        EmfPlayResult result;
        const QImage image = play(bytes, QSize(20, 20), &result);
        EXPECT_EQ(result.malformed, 1u) << field;
        EXPECT_EQ(mismatches(image, [](int, int) { return kBackground; }), 0) << field;
    }
}

// A monochrome brush draws its 0 bits in the text colour and its 1 bits in the background
// colour, those of when it draws: from a DIB of black and white, or of indices whose colours
// are not used. A 1-bit DIB of other colours is a pattern of its own colours. The 8 x 8
// pattern: the left half of each row is 1 bits, the right half 0 bits, the bottom row all 1s.
TEST_F(EmfDrawingRecords, MonochromeBrushesDrawInTheTextAndBackgroundColours) {
    std::vector<std::uint8_t> bits(8 * 4, 0);
    for (int stored = 0; stored < 8; ++stored) // bottom row first
        bits[std::size_t(stored) * 4] = stored == 0 ? 0xFF : 0xF0;
    const struct {
        const char* name;
        std::uint32_t usage;
        std::vector<QRgb> table;
        QRgb zero, one; // of the first fill; the second has green for red
    } cases[] = {
        {"black and white", U_DIB_RGB_COLORS, {qRgb(0, 0, 0), qRgb(255, 255, 255)}, kRed, kBlue},
        {"colours not used", U_DIB_PAL_INDICES, {qRgb(9, 9, 9), qRgb(99, 99, 99)}, kRed, kBlue},
        {"colours of its own",
         U_DIB_RGB_COLORS,
         {qRgb(200, 100, 0), qRgb(0, 100, 200)},
         qRgb(200, 100, 0),
         qRgb(0, 100, 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDib dib = TestDib::raw(8, 8, 1, U_BI_RGB, bits, c.table);
        UemfWriter emf(32, 16);
        const std::uint32_t brush = emf.newHandle();
        emf.append(
            U_EMRCREATEMONOBRUSH_set(brush, c.usage, dib.info(), dib.bitsSize(), dib.bits()));
        emf.append(U_EMRSELECTOBJECT_set(brush));
        emf.append(U_EMRSELECTOBJECT_set(U_NULL_PEN));
        emf.append(U_EMRSETTEXTCOLOR_set(colorref(kRed)));
        emf.append(U_EMRSETBKCOLOR_set(colorref(kBlue)));
        emf.append(U_EMRRECTANGLE_set(U_RECTL{0, 0, 17, 17}));
        emf.append(U_EMRSETTEXTCOLOR_set(colorref(kGreen)));
        emf.append(U_EMRRECTANGLE_set(U_RECTL{16, 0, 33, 17}));
        const QImage image = play(emf.finish(), QSize(32, 16));
        const bool own = c.zero != kRed;
        EXPECT_EQ(mismatches(image,
                             [&](int x, int y) {
                                 const bool oneBit = x % 8 < 4 || y % 8 == 7;
                                 if (oneBit)
                                     return c.one;
                                 return x < 16 || own ? c.zero : kGreen;
                             }),
                  0);
    }
}

// Each colouring of a monochrome brush takes its pixels from the metafile's budget: a run of
// colour changes between fills of a large brush, each in a colour of its own, stops colouring it
// when the budget is spent, and the fills after draw nothing. The brush of 4096 x 64 zero bits
// costs 262,144 pixels a colouring; its 33 KB allow the play about 8.4 million.
TEST_F(EmfDrawingRecords, ColouringsOfAMonochromeBrushAreHeldToTheBudget) {
    TestDib dib = TestDib::raw(4096, 64, 1, U_BI_RGB, std::vector<std::uint8_t>(512 * 64, 0),
                               {qRgb(0, 0, 0), qRgb(255, 255, 255)});
    UemfWriter emf(100, 4);
    const std::uint32_t brush = emf.newHandle();
    emf.append(
        U_EMRCREATEMONOBRUSH_set(brush, U_DIB_RGB_COLORS, dib.info(), dib.bitsSize(), dib.bits()));
    emf.append(U_EMRSELECTOBJECT_set(brush));
    emf.append(U_EMRSELECTOBJECT_set(U_NULL_PEN));
    for (int i = 0; i < 100; ++i) {
        emf.append(U_EMRSETTEXTCOLOR_set(colorref(qRgb(255 - i, 0, 0))));
        emf.append(U_EMRRECTANGLE_set(U_RECTL{i, 0, i + 2, 2}));
    }
    const auto bytes = emf.finish();
    kfm::metafile::EmfPixelBudget budget(bytes.size());
    const std::int64_t allowed = budget.left();
    QImage image(100, 4, QImage::Format_RGB32);
    image.fill(kBackground);
    QPainter painter(&image);
    playEmf(bytes, painter, QRectF(image.rect()), &budget);
    painter.end();
    EXPECT_TRUE(budget.refused());
    const std::int64_t perColouring = 4096 * 64;
    const int coloured = int(allowed / perColouring) - 1; // the decoding took one share
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(image.pixel(i, 0), i < coloured ? qRgb(255 - i, 0, 0) : kBackground) << i;
}

// The region data of the rectangles (malloc'ed, as libUEMF makes it).
PU_RGNDATA regionOf(const std::vector<U_RECTL>& rects) {
    U_RECTL bounds = rects.front();
    for (const U_RECTL& r : rects) {
        bounds.left = std::min(bounds.left, r.left);
        bounds.top = std::min(bounds.top, r.top);
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
    return rgndata_set(rgndataheader_set(U_NUM_RECTL(rects.size()), bounds),
                       const_cast<PU_RECTL>(rects.data()));
}

// FrameRgn paints, with the brush the record names, the part of the region within the stroke's
// width of its left and right edges and its height of the top and bottom ones. The region is
// two rectangles that touch: their seam is inside it and is not framed.
TEST_F(EmfDrawingRecords, FrameRegionFramesTheEdgesOfTheWholeRegion) {
    UemfWriter emf(60, 40);
    PU_RGNDATA region = regionOf({{10, 10, 30, 30}, {30, 10, 50, 30}});
    emf.append(U_EMRFRAMERGN_set(U_RECTL{10, 10, 50, 30}, U_BLACK_BRUSH, sizel_set(2, 3), region));
    std::free(region);
    const QImage image = play(emf.finish(), QSize(60, 40));
    EXPECT_EQ(mismatches(image,
                         [](int x, int y) {
                             const bool inRegion = inside(x, y, 10, 10, 40, 20);
                             const bool interior = inside(x, y, 12, 13, 36, 14);
                             return inRegion && !interior ? qRgb(0, 0, 0) : kBackground;
                         }),
              0);
}

// InvertRgn turns the colours of the region to their inverse, over what was drawn and over the
// background; PaintRgn fills the region with the selected brush.
TEST_F(EmfDrawingRecords, InvertAndPaintRegionsChangeOnlyTheRegion) {
    UemfWriter emf(60, 40);
    solidBrush(emf, kRed);
    emf.append(U_EMRRECTANGLE_set(U_RECTL{0, 0, 21, 21}));
    PU_RGNDATA inverted = regionOf({{10, 0, 30, 10}});
    emf.append(U_EMRINVERTRGN_set(inverted));
    std::free(inverted);
    solidBrush(emf, kGreen);
    PU_RGNDATA painted = regionOf({{40, 0, 50, 10}, {45, 20, 55, 30}});
    emf.append(U_EMRPAINTRGN_set(painted));
    std::free(painted);
    const QImage image = play(emf.finish(), QSize(60, 40));
    const QRgb invertedBackground =
        qRgb(255 - qRed(kBackground), 255 - qGreen(kBackground), 255 - qBlue(kBackground));
    EXPECT_EQ(mismatches(image,
                         [&](int x, int y) {
                             const bool red = inside(x, y, 0, 0, 20, 20);
                             if (inside(x, y, 10, 0, 20, 10))
                                 return red ? qRgb(0, 255, 255) : invertedBackground;
                             if (inside(x, y, 40, 0, 10, 10) || inside(x, y, 45, 20, 10, 10))
                                 return kGreen;
                             return red ? kRed : kBackground;
                         }),
              0);
}

// SetPixelV sets one device pixel to the colour, whatever the mix mode.
TEST_F(EmfDrawingRecords, SetPixelSetsOnePixelWhateverTheMixMode) {
    UemfWriter emf(16, 16);
    emf.append(U_EMRSETPIXELV_set(point32_set(5, 7), colorref(kRed)));
    emf.append(U_EMRSETROP2_set(U_R2_NOT));
    emf.append(U_EMRSETPIXELV_set(point32_set(9, 2), colorref(kGreen)));
    const QImage image = play(emf.finish(), QSize(16, 16));
    EXPECT_EQ(mismatches(image,
                         [](int x, int y) {
                             if (x == 5 && y == 7)
                                 return kRed;
                             return x == 9 && y == 2 ? kGreen : kBackground;
                         }),
              0);
}

// The scaling records multiply the viewport or window extent by their fractions in the modes
// that have extents; in other modes, or with a zero among the fractions, nothing changes. A
// rectangle of 40 units is drawn in a window of 100 units on a viewport of 100 pixels.
TEST_F(EmfDrawingRecords, ScalingRecordsScaleTheExtents) {
    const struct {
        const char* name;
        std::uint32_t mode;
        bool viewport;
        std::int32_t xNum, xDenom, yNum, yDenom;
        int width, height; // of the rectangle drawn
    } cases[] = {
        {"viewport halved", U_MM_ANISOTROPIC, true, 1, 2, 1, 2, 20, 20},
        {"viewport, x by 3/2, y by 1/4", U_MM_ANISOTROPIC, true, 3, 2, 1, 4, 60, 10},
        {"window doubled", U_MM_ANISOTROPIC, false, 2, 1, 2, 1, 20, 20},
        {"window, x by 4/5", U_MM_ANISOTROPIC, false, 4, 5, 1, 1, 50, 40},
        {"zero denominator", U_MM_ANISOTROPIC, true, 1, 0, 1, 2, 40, 40},
        {"text mode", U_MM_TEXT, true, 1, 2, 1, 2, 40, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UemfWriter emf(80, 80);
        emf.append(U_EMRSETMAPMODE_set(c.mode));
        if (c.mode == U_MM_ANISOTROPIC) {
            emf.append(U_EMRSETWINDOWEXTEX_set(sizel_set(100, 100)));
            emf.append(U_EMRSETVIEWPORTEXTEX_set(sizel_set(100, 100)));
        }
        emf.append(c.viewport ? U_EMRSCALEVIEWPORTEXTEX_set(c.xNum, c.xDenom, c.yNum, c.yDenom)
                              : U_EMRSCALEWINDOWEXTEX_set(c.xNum, c.xDenom, c.yNum, c.yDenom));
        solidBrush(emf, kRed);
        emf.append(U_EMRRECTANGLE_set(U_RECTL{0, 0, 41, 41}));
        const QImage image = play(emf.finish(), QSize(80, 80));
        EXPECT_EQ(mismatches(image,
                             [&](int x, int y) {
                                 return inside(x, y, 0, 0, c.width, c.height) ? kRed : kBackground;
                             }),
                  0);
    }
}

// A right-to-left layout mirrors the picture left to right, the shapes and where strings go, but
// not the glyphs: an "L" drawn from a point runs to its left and keeps its foot to the right. A
// layout without it (bitmap orientation only) mirrors nothing; SaveDC keeps the layout.
TEST_F(EmfDrawingRecords, RightToLeftLayoutMirrorsThePicture) {
    const struct {
        const char* name;
        std::uint32_t layout;
        bool restored;
        bool mirrored;
    } cases[] = {
        {"right to left", U_LAYOUT_RTL, false, true},
        {"right to left, bitmaps kept", U_LAYOUT_RTL | U_LAYOUT_BITMAPORIENTATIONPRESERVED, false,
         true},
        {"bitmaps kept only", U_LAYOUT_BITMAPORIENTATIONPRESERVED, false, false},
        {"right to left, restored", U_LAYOUT_RTL, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UemfWriter emf(120, 60);
        if (c.restored)
            emf.append(U_EMRSAVEDC_set());
        emf.append(U_EMRSETLAYOUT_set(c.layout));
        if (c.restored)
            emf.append(U_EMRRESTOREDC_set(-1));
        solidBrush(emf, kBlue);
        emf.append(U_EMRRECTANGLE_set(U_RECTL{0, 0, 11, 11}));
        redText(emf, 40);
        const std::u16string letter = u"L";
        emf.append(U_EMRSMALLTEXTOUT_set(point32_set(30, 10), 1, U_ETO_NO_RECT, U_GM_COMPATIBLE,
                                         1.0f, 1.0f, U_RECTL{0, 0, -1, -1},
                                         reinterpret_cast<const char*>(letter.data())));
        const QImage image = play(emf.finish(), QSize(120, 60));
        const int square = c.mirrored ? 110 : 0;
        EXPECT_EQ(mismatches(image.copy(0, 0, 120, 10),
                             [&](int x, int) {
                                 return x >= square && x < square + 10 ? kBlue : kBackground;
                             }),
                  0);
        // The ink of the letter: left or right of x = 30 (90 mirrored), foot to the right.
        int left = 120, right = -1, top = 60, bottom = -1;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 120; ++x)
                if (qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 100) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_GT(bottom, top + 10);
        if (c.mirrored)
            EXPECT_LE(right, 90);
        else
            EXPECT_GE(left, 30);
        int stemRight = -1, footRight = -1;
        for (int x = 0; x < 120; ++x) {
            if (qRed(image.pixel(x, top + 2)) > 200 && qGreen(image.pixel(x, top + 2)) < 100)
                stemRight = x;
            if (qRed(image.pixel(x, bottom - 1)) > 200 && qGreen(image.pixel(x, bottom - 1)) < 100)
                footRight = x;
        }
        EXPECT_GT(footRight, stemRight + 5);
    }
}

} // namespace
} // namespace emf_drawing_records
