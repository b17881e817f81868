// The file dialogs in the running editor: an AVI clip and a FLIC file opened from the File menu
// or the command line go through their import dialogs and become exactly the chosen frames; a
// FLIC without frames is refused with a message; new animation, print options, custom thumbnail
// size and GIF details from their commands.

#include "EditorTestSupport.h"

#include "AnimationData.h"
#include "AppSettings.h"
#include "ClipFiles.h"
#include "DlgAVIFilter.h"
#include "DlgCompress.h"
#include "DlgDetailsGIF.h"
#include "DlgFLICFilter.h"
#include "DlgNewDoc.h"
#include "DlgPrintOptions.h"
#include "DlgThumbSize.h"
#include "GIFAnimDoc.h"
#include "Kfm5ResourceIds.h"
#include "MainPanes.h"
#include "NumEdit.h"
#include "PreferencePages.h"
#include "Preferences.h"
#include "ProgramState.h"
#include "SplitterSizes.h"
#include "UndoHistory.h"
#include "registry/RegistryHelpers.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using namespace kfm5res;
using kfm::dialogs::CDlgAVIFilter;
using kfm::dialogs::CDlgFLICFilter;
using kfm::dialogs::ClipFilterDialog;
using kfm::shell::g_AppSettings;

// Types a number into an edit of the dialog.
void setNumber(ClipFilterDialog& dialog, int id, int value) {
    // The value goes in as text, as typing would leave it, so the edit parses it the same way a
    // user's entry would be parsed; the control is looked up by its id in the dialog's kit.
    dialog.kit().controlAs<kfm::ui::CNumEdit>(id)->setText(QString::number(value));
}

// Sets a check box through click() rather than setChecked(), so the box emits clicked as it would
// for a user; the controls are reached through the kit passed in.
void setCheck(QDialog& dialog, int id, bool on, const kfm::ui::DialogKit& kit) {
    auto* check = kit.controlAs<QCheckBox>(id);
    // An ASSERT in a void helper returns only from the helper: a missing box fails the test and
    // skips the click, but the caller goes on.
    ASSERT_NE(check, nullptr) << id;
    // A click toggles the box, so it is made only when the state differs; the same call then works
    // whatever the dialog's starting state.
    if (check->isChecked() != on)
        check->click();
    (void)dialog;
}

// Runs the event loop until the condition holds (only a hang takes the whole time).
bool waitFor(const std::function<bool()>& condition) {
    // The time counts from this call; each pass runs at most 20 ms of events.
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < kfm::test::kHangMilliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The condition is tested once more after the loop, so one that came true during the last
    // slice of events still counts. One that holds at once returns without running any events.
    return condition();
}

// Each test gets its own editor and its own temporary folder for the files it makes.
class FileDialogMenuTest : public ::testing::Test {
protected:
    // Gives -1 when no animation data exists, so a check can tell nothing open apart from an
    // animation without frames.
    int frameCount() const { return g_pAnimationData ? g_pAnimationData->RealFrameCount() : -1; }
    static std::string dataFile(const char* relative) {
        return kfm::test::testDataPath(relative).string();
    }

    kfm::test::EditorFixture editor;
    kfm::test::TempDir files;
};

// The clip is made with ffmpeg at run time; when it cannot be made, the test fails with the
// streamed reason instead of running the dialog.
TEST_F(FileDialogMenuTest, OpeningAnAviClipImportsTheRangeChosenInItsDialog) {
    ASSERT_TRUE(kfm::test::makeClips(
        files.path(), {{"clip.avi", kfm::test::patternSource(20, 25), "-c:v mjpeg"}}))
        << "the ffmpeg tool is not installed or cannot make the clip";
    ASSERT_TRUE(editor.Start());
    editor.ShowAt(800, 600);
    bool shown = false;
    // The handler is registered before the open call because the import dialog is modal and comes
    // up inside OpenDocumentFile.
    kfm::test::AnswerNextDialog([&](QWidget* widget) {
        auto* dialog = qobject_cast<CDlgAVIFilter*>(widget);
        ASSERT_NE(dialog, nullptr) << "no AVI import dialog";
        shown = true;
        // With all frames unticked, the start, count and divisor below decide the range; merge is
        // off so each taken frame stays a frame of its own.
        setCheck(*dialog, CDlgAVIFilter::kAllFrames, false, dialog->kit());
        setCheck(*dialog, CDlgAVIFilter::kMerge, false, dialog->kit());
        // Start 3 and count 7 give frames 3 to 9; divisor 2 keeps every second of them.
        setNumber(*dialog, CDlgAVIFilter::kStart, 3);
        setNumber(*dialog, CDlgAVIFilter::kCount, 7);
        setNumber(*dialog, CDlgAVIFilter::kDivisor, 2);
        dialog->kit().controlAs<QPushButton>(IDOK)->click();
    });
    EXPECT_TRUE(editor.App().OpenDocumentFile(files.file("clip.avi")));
    // Checked out here because a failed ASSERT inside the handler returns only from the handler.
    EXPECT_TRUE(shown);
    EXPECT_EQ(frameCount(), 4); // frames 3, 5, 7 and 9 of 3 .. 9
    EXPECT_EQ(g_pAnimationData->AnimationWidth, 64);
}

// The handler must be in place before Start, since the file named on the command line is opened
// during start-up.
TEST_F(FileDialogMenuTest, AFlicNamedOnTheCommandLineOpensThroughItsDialog) {
    bool shown = false;
    kfm::test::AnswerNextDialog([&](QWidget* widget) {
        auto* dialog = qobject_cast<CDlgFLICFilter*>(widget);
        ASSERT_NE(dialog, nullptr) << "no FLIC import dialog";
        shown = true;
        // All frames, no merge and divisor 1 leave every frame of the file in the animation.
        setCheck(*dialog, CDlgFLICFilter::kAllFrames, true, dialog->kit());
        setCheck(*dialog, CDlgFLICFilter::kMerge, false, dialog->kit());
        setNumber(*dialog, CDlgFLICFilter::kDivisor, 1);
        dialog->kit().controlAs<QPushButton>(IDOK)->click();
    });
    ASSERT_TRUE(editor.Start({dataFile("flic/2422.flc")}));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(editor.Frame().isVisible());
    EXPECT_GT(frameCount(), 20); // every frame of the file
}

TEST_F(FileDialogMenuTest, AFlicWithoutFramesIsRefusedWithAMessage) {
    auto bytes = kfm::test::readFileBytes(kfm::test::testDataPath("flic/a.fli"));
    // The FLIC header is 128 bytes, so a longer file has the frame count bytes changed below.
    ASSERT_GT(bytes.size(), 128u);
    bytes[6] = 0; // no frames
    bytes[7] = 0;
    const std::string empty = files.file("empty.fli");
    ASSERT_TRUE(kfm::test::writeFileBytes(empty, bytes));
    ASSERT_TRUE(editor.Start());
    QString text;
    // The message text is kept so the file name can be looked for after the box is gone.
    kfm::test::AnswerNextDialog([&](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        ASSERT_NE(box, nullptr) << "no message";
        text = box->text();
        box->accept();
    });
    // The return value is not checked; the refusal shows in the message and in the frame count.
    editor.App().OpenDocumentFile(empty);
    EXPECT_TRUE(text.contains("empty.fli")) << text.toStdString();
    // At most one frame, or -1 when nothing is open: in either case none of the file's frames was
    // taken.
    EXPECT_LE(frameCount(), 1);
    EXPECT_TRUE(editor.Frame().isVisible());
}

TEST_F(FileDialogMenuTest, NewAnimationTakesTheChosenSize) {
    ASSERT_TRUE(editor.Start());
    editor.ShowAt(800, 600);
    kfm::test::AnswerNextDialog([](QWidget* widget) {
        auto* dialog = qobject_cast<kfm::dialogs::CDlgNewDoc*>(widget);
        ASSERT_NE(dialog, nullptr) << "no new-animation dialog";
        dialog->List()->setCurrentItem(dialog->List()->topLevelItem(6)); // 125 x 125
        // Set Default stores the chosen format as the default, which the three settings checked
        // below show.
        dialog->kit().controlAs<QPushButton>(kfm::dialogs::CDlgNewDoc::kSetDefault)->click();
        dialog->kit().controlAs<QPushButton>(IDOK)->click();
    });
    editor.Action(ID_FILE_NEW_ANIMATION)->trigger();
    // The new animation is waited for through the event loop, so the checks hold whether the
    // command finishes within trigger or afterwards.
    ASSERT_TRUE(
        waitFor([] { return g_pAnimationData && g_pAnimationData->AnimationWidth == 125; }));
    EXPECT_EQ(g_pAnimationData->AnimationHeight, 125);
    EXPECT_EQ(g_AppSettings.InitAnimFormatID, 6);
    EXPECT_EQ(g_AppSettings.InitAnimWidth, 125);
    EXPECT_EQ(g_AppSettings.InitAnimHeight, 125);
}

// The logical screen size stored in a GIF file's header.
std::pair<int, int> gifScreenSize(const std::string& path) {
    const auto bytes = kfm::test::readFileBytes(path);
    if (bytes.size() < 10)
        return {-1, -1};
    return {bytes[6] | bytes[7] << 8, bytes[8] | bytes[9] << 8};
}

// The new-animation dialog answered with the 125 x 125 format.
void chooseNewAnimationOf125() {
    // Unlike the test above, Set Default is not pressed, so the stored initial size is left as it
    // was.
    kfm::test::AnswerNextDialog([](QWidget* widget) {
        auto* dialog = qobject_cast<kfm::dialogs::CDlgNewDoc*>(widget);
        ASSERT_NE(dialog, nullptr) << "no new-animation dialog";
        dialog->List()->setCurrentItem(dialog->List()->topLevelItem(6));
        dialog->kit().controlAs<QPushButton>(IDOK)->click();
    });
}

TEST_F(FileDialogMenuTest, NewAnimationLeavesTheOpenAnimationItsSizeWhateverTheSaveAnswer) {
    ASSERT_TRUE(editor.Start({dataFile("gif/peers/gs-comment.gif")}));
    editor.ShowAt(800, 600);
    g_pAnimationData->AnimationWidth = 60;
    g_pAnimationData->AnimationHeight = 40;
    const std::string path = files.file("sixty by forty.gif");
    CGIFAnimDoc& document = *editor.App().Document();
    // The changed size is written to the file, so a later save can be told apart from one made
    // with another size by reading the header.
    ASSERT_TRUE(document.DoSave(path.c_str(), TRUE));
    ASSERT_EQ(gifScreenSize(path), (std::pair{60, 40}));
    const int frames = frameCount();
    // Marked as modified so that New asks whether to save first.
    document.SetModifiedFlag(TRUE);
    // Taken now so the cancelled New can be shown to add no undo step and change no undo text.
    const int undoKind = TheUndoHistory().GetCurrentKind();
    const std::string undoText = TheUndoHistory().GetUndoMenuText();

    // Cancel: the changed animation stays as it was, without a new undo step.
    chooseNewAnimationOf125();
    bool asked = false;
    // The callback records that the save question was asked, since it may come after trigger
    // returns.
    kfm::test::AnswerMessageBox("Cancel", [&](const QMessageBox&) { asked = true; });
    editor.Action(ID_FILE_NEW_ANIMATION)->trigger();
    EXPECT_EQ(g_pAnimationData->AnimationWidth, 60) << "changed before the question";
    ASSERT_TRUE(waitFor([&] { return asked; }));
    editor.Idle();
    EXPECT_EQ(g_pAnimationData->AnimationWidth, 60);
    EXPECT_EQ(g_pAnimationData->AnimationHeight, 40);
    EXPECT_EQ(frameCount(), frames);
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(TheUndoHistory().GetCurrentKind(), undoKind);
    EXPECT_EQ(TheUndoHistory().GetUndoMenuText(), undoText);

    // Yes: the file is saved as it was; the new animation alone takes the new size.
    chooseNewAnimationOf125();
    // Yes saves the open animation before the new one replaces it.
    kfm::test::AnswerMessageBox("Yes");
    editor.Action(ID_FILE_NEW_ANIMATION)->trigger();
    // The new animation has no frames, so a count of zero shows it has taken over.
    ASSERT_TRUE(waitFor([&] { return frameCount() == 0; }));
    EXPECT_EQ(gifScreenSize(path), (std::pair{60, 40}));
    EXPECT_EQ(g_pAnimationData->AnimationWidth, 125);
    EXPECT_EQ(g_pAnimationData->AnimationHeight, 125);
    EXPECT_FALSE(document.IsModified());

    // A plain New after a cancelled one makes the usual size, not the one chosen before.
    ASSERT_TRUE(editor.App().OpenDocumentFile(path));
    document.SetModifiedFlag(TRUE);
    // Set both before and after the cancelled New, so whatever that New may have stored, 300 by
    // 200 is what the plain New finds in the settings.
    g_AppSettings.InitAnimWidth = 300;
    g_AppSettings.InitAnimHeight = 200;
    chooseNewAnimationOf125();
    asked = false;
    kfm::test::AnswerMessageBox("Cancel", [&](const QMessageBox&) { asked = true; });
    editor.Action(ID_FILE_NEW_ANIMATION)->trigger();
    ASSERT_TRUE(waitFor([&] { return asked; }));
    editor.Idle();
    g_AppSettings.InitAnimWidth = 300;
    g_AppSettings.InitAnimHeight = 200;
    // No discards the reopened file's changes without saving them.
    kfm::test::AnswerMessageBox("No");
    // Ctrl+N gives the plain New; its size is checked at once, without waiting.
    editor.Keys(QKeySequence(Qt::CTRL | Qt::Key_N));
    EXPECT_EQ(g_pAnimationData->AnimationWidth, 300);
    EXPECT_EQ(g_pAnimationData->AnimationHeight, 200);
}

TEST_F(FileDialogMenuTest, PrintOptionsAndThumbnailSizeStoreTheirSettings) {
    ASSERT_TRUE(editor.Start());
    editor.ShowAt(800, 600);
    // Both start at 1, so each click in the dialog toggles its box and the 0 stored afterwards
    // shows the click reached the settings.
    g_AppSettings.PrintRendered = 1;
    g_AppSettings.PrintTitle = 1;
    kfm::test::AnswerNextDialog([](QWidget* widget) {
        auto* dialog = qobject_cast<kfm::dialogs::CDlgPrintOptions*>(widget);
        ASSERT_NE(dialog, nullptr) << "no print options";
        dialog->kit().controlAs<QCheckBox>(kfm::dialogs::CDlgPrintOptions::kAsStored)->click();
        dialog->kit().controlAs<QCheckBox>(kfm::dialogs::CDlgPrintOptions::kTitle)->click();
        dialog->kit().controlAs<QPushButton>(IDOK)->click();
    });
    editor.Action(ID_FILE_PRINT_OPTIONS)->trigger();
    EXPECT_EQ(g_AppSettings.PrintRendered, 0);
    EXPECT_EQ(g_AppSettings.PrintTitle, 0);

    kfm::test::AnswerNextDialog([](QWidget* widget) {
        auto* dialog = qobject_cast<kfm::dialogs::CDlgThumbSize*>(widget);
        ASSERT_NE(dialog, nullptr) << "no thumbnail size dialog";
        // The width typed here is what the custom size keeps; choosing it also switches the
        // thumbnail pane to the custom size.
        dialog->kit()
            .controlAs<kfm::ui::CNumEdit>(kfm::dialogs::CDlgThumbSize::kWidth)
            ->setText("150");
        dialog->kit().controlAs<QPushButton>(IDOK)->click();
    });
    editor.Action(ID_THUMBNAIL_CUSTOM_SIZE)->trigger();
    EXPECT_EQ(g_AppSettings.ThumbnailCustomWidth, 150);
    EXPECT_EQ(editor.Frame().Panes().ThumbnailId(), kfm::shell::kThumbnailCustom);
}

TEST_F(FileDialogMenuTest, GifDetailsListTheBlocksOfTheOpenFile) {
    const std::string gif = dataFile("gif/peers/gs-comment.gif");
    ASSERT_TRUE(editor.Start({gif}));
    editor.Idle();
    EXPECT_TRUE(editor.Action(ID_FILE_GIF_DETAILS)->isEnabled());
    // The blocks are read from the file apart from the dialog, giving the row count the dialog
    // should list.
    const auto blocks = kfm::dialogs::ReadGifBlocks(gif.c_str());
    ASSERT_FALSE(blocks.empty());
    int rows = -1;
    kfm::test::AnswerNextDialog([&](QWidget* widget) {
        auto* dialog = qobject_cast<kfm::dialogs::CDlgDetailsGIF*>(widget);
        ASSERT_NE(dialog, nullptr) << "no GIF details";
        // Counted inside the handler, while the dialog still exists.
        rows = dialog->List()->topLevelItemCount();
        dialog->accept();
    });
    editor.Action(ID_FILE_GIF_DETAILS)->trigger();
    EXPECT_EQ(rows, static_cast<int>(blocks.size()));
}

TEST_F(FileDialogMenuTest, PreferencesResetActsThoughCancelledAndOkResizesTheUndoRing) {
    ASSERT_TRUE(editor.Start());
    editor.ShowAt(800, 600);
    // Values apart from the defaults, so the reset can be seen to change them.
    g_AppSettings.ColorImageView = 0x123456;
    g_AppSettings.OptionsDlgRenderFrames = 1;
    WriteRegInt("Dlgs\\MsgEditor", "ShowNextTime", 0);
    kfm::test::AnswerNextDialog([](QWidget* widget) {
        auto* sheet = qobject_cast<kfm::dialogs::CPreferences*>(widget);
        ASSERT_NE(sheet, nullptr) << "no preferences";
        sheet->General()
            ->kit()
            .controlAs<QPushButton>(kfm::dialogs::CPagePrefGeneral::kReset)
            ->click();
        // Rejected after Reset: the checks below find the reset values kept all the same.
        sheet->reject();
    });
    editor.Action(ID_TOOLS_PREFERENCES)->trigger();
    EXPECT_EQ(g_AppSettings.ColorImageView, 0xC0FFFF);
    EXPECT_EQ(g_AppSettings.OptionsDlgRenderFrames, 0);
    EXPECT_EQ(ReadRegInt("Dlgs\\MsgEditor", "ShowNextTime", -1, 0, 0), 1);
    // The undo history has the size of the reset settings.
    EXPECT_EQ(TheUndoHistory().GetSize(), 10);

    int page = -1;
    // The page is read inside the handler, before the sheet is gone.
    kfm::test::AnswerNextDialog([&](QWidget* widget) {
        auto* sheet = qobject_cast<kfm::dialogs::CPreferences*>(widget);
        ASSERT_NE(sheet, nullptr) << "no preferences";
        page = sheet->Tabs()->currentIndex();
        sheet->General()
            ->kit()
            .controlAs<kfm::ui::CNumEdit>(kfm::dialogs::CPagePrefGeneral::kUndoSteps)
            ->setText("23");
        sheet->accept();
    });
    // The plugin command opens the same sheet, on its plugins tab.
    editor.Action(ID_TOOLS_PLUGIN_PREFERENCES)->trigger();
    EXPECT_EQ(page, kfm::dialogs::CPreferences::kPlugins);
    EXPECT_EQ(g_Settings.undoSteps, 23);
    // Accepting resizes the undo history at once to the number typed.
    EXPECT_EQ(TheUndoHistory().GetSize(), 23);
}

TEST_F(FileDialogMenuTest, SaveFrameWritesTheSelectedFrameThroughTheCompressionDialog) {
    ASSERT_TRUE(editor.Start({dataFile("gif/peers/gs-comment.gif")}));
    editor.ShowAt(800, 600);
    ASSERT_GE(frameCount(), 1);
    // Only the first frame is selected, so exactly that frame is written.
    for (CObjFrame& frame : g_pAnimationData->frames)
        frame.selected = 0;
    g_pAnimationData->frames.front().selected = 1;
    editor.Idle();
    const std::string target = files.file("frame.bmp");
    bool compressed = false;
    kfm::test::AnswerNextDialog([&](QWidget* widget) {
        auto* names = qobject_cast<QFileDialog*>(widget);
        ASSERT_NE(names, nullptr) << "no file dialog";
        // The compression dialog comes next.
        kfm::test::AnswerNextDialog([&](QWidget* next) {
            auto* dialog = qobject_cast<kfm::dialogs::CDlgCompress*>(next);
            ASSERT_NE(dialog, nullptr) << "no compression dialog";
            compressed = true;
            dialog->kit().controlAs<QPushButton>(IDOK)->click();
        });
        // Qt's own file dialog names its file name edit this way; the name is typed there and
        // Return accepts it.
        auto* name = names->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(target));
        QTest::keyClick(name, Qt::Key_Return);
    });
    editor.Action(ID_FILE_SAVE_FRAME)->trigger();
    EXPECT_TRUE(compressed);
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_GT(std::filesystem::file_size(target), 0u);
}

// An 8-bit frame saved as JPEG needs a conversion: after the question, the export library's
// dialog comes up in the running editor (not a test's stand-in) offering the chosen name and
// format, and its OK writes a JPEG that another reader opens at the frame's size.
TEST_F(FileDialogMenuTest, SaveFrameAsJpegOfAnEightBitFrameConvertsThroughTheExportDialog) {
    ASSERT_TRUE(editor.Start({dataFile("gif/peers/gs-comment.gif")}));
    editor.ShowAt(800, 600);
    ASSERT_GE(frameCount(), 1);
    for (CObjFrame& frame : g_pAnimationData->frames)
        frame.selected = 0;
    CObjFrame& first = g_pAnimationData->frames.front();
    first.selected = 1;
    // The precondition for the conversion: the first frame must hold 8 bits per pixel.
    ASSERT_EQ(KPXbpp(static_cast<KpxHandle>(first.GetImage())), 8);
    const QSize frameSize(first.width, first.height);
    editor.Idle();
    const std::string target = files.file("frame.jpg");
    QString offeredFilter;
    bool chooserShown = false;
    kfm::test::AnswerNextDialog([&](QWidget* widget) {
        auto* names = qobject_cast<QFileDialog*>(widget);
        ASSERT_NE(names, nullptr) << "no save dialog";
        // The conversion question is answered with Yes before Return is pressed, since the
        // question follows from that Return.
        kfm::test::AnswerMessageBox("Yes");
        // After the conversion question, the export library's choice of name and format.
        kfm::test::AnswerNextDialog([&](QWidget* next) {
            auto* chooser = qobject_cast<QFileDialog*>(next);
            ASSERT_NE(chooser, nullptr) << "no export dialog";
            chooserShown = true;
            offeredFilter = chooser->selectedNameFilter();
            auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            // Return accepts the name and format the export dialog offers, without changing them.
            QTest::keyClick(name, Qt::Key_Return);
        });
        auto* name = names->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(target));
        QTest::keyClick(name, Qt::Key_Return);
    });
    editor.Action(ID_FILE_SAVE_FRAME)->trigger();
    ASSERT_TRUE(chooserShown);
    // The format offered must be JPEG, the one the chosen name asked for.
    EXPECT_TRUE(offeredFilter.contains(QLatin1String("*.jpg"))) << offeredFilter.toStdString();
    // QImageReader finds the format from the file's content, so the check shows a JPEG was written
    // whatever the extension.
    QImageReader reader(QString::fromStdString(target));
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage written = reader.read();
    ASSERT_FALSE(written.isNull()) << reader.errorString().toStdString();
    // The written picture must have the frame's own width and height.
    EXPECT_EQ(written.size(), frameSize);
}

} // namespace
