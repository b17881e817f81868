// Control frames in the running editor, as a user makes them: New Control Object inserts a list
// box frame after the current frame in one undo step, the saved GIF shows its picture in any
// reader (giflib decodes the same pixels) and reopens with the frame editable, and Edit Object
// with OK and no change gives the same pixels again.

#include "PaneTestSupport.h"

#include "../../../imagelib/formats/gif/GiflibOracle.h"

#include "AnimationData.h"
#include "DesktopToolSearch.h"
#include "DlgSysControl.h"
#include "GIFAnimDoc.h"
#include "Kfm5ResourceIds.h"
#include "NumEdit.h"
#include "ObjectRecordCompare.h"
#include "SysControlTypes.h"
#include "UndoHistory.h"

#include <QComboBox>
#include <QLocale>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace {

using namespace kfm5res;
using kfm::syscontrols::CDlgSysControl;
namespace fs = std::filesystem;

// A frame's picture as colours (0xRRGGBB) and transparency (0xFF000000 set where transparent).
std::vector<std::uint32_t> pixelsOf(const CObjFrame& frame) {
    // The handle from GetImage is read as 8-bit palette indices, one byte per pixel, and each
    // pixel becomes one entry, row by row from the top.
    const auto image = static_cast<KpxHandle>(frame.GetImage());
    std::vector<std::uint32_t> pixels;
    const int width = KPXWidth(image);
    const int height = KPXHeight(image);
    // Only when kKpxTransparencyIndexFlag is set does the low byte of transparency name a palette
    // index; otherwise -1, which no byte index equals, so every pixel gets its colour.
    const int transparent = (frame.transparency & kKpxTransparencyIndexFlag)
                                ? static_cast<int>(frame.transparency & 0xFF)
                                : -1;
    const std::uint8_t* bits = KPXGetBits(image);
    const int scan = KPXGetScanBytes(image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Stored rows run bottom-up and are scan bytes apart, which may be more than width:
            // with height 12, picture row y = 0 reads stored row 11.
            const int index = bits[static_cast<std::size_t>(height - 1 - y) * scan + x];
            const COLORREF c = KPXGetColorFromPalette(image, index);
            // A transparent pixel gets 0xFF000000, which no 0x00RRGGBB colour can equal, so the
            // two never compare alike.
            pixels.push_back(index == transparent
                                 ? 0xFF000000u
                                 : (std::uint32_t{GetRValue(c)} << 16) |
                                       (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c));
        }
    return pixels;
}

// Advances index steps from the first frame of the global animation with std::next, so it needs no
// random access into the frames.
CObjFrame& frameAt(int index) {
    return *std::next(g_pAnimationData->frames.begin(), index);
}

class ControlFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed default locale keeps the text and numbers the editor formats independent of the
        // machine running the test.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(editor.Start());
        editor.ShowAt(900, 700);
        // Two 16 x 12 frames on a 160 x 120 animation; the tests rely on frame 0 being current, so
        // a new control frame lands at index 1.
        kfm::test::FillAnimation(editor, 2, 16, 12, 160, 120);
        editor.Idle();
    }
    void TearDown() override { kfm::test::ForgetChanges(editor); }
    // The idle update before sets the actions' enabled state, and the assertion fails the test
    // rather than letting a disabled command do nothing; the idle after lets the result show.
    void trigger(UINT id) {
        editor.Idle();
        QAction* action = editor.Action(id);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled()) << id;
        action->trigger();
        editor.Idle();
    }
    // Answers the next system-control dialog: a list box of three items, the second selected.
    void answerWithListBox() {
        // Must be armed before the command, because the command blocks in the dialog's modal loop;
        // the answer runs from inside it.
        kfm::test::AnswerNextDialog([](QWidget* widget) {
            auto* dialog = qobject_cast<CDlgSysControl*>(widget);
            ASSERT_NE(dialog, nullptr);
            auto* types = dialog->kit().controlAs<QComboBox>(CDlgSysControl::kTypeList);
            // The test later expects the type ListBox, so position 8 must stay the list box entry;
            // OnSelChangeType is called directly so the dialog applies the type before items are
            // added.
            types->setCurrentIndex(8);
            dialog->OnSelChangeType();
            auto* text = dialog->kit().controlAs<kfm::ui::CNumEdit>(CDlgSysControl::kText);
            // Items are typed and added only into an empty preview, so the answer never puts a
            // second set on top of items already listed.
            if (dialog->Preview()->GetItemCount() == 0)
                for (const char* item : {"red", "green", "blue"}) {
                    text->setText(item);
                    dialog->OnAddItem();
                }
            dialog->grab().save(QString::fromStdString(kfm::test::ArtifactsFolder() +
                                                       "/syscontrol_main_window_dialog.png"));
            dialog->accept();
        });
    }

    kfm::test::TempDir files;
    kfm::test::EditorFixture editor;
};

TEST_F(ControlFrameTest, AListBoxFrameIsInsertedSavedReopenedAndEdited) {
    // Insert after the current first frame, undo, insert again.
    answerWithListBox();
    trigger(ID_FRAME_NEW_CONTROL);
    ASSERT_EQ(g_pAnimationData->RealFrameCount(), 3);
    EXPECT_EQ(TheUndoHistory().GetCurrentKind(), kUndoKindNewControlObject);
    EXPECT_TRUE(frameAt(1).hasControl);
    EXPECT_EQ(GetCurrentFrameIndex(), 1);
    ASSERT_TRUE(TheUndoHistory().Undo());
    editor.Idle();
    EXPECT_EQ(g_pAnimationData->RealFrameCount(), 2);
    EXPECT_FALSE(frameAt(1).hasControl);
    SetCurrentFrame(0);
    answerWithListBox();
    trigger(ID_FRAME_NEW_CONTROL);
    ASSERT_EQ(g_pAnimationData->RealFrameCount(), 3);
    const CObjFrame& inserted = frameAt(1);
    ASSERT_TRUE(inserted.hasControl);
    EXPECT_EQ(inserted.control->type, static_cast<std::uint32_t>(kfm::syscontrols::ListBox));
    // The three items come back as one text, joined by blank lines ("\n\n").
    EXPECT_EQ(inserted.control->text.value_or(""), "red\n\ngreen\n\nblue");
    EXPECT_EQ(inserted.delay, 10);
    // The record, pixels and size are copied now because Ctrl+O below replaces the document, and
    // inserted is not used again after that.
    const ControlObjectRecord record = inserted.control;
    const std::vector<std::uint32_t> pixels = pixelsOf(inserted);
    const int width = inserted.width;
    const int height = inserted.height;
    editor.Frame().grab().save(
        QString::fromStdString(kfm::test::ArtifactsFolder() + "/syscontrol_main_window.png"));

    // Save as GIF and open it again.
    const std::string path = files.file("control.gif");
    // The file dialog answer is armed before the menu click for the same reason as the dialog
    // above: Save As blocks in it.
    kfm::test::AnswerFileDialog(QString::fromStdString(path));
    ASSERT_TRUE(kfm::test::ClickMenu(editor.Frame(), {"File", "Save As..."}));
    editor.Idle();
    ASSERT_TRUE(fs::exists(path));
    kfm::test::AnswerFileDialog(QString::fromStdString(path));
    editor.Keys(QKeySequence(Qt::CTRL | Qt::Key_O));
    editor.Idle();
    ASSERT_EQ(g_pAnimationData->RealFrameCount(), 3);
    const CObjFrame& reopened = frameAt(1);
    ASSERT_TRUE(reopened.hasControl);
    EXPECT_TRUE(kfm::records::recordsEqual(reopened.control, record));
    EXPECT_EQ(reopened.width, width);
    EXPECT_EQ(reopened.height, height);
    EXPECT_EQ(pixelsOf(reopened), pixels);

    // Any reader shows the picture: giflib decodes the same colours.
    const auto oracle = kfm::test::giflib::slurp(kfm::test::readFileBytes(path));
    ASSERT_TRUE(oracle);
    // One image per frame: the control frame is written as an ordinary picture, at index 1 like in
    // the editor.
    ASSERT_EQ(oracle->images.size(), 3u);
    const auto& image = oracle->images[1];
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    // giflib gives a frame's own colour table when it has one; otherwise the global table applies.
    const auto& table = image.localColors.empty() ? oracle->colors : image.localColors;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // table.at fails the test on an index outside the table; since colour never has bits above
        // 0xFFFFFF, this loop also requires the control frame to have no transparent pixel.
        const GifColorType c = table.at(image.indices[i]);
        const std::uint32_t colour =
            (std::uint32_t{c.Red} << 16) | (std::uint32_t{c.Green} << 8) | c.Blue;
        ASSERT_EQ(colour, pixels[i]) << "pixel " << i;
    }

    // Edit Object and OK without a change: the same pixels, one undo step.
    DeselectAllFrames();
    SelectFrame(1);
    SetCurrentFrame(1);
    editor.Idle();
    kfm::test::AnswerNextDialog([](QWidget* widget) {
        auto* dialog = qobject_cast<CDlgSysControl*>(widget);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->TypeFromComboIndex(), kfm::syscontrols::ListBox);
        dialog->accept();
    });
    trigger(ID_FRAME_EDIT_OBJECT);
    // OK without a change still records one undo step of this kind.
    EXPECT_EQ(TheUndoHistory().GetCurrentKind(), kUndoKindEditControlObject);
    ASSERT_EQ(g_pAnimationData->RealFrameCount(), 3);
    EXPECT_TRUE(frameAt(1).hasControl);
    EXPECT_TRUE(kfm::records::recordsEqual(frameAt(1).control, record));
    EXPECT_EQ(pixelsOf(frameAt(1)), pixels);
}

TEST_F(ControlFrameTest, EditObjectWaitsForAControlFrameAndCancelChangesNothing) {
    // The desktop has no bitmap editor for the picture frames.
    editor.Frame().WaitForDesktopTool(kfm::extedit::DesktopTool::BitmapEditor);
    editor.Idle();
    EXPECT_FALSE(editor.Action(ID_FRAME_EDIT_OBJECT)->isEnabled());
    EXPECT_TRUE(editor.Action(ID_FRAME_NEW_CONTROL)->isEnabled());
    // Kept to show that Cancel adds no undo step.
    const int stepsKind = TheUndoHistory().GetCurrentKind();
    kfm::test::AnswerNextDialog([](QWidget* widget) { static_cast<QDialog*>(widget)->reject(); });
    trigger(ID_FRAME_NEW_CONTROL);
    EXPECT_EQ(g_pAnimationData->RealFrameCount(), 2);
    EXPECT_EQ(TheUndoHistory().GetCurrentKind(), stepsKind);
}

} // namespace
