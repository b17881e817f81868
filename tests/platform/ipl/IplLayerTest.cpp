// The image processing layer on plain buffers: which descriptions it takes, pictures stored
// top-down and bottom-up giving the same picture, regions of interest, and 1-bit rows whose
// bits outside the work area stay as they were.

#include "ipl/IplArithmetic.h"
#include "ipl/IplFilters.h"
#include "ipl/IplGeometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using kfm::ipl::Image;
using kfm::ipl::Rect;
using kfm::ipl::Status;

// An 8-bit one-channel picture in a buffer of its own, stored in either order of rows, with
// rows padded to 4 bytes.
struct Buffer {
    // Tests the image processing layer on plain byte buffers: which descriptions `isUsable`
    // accepts, whether warps, rotation, max filtering and blurs give the same picture in either
    // stored row order, and whether the columns a background call takes or returns count rows from
    // the top. It also checks that bad arguments and three channels are refused, that regions of
    // interest count from the top left and overlapping ones read before writing, that 1-bit work
    // areas keep their other bits, and that mismatched layouts are refused without writing.
    // `Buffer` builds each picture from strings, one byte per character, and reads it back through
    // `at`. Because `at` maps a top-down row to its stored row, every comparison is independent of
    // storage order.
    std::vector<std::uint8_t> bytes;
    Image image;

    Buffer(const std::vector<std::string>& rows, bool bottomUp) {
        image.channels = 1;
        image.bitsPerChannel = 8;
        image.width = static_cast<int>(rows.front().size());
        image.height = static_cast<int>(rows.size());
        // Rounds the width up to a multiple of 4: width 3 or 4 gives 4, width 5 gives 8.
        image.rowBytes = (image.width + 3) / 4 * 4;
        image.bottomUp = bottomUp;
        // Padding bytes keep 0xEE; only the first `width` bytes of each row are written or read.
        bytes.assign(image.rowBytes * image.height, 0xEE);
        image.data = bytes.data();
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                *at(x, y) = static_cast<std::uint8_t>(rows[y][x]);
    }
    std::uint8_t* at(int x, int y) {
        // `y` counts from the top; bottom-up, the top row is stored last: with height 5, y 0 is
        // stored row 4.
        const int stored = image.bottomUp ? image.height - 1 - y : y;
        return bytes.data() + stored * image.rowBytes + x;
    }
    std::vector<std::string> picture() {
        std::vector<std::string> rows;
        for (int y = 0; y < image.height; ++y) {
            std::string row;
            for (int x = 0; x < image.width; ++x)
                row += static_cast<char>(*at(x, y));
            rows.push_back(row);
        }
        return rows;
    }
};

const std::vector<std::string> kF = {"####", "#...", "###.", "#...", "#..."};

TEST(IplLayer, TakesOnlyDescriptionsItCanWorkOn) {
    Buffer good(kF, true);
    EXPECT_TRUE(kfm::ipl::isUsable(good.image));
    // Each expectation copies the good description and changes one thing, so a refusal points at
    // that change alone.
    auto changed = [&](auto change) {
        Image image = good.image;
        change(image);
        return kfm::ipl::isUsable(image);
    };
    EXPECT_FALSE(changed([](Image& i) { i.channels = 2; }));
    EXPECT_FALSE(changed([](Image& i) { i.bitsPerChannel = 4; }));
    // The comma operator sets both fields in one statement.
    EXPECT_FALSE(changed([](Image& i) { i.channels = 3, i.bitsPerChannel = 1; }));
    EXPECT_FALSE(changed([](Image& i) { i.width = 0; }));
    EXPECT_FALSE(changed([](Image& i) { i.height = -1; }));
    EXPECT_FALSE(changed([](Image& i) { i.width = kfm::ipl::kMaxSide + 1; }));
    // 3 bytes are fewer than the 4 pixels of a row.
    EXPECT_FALSE(changed([](Image& i) { i.rowBytes = 3; }));
    EXPECT_FALSE(changed([](Image& i) { i.data = nullptr; }));
    // Column 1 plus width 4 reaches column 5, past the 4 columns; {3, 4, 1, 1} below is the last
    // pixel and is usable.
    EXPECT_FALSE(changed([](Image& i) { i.roi = Rect{1, 1, 4, 1}; }));
    EXPECT_FALSE(changed([](Image& i) { i.roi = Rect{0, 0, 0, 1}; }));
    EXPECT_FALSE(changed([](Image& i) { i.roi = Rect{-1, 0, 1, 1}; }));
    EXPECT_TRUE(changed([](Image& i) { i.roi = Rect{3, 4, 1, 1}; }));
}

TEST(IplLayer, BothOrdersOfRowsGiveTheSamePictures) {
    const double turn[4][2] = {{5, 0}, {5, 4}, {0, 4}, {0, 0}};
    for (bool bottomUp : {false, true}) {
        Buffer source(kF, bottomUp);
        Buffer turned(std::vector<std::string>(4, "....."), bottomUp);
        ASSERT_EQ(kfm::ipl::warpPerspectiveQ(source.image, turned.image, turn, kfm::ipl::kNearest),
                  Status::Ok);
        EXPECT_EQ(turned.picture(), (std::vector<std::string>{"#####", "..#.#", "..#.#", "....#"}))
            << bottomUp;
        Buffer rotated(std::vector<std::string>(5, "...."), bottomUp);
        // The expected picture is kF turned half a turn, with each row reversed and the rows in
        // reverse order.
        ASSERT_EQ(kfm::ipl::rotate(source.image, rotated.image, 180, 3, 4, kfm::ipl::kNearest),
                  Status::Ok);
        EXPECT_EQ(rotated.picture(),
                  (std::vector<std::string>{"...#", "...#", ".###", "...#", "####"}))
            << bottomUp;
        Buffer spread({"...", ".d.", "..."}, bottomUp);
        Buffer out({"...", "...", "..."}, bottomUp);
        // With one column, two rows and anchor row 0, row y takes the maximum of rows y and y+1.
        // So 'd' in row 1 reaches row 0 but not row 2, in both storage orders.
        ASSERT_EQ(kfm::ipl::maxFilter(spread.image, out.image, {1, 2, 0, 0}), Status::Ok);
        EXPECT_EQ(out.picture(), (std::vector<std::string>{".d.", ".d.", "..."})) << bottomUp;
    }
}

TEST(IplLayer, OntoABackgroundTheColumnsOfEachRowCountFromTheTop) {
    const double turn[4][2] = {{5, 0}, {5, 4}, {0, 4}, {0, 0}};
    for (bool bottomUp : {false, true}) {
        Buffer source(kF, bottomUp);
        Buffer turned(std::vector<std::string>(4, "....."), bottomUp);
        // One entry per target row, filled by the call with the columns it wrote.
        std::vector<kfm::ipl::Columns> written(4);
        ASSERT_EQ(kfm::ipl::warpPerspectiveQOntoBackground(source.image, turned.image, turn,
                                                           kfm::ipl::kNearest, '.', written.data()),
                  Status::Ok);
        const std::vector<std::string> picture = turned.picture();
        EXPECT_EQ(picture, (std::vector<std::string>{"#####", "..#.#", "..#.#", "....#"}))
            << bottomUp;
        // Every pixel that is not background must lie in [first, last) of its row counted from the
        // top.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                if (picture[y][x] != '.') {
                    EXPECT_GE(x, written[y].first) << bottomUp << " row " << y;
                    EXPECT_LT(x, written[y].last) << bottomUp << " row " << y;
                }
        // Only the top row differs from the background: a blur given it as the bottom row, far
        // out of the top one's reach, would leave the picture blank.
        const std::string blank(100, '.');
        std::vector<std::string> line(40, blank);
        line[0] = std::string(100, 'd');
        Buffer spread(line, bottomUp);
        Buffer out(std::vector<std::string>(40, blank), bottomUp);
        std::vector<kfm::ipl::Columns> differing(40);
        // Only row 0 from the top is declared to differ; every other row is left as empty columns.
        differing[0] = {0, 100};
        // A 1×3 kernel with anchor row 1 averages rows y-1 to y+1. For row 0 the rows above repeat
        // it: ('d' 100 + 100 + '.' 46) / 3 = 82 = 'R'. Row 1 gives (100 + 46 + 46) / 3 = 64 = '@'.
        ASSERT_EQ(kfm::ipl::blurOntoBackground(spread.image, out.image, {1, 3, 0, 1}, '.',
                                               differing.data()),
                  Status::Ok);
        std::vector<std::string> blurred(40, blank);
        blurred[0] = std::string(100, 'R');
        blurred[1] = std::string(100, '@');
        EXPECT_EQ(out.picture(), blurred) << bottomUp;
    }
}

TEST(IplLayer, OntoABackgroundTakesOnlyOneChannelOfBytes) {
    Buffer source(kF, true);
    Buffer target(std::vector<std::string>(5, "...."), true);
    std::vector<kfm::ipl::Columns> rows(5);
    const double quad[4][2] = {{0, 0}, {4, 0}, {4, 5}, {0, 5}};
    const kfm::ipl::Kernel box{3, 3, 1, 1};
    // Each of these four calls has exactly one bad argument: no columns pointer, or a background
    // outside 0..255.
    EXPECT_EQ(kfm::ipl::warpPerspectiveQOntoBackground(source.image, target.image, quad,
                                                       kfm::ipl::kNearest, '.', nullptr),
              Status::BadArgument);
    EXPECT_EQ(kfm::ipl::warpPerspectiveQOntoBackground(source.image, target.image, quad,
                                                       kfm::ipl::kNearest, 256, rows.data()),
              Status::BadArgument);
    EXPECT_EQ(kfm::ipl::blurOntoBackground(source.image, target.image, box, '.', nullptr),
              Status::BadArgument);
    EXPECT_EQ(kfm::ipl::blurOntoBackground(source.image, target.image, box, -1, rows.data()),
              Status::BadArgument);
    // Three channels of four pixels need 12 bytes a row, within the 16-byte rows given here.
    std::vector<std::uint8_t> colours(16 * 5, '.');
    Image wide = source.image;
    wide.channels = 3;
    wide.rowBytes = 16;
    wide.data = colours.data();
    Image wideTarget = wide;
    // The copy gives the three-channel target bytes of its own.
    std::vector<std::uint8_t> moreColours(colours);
    wideTarget.data = moreColours.data();
    EXPECT_EQ(kfm::ipl::warpPerspectiveQOntoBackground(wide, wideTarget, quad, kfm::ipl::kNearest,
                                                       '.', rows.data()),
              Status::Unsupported);
    EXPECT_EQ(kfm::ipl::blurOntoBackground(wide, wideTarget, box, '.', rows.data()),
              Status::Unsupported);
}

TEST(IplLayer, RegionsOfInterestCountFromThePicturesTopLeft) {
    Buffer image({"abcd", "efgh", "ijkl"}, true);
    Image from = image.image;
    from.roi = Rect{0, 0, 2, 1}; // "ab"
    Image to = image.image;
    to.roi = Rect{2, 2, 2, 1}; // "kl"
    // The two pixels "ab" land reversed, as "ba", in the bottom row. Because the buffer is
    // bottom-up, this shows both regions count from the top.
    ASSERT_EQ(kfm::ipl::mirror(from, to, 1), Status::Ok);
    EXPECT_EQ(image.picture(), (std::vector<std::string>{"abcd", "efgh", "ijba"}));
    // Overlapping source and destination in one buffer: the source is read before it changes.
    Image left = image.image;
    left.roi = Rect{0, 0, 2, 3};
    Image shifted = image.image;
    shifted.roi = Rect{1, 0, 2, 3};
    // Each row's first two pixels are copied one column right. The result "aabd" rather than
    // "aaad" shows column 2 got the source's 'b', not the 'a' just written into column 1.
    ASSERT_EQ(kfm::ipl::resize(left, shifted, 1, 1, 1, 1, kfm::ipl::kNearest), Status::Ok);
    EXPECT_EQ(image.picture(), (std::vector<std::string>{"aabd", "eefh", "iija"}));
}

TEST(IplLayer, OneBitWorkAreasLeaveTheOtherBitsAlone) {
    // Ten pixels a row in a 4-byte row: bits 10 to 31 are padding, set here to catch a write.
    std::vector<std::uint8_t> bytes = {0xF0, 0x3F, 0xFF, 0xFF, 0x0F, 0x3F, 0xFF, 0xFF};
    Image image;
    image.channels = 1;
    image.bitsPerChannel = 1;
    image.width = 10;
    image.height = 2;
    image.rowBytes = 4;
    image.data = bytes.data();
    image.roi = Rect{2, 0, 4, 2};
    // Flipping pixels 2 to 5 turns 11110000 into 11001100 (0xCC) and 00001111 into 00110011
    // (0x33); the other bytes stay the same.
    ASSERT_EQ(kfm::ipl::bitwiseNot(image, image), Status::Ok);
    // Pixels 2..5 of both rows flip; pixels 0, 1, 6.. and the padding keep their bits.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xCC, 0x3F, 0xFF, 0xFF, 0x33, 0x3F, 0xFF, 0xFF}));
}

TEST(IplLayer, RefusesMismatchedLayoutsAndSizes) {
    Buffer a(kF, true);
    Buffer wide({"#####"}, true);
    Image bits = a.image;
    bits.bitsPerChannel = 1;
    // Sizes differ: 4×5 against 5×1. The next call differs only in bits per channel.
    EXPECT_EQ(kfm::ipl::mirror(a.image, wide.image, 1), Status::BadArgument);
    EXPECT_EQ(kfm::ipl::mirror(a.image, bits, 1), Status::BadArgument);
    // Anchor row 3 lies outside a kernel of 3 rows, whose anchors run from 0 to 2.
    EXPECT_EQ(kfm::ipl::blur(a.image, a.image, {3, 3, 1, 3}), Status::BadArgument);
    EXPECT_EQ(kfm::ipl::add(a.image, wide.image, a.image), Status::BadArgument);
    // One of the factors passed is 0.
    EXPECT_EQ(kfm::ipl::resize(a.image, wide.image, 1, 0, 1, 1, 0), Status::BadArgument);
    // None of the refused calls changed the bytes of `a`, which is also the destination of `add`.
    EXPECT_EQ(a.picture(), kF);
}

} // namespace
