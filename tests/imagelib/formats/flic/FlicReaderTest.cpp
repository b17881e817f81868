// The exported FLIC reader on files written by the tests: opening, stepping through the frames
// and round the ring frame, prefix chunks, rewinding, and filling 8-bit images.

#include <gtest/gtest.h>

#include "FlicStreamSupport.h"
#include "FlicTestFiles.h"
#include "TestSupport.h"

using flic_test::Bytes;
using flic_test::OpenFlic;

namespace {

// Each test writes its files under dir, and gtest builds a fresh fixture object for every test, so
// no test sees another's files.
class FlicReaderTest : public ::testing::Test {
protected:
    // The bytes go into dir under name and the path comes back; a failed write is only a non-fatal
    // expectation, so the test goes on to open the path. A test that needs several files open at
    // once passes a different name for each, so a later write does not replace an earlier file.
    std::string write(const Bytes& bytes, const std::string& name = "anim.flc") {
        const std::string path = dir.file(name);
        EXPECT_TRUE(kfm::test::writeFileBytes(path, bytes));
        return path;
    }

    kfm::test::TempDir dir;
};

// Pictures of 5 x 3 where picture k is all k + 1, each with its own palette.
std::vector<flic_test::Picture> numberedPictures(int count) {
    std::vector<flic_test::Picture> pictures;
    for (int k = 0; k < count; ++k) {
        // 5 x 3 gives 15 indices, each set to k + 1, so every picture can be told apart by any one
        // pixel.
        flic_test::Picture p{Bytes(15, static_cast<std::uint8_t>(k + 1)), {}};
        // Each picture sets the red of its own entry k + 1 to 40 * (k + 1): picture 0 puts 40 at
        // entry 1 and picture 2 puts 120 at entry 3. No two palettes match, so every frame carries
        // colours of its own; the palette checks at the end of this file rely on these numbers.
        p.palette[(k + 1) * 3] = static_cast<std::uint8_t>(40 * (k + 1));
        pictures.push_back(p);
    }
    return pictures;
}

} // namespace

TEST_F(FlicReaderTest, FramesRunOneToNThenTheRingFrameLeadsBackToTheSecond) {
    // Both header magics must give the same frame order and pictures.
    for (const std::uint16_t magic : {std::uint16_t{0xAF11}, std::uint16_t{0xAF12}}) {
        SCOPED_TRACE(magic);
        const auto pictures = numberedPictures(3);
        OpenFlic flic(
            write(flic_test::animation({.magic = magic, .width = 5, .height = 3}, pictures)));
        ASSERT_EQ(flic.result(), 0);
        EXPECT_EQ(flic->frameCount, 3);
        EXPECT_EQ(flic->currentFrame, 0);
        // A palette already counts as changed right after the open, before any frame is read.
        EXPECT_EQ(flic->paletteChanged, 1);
        // Seven steps go round three frames more than twice. currentFrame counts from 1 (0 means
        // nothing read yet), so step k shows pictures[k - 1]; after frame 3 the ring frame brings
        // picture 1 back as frame 1.
        const int expected[] = {1, 2, 3, 1, 2, 3, 1};
        for (const int k : expected) {
            ASSERT_EQ(FLICStreamGetNextFrame(flic.get()), 0);
            EXPECT_EQ(flic->currentFrame, k);
            EXPECT_EQ(flic->paletteChanged, 1); // every picture has a palette of its own
            const auto picture = flic_test::currentPicture(flic.get());
            EXPECT_EQ(picture.indices, pictures[k - 1].pixels);
            EXPECT_EQ(picture.palette, pictures[k - 1].palette);
        }
    }
}

TEST_F(FlicReaderTest, WithoutARingFrameTheFrameAfterTheLastIsMissing) {
    const Bytes pixels(15, 4);
    OpenFlic flic(
        write(flic_test::file({.frames = 1, .width = 5, .height = 3},
                              {flic_test::frameChunk({flic_test::byteRun(pixels, 5, 3)})})));
    ASSERT_EQ(flic.result(), 0);
    EXPECT_EQ(FLICStreamGetNextFrame(flic.get()), 0);
    // The only frame holds a byte run and no colour chunk, so the palette is not marked as
    // changed.
    EXPECT_EQ(flic->paletteChanged, 0);
    // With no ring frame, stepping past the last frame returns 1; a null reader returns -1
    // instead.
    EXPECT_EQ(FLICStreamGetNextFrame(flic.get()), 1);
    EXPECT_EQ(FLICStreamGetNextFrame(nullptr), -1);
}

TEST_F(FlicReaderTest, PrefixChunksAreSteppedOver) {
    const Bytes pixels(15, 6);
    // A chunk of type 0xF100 holding a sub-chunk of type 3 comes before the real frame; the reader
    // must skip it by its stated size and still show the frame after it.
    const Bytes prefix = flic_test::frameChunk({flic_test::subChunk(3, {1, 2})}, 0xF100);
    OpenFlic flic(write(
        flic_test::file({.frames = 1, .width = 5, .height = 3},
                        {prefix, flic_test::frameChunk({flic_test::byteRun(pixels, 5, 3)})})));
    ASSERT_EQ(flic.result(), 0);
    ASSERT_EQ(FLICStreamGetNextFrame(flic.get()), 0);
    EXPECT_EQ(flic_test::currentPicture(flic.get()).indices, pixels);

    // A prefix chunk claiming no size would be found again and again.
    const Bytes empty = flic_test::frameChunk({}, 0xF100, 0);
    // A prefix chunk of size 0 followed by an empty frame must end in a failed step (1) rather
    // than a loop on the same chunk.
    OpenFlic stuck(
        write(flic_test::file({.width = 5, .height = 3}, {empty, flic_test::frameChunk({})}),
              "stuck.flc"));
    // The open still succeeds; only the step reports the fault.
    ASSERT_EQ(stuck.result(), 0);
    EXPECT_EQ(FLICStreamGetNextFrame(stuck.get()), 1);
    // So would a frame chunk: it is refused rather than shown forever.
    OpenFlic zero(
        write(flic_test::file({.width = 5, .height = 3}, {flic_test::frameChunk({}, 0xF1FA, 0)}),
              "zero.flc"));
    // A frame chunk of size 0 fails the step in the same way.
    EXPECT_EQ(FLICStreamGetNextFrame(zero.get()), 1);
    // Any other chunk type where a frame should be.
    OpenFlic other(
        write(flic_test::file({.width = 5, .height = 3}, {flic_test::frameChunk({}, 0x1234)}),
              "other.flc"));
    // An unknown chunk type where a frame should start also fails the step.
    EXPECT_EQ(FLICStreamGetNextFrame(other.get()), 1);
}

// The open returns 0 only for a usable header, and only then is the reader non-null. Bad sizes,
// magic or length give 1, a depth other than 8 gives 2, and sizes past the library's limits give
// -1.
TEST_F(FlicReaderTest, OpeningReportsWhatIsWrongWithTheFile) {
    struct Case {
        const char* name;
        Bytes bytes;
        int result;
    } cases[] = {
        {"short", Bytes(100, 0), 1},
        {"magic", flic_test::header({.magic = 0x1234}), 1},
        {"depth", flic_test::header({.depth = 24}), 2},
        {"no width", flic_test::header({.width = 0}), 1},
        {"no height", flic_test::header({.height = 0}), 1},
        // 40000 x 4 is more than the library's images hold.
        {"too wide", flic_test::header({.width = 40000}), -1},
        // 4096 x 4096 from 128 bytes: no data could draw such a picture.
        {"too large for its data", flic_test::header({.width = 4096, .height = 4096}), -1},
        {"header only", flic_test::header({}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenFlic flic(write(c.bytes, std::string(c.name) + ".fli"));
        EXPECT_EQ(flic.result(), c.result);
        EXPECT_EQ(flic.get() != nullptr, c.result == 0);
    }
    OpenFlic missing(dir.file("missing.fli"));
    EXPECT_EQ(missing.result(), -1);
    EXPECT_EQ(FLICFileOpen(nullptr, dir.file("x").c_str()), -1);
    // The reader starts as a non-null dummy pointer so that the check below proves a failed open
    // sets it to null.
    KpxFlicReader* reader = reinterpret_cast<KpxFlicReader*>(1);
    EXPECT_EQ(FLICFileOpen(&reader, nullptr), -1);
    EXPECT_EQ(reader, nullptr);
    // Releasing a null reader is accepted and returns 0.
    EXPECT_EQ(FLICFileRelease(nullptr), 0);
}

// The size a header states is told also where the open refuses the picture for it, so that the
// editor can name it; a header the open refuses for what it is tells nothing.
TEST_F(FlicReaderTest, TheStatedSizeIsToldWhereTheOpenRefusesThePicture) {
    struct Case {
        const char* name;
        Bytes bytes;
        int result;
        std::uint16_t width, height;
    } const cases[] = {
        {"huge", flic_test::header({.width = 40000, .height = 40000}), 1, 40000, 40000},
        {"too wide", flic_test::header({.magic = 0xAF11, .width = 33000, .height = 100}), 1, 33000,
         100},
        {"too large for its data", flic_test::header({.width = 4096, .height = 4096}), 1, 4096,
         4096},
        {"header only", flic_test::header({}), 1, 8, 4},
        {"short", Bytes(100, 0), 0, 0, 0},
        {"magic", flic_test::header({.magic = 0x1234}), 0, 0, 0},
        {"depth", flic_test::header({.depth = 24}), 0, 0, 0},
        {"no width", flic_test::header({.width = 0}), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint16_t width = 0;
        std::uint16_t height = 0;
        // GetSize returns 1 and fills in width and height even for sizes the open refuses with -1.
        // A header refused for what it is returns 0 and leaves both at 0.
        EXPECT_EQ(
            FLICFileGetSize(write(c.bytes, std::string(c.name) + ".flc").c_str(), &width, &height),
            c.result);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    std::uint16_t side = 0;
    EXPECT_EQ(FLICFileGetSize(dir.file("missing.flc").c_str(), &side, &side), 0);
    EXPECT_EQ(FLICFileGetSize(nullptr, &side, &side), 0);
    // A null width pointer gives 0, and the height is not written either: side stays 0.
    EXPECT_EQ(FLICFileGetSize(write(flic_test::header({}), "null.flc").c_str(), nullptr, &side), 0);
    EXPECT_EQ(side, 0);
}

TEST_F(FlicReaderTest, HeaderValuesReachTheReader) {
    OpenFlic fli(write(
        flic_test::header({.magic = 0xAF11, .frames = 9, .width = 7, .height = 2, .speed = 5}),
        "speed.fli"));
    ASSERT_EQ(fli.result(), 0);
    // A stated speed of 5 comes out as a delay of 71, and the stated count of 9 frames is taken as
    // given even though the file holds none.
    EXPECT_EQ(fli->delay, 71u);
    EXPECT_EQ(fli->frameCount, 9);
    EXPECT_EQ(fli->width, 7);
    EXPECT_EQ(fli->height, 2);
    OpenFlic still(write(flic_test::header({.magic = 0xAF11, .speed = 0}), "still.fli"));
    // A speed of 0 gives a delay of 20.
    EXPECT_EQ(still->delay, 20u);
}

TEST_F(FlicReaderTest, AFrameCutShortByTheFileEndKeepsWhatItHeld) {
    Bytes pixels(15, 3);
    Bytes bytes = flic_test::file({.width = 5, .height = 3},
                                  {flic_test::frameChunk({flic_test::subChunk(16, pixels)})});
    // Cutting 6 bytes from the file's end removes the last 6 of the 15 pixel bytes in the only
    // chunk, type 16.
    bytes.resize(bytes.size() - 6);
    OpenFlic flic(write(bytes));
    ASSERT_EQ(FLICStreamGetNextFrame(flic.get()), 0);
    // The step still succeeds; the six lost pixels read as 0, and the next step fails with 1.
    std::fill(pixels.end() - 6, pixels.end(), 0);
    EXPECT_EQ(flic_test::currentPicture(flic.get()).indices, pixels);
    EXPECT_EQ(FLICStreamGetNextFrame(flic.get()), 1);
}

TEST_F(FlicReaderTest, RewindingStartsAgainAtTheFirstFrameAndKeepsThePicture) {
    const auto pictures = numberedPictures(3);
    OpenFlic flic(write(flic_test::animation({.width = 5, .height = 3}, pictures)));
    for (int i = 0; i < 2; ++i)
        FLICStreamGetNextFrame(flic.get());
    // After two steps picture 2 is shown; the rewind sets the count back to 0 and marks the
    // palette as changed, but keeps that picture until the next step shows frame 1.
    EXPECT_EQ(FLICStreamSetCurFrame(flic.get()), 0);
    EXPECT_EQ(flic->currentFrame, 0);
    EXPECT_EQ(flic->paletteChanged, 1);
    EXPECT_EQ(flic_test::currentPicture(flic.get()).indices, pictures[1].pixels);
    ASSERT_EQ(FLICStreamGetNextFrame(flic.get()), 0);
    EXPECT_EQ(flic->currentFrame, 1);
    EXPECT_EQ(flic_test::currentPicture(flic.get()).indices, pictures[0].pixels);
    // A null reader is accepted here and gives 0.
    EXPECT_EQ(FLICStreamSetCurFrame(nullptr), 0);
}

TEST_F(FlicReaderTest, FillingNeedsAnEightBitImageOfTheSameSize) {
    const auto pictures = numberedPictures(2);
    OpenFlic flic(write(flic_test::animation({.width = 5, .height = 3}, pictures)));
    ASSERT_EQ(FLICStreamGetNextFrame(flic.get()), 0);
    struct Case {
        int w, h, depth;
    } refused[] = {{5, 3, 16}, {5, 3, 24}, {5, 3, 4}, {6, 3, 8}, {5, 2, 8}};
    for (const Case& c : refused) {
        const KpxHandle image = KPXCreateImage(c.w, c.h, c.depth);
        ASSERT_NE(image, 0);
        const std::vector<std::uint8_t> before(KPXGetBits(image),
                                               KPXGetBits(image) + KPXSizeImage(image));
        // Each refusal returns -1 and leaves every byte of the image as it was.
        EXPECT_EQ(FLICStreamFillImage8(flic.get(), image, 0), -1);
        EXPECT_EQ(
            std::vector<std::uint8_t>(KPXGetBits(image), KPXGetBits(image) + KPXSizeImage(image)),
            before);
        KPXDeleteImage(image);
    }
    EXPECT_EQ(FLICStreamFillImage8(flic.get(), 0, 0), -1);
    // A null image handle or a null reader is refused with -1 in the same way.
    EXPECT_EQ(FLICStreamFillImage8(nullptr, 1, 0), -1);
}

TEST_F(FlicReaderTest, ThePaletteCanBeLeftAloneWhenTheFrameKeptIt) {
    auto pictures = numberedPictures(3);
    // The second frame's palette now equals the first's, so that frame carries no colour chunk.
    pictures[1].palette = pictures[0].palette; // the second frame carries no colours
    OpenFlic flic(write(flic_test::animation({.width = 5, .height = 3}, pictures)));
    const KpxHandle image = KPXCreateImage(5, 3, 8);
    ASSERT_EQ(FLICStreamGetNextFrame(flic.get()), 0);
    ASSERT_EQ(FLICStreamGetNextFrame(flic.get()), 0);
    EXPECT_EQ(flic->paletteChanged, 0);
    KPXSetColorToPalette(image, 1, RGB(1, 2, 3));
    // With 1 as the last argument and no changed palette, only the indices are copied, so entry 1
    // keeps the colour set above.
    EXPECT_EQ(FLICStreamFillImage8(flic.get(), image, 1), 0);
    EXPECT_EQ(KPXGetColorFromPalette(image, 1), RGB(1, 2, 3));
    EXPECT_EQ(flic_test::pictureOf(image).indices, pictures[1].pixels);
    // With 0 the palette is copied anyway: entry 1 gets red 40 from the first picture, which the
    // second frame kept.
    EXPECT_EQ(FLICStreamFillImage8(flic.get(), image, 0), 0);
    EXPECT_EQ(KPXGetColorFromPalette(image, 1), RGB(40, 0, 0));
    ASSERT_EQ(FLICStreamGetNextFrame(flic.get()), 0);
    EXPECT_EQ(flic->paletteChanged, 1);
    // Frame 3 changed the palette, so even with 1 it is copied: entry 3 has red 40 * 3 = 120.
    EXPECT_EQ(FLICStreamFillImage8(flic.get(), image, 1), 0);
    EXPECT_EQ(KPXGetColorFromPalette(image, 3), RGB(120, 0, 0));
    KPXDeleteImage(image);
}
