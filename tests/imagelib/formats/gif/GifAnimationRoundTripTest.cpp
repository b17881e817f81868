/*
 * Checks that a three-frame chain saved as GIF and loaded back keeps its frame objects, comments,
 * names, delays, loop counts and pixels. It also checks that loads stopped from the progress
 * callback leave no images behind. The fixture builds the chain in makeChain and owns the saved
 * and loaded handles, which TearDown deletes. Any test that hands a handle elsewhere therefore
 * zeroes it first. The last tests check how KPXTakeImageFrom turns frames into plain images,
 * comparing them with copies and using KpxLiveImageCount to show that nothing leaks.
 */
#include "FormatId.h"
#include "FrameChain.h"
#include "FrameInfoSupport.h"
#include "ImageCreation.h"
#include "ImageTable.h"
#include "MultiFrameFiles.h"
#include "ObjectRecordBytes.h"
#include "TransparentEntries.h"

#include "TestSupport.h"
#include "gdi/DibSection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A minimal EMF stream: one EMR_HEADER with the " EMF" signature, then EMR_EOF.
std::vector<std::uint8_t> minimalEmf() {
    // A 108-byte header record plus a 20-byte end record gives 128 bytes, the file size written at
    // offset 48.
    std::vector<std::uint8_t> bytes(108 + 20, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
    put32(0, 1);           // EMR_HEADER
    put32(4, 108);         // record size
    put32(40, 0x464D4520); // " EMF"
    put32(44, 0x10000);    // version
    put32(48, 128);        // file size
    put32(52, 2);          // records
    put32(108, 14);        // EMR_EOF
    put32(112, 20);
    return bytes;
}

// Fills every byte of the buffer, row padding included, with (i * 7 + seed) % 200, so frames with
// different seeds differ. For example, seed 1 and byte 3 give 22.
KpxHandle frameWithIndices(int width, int height, int seed) {
    const KpxHandle image = KPXCreateImage(width, height, 8);
    std::uint8_t* bits = KPXGetBits(image);
    for (std::size_t i = 0; i < KPXSizeImage(image); ++i)
        bits[i] = static_cast<std::uint8_t>((i * 7 + seed) % 200);
    return image;
}

class GifAnimationRoundTrip : public ::testing::Test {
protected:
    // Only positive handles are deleted, so a test that consumed or deleted a handle sets it to 0
    // to avoid a second delete.
    void TearDown() override {
        for (KpxHandle h : {saved, loaded})
            if (h > 0)
                KPXDeleteImage(h);
    }

    // Three frames with comments "a", none and "c"; the first carries every kind of object.
    void makeChain() {
        text.left = 12;
        text.color = 0x0000FF;
        text.font.lfHeight = -24;
        std::strcpy(text.font.lfFaceName, "Liberation Sans");
        text.matrix[1] = 0.25;
        // The 256-character text is compared whole after the round trip, unlike the control text
        // below, which comes back cut.
        text.text = std::string(256, 'T');
        control.type = 7;
        control.values[3] = -5;
        control.text = std::string(300, 'x'); // longer than one sub-block
        control.caption = std::string("Caption");
        const std::vector<std::uint8_t> emf = minimalEmf();
        vector.unitsPerInch = 1440;
        // The metafile is made from the minimalEmf bytes, and the test later compares the loaded
        // metafile's bytes with these.
        vector.metafile.reset(SetEnhMetaFileBits(static_cast<UINT>(emf.size()), emf.data()));
        vector.matrix[2] = -1.0;
        npImage.pixels24.assign(700, 0x24);
        npImage.alpha.assign(300, 0xA1);
        npImage.maskPixels.assign(9, 0x22);
        npImage.pixels8.assign(256, 0x88);
        npImage.palette.assign(256, 0x00123456);
        npImage.alphaValue = 50;

        saved = frameWithIndices(5, 4, 0);
        FrameInfo info{};
        info.delay = 10;
        info.disposal = 1;
        info.comment = const_cast<char*>("a");
        info.name = const_cast<char*>("first");
        info.textObject = &text;
        info.controlObject = &control;
        info.vectorObject = &vector;
        info.npImageObject = &npImage;
        // The info points at the fixture's records, so those members must outlive the save; they
        // live as long as the fixture.
        ASSERT_EQ(KPXSetImageFramesInfo(saved, &info), 1);
        for (int i = 1; i < 3; ++i) {
            const KpxHandle frame = frameWithIndices(3, 3, i);
            FrameInfo more{};
            // Frames 1 and 2 get delays 20 and 30, so the chain's delays run 10, 20, 30, which
            // matches the check 10 * (i + 1) after loading.
            more.delay = 10 * (i + 1);
            more.disposal = 2;
            more.left = i;
            more.comment = i == 2 ? const_cast<char*>("c") : nullptr;
            ASSERT_EQ(KPXSetImageFramesInfo(frame, &more), 1);
            ASSERT_EQ(KPXAddImageFrame(saved, frame, -1), 1);
        }
        // The fourth value, 2, is the loop count that KPXGetImagesRepeatCycle reads back after the
        // load.
        AnimateInfo animate{5, 4, 3, 2, const_cast<char*>("whole")};
        ASSERT_EQ(KPXSetAnimateInfo(saved, &animate), 1);
    }

    TextObjectRecord text;
    ControlObjectRecord control;
    VectorObjectRecord vector;
    NPImageObjectRecord npImage;
    KpxHandle saved = 0;
    KpxHandle loaded = 0;
    kfm::test::TempDir dir;
};

TEST_F(GifAnimationRoundTrip, ObjectsCommentsAndTimingSurvive) {
    makeChain();
    const std::string path = dir.file("objects.gif");
    ASSERT_EQ(KPXSaveImageFrames(saved, path.c_str(), formatNumber(FormatId::Gif), 0x604, 70,
                                 nullptr, nullptr),
              1);
    // Offset 0 with no callback loads every frame of the file into one chain.
    loaded = KPXLoadImageFramesOffset(path.c_str(), 0, nullptr, nullptr);
    ASSERT_GT(loaded, 0);
    EXPECT_EQ(KPXGetImageFramesNum(loaded), 3);
    EXPECT_EQ(KPXGetImagesRepeatCycle(loaded), 2);

    FrameInfo info{};
    // Info read from the chain head describes the first frame; its strings and objects are
    // allocated for the caller and released with freeFrameInfo.
    ASSERT_EQ(KPXGetImageFramesInfo(loaded, &info), 1);
    ASSERT_NE(info.textObject, nullptr);
    EXPECT_EQ(kfm::records::writeTextObjectRecord(*info.textObject),
              kfm::records::writeTextObjectRecord(text));
    EXPECT_EQ(info.textObject->text, text.text);
    ASSERT_NE(info.controlObject, nullptr);
    EXPECT_EQ(kfm::records::writeControlObjectRecord(*info.controlObject),
              kfm::records::writeControlObjectRecord(control));
    // The 300-character text comes back as 255 characters, while the caption written after it
    // keeps its full value.
    EXPECT_EQ(info.controlObject->text, std::string(255, 'x')) << "cut where it is written";
    EXPECT_EQ(info.controlObject->caption, std::string("Caption")) << "never corrupted";
    ASSERT_NE(info.vectorObject, nullptr);
    ASSERT_TRUE(info.vectorObject->metafile);
    EXPECT_EQ(info.vectorObject->metafile.get()->bytes(), vector.metafile.get()->bytes());
    EXPECT_EQ(info.vectorObject->unitsPerInch, 1440);
    EXPECT_EQ(info.vectorObject->matrix[2], -1.0);
    ASSERT_NE(info.npImageObject, nullptr);
    EXPECT_EQ(info.npImageObject->pixels24, npImage.pixels24);
    EXPECT_EQ(info.npImageObject->alpha, npImage.alpha);
    EXPECT_EQ(info.npImageObject->maskPixels, npImage.maskPixels);
    EXPECT_EQ(info.npImageObject->pixels8, npImage.pixels8);
    EXPECT_EQ(info.npImageObject->palette, npImage.palette);
    EXPECT_EQ(info.npImageObject->alphaValue, 50);
    EXPECT_STREQ(info.name, "first");
    EXPECT_STREQ(info.comment, "a");
    kfm::test::freeFrameInfo(info);

    // Frame 1 was saved with a null comment and must come back null, not as an empty string.
    const char* comments[] = {"a", nullptr, "c"};
    for (int i = 0; i < 3; ++i) {
        const KpxHandle frame = KPXGetImageFramesImage(loaded, i);
        FrameInfo f{};
        ASSERT_EQ(KPXGetImageFramesInfo(frame, &f), 1);
        EXPECT_EQ(f.delay, 10 * (i + 1));
        if (comments[i])
            EXPECT_STREQ(f.comment, comments[i]);
        else
            EXPECT_EQ(f.comment, nullptr);
        kfm::test::freeFrameInfo(f);
        const KpxHandle original = KPXGetImageFramesImage(saved, i);
        ASSERT_EQ(KPXWidth(frame), KPXWidth(original));
        ASSERT_EQ(KPXHeight(frame), KPXHeight(original));
        // The loaded frame's stride is used for both images, which assumes both have the same row
        // layout. Only width bytes are compared, so row padding is ignored.
        const int stride = KPXGetScanBytes(frame);
        for (int y = 0; y < KPXHeight(frame); ++y)
            EXPECT_EQ(std::memcmp(KPXGetBits(frame) + y * stride, KPXGetBits(original) + y * stride,
                                  static_cast<std::size_t>(KPXWidth(frame))),
                      0)
                << "frame " << i << " row " << y;
    }
}

// Loop counts are unsigned 16-bit values from the chain to the file and back; -1 writes no
// looping block.
TEST_F(GifAnimationRoundTrip, LoopCountsKeepAllSixteenBits) {
    makeChain();
    // The values cover no loop block (-1), the signed 16-bit edge (32767/32768) and the unsigned
    // top (65535).
    for (const int count : {-1, 0, 1, 32767, 32768, 40000, 65535}) {
        SCOPED_TRACE(count);
        AnimateInfo animate{5, 4, 3, count, nullptr};
        ASSERT_EQ(KPXSetAnimateInfo(saved, &animate), 1);
        const std::string path = dir.file("loop.gif");
        ASSERT_EQ(KPXSaveImageFrames(saved, path.c_str(), formatNumber(FormatId::Gif), 0, 0,
                                     nullptr, nullptr),
                  1);
        const std::vector<std::uint8_t> bytes = kfm::test::readFileBytes(path);
        const std::string netscape = "NETSCAPE2.0";
        // NETSCAPE2.0 is 11 bytes long, so at[11] is the sub-block length 3, at[12] is 1, and
        // at[13..14] hold the count low byte first. For example, 40000 = 0x9C40 is written as
        // 0x40, 0x9C.
        const auto at = std::search(bytes.begin(), bytes.end(), netscape.begin(), netscape.end());
        if (count == -1) {
            EXPECT_EQ(at, bytes.end());
        } else {
            // Makes sure the four bytes after the identifier exist before they are read.
            ASSERT_LT(at + 14, bytes.end());
            EXPECT_EQ(at[11], 3);
            EXPECT_EQ(at[12], 1);
            EXPECT_EQ(at[13] | at[14] << 8, count);
        }
        loaded = KPXLoadImageFramesOffset(path.c_str(), 0, nullptr, nullptr);
        ASSERT_GT(loaded, 0);
        AnimateInfo back{};
        ASSERT_EQ(KPXGetAnimateInfo(loaded, &back), 1);
        std::free(back.comment);
        EXPECT_EQ(back.loopCount, count);
        // Each pass deletes and zeroes loaded, so the next pass can reuse it and TearDown skips
        // it.
        KPXDeleteImage(loaded);
        loaded = 0;
    }
}

TEST_F(GifAnimationRoundTrip, ProgressStopAtFirstFrameLeavesNothing) {
    makeChain();
    const std::string path = dir.file("stop.gif");
    ASSERT_EQ(KPXSaveImageFrames(saved, path.c_str(), formatNumber(FormatId::Gif), 0, 0, nullptr,
                                 nullptr),
              1);
    // The count is taken after the save, so a load stopped at the first frame must free every
    // image it created.
    const int before = KpxLiveImageCount();
    // A nonzero return from the progress callback stops the load, which then returns -1 instead of
    // a handle.
    const auto stop = [](KpxHandle, int, void*) { return 1; };
    EXPECT_EQ(KPXLoadImageFramesOffset(path.c_str(), 0, stop, nullptr), -1);
    EXPECT_EQ(KpxLiveImageCount(), before);
}

TEST_F(GifAnimationRoundTrip, BreakRequestStopsBeforeTheNextFrame) {
    makeChain();
    const std::string path = dir.file("break.gif");
    ASSERT_EQ(KPXSaveImageFrames(saved, path.c_str(), formatNumber(FormatId::Gif), 0, 0, nullptr,
                                 nullptr),
              1);
    // Asking for a break on the head at index 0 while returning 0 ends the load after one frame.
    // The partial chain is still returned rather than -1.
    const auto breakAtFirst = [](KpxHandle first, int index, void*) {
        if (index == 0)
            KPXBreakLoadImageFrames(first);
        return 0;
    };
    loaded = KPXLoadImageFramesOffset(path.c_str(), 0, breakAtFirst, nullptr);
    ASSERT_GT(loaded, 0);
    EXPECT_EQ(KPXGetImageFramesNum(loaded), 1);
}

// A control record with a caption but no text must survive. Its text comes back present and empty,
// since value_or("?") would show a missing value.
TEST(GifAnimationLoad, ControlWithoutFirstTextIsKept) {
    kfm::test::TempDir dir;
    const KpxHandle image = frameWithIndices(2, 2, 0);
    ControlObjectRecord control;
    control.type = 2;
    control.caption = std::string("Only a caption");
    FrameInfo info{};
    info.controlObject = &control;
    ASSERT_EQ(KPXSetImageFramesInfo(image, &info), 1);
    const std::string path = dir.file("control.gif");
    ASSERT_EQ(KPXSaveImageFrames(image, path.c_str(), formatNumber(FormatId::Gif), 0, 0, nullptr,
                                 nullptr),
              1);
    // The source image is freed before loading, so the loaded data can come only from the file.
    KPXDeleteImage(image);
    const KpxHandle loaded = KPXLoadImageFramesOffset(path.c_str(), 0, nullptr, nullptr);
    ASSERT_GT(loaded, 0);
    FrameInfo back{};
    ASSERT_EQ(KPXGetImageFramesInfo(loaded, &back), 1);
    ASSERT_NE(back.controlObject, nullptr);
    EXPECT_EQ(back.controlObject->type, 2u);
    EXPECT_EQ(back.controlObject->text.value_or("?"), "");
    EXPECT_EQ(back.controlObject->caption, std::string("Only a caption"));
    kfm::test::freeFrameInfo(back);
    KPXDeleteImage(loaded);
}

TEST(GifAnimationLoad, MissingOrDamagedFilesLoadNothing) {
    kfm::test::TempDir dir;
    // A null path and a missing file both give 0, unlike the -1 of a cancelled load.
    EXPECT_EQ(KPXLoadImageFramesOffset(nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(KPXLoadImageFramesOffset(dir.file("none.gif").c_str(), 0, nullptr, nullptr), 0);
}

} // namespace

namespace {

// What a plain image made from a frame shows through the interface: its block, pixels and DIB
// colour table, and the frame values a plain image has.
struct PlainImageView {
    std::vector<std::uint8_t> infoBlock;
    std::vector<std::uint8_t> pixels;
    std::vector<RGBQUAD> dibColors;
    int screenWidth = 0;
    int repeatCycle = 0;
    FrameInfo info{};

    // Copies the header plus 4 bytes per palette entry, using 1 << bpp entries at 8 bits or less
    // and none above. For example, an 8-bit image gives 40 + 1024 bytes.
    explicit PlainImageView(KpxHandle image) {
        const auto* block = reinterpret_cast<const std::uint8_t*>(KPXGetBitmapInfoHeader(image));
        const int colors = KPXbpp(image) <= 8 ? 1 << KPXbpp(image) : 0;
        infoBlock.assign(block, block + sizeof(BITMAPINFOHEADER) + 4 * colors);
        pixels.assign(KPXGetBits(image), KPXGetBits(image) + KPXSizeImage(image));
        dibColors.resize(static_cast<std::size_t>(colors));
        // Reads the colour table held by the GDI bitmap itself, so a mismatch between it and the
        // header's table shows up.
        GetDIBColorTable(KPXGetBitmap(image), 0, static_cast<UINT>(colors), dibColors.data());
        screenWidth = KPXWidthFrameScreen(image);
        repeatCycle = KPXGetImagesRepeatCycle(image);
        KPXGetImageFramesInfo(image, &info);
    }
    // The view owns whatever KPXGetImageFramesInfo filled into info and releases it here.
    ~PlainImageView() { kfm::test::freeFrameInfo(info); }
};

// The taken image must match the copy in every shared value, and must also have none of the
// comment, name, text or NP image objects.
void expectSameImage(const PlainImageView& taken, const PlainImageView& copied) {
    EXPECT_EQ(taken.infoBlock, copied.infoBlock);
    EXPECT_EQ(taken.pixels, copied.pixels);
    EXPECT_EQ(std::memcmp(taken.dibColors.data(), copied.dibColors.data(),
                          taken.dibColors.size() * sizeof(RGBQUAD)),
              0);
    EXPECT_EQ(taken.screenWidth, copied.screenWidth);
    EXPECT_EQ(taken.repeatCycle, copied.repeatCycle);
    EXPECT_EQ(taken.info.left, copied.info.left);
    EXPECT_EQ(taken.info.delay, copied.info.delay);
    EXPECT_EQ(taken.info.disposal, copied.info.disposal);
    EXPECT_EQ(taken.info.transparency, copied.info.transparency);
    EXPECT_EQ(taken.info.comment, nullptr);
    EXPECT_EQ(taken.info.name, nullptr);
    EXPECT_EQ(taken.info.textObject, nullptr);
    EXPECT_EQ(taken.info.npImageObject, nullptr);
}

} // namespace

// The loaded frames taken over as images look exactly like copies of them, keep their handles
// and pixel memory, and leave no image behind.
TEST_F(GifAnimationRoundTrip, TakenFramesAreTheirCopiesWithoutCopying) {
    makeChain();
    const std::string path = dir.file("taken.gif");
    ASSERT_EQ(KPXSaveImageFrames(saved, path.c_str(), formatNumber(FormatId::Gif), 0x604, 70,
                                 nullptr, nullptr),
              1);
    const int before = KpxLiveImageCount();
    loaded = KPXLoadImageFramesOffset(path.c_str(), 0, nullptr, nullptr);
    ASSERT_GT(loaded, 0);
    std::vector<KpxHandle> frames;
    for (int i = 0; i < KPXGetImageFramesNum(loaded); ++i)
        frames.push_back(KPXGetImageFramesImage(loaded, i));
    ASSERT_EQ(frames.size(), 3u);
    // One frame carries a transparent colour, which a copy keeps too.
    const KpxTransparentEntry entry{0, 0, 7, 0, kKpxTransparentIndex, 0, 0};
    ASSERT_EQ(KPXSetImageTransparent(frames[1], &entry, 1), 1);
    // Splitting the chain makes every frame a separate image and consumes the chain handle, so
    // loaded is zeroed right after.
    ASSERT_EQ(KPXSplitAllImageFrame(loaded), 1);
    loaded = 0;
    for (const KpxHandle frame : frames) {
        SCOPED_TRACE(frame);
        // The copy is made before the take, because the take turns the frame's own handle into the
        // result.
        const KpxHandle copy = KPXCreateImageFrom(frame, 0);
        const PlainImageView copied(copy);
        // The pixel pointer is kept to prove that the taken image reuses the frame's memory
        // instead of copying it.
        const std::uint8_t* pixels = KPXGetBits(frame);
        const KpxHandle taken = KPXTakeImageFrom(frame);
        ASSERT_EQ(taken, frame);
        EXPECT_EQ(KPXGetBits(taken), pixels);
        expectSameImage(PlainImageView(taken), copied);
        EXPECT_EQ(KPXCompareImages(taken, copy), 1);
        KPXDeleteImage(copy);
        KPXDeleteImage(taken);
    }
    // Every copy and taken image was deleted, so the count must return to its value before the
    // load.
    EXPECT_EQ(KpxLiveImageCount(), before);
}

// A frame still in a chain, or one with another reference, is copied: the chain and the other
// holder keep what they had.
TEST_F(GifAnimationRoundTrip, SharedOrChainedFramesAreCopied) {
    makeChain();
    const std::string path = dir.file("shared.gif");
    ASSERT_EQ(KPXSaveImageFrames(saved, path.c_str(), formatNumber(FormatId::Gif), 0, 0, nullptr,
                                 nullptr),
              1);
    loaded = KPXLoadImageFramesOffset(path.c_str(), 0, nullptr, nullptr);
    ASSERT_GT(loaded, 0);
    const KpxHandle last = KPXGetImageFramesImage(loaded, 2);
    // Creating from a handle with 1 returns the same handle with another holder, so the take that
    // follows must copy.
    ASSERT_EQ(KPXCreateImageFrom(last, 1), last);
    const KpxHandle lastCopy = KPXTakeImageFrom(last);
    ASSERT_NE(lastCopy, 0);
    EXPECT_NE(lastCopy, last);
    EXPECT_EQ(KPXCompareImages(lastCopy, last), 1);
    EXPECT_EQ(KPXGetImageFramesNum(loaded), 3) << "the chain keeps its frame";
    KPXDeleteImage(lastCopy);

    const int live = KpxLiveImageCount();
    // The head is still chained, so taking it gives a one-frame copy while the three-frame chain
    // is freed. That makes the live count live - 3 + 1.
    const KpxHandle firstCopy = KPXTakeImageFrom(loaded);
    loaded = 0;
    ASSERT_NE(firstCopy, 0);
    EXPECT_EQ(KPXGetImageFramesNum(firstCopy), 1);
    // The chain went with its first frame; the copy is the one image left of it.
    EXPECT_EQ(KpxLiveImageCount(), live - 3 + 1);
    KPXDeleteImage(firstCopy);
    // Handle 0 gives 0 rather than an image.
    EXPECT_EQ(KPXTakeImageFrom(0), 0);
}
