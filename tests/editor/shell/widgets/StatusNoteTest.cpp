// Enabled commands that find nothing to do say why in the status bar: crop on frames restored to
// the background or without a transparent border, align on aligned frames, the neighbour
// selection at the ends of the list and revert without changes. The note goes when the next
// command runs; a command that does its work leaves the idle text.

#include "PaneTestSupport.h"

#include "AnimationData.h"
#include "AnimationView.h"
#include "Bitra5.h"
#include "FrameTransparency.h"
#include "GIFAnimDoc.h"
#include "Kfm5ResourceIds.h"
#include "MainPanes.h"
#include "ResourceAccess.h"
#include "UndoHistory.h"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using namespace kfm5res;

// The frame size serves both FillAnimation in SetUp and the pictures made below. The pictures'
// bits are addressed as rows of kWidth bytes, so a 16 by 12 frame has its pixel (x, y) at y * 16 +
// x.
constexpr int kWidth = 16;
constexpr int kHeight = 12;
constexpr int kTransparentIndex = 0;

// Every real frame's picture made of transparent index 0 with an opaque block of index 5 at
// columns 4..11 and rows 3..8 (or opaque all over), its disposal set.
void giveTransparentPictures(int disposal, bool border) {
    // The loop stops before the list's last entry, which is not one of the filled frames. With the
    // three frames from SetUp, it writes three pictures.
    for (auto it = g_pAnimationData->frames.begin();
         std::next(it) != g_pAnimationData->frames.end(); ++it) {
        const KpxHandle image = KPXCreateImage(kWidth, kHeight, 8);
        // With a border, the background is the transparent index and only the block is opaque.
        // Without one, the whole picture is index 5, so there is no transparent edge to crop.
        KPXFillImageByIndexColor(image, border ? kTransparentIndex : 5);
        std::uint8_t* bits = KPXGetBits(image);
        // The opaque block spans columns 4..11 and rows 3..8, which is 8 by 6 pixels. A crop of a
        // bordered frame therefore leaves a width of 8.
        for (int y = 3; y <= 8; ++y)
            for (int x = 4; x <= 11; ++x)
                bits[y * kWidth + x] = 5;
        SetImageTransparent(static_cast<short>(image), kTransparentIndex);
        // SetImage hands back the handle it replaces, and that handle is deleted here.
        KPXDeleteImage(it->SetImage(static_cast<std::uint16_t>(image)));
        it->transparency = kKpxTransparencyIndexFlag | kTransparentIndex;
        // The crop case for frames restored to the background passes 2 here; every other caller
        // passes 1.
        it->disposal = disposal;
        it->left = it->top = 0;
    }
}

// These widths, taken with the same skip of the last entry, show whether a command changed any
// frame.
std::vector<int> frameWidths() {
    std::vector<int> widths;
    for (auto it = g_pAnimationData->frames.begin();
         std::next(it) != g_pAnimationData->frames.end(); ++it)
        widths.push_back(it->width);
    return widths;
}

// The list must not be empty, since its first index becomes the current frame. The strip is synced
// and the editor idled so that the strip and the commands' enabled states follow the new
// selection.
void selectOnly(kfm::test::EditorFixture& editor, std::initializer_list<int> indices) {
    DeselectAllFrames();
    ClearCurrentFlags();
    for (const int index : indices)
        SelectFrame(index);
    SetCurrentFrame(*indices.begin());
    editor.Frame().Panes().Strip()->SyncSelection();
    editor.Idle();
}

class StatusNoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(editor.Start());
        editor.ShowAt(900, 640);
        kfm::test::FillAnimation(editor, 3, kWidth, kHeight, 60, 40);
        // The history is reset after filling, so CanUndo can only become true through the command
        // under test.
        TheUndoHistory().Reset();
        editor.Idle();
    }
    void TearDown() override { kfm::test::ForgetChanges(editor); }

    // Idling first brings the action's enabled state up to date. The assert keeps these tests to
    // enabled commands, and the idle afterwards lets the status bar take the note.
    void run(UINT id) {
        editor.Idle();
        QAction* action = editor.Action(id);
        ASSERT_TRUE(action->isEnabled()) << id;
        action->trigger();
        editor.Idle();
    }
    QString note() { return editor.Frame().Status().MessageText(); }
    static QString text(UINT id) { return kfm::ui::ResourceString(id); }

    kfm::test::EditorFixture editor;
};

TEST_F(StatusNoteTest, CommandsThatFindNothingToDoSayWhy) {
    const struct Case {
        const char* name;
        std::function<void(kfm::test::EditorFixture&)> arrange;
        UINT command;
        UINT note;
    } cases[] = {
        {"crop on frames restored to the background",
         [](auto& e) {
             giveTransparentPictures(2, true);
             selectOnly(e, {0, 1});
         },
         ID_FRAME_CROP, IDS_STATUS_CROP_RESTORED_FRAMES},
        {"crop on frames without a transparent border",
         [](auto& e) {
             giveTransparentPictures(1, false);
             selectOnly(e, {0, 1});
         },
         ID_FRAME_CROP, IDS_STATUS_CROP_NO_BORDER},
        {"align left on frames at one left edge",
         [](auto& e) {
             giveTransparentPictures(1, true);
             selectOnly(e, {0, 1, 2});
         },
         ID_ALIGN_LEFT, IDS_STATUS_ALREADY_ALIGNED},
        {"previous frame on the first", [](auto& e) { selectOnly(e, {0}); },
         ID_EDIT_SELECT_PREVIOUS, IDS_STATUS_FIRST_FRAME_SELECTED},
        {"next frame on the end of the list", [](auto& e) { selectOnly(e, {3}); },
         ID_EDIT_SELECT_NEXT, IDS_STATUS_LAST_ENTRY_SELECTED},
    };
    // All cases share one editor and run in order. Each arranges its own pictures and selection,
    // and the trailing select-all clears the note before the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(editor);
        const std::vector<int> before = frameWidths();
        run(c.command);
        EXPECT_EQ(frameWidths(), before);
        // A note is expected only when the command made no change, so nothing may have entered the
        // undo history.
        EXPECT_FALSE(TheUndoHistory().CanUndo());
        // This guards against a note and an expected text that are both empty and would compare
        // equal.
        ASSERT_FALSE(text(c.note).isEmpty());
        EXPECT_EQ(note(), text(c.note));
        if (c.note == IDS_STATUS_CROP_RESTORED_FRAMES)
            editor.Frame().grab().save(
                QString::fromStdString(kfm::test::ArtifactsFolder() + "/status-note.png"));
        // The next command takes the note away.
        run(ID_EDIT_SELECT_ALL);
        EXPECT_EQ(note(), text(AFX_IDS_IDLEMESSAGE));
    }
}

// Frames 0 and 1 are cut to the 8-pixel-wide block, while the unselected frame 2 keeps its 16
// columns.
TEST_F(StatusNoteTest, ACropThatCutsLeavesTheIdleText) {
    giveTransparentPictures(1, true);
    selectOnly(editor, {0, 1});
    run(ID_FRAME_CROP);
    EXPECT_EQ(frameWidths(), (std::vector<int>{8, 8, kWidth}));
    EXPECT_EQ(note(), text(AFX_IDS_IDLEMESSAGE));
}

// A copy of the file is opened fresh, so it carries no changes when revert runs.
TEST_F(StatusNoteTest, RevertWithoutChangesSaysThereAreNone) {
    kfm::test::TempDir folder;
    const std::string path = folder.file("saved.gif");
    std::filesystem::copy_file(kfm::test::testDataPath("gif/peers/gs-comment.gif"), path);
    ASSERT_TRUE(editor.Restart({path}));
    editor.ShowAt(900, 640);
    run(ID_FILE_REVERT);
    EXPECT_EQ(note(), text(IDS_STATUS_NO_CHANGES_TO_REVERT));
}

} // namespace
