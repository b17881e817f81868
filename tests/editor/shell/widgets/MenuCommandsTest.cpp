// The menu commands in the running editor: undo named after its step, the frame and arrange
// commands run and undone, the frame page following the selection the commands leave, Cut refused
// during the preview, import of several files in one step, revert, the browser preview and mail
// through stand-in programs, and help.

#include "PaneTestSupport.h"

#include "AnimationData.h"
#include "AnimationView.h"
#include "AppSettings.h"
#include "DlgPaletteImage.h"
#include "DlgTextSettings.h"
#include "GIFAnimDoc.h"
#include "ImageView.h"
#include "Kfm5ResourceIds.h"
#include "MainPanes.h"
#include "PaletteGridWnd.h"
#include "PasteSpecialDialog.h"
#include "ProgramState.h"
#include "ResourceAccess.h"
#include "SmallControls.h"
#include "UndoHistory.h"
#include "help/HelpWindow.h"
#include "sheet/GIFSheet.h"
#include "sheet/PageFrame.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace {

using namespace kfm5res;
using Labels = std::vector<std::string>;

// Where each frame is and what it shows: what an undo must bring back.
struct FrameState {
    // The frame's comment, which the fill helper sets to labels such as f0, so a reorder shows
    // even when two frames have the same geometry and image.
    std::string label;
    int left, top, width, height;
    // Compared by handle, not by pixels: equal states mean each frame still refers to the same
    // image it had before.
    std::uint16_t image;
    // The defaulted comparison checks every member in order, so whole vectors of states can be
    // compared with EXPECT_EQ and EXPECT_NE.
    bool operator==(const FrameState&) const = default;
};

// Gives one state per real frame, in list order, for comparing the animation before a command and
// after its undo.
std::vector<FrameState> frameStates() {
    std::vector<FrameState> out;
    const FrameList& frames = g_pAnimationData->frames;
    // The list always ends with the placeholder that follows the real frames (the strip shows five
    // rows for four frames), so the loop stops before that last element; std::prev on the end of
    // an empty list would be undefined, and the fixture never empties it.
    for (auto it = frames.begin(); it != std::prev(frames.end()); ++it)
        out.push_back({it->comment, it->left, it->top, it->width, it->height, it->GetImage()});
    return out;
}

// Which of the frame page's fields take input, and the size, position and delay they show.
struct FramePageState {
    // True where the field or control takes input; a real frame leading the selection enables
    // them, the placeholder does not.
    bool left, top, delay, disposal, mode, pick, alpha;
    // The width is read as the label's text because it is shown, not edited.
    std::string shownWidth;
    int shownLeft, shownDelay;
    bool operator==(const FramePageState&) const = default;
};

// Lets gtest print both page states when an equality check on them fails.
std::ostream& operator<<(std::ostream& out, const FramePageState& s) {
    return out << "left " << s.left << " top " << s.top << " delay " << s.delay << " disposal "
               << s.disposal << " mode " << s.mode << " pick " << s.pick << " alpha " << s.alpha
               << " showing width " << s.shownWidth << " left " << s.shownLeft << " delay "
               << s.shownDelay;
}

// Reads the enabled flags and the shown values in the order of the struct's members, so the brace
// list must change with the struct.
FramePageState framePageState(kfm::ui::CPageFrame& page) {
    using kfm::ui::CPageFrame;
    // Controls without a typed accessor are looked up by their id in the page's kit.
    const auto enabled = [&page](int id) { return page.kit().control(id)->isEnabled(); };
    return {page.LeftField().edit->isEnabled(),
            page.TopField().edit->isEnabled(),
            page.DelayField().edit->isEnabled(),
            enabled(CPageFrame::kDisposal),
            enabled(CPageFrame::kTransparency),
            enabled(CPageFrame::kPickColour),
            page.AlphaField().edit->isEnabled(),
            page.kit().controlAs<QLabel>(CPageFrame::kWidthText)->text().toStdString(),
            page.LeftField().Value(),
            page.DelayField().Value()};
}

// An environment variable set for a scope and restored (or removed) after it.
class ScopedVariable {
public:
    // The old value is read before the new one is put, so the destructor can restore it; qgetenv
    // gives a null array for an unset variable, which tells it apart from one set to an empty
    // value.
    ScopedVariable(const char* name, const std::string& value) : name_(name), old_(qgetenv(name)) {
        qputenv(name_, QByteArray::fromStdString(value));
    }
    // An unset variable is removed again rather than left set to an empty value.
    ~ScopedVariable() {
        if (old_.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, old_);
    }
    // Copying is deleted so that no two objects restore the same variable, which would put back a
    // stale value.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept; the tests pass string literals, which outlive the object.
    const char* name_;
    QByteArray old_;
};

// The lines of a text file; none when it is missing.
std::vector<std::string> readLines(const std::string& file) {
    // A file that cannot be opened leaves the stream failed, so the loop never runs and the result
    // is empty.
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines a stand-in program recorded, its runs ended by "--".
std::vector<std::vector<std::string>> recordedRuns(const std::string& file) {
    // Starts with one open run; each "--" closes it and opens the next. Example: lines a, --, b,
    // -- give {a}, {b}, {} and the pop leaves {a}, {b}.
    std::vector<std::vector<std::string>> runs(1);
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line == "--")
            runs.emplace_back();
        else
            runs.back().push_back(line);
    }
    // Drops the run after the last "--": a run still being written, without its closing line, is
    // not counted. A missing file leaves the single empty run, which this removes, so the result
    // is empty.
    runs.pop_back();
    return runs;
}

class MenuCommandsTest : public ::testing::Test {
protected:
    // Each test starts with a shown editor holding four frames labelled f0 to f3.
    void SetUp() override {
        ASSERT_TRUE(editor.Start());
        editor.ShowAt(900, 640);
        kfm::test::FillAnimation(editor, 4, 16, 12, 60, 40);
        // The frames lie on a fixed screen larger than they are: an elastic size would shrink it
        // to them at the first command.
        g_pAnimationData->AnimationStateElasticSize = 0;
        // Filling the animation is not an undo step, so one undo after a command empties the
        // history and tests can expect Undo to turn disabled.
        TheUndoHistory().Reset();
        editor.Idle();
    }
    // The preview is stopped first because, while it plays, editing commands stay disabled; the
    // help window is a single instance that would otherwise outlive the test.
    void TearDown() override {
        if (g_bPreviewPlaying)
            editor.Frame().Router().Execute(ID_STOP_PREVIEW);
        if (kfm::ui::HelpWindow* help = kfm::ui::HelpWindow::Instance())
            help->close();
        kfm::test::ForgetChanges(editor);
    }
    // Runs a command the way its menu item would. The first Idle lets the command updates enable
    // the action; the second lets its effects and the updates after it settle before the test
    // checks them.
    void trigger(UINT id) {
        editor.Idle();
        QAction* action = editor.Action(id);
        ASSERT_NE(action, nullptr);
        // An ASSERT in a helper only returns from the helper, so the calling test goes on after a
        // disabled command; the failure still marks the test.
        ASSERT_TRUE(action->isEnabled()) << id;
        action->trigger();
        editor.Idle();
    }
    // Frames 1 and 2 selected, frame 1 current.
    void selectMiddleFrames() {
        // The strip is synced after the selection changes in the shared state, so the view and the
        // frame page agree with it before a command runs.
        DeselectAllFrames();
        SelectFrame(1);
        SelectFrame(2);
        SetCurrentFrame(1);
        editor.Frame().Panes().Strip()->SyncSelection();
        editor.Idle();
    }
    // The app's document as the GIF document type, for its save and import calls.
    CGIFAnimDoc& document() { return *dynamic_cast<CGIFAnimDoc*>(editor.App().Document()); }
    kfm::ui::CGIFSheet& sheet() { return *editor.Frame().Panes().Sheet(); }
    // The frame page takes input while a real frame leads the selection, and shows what a click
    // in the strip on that selection shows.
    void expectFramePageFollowsTheSelection() {
        // Index -1 or the placeholder's index, equal to RealFrameCount, means no real frame leads
        // the selection and the page's fields must be disabled.
        const int first = GetSelFramesArray().front();
        const bool realFrame = first >= 0 && first < g_pAnimationData->RealFrameCount();
        const FramePageState shown = framePageState(sheet().FramePage());
        EXPECT_EQ(shown.left, realFrame) << "selection starts at " << first;
        EXPECT_EQ(shown.delay, realFrame) << "selection starts at " << first;
        // What the strip runs when a click changed the selection.
        sheet().UpdateFramePageFromSelection();
        EXPECT_EQ(shown, framePageState(sheet().FramePage()));
    }

    kfm::test::EditorFixture editor;
    kfm::test::TempDir folder;
};

// While the preview plays, Cut must fail by every path and the frames must stay as they are.
TEST_F(MenuCommandsTest, CutIsRefusedWhileThePreviewPlaysItsFrames) {
    trigger(ID_VIEW_PREVIEW);
    ASSERT_TRUE(g_bPreviewPlaying);
    kfm::ui::CommandRouter& router = editor.Frame().Router();
    // The menu item, a second time through the router, and the toolbar button.
    EXPECT_TRUE(kfm::test::ClickMenu(editor.Frame(), {"Edit", "Cut"}));
    // Clicking a disabled item can leave its menu open, which would catch the following clicks.
    if (QWidget* menu = QApplication::activePopupWidget())
        menu->close();
    editor.Idle();
    EXPECT_FALSE(router.Execute(ID_EDIT_CUT));
    QWidget* button = editor.Frame()
                          .ToolBar(kfm::ui::CMainFrame::Standard)
                          ->widgetForAction(editor.Action(ID_EDIT_CUT));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    editor.Idle();
    EXPECT_FALSE(editor.Action(ID_EDIT_CUT)->isEnabled());
    EXPECT_EQ(kfm::test::FrameLabels(), (Labels{"f0", "f1", "f2", "f3"}));
    // The preview still holds the four frames it started with.
    EXPECT_EQ(editor.Frame().Panes().Canvas()->GetPreviewFrameCount(), 4);
    // The transport works; inserting and editing wait for the preview to end.
    for (const UINT id : {ID_PLAYER_FIRST, ID_STOP_PREVIEW})
        EXPECT_TRUE(router.Update(id).enabled) << id;
    // Each of these changes frames or the view the preview is showing, so each stays disabled
    // until the preview ends.
    for (const UINT id : {ID_EDIT_DELETE, ID_EDIT_COPY, ID_FILE_IMPORT, ID_FILE_INSERT_VECTOR,
                          ID_FRAME_MIRROR_HORIZONTAL, ID_FRAME_DUPLICATE, ID_EDIT_SELECT_NEXT,
                          ID_VIEW_ZOOM_IN, ID_FRAME_NEW_CONTROL})
        EXPECT_FALSE(router.Update(id).enabled) << id;
}

// Mirrors one frame, then checks that the Edit menu and the toolbar button name that step and that
// the named item restores the frame states.
TEST_F(MenuCommandsTest, TheUndoItemNamesTheStepAndUndoesIt) {
    SetCurrentFrame(0);
    SelectFrame(0);
    editor.Idle();
    const std::vector<FrameState> before = frameStates();
    ASSERT_TRUE(kfm::test::ClickMenu(editor.Frame(), {"Frame", "Mirror Horizontally"}));
    editor.Idle();
    ASSERT_NE(frameStates(), before);

    // Open the Edit menu: its first item names the step.
    QMenuBar* bar = editor.Frame().menuBar();
    QAction* edit = nullptr;
    for (QAction* action : bar->actions())
        if (action->text().remove('&') == "Edit")
            edit = action;
    ASSERT_NE(edit, nullptr);
    // Opens the menu by clicking its title on the bar, as a user would, so the item texts are the
    // ones shown to a user.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(edit).center());
    QMenu* menu = edit->menu();
    ASSERT_TRUE(
        QTest::qWaitFor([menu] { return menu->isVisible(); }, kfm::test::kHangMilliseconds));
    // The mnemonic marker is removed so the text can be matched and clicked by its visible words.
    const QString item = editor.Action(ID_EDIT_UNDO)->text().remove('&');
    EXPECT_TRUE(item.startsWith("Undo Mirror")) << item.toStdString();
    EXPECT_TRUE(editor.Action(ID_EDIT_UNDO)->isEnabled());
    const QString shot =
        QString::fromStdString(kfm::test::ArtifactsFolder() + "/edit-menu-undo-mirror.png");
    EXPECT_TRUE(menu->grab().save(shot));
    QWidget* button = editor.Frame()
                          .ToolBar(kfm::ui::CMainFrame::Standard)
                          ->widgetForAction(editor.Action(ID_EDIT_UNDO));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->toolTip().startsWith("Undo Mirror")) << button->toolTip().toStdString();
    menu->close();
    editor.Idle();

    // Clicks the item by the text just read, so the test follows whatever name the step carries.
    ASSERT_TRUE(kfm::test::ClickMenu(editor.Frame(), {"Edit", item}));
    editor.Idle();
    EXPECT_EQ(frameStates(), before);
    // SetUp emptied the history, so after this one undo nothing is left to undo.
    EXPECT_FALSE(editor.Action(ID_EDIT_UNDO)->isEnabled());
}

TEST_F(MenuCommandsTest, EveryFrameCommandRunsAndIsUndone) {
    // Each command with the undo kind it must record; the two moves and the six alignments share a
    // kind.
    const struct {
        UINT id;
        int kind;
    } cases[] = {
        {ID_FRAME_MIRROR_HORIZONTAL, kUndoKindMirrorHorizontally},
        {ID_FRAME_MIRROR_VERTICAL, kUndoKindMirrorVertically},
        {ID_FRAME_DUPLICATE, kUndoKindDuplicateFrames},
        {ID_FRAME_MOVE_EARLIER, kUndoKindMoveFrames},
        {ID_FRAME_MOVE_LATER, kUndoKindMoveFrames},
        {ID_ALIGN_LEFT, kUndoKindMove},
        {ID_ALIGN_RIGHT, kUndoKindMove},
        {ID_ALIGN_TOP, kUndoKindMove},
        {ID_ALIGN_BOTTOM, kUndoKindMove},
        {ID_ALIGN_CENTRE_HORIZONTAL, kUndoKindMove},
        {ID_ALIGN_CENTRE_VERTICAL, kUndoKindMove},
        {ID_FRAME_MERGE, kUndoKindMergeFrames},
        {ID_FRAME_RENDER_STATES, kUndoKindRenderStates},
    };
    // Every case starts from frames 1 and 2 selected, so each command has a real selection to act
    // on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        selectMiddleFrames();
        const std::vector<FrameState> before = frameStates();
        trigger(c.id);
        EXPECT_EQ(TheUndoHistory().GetCurrentKind(), c.kind);
        EXPECT_NE(frameStates(), before);
        trigger(ID_EDIT_UNDO);
        EXPECT_EQ(frameStates(), before);
        // Four frames and the placeholder: the undo removes any frames the command added.
        EXPECT_EQ(editor.Frame().Panes().Strip()->model()->rowCount(), 5);
    }
}

// Sets palette entry 255 of the selection through the dialog, alone, for all selected frames by
// index, and by colour, and checks the undo.
TEST_F(MenuCommandsTest, ThePaletteEditOfTheLastEntryReachesTheSelectedFrames) {
    using kfm::dialogs::CDlgPaletteImage;
    const COLORREF chosen = RGB(1, 2, 3);
    const struct {
        bool applyToSelection;
        bool byColour;
    } cases[] = {{true, false}, {true, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.applyToSelection) + std::to_string(c.byColour));
        selectMiddleFrames();
        // Reads palette entry index of the frame at position frame in the list.
        const auto entry = [](int frame, int index) {
            const CObjFrame& f = *std::next(g_pAnimationData->frames.begin(), frame);
            return KPXGetColorFromPalette(static_cast<KpxHandle>(f.GetImage()), index);
        };
        const COLORREF before = entry(1, 255);
        // A frame that already had the chosen colour would let the checks below pass without any
        // change.
        ASSERT_NE(before, chosen);
        const std::vector<FrameState> states = frameStates();
        kfm::test::AnswerNextDialog([&](QWidget* widget) {
            auto* dialog = qobject_cast<CDlgPaletteImage*>(widget);
            ASSERT_NE(dialog, nullptr);
            // Replaces the colour chooser so the dialog takes the chosen colour without a second
            // window.
            dialog->SetColourChooser([&](COLORREF, QWidget*) { return chosen; });
            auto* apply = dialog->kit().controlAs<QCheckBox>(CDlgPaletteImage::kApplySelection);
            // A click toggles the box, so it is clicked only when its state differs from the case.
            if (apply->isChecked() != c.applyToSelection)
                apply->click();
            if (c.applyToSelection)
                dialog->kit()
                    .controlAs<QRadioButton>(c.byColour ? CDlgPaletteImage::kMethodColour
                                                        : CDlgPaletteImage::kMethodIndex)
                    ->click();
            // Clicks the centre of the last cell; a cell from 10 to 20 across gives x = 15.
            const RECT cell = dialog->Grid()->Layout().CellRect(255);
            QTest::mouseClick(dialog->Grid(), Qt::LeftButton, {},
                              QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
            ASSERT_EQ(dialog->ChosenIndex(), 255);
            QTest::mouseClick(dialog->ColourButton(), Qt::LeftButton);
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        trigger(ID_FRAME_PALETTE);
        EXPECT_EQ(TheUndoHistory().GetCurrentKind(), kUndoKindPalette);
        EXPECT_EQ(entry(1, 255), chosen);
        // The other selected frame follows when asked; unselected frames never do.
        EXPECT_EQ(entry(2, 255) == chosen, c.applyToSelection);
        EXPECT_NE(entry(0, 255), chosen);
        trigger(ID_EDIT_UNDO);
        EXPECT_EQ(frameStates(), states);
        EXPECT_EQ(entry(1, 255), before);
    }
}

// Steps the current frame past the last real frame and back, then selects everything.
TEST_F(MenuCommandsTest, PreviousNextAndSelectAllMoveTheSelection) {
    SetCurrentFrame(3);
    SelectFrame(3);
    editor.Idle();
    trigger(ID_EDIT_SELECT_NEXT);
    EXPECT_EQ(GetCurrentFrameIndex(), 4) << "the placeholder follows the last frame";
    // The selection array ends with -1; only the placeholder is selected here, so frame commands
    // such as Mirror are disabled.
    EXPECT_EQ(GetSelFramesArray(), (std::vector<int>{4, -1}));
    EXPECT_FALSE(editor.Action(ID_FRAME_MIRROR_HORIZONTAL)->isEnabled());
    trigger(ID_EDIT_SELECT_PREVIOUS);
    trigger(ID_EDIT_SELECT_PREVIOUS);
    // Two steps back from the placeholder at 4 reach frame 2.
    EXPECT_EQ(GetSelFramesArray(), (std::vector<int>{2, -1}));
    trigger(ID_EDIT_SELECT_ALL);
    // Select All counts the placeholder, giving five for four frames.
    EXPECT_EQ(GetSelFramesCount(), 5);
    EXPECT_EQ(editor.Frame().Panes().Strip()->selectionModel()->selectedRows().size(), 5);
}

// Each case ends with the frame page checked against what a strip click on the same selection
// would show.
TEST_F(MenuCommandsTest, CommandsThatChangeTheSelectionEnableTheFramePageAsAStripClickDoes) {
    // Where a command starts: a new animation (only the placeholder, selected), or the four
    // frames with the given ones selected, the first of them current.
    struct Case {
        const char* name;
        std::vector<int> selected; // none: a new, empty animation
        std::function<void()> answer;
        std::vector<UINT> commands;
    };
    // Arms the next dialog to be accepted with its defaults.
    const auto accept = [] {
        kfm::test::AnswerNextDialog([](QWidget* widget) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            ASSERT_NE(dialog, nullptr);
            dialog->accept();
        });
    };
    // Puts a text into the text dialog before accepting it.
    const auto text = [] {
        kfm::test::AnswerNextDialog([](QWidget* widget) {
            auto* dialog = qobject_cast<kfm::dialogs::CDlgTextSettings*>(widget);
            ASSERT_NE(dialog, nullptr);
            auto* edit = dialog->kit().controlAs<QLineEdit>(kfm::dialogs::CDlgTextSettings::kText);
            edit->setText("Hi");
            // setText does not emit textEdited, which only user edits emit, so the signal is sent
            // by hand for the dialog to take the text.
            emit edit->textEdited("Hi");
            dialog->accept();
        });
    };
    const auto none = [] {};
    const Case cases[] = {
        {"new frame into a new animation", {}, accept, {ID_FRAME_NEW}},
        {"new frame after one frame", {1}, accept, {ID_FRAME_NEW}},
        {"new frame after two frames", {1, 2}, accept, {ID_FRAME_NEW}},
        {"text into a new animation", {}, text, {ID_FRAME_NEW_TEXT}},
        {"text after a frame", {1}, text, {ID_FRAME_NEW_TEXT}},
        {"control into a new animation", {}, accept, {ID_FRAME_NEW_CONTROL}},
        {"control after two frames", {1, 2}, accept, {ID_FRAME_NEW_CONTROL}},
        {"paste into a new animation", {}, none, {ID_EDIT_PASTE}},
        {"paste after two frames", {1, 2}, none, {ID_EDIT_PASTE}},
        {"tween between two frames", {0, 3}, accept, {ID_FRAME_TWEEN}},
        {"duplicate", {1, 2}, none, {ID_FRAME_DUPLICATE}},
        {"duplicate undone", {1, 2}, none, {ID_FRAME_DUPLICATE, ID_EDIT_UNDO}},
        {"merge", {1, 2}, none, {ID_FRAME_MERGE}},
        {"delete the last frame", {3}, none, {ID_EDIT_DELETE}},
        {"delete every frame", {0, 1, 2, 3}, none, {ID_EDIT_DELETE}},
        {"delete undone", {1, 2}, none, {ID_EDIT_DELETE, ID_EDIT_UNDO}},
        {"cut", {1}, none, {ID_EDIT_CUT}},
        {"cut every frame", {0, 1, 2, 3}, none, {ID_EDIT_CUT}},
        {"cut undone", {1}, none, {ID_EDIT_CUT, ID_EDIT_UNDO}},
        {"two frames moved later", {1, 2}, none, {ID_FRAME_MOVE_LATER}},
        {"a new frame undone", {}, accept, {ID_FRAME_NEW, ID_EDIT_UNDO}},
        {"next onto the placeholder", {3}, none, {ID_EDIT_SELECT_NEXT}},
        {"previous from the placeholder", {4}, none, {ID_EDIT_SELECT_PREVIOUS}},
        {"next from two frames", {1, 2}, none, {ID_EDIT_SELECT_NEXT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh four-frame animation, so an earlier case's changes do not
        // carry over.
        kfm::test::FillAnimation(editor, 4, 16, 12, 60, 40);
        // Every frame has a transparent colour: its pick is offered for one frame only.
        for (CObjFrame& frame : g_pAnimationData->frames)
            if (frame.GetImage())
                frame.transparency = 0x01000000u | 7u;
        // The clipboard holds the first frame for the pastes.
        SetCurrentFrame(0);
        SelectFrame(0);
        editor.Idle();
        // Copies frame 0 first, so the paste cases have something to paste even into a new
        // animation.
        trigger(ID_EDIT_COPY);
        // An empty selection in the case means starting from File New, where only the placeholder
        // exists.
        if (c.selected.empty()) {
            kfm::test::ForgetChanges(editor);
            trigger(ID_FILE_NEW);
            ASSERT_EQ(g_pAnimationData->RealFrameCount(), 0);
        } else {
            DeselectAllFrames();
            for (const int index : c.selected)
                SelectFrame(index);
            // The first selected frame is made current, as a click on it in the strip would.
            SetCurrentFrame(c.selected.front());
            editor.Frame().Panes().Strip()->SyncSelection();
            editor.Frame().Panes().Strip()->SyncFocus();
            // Brings the strip's focus and the frame page to the starting selection, so only the
            // command can change them.
            sheet().UpdateFramePageFromSelection();
        }
        // The history holds only the command, so the undo cases undo just that command.
        TheUndoHistory().Reset();
        editor.Idle();
        // The dialog answer is armed before the command that opens the dialog.
        c.answer();
        for (const UINT id : c.commands)
            trigger(id);
        // Only the first case saves a picture of the sheet, with the frame page shown.
        if (&c == &cases[0]) {
            sheet().Tabs()->setCurrentWidget(&sheet().FramePage());
            editor.Idle();
            EXPECT_TRUE(sheet().grab().save(QString::fromStdString(
                kfm::test::ArtifactsFolder() + "/frame-page-new-frame-into-new-animation.png")));
        }
        expectFramePageFollowsTheSelection();
        kfm::test::ForgetChanges(editor);
    }
}

// Imports two good files around a damaged one in one dialog: the good files' frames go after the
// current frame in the dialog's order, and one undo removes them all.
TEST_F(MenuCommandsTest, SeveralImportedFilesFollowTheCurrentFrameInOneStep) {
    const std::filesystem::path data = kfm::test::testDataPath("gif");
    const std::string one = folder.file("one.gif");
    const std::string two = folder.file("two.gif");
    const std::string damaged = folder.file("damaged.gif");
    std::filesystem::copy_file(data / "pillow/dispose_none.gif", one);
    std::filesystem::copy_file(data / "pillow/dispose_bgnd.gif", two);
    std::filesystem::copy_file(
        kfm::test::testDataPath("gif-damaged/truncated-before-code-size.gif"), damaged);
    // What each file reads as, to find its frames in the animation afterwards.
    FrameList twoFrames;
    FrameList oneFrames;
    // Each good file is read on its own, so its frames can be matched by picture afterwards; the
    // damaged file has no list.
    ASSERT_EQ(document().ImportFile(two.c_str(), twoFrames, nullptr), kImportDone);
    ASSERT_EQ(document().ImportFile(one.c_str(), oneFrames, nullptr), kImportDone);
    // Two frames count as the same picture when the comparison returns 1.
    const auto samePicture = [](const CObjFrame& a, const CObjFrame& b) {
        return KPXCompareImages(static_cast<KpxHandle>(a.GetImage()),
                                static_cast<KpxHandle>(b.GetImage())) == 1;
    };

    SetCurrentFrame(0);
    SelectFrame(0);
    editor.Idle();
    kfm::test::AnswerNextDialog([&](QWidget* dialog) {
        // The name field of the non-native file dialog; several names are entered quoted and
        // separated by blanks.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString("\"%1\" \"%2\" \"%3\"")
                          .arg(QString::fromStdString(two), QString::fromStdString(damaged),
                               QString::fromStdString(one)));
        QTest::keyClick(name, Qt::Key_Return);
        // Armed after Return, so it answers the message about the damaged file that comes while
        // the import runs.
        kfm::test::AnswerMessageBox("OK", [](const QMessageBox& box) {
            EXPECT_TRUE(box.text().contains("damaged.gif")) << box.text().toStdString();
        });
    });
    ASSERT_TRUE(kfm::test::ClickMenu(editor.Frame(), {"File", "Import Files..."}));
    editor.Idle();
    const Labels labels = kfm::test::FrameLabels();
    // The frames of both good files; the damaged file adds none.
    const std::size_t added = twoFrames.size() + oneFrames.size();
    ASSERT_EQ(labels.size(), 4 + added);
    EXPECT_EQ(labels.front(), "f0");
    // The imported frames sit after f0. Example: three frames from two and two from one give nine
    // labels, with f1 at index 6.
    EXPECT_EQ(labels[1 + added], "f1");
    // The first imported frame becomes current and every imported frame is selected.
    EXPECT_EQ(GetCurrentFrameIndex(), 1);
    EXPECT_EQ(GetSelFramesCount(), static_cast<int>(added));
    // The dialog's order: two's frames, then one's.
    auto it = std::next(g_pAnimationData->frames.begin());
    for (const CObjFrame& expected : twoFrames)
        EXPECT_TRUE(samePicture(*it++, expected));
    for (const CObjFrame& expected : oneFrames)
        EXPECT_TRUE(samePicture(*it++, expected));
    EXPECT_EQ(TheUndoHistory().GetCurrentKind(), kUndoKindImport);
    trigger(ID_EDIT_UNDO);
    EXPECT_EQ(kfm::test::FrameLabels(), (Labels{"f0", "f1", "f2", "f3"}));
    EXPECT_FALSE(TheUndoHistory().CanUndo()) << "the import was one step";
}

TEST_F(MenuCommandsTest, RevertReloadsTheFileAndKeepsTheAnimationWhenItNoLongerOpens) {
    const std::string path = folder.file("revert.gif");
    // Revert needs a file behind the document, so the animation is saved first.
    ASSERT_TRUE(document().DoSave(path.c_str(), TRUE));
    editor.Idle();
    EXPECT_TRUE(editor.Action(ID_FILE_REVERT)->isEnabled());
    SetCurrentFrame(0);
    SelectFrame(0);
    SelectFrame(1);
    // Two selected frames duplicated bring the count from four to six.
    trigger(ID_FRAME_DUPLICATE);
    ASSERT_EQ(kfm::test::FrameLabels().size(), 6u);
    ASSERT_TRUE(document().IsModified());

    // No keeps the changes.
    kfm::test::AnswerMessageBox("No");
    // The question is answered No, so the six frames stay.
    trigger(ID_FILE_REVERT);
    EXPECT_EQ(kfm::test::FrameLabels().size(), 6u);

    // Yes loads the file again.
    kfm::test::AnswerMessageBox("Yes");
    trigger(ID_FILE_REVERT);
    // The reload brings back the four saved frames and clears the changed flag.
    EXPECT_EQ(kfm::test::FrameLabels().size(), 4u);
    EXPECT_FALSE(document().IsModified());
    SetCurrentFrame(0);
    SelectFrame(0);
    SelectFrame(1);
    trigger(ID_FRAME_DUPLICATE);
    ASSERT_TRUE(document().IsModified());

    // A file that no longer opens: the animation stays and the user is told.
    { std::ofstream(path, std::ios::trunc) << "not a picture"; }
    kfm::test::AnswerMessageBox("Yes", [](const QMessageBox& box) {
        EXPECT_TRUE(box.text().contains("revert.gif"));
        // Once the question is answered, the report follows.
        kfm::test::AnswerMessageBox("OK", [](const QMessageBox& report) {
            EXPECT_TRUE(report.text().contains("could not be loaded"))
                << report.text().toStdString();
        });
    });
    trigger(ID_FILE_REVERT);
    // The failed load leaves the changed six-frame animation in place.
    EXPECT_EQ(kfm::test::FrameLabels().size(), 6u);
    EXPECT_TRUE(document().IsModified());
}

TEST_F(MenuCommandsTest, SaveFrameExportsTheSelectedFrameAndReturnsToTheNormalSave) {
    DeselectAllFrames();
    SelectFrame(2);
    SetCurrentFrame(2);
    editor.Idle();
    // The image of the one selected frame, which the save dialog must be given to export.
    const auto image = static_cast<std::int16_t>(GetFirstSelFrameImage());
    int modeDuringDialog = 0;
    std::int16_t imageDuringDialog = 0;
    kfm::test::AnswerNextDialog([&](QWidget* dialog) {
        // Reads the save state while the dialog is open, since the command puts it back once the
        // dialog closes.
        modeDuringDialog = g_nSaveMode;
        imageDuringDialog = g_hExportImage;
        dialog->close();
    });
    trigger(ID_FILE_SAVE_FRAME);
    // Mode 2 and the frame's image during the dialog; mode 1 and no image afterwards.
    EXPECT_EQ(modeDuringDialog, 2);
    EXPECT_EQ(imageDuringDialog, image);
    EXPECT_EQ(g_nSaveMode, 1);
    EXPECT_EQ(g_hExportImage, 0);
    // Two frames selected: the command waits for one.
    SelectFrame(1);
    editor.Idle();
    // With a second frame selected there is no single frame to export.
    EXPECT_FALSE(editor.Action(ID_FILE_SAVE_FRAME)->isEnabled());
}

TEST_F(MenuCommandsTest, TheBrowserGetsANewTemporaryPageEachTimeWholeEvenWithBlanks) {
    const std::string spaced = folder.file("temp with blanks");
    std::filesystem::create_directories(spaced);
    // The temporary folder has a blank in its name, to check the page's path reaches the browser
    // whole.
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QByteArray::fromStdString(spaced));
    const std::string record = folder.file("browser-args.txt");
    qputenv("KFM_RECORDED_ARGUMENTS", QByteArray::fromStdString(record));
    kfm::shell::g_AppSettings.BrowserPathAutoDetect = 0;
    kfm::shell::g_AppSettings.BrowserPathIE = std::string(KFM_TEST_PROGRAMS_DIR) + "/web browser";
    // With no path set for the second browser, its command is disabled.
    kfm::shell::g_AppSettings.BrowserPathNN.clear();
    editor.Idle();
    EXPECT_FALSE(editor.Action(ID_VIEW_BROWSER_NN)->isEnabled());
    trigger(ID_VIEW_BROWSER_IE);
    trigger(ID_VIEW_BROWSER_IE);
    // The browser runs outside the event loop, so the test waits for both runs to be recorded.
    EXPECT_TRUE(QTest::qWaitFor([&] { return recordedRuns(record).size() == 2; },
                                kfm::test::kHangMilliseconds));
    // TMPDIR is restored before the asserts, which could end the test early.
    if (oldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
    const auto runs = recordedRuns(record);
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_EQ(runs[0].size(), 1u);
    ASSERT_EQ(runs[1].size(), 1u);
    // Each run gets a page of its own.
    EXPECT_NE(runs[0][0], runs[1][0]);
    for (const auto& run : runs)
        EXPECT_EQ(run[0].rfind(spaced, 0), 0u) << run[0];
    // The second page replaced the first: only one set of files is kept.
    EXPECT_FALSE(std::filesystem::exists(runs[0][0])) << runs[0][0];
    EXPECT_TRUE(std::filesystem::exists(runs[1][0])) << runs[1][0];
}

TEST_F(MenuCommandsTest, MailHandsASavedCopyToTheMailProgram) {
    const std::string record = folder.file("mail-args.txt");
    qputenv("KFM_RECORDED_ARGUMENTS", QByteArray::fromStdString(record));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QByteArray(KFM_TEST_PROGRAMS_DIR) + ":" + oldPath);
    const std::string path = folder.file("my animation.gif");
    ASSERT_TRUE(document().DoSave(path.c_str(), TRUE));
    editor.Idle();

    // A changed animation asks first; Cancel sends nothing.
    document().SetModifiedFlag(TRUE);
    kfm::test::AnswerMessageBox("Cancel");
    trigger(ID_FILE_SEND_MAIL);
    document().SetModifiedFlag(FALSE);
    trigger(ID_FILE_SEND_MAIL);
    // Only the second send starts the program, so one run is expected.
    EXPECT_TRUE(QTest::qWaitFor([&] { return recordedRuns(record).size() == 1; },
                                kfm::test::kHangMilliseconds));
    qputenv("PATH", oldPath);
    const auto runs = recordedRuns(record);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].size(), 2u);
    EXPECT_EQ(runs[0][0], "--attach");
    // The copy keeps the saved file's name, blank included.
    EXPECT_EQ(std::filesystem::path(runs[0][1]).filename(), "my animation.gif");
    EXPECT_TRUE(std::filesystem::exists(runs[0][1]));
    EXPECT_FALSE(document().IsModified());
}

// Send through an xdg-email of the test's that ends as the real one does without a mail program
// (3, "no method available"), with one that failed (4), or that succeeds, and with no xdg-email
// at all. A failed send says what is missing and takes its copy along; the copy of a send that
// went stays for the mail program until the window goes.
TEST_F(MenuCommandsTest, AFailedSendSaysWhatIsMissingAndLeavesNoCopy) {
    // Copies go under temp; bin holds the only program on PATH.
    const std::filesystem::path temp = folder.path() / "temp";
    const std::filesystem::path bin = folder.path() / "bin";
    std::filesystem::create_directories(temp);
    std::filesystem::create_directories(bin);
    // Held in optionals so both can be restored before the restart at the end.
    std::optional<ScopedVariable> tempFolder(std::in_place, "TMPDIR", temp.string());
    std::optional<ScopedVariable> path(std::in_place, "PATH", bin.string());
    const std::string record = folder.file("attached.txt");
    ASSERT_TRUE(document().DoSave(folder.file("sent.gif").c_str(), TRUE));
    editor.Idle();
    // The helper notes each attachment that is there while it runs.
    const auto installHelper = [&](int status) {
        const std::filesystem::path helper = bin / "xdg-email";
        std::ofstream(helper) << "#!/bin/sh\n[ -f \"$2\" ] && echo \"$2\" >> '" << record
                              << "'\nexit " << status << "\n";
        // The script must be executable by its owner to be started.
        std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
    };
    const struct {
        const char* what;
        // -1 leaves bin empty, so no helper is found at all.
        int status; // -1: no xdg-email
        UINT message;
    } failures[] = {
        {"no mail program", 3, IDS_MAIL_NO_PROGRAM},
        {"the mail program failed", 4, IDS_MAIL_FAILED},
        {"no xdg-email", -1, IDS_MAIL_HELPER_MISSING},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        // Each round starts without a helper; remove ignores one that is not there.
        std::filesystem::remove(bin / "xdg-email");
        if (f.status >= 0)
            installHelper(f.status);
        const size_t attachedBefore = readLines(record).size();
        QString text;
        kfm::test::AnswerMessageBox("OK", [&](const QMessageBox& box) { text = box.text(); });
        trigger(ID_FILE_SEND_MAIL);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, kfm::test::kHangMilliseconds));
        EXPECT_EQ(text, kfm::ui::ResourceString(f.message));
        // A helper that ran saw the copy and noted it; with no helper nothing is noted.
        EXPECT_EQ(readLines(record).size(), attachedBefore + (f.status >= 0 ? 1 : 0));
        // The failed send's copy is gone from temp.
        EXPECT_TRUE(std::filesystem::is_empty(temp));
    }
    // Two sends that went: each copy stays where the mail program was told to read it.
    installHelper(0);
    trigger(ID_FILE_SEND_MAIL);
    trigger(ID_FILE_SEND_MAIL);
    // Two lines from the first two failures and one from each of the two sends give four.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readLines(record).size() == 4; },
                                kfm::test::kHangMilliseconds));
    const std::vector<std::string> attached = readLines(record);
    // Each send made its own copy.
    EXPECT_NE(attached[2], attached[3]);
    for (size_t i = 2; i < attached.size(); ++i) {
        EXPECT_TRUE(std::filesystem::exists(attached[i])) << attached[i];
        EXPECT_EQ(std::filesystem::path(attached[i]).filename(), "sent.gif");
    }
    // A send that fails afterwards takes only its own copy along.
    installHelper(3);
    QString text;
    kfm::test::AnswerMessageBox("OK", [&](const QMessageBox& box) { text = box.text(); });
    trigger(ID_FILE_SEND_MAIL);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, kfm::test::kHangMilliseconds));
    EXPECT_EQ(text, kfm::ui::ResourceString(IDS_MAIL_NO_PROGRAM));
    ASSERT_EQ(readLines(record).size(), 5u);
    EXPECT_FALSE(std::filesystem::exists(readLines(record)[4]));
    EXPECT_TRUE(std::filesystem::exists(attached[2]));
    EXPECT_TRUE(std::filesystem::exists(attached[3]));
    // The window goes, and the copies with it.
    path.reset();
    tempFolder.reset();
    ASSERT_TRUE(editor.Restart());
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

// Another user's folder, or a link of theirs to a folder of the user's, under the name the copies'
// folder once had (kfm5-mail-<pid>): Send makes a new folder only the user may enter, and neither
// the send nor the exit reaches into what was planted.
TEST_F(MenuCommandsTest, SendMakesAPrivateFolderAndLeavesWhatWasThereAlone) {
    namespace fs = std::filesystem;
    const fs::path temp = folder.path() / "temp";
    const fs::path bin = folder.path() / "bin";
    const fs::path documents = folder.path() / "documents";
    const std::string sent = folder.file("sent.gif");
    const std::string record = folder.file("attached.txt");
    fs::create_directories(bin);
    // This helper notes its second argument without checking it and ends with status 0.
    std::ofstream(bin / "xdg-email") << "#!/bin/sh\necho \"$2\" >> '" << record << "'\n";
    fs::permissions(bin / "xdg-email", fs::perms::owner_all);
    ASSERT_TRUE(document().DoSave(sent.c_str(), TRUE));
    // The old folder name is built from this process's id.
    const fs::path oldName =
        temp / ("kfm5-mail-" + std::to_string(QCoreApplication::applicationPid()));
    const struct {
        const char* what;
        bool link;
    } planted[] = {{"a link to the user's documents", true}, {"another's folder", false}};
    for (const auto& p : planted) {
        SCOPED_TRACE(p.what);
        // Each round starts from an empty temp, no documents folder and no record.
        fs::remove_all(temp);
        fs::remove_all(documents);
        fs::remove(record);
        fs::create_directories(temp);
        // For the link, the real folder is documents and the old name points at it; otherwise the
        // old name is itself a folder.
        const fs::path plantedFolder = p.link ? documents : oldName;
        fs::create_directories(plantedFolder);
        std::ofstream(plantedFolder / "letter.txt") << "dear\n";
        if (p.link)
            fs::create_directory_symlink(documents, oldName);
        fs::path own;
        {
            // Scoped to the block: both variables are restored after the restart at its end.
            const ScopedVariable tempFolder("TMPDIR", temp.string());
            const ScopedVariable path("PATH", bin.string());
            trigger(ID_FILE_SEND_MAIL);
            ASSERT_TRUE(QTest::qWaitFor([&] { return readLines(record).size() == 1; },
                                        kfm::test::kHangMilliseconds));
            const fs::path copy = readLines(record)[0];
            EXPECT_TRUE(fs::exists(copy)) << copy;
            EXPECT_EQ(copy.filename(), "sent.gif");
            // The copy's folder and the one above it were made by the send, only the user's.
            own = copy.parent_path().parent_path();
            EXPECT_EQ(own.parent_path(), temp);
            EXPECT_NE(own, oldName);
            for (const fs::path& made : {copy.parent_path(), own}) {
                // symlink_status does not follow links, so a link planted in place of either
                // folder would fail here.
                EXPECT_TRUE(fs::is_directory(fs::symlink_status(made))) << made;
                // Only the owner's read, write and search bits may be set.
                EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all)
                    << made;
            }
            ASSERT_TRUE(editor.Restart());
        }
        // The restart removed the send's folder with the copy in it.
        EXPECT_FALSE(fs::exists(own));
        // What was planted is as it was, and nothing else is left.
        EXPECT_EQ(fs::is_symlink(oldName), p.link);
        EXPECT_EQ(readLines((plantedFolder / "letter.txt").string()),
                  std::vector<std::string>{"dear"});
        EXPECT_EQ(std::distance(fs::directory_iterator(plantedFolder), fs::directory_iterator()),
                  1);
        // Temp holds only the planted name.
        EXPECT_EQ(std::distance(fs::directory_iterator(temp), fs::directory_iterator()), 1);
        // Reopens the saved file for the next round's send.
        ASSERT_TRUE(editor.App().OpenDocumentFile(sent));
    }
}

// The stand-ins end as a desktop helper without a program for the job does; each command says
// which program did not answer (Send says what is missing, above).
TEST_F(MenuCommandsTest, WhenNoBrowserOrMailProgramAnswersTheCommandsSaySo) {
    const std::string record = folder.file("helper-args.txt");
    qputenv("KFM_RECORDED_ARGUMENTS", QByteArray::fromStdString(record));
    qputenv("KFM_EXIT_STATUS", "3");
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QByteArray(KFM_TEST_PROGRAMS_DIR) + ":" + oldPath);
    ASSERT_TRUE(document().DoSave(folder.file("sent.gif").c_str(), TRUE));
    auto& settings = kfm::shell::g_AppSettings;
    settings.BrowserPathAutoDetect = 0;
    settings.BrowserPathIE = std::string(KFM_TEST_PROGRAMS_DIR) + "/web browser";
    // A program name not found on PATH, with an argument, so the message must name only the
    // program.
    settings.BrowserPathCustom = "kfm-no-such-browser --new-window";
    // The part of the resource text between its first and second %s, so the check does not depend
    // on what is put in place of the placeholder.
    const QString notStarted =
        QString::fromStdString(kfm::ui::ResourceText(IDS_PROGRAM_START_FAILED)).section("%s", 1);
    const struct {
        UINT id;
        std::string named;
    } cases[] = {
        {ID_VIEW_BROWSER_IE, "web browser"},
        {ID_VIEW_BROWSER_CUSTOM, "kfm-no-such-browser"},
        {ID_HELP_WEB_PAGE, kfm::ui::ResourceText(IDS_WEB_ADDRESS)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        QString text;
        kfm::test::AnswerMessageBox("OK", [&](const QMessageBox& box) { text = box.text(); });
        trigger(c.id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, kfm::test::kHangMilliseconds));
        // The message names the browser or the web address the command used.
        EXPECT_TRUE(text.contains(QString::fromStdString(c.named))) << text.toStdString();
        EXPECT_TRUE(text.contains(notStarted)) << text.toStdString();
    }
    qputenv("PATH", oldPath);
    qunsetenv("KFM_EXIT_STATUS");
    // The helpers were run (the browser that is missing was not).
    EXPECT_EQ(recordedRuns(record).size(), 2u);
}

TEST_F(MenuCommandsTest, F1OverADialogOpensItsPageAndUnknownContextsTheContents) {
    // Any dialog with a help page will do; this one is made empty and shown over the main window.
    kfm::ui::PasteSpecialDialog dialog(&editor.Frame(), {});
    dialog.show();
    // F1 goes to the active window, so the dialog is made active first.
    QApplication::setActiveWindow(&dialog);
    editor.Idle();
    QTest::keyClick(&dialog, Qt::Key_F1);
    editor.Idle();
    kfm::ui::HelpWindow* help = kfm::ui::HelpWindow::Instance();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->CurrentPage(), "paste-special.html");
    dialog.close();

    // A context id with no page opens the contents page.
    kfm::ui::WinHelp(&editor.Frame(), 4242);
    EXPECT_EQ(help->CurrentPage(), "index.html");
    trigger(ID_HELP_FINDER);
    EXPECT_EQ(help->CurrentPage(), "index.html");
    // Along the main window's right edge.
    const QRect main = editor.Frame().frameGeometry();
    // Worked example: a main window 900 wide at x 0 has right() 899, so the help starts at 200
    // and, 696 wide, ends at 896, inside the main window's right edge.
    EXPECT_EQ(help->geometry().left(), main.right() + 1 - 700);
    EXPECT_EQ(help->geometry().width(), 696);
    EXPECT_EQ(help->geometry().height(), main.height() - 7);
}

} // namespace
