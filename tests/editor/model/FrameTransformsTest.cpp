// Rotation, mirroring, transparency level, conversion and merge of frames, on small asymmetric
// frames whose expected pictures are drawn by hand where the result is exact.

#include "ModelTestSupport.h"

#include "EmfFixtures.h"
#include "FrameTransforms.h"
#include "Geometry.h"
#include "ImageUtilities.h"
#include "ObjectRecordCompare.h"
#include "PaletteRender.h"
#include "ProgramState.h"
#include "TestSupport.h"
#include "TextRender.h"
#include "UndoHistory.h"
#include "VectorRender.h"
#include "metafile/EnhMetafile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Picture = std::vector<std::string>;

// Palette entry i of the test frames: distinct colours, so a palette change shows.
RGBQUAD testColour(int i) {
    // Blue is i * 3, green 255 - i and red i * 7, each cut to a byte. The green channel alone
    // differs for every i from 0 to 255, so all 256 entries are distinct. For example, entry 4 is
    // blue 12, green 251, red 28.
    return RGBQUAD{static_cast<BYTE>(i * 3), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7),
                   0};
}

// Scanlines are stored bottom up, so row y counted from the top sits KPXHeight - 1 - y scanlines
// from the start of the bits. In a 2-row image, row 0 is the second scanline. The product is
// formed in size_t.
std::uint8_t* rowOf(KpxHandle image, int y) {
    return KPXGetBits(image) + static_cast<std::size_t>(KPXHeight(image) - 1 - y) *
                                   static_cast<std::size_t>(KPXGetScanBytes(image));
}

// An 8-bit image drawn by rows of digits (palette indexes), top row first.
KpxHandle paletteImage(const Picture& rows) {
    // The picture must have at least one row, and every row must be as long as the first; width is
    // taken from row 0 alone.
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows[0].size());
    const KpxHandle image = KPXCreateImage(width, height, 8);
    BITMAPINFO* info = KPXGetBitmapInfoHeader(image);
    // The whole colour table is written through the bitmap info before any pixel, and
    // KPXFillDIBColorTable is called only after the pixels are in.
    for (int i = 0; i < 256; ++i)
        info->bmiColors[i] = testColour(i);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rowOf(image, y)[x] = static_cast<std::uint8_t>(rows[y][x] - '0');
    KPXFillDIBColorTable(image);
    return image;
}

// This is the reverse of paletteImage. An index above 9 comes back as the character that follows
// '9', so index 10 reads as ':'.
Picture paletteRows(KpxHandle image) {
    Picture rows;
    for (int y = 0; y < KPXHeight(image); ++y) {
        std::string row;
        for (int x = 0; x < KPXWidth(image); ++x)
            row += static_cast<char>('0' + rowOf(image, y)[x]);
        rows.push_back(row);
    }
    return rows;
}

// 24-bit pictures by letters: each letter stands for one colour.
COLORREF letterColour(char c) {
    // Red steps by 40, green falls by 30 and blue steps by 17 per letter. 'a' is RGB(0, 255, 0)
    // and 'b' is RGB(40, 225, 17). RGB cuts each channel to a byte, so red wraps from 'h' on.
    return RGB((c - 'a') * 40, 255 - (c - 'a') * 30, 17 * (c - 'a'));
}

KpxHandle colourImage(const Picture& rows) {
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows[0].size());
    // The image is created at 24 bits: three bytes per pixel, in blue, green, red order.
    const KpxHandle image = KPXCreateImage(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = letterColour(rows[y][x]);
            // rowOf steps by the scanline size, so any padding at the end of a row never shifts a
            // pixel.
            std::uint8_t* p = rowOf(image, y) + x * 3;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return image;
}

// A pixel that matches no letter reads '?'. If two letters shared a colour, the later one would be
// reported.
Picture colourRows(KpxHandle image) {
    Picture rows;
    for (int y = 0; y < KPXHeight(image); ++y) {
        std::string row;
        for (int x = 0; x < KPXWidth(image); ++x) {
            const std::uint8_t* p = rowOf(image, y) + x * 3;
            char letter = '?';
            for (char c = 'a'; c <= 'z'; ++c)
                if (letterColour(c) == RGB(p[2], p[1], p[0]))
                    letter = c;
            row += letter;
        }
        rows.push_back(row);
    }
    return rows;
}

// An 8-bit grey image drawn by rows of values 0..255.
KpxHandle greyImage(const std::vector<std::vector<int>>& rows) {
    // The table is a grey ramp, entry i being i, i, i, so each stored index equals the grey value
    // it shows.
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows[0].size());
    const KpxHandle image = KPXCreateImage(width, height, 8);
    BITMAPINFO* info = KPXGetBitmapInfoHeader(image);
    for (int i = 0; i < 256; ++i)
        info->bmiColors[i] =
            RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rowOf(image, y)[x] = static_cast<std::uint8_t>(rows[y][x]);
    KPXFillDIBColorTable(image);
    return image;
}

// A null handle gives an empty vector, so tests can compare against Grey{} to check that a frame
// has no such plane.
std::vector<std::vector<int>> greyRows(KpxHandle image) {
    std::vector<std::vector<int>> rows;
    for (int y = 0; image && y < KPXHeight(image); ++y) {
        rows.emplace_back();
        for (int x = 0; x < KPXWidth(image); ++x)
            rows.back().push_back(rowOf(image, y)[x]);
    }
    return rows;
}

// The comparison covers all 256 entries byte for byte, the reserved byte included.
bool sameColourTable(KpxHandle a, KpxHandle b) {
    return std::memcmp(KPXGetBitmapInfoHeader(a)->bmiColors, KPXGetBitmapInfoHeader(b)->bmiColors,
                       256 * sizeof(RGBQUAD)) == 0;
}

// Returns the frame picture's explicit, graded transparency plane. The tests read 0 as "no plane",
// 0 in the plane as opaque and 255 as fully transparent.
KpxHandle explicitOf(const CObjFrame& f) {
    return KPXGetImageTransparentImageEx(static_cast<KpxHandle>(f.GetImage()));
}

KpxHandle baseOf(const CObjFrame& f) {
    return static_cast<KpxHandle>(f.GetImage());
}

// The asymmetric 3 x 2 frame of the picture tests.
const Picture kFrame = {"012", "345"};

// Every test starts from a model with no frames, which addFrame fills. Each helper frame is
// appended, so frameAt(i) is the i-th helper call.
class FrameTransformsTest : public ModelTest {
protected:
    // The undo history is cleared before the base teardown, so steps recorded by one test never
    // reach the next.
    void TearDown() override {
        TheUndoHistory().Reset();
        ModelTest::TearDown();
    }

    // The 1 x 1 picture that addFrame makes is freed and replaced by the drawn one, and the
    // frame's sides are set to match it. With an index given, bit 0x1000000 of transparency marks
    // index transparency and the low byte holds the index; index 4 gives 0x1000004. The default of
    // -1 leaves the frame opaque.
    CObjFrame& paletteFrame(const Picture& rows, int transparentIndex = -1) {
        CObjFrame& f = addFrame(0, 0, 1, 1);
        KPXDeleteImage(baseOf(f));
        const KpxHandle image = paletteImage(rows);
        // The handle is narrowed to 16 bits to fit SetImage.
        f.SetImage(static_cast<std::uint16_t>(image));
        f.width = KPXWidth(image);
        f.height = KPXHeight(image);
        if (transparentIndex >= 0) {
            SetImageTransparent(static_cast<short>(image), transparentIndex);
            f.transparency = 0x1000000u + static_cast<std::uint32_t>(transparentIndex);
        }
        return f;
    }

    // The same setup at 24 bits, with no transparency at all.
    CObjFrame& colourFrame(const Picture& rows) {
        CObjFrame& f = addFrame(0, 0, 1, 1);
        KPXDeleteImage(baseOf(f));
        const KpxHandle image = colourImage(rows);
        f.SetImage(static_cast<std::uint16_t>(image));
        f.width = KPXWidth(image);
        f.height = KPXHeight(image);
        return f;
    }
};

struct QuarterTurnCase {
    int angle;
    Picture expected;
};

// A clockwise quarter turn reads each column of the source from bottom to top. The left column 3
// over 0 becomes the top row "30". A turn of -90 matches 270.
TEST_F(FrameTransformsTest, QuarterTurnsOfPaletteFrameAreExactAndKeepPaletteAndIndex) {
    const std::vector<QuarterTurnCase> cases = {
        {0, {"012", "345"}},       {90, {"30", "41", "52"}},  {180, {"543", "210"}},
        {270, {"25", "14", "03"}}, {-90, {"25", "14", "03"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        CObjFrame& f = paletteFrame(kFrame, 4);
        // A copy taken before the turn, so the colour table can be compared after it; it is freed
        // at the end of each case.
        const KpxHandle before = KPXCreateImageFrom(baseOf(f), 0);
        // The last argument is the interpolation; a text frame stores it in its record, as the
        // text rotation test reads back.
        RotateFrame(&f, static_cast<short>(f.GetImage()), c.angle, 0);
        EXPECT_EQ(KPXbpp(baseOf(f)), 8);
        EXPECT_EQ(paletteRows(baseOf(f)), c.expected);
        EXPECT_EQ(f.width, static_cast<int>(c.expected[0].size()));
        EXPECT_EQ(f.height, static_cast<int>(c.expected.size()));
        EXPECT_TRUE(sameColourTable(baseOf(f), before));
        EXPECT_EQ(GetImageTransparentIndex(static_cast<short>(f.GetImage())), 4);
        // The transparency word, flag and index alike, comes through the turn unchanged.
        EXPECT_EQ(f.transparency, 0x1000004u);
        KPXDeleteImage(before);
    }
}

TEST_F(FrameTransformsTest, QuarterTurnOfColourFrameKeepsTwentyFourBits) {
    CObjFrame& f = colourFrame({"abc", "def"});
    RotateFrame(&f, static_cast<short>(f.GetImage()), 90, 0);
    EXPECT_EQ(KPXbpp(baseOf(f)), 24);
    // The quarter turn is exact at 24 bits too: the left column d over a becomes "da".
    EXPECT_EQ(colourRows(baseOf(f)), (Picture{"da", "eb", "fc"}));
}

// Flag 1 mirrors left to right, flag 2 top to bottom, and 3 does both.
struct MirrorCase {
    int flags;
    Picture expected;
};

TEST_F(FrameTransformsTest, MirrorsOfImageFrames) {
    // Both flags mirror both axes: the picture turns half round.
    const std::vector<MirrorCase> cases = {
        {1, {"210", "543"}},
        {2, {"345", "012"}},
        {3, {"543", "210"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        CObjFrame& f = paletteFrame(kFrame, 1);
        const KpxHandle before = KPXCreateImageFrom(baseOf(f), 0);
        FlipFrame(&f, c.flags);
        EXPECT_EQ(paletteRows(baseOf(f)), c.expected);
        EXPECT_TRUE(sameColourTable(baseOf(f), before));
        EXPECT_EQ(GetImageTransparentIndex(static_cast<short>(f.GetImage())), 1);
        EXPECT_EQ(f.width, 3);
        EXPECT_EQ(f.height, 2);
        KPXDeleteImage(before);

        // The same flags on a 24-bit frame. The expected digits are mapped to letters, '0' to 'a'
        // and so on, since "abc"/"def" has the shape of kFrame.
        CObjFrame& colour = colourFrame({"abc", "def"});
        FlipFrame(&colour, c.flags);
        Picture letters = c.expected;
        for (std::string& row : letters)
            for (char& ch : row)
                ch = static_cast<char>('a' + (ch - '0'));
        EXPECT_EQ(colourRows(baseOf(colour)), letters);
    }
}

// softAlpha marks the frame as having graded transparency, held in the grey plane attached to its
// picture.
TEST_F(FrameTransformsTest, GradedFrameTurnsAndMirrorsItsTransparencyWithThePicture) {
    CObjFrame& f = colourFrame({"abc", "def"});
    f.softAlpha = 1;
    KPXSetImageTransparentEx(baseOf(f), greyImage({{0, 10, 20}, {30, 40, 255}}));
    RotateFrame(&f, static_cast<short>(f.GetImage()), 90, 0);
    EXPECT_EQ(colourRows(baseOf(f)), (Picture{"da", "eb", "fc"}));
    // The plane turns with the picture. Its left column, 30 over 0, becomes the top row {30, 0},
    // and the mirror then swaps each row's two values.
    EXPECT_EQ(greyRows(explicitOf(f)),
              (std::vector<std::vector<int>>{{30, 0}, {40, 10}, {255, 20}}));
    FlipFrame(&f, 1);
    EXPECT_EQ(colourRows(baseOf(f)), (Picture{"ad", "be", "cf"}));
    EXPECT_EQ(greyRows(explicitOf(f)),
              (std::vector<std::vector<int>>{{0, 30}, {10, 40}, {20, 255}}));
}

// A 40 x 40 fully opaque frame is turned by 30 degrees. Its corners fall outside the turned
// square, so they must come out at 255; the centre stays opaque and keeps colour 'a'.
TEST_F(FrameTransformsTest, FreeRotationOfOpaqueGradedFrameLeavesItsCornersTransparent) {
    CObjFrame& f = colourFrame(Picture(40, std::string(40, 'a')));
    f.softAlpha = 1;
    // A solid plane of 0, meaning fully opaque everywhere.
    KPXSetImageTransparentEx(baseOf(f), CreateSolidImage(40, 40, 0));
    RotateFrame(&f, static_cast<short>(f.GetImage()), 30, 0);
    const auto alpha = greyRows(explicitOf(f));
    // The plane is resized with the picture to the new frame sides.
    ASSERT_EQ(static_cast<int>(alpha.size()), f.height);
    ASSERT_EQ(static_cast<int>(alpha[0].size()), f.width);
    EXPECT_EQ(alpha.front().front(), 255);
    EXPECT_EQ(alpha.back().back(), 255);
    EXPECT_EQ(alpha[f.height / 2][f.width / 2], 0);
    EXPECT_EQ(colourRows(baseOf(f))[f.height / 2][f.width / 2], 'a');
}

// Index 0 is the transparent index here, and the picture never uses it. GetRotatedSize works out
// the expected bounding box from 8 x 4, in place.
TEST_F(FrameTransformsTest, FreeRotationOfPaletteFrameKeepsPaletteAndMakesCornersTransparent) {
    CObjFrame& f = paletteFrame({"11112222", "11112222", "33334444", "33334444"}, 0);
    const KpxHandle before = KPXCreateImageFrom(baseOf(f), 0);
    RotateFrame(&f, static_cast<short>(f.GetImage()), 45, 0);
    int width = 8;
    int height = 4;
    GetRotatedSize(45.0f, width, height);
    const KpxHandle image = baseOf(f);
    ASSERT_EQ(KPXbpp(image), 8);
    EXPECT_EQ(f.width, width);
    EXPECT_EQ(f.height, height);
    EXPECT_TRUE(sameColourTable(image, before));
    EXPECT_EQ(GetImageTransparentIndex(static_cast<short>(image)), 0);
    const Picture rows = paletteRows(image);
    EXPECT_EQ(rows.front().front(), '0') << "corner outside the picture";
    EXPECT_EQ(rows.back().back(), '0');
    // Every colour of the picture survives, none other appears.
    std::string used;
    for (const std::string& row : rows)
        for (char c : row)
            if (used.find(c) == std::string::npos)
                used += c;
    std::sort(used.begin(), used.end());
    EXPECT_EQ(used, "01234");
    KPXDeleteImage(before);
}

TEST_F(FrameTransformsTest, FreeRotationOfColourFrameQuantisesToEightBits) {
    CObjFrame& f = colourFrame({"aabb", "aabb", "ccdd", "ccdd"});
    RotateFrame(&f, static_cast<short>(f.GetImage()), 30, 0);
    EXPECT_EQ(KPXbpp(baseOf(f)), 8);
    int width = 4;
    int height = 4;
    GetRotatedSize(30.0f, width, height);
    EXPECT_EQ(f.width, width);
    EXPECT_EQ(f.height, height);
}

// The expected value is v + (255 - v) * k / 255 in integer arithmetic. For v = 100 and k = 128,
// that is 100 + 19840 / 255 = 100 + 77 = 177. k = 0 leaves the plane as it is, and k = 255 makes
// every value 255.
TEST_F(FrameTransformsTest, RaiseTransparencyFollowsTheFormula) {
    const KpxHandle grey = greyImage({{0, 100, 255}, {1, 128, 254}});
    for (const int k : {0, 1, 128, 255}) {
        SCOPED_TRACE(k);
        // RaiseTransparency returns a new image, which the caller frees; the input grey is used
        // again by every case.
        const KpxHandle raised = static_cast<KpxHandle>(RaiseTransparency(grey, k));
        std::vector<std::vector<int>> expected = greyRows(grey);
        for (auto& row : expected)
            for (int& v : row)
                v = v + ((255 - v) * k) / 255;
        EXPECT_EQ(greyRows(raised), expected);
        KPXDeleteImage(raised);
    }
    KPXDeleteImage(grey);
    // A null image gives back null.
    EXPECT_EQ(RaiseTransparency(0, 10), 0);
}

// A level moves the index out of the picture's own transparency. The flag changes from 0x1000000
// to 0x10000 while the low byte keeps index 5. The frame's own transparency is kept as a mask (255
// on index 5, 0 elsewhere) and raised into the explicit plane.
TEST_F(FrameTransformsTest, LevelOnIndexedFrameRemembersTheIndexAndComesOffAgain) {
    CObjFrame& f = paletteFrame({"505", "055"}, 5);
    SetFrameTransparencyLevel(&f, 50);
    EXPECT_EQ(f.transparency, 0x10005u);
    EXPECT_EQ(f.alphaValue, 50);
    EXPECT_EQ(GetImageTransparentIndex(static_cast<short>(f.GetImage())), -1);
    // 50 x 2.55 + 0.5 falls just short of 128 in binary floating point: k is 127.
    const int half = 127;
    EXPECT_EQ(greyRows(explicitOf(f)),
              (std::vector<std::vector<int>>{{255, half, 255}, {half, 255, 255}}));
    EXPECT_EQ(greyRows(static_cast<KpxHandle>(f.GetMaskImage())),
              (std::vector<std::vector<int>>{{255, 0, 255}, {0, 255, 255}}));
    // A new level raises the kept transparency, not the raised one.
    SetFrameTransparencyLevel(&f, 20);
    // Level 20 gives k = 20 x 2.55 + 0.5 = 51.5, cut to 51, applied to the kept value 0, giving
    // 51. Raising the previous 127 instead would have given 127 + 128 * 51 / 255 = 152.
    EXPECT_EQ(greyRows(explicitOf(f))[0][1], (255 * 51) / 255);

    // Level 0 undoes the whole change: the index flag and the picture's index come back, and the
    // plane, the mask and the stored level are removed.
    SetFrameTransparencyLevel(&f, 0);
    EXPECT_EQ(f.transparency, 0x1000005u);
    EXPECT_EQ(GetImageTransparentIndex(static_cast<short>(f.GetImage())), 5);
    EXPECT_EQ(explicitOf(f), 0);
    EXPECT_EQ(f.GetMaskImage(), 0);
    EXPECT_EQ(f.alphaValue, 0) << "the frame page shows no level once it is off";
}

TEST_F(FrameTransformsTest, LevelComesOffFramesWithoutOwnTransparencyAndKeepsGradedOnes) {
    // A colour frame of its own opaque: the level alone, removed by level 0.
    CObjFrame& colour = colourFrame({"ab", "cd"});
    // Level 40 gives k = 40 x 2.55 + 0.5 = 102.5, cut to 102. An opaque frame's plane is that
    // value everywhere.
    SetFrameTransparencyLevel(&colour, 40);
    EXPECT_EQ(greyRows(explicitOf(colour)),
              (std::vector<std::vector<int>>{{102, 102}, {102, 102}}));
    SetFrameTransparencyLevel(&colour, 0);
    EXPECT_EQ(explicitOf(colour), 0);

    // A graded palette frame gets its own transparency back.
    CObjFrame& graded = paletteFrame({"12", "34"});
    graded.softAlpha = 1;
    KPXSetImageTransparentEx(baseOf(graded), greyImage({{0, 60}, {200, 255}}));
    // Level 100 gives k = 255, so every value is raised to 255. The graded plane is kept beneath
    // it and returns at level 0.
    SetFrameTransparencyLevel(&graded, 100);
    EXPECT_EQ(greyRows(explicitOf(graded)),
              (std::vector<std::vector<int>>{{255, 255}, {255, 255}}));
    SetFrameTransparencyLevel(&graded, 0);
    EXPECT_EQ(greyRows(explicitOf(graded)), (std::vector<std::vector<int>>{{0, 60}, {200, 255}}));
}

// The level survives the turn and the mirror. The mask of index 5 pixels and the raised plane both
// turn and mirror with the picture, and level 0 afterwards still finds index 5.
TEST_F(FrameTransformsTest, LevelStaysAppliedThroughTurnsAndMirrors) {
    CObjFrame& f = paletteFrame({"501", "234"}, 5);
    SetFrameTransparencyLevel(&f, 50);
    RotateFrame(&f, static_cast<short>(f.GetImage()), 90, 0);
    // Rows "501"/"234" turned clockwise: the left column 2 over 5 becomes "25". The index 5 pixel
    // lands in row 0, column 1, where the mask holds 255.
    EXPECT_EQ(paletteRows(baseOf(f)), (Picture{"25", "30", "41"}));
    EXPECT_EQ(f.alphaValue, 50);
    EXPECT_EQ(f.transparency, 0x10005u);
    EXPECT_EQ(greyRows(static_cast<KpxHandle>(f.GetMaskImage())),
              (std::vector<std::vector<int>>{{0, 255}, {0, 0}, {0, 0}}));
    EXPECT_EQ(greyRows(explicitOf(f)),
              (std::vector<std::vector<int>>{{127, 255}, {127, 127}, {127, 127}}));
    FlipFrame(&f, 1);
    EXPECT_EQ(greyRows(static_cast<KpxHandle>(f.GetMaskImage())),
              (std::vector<std::vector<int>>{{255, 0}, {0, 0}, {0, 0}}));
    SetFrameTransparencyLevel(&f, 0);
    EXPECT_EQ(GetImageTransparentIndex(static_cast<short>(f.GetImage())), 5);
    EXPECT_EQ(explicitOf(f), 0);
}

// Four frames. The first list reaches 3 and then 0, so 99 and -7 are passed over without ending
// it; 4, equal to the frame count, ends it before 1. In the second list, -1 ends it.
TEST_F(FrameTransformsTest, FramesTransparencyLevelStopsAtTheEndMarkers) {
    for (int i = 0; i < 4; ++i)
        colourFrame({"ab"});
    const int list[] = {3, 99, -7, 0, 4, 1};
    SetFramesTransparencyLevel(list, 30);
    EXPECT_EQ(frameAt(0).alphaValue, 30);
    EXPECT_EQ(frameAt(3).alphaValue, 30);
    EXPECT_EQ(frameAt(1).alphaValue, 0) << "after the index equal to the frame count";
    const int second[] = {2, -1, 1};
    SetFramesTransparencyLevel(second, 30);
    EXPECT_EQ(frameAt(2).alphaValue, 30);
    EXPECT_EQ(frameAt(1).alphaValue, 0) << "after -1";
}

// Each frame sets a single flag, so these checks show one kind per flag and no order between
// flags. An empty frame and a null pointer both give kFrameKindNone.
TEST_F(FrameTransformsTest, ObjectKinds) {
    CObjFrame& text = colourFrame({"ab"});
    text.hasText = 1;
    EXPECT_EQ(GetFrameObjectKind(&text), kFrameKindText);
    CObjFrame& vector = paletteFrame({"1"});
    vector.hasVector = 1;
    EXPECT_EQ(GetFrameObjectKind(&vector), kFrameKindVector);
    CObjFrame& control = paletteFrame({"1"});
    control.hasControl = 1;
    EXPECT_EQ(GetFrameObjectKind(&control), kFrameKindControl);
    EXPECT_EQ(GetFrameObjectKind(&colourFrame({"ab"})), kFrameKindImage24);
    CObjFrame& soft = paletteFrame({"1"});
    soft.softAlpha = 1;
    EXPECT_EQ(GetFrameObjectKind(&soft), kFrameKindSoftAlpha8);
    EXPECT_EQ(GetFrameObjectKind(&paletteFrame({"1"})), kFrameKindImage);
    CObjFrame empty;
    EXPECT_EQ(GetFrameObjectKind(&empty), kFrameKindNone);
    EXPECT_EQ(GetFrameObjectKind(nullptr), kFrameKindNone);
}

TEST_F(FrameTransformsTest, ConvertTurnsGradedColourFrameIntoIndexedFrame) {
    // The animation background colour is set to a value the pictures never use, so the palette
    // entry written for transparency can be recognised. The settings are reset at the end of the
    // test.
    g_Settings.animBkColor = RGB(1, 2, 3);
    CObjFrame& f = colourFrame({"ab", "cd"});
    f.softAlpha = 1;
    f.selected = 1;
    KPXSetImageTransparentEx(baseOf(f), greyImage({{0, 255}, {0, 0}}));
    ConvertObjectsToImages(&animation().frames);
    const KpxHandle image = baseOf(f);
    ASSERT_EQ(KPXbpp(image), 8);
    EXPECT_EQ(f.softAlpha, 0);
    // The conversion picks a transparent index. The fully transparent pixel (255) is given that
    // index, the opaque ones are not, and that palette entry holds the background colour.
    ASSERT_TRUE(f.transparency & 0x1000000u);
    const int index = static_cast<int>(f.transparency & 0xFF);
    EXPECT_EQ(rowOf(image, 0)[1], index);
    EXPECT_NE(rowOf(image, 0)[0], index);
    const RGBQUAD entry = KPXGetBitmapInfoHeader(image)->bmiColors[index];
    EXPECT_EQ(RGB(entry.rgbRed, entry.rgbGreen, entry.rgbBlue), RGB(1, 2, 3));
    g_Settings = ProgramSettings{};
}

TEST_F(FrameTransformsTest, ConvertKeepsThePaletteOfGradedPaletteFrame) {
    g_Settings.animBkColor = RGB(1, 2, 3);
    CObjFrame& f = paletteFrame({"12", "34"});
    f.softAlpha = 1;
    f.selected = 1;
    // Pixel (1, 0) is fully transparent; pixel (0, 1) at 40 is only partly transparent and stays
    // visible with its index 3.
    KPXSetImageTransparentEx(baseOf(f), greyImage({{0, 255}, {40, 0}}));
    const KpxHandle before = KPXCreateImageFrom(baseOf(f), 0);
    ConvertObjectsToImages(&animation().frames);
    const KpxHandle image = baseOf(f);
    // Index 0 is the first that no visible pixel uses.
    EXPECT_EQ(paletteRows(image), (Picture{"10", "34"}));
    EXPECT_EQ(f.transparency, 0x1000000u);
    EXPECT_EQ(GetImageTransparentIndex(static_cast<short>(image)), 0);
    EXPECT_EQ(explicitOf(f), 0);
    EXPECT_EQ(f.softAlpha, 0);
    const RGBQUAD* table = KPXGetBitmapInfoHeader(image)->bmiColors;
    EXPECT_EQ(RGB(table[0].rgbRed, table[0].rgbGreen, table[0].rgbBlue), RGB(1, 2, 3));
    EXPECT_EQ(std::memcmp(table + 1, KPXGetBitmapInfoHeader(before)->bmiColors + 1,
                          255 * sizeof(RGBQUAD)),
              0);
    KPXDeleteImage(before);
    g_Settings = ProgramSettings{};
}

// The letters an 8-bit picture shows through its colour table.
Picture shownLetters(KpxHandle image) {
    const RGBQUAD* table = KPXGetBitmapInfoHeader(image)->bmiColors;
    Picture rows;
    for (int y = 0; y < KPXHeight(image); ++y) {
        std::string row;
        for (int x = 0; x < KPXWidth(image); ++x) {
            const RGBQUAD c = table[rowOf(image, y)[x]];
            char letter = '?';
            for (char l = 'a'; l <= 'z'; ++l)
                if (letterColour(l) == RGB(c.rgbRed, c.rgbGreen, c.rgbBlue))
                    letter = l;
            row += letter;
        }
        rows.push_back(row);
    }
    return rows;
}

using Grey = std::vector<std::vector<int>>;

// One case of the 8-bit conversion: the frame's own plane, any level set first, and the level
// asked of the conversion.
struct EightBitCase {
    const char* name;
    Grey own;        // the frame's graded transparency; empty: opaque
    int levelBefore; // level applied before the conversion
    int alpha;       // level asked of the conversion
    Grey expected;   // explicit transparency afterwards; empty: none
};

// A 24-bit frame becomes an 8-bit frame that shows the same colours; its graded transparency
// stays graded (not cut to one transparent index) and the asked level is applied over it.
TEST_F(FrameTransformsTest, ConvertTo8BitKeepsColoursAndGradedTransparency) {
    const int k40 = 102; // 40 % of 255
    // In "graded, level 40", 60 + 195 * 102 / 255 = 60 + 78 = 138 and 200 + 55 * 102 / 255 = 200 +
    // 22 = 222. The "kept" case gives the same values, so a level already applied is raised again
    // from the own plane, not from the raised one.
    const std::vector<EightBitCase> cases = {
        {"opaque, no level", {}, 0, 0, {}},
        {"opaque, level 40", {}, 0, 40, {{k40, k40}, {k40, k40}}},
        {"graded, no level", {{0, 60}, {200, 255}}, 0, 0, {{0, 60}, {200, 255}}},
        {"graded, level 40",
         {{0, 60}, {200, 255}},
         0,
         40,
         {{k40, 60 + (195 * k40) / 255}, {200 + (55 * k40) / 255, 255}}},
        {"graded, level 40 kept",
         {{0, 60}, {200, 255}},
         40,
         40,
         {{k40, 60 + (195 * k40) / 255}, {200 + (55 * k40) / 255, 255}}},
        {"graded, level taken off", {{0, 60}, {200, 255}}, 40, 0, {{0, 60}, {200, 255}}},
    };
    for (const EightBitCase& c : cases) {
        SCOPED_TRACE(c.name);
        CObjFrame& f = colourFrame({"ab", "cd"});
        if (!c.own.empty()) {
            f.softAlpha = 1;
            KPXSetImageTransparentEx(baseOf(f), greyImage(c.own));
        }
        // A levelBefore of 0 skips the earlier level entirely.
        if (c.levelBefore)
            SetFrameTransparencyLevel(&f, c.levelBefore);
        ConvertFrameTo8Bit(&f, c.alpha);
        ASSERT_EQ(KPXbpp(baseOf(f)), 8);
        EXPECT_EQ(shownLetters(baseOf(f)), (Picture{"ab", "cd"}));
        EXPECT_EQ(greyRows(explicitOf(f)), c.expected);
        EXPECT_EQ(f.alphaValue, c.alpha);
        // With a level applied, the mask holds the frame's own plane. For an opaque frame it reads
        // empty, since there is nothing of its own to return.
        if (c.alpha)
            EXPECT_EQ(greyRows(static_cast<KpxHandle>(f.GetMaskImage())),
                      c.own.empty() ? Grey{} : c.own)
                << "the level keeps the frame's own transparency to come off again";
        EXPECT_EQ(f.width, 2);
        EXPECT_EQ(f.height, 2);
    }
}

TEST_F(FrameTransformsTest, ConvertTo8BitKeepsAColourKeyAsTransparency) {
    CObjFrame& f = colourFrame({"ab", "ba"});
    const COLORREF key = letterColour('b');
    // The colour of 'b' is set as a colour key on the 24-bit picture.
    const KpxTransparentEntry entry{GetRValue(key), GetGValue(key), GetBValue(key), 0, 0, 0, 0};
    KPXSetImageTransparent(baseOf(f), &entry, 1);
    ConvertFrameTo8Bit(&f, 0);
    ASSERT_EQ(KPXbpp(baseOf(f)), 8);
    EXPECT_EQ(shownLetters(baseOf(f)), (Picture{"ab", "ba"}));
    // After the conversion the key becomes graded transparency: 255 on every 'b' pixel and 0
    // elsewhere.
    EXPECT_EQ(greyRows(explicitOf(f)), (Grey{{0, 255}, {255, 0}}));
}

// An 8-bit frame keeps its pixels and colour table. The level is applied as
// SetFrameTransparencyLevel would apply it: index under flag 0x10000 at level 50, restored at
// level 0.
TEST_F(FrameTransformsTest, ConvertTo8BitLeavesPalettePixelsAndAppliesTheLevel) {
    CObjFrame& f = paletteFrame({"505", "055"}, 5);
    const KpxHandle before = KPXCreateImageFrom(baseOf(f), 0);
    ConvertFrameTo8Bit(&f, 50);
    EXPECT_EQ(paletteRows(baseOf(f)), (Picture{"505", "055"}));
    EXPECT_TRUE(sameColourTable(baseOf(f), before));
    EXPECT_EQ(f.alphaValue, 50);
    EXPECT_EQ(f.transparency, 0x10005u) << "the index is remembered under the level";
    ConvertFrameTo8Bit(&f, 0);
    EXPECT_EQ(f.transparency, 0x1000005u);
    EXPECT_EQ(GetImageTransparentIndex(static_cast<short>(f.GetImage())), 5);
    EXPECT_EQ(explicitOf(f), 0);
    KPXDeleteImage(before);
}

TEST_F(FrameTransformsTest, ConvertSelectedFramesTo8BitStopsAtTheEndOfTheList) {
    for (int i = 0; i < 3; ++i)
        colourFrame({"ab"});
    // Three frames. The list reaches 2 and 0, then -1 ends it, so frame 1 stays at 24 bits.
    const std::vector<int> listed = {2, 0, -1, 1};
    ConvertSelFramesTo8Bit(&animation().frames, listed, 30);
    EXPECT_EQ(KPXbpp(baseOf(frameAt(2))), 8);
    EXPECT_EQ(frameAt(0).alphaValue, 30);
    EXPECT_EQ(KPXbpp(baseOf(frameAt(1))), 24) << "after -1";
    // Index 3 equals the frame count, so it ends the list before 1.
    const std::vector<int> past = {3, 1};
    ConvertSelFramesTo8Bit(&animation().frames, past, 30);
    EXPECT_EQ(KPXbpp(baseOf(frameAt(1))), 24) << "after the index equal to the frame count";
    // A null frame list and a null frame are both accepted without any effect on the frames.
    ConvertSelFramesTo8Bit(nullptr, listed, 30);
    ConvertFrameTo8Bit(nullptr, 30);
}

TEST_F(FrameTransformsTest, MergeComposesFramesOfDifferentPlacesSizesAndTransparency) {
    // Areas of the merged frame that no selected frame covers show the background colour 'z'.
    g_Settings.animBkColor = letterColour('z');
    CObjFrame& wide = colourFrame({"aaaa", "aaaa"});
    wide.left = 1;
    wide.top = 1;
    CObjFrame& small = paletteFrame({"12", "21"}, 2);
    small.left = 3;
    small.top = 2;
    // Index 1 of the small frame shows colour 'b'.
    KPXGetBitmapInfoHeader(baseOf(small))->bmiColors[1] =
        RGBQUAD{GetBValue(letterColour('b')), GetGValue(letterColour('b')),
                GetRValue(letterColour('b')), 0};
    KPXFillDIBColorTable(baseOf(small));
    CObjFrame& apart = colourFrame({"c"});
    apart.left = 0;
    apart.top = 3;
    CObjFrame& unselected = colourFrame({"d"});
    for (CObjFrame* f : {&wide, &small, &apart})
        f->selected = 1;
    // Each frame is stored with PutFrameInfo and the history emptied, so the merge is the only
    // undo step.
    for (CObjFrame& f : animation().frames)
        f.PutFrameInfo(0);
    TheUndoHistory().Reset();

    // The union of the three selected frames runs from left 0 to right max(1 + 4, 3 + 2) = 5, and
    // from top 1 to bottom max(1 + 2, 2 + 2, 3 + 1) = 4, giving 5 x 3 at (0, 1). The merged frame
    // takes index 0, and the unselected one follows it untouched.
    ASSERT_EQ(MergeSelectedFrames(&animation().frames), 1);
    EXPECT_EQ(animation().RealFrameCount(), 2);
    EXPECT_EQ(TheUndoHistory().GetCurrentKind(), kUndoKindMergeFrames);
    CObjFrame& merged = frameAt(0);
    EXPECT_EQ(merged.selected, 1);
    EXPECT_EQ(merged.current, 1);
    EXPECT_EQ(frameAt(1).GetImage(), unselected.GetImage());
    EXPECT_EQ(frameAt(1).selected, 0);
    EXPECT_EQ(merged.left, 0);
    EXPECT_EQ(merged.top, 1);
    EXPECT_EQ(merged.width, 5);
    EXPECT_EQ(merged.height, 3);
    // In the middle row, the small frame's index 1 shows 'b' and its index 2 lets 'a' through. In
    // the bottom row, index 2 lets the background 'z' through, and 'c' comes from the frame at (0,
    // 3).
    EXPECT_EQ(colourRows(baseOf(merged)), (Picture{"zaaaa", "zaaba", "czzzb"}));
    g_Settings = ProgramSettings{};
}

// With no frame selected, the merge returns 0, keeps the single frame and records no undo step.
TEST_F(FrameTransformsTest, MergeOfNothingSelectedDoesNothing) {
    colourFrame({"ab"});
    EXPECT_EQ(MergeSelectedFrames(&animation().frames), 0);
    EXPECT_EQ(animation().RealFrameCount(), 1);
    EXPECT_FALSE(TheUndoHistory().CanUndo());
}

// ---- Text frames

using kfm::test::ensureGuiApplication;

constexpr const char* kSans = "Liberation Sans";

// Text frames need the GUI application running and the Liberation Sans face installed; without the
// face, each test stops at setup.
class TextFrameTransformsTest : public FrameTransformsTest {
protected:
    void SetUp() override {
        FrameTransformsTest::SetUp();
        ensureGuiApplication();
        ASSERT_TRUE(kfm::text::faceExists(kSans, 0))
            << kSans << " (LiberationSans-Regular.ttf, fonts-liberation) is missing";
    }

    // Builds a red, antialiased "Fg" text frame at (2, 3) in 14-pixel Liberation Sans. SetImage
    // hands back the previous picture, which is freed here. The transparency word carries the
    // index flag with index 0.
    CObjFrame& textFrame() {
        CObjFrame& f = addFrame(2, 3, 1, 1);
        f.hasText = 1;
        f.text->left = 2;
        f.text->top = 3;
        f.text->color = RGB(200, 10, 10);
        f.text->antialias = 1;
        std::strcpy(f.text->font.lfFaceName, kSans);
        f.text->font.lfHeight = -14;
        f.text->text = "Fg";
        const KpxHandle image = render(f.text);
        KPXDeleteImage(static_cast<KpxHandle>(f.SetImage(static_cast<std::uint16_t>(image))));
        f.width = KPXWidth(image);
        f.height = KPXHeight(image);
        f.transparency = 0x1000000;
        return f;
    }

    // CreateTextImage is given a FrameInfo whose only set member points at a local copy of the
    // record.
    static KpxHandle render(const TextObjectRecord& record) {
        TextObjectRecord copy = record;
        FrameInfo info{};
        info.textObject = &copy;
        return static_cast<KpxHandle>(CreateTextImage(&info));
    }

    // Two pictures match when their sides, their first KPXWidth bytes of every row, and their
    // explicit planes all agree, and both planes must be absent or both present.
    static bool samePicture(KpxHandle a, KpxHandle b) {
        if (KPXWidth(a) != KPXWidth(b) || KPXHeight(a) != KPXHeight(b))
            return false;
        for (int y = 0; y < KPXHeight(a); ++y)
            if (std::memcmp(rowOf(a, y), rowOf(b, y), static_cast<std::size_t>(KPXWidth(a))))
                return false;
        const KpxHandle alphaA = KPXGetImageTransparentImageEx(a);
        const KpxHandle alphaB = KPXGetImageTransparentImageEx(b);
        return (alphaA == 0) == (alphaB == 0) && (!alphaA || greyRows(alphaA) == greyRows(alphaB));
    }

    // Mirrors a copy and leaves the source picture as it is; the caller frees the copy.
    static KpxHandle mirrored(KpxHandle image, int flags) {
        const KpxHandle copy = KPXCreateImageFrom(image, 0);
        KPXFlipImage(copy, flags);
        return copy;
    }
};

// Flag bit 1 negates the first diagonal entry of the text matrix and bit 2 the second, while the
// other entries stay 0. The frame's picture must equal a fresh render of the changed record.
TEST_F(TextFrameTransformsTest, MirrorFlipsTheMatrixAndRendersTheMirroredPicture) {
    for (const int flags : {1, 2, 3}) {
        SCOPED_TRACE(flags);
        CObjFrame& f = textFrame();
        const KpxHandle upright = KPXCreateImageFrom(baseOf(f), 0);
        FlipFrame(&f, flags);
        EXPECT_EQ(f.text->matrix[0], flags & 1 ? -1.0 : 1.0);
        EXPECT_EQ(f.text->matrix[3], flags & 2 ? -1.0 : 1.0);
        EXPECT_EQ(f.text->matrix[1], 0.0);
        EXPECT_EQ(f.text->matrix[2], 0.0);
        const KpxHandle expected = render(f.text);
        EXPECT_TRUE(samePicture(baseOf(f), expected));
        // Mirroring the text left to right is mirroring its picture.
        const KpxHandle mirror = mirrored(upright, flags);
        // Only the left-to-right mirror is checked against the mirrored picture; for the other
        // flags only the match with the fresh render is checked.
        if (flags == 1) {
            EXPECT_TRUE(samePicture(baseOf(f), mirror));
        }
        for (const KpxHandle h : {upright, expected, mirror})
            KPXDeleteImage(h);
    }
}

// The record's matrix takes the angle, and the interpolation argument is stored in the record. The
// frame's sides follow the newly rendered picture.
TEST_F(TextFrameTransformsTest, RotationSetsTheAngleAndRendersFromTheRecord) {
    CObjFrame& f = textFrame();
    f.text->interpolation = 0;
    RotateFrame(&f, static_cast<short>(f.GetImage()), 90, 2);
    EXPECT_EQ(GetRotationAngle(f.text->matrix), 90);
    EXPECT_EQ(f.text->interpolation, 2);
    const KpxHandle expected = render(f.text);
    EXPECT_TRUE(samePicture(baseOf(f), expected));
    EXPECT_EQ(f.width, KPXWidth(expected));
    EXPECT_EQ(f.height, KPXHeight(expected));
    // The angle is absolute: turning to 90 again changes nothing.
    RotateFrame(&f, static_cast<short>(f.GetImage()), 90, 2);
    EXPECT_TRUE(samePicture(baseOf(f), expected));
    KPXDeleteImage(expected);
}

// After the turn, the mask holds the rendered text's own plane, and the explicit plane is that
// mask raised by k = 102, the value for level 40.
TEST_F(TextFrameTransformsTest, LevelStaysAppliedToTheRenderedText) {
    CObjFrame& f = textFrame();
    SetFrameTransparencyLevel(&f, 40);
    RotateFrame(&f, static_cast<short>(f.GetImage()), 90, 0);
    EXPECT_EQ(f.alphaValue, 40);
    const KpxHandle own = render(f.text);
    const KpxHandle kept = static_cast<KpxHandle>(f.GetMaskImage());
    ASSERT_NE(kept, 0);
    EXPECT_EQ(greyRows(kept), greyRows(KPXGetImageTransparentImageEx(own)));
    const KpxHandle raised = static_cast<KpxHandle>(RaiseTransparency(kept, 102));
    EXPECT_EQ(greyRows(explicitOf(f)), greyRows(raised));
    KPXDeleteImage(raised);
    KPXDeleteImage(own);
}

TEST_F(TextFrameTransformsTest, TextThatCannotBeRenderedKeepsItsRecordAndPicture) {
    CObjFrame& f = textFrame();
    const std::uint16_t picture = f.GetImage();
    // With a font height of 0, the text cannot be rendered. Mirroring and turning must then leave
    // both the record and the picture handle as they were.
    f.text->font.lfHeight = 0;
    const TextObjectRecord before = f.text;
    FlipFrame(&f, 1);
    RotateFrame(&f, static_cast<short>(f.GetImage()), 30, 0);
    EXPECT_TRUE(kfm::records::recordsEqual(f.text, before));
    EXPECT_EQ(f.GetImage(), picture);
}

} // namespace

// ---- Vector frames

namespace {

// A rectangle drawn with the null pen leaves its right column and bottom row out: each rectangle
// below reaches one pixel past what it fills.
HENHMETAFILE metafileOf(const std::vector<std::uint8_t>& bytes) {
    // Turns builder bytes into a metafile handle for the vector record.
    return SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
}

// Letter colours: a at the top left, b on the right, c below a, one pixel left untouched.
//   aabb
//   c.bb
std::vector<std::uint8_t> smallDrawing() {
    // The 'a' rectangle, 0 to 3 across and 0 to 2 down, fills columns 0 and 1 of row 0. The 'b'
    // rectangle fills columns 2 and 3 of both rows, and the 'c' rectangle fills only column 0 of
    // row 1.
    return kfm::test::EmfBuilder(4, 2)
        .solidBrush(letterColour('a'))
        .rectangle(0, 0, 3, 2)
        .solidBrush(letterColour('b'))
        .rectangle(2, 0, 5, 3)
        .solidBrush(letterColour('c'))
        .rectangle(0, 1, 2, 3)
        .finish();
}

// Halves: a on the left, b at the top right, the bottom right untouched; 8 x 4.
std::vector<std::uint8_t> quadrantDrawing() {
    // The 'a' rectangle fills columns 0 to 3 of all four rows. The 'b' rectangle fills columns 4
    // to 7 of rows 0 and 1, leaving rows 2 and 3 on the right empty.
    return kfm::test::EmfBuilder(8, 4)
        .solidBrush(letterColour('a'))
        .rectangle(0, 0, 5, 5)
        .solidBrush(letterColour('b'))
        .rectangle(4, 0, 9, 3)
        .finish();
}

// The picture without the fully transparent rows and columns around what is drawn.
Picture drawn(Picture rows) {
    // Bottom and top rows are trimmed first, then right and left columns. The empty-row check
    // stops the column loops once every column is gone.
    const auto blank = [](const std::string& row) {
        return row.find_first_not_of('.') == std::string::npos;
    };
    while (!rows.empty() && blank(rows.back()))
        rows.pop_back();
    while (!rows.empty() && blank(rows.front()))
        rows.erase(rows.begin());
    const auto column = [&](std::size_t x) {
        return std::all_of(rows.begin(), rows.end(),
                           [x](const std::string& row) { return row[x] == '.'; });
    };
    while (!rows.empty() && !rows[0].empty() && column(rows[0].size() - 1))
        for (std::string& row : rows)
            row.pop_back();
    while (!rows.empty() && !rows[0].empty() && column(0))
        for (std::string& row : rows)
            row.erase(0, 1);
    return rows;
}

class VectorFrameTransformsTest : public FrameTransformsTest {
protected:
    // Places the vector frame at (5, 6) and renders its picture from the record. Antialiasing is
    // off, so every drawn pixel keeps an exact letter colour.
    CObjFrame& vectorFrame(const std::vector<std::uint8_t>& emf, int width, int height) {
        CObjFrame& f = addFrame(5, 6, 1, 1);
        f.hasVector = 1;
        f.vector->metafile.reset(metafileOf(emf));
        f.vector->width = width;
        f.vector->height = height;
        f.vector->antialias = 0;
        const KpxHandle image = render(f.vector);
        KPXDeleteImage(static_cast<KpxHandle>(f.SetImage(static_cast<std::uint16_t>(image))));
        f.width = KPXWidth(image);
        f.height = KPXHeight(image);
        return f;
    }

    // The render rectangle is inclusive, so its right and bottom are the record's width and height
    // less one. The angle and mirroring are read from the record's matrix.
    static KpxHandle render(const VectorObjectRecord& v) {
        return static_cast<KpxHandle>(RenderMetafileImage(
            v.metafile.get(), RECT{0, 0, v.width - 1, v.height - 1}, GetRotationAngle(v.matrix),
            v.interpolation, IsMatrixMirrored(v.matrix), v.antialias));
    }

    // Letters where the picture is opaque, '.' where it is fully transparent.
    static Picture visible(KpxHandle image) {
        // Any pixel whose plane value is 255 reads '.'. The image must carry an explicit plane of
        // its own size.
        Picture rows = colourRows(image);
        const auto alpha = greyRows(KPXGetImageTransparentImageEx(image));
        for (std::size_t y = 0; y < rows.size(); ++y)
            for (std::size_t x = 0; x < rows[y].size(); ++x)
                if (alpha[y][x] == 255)
                    rows[y][x] = '.';
        return rows;
    }
};

// One mirror leaves the matrix mirrored, and the frame's picture must equal a fresh render of the
// changed record.
TEST_F(VectorFrameTransformsTest, MirrorsRenderTheMirroredDrawing) {
    const std::vector<MirrorCase> cases = {{1, {"bbaa", "bb.c"}}, {2, {"c.bb", "aabb"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        CObjFrame& f = vectorFrame(smallDrawing(), 4, 2);
        ASSERT_EQ(visible(baseOf(f)), (Picture{"aabb", "c.bb"}));
        FlipFrame(&f, c.flags);
        // Top to bottom is a half turn and a mirror: the warp gives the picture a margin.
        EXPECT_EQ(drawn(visible(baseOf(f))), c.expected);
        EXPECT_EQ(IsMatrixMirrored(f.vector->matrix), 1);
        const KpxHandle expected = render(f.vector);
        EXPECT_EQ(visible(baseOf(f)), visible(expected));
        EXPECT_EQ(f.width, KPXWidth(expected));
        EXPECT_EQ(f.height, KPXHeight(expected));
        KPXDeleteImage(expected);
    }
}

// Both diagonal entries become -1. Two mirrors make a half turn, so the matrix no longer counts as
// mirrored.
TEST_F(VectorFrameTransformsTest, MirrorOnBothAxesTurnsTheDrawingHalfRound) {
    CObjFrame& f = vectorFrame(quadrantDrawing(), 8, 4);
    FlipFrame(&f, 3);
    EXPECT_EQ(f.vector->matrix[0], -1.0);
    EXPECT_EQ(f.vector->matrix[3], -1.0);
    EXPECT_EQ(IsMatrixMirrored(f.vector->matrix), 0);
    const KpxHandle expected = render(f.vector);
    EXPECT_EQ(visible(baseOf(f)), visible(expected));
    KPXDeleteImage(expected);
    // Turned half round: b at the bottom left, a on the right, the top left untouched.
    const Picture picture = visible(baseOf(f));
    EXPECT_EQ(picture[1][1], '.');
    EXPECT_EQ(picture[3][2], 'b');
    EXPECT_EQ(picture[2][6], 'a');
}

// Only the matrix changes; the record's width stays 8, and the frame's sides come from the turned
// render.
TEST_F(VectorFrameTransformsTest, RotationTurnsTheDrawingFromItsRecord) {
    CObjFrame& f = vectorFrame(quadrantDrawing(), 8, 4);
    RotateFrame(&f, static_cast<short>(f.GetImage()), 90, 0);
    EXPECT_EQ(GetRotationAngle(f.vector->matrix), 90);
    EXPECT_EQ(f.vector->width, 8) << "the render size stays";
    const KpxHandle expected = render(f.vector);
    EXPECT_EQ(visible(baseOf(f)), visible(expected));
    EXPECT_EQ(f.width, KPXWidth(expected));
    EXPECT_EQ(f.height, KPXHeight(expected));
    KPXDeleteImage(expected);
    // Turned clockwise: a at the top, b at the bottom right, the bottom left untouched.
    const Picture picture = visible(baseOf(f));
    EXPECT_EQ(picture[2][2], 'a');
    EXPECT_EQ(picture[6][3], 'b');
    EXPECT_EQ(picture[6][1], '.');
}

// The frame is made current and every frame is stored with PutFrameInfo before the steps. Each
// step returns 1 and records its own undo kind, and two undos bring back the first picture handle
// and an equal vector record.
TEST_F(VectorFrameTransformsTest, UndoRestoresTheVectorFrame) {
    CObjFrame& f = vectorFrame(smallDrawing(), 4, 2);
    f.current = 1;
    for (CObjFrame& frame : animation().frames)
        frame.PutFrameInfo(0);
    const std::uint16_t image = f.GetImage();
    const VectorObjectRecord record = f.vector;
    ASSERT_EQ(RotateCurrentFrameStep(90, 0), 1);
    EXPECT_EQ(TheUndoHistory().GetCurrentKind(), kUndoKindRotate);
    ASSERT_EQ(MirrorCurrentFrameStep(1), 1);
    EXPECT_EQ(TheUndoHistory().GetCurrentKind(), kUndoKindMirrorHorizontally);
    ASSERT_EQ(TheUndoHistory().Undo(), 1);
    ASSERT_EQ(TheUndoHistory().Undo(), 1);
    const CObjFrame& back = frameAt(0);
    EXPECT_EQ(back.GetImage(), image);
    EXPECT_TRUE(kfm::records::recordsEqual(back.vector, record));
    EXPECT_EQ(visible(baseOf(back)), (Picture{"aabb", "c.bb"}));
}

} // namespace
