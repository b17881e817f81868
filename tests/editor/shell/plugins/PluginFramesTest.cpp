// Frames to plug-in records and back, and where returned frames enter the list.

#include "PluginFrames.h"
#include "PaletteRender.h"
#include "PluginRecordFixtures.h"
#include "ScarceImages.h"

#include <gtest/gtest.h>

#include <climits>

using kfm::plugins::InsertReturnedFrame;
using kfm::plugins::MakePluginCopy;
using kfm::plugins::PackPluginFrame;
using kfm::plugins::ReturnedFrame;
using kfm::plugins::ReturnedFrameImages;
using kfm::plugins::UnpackPluginFrame;
using Status = ReturnedFrame::Status;

namespace {

struct Record {
    // Zero-initialised, so the destructor also runs on a record that PackPluginFrame refused or
    // never filled.
    PluginFrame frame{};
    // The buffers are freed when the record leaves scope, even when an ASSERT ends the test early.
    ~Record() { FreePluginFrameBuffers(&frame); }
};

const std::uint8_t* recordRow(const PluginFrame& f, int y) {
    // Row y starts bmWidthBytes * y bytes in. The stride is widened to size_t before the multiply.
    // Row 0 is the top row, as the packing test expects.
    return static_cast<const std::uint8_t*>(f.image.bmBits) +
           static_cast<std::size_t>(f.image.bmWidthBytes) * y;
}

const std::uint8_t* maskRow(const PluginFrame& f, int y) {
    return static_cast<const std::uint8_t*>(f.mask.bmBits) +
           static_cast<std::size_t>(f.mask.bmWidthBytes) * y;
}

} // namespace

TEST(PluginFramesTest, PackingTurnsRowsTopDownAndThePaletteToRedGreenBlue) {
    // Pixel value 1 + x + 3 * y puts 1, 2, 3 on the top row and 4, 5, 6 on the second, so a row
    // order turned upside down would show.
    const ScopedImage image(makeIndexedImage(3, 2, [](int x, int y) { return 1 + x + 3 * y; }));
    SetImageTransparent(static_cast<short>(image.get()), 4);
    Record r;
    ASSERT_TRUE(PackPluginFrame(image.get(), r.frame));
    EXPECT_EQ(r.frame.image.bmWidth, 3);
    EXPECT_EQ(r.frame.image.bmHeight, 2);
    EXPECT_EQ(r.frame.image.bmBitsPixel, 8);
    EXPECT_EQ(std::vector<int>(recordRow(r.frame, 0), recordRow(r.frame, 0) + 3),
              (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(std::vector<int>(recordRow(r.frame, 1), recordRow(r.frame, 1) + 3),
              (std::vector<int>{4, 5, 6}));
    ASSERT_NE(r.frame.palette, nullptr);
    // Entry 7's three channels hold different values, so a swap of red and blue would fail the
    // check.
    EXPECT_EQ(r.frame.palette[7].peRed, 7);
    EXPECT_EQ(r.frame.palette[7].peGreen, 248);
    EXPECT_EQ(r.frame.palette[7].peBlue, 3);
    EXPECT_EQ(r.frame.palette[7].peFlags, 0);
    EXPECT_EQ(r.frame.transparentIndex, 4);
    // Transparency by index travels as transparentIndex alone, with no mask buffer.
    EXPECT_EQ(r.frame.mask.bmBits, nullptr);
    EXPECT_EQ(r.frame.delay, 100);
    EXPECT_EQ(r.frame.disposal, 0);
    // A 24-bit image is no plug-in copy.
    const ScopedImage deep(makeTrueColourImage(2, 2, [](int, int) { return 0u; }));
    Record refused;
    // Only 8-bit images are packed; a 24-bit image is refused.
    EXPECT_FALSE(PackPluginFrame(deep.get(), refused.frame));
}

TEST(PluginFramesTest, TheCopyKeepsTheTransparentPixelsAtIndexZero) {
    // Left half transparent index 7, right half index 3.
    const ScopedImage source(makeIndexedImage(6, 4, [](int x, int) { return x < 3 ? 7 : 3; }));
    SetImageTransparent(static_cast<short>(source.get()), 7);
    const ScopedImage copy = MakePluginCopy(source.get());
    ASSERT_NE(copy.get(), 0);
    EXPECT_EQ(KPXbpp(copy.get()), 8);
    EXPECT_EQ(GetImageTransparentIndex(static_cast<short>(copy.get())), 0);
    // The transparent colour moves to palette entry 0, and every transparent pixel becomes index
    // 0.
    EXPECT_EQ(KPXGetColorFromPalette(copy.get(), 0), KPXGetColorFromPalette(source.get(), 7));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const int index = imageRowFromTop(copy.get(), y)[x];
            if (x < 3)
                EXPECT_EQ(index, 0);
            else
                EXPECT_EQ(KPXGetColorFromPalette(copy.get(), index),
                          KPXGetColorFromPalette(source.get(), 3));
        }
    Record r;
    ASSERT_TRUE(PackPluginFrame(copy.get(), r.frame));
    EXPECT_EQ(r.frame.transparentIndex, 0);
}

TEST(PluginFramesTest, AGradedTransparencyGoesAlongAsAnEightBitMask) {
    // The same transparency is given once as an 8-bit image and once as a 1-bit image. Both must
    // come out as an 8-bit mask.
    for (const int depth : {8, 1}) {
        SCOPED_TRACE(depth);
        const ScopedImage source(
            makeTrueColourImage(9, 3, [](int x, int y) { return 0x102030u * (x + y); }));
        // Transparency grows to the right on the top row only.
        const KpxHandle alpha = KPXCreateImage(9, 3, depth);
        for (int x = 0; x < 9; ++x) {
            std::uint8_t* row = imageRowFromTop(alpha, 0);
            if (depth == 8)
                row[x] = static_cast<std::uint8_t>(x * 30);
            else if (x >= 4)
                row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
        }
        ASSERT_TRUE(KPXSetImageTransparentEx(source.get(), alpha));
        const ScopedImage copy = MakePluginCopy(source.get());
        ASSERT_NE(copy.get(), 0);
        Record r;
        ASSERT_TRUE(PackPluginFrame(copy.get(), r.frame));
        ASSERT_EQ(r.frame.mask.bmBitsPixel, 8);
        for (int x = 0; x < 9; ++x) {
            // 8-bit values pass through unchanged, up to 240. Each set bit of the 1-bit image
            // becomes 255.
            const int expected = depth == 8 ? x * 30 : (x >= 4 ? 255 : 0);
            EXPECT_EQ(maskRow(r.frame, 0)[x], expected) << x;
            EXPECT_EQ(maskRow(r.frame, 2)[x], 0) << x;
        }
    }
}

TEST(PluginFramesTest, ReturnedPicturesAndTheirTransparency) {
    // 8 bits, index 5 transparent: transparent exactly where the pixels are 5.
    {
        OwnedRecord r(5, 3, 8, 0,
                      [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 7); });
        r.frame.transparentIndex = 5;
        ReturnedFrame out = UnpackPluginFrame(r.frame);
        ASSERT_EQ(out.status, Status::Ok);
        // Index transparency comes back as an 8-bit transparency image, and graded is set.
        EXPECT_TRUE(out.graded);
        const KpxHandle alpha = KPXGetImageTransparentImageEx(out.image.get());
        ASSERT_NE(alpha, 0);
        ASSERT_EQ(KPXbpp(alpha), 8);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                EXPECT_EQ(rgbAt(out.image.get(), x, y), r.colourAt(x, y));
                // In the returned transparency image 255 marks a transparent pixel and 0 an opaque
                // one.
                EXPECT_EQ(imageRowFromTop(alpha, y)[x], (x + y) % 7 == 5 ? 255 : 0);
            }
    }
    // 8 bits without a transparent index: an opaque transparency image all the same.
    {
        OwnedRecord r(4, 2, 8, 0, [](int, int) { return 5u; });
        ReturnedFrame out = UnpackPluginFrame(r.frame);
        ASSERT_EQ(out.status, Status::Ok);
        EXPECT_TRUE(out.graded);
        const KpxHandle alpha = KPXGetImageTransparentImageEx(out.image.get());
        ASSERT_NE(alpha, 0);
        // Without an index, the transparency image is still made, all 0.
        EXPECT_EQ(imageRowFromTop(alpha, 1)[3], 0);
    }
    // 24 bits without mask: rows top down, no transparency.
    {
        OwnedRecord r(3, 4, 24, 0, [](int x, int y) {
            return static_cast<std::uint32_t>(0x010203 * (x + 4 * y));
        });
        ReturnedFrame out = UnpackPluginFrame(r.frame);
        ASSERT_EQ(out.status, Status::Ok);
        // A 24-bit picture without a mask gives no transparency, and graded stays false.
        EXPECT_FALSE(out.graded);
        EXPECT_FALSE(KPXIsImageTransparent(out.image.get()));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(rgbAt(out.image.get(), x, y), r.colourAt(x, y));
    }
    // An 8-bit mask: 255 opaque, 0 transparent, in between graded.
    {
        OwnedRecord r(
            3, 2, 24, 8, [](int, int) { return 0x808080u; },
            [](int x, int y) { return y == 0 ? x * 100 : 255; });
        ReturnedFrame out = UnpackPluginFrame(r.frame);
        ASSERT_EQ(out.status, Status::Ok);
        EXPECT_TRUE(out.graded);
        const KpxHandle alpha = KPXGetImageTransparentImageEx(out.image.get());
        ASSERT_NE(alpha, 0);
        EXPECT_EQ(imageRowFromTop(alpha, 0)[0], 255);
        // The mask is inverted into transparency as 255 - mask: 100 becomes 155 and 200 becomes
        // 55.
        EXPECT_EQ(imageRowFromTop(alpha, 0)[1], 155);
        EXPECT_EQ(imageRowFromTop(alpha, 0)[2], 55);
        EXPECT_EQ(imageRowFromTop(alpha, 1)[2], 0);
    }
    // A 1-bit mask (1 opaque) is inverted into the transparency mask, rows top down.
    {
        OwnedRecord r(
            10, 2, 8, 1, [](int, int) { return 1u; },
            [](int x, int y) { return y == 0 && x >= 6 ? 0 : 1; });
        r.frame.transparentIndex = 1; // the mask wins over the index
        ReturnedFrame out = UnpackPluginFrame(r.frame);
        ASSERT_EQ(out.status, Status::Ok);
        EXPECT_TRUE(out.graded);
        // A 1-bit mask gives no 8-bit transparency image; it is returned as a 1-bit transparency
        // image instead.
        EXPECT_EQ(KPXGetImageTransparentImageEx(out.image.get()), 0);
        const ScopedImage mask(KPXGetImageTransparentImage(out.image.get()));
        ASSERT_NE(mask.get(), 0);
        ASSERT_EQ(KPXbpp(mask.get()), 1);
        for (int x = 0; x < 10; ++x) {
            // Mask 0 at x >= 6 on the top row becomes transparency bit 1 there. Everywhere else
            // the bit is 0.
            EXPECT_EQ(bitAt(mask.get(), x, 0), x >= 6 ? 1 : 0) << x;
            EXPECT_EQ(bitAt(mask.get(), x, 1), 0) << x;
        }
    }
    // A mask of another depth is ignored.
    {
        OwnedRecord r(
            4, 4, 24, 8, [](int, int) { return 0x123456u; }, [](int, int) { return 0; });
        r.frame.mask.bmBitsPixel = 4;
        ReturnedFrame out = UnpackPluginFrame(r.frame);
        ASSERT_EQ(out.status, Status::Ok);
        // Only masks of 1 or 8 bits are used, so a 4-bit mask leaves the picture opaque and graded
        // false.
        EXPECT_FALSE(out.graded);
        EXPECT_FALSE(KPXIsImageTransparent(out.image.get()));
    }
}

// Each kind of record becomes as many images as counted; when the library cannot make one of them
// the record is reported as such and leaves no image behind, rather than entering without its
// transparency or being taken for an unreadable record.
TEST(PluginFramesTest, ARecordsImagesAreCountedAndARecordWithoutThemIsNoFrame) {
    OwnedRecord trueColour(4, 4, 24, 0, [](int, int) { return 0x123456u; });
    OwnedRecord indexed(4, 4, 8, 0, [](int, int) { return 1u; });
    OwnedRecord oneBit(
        4, 4, 24, 1, [](int, int) { return 0u; }, [](int x, int) { return x & 1; });
    OwnedRecord eightBit(
        4, 4, 24, 8, [](int, int) { return 3u; }, [](int, int) { return 128; });
    const struct {
        const char* name;
        const OwnedRecord& record;
        int images;
    } cases[] = {
        {"24 bits", trueColour, 1},
        {"8 bits", indexed, 2},
        {"1-bit mask", oneBit, 2},
        {"8-bit mask", eightBit, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A 24-bit record without a mask needs only the picture. Every other kind also needs a
        // transparency image.
        EXPECT_EQ(ReturnedFrameImages(c.record.frame), c.images);
        for (int left = 0; left < c.images; ++left) {
            ScarceImages scarce(left);
            const ReturnedFrame out = UnpackPluginFrame(c.record.frame);
            // With fewer images left than counted, unpacking reports NoImage. The free count
            // afterwards is still `left`, so any image made on the way was given back.
            EXPECT_EQ(out.status, Status::NoImage) << left;
            EXPECT_EQ(out.image.get(), 0);
            EXPECT_EQ(KPXGetFreeImageCount(), left);
        }
        ScarceImages scarce(c.images);
        const ReturnedFrame out = UnpackPluginFrame(c.record.frame);
        EXPECT_EQ(out.status, Status::Ok);
        // Exactly enough images: the unpacking succeeds and uses every one.
        EXPECT_EQ(KPXGetFreeImageCount(), 0);
    }
}

TEST(PluginFramesTest, ARowLengthOfZeroIsComputed) {
    OwnedRecord r(
        5, 3, 24, 8, [](int x, int y) { return static_cast<std::uint32_t>(x * 40 + y); },
        [](int x, int) { return x == 4 ? 0 : 255; });
    // Zeroing both strides makes the reader compute them from the width and depth.
    r.frame.image.bmWidthBytes = 0;
    r.frame.mask.bmWidthBytes = 0;
    ReturnedFrame out = UnpackPluginFrame(r.frame);
    ASSERT_EQ(out.status, Status::Ok);
    // Rows of 16 bytes for the picture, 8 for the mask, as AllocPluginFrame made them.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(rgbAt(out.image.get(), x, y), static_cast<std::uint32_t>(x * 40 + y));
    const KpxHandle alpha = KPXGetImageTransparentImageEx(out.image.get());
    ASSERT_NE(alpha, 0);
    // Mask 0 at x == 4 becomes transparency 255, and the neighbouring mask 255 becomes 0. This
    // also checks the mask's computed stride.
    EXPECT_EQ(imageRowFromTop(alpha, 2)[4], 255);
    EXPECT_EQ(imageRowFromTop(alpha, 2)[3], 0);
}

// The place is held to what the GIF format and the canvas carry before the editor adds a size
// to it or saves it.
TEST(PluginFramesTest, DelayDisposalAndPlaceAreKeptInTheirRanges) {
    const struct {
        int delay, disposal, left, top;
        // Delay is held to 0 to 65535. A disposal outside 0 to 3 becomes 0. Left and top are held
        // to -32767 to 32767, so INT_MIN and -40000 both give -32767, not -32768.
        int expectedDelay, expectedDisposal, expectedLeft, expectedTop;
    } cases[] = {
        {100, 2, -7, 9, 100, 2, -7, 9},
        {100000, 7, 32767, -32767, 65535, 0, 32767, -32767},
        {-5, -1, 40000, -40000, 0, 0, 32767, -32767},
        {65535, 3, 0, 0, 65535, 3, 0, 0},
        {0, 4, INT_MIN, INT_MAX, 0, 0, -32767, 32767},
        {INT_MAX, INT_MIN, INT_MAX, INT_MIN, 65535, 0, 32767, -32767},
    };
    for (const auto& c : cases) {
        OwnedRecord r(2, 2, 24, 0, [](int, int) { return 0u; });
        r.frame.delay = c.delay;
        r.frame.disposal = c.disposal;
        r.frame.left = c.left;
        r.frame.top = c.top;
        const ReturnedFrame out = UnpackPluginFrame(r.frame);
        EXPECT_EQ(out.delay, c.expectedDelay) << c.delay;
        EXPECT_EQ(out.disposal, c.expectedDisposal) << c.disposal;
        EXPECT_EQ(out.left, c.expectedLeft) << c.left;
        EXPECT_EQ(out.top, c.expectedTop) << c.top;
    }
}

TEST(PluginFramesTest, RecordsThatCannotBeReadSafelyAreRefused) {
    const struct {
        const char* what;
        std::function<void(PluginFrame&)> spoil;
        Status status;
    } cases[] = {
        {"16 bits", [](PluginFrame& f) { f.image.bmBitsPixel = 16; }, Status::UnsupportedDepth},
        {"32 bits", [](PluginFrame& f) { f.image.bmBitsPixel = 32; }, Status::UnsupportedDepth},
        {"width 0", [](PluginFrame& f) { f.image.bmWidth = 0; }, Status::Unreadable},
        {"height 40000", [](PluginFrame& f) { f.image.bmHeight = 40000; }, Status::Unreadable},
        {"negative width", [](PluginFrame& f) { f.image.bmWidth = -4; }, Status::Unreadable},
        {"no pixels", [](PluginFrame& f) { std::free(f.image.bmBits), f.image.bmBits = nullptr; },
         Status::Unreadable},
        {"rows shorter than the pixels", [](PluginFrame& f) { f.image.bmWidthBytes = 3; },
         Status::Unreadable},
        {"negative row length", [](PluginFrame& f) { f.image.bmWidthBytes = -8; },
         Status::Unreadable},
        {"8 bits without palette",
         [](PluginFrame& f) { std::free(f.palette), f.palette = nullptr; }, Status::Unreadable},
        {"mask rows too short", [](PluginFrame& f) { f.mask.bmWidthBytes = 1; },
         Status::Unreadable},
        {"mask smaller than the picture", [](PluginFrame& f) { f.mask.bmHeight = 2; },
         Status::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages one field of an otherwise readable 4 by 4 record with an 8-bit palette
        // picture and an 8-bit mask.
        OwnedRecord r(
            4, 4, 8, 8, [](int, int) { return 0u; }, [](int, int) { return 255; });
        c.spoil(r.frame);
        const ReturnedFrame out = UnpackPluginFrame(r.frame);
        EXPECT_EQ(out.status, c.status);
        EXPECT_EQ(out.image.get(), 0);
    }
}

TEST(PluginFramesTest, ReturnedFramesGoAfterTheNodeBeforeThePlaceholderOrAtTheEnd) {
    const struct {
        int realFrames;
        int position;
        int index;
    } cases[] = {
        {3, 1, 2},
        {3, 0, 1},
        {3, 2, 3},
        // The placeholder's position, or beyond the list: before the placeholder.
        {3, 3, 3},
        {3, 9, 3},
        {3, -1, 3},
        {0, 0, 0},
        {0, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.realFrames << " frames, position " << c.position);
        // The extra element is the placeholder at the end, the frame without an image. Every flag
        // starts at 1 so the test can see that the insertion clears it on all other frames.
        FrameList frames(static_cast<std::size_t>(c.realFrames + 1));
        for (CObjFrame& f : frames)
            f.selected = f.current = 1;
        ReturnedFrame returned;
        returned.status = Status::Ok;
        returned.image.reset(KPXCreateImage(2, 2, 24));
        returned.width = returned.height = 2;
        returned.delay = 35;
        returned.disposal = 2;
        returned.graded = true;
        // The returned value is the index of the new frame, which the loop below checks.
        EXPECT_EQ(InsertReturnedFrame(frames, c.position, std::move(returned)), c.index);
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(c.realFrames + 2));
        int index = 0;
        for (const CObjFrame& f : frames) {
            EXPECT_EQ(f.selected, index == c.index ? 1 : 0) << index;
            EXPECT_EQ(f.current, index == c.index ? 1 : 0) << index;
            ++index;
        }
        const CObjFrame& inserted = *std::next(frames.begin(), c.index);
        EXPECT_NE(inserted.GetImage(), 0);
        EXPECT_EQ(inserted.delay, 35);
        EXPECT_EQ(inserted.disposal, 2);
        // A graded returned frame sets softAlpha on the new frame, and its delay, disposal and
        // width are copied over.
        EXPECT_EQ(inserted.softAlpha, 1);
        EXPECT_EQ(inserted.width, 2);
        // The placeholder stays last and still has no image.
        EXPECT_EQ(frames.back().GetImage(), 0);
    }
}
