// The Photo CD image pack reader over packs the tests write: the resolutions a pack offers, the
// Photo YCC colours, the shared chroma, the orientation, the three outputs, the damaged packs
// and damaged residuals of the higher resolutions; and the resolution dialog's behaviour.

#include "photocd/PhotoCd.h"
#include "photocd/ResolutionDialog.h"

#include "PhotoCdPacks.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

namespace pcd = kfm::photocd;
using kfm::test::makePhotoCdPack;
using kfm::test::YccSample;

// A pack over bytes that live as long as it does.
struct HeldPack {
    // Declared before the pack, so it is built first and destroyed after it; openPack opens the
    // pack over this member rather than over the caller's vector.
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<pcd::ImagePack> pack;
    // Lets a test call ImagePack methods straight through the holder.
    pcd::ImagePack* operator->() const { return pack.get(); }
    // True only when openBytes filled in a pack; callers check it before use.
    explicit operator bool() const { return pack != nullptr; }
};

HeldPack openPack(std::vector<std::uint8_t> bytes) {
    // The bytes are moved into the holder before opening, so the pack reads the held copy. A
    // failed open adds a non-fatal expectation failure and still returns, with a null pack.
    HeldPack held{std::move(bytes), nullptr};
    EXPECT_EQ(pcd::ImagePack::openBytes(held.bytes, held.pack), pcd::Status::Ok);
    return held;
}

// Pixel (x, y) of a decoded picture, counted from the top: 1 or 3 bytes.
const std::uint8_t* pixel(const pcd::Picture& picture, int x, int y) {
    // Stored rows run bottom-up: with height 128, row 0 from the top is stored row 127. The byte
    // offset is x * 3 for 24-bit pictures and x for 8-bit ones.
    return picture.storedRow(picture.height - 1 - y) + x * picture.bitsPerPixel / 8;
}

std::uint8_t expectedByte(double value) {
    // Rounds to the nearest integer and then clamps to 0..255, so 258.1 gives 255 and any negative
    // gives 0. The bounds are long to match what lround returns.
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// Kodak's Photo YCC to colour, written out here as the check.
std::array<std::uint8_t, 3> expectedRgb(int y, int c1, int c2) {
    // With neutral chroma (c1 156, c2 137), a and b are both 0, so all three channels equal l;
    // luma 100 gives 135.84, which rounds to 136.
    const double l = 1.3584 * y;
    const double a = 2.2179 * (c1 - 156);
    const double b = 1.8215 * (c2 - 137);
    // Returned as red, green, blue. Green takes away part of both chroma terms, while red uses
    // only b and blue only a.
    return {expectedByte(l + b), expectedByte(l - 0.194 * a - 0.509 * b), expectedByte(l + a)};
}

YccSample lumaPattern(int, int x, int y) {
    // The first argument is ignored. Luma stays under 200 and chroma is neutral, so colour and
    // grey decodes agree.
    return {static_cast<std::uint8_t>((x * 7 + y * 13) % 200), 156, 137};
}

TEST(PhotoCdPack, OffersThePlainResolutionsAndTurnsAsItsAttributesSay) {
    // The packs go on past 4Base's table with zeros: whatever the attributes name, no higher
    // resolution is held.
    struct Case {
        // Attribute byte written into the pack; its low two bits give the quarter turns (0x0B
        // gives 3).
        std::uint8_t attributes;
        // Expected availableResolutions bits; 0x0E is bits 1 to 3, the three plain resolutions.
        unsigned mask;
        int turns;
        // An odd number of turns makes Base portrait, 512 wide instead of 768.
        int baseWidth;
    } const cases[] = {{0x00, 0x0E, 0, 768}, {0x04, 0x0E, 0, 768}, {0x08, 0x0E, 0, 768},
                       {0x01, 0x0E, 1, 512}, {0x02, 0x0E, 2, 768}, {0x0B, 0x0E, 3, 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.attributes});
        auto bytes = makePhotoCdPack(c.attributes, lumaPattern, 1);
        // Pads with zeros to 390 sectors. Even 0x04 and 0x08, which name higher resolutions, still
        // give only 0x0E.
        bytes.resize(390 * kfm::test::kPcdSector);
        const auto pack = openPack(std::move(bytes));
        ASSERT_TRUE(pack);
        EXPECT_EQ(pack->availableResolutions(), c.mask);
        EXPECT_EQ(pack->quarterTurns(), c.turns);
        EXPECT_EQ(pack->size(pcd::kBase).width, c.baseWidth);
        // Compared as an area because odd turns swap width and height.
        EXPECT_EQ(pack->size(pcd::kBase16).width * pack->size(pcd::kBase16).height, 192 * 128);
    }
}

TEST(PhotoCdPack, DecodesPhotoYccWithChromaSharedByTwoByTwoPixels) {
    // Chroma changes every second column and row; luma changes at every pixel.
    const auto pattern = [](int, int x, int y) {
        // Luma changes at every pixel; c1 steps every second column and c2 every second row, so
        // any mix-up between a pixel and its 2x2 block shows.
        return YccSample{static_cast<std::uint8_t>(40 + x + y),
                         static_cast<std::uint8_t>(120 + 10 * (x / 2 % 5)),
                         static_cast<std::uint8_t>(100 + 20 * (y / 2 % 4))};
    };
    const auto pack = openPack(makePhotoCdPack(0, pattern, 1));
    pcd::Picture picture;
    ASSERT_EQ(pack->decode(pcd::kBase16, pcd::Output::Colour24, picture), pcd::Status::Ok);
    ASSERT_EQ(picture.width, 192);
    ASSERT_EQ(picture.height, 128);
    EXPECT_EQ(picture.bitsPerPixel, 24);
    // 192 pixels at 3 bytes each is 576, with no row padding.
    EXPECT_EQ(picture.rowBytes, 576u);
    for (const auto& [x, y] : {std::pair{0, 0}, {1, 1}, {2, 0}, {3, 5}, {191, 127}, {100, 64}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        // Chroma comes from the top-left pixel of the 2x2 block: (3, 5) reads chroma from (2, 4).
        const YccSample chroma = pattern(1, x / 2 * 2, y / 2 * 2);
        const auto rgb = expectedRgb(pattern(1, x, y).y, chroma.c1, chroma.c2);
        const std::uint8_t* p = pixel(picture, x, y);
        // Each pixel is stored blue, green, red, so p[2] is compared with red and p[0] with blue.
        EXPECT_EQ(p[2], rgb[0]);
        EXPECT_EQ(p[1], rgb[1]);
        EXPECT_EQ(p[0], rgb[2]);
    }
}

TEST(PhotoCdPack, BrightLumaIsClampedToWhite) {
    const auto pack = openPack(makePhotoCdPack(
        0,
        [](int, int x, int) {
            // Luma equals x, so brightness rises left to right across the picture.
            return YccSample{static_cast<std::uint8_t>(x), 156, 137};
        },
        1));
    pcd::Picture picture;
    ASSERT_EQ(pack->decode(pcd::kBase16, pcd::Output::Colour24, picture), pcd::Status::Ok);
    EXPECT_EQ(pixel(picture, 100, 0)[0], 136); // 1.3584 x 100
    EXPECT_EQ(pixel(picture, 190, 0)[1], 255); // 258 clamped
}

TEST(PhotoCdPack, TurnsThePictureAsItsOrientationSays) {
    // The unturned decode is the reference that each turned picture is checked against.
    const auto upright = openPack(makePhotoCdPack(0, lumaPattern, 1));
    pcd::Picture landscape;
    ASSERT_EQ(upright->decode(pcd::kBase16, pcd::Output::Grey8, landscape), pcd::Status::Ok);
    const int w = landscape.width;
    const int h = landscape.height;
    struct Case {
        std::uint8_t turns;
        // Maps a pixel of the turned picture to the landscape pixel it must equal.
        std::function<std::pair<int, int>(int, int)> source; // landscape pixel of (x, y)
    } const cases[] = {
        {1,
         [&](int x, int y) {
             // One turn: turned (0, 0) is landscape (w - 1, 0), the top-right corner, which is a
             // quarter turn to the left.
             return std::pair{w - 1 - y, x};
         }},
        {2,
         [&](int x, int y) {
             // Two turns flip both axes and keep the size.
             return std::pair{w - 1 - x, h - 1 - y};
         }},
        {3,
         [&](int x, int y) {
             // Three turns: turned (0, 0) is landscape (0, h - 1), the bottom-left corner.
             return std::pair{y, h - 1 - x};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.turns});
        const auto pack = openPack(makePhotoCdPack(c.turns, lumaPattern, 1));
        pcd::Picture turned;
        ASSERT_EQ(pack->decode(pcd::kBase16, pcd::Output::Grey8, turned), pcd::Status::Ok);
        // Odd turns swap width and height.
        ASSERT_EQ(turned.width, c.turns == 2 ? w : h);
        ASSERT_EQ(turned.height, c.turns == 2 ? h : w);
        int mismatches = 0;
        for (int y = 0; y < turned.height; ++y)
            for (int x = 0; x < turned.width; ++x) {
                const auto [sx, sy] = c.source(x, y);
                // The bool adds 0 or 1, so a wrong turn reports one count instead of thousands of
                // failures.
                mismatches += *pixel(turned, x, y) != *pixel(landscape, sx, sy);
            }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(PhotoCdPack, EightBitOutputsCarryTheirPalettes) {
    const auto pattern = [](int, int x, int) {
        // Pure red, then neutral grey.
        return x < 96 ? YccSample{76, 100, 230} : YccSample{100, 156, 137};
    };
    const auto pack = openPack(makePhotoCdPack(0, pattern, 2));
    pcd::Picture grey;
    ASSERT_EQ(pack->decode(pcd::kBase4, pcd::Output::Grey8, grey), pcd::Status::Ok);
    EXPECT_EQ(grey.width, 384);
    EXPECT_EQ(grey.bitsPerPixel, 8);
    // Neutral luma 100 gives 136, and the grey palette maps index 136 to grey 136.
    EXPECT_EQ(*pixel(grey, 200, 10), 136);
    EXPECT_EQ(grey.colours[136].rgbRed, 136);
    EXPECT_EQ(grey.colours[136].rgbBlue, 136);

    pcd::Picture colour;
    ASSERT_EQ(pack->decode(pcd::kBase4, pcd::Output::Palette8, colour), pcd::Status::Ok);
    const auto palette = pcd::palette332();
    for (const auto& [x, expected] :
         {std::pair{10, expectedRgb(76, 100, 230)}, {200, expectedRgb(100, 156, 137)}}) {
        // The shown colour comes from the picture's own palette, which must agree with palette332
        // at that index.
        const RGBQUAD shown = colour.colours[*pixel(colour, x, 10)];
        EXPECT_EQ(shown.rgbRed, palette[*pixel(colour, x, 10)].rgbRed);
        // The nearest of 8 reds, 8 greens and 4 blues.
        EXPECT_LE(std::abs(shown.rgbRed - expected[0]), 255 / 7 / 2 + 1);
        // Integer steps: half of 255 / 7 plus 1 is 19 for red and green, and half of 255 / 3 plus
        // 1 is 43 for blue.
        EXPECT_LE(std::abs(shown.rgbGreen - expected[1]), 255 / 7 / 2 + 1);
        EXPECT_LE(std::abs(shown.rgbBlue - expected[2]), 255 / 3 / 2 + 1);
    }
}

TEST(PhotoCdPack, DamagedAndMissingPicturesFailWithTheirStatus) {
    std::unique_ptr<pcd::ImagePack> pack;
    std::vector<std::uint8_t> unsigned_(4096, 0);
    // A zero-filled buffer is rejected as not Photo CD, and the out pointer is left null.
    EXPECT_EQ(pcd::ImagePack::openBytes(unsigned_, pack), pcd::Status::NotPhotoCd);
    EXPECT_FALSE(pack);
    std::vector<std::uint8_t> signatureOnly(2048 + 7, 0);
    std::memcpy(signatureOnly.data() + 2048, "PCD_IPI", 7);
    // The signature alone, at 2048 with nothing after it, is reported as Truncated rather than
    // NotPhotoCd.
    EXPECT_EQ(pcd::ImagePack::openBytes(signatureOnly, pack), pcd::Status::Truncated);

    auto bytes = makePhotoCdPack(0x08, lumaPattern, 3);
    bytes.resize(bytes.size() - 1); // the last byte of Base is missing
    const auto cut = openPack(bytes);
    pcd::Picture picture;
    // A failed decode leaves the picture without pixels, but the lower Base/4 still decodes from
    // the same cut pack.
    EXPECT_EQ(cut->decode(pcd::kBase, pcd::Output::Colour24, picture), pcd::Status::Truncated);
    EXPECT_TRUE(picture.pixels.empty());
    EXPECT_EQ(cut->decode(pcd::kBase4, pcd::Output::Colour24, picture), pcd::Status::Ok);
    // The attributes name 16Base, but the pack ends before any residuals.
    for (const int missing : {0, 4, 5, 6, 7, -1})
        EXPECT_EQ(cut->decode(missing, pcd::Output::Colour24, picture), pcd::Status::NotAvailable);
}

// A 4Base component of a few luma records over a flat Base.
kfm::test::ResidualLayer fewRecords(int rows = 4) {
    // Three residual values get codes, with the same table for all three planes. Only luma rows
    // below `rows` have records, and each sample adds x % 3 - 1, giving -1, 0, 1 repeating from x
    // = 0.
    const std::vector<int> residuals = {0, 1, -1};
    const auto codes = kfm::test::residualCodes(residuals);
    return {{codes, codes, codes},
            [rows](int plane, int row) { return plane == 0 && row < rows; },
            [](int, int x, int) { return x % 3 - 1; }};
}

YccSample flatPattern(int, int, int) {
    // Neutral chroma with luma 100, so every undamaged sample decodes to 136.
    return {100, 156, 137};
}

TEST(PhotoCdPack, DamagedResidualsFailWithTheirStatus) {
    // 4Base's code table sits at sector 388 and its records start at sector 389; the damage
    // offsets below count from these.
    constexpr std::size_t table = 388 * kfm::test::kPcdSector;
    constexpr std::size_t records = 389 * kfm::test::kPcdSector;
    const auto flat = [] {
        return kfm::test::makePhotoCdPackWithResiduals(0x08, flatPattern, fewRecords(),
                                                       std::nullopt);
    };
    auto chroma = fewRecords();
    // Gives row 0 a record in every plane, chroma included.
    chroma.hasRecord = [](int, int row) { return row == 0; };
    // Row 0 over and over: more samples than the picture holds.
    const auto repeatedRow = [] {
        auto bytes = kfm::test::makePhotoCdPack(0x04, flatPattern);
        bytes.resize(table);
        const auto codes = kfm::test::residualCodes({0});
        const auto tableBytes = kfm::test::residualTableBytes(codes);
        bytes.insert(bytes.end(), tableBytes.begin(), tableBytes.end());
        bytes.resize(records);
        kfm::test::PcdBitWriter out;
        // Writes 1537 records, all numbered row 0 (the row field is shifted left one bit), each
        // holding 1536 samples.
        for (int i = 0; i <= 1536; ++i) {
            out.put(0xFFFFFE, 24);
            out.put(0, 16);
            for (int x = 0; x < 1536; ++x)
                out.put(codes[0].bits, codes[0].length);
        }
        out.put(0xFFFFFE, 24);
        // Row 1024, past the last row, marks the end of the records.
        out.put(1024 << 1, 16); // the ending record
        // Trailing zero bits after the ending record.
        out.put(0, 32);
        const auto stream = out.finish();
        bytes.insert(bytes.end(), stream.begin(), stream.end());
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        pcd::Status status;
    } const cases[] = {
        {"a code longer than 16 bits", flat(), [](auto& bytes) { bytes[table + 1] = 16; },
         pcd::Status::BadData},
        {"two entries with one code", flat(),
         [](auto& bytes) { std::copy_n(bytes.begin() + table + 1, 3, bytes.begin() + table + 5); },
         pcd::Status::BadData},
        {"a code the table lacks", flat(), [](auto& bytes) { bytes[table] = 1; },
         pcd::Status::BadData},
        {"a chroma record, which 4Base has no table for",
         kfm::test::makePhotoCdPackWithResiduals(0x04, flatPattern, chroma, std::nullopt),
         [](auto&) {}, pcd::Status::BadData},
        {"more samples than the picture holds", repeatedRow(), [](auto&) {}, pcd::Status::BadData},
        {"the pack cut inside the records", flat(),
         [](auto& bytes) { bytes.resize(records + 300); }, pcd::Status::NotAvailable},
        {"the pack cut inside the table", flat(), [](auto& bytes) { bytes.resize(table + 5); },
         pcd::Status::NotAvailable},
        {"no sync word", flat(),
         [](auto& bytes) { std::fill(bytes.begin() + records, bytes.end(), 0); },
         pcd::Status::NotAvailable},
        {"records without an ending one", flat(),
         [](auto& bytes) { std::fill(bytes.begin() + records + 1200, bytes.end(), 0); },
         pcd::Status::NotAvailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = c.bytes;
        c.damage(bytes);
        const auto pack = openPack(std::move(bytes));
        pcd::Picture picture;
        // Malformed tables or records give BadData, and missing or unterminated data gives
        // NotAvailable. In every case the picture stays empty, and Base, which needs no residuals,
        // still decodes.
        EXPECT_EQ(pack->decode(pcd::kBase + 1, pcd::Output::Grey8, picture), c.status);
        EXPECT_TRUE(picture.pixels.empty());
        EXPECT_EQ(pack->decode(pcd::kBase, pcd::Output::Grey8, picture), pcd::Status::Ok);
    }
}

// A 16Base pack cut at one place after another offers only the resolutions whose components it
// holds up to their ending records, and each resolution it offers decodes.
TEST(PhotoCdPack, APackCutShortOffersOnlyTheResolutionsItHoldsWhole) {
    const std::vector<int> residuals = {0, 1, -1};
    const auto codes = kfm::test::residualCodes(residuals);
    // Enough 4Base rows to reach past sector 400, and a few rows of each 16Base plane.
    const kfm::test::ResidualLayer sixteenBase{
        {codes, codes, codes},
        [](int plane, int row) { return plane == 0 ? row < 40 : row < 20; },
        [](int, int x, int row) { return (x + row) % 3 - 1; }};
    kfm::test::PhotoCdResidualLayout layout;
    // 200 4Base luma rows push its records past sector 400. The layout reports where each
    // component's tables and ending header lie.
    const auto whole = kfm::test::makePhotoCdPackWithResiduals(0x08, flatPattern, fewRecords(200),
                                                               sixteenBase, 0, &layout);
    constexpr std::size_t sector = kfm::test::kPcdSector;
    // These checks make sure the cut points below fall where the case names say they do.
    ASSERT_GT(layout.fourBaseEnd, 401 * sector);
    ASSERT_GT(layout.sixteenBaseEnd, layout.sixteenBaseTables + 2 * sector);
    struct Case {
        const char* name;
        std::size_t size;
        unsigned mask;
    } const cases[] = {
        {"before 4Base's table", 388 * sector, 0x0E},
        {"after 4Base's table", 389 * sector, 0x0E},
        {"at sector 400", 400 * sector, 0x0E},
        {"one byte short of 4Base's ending header", layout.fourBaseEnd - 1, 0x0E},
        {"at the end of 4Base's ending header", layout.fourBaseEnd, 0x1E},
        {"before 16Base's tables", layout.sixteenBaseTables, 0x1E},
        {"inside 16Base's tables", layout.sixteenBaseTables + 7, 0x1E},
        {"inside 16Base's records", layout.sixteenBaseTables + 2 * sector, 0x1E},
        {"one byte short of 16Base's ending header", layout.sixteenBaseEnd - 1, 0x1E},
        {"at the end of 16Base's ending header", layout.sixteenBaseEnd, 0x3E},
        {"whole", whole.size(), 0x3E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pack =
            openPack(std::vector<std::uint8_t>(whole.begin(), whole.begin() + c.size));
        ASSERT_TRUE(pack);
        EXPECT_EQ(pack->availableResolutions(), c.mask);
        // The highest set bit: 0x0E gives 3, 0x1E gives 4 and 0x3E gives 5.
        const int highest = std::bit_width(c.mask) - 1;
        pcd::Picture picture;
        EXPECT_EQ(pack->decode(highest, pcd::Output::Grey8, picture), pcd::Status::Ok);
        EXPECT_EQ(picture.width, pcd::landscapeSize(highest).width);
        // The resolution just above the highest offered must not decode.
        EXPECT_EQ(pack->decode(highest + 1, pcd::Output::Grey8, picture),
                  pcd::Status::NotAvailable);
    }
    // The attributes still bound what is offered.
    auto fourBaseOnly = whole;
    // With 0x04 written at 0xE02, the offer drops to 0x1E even though the whole 16Base component
    // is present.
    fourBaseOnly[0xE02] = 0x04;
    EXPECT_EQ(openPack(std::move(fourBaseOnly))->availableResolutions(), 0x1Eu);
}

TEST(PhotoCdPack, StrayBitsBeforeARecordArePassedOver) {
    // Luma rows 0 and 1 each add 1 to every sample; three stray bits follow row 0's codes.
    const auto codes = kfm::test::residualCodes({0, 1});
    auto bytes = kfm::test::makePhotoCdPack(0x04, flatPattern);
    bytes.resize(388 * kfm::test::kPcdSector);
    const auto table = kfm::test::residualTableBytes(codes);
    bytes.insert(bytes.end(), table.begin(), table.end());
    bytes.resize(389 * kfm::test::kPcdSector);
    kfm::test::PcdBitWriter out;
    // Rows 0 and 1 carry 1536 codes for +1 each; row 1024 is the ending record and carries no
    // codes.
    for (const int row : {0, 1, 1024}) {
        out.put(0xFFFFFE, 24);
        out.put(static_cast<std::uint32_t>(row << 1), 16);
        for (int x = 0; row < 1024 && x < 1536; ++x)
            out.put(codes[1].bits, codes[1].length);
        if (row == 0)
            out.put(0b010, 3);
    }
    out.put(0, 32);
    const auto stream = out.finish();
    bytes.insert(bytes.end(), stream.begin(), stream.end());
    const auto pack = openPack(std::move(bytes));
    pcd::Picture picture;
    ASSERT_EQ(pack->decode(pcd::kBase + 1, pcd::Output::Grey8, picture), pcd::Status::Ok);
    // Luma 101 gives 137.2, which rounds to 137, for rows 0 and 1; row 2 has no record and stays
    // at 100, which gives 136.
    for (const auto& [y, luma] : {std::pair{0, 101}, {1, 101}, {2, 100}}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(*pixel(picture, 700, y), expectedByte(1.3584 * luma));
    }
}

TEST(PhotoCdPack, HigherResolutionsAreTurnedAndNeedTheirOwnComponent) {
    // The attributes name 16Base and a quarter turn; only 4Base's component is there.
    const auto pack = openPack(
        kfm::test::makePhotoCdPackWithResiduals(0x09, flatPattern, fewRecords(), std::nullopt));
    pcd::Picture picture;
    // Attributes 0x09 are 0x08 plus one turn, so 4Base decodes portrait, 1024 wide and 1536 high.
    ASSERT_EQ(pack->decode(pcd::kBase + 1, pcd::Output::Grey8, picture), pcd::Status::Ok);
    EXPECT_EQ(picture.width, 1024);
    EXPECT_EQ(picture.height, 1536);
    // Turned a quarter to the left, landscape row 0 is the picture's first column, bottom up:
    // the flat luma 100 plus -1, 0, 1 again and again from the left.
    for (const int x : {0, 1, 2, 1535}) {
        SCOPED_TRACE(x);
        // Landscape column 0 gives 99, which is 134.48 and rounds to 134; column 1 gives 136;
        // column 2 gives 101, which rounds to 137. Column 1535 is like column 2.
        const int expected = static_cast<int>(std::lround(1.3584 * (100 + x % 3 - 1)));
        // Under a left quarter turn, landscape (x, 0) lands at picture (0, 1535 - x).
        EXPECT_EQ(*pixel(picture, 0, 1535 - x), expected);
    }
    EXPECT_EQ(*pixel(picture, 10, 700), 136); // no record: Base's 100, doubled
    // 16Base is named by the attributes but has no component here, so it is not offered.
    EXPECT_EQ(pack->decode(pcd::kBase + 2, pcd::Output::Grey8, picture), pcd::Status::NotAvailable);
    EXPECT_TRUE(picture.pixels.empty());
}

TEST(PhotoCdPack, OpensAPackAtAnOffsetOfAFile) {
    const kfm::test::TempDir dir;
    auto bytes = std::vector<std::uint8_t>(100, 0xAB);
    const auto pack = makePhotoCdPack(1, lumaPattern, 1);
    bytes.insert(bytes.end(), pack.begin(), pack.end());
    ASSERT_TRUE(kfm::test::writeFileBytes(dir.file("inside.bin"), bytes));
    std::unique_ptr<pcd::ImagePack> opened;
    // At offset 0 the filler bytes come first, so no pack is found there.
    EXPECT_EQ(pcd::ImagePack::openFile(dir.file("inside.bin"), 0, opened), pcd::Status::NotPhotoCd);
    ASSERT_EQ(pcd::ImagePack::openFile(dir.file("inside.bin"), 100, opened), pcd::Status::Ok);
    EXPECT_EQ(opened->quarterTurns(), 1);
    pcd::Picture picture;
    EXPECT_EQ(opened->decode(pcd::kBase16, pcd::Output::Grey8, picture), pcd::Status::Ok);
    EXPECT_EQ(pcd::ImagePack::openFile(dir.file("missing.pcd"), 0, opened),
              pcd::Status::CannotOpen);
    // A missing file and an offset far past the file's end both give CannotOpen.
    EXPECT_EQ(pcd::ImagePack::openFile(dir.file("inside.bin"), 1 << 30, opened),
              pcd::Status::CannotOpen);
}

TEST(PhotoCdResolutionDialog, GroupsDigitsInThrees) {
    // Spaces separate groups of three digits from the right, and a minus sign stays in front.
    const std::pair<std::int64_t, const char*> cases[] = {{0, "0"},
                                                          {999, "999"},
                                                          {1000, "1 000"},
                                                          {1179648, "1 179 648"},
                                                          {-12345, "-12 345"},
                                                          {1234567890123, "234 567 890 123"}};
    for (const auto& [count, text] : cases)
        EXPECT_EQ(pcd::groupDigits(count), text);
}

pcd::ResolutionDialogTexts texts() {
    // The default label and the entry format take width then height; the memory label takes the
    // grouped byte count.
    return {"Default (%d x %d)", "%d x %d", "Memory: %s bytes"};
}

TEST(PhotoCdResolutionDialog, ShowsThePacksResolutionsAndTheDefaultsMemory) {
    pcd::ResolutionDialogBlock block;
    block.portrait = 1;
    // A portrait block shows width before height (512 x 768), and mask 0x3E gives five entries,
    // for resolutions 1 to 5.
    pcd::ResolutionDialog dialog(block, 0x3E, texts());
    EXPECT_EQ(dialog.defaultText(), "Default (512 x 768)");
    EXPECT_EQ(dialog.entries(), (std::vector<std::string>{"128 x 192", "256 x 384", "512 x 768",
                                                          "1024 x 1536", "2048 x 3072"}));
    EXPECT_EQ(dialog.selectedEntry(), 2); // Base
    // Each entry maps to its resolution number: entry 0 to 1, entry 4 to 5.
    EXPECT_EQ(block.entryResolutions[0], 1);
    EXPECT_EQ(block.entryResolutions[4], 5);
    EXPECT_FALSE(dialog.choosing());
    // 512 x 768 at 3 bytes per pixel is 1 179 648.
    EXPECT_EQ(dialog.memoryText(), "Memory: 1 179 648 bytes");
}

TEST(PhotoCdResolutionDialog, OkGivesTheChosenResolutionAndDepth) {
    struct Case {
        bool choose;
        int entry;
        int depth;
        int resolution;
        int chosenDepth;
        const char* memory;
    } const cases[] = {
        {false, 0, 8, 8, 24, "Memory: 1 179 648 bytes"}, // the default ignores the controls
        {true, 0, 24, 2, 24, "Memory: 73 728 bytes"},    // Base/16 in colour
        {true, 1, 8, 4, 8, "Memory: 98 304 bytes"},      // Base/4 with 256 colours
        {true, 3, 9, 16, 9, "Memory: 1 572 864 bytes"},  // 4Base in grey: 8 bits
        {true, 9, 24, 8, 24, "Memory: 1 179 648 bytes"}, // no such entry: Base stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memory);
        pcd::ResolutionDialogBlock block;
        pcd::ResolutionDialog dialog(block, 0x1E, texts());
        // Until chooseResolution is called, selectEntry and setDepth do not change the result; the
        // first case keeps depth 24 despite asking for 8.
        if (c.choose)
            dialog.chooseResolution();
        // With mask 0x1E there are four entries, so entry 9 leaves the selection at Base.
        dialog.selectEntry(c.entry);
        dialog.setDepth(c.depth);
        EXPECT_EQ(dialog.memoryText(), c.memory);
        // accept writes the resolution and depth into the block; before it, the block is not
        // checked.
        dialog.accept();
        EXPECT_EQ(block.resolution, c.resolution);
        EXPECT_EQ(block.depth, c.chosenDepth);
    }
}

TEST(PhotoCdResolutionDialog, TranslationsWithStrayPlaceholdersAreFilledSafely) {
    pcd::ResolutionDialogBlock block;
    // "%s" takes the numbers as text, a third "%s" finds nothing and gives an empty string, "%n"
    // writes nothing and "%%" gives a percent sign. Extra placeholders give empty text, and an
    // entry format with one "%d" shows only the width.
    pcd::ResolutionDialog dialog(block, 0x0E, {"%s %s %s %n%%", "%d", "%d %d"});
    EXPECT_EQ(dialog.defaultText(), "768 512  %");
    EXPECT_EQ(dialog.entries().front(), "192");
    EXPECT_EQ(dialog.memoryText(), "1 179 648 ");
}

TEST(PhotoCdResolutionDialog, WithoutAHostTheDialogIsCancelled) {
    pcd::ResolutionDialogBlock block;
    pcd::ResolutionDialog dialog(block, 0x0E, texts());
    // With no host set, running the dialog returns IDCANCEL.
    EXPECT_EQ(pcd::runResolutionDialog(nullptr, dialog), IDCANCEL);
    struct Host : pcd::ResolutionDialogHost {
        // The host stands in for the user: it switches to choosing, picks entry 0 and confirms.
        int run(HWND, pcd::ResolutionDialog& d) override {
            d.chooseResolution();
            d.selectEntry(0);
            return IDOK;
        }
    } host;
    pcd::setResolutionDialogHost(&host);
    EXPECT_EQ(pcd::runResolutionDialog(nullptr, dialog), IDOK);
    EXPECT_EQ(dialog.selectedEntry(), 0);
    // The host is process-wide state, so it is cleared to keep later tests from using this one.
    pcd::setResolutionDialogHost(nullptr);
}

} // namespace
