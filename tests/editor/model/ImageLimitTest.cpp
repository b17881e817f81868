// The image library holds at most kKpxMostImages images at once. Every road that makes frames
// or images asks first whether they fit and refuses whole with the counts when they do not; a
// road that runs out halfway takes back what it did and says so; a file opens over another as it
// opens alone; the animation never grows past what a save can write. The limit is reached
// without thousands of frames: the tests hold the library's spare images themselves.

#include "DocumentTestSupport.h"
#include "GifFileBlocks.h"

#include "ClipboardFramesBlock.h"
#include "FrameOrder.h"
#include "FrameRoom.h"
#include "ImportFiles.h"
#include "IndexChangeEdit.h"
#include "Kfm5ResourceIds.h"
#include "PaletteChange.h"
#include "PaletteRender.h"
#include "ScarceImages.h"
#include "Tween.h"
#include "clipboard/DropFiles.h"
#include "memory/GlobalMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>

namespace {

class ImageLimitTest : public DocumentFixture {
protected:
    void SetUp() override {
        DocumentFixture::SetUp();
        shellFake.strings[kfm5res::IDS_FRAMES_DO_NOT_FIT] = "needs %s, room for %s";
        shellFake.strings[kfm5res::IDS_FRAMES_CREATION_UNDONE] = "ran out, undone";
        shellFake.strings[kfm5res::IDS_OPEN_TOO_MANY_FRAMES] = "%s has %s frames, holds %s";
        shellFake.strings[kfm5res::IDS_SAVE_TOO_MANY_FRAMES] = "cannot save %s: needs %s, room %s";
        shellFake.strings[kfm5res::AFX_IDS_UNTITLED] = "Untitled";
        animation().AnimationWidth = 4;
        animation().AnimationHeight = 4;
    }

    // count selected 8-bit frames of 2 x 2 pixels with a palette of their own.
    void addSelectedFrames(int count) {
        for (int i = 0; i < count; ++i)
            addPatternFrame(0, 0, 2, 2, i).selected = 1;
    }
    std::vector<std::uint16_t> frameImages() {
        std::vector<std::uint16_t> images;
        for (const CObjFrame& f : animation().frames)
            images.push_back(f.GetImage());
        return images;
    }
    std::string gifFile(const std::string& name, const std::string& bytes) {
        const std::string path = files.file(name);
        writeFile(path, bytes);
        return path;
    }
};

TEST_F(ImageLimitTest, FreeImageCountFollowsTheImagesMadeAndFreed) {
    const int free = KPXGetFreeImageCount();
    ASSERT_GT(free, 2);
    const KpxHandle image = KPXCreateImage(2, 2, 8);
    EXPECT_EQ(KPXGetFreeImageCount(), free - 1);
    // A reference is no new image.
    const KpxHandle reference = KPXCreateImageFrom(image, 1);
    EXPECT_EQ(KPXGetFreeImageCount(), free - 1);
    KPXDeleteImage(reference);
    KPXDeleteImage(image);
    EXPECT_EQ(KPXGetFreeImageCount(), free);
    {
        ScarceImages none(0);
        EXPECT_EQ(KPXCreateImage(1, 1, 8), 0);
    }
    EXPECT_EQ(KPXGetFreeImageCount(), free);
}

TEST(FrameRoomTexts, FrameListsNameAFewAndTheCount) {
    const auto upTo = [](int n) {
        std::vector<int> positions(static_cast<std::size_t>(n));
        std::iota(positions.begin(), positions.end(), 0);
        return positions;
    };
    const struct {
        std::vector<int> positions;
        std::string text;
    } cases[] = {
        {{}, "-"},
        {{4}, "5"},
        {upTo(8), "1, 2, 3, 4, 5, 6, 7, 8"},
        {upTo(9), "1, 2, 3, 4, 5, 6, 7, 8 ... (9 frames)"},
        {upTo(32767), "1, 2, 3, 4, 5, 6, 7, 8 ... (32,767 frames)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameNumberList(c.positions), c.text);
    const struct {
        long long value;
        const char* text;
    } numbers[] = {{0, "0"},          {999, "999"},           {1000, "1,000"},
                   {32767, "32,767"}, {1234567, "1,234,567"}, {-40000, "-40,000"}};
    for (const auto& n : numbers)
        EXPECT_EQ(GroupedNumber(n.value), n.text);
}

// Copies share their pictures until a save gives each its own: duplicates are refused once the
// copies a save needs would not fit, so that the animation can always be saved.
TEST_F(ImageLimitTest, DuplicateRefusesWholeAndTheAnimationCanAlwaysBeSaved) {
    addSelectedFrames(3);
    ScarceImages scarce(2);
    shellFake.boxes.clear();
    EXPECT_EQ(CopyFramesListStep(), 0);
    EXPECT_EQ(animation().RealFrameCount(), 3);
    EXPECT_FALSE(TheUndoHistory().CanUndo());
    ASSERT_EQ(shellFake.boxes.size(), 1u);
    EXPECT_EQ(shellFake.boxes[0], "needs 3, room for 2");

    // Duplicating again and again ends at a refusal, and what it made saves whole.
    scarce.leave(20);
    for (int step = 0; step < 10 && CopyFramesListStep() == 1; ++step)
        SelectAllFrames();
    EXPECT_EQ(animation().RealFrameCount(), 12) << "3, 6, 12, and 24 would not fit";
    const int room = RoomForImages();
    EXPECT_EQ(room, 20 - 9);
    shellFake.boxes.clear();
    const std::string path = files.file("duplicated.gif");
    ASSERT_EQ(doc->OnSaveDocument(path.c_str()), 1) << ::testing::PrintToString(shellFake.boxes);
    EXPECT_EQ(walkGifBlocks(readFile(path)).images.size(), 12u);
    // The frames keep the pictures of their own the save gave them.
    EXPECT_EQ(FramesSharingImages(animation().frames), 0);
    EXPECT_EQ(RoomForImages(), room);
}

TEST_F(ImageLimitTest, DuplicateThatRunsOutHalfwayIsUndone) {
    // A 4-bit frame's copy is a new 8-bit picture: the second copy finds no image left.
    for (int i = 0; i < 2; ++i)
        addPatternFrame(0, 0, 2, 2, i).selected = 1;
    for (CObjFrame& f : animation().frames)
        if (f.GetImage())
            KPXDeleteImage(f.SetImage(static_cast<std::uint16_t>(KPXCreateImage(2, 2, 4))));
    const std::vector<std::uint16_t> before = frameImages();
    // The undo snapshot's copies and one more: the check passes, the second copy fails.
    ScarceImages scarce(2 + 1);
    shellFake.boxes.clear();
    EXPECT_EQ(CopyFramesListStep(), 0);
    EXPECT_EQ(frameImages(), before);
    EXPECT_FALSE(TheUndoHistory().CanUndo());
    ASSERT_EQ(shellFake.boxes.size(), 1u);
    EXPECT_EQ(shellFake.boxes[0], "ran out, undone");
}

TEST_F(ImageLimitTest, PaletteChangeReachesEverySelectedFrameOrNone) {
    addSelectedFrames(4);
    frameAt(0).current = 1;
    EXPECT_EQ(CountPaletteChangeTargets(false), 4);
    EXPECT_EQ(CountPaletteChangeTargets(true), 1);
    // The palette dialog's picture: a copy of the current frame's with entry 1 changed.
    const KpxHandle editedImage = KPXCreateImageFrom(frameAt(0).GetImage(), 0);
    KPXSetColorToPalette(editedImage, 1, RGB(1, 2, 3));
    const std::vector<std::uint16_t> before = frameImages();
    {
        ScarceImages scarce(2);
        EXPECT_FALSE(ImagesFit(CountPaletteChangeTargets(false)));
        TheUndoHistory().BeginStep(kUndoKindPalette);
        // Two copies are made, the third is not: the change says so instead of stopping quietly.
        EXPECT_EQ(ApplyPaletteChange(static_cast<KpxHandle>(frameAt(0).GetImage()), editedImage,
                                     kPaletteApplyByIndex),
                  -1);
        TheUndoHistory().CancelStep();
    }
    EXPECT_EQ(frameImages(), before);
    EXPECT_FALSE(TheUndoHistory().CanUndo());
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(KPXGetColorFromPalette(static_cast<KpxHandle>(frameAt(i).GetImage()), 1),
                  RGB(1, 2, 3))
            << i;
    {
        ScarceImages scarce(4);
        EXPECT_EQ(ApplyPaletteChange(static_cast<KpxHandle>(frameAt(0).GetImage()), editedImage,
                                     kPaletteApplyByIndex),
                  4);
    }
    KPXDeleteImage(editedImage);
}

TEST_F(ImageLimitTest, IndexChangeRefusesWholeWhenTheCopiesWouldNotFit) {
    addSelectedFrames(3);
    const std::vector<std::uint16_t> before = frameImages();
    ScarceImages scarce(2);
    shellFake.boxes.clear();
    EXPECT_EQ(ChangeIndexInSelectedFrames(1, 2, 1), 0);
    EXPECT_EQ(frameImages(), before);
    ASSERT_EQ(shellFake.boxes.size(), 1u);
    EXPECT_EQ(shellFake.boxes[0], "needs 3, room for 2");
}

TEST_F(ImageLimitTest, PastedFramesGoInWholeOrNotAtAll) {
    addSelectedFrames(3);
    frameAt(1).alphaValue = 5;
    frameAt(1).SetMaskImage(static_cast<std::uint16_t>(KPXCreateImage(2, 2, 8)));
    std::vector<const CObjFrame*> copied;
    for (int i = 0; i < 3; ++i)
        copied.push_back(&frameAt(i));
    const auto bytes = WriteClipboardFramesBlock(copied);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(CountClipboardFramesImages(*bytes), 4) << "three pictures and one mask";
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes->size());
    std::memcpy(GlobalLock(block), bytes->data(), bytes->size());
    GlobalUnlock(block);
    for (const int left : {3, 4}) {
        SCOPED_TRACE(left);
        ScarceImages scarce(left);
        shellFake.boxes.clear();
        bool complete = false;
        const std::unique_ptr<FrameList> pasted = ReadClipboardFramesBlock(block, &complete);
        if (left < 4) {
            EXPECT_EQ(pasted, nullptr);
            ASSERT_EQ(shellFake.boxes.size(), 1u);
            EXPECT_EQ(shellFake.boxes[0], "needs 4, room for 3");
        } else {
            ASSERT_NE(pasted, nullptr);
            EXPECT_EQ(pasted->size(), 3u);
            EXPECT_TRUE(complete);
            EXPECT_TRUE(shellFake.boxes.empty());
        }
    }
    GlobalFree(block);
}

TEST_F(ImageLimitTest, ImportFilesRefusesAFileWhoseFramesDoNotFit) {
    addSelectedFrames(1);
    frameAt(0).current = 1;
    const std::string gif = gifFile("forty.gif", gifOfFrames(40));
    {
        ScarceImages scarce(30);
        shellFake.boxes.clear();
        EXPECT_EQ(ImportFiles(*doc, {gif}, kUndoKindImport), 0);
        EXPECT_EQ(animation().RealFrameCount(), 1);
        ASSERT_EQ(shellFake.boxes.size(), 1u);
        EXPECT_EQ(shellFake.boxes[0], gif + " has 40 frames, holds 29");
    }
    ScarceImages scarce(45);
    shellFake.boxes.clear();
    EXPECT_EQ(ImportFiles(*doc, {gif}, kUndoKindImport), 40);
    EXPECT_TRUE(shellFake.boxes.empty()) << shellFake.boxes[0];
}

TEST_F(ImageLimitTest, DroppedFileWhoseFramesDoNotFitIsRefusedWithTheCounts) {
    const std::string gif = gifFile("forty.gif", gifOfFrames(40));
    const std::string small = gifFile("two.gif", gifOfFrames(2));
    ScarceImages scarce(30);
    const HGLOBAL drop = kfm::clipboard::makeDropFilesBlock({gif, small});
    shellFake.boxes.clear();
    const std::unique_ptr<FrameList> dropped = doc->ImportDroppedFiles(drop);
    GlobalFree(drop);
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->size(), 2u) << "the file that fits still goes in";
    ASSERT_EQ(shellFake.boxes.size(), 1u);
    EXPECT_EQ(shellFake.boxes[0], gif + " has 40 frames, holds 29");
    SplitFramesImage(*dropped, 0);
}

TEST_F(ImageLimitTest, OpenOverAnotherOpensTheFileAsItOpensAlone) {
    addSelectedFrames(20);
    const std::string previous = files.file("previous.gif");
    doc->SetPathName(previous);
    doc->SetModifiedFlag(FALSE);
    const std::string gif = gifFile("forty.gif", gifOfFrames(40));
    const std::string tooMany = gifFile("sixty.gif", gifOfFrames(60));
    ScarceImages scarce(30);

    // 60 frames fit neither beside the 20 nor in their place: refused, the animation stays.
    shellFake.boxes.clear();
    EXPECT_FALSE(doc->OpenDocumentFile(tooMany.c_str()));
    ASSERT_EQ(shellFake.boxes.size(), 1u);
    EXPECT_EQ(shellFake.boxes[0], tooMany + " has 60 frames, holds 49");
    EXPECT_EQ(animation().RealFrameCount(), 20);
    EXPECT_EQ(doc->GetPathName(), previous);

    // 40 fit once the 20 are gone: the file opens whole, as the file it is.
    shellFake.boxes.clear();
    ASSERT_TRUE(doc->OpenDocumentFile(gif.c_str()));
    EXPECT_TRUE(shellFake.boxes.empty()) << shellFake.boxes[0];
    EXPECT_EQ(animation().RealFrameCount(), 40);
    EXPECT_EQ(doc->GetPathName(), gif);
    EXPECT_FALSE(doc->IsModified());
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(frameAt(i).left, i % 4) << "frame " << i + 1;

    // A file that fails for its own reasons after the animation made room for it leaves an
    // empty, unchanged animation, and says why.
    const std::string failing = gifFile("failing.gif", gifOfFrames(40, {0}));
    shellFake.boxes.clear();
    EXPECT_FALSE(doc->OpenDocumentFile(failing.c_str()));
    EXPECT_EQ(shellFake.boxes.size(), 1u);
    EXPECT_EQ(animation().RealFrameCount(), 0);
    EXPECT_EQ(animation().frames.size(), 1u) << "the placeholder";
    EXPECT_EQ(doc->GetTitle(), "Untitled");
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(ImageLimitTest, OpenRefusesAFileWithMoreFramesThanTheEditorHolds) {
    addSelectedFrames(2);
    doc->SetPathName(files.file("previous.gif"));
    const int holds = KPXGetFreeImageCount() + ImagesHeldByDocument() - 1;
    // Past the library's images, at a multiple of the 16-bit frame count, and just past it.
    for (const int frames : {32768, 40000, 65537}) {
        SCOPED_TRACE(frames);
        const std::string gif = gifFile("many.gif", gifOfFrames(frames));
        shellFake.boxes.clear();
        EXPECT_FALSE(doc->OpenDocumentFile(gif.c_str()));
        ASSERT_EQ(shellFake.boxes.size(), 1u);
        EXPECT_EQ(shellFake.boxes[0],
                  gif + " has " + GroupedNumber(frames) + " frames, holds " + GroupedNumber(holds));
        EXPECT_EQ(animation().RealFrameCount(), 2);
        EXPECT_EQ(doc->GetPathName(), files.file("previous.gif"));
    }
}

TEST_F(ImageLimitTest, OpenWithFramesLeftOutNamesAFewAndCountsAsChanged) {
    std::vector<int> lost(30);
    std::iota(lost.begin(), lost.end(), 2);
    const std::string gif = gifFile("holes.gif", gifOfFrames(40, lost));
    shellFake.boxes.clear();
    ASSERT_TRUE(doc->OpenDocumentFile(gif.c_str()));
    EXPECT_EQ(animation().RealFrameCount(), 10);
    ASSERT_EQ(shellFake.boxes.size(), 1u);
    EXPECT_NE(shellFake.boxes[0].find("3, 4, 5, 6, 7, 8, 9, 10 ... (30 frames)"), std::string::npos)
        << shellFake.boxes[0];
    EXPECT_LT(shellFake.boxes[0].size(), 400u);
    EXPECT_TRUE(doc->IsModified()) << "the animation is not the file: Save and Exit ask";
    // Saving clears the flag as ever.
    const std::string copy = files.file("copy.gif");
    ASSERT_TRUE(doc->DoSave(copy.c_str()));
    EXPECT_FALSE(doc->IsModified());

    // A whole file opens unchanged.
    const std::string whole = gifFile("whole.gif", gifOfFrames(5));
    ASSERT_TRUE(doc->OpenDocumentFile(whole.c_str()));
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(ImageLimitTest, SaveThatCannotGiveEveryFrameAPictureSaysWhyAndKeepsTheFile) {
    addSelectedFrames(3);
    ASSERT_EQ(CopyFramesListStep(), 1);
    const std::string path = files.file("kept.gif");
    writeFile(path, "the file as it was");
    doc->SetModifiedFlag(TRUE);
    {
        ScarceImages scarce(2);
        shellFake.boxes.clear();
        EXPECT_FALSE(doc->DoSave(path.c_str()));
        ASSERT_EQ(shellFake.boxes.size(), 1u);
        EXPECT_EQ(shellFake.boxes[0], "cannot save " + path + ": needs 3, room 2");
        EXPECT_EQ(readFile(path), "the file as it was");
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(animation().RealFrameCount(), 6);
    }
    ASSERT_TRUE(doc->DoSave(path.c_str()));
    EXPECT_EQ(walkGifBlocks(readFile(path)).images.size(), 6u);
}

TEST_F(ImageLimitTest, TweenRefusesWhenItsFramesDoNotFit) {
    addSelectedFrames(2);
    kfm::model::TweenRequest request;
    request.first = 0;
    request.second = 1;
    request.count = 5;
    const int needed = kfm::model::TweenImagesNeeded(animation().frames, request);
    EXPECT_EQ(needed, 2 * 5 + 3);
    {
        ScarceImages scarce(needed - 1);
        EXPECT_EQ(kfm::model::TweenFrames(animation().frames, request),
                  kfm::model::TweenOutcome::NoRoom);
        EXPECT_EQ(animation().RealFrameCount(), 2);
    }
    ScarceImages scarce(needed);
    EXPECT_EQ(kfm::model::TweenFrames(animation().frames, request), kfm::model::TweenOutcome::Done);
    EXPECT_EQ(animation().RealFrameCount(), 7);
}

TEST_F(ImageLimitTest, AnimationStatesAreMadeWholeOrNotAtAll) {
    addSelectedFrames(5);
    const std::vector<std::uint16_t> before = frameImages();
    {
        // Five states and the work pictures.
        ScarceImages scarce(5);
        shellFake.boxes.clear();
        EXPECT_EQ(RenderAnimationStates(&animation().frames, -1), 0);
        EXPECT_EQ(frameImages(), before);
        ASSERT_EQ(shellFake.boxes.size(), 1u);
        EXPECT_EQ(shellFake.boxes[0].rfind("needs ", 0), 0u) << shellFake.boxes[0];
    }
    // Progress counts every frame walked, selected or not.
    frameAt(1).selected = 0;
    frameAt(3).selected = 0;
    shellFake.sent.clear();
    EXPECT_EQ(RenderAnimationStates(&animation().frames, -1), 1);
    EXPECT_EQ(shellFake.countSent(WM_PROGRESS_STEP), 5);
    EXPECT_EQ(frameAt(1).GetImage(), before[1]);
    EXPECT_NE(frameAt(2).GetImage(), before[2]);
}

// Each state is what the animation shows at its frame: the frames drawn one after another over
// the state before, with every disposal. The one pass gives what drawing each state from the
// first frame gives, for positions, sizes and disposals drawn at random.
TEST_F(ImageLimitTest, AnimationStatesOfOnePassMatchEachStateDrawnFromTheStart) {
    animation().AnimationWidth = 12;
    animation().AnimationHeight = 9;
    g_Settings.animBkColor = RGB(10, 20, 30);
    std::mt19937 random(85);
    constexpr int kFrames = 24;
    for (int i = 0; i < kFrames; ++i) {
        const int width = 1 + static_cast<int>(random() % 6);
        const int height = 1 + static_cast<int>(random() % 5);
        CObjFrame& f = addPatternFrame(static_cast<int>(random() % 10),
                                       static_cast<int>(random() % 8), width, height, i * 3);
        f.disposal = static_cast<int>(random() % 4);
        f.transparency = random() % 2 ? 0x01000000u + 3u : 0u;
        f.selected = 1;
    }
    PutAllFramesInfo(0);
    // The reference: each state drawn from the first frame on a canvas of its own.
    std::vector<std::vector<COLORREF>> expected;
    ASSERT_EQ(BuildFramesImage(animation().frames, 1, 0), 1);
    const auto head = static_cast<KpxHandle>(frameAt(0).GetDisplayImage());
    for (int index = 0; index < kFrames; ++index) {
        const KpxHandle canvas = KPXCreateImage(12, 9, 24);
        IPLImageFillByColor(canvas, 0, g_Settings.animBkColor);
        KPXRenderFrames(head, canvas, 0, 0, 0, index, g_Settings.animBkColor, 0, 1);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x)
                pixels.push_back(pixelColour(canvas, x, y));
        expected.push_back(pixels);
        KPXDeleteImage(canvas);
    }
    SplitFramesImage(animation().frames, 1);

    ASSERT_EQ(RenderAnimationStates(&animation().frames, -1), 1);
    for (int index = 0; index < kFrames; ++index) {
        const auto state = static_cast<KpxHandle>(frameAt(index).GetImage());
        std::vector<COLORREF> pixels;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x)
                pixels.push_back(pixelColour(state, x, y));
        EXPECT_EQ(pixels, expected[static_cast<std::size_t>(index)]) << "state " << index;
    }
}

} // namespace
