// The Edit commands over the clipboard: copy, cut, paste of every format, the Paste Special
// entries and delete, each a whole undo step.

#include "ClipboardBlockFixture.h"

#include "ClipboardCommands.h"
#include "ClipboardFramesBlock.h"
#include "DialogServices.h"
#include "Kfm5ResourceIds.h"
#include "UndoHistory.h"
#include "memory/GlobalMemory.h"

#include <cstring>

namespace {

using namespace kfm::model;

// Every choice is cancelled except the font report, which is accepted, and the vector size:
// runVectorSizeChoice records the rectangle offered in initial and answers with chosen, antialias
// and answer, which tests change between pastes.
class SizeDialogs : public DialogServices {
public:
    int runAviImportChoice(AviImportChoice&) override { return IDCANCEL; }
    int runFlicImportChoice(FlicImportChoice&) override { return IDCANCEL; }
    int runFontSubstitutionReport(FontSubstitutionReport&) override { return IDOK; }
    int runVectorSizeChoice(VectorSizeChoice& d) override {
        initial = d.initial;
        d.chosen = chosen;
        d.antialiasing = antialias;
        return answer;
    }
    int runCompressionChoice(CompressionChoice&) override { return IDCANCEL; }
    int runExportFormatChoice(ExportFormatChoice&) override { return IDCANCEL; }
    int runTextSettings(CObjFrame&) override { return IDCANCEL; }

    int answer = IDOK;
    RECT initial{};
    // The edges count as inclusive: 0, 0, 15, 11 gives the 16 by 12 frame the metafile paste test
    // expects.
    RECT chosen{0, 0, 15, 11};
    std::uint8_t antialias = 0;
};

class ClipboardCommandsTest : public ClipboardBlockFixture {
protected:
    // The undo history gets ten steps and starts empty, and so does the clipboard, so no test sees
    // what an earlier one left behind.
    void SetUp() override {
        // The clipboard is the desktop's: it needs the GUI application.
        kfm::test::ensureGuiApplication();
        ClipboardBlockFixture::SetUp();
        setDialogServices(&dialogsFake);
        TheUndoHistory().SetSize(10);
        TheUndoHistory().Reset();
        emptyClipboard();
    }
    void TearDown() override {
        emptyClipboard();
        TheUndoHistory().Reset();
        // dialogsFake is destroyed with the fixture, so the services pointer is cleared before
        // that.
        setDialogServices(nullptr);
        ClipboardBlockFixture::TearDown();
    }

    static void emptyClipboard() {
        // A failed ASSERT_TRUE here returns only from this helper and leaves the clipboard as it
        // was.
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
    }

    // After a successful SetClipboardData the system owns data, so callers do not free it.
    static void putOnClipboard(UINT format, HANDLE data) {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        ASSERT_TRUE(SetClipboardData(format, data));
        CloseClipboard();
    }

    // Copies the bytes into a new movable block and unlocks it before returning, as
    // SetClipboardData expects.
    static HGLOBAL globalOf(const std::vector<std::uint8_t>& bytes) {
        const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        return block;
    }

    // Only frames with an image are listed, so the placeholder entry is left out.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const CObjFrame& f : animation().frames)
            if (f.GetImage())
                out.push_back(f.name);
        return out;
    }

    // Three named frames a, b, c; b is selected and current.
    void addThreeFrames() {
        for (const char* name : {"a", "b", "c"})
            addPatternFrame(1, 1, 4, 3, 8).name = name;
        SetCurrentFrame(1);
        frameAt(1).selected = 1;
    }

    SizeDialogs dialogsFake;
};

TEST_F(ClipboardCommandsTest, CopyAndPasteRoundTripThroughTheClipboard) {
    addEveryKindOfFrame();
    // The copy returns 1, and the marks that writing the block sets on frames are cleared again.
    ASSERT_EQ(CopyFramesToClipboard(nullptr), 1);
    for (const CObjFrame& f : animation().frames)
        EXPECT_EQ(f.marked, 0);
    EXPECT_EQ(ChoosePasteFormat(), g_cfPrivateFormat);

    // GetClipboardData needs the clipboard open; the handle it returns stays the clipboard's, so
    // it is read before CloseClipboard and not freed.
    OpenClipboard(nullptr);
    bool complete = false;
    const auto read = ReadClipboardFramesBlock(
        static_cast<HGLOBAL>(GetClipboardData(g_cfPrivateFormat)), &complete);
    CloseClipboard();
    ASSERT_TRUE(read);
    EXPECT_TRUE(complete);
    expectSameAsSelected(*read);
}

TEST_F(ClipboardCommandsTest, CopyOfAVectorFrameOffersThreeFormatsAndKeepsItsMetafile) {
    CObjFrame& f = addPatternFrame(0, 0, 8, 6, 24);
    giveVector(f);
    f.selected = 1;
    ASSERT_EQ(CopyFramesToClipboard(nullptr), 1);
    EXPECT_TRUE(IsClipboardFormatAvailable(g_cfPrivateFormat));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
    OpenClipboard(nullptr);
    // The clipboard holds its own copy of the metafile, not the frame's handle.
    EXPECT_NE(GetClipboardData(CF_ENHMETAFILE), f.vector->metafile.get());
    CloseClipboard();

    // The clipboard frees what it holds; the frame's own metafile must outlive that.
    emptyClipboard();
    const HENHMETAFILE own = frameAt(0).vector->metafile.get();
    // With a null buffer GetEnhMetaFileBits returns the size in bytes, so a non-zero result shows
    // the frame's handle is still usable.
    EXPECT_GT(GetEnhMetaFileBits(own, 0, nullptr), 0u);
    EXPECT_EQ(PasteSpecialEntries().size(), 0u);
}

TEST_F(ClipboardCommandsTest, PasteFollowsTheCurrentFrameOrAppendsAtThePlaceholder) {
    addThreeFrames();
    frameAt(0).selected = 1;
    frameAt(2).selected = 1;
    frameAt(1).selected = 0;
    ASSERT_EQ(CopyFramesToClipboard(nullptr), 1); // a and c
    SetCurrentFrame(1);
    // With b current, the copied a and c go in right after it at 2 and 3; they become the
    // selection, whose list ends with -1, and 2 becomes current.
    ASSERT_EQ(PasteFormat(nullptr, ChoosePasteFormat(), nullptr), 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "a", "c", "c"}));
    EXPECT_EQ(GetCurrentFrameIndex(), 2);
    EXPECT_EQ(GetSelFramesArray(), (std::vector<int>{2, 3, -1}));
    EXPECT_EQ(animation().frameCount, 5);
    EXPECT_EQ(TheUndoHistory().GetCurrentKind(), kUndoKindPaste);

    // RealFrameCount is 5 here, the placeholder's index, so the paste appends a and c at 5 and 6
    // and makes 5 current.
    SetCurrentFrame(animation().RealFrameCount()); // the placeholder
    ASSERT_EQ(PasteFormat(nullptr, g_cfPrivateFormat, nullptr), 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "a", "c", "c", "a", "c"}));
    EXPECT_EQ(GetCurrentFrameIndex(), 5);
}

TEST_F(ClipboardCommandsTest, PastedFramesBeyondTheAreaMoveInUnlessTheSizeIsElastic) {
    // A 4 by 4 frame at 70, 50 lies wholly outside the 40 by 30 area.
    addPatternFrame(70, 50, 4, 4, 8).selected = 1;
    ASSERT_EQ(CopyFramesToClipboard(nullptr), 1);
    animation().frames.clear();
    animation().ResetFrames();
    // With both locks and elastic size off, the area stays 40 by 30 and the pasted frame is moved
    // in to 39, 29, keeping one pixel inside.
    animation().AnimationStateLockRight = animation().AnimationStateLockBottom = 0;
    animation().AnimationStateElasticSize = 0;
    SetCurrentFrame(0);
    ASSERT_EQ(PasteFormat(nullptr, g_cfPrivateFormat, nullptr), 1);
    EXPECT_EQ(frameAt(0).left, 39);
    EXPECT_EQ(frameAt(0).top, 29);

    // With elastic size on, the frame keeps its place at 70, 50.
    animation().AnimationStateElasticSize = 1;
    SetCurrentFrame(1);
    ASSERT_EQ(PasteFormat(nullptr, g_cfPrivateFormat, nullptr), 1);
    EXPECT_EQ(frameAt(1).left, 70);
    EXPECT_EQ(frameAt(1).top, 50);
}

TEST_F(ClipboardCommandsTest, PictureAndMetafileBecomeFrames) {
    addThreeFrames();
    // A picture from another program: a packed DIB.
    const KpxHandle picture = KPXCreateImage(7, 5, 24);
    KPXGetBits(picture)[0] = 99;
    putOnClipboard(CF_DIB, KPXGetGlobalBlock(picture));
    EXPECT_EQ(ChoosePasteFormat(), CF_DIB);
    ASSERT_EQ(PasteFormat(nullptr, CF_DIB, nullptr), 1);
    // b is current at 1, so the picture lands at 2 and the metafile pasted next at 3.
    const CObjFrame& pasted = frameAt(2);
    EXPECT_EQ(pasted.width, 7);
    EXPECT_EQ(pasted.height, 5);
    EXPECT_EQ(KPXGetBits(static_cast<KpxHandle>(pasted.GetImage()))[0], 99);
    KPXDeleteImage(picture);

    // An enhanced metafile: rendered at the size the dialog gives, kept as the vector source.
    putOnClipboard(CF_ENHMETAFILE, testMetafile());
    EXPECT_EQ(ChoosePasteFormat(), CF_ENHMETAFILE);
    ASSERT_EQ(PasteFormat(nullptr, CF_ENHMETAFILE, nullptr), 1);
    // The rectangle offered ends at 799, 599; the fake answers 15, 11, which the paste turns into
    // a 16 by 12 frame and vector size.
    EXPECT_EQ(dialogsFake.initial.right, 799);
    EXPECT_EQ(dialogsFake.initial.bottom, 599);
    const CObjFrame& vector = frameAt(3);
    ASSERT_TRUE(vector.hasVector);
    EXPECT_EQ(vector.width, 16);
    EXPECT_EQ(vector.height, 12);
    EXPECT_EQ(vector.vector->width, 16);
    emptyClipboard();
    // The frame's metafile stays usable after the clipboard has freed its own.
    EXPECT_GT(GetEnhMetaFileBits(frameAt(3).vector->metafile.get(), 0, nullptr), 0u);

    // A cancelled size dialog pastes nothing.
    putOnClipboard(CF_ENHMETAFILE, testMetafile());
    dialogsFake.answer = IDCANCEL;
    const int before = animation().RealFrameCount();
    EXPECT_EQ(PasteFormat(nullptr, CF_ENHMETAFILE, nullptr), 0);
    EXPECT_EQ(animation().RealFrameCount(), before);
}

// A picture larger than the editor holds, or a drawing asked for at a size larger than it can
// be drawn at, is named with its size rather than reported as frames that did not pass.
TEST_F(ClipboardCommandsTest, APictureLargerThanTheEditorHoldsIsNamedWithItsSize) {
    // The width and height fill the two %s slots as text; the failed-frames string is set so that
    // a wrong message would show up in boxes.
    shellFake.strings[kfm5res::IDS_PASTE_TOO_LARGE] = "too large %s x %s";
    shellFake.strings[kfm5res::IDS_CLIPBOARD_FRAMES_FAILED] = "partly";
    addThreeFrames();
    const int before = animation().RealFrameCount();
    // A packed DIB of 40000 x 2 pixels at 24 bits.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 40000;
    header.biHeight = 2;
    header.biPlanes = 1;
    header.biBitCount = 24;
    // The header is followed by 40000 * 3 bytes a row for 2 rows; 120000 is a multiple of 4, so
    // the rows need no padding.
    std::vector<std::uint8_t> dib(sizeof header + 40000 * 3 * 2);
    std::memcpy(dib.data(), &header, sizeof header);
    putOnClipboard(CF_DIB, globalOf(dib));
    shellFake.boxes.clear();
    EXPECT_EQ(PasteFormat(nullptr, CF_DIB, nullptr), 0);
    EXPECT_EQ(shellFake.boxes, std::vector<std::string>{"too large 40000 x 2"});

    putOnClipboard(CF_ENHMETAFILE, testMetafile());
    // Inclusive edges 2999, 1999 ask for 3000 by 2000, and the message names that size.
    dialogsFake.chosen = RECT{0, 0, 2999, 1999};
    dialogsFake.antialias = 1;
    shellFake.boxes.clear();
    EXPECT_EQ(PasteFormat(nullptr, CF_ENHMETAFILE, nullptr), 0);
    EXPECT_EQ(shellFake.boxes, std::vector<std::string>{"too large 3000 x 2000"});
    // Neither refused paste added a frame.
    EXPECT_EQ(animation().RealFrameCount(), before);
}

TEST_F(ClipboardCommandsTest, PasteSpecialListsOnlyWhatIsThere) {
    EXPECT_TRUE(PasteSpecialEntries().empty());
    EXPECT_FALSE(CanPasteFrames());
    // With an empty clipboard the chosen format is 0.
    EXPECT_EQ(ChoosePasteFormat(), 0u);
    addPatternFrame(0, 0, 8, 6, 24).selected = 1;
    giveVector(frameAt(0));
    ASSERT_EQ(CopyFramesToClipboard(nullptr), 1);
    const auto entries = PasteSpecialEntries();
    // One copy of a vector frame lists the private frames, the DIB and the enhanced metafile, in
    // that order.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].format, g_cfPrivateFormat);
    EXPECT_EQ(entries[0].nameId, kfm5res::IDS_PASTE_NAME_FRAMES);
    EXPECT_EQ(entries[1].format, CF_DIB);
    EXPECT_EQ(entries[2].format, CF_ENHMETAFILE);
    EXPECT_EQ(entries[2].resultId, kfm5res::IDS_PASTE_RESULT_ENHMETAFILE);

    putOnClipboard(CF_ENHMETAFILE, testMetafile());
    // Plain paste is refused while the preview plays, even with a metafile on the clipboard; Paste
    // Special is checked after playing stops.
    g_bPreviewPlaying = 1;
    EXPECT_FALSE(CanPasteFrames());
    g_bPreviewPlaying = 0;
    EXPECT_TRUE(CanPasteSpecialFrames());
}

TEST_F(ClipboardCommandsTest, DamagedBlockPastesWhatItCanAndSaysSo) {
    addThreeFrames();
    frameAt(0).selected = frameAt(2).selected = 1;
    // All three frames are selected, so the block holds a, b and c; ClearFramesMark removes the
    // marks that writing sets.
    const HGLOBAL block = CreateClipboardFramesBlock();
    ClearFramesMark();
    ASSERT_NE(block, nullptr);
    std::vector<std::uint8_t> bytes(GlobalSize(block));
    std::memcpy(bytes.data(), GlobalLock(block), bytes.size());
    GlobalUnlock(block);
    GlobalFree(block);
    // Dropping the last 20 bytes leaves a and b whole; they go in after the current b.
    bytes.resize(bytes.size() - 20); // the last entry (c) breaks off
    putOnClipboard(g_cfPrivateFormat, globalOf(bytes));

    shellFake.strings[kfm5res::IDS_CLIPBOARD_FRAMES_FAILED] = "partly";
    // A partial read still pastes and returns 1, and shows one message.
    ASSERT_EQ(PasteFormat(nullptr, g_cfPrivateFormat, nullptr), 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "a", "b", "c"}));
    EXPECT_EQ(shellFake.boxes, std::vector<std::string>{"partly"});

    // A block with nothing readable pastes nothing, makes no step and says so.
    putOnClipboard(g_cfPrivateFormat, globalOf({0x9A, 0x02, 0x00}));
    TheUndoHistory().Reset();
    EXPECT_EQ(PasteFormat(nullptr, g_cfPrivateFormat, nullptr), 0);
    EXPECT_FALSE(TheUndoHistory().CanUndo());
    // boxes is not cleared in between, so the second message follows the first.
    EXPECT_EQ(shellFake.boxes.size(), 2u);
}

TEST_F(ClipboardCommandsTest, CutDeletesOnlyWhatTheClipboardTook) {
    addThreeFrames();
    frameAt(0).selected = 1;
    // a and b are selected; the cut puts them on the clipboard and deletes them as one step,
    // leaving c.
    ASSERT_EQ(CutFramesToClipboard(nullptr), 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"c"}));
    EXPECT_EQ(animation().frameCount, 1);
    EXPECT_EQ(TheUndoHistory().GetCurrentKind(), kUndoKindCut);
    ASSERT_EQ(PasteFormat(nullptr, g_cfPrivateFormat, nullptr), 1);
    // The pair comes back after c.
    EXPECT_EQ(names(), (std::vector<std::string>{"c", "a", "b"}));

    // Nothing selected: nothing goes to the clipboard and nothing is deleted.
    DeselectAllFrames();
    TheUndoHistory().Reset();
    // With nothing selected the cut returns 0 and adds no undo step.
    EXPECT_EQ(CutFramesToClipboard(nullptr), 0);
    EXPECT_EQ(names().size(), 3u);
    EXPECT_FALSE(TheUndoHistory().CanUndo());
}

TEST_F(ClipboardCommandsTest, DeleteRemovesTheSelectionAsOneStep) {
    addThreeFrames();
    frameAt(2).selected = 1;
    // b and c are selected; the return value is the number of frames deleted.
    EXPECT_EQ(DeleteSelectedFrames(), 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(TheUndoHistory().GetCurrentKind(), kUndoKindDeleteFrames);
    // One undo restores both frames in their places.
    ASSERT_EQ(TheUndoHistory().Undo(), 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));

    DeselectAllFrames();
    TheUndoHistory().Reset();
    EXPECT_EQ(DeleteSelectedFrames(), 0);
    EXPECT_FALSE(TheUndoHistory().CanUndo());
}

} // namespace
