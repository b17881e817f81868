// Outside editing end to end: Edit Object on a picture frame hands it to the stand-in bitmap
// editor, whose saves come back through the folder watcher as one undoable step each time the
// user says so; edits of the same frame, closing the window, an editor that cannot start and a
// picture that cannot be written; the desktop's editor looked up when needed and again after the
// preferences. The temporary folder and the editor's folder have blanks.

#include "AnimationData.h"
#include "AppSettings.h"
#include "DesktopEntry.h"
#include "DesktopToolSearch.h"
#include "EditorTestSupport.h"
#include "ExternalEdits.h"
#include "GIFAnimDoc.h"
#include "ImageUtilities.h"
#include "Kfm5ResourceIds.h"
#include "PreferencePages.h"
#include "Preferences.h"
#include "ResourceAccess.h"
#include "UndoHistory.h"
#include "about/NoticeDialogs.h"
#include "registry/RegistryHelpers.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace {

namespace fs = std::filesystem;
using namespace kfm5res;
using kfm::extedit::CExtEditSession;
using kfm::extedit::ExtEditNotices;

const char* const kGifFile = "gif/pillow/dispose_bgnd.gif";
// Waits for what the editor and the event loop bring; never reached unless something is broken.
constexpr int kPatienceMs = 60000;

// Answers the notices as a test tells it to, counting them.
class ScriptedNotices : public ExtEditNotices {
public:
    Answer AskBeforeRestart(QWidget*, bool) override {
        ++restartQuestions;
        return restartAnswer;
    }
    Answer AskTakeChanges(QWidget*, int frameNumber) override {
        ++changeQuestions;
        askedFrame = frameNumber;
        if (beforeAnswer)
            beforeAnswer();
        return changeAnswer;
    }
    void Inform(QWidget*, const QString& text) override { messages.push_back(text); }

    Answer restartAnswer{true, true};
    Answer changeAnswer{true, true};
    std::function<void()> beforeAnswer;
    int restartQuestions = 0;
    int changeQuestions = 0;
    int askedFrame = 0;
    QStringList messages;
};

class ExtEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedTmp_ = qgetenv("TMPDIR");
        temp_ = dir_.path() / "temp dir";
        fs::create_directories(temp_);
        qputenv("TMPDIR", QByteArray::fromStdString(temp_.string()));
        const fs::path tools = dir_.path() / "My Tools";
        fs::create_directories(tools);
        editorProgram_ = tools / "KfmBitmapEditor5";
        fs::copy_file(kfm::test::programFolder() / "KfmBitmapEditor5", editorProgram_);
    }
    void TearDown() override {
        // The pictures taken back are no work to keep.
        if (editor_.Running())
            editor_.App().Document()->SetModifiedFlag(FALSE);
        editor_.Stop();
        if (savedTmp_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp_);
    }

    // Starts the program with the editor's options, opens an animation and makes frame index the
    // current and only selected one.
    void start(const std::string& editorOptions, int index = 1, bool scripted = true) {
        WriteRegString("Settings", "EditorPath",
                       editorOptions.empty()
                           ? ""
                           : ("\"" + editorProgram_.string() + "\" " + editorOptions).c_str());
        ASSERT_TRUE(editor_.Start());
        ASSERT_TRUE(editor_.App().OpenDocumentFile(kfm::test::testDataPath(kGifFile).string()));
        if (scripted) {
            auto notices = std::make_unique<ScriptedNotices>();
            notices_ = notices.get();
            edits().SetNotices(std::move(notices));
        }
        select(index);
    }
    void select(int index) {
        DeselectAllFrames();
        SelectFrame(index);
        SetCurrentFrame(index);
        editor_.Idle();
    }
    kfm::extedit::ExternalEdits& edits() { return editor_.Frame().ExtEdits(); }
    CObjFrame& frame(int index) { return *std::next(g_pAnimationData->frames.begin(), index); }
    bool editObject() {
        editor_.Idle();
        return editor_.Frame().Router().Execute(ID_FRAME_EDIT_OBJECT);
    }
    // The edits' files, wherever they lie in the temporary folder.
    QStringList temporaryFiles() const {
        QStringList names;
        for (const auto& entry : fs::recursive_directory_iterator(temp_))
            if (entry.is_regular_file() && entry.path().filename().string().rfind("kfm", 0) == 0)
                names << QString::fromStdString(entry.path().filename().string());
        names.sort();
        return names;
    }
    // Waits until the session's editor has ended and every save was seen.
    bool editorDoneAndSeen(int frameId) {
        return QTest::qWaitFor(
            [&] {
                CExtEditSession* session = edits().Find(frameId);
                std::error_code error;
                return session && !session->process &&
                       fs::last_write_time(session->filePath, error) == session->lastWriteTime;
            },
            kPatienceMs);
    }
    // The first pixel byte of a frame's picture.
    static int firstPixel(const CObjFrame& f) { return KPXGetBits(f.GetImage())[0]; }

    kfm::test::TempDir dir_;
    fs::path temp_;
    fs::path editorProgram_;
    QByteArray savedTmp_;
    kfm::test::EditorFixture editor_;
    ScriptedNotices* notices_ = nullptr;
};

TEST_F(ExtEditTest, ASaveInTheEditorComesBackAsOneStep) {
    start("--saves=1");
    const int id = frame(1).GetID();
    const ScopedImage before(KPXCreateImageFrom(frame(1).GetImage(), 0));
    ASSERT_TRUE(editObject());
    CExtEditSession* session = edits().Find(id);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->frameNumber, 2);
    EXPECT_EQ(temporaryFiles().size(), 2); // the ".tmp" and the ".bmp"
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices_->changeQuestions == 1; }, kPatienceMs));
    EXPECT_EQ(notices_->askedFrame, 2);
    EXPECT_EQ(TheUndoHistory().GetCurrentKind(), kUndoKindEditObject);
    EXPECT_EQ(firstPixel(frame(1)), 1 * 37 + 11);
    // The ticked box ended the edit: its files and the watcher are gone.
    EXPECT_EQ(edits().Find(id), nullptr);
    EXPECT_TRUE(temporaryFiles().isEmpty());
    EXPECT_FALSE(edits().Watching());
    TheUndoHistory().Undo();
    EXPECT_EQ(KPXCompareImages(frame(1).GetImage(), before.get()), 1);
}

TEST_F(ExtEditTest, TheEditorRunsOnWhileTheProgramGoesOn) {
    const std::string quit = dir_.file("quit now");
    start("--saves=0 \"--stay-until=" + quit + "\"");
    const int id = frame(1).GetID();
    // The command returns while the editor still runs; its end clears the edit's process.
    ASSERT_TRUE(editObject());
    CExtEditSession* session = edits().Find(id);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->process);
    EXPECT_EQ(session->process->state(), QProcess::Running);
    std::ofstream(quit) << "x";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !edits().Find(id)->process; }, kPatienceMs));
    EXPECT_NE(edits().Find(id), nullptr);
}

TEST_F(ExtEditTest, TheFrameChangedNoticeNamesTheFrameAndTakesThePicture) {
    start("--saves=1", 2, false);
    const int id = frame(2).GetID();
    bool answered = false;
    kfm::test::AnswerNextDialog([&](QWidget* widget) {
        auto* notice = qobject_cast<kfm::ui::CDlgFrameChanged*>(widget);
        ASSERT_NE(notice, nullptr);
        const QString text = QString::fromStdString(kfm::ui::ResourceText(IDS_FRAME_CHANGED));
        EXPECT_TRUE(notice->findChild<QLabel*>(QStringLiteral("id%1").arg(IDC_FRAME_CHANGED_TEXT))
                        ->text()
                        .contains(text.section(QStringLiteral("%d"), 0, 0) + "3"));
        notice->accept();
        answered = true;
    });
    ASSERT_TRUE(editObject());
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, kPatienceMs));
    EXPECT_EQ(TheUndoHistory().GetCurrentKind(), kUndoKindEditObject);
    EXPECT_EQ(firstPixel(frame(2)), 1 * 37 + 11);
    // The box was not ticked: the edit goes on.
    EXPECT_NE(edits().Find(id), nullptr);
}

TEST_F(ExtEditTest, AnEqualPictureMakesNoStep) {
    start("--saves=1 --same");
    const int kind = TheUndoHistory().GetCurrentKind();
    ASSERT_TRUE(editObject());
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices_->changeQuestions == 1; }, kPatienceMs));
    EXPECT_EQ(TheUndoHistory().GetCurrentKind(), kind);
}

TEST_F(ExtEditTest, TwoSavesBeforeTheAnswerGiveOneNoticeAndTheLatestPicture) {
    start("--saves=2 --pause-ms=200");
    const int id = frame(1).GetID();
    notices_->changeAnswer = {true, false};
    // The notice stays open (its own event loop runs) until the editor has saved twice.
    notices_->beforeAnswer = [&] { EXPECT_TRUE(editorDoneAndSeen(id)); };
    ASSERT_TRUE(editObject());
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices_->changeQuestions == 1; }, kPatienceMs));
    EXPECT_EQ(firstPixel(frame(1)), 2 * 37 + 11);
    // Later checks find nothing new: no second notice.
    QTest::qWait(100);
    edits().CheckExtEditFiles();
    EXPECT_EQ(notices_->changeQuestions, 1);
    EXPECT_NE(edits().Find(id), nullptr);
}

TEST_F(ExtEditTest, TheSameFrameAgainEndsTheFirstEdit) {
    start("--saves=0");
    const int id = frame(1).GetID();
    WriteRegInt(kfm::extedit::kMsgEditorSection, "ShowNextTime", 0);
    ASSERT_TRUE(editObject());
    const QStringList first = temporaryFiles();
    ASSERT_EQ(first.size(), 2);
    ASSERT_TRUE(editObject());
    EXPECT_EQ(notices_->restartQuestions, 0);
    const QStringList second = temporaryFiles();
    ASSERT_EQ(second.size(), 2);
    for (const QString& name : first)
        EXPECT_FALSE(second.contains(name)) << name.toStdString();
    EXPECT_EQ(edits().Sessions().size(), 1u);
    EXPECT_NE(edits().Find(id), nullptr);

    // With the question on, Cancel keeps the running edit.
    WriteRegInt(kfm::extedit::kMsgEditorSection, "ShowNextTime", 1);
    notices_->restartAnswer = {false, false};
    EXPECT_TRUE(editObject());
    EXPECT_EQ(notices_->restartQuestions, 1);
    EXPECT_EQ(temporaryFiles(), second);
    EXPECT_EQ(ReadRegInt(kfm::extedit::kMsgEditorSection, "ShowNextTime", 1, 0, 0), 0);
}

TEST_F(ExtEditTest, ClosingTheWindowDeletesTheFilesOfEveryEdit) {
    start("--saves=0");
    ASSERT_TRUE(editObject());
    select(2);
    ASSERT_TRUE(editObject());
    EXPECT_EQ(temporaryFiles().size(), 4);
    editor_.App().Document()->SetModifiedFlag(FALSE);
    editor_.Stop();
    EXPECT_TRUE(temporaryFiles().isEmpty());
    EXPECT_TRUE(fs::is_empty(temp_));
}

// The picture lies in a folder the edit made, that only the user may enter, in a file only the
// user may read: other users of the temporary folder can neither read it nor plant a link under
// its name.
TEST_F(ExtEditTest, ThePictureIsTheUsersOnly) {
    start("--saves=0");
    ASSERT_TRUE(editObject());
    const CExtEditSession* session = edits().Find(frame(1).GetID());
    ASSERT_NE(session, nullptr);
    const fs::path picture = session->filePath;
    const fs::path own = picture.parent_path();
    EXPECT_EQ(own.parent_path(), temp_);
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(own)));
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(picture)));
    EXPECT_EQ(fs::status(picture).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_GT(fs::file_size(picture), 0u);
    // The window goes, and the folder with it.
    editor_.App().Document()->SetModifiedFlag(FALSE);
    editor_.Stop();
    EXPECT_TRUE(fs::is_empty(temp_));
}

TEST_F(ExtEditTest, AnEditorThatCannotStartIsNamedAndNothingIsKept) {
    WriteRegString("Settings", "EditorPath", (dir_.file("no such editor")).c_str());
    ASSERT_TRUE(editor_.Start());
    ASSERT_TRUE(editor_.App().OpenDocumentFile(kfm::test::testDataPath(kGifFile).string()));
    auto notices = std::make_unique<ScriptedNotices>();
    ScriptedNotices& scripted = *notices;
    edits().SetNotices(std::move(notices));
    select(1);
    editObject();
    ASSERT_EQ(scripted.messages.size(), 1);
    EXPECT_TRUE(scripted.messages[0].contains(QString::fromStdString(temp_.string())));
    EXPECT_TRUE(edits().Sessions().empty());
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(ExtEditTest, APictureThatCannotBeWrittenStartsNoEditor) {
    // A temporary folder where no file can be made, not even by root.
    qputenv("TMPDIR", "/proc");
    start("--saves=1");
    editObject();
    ASSERT_EQ(notices_->messages.size(), 1);
    EXPECT_TRUE(notices_->messages[0].startsWith(
        QString::fromStdString(kfm::ui::ResourceText(IDS_EDITOR_FILE_NOT_WRITTEN))
            .section('%', 0, 0)));
    EXPECT_TRUE(edits().Sessions().empty());
    EXPECT_FALSE(edits().Watching());
}

// A desktop whose program for "image/bmp" is a copy of the stand-in editor, for the test's
// lifetime (the variables are restored afterwards).
class DesktopWithEditor {
public:
    DesktopWithEditor(const fs::path& folder, const fs::path& editor) {
        const fs::path config = folder / "config";
        const fs::path data = folder / "data";
        fs::create_directories(config);
        fs::create_directories(data / "applications");
        std::ofstream(config / "mimeapps.list")
            << "[Default Applications]\nimage/bmp=kfm-test.desktop\n";
        // xdg-mime takes only an entry whose program exists, read up to its first blank.
        program_ = folder / "tools" / "KfmBitmapEditor5";
        fs::create_directories(program_.parent_path());
        fs::copy_file(editor, program_);
        std::ofstream(data / "applications" / "kfm-test.desktop")
            << "[Desktop Entry]\nType=Application\nName=Test\nExec=" << program_.string()
            << " --saves=1 %f\n";
        for (const auto& [name, path] : {std::pair{"XDG_CONFIG_HOME", config},
                                         {"XDG_CONFIG_DIRS", config},
                                         {"XDG_DATA_HOME", data},
                                         {"XDG_DATA_DIRS", data}}) {
            saved_.emplace(name, qgetenv(name));
            qputenv(name, QByteArray::fromStdString(path.string()));
        }
        saved_.emplace("XDG_CURRENT_DESKTOP", qgetenv("XDG_CURRENT_DESKTOP"));
        qunsetenv("XDG_CURRENT_DESKTOP");
    }
    ~DesktopWithEditor() {
        for (const auto& [name, value] : saved_) {
            if (value.isNull())
                qunsetenv(name.c_str());
            else
                qputenv(name.c_str(), value);
        }
    }
    // The command line the desktop's editor is stored with.
    std::string EditorEntry() const { return program_.string() + " --saves=1"; }

private:
    fs::path program_;
    std::map<std::string, QByteArray> saved_;
};

// The toolbar button of a command on the standard toolbar.
QAction* standardButton(kfm::ui::CMainFrame& frame, UINT id) {
    for (QAction* action : frame.ToolBar(kfm::ui::CMainFrame::Standard)->actions())
        if (action == frame.Router().Action(id))
            return action;
    return nullptr;
}

TEST_F(ExtEditTest, TheEditorIsFoundThroughTheDesktop) {
    {
        const DesktopWithEditor desktop(dir_.path(), editorProgram_);
        start("");
        // The desktop is asked once a command needs its editor.
        EXPECT_TRUE(kfm::shell::g_AppSettings.EditorPath.empty()) << "looked up at start-up";
        editor_.Frame().WaitForDesktopTool(kfm::extedit::DesktopTool::BitmapEditor);
        EXPECT_EQ(kfm::shell::g_AppSettings.EditorPath, desktop.EditorEntry());
    }
    ASSERT_TRUE(editObject());
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices_->changeQuestions == 1; }, kPatienceMs));
    EXPECT_EQ(TheUndoHistory().GetCurrentKind(), kUndoKindEditObject);
}

TEST_F(ExtEditTest, PreferencesThatClearTheEditorLookItUpAgainAndRefreshTheButtons) {
    const DesktopWithEditor desktop(dir_.path(), editorProgram_);
    start("--saves=2");
    kfm::ui::CMainFrame& frame = editor_.Frame();
    QAction* editButton = standardButton(frame, ID_FRAME_EDIT_OBJECT);
    QAction* browserButton = standardButton(frame, ID_VIEW_BROWSER_CUSTOM);
    ASSERT_NE(editButton, nullptr);
    ASSERT_NE(browserButton, nullptr);
    const qint64 editIcon = editButton->icon().cacheKey();
    const qint64 browserIcon = browserButton->icon().cacheKey();
    kfm::test::AnswerNextDialog([&](QWidget* widget) {
        auto* sheet = qobject_cast<kfm::dialogs::CPreferences*>(widget);
        ASSERT_NE(sheet, nullptr) << "no preferences";
        sheet->EditPage()->kit().controlAs<QLineEdit>(kfm::dialogs::CPagePrefEdit::kPath)->clear();
        sheet->PreviewPage()
            ->kit()
            .controlAs<QLineEdit>(kfm::dialogs::CPagePrefPreview::kThird)
            ->setText(QString::fromStdString(editorProgram_.string()));
        sheet->accept();
    });
    frame.Router().Execute(ID_TOOLS_PREFERENCES);
    EXPECT_NE(browserButton->icon().cacheKey(), browserIcon) << "the third browser's icon";
    // Without a restart, the desktop's editor comes back, with its icon and the command.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return kfm::shell::g_AppSettings.EditorPath == desktop.EditorEntry(); },
        kPatienceMs));
    editor_.Idle();
    EXPECT_NE(editButton->icon().cacheKey(), editIcon);
    EXPECT_TRUE(editor_.Action(ID_FRAME_EDIT_OBJECT)->isEnabled());
}

TEST_F(ExtEditTest, AnEditorClearedWhenTheDesktopHasNoneGivesTheButtonItsOwnIconBack) {
    start("");
    kfm::ui::CMainFrame& frame = editor_.Frame();
    QAction* editButton = standardButton(frame, ID_FRAME_EDIT_OBJECT);
    ASSERT_NE(editButton, nullptr);
    const qint64 ownIcon = editButton->icon().cacheKey();
    const auto chooseEditor = [&](const QString& path) {
        kfm::test::AnswerNextDialog([path](QWidget* widget) {
            auto* sheet = qobject_cast<kfm::dialogs::CPreferences*>(widget);
            ASSERT_NE(sheet, nullptr) << "no preferences";
            sheet->EditPage()
                ->kit()
                .controlAs<QLineEdit>(kfm::dialogs::CPagePrefEdit::kPath)
                ->setText(path);
            sheet->accept();
        });
        frame.Router().Execute(ID_TOOLS_PREFERENCES);
    };
    chooseEditor("\"" + QString::fromStdString(editorProgram_.string()) + "\" --saves=1");
    EXPECT_NE(editButton->icon().cacheKey(), ownIcon);
    chooseEditor("");
    frame.WaitForDesktopTool(kfm::extedit::DesktopTool::BitmapEditor);
    EXPECT_EQ(editButton->icon().cacheKey(), ownIcon);
    editor_.Idle();
    EXPECT_FALSE(editor_.Action(ID_FRAME_EDIT_OBJECT)->isEnabled());
}

TEST_F(ExtEditTest, WithoutAnEditorEditObjectIsOffForPictureFramesOnceTheDesktopHasNone) {
    start("");
    // Until the desktop was asked, the command asks it.
    EXPECT_TRUE(editor_.Action(ID_FRAME_EDIT_OBJECT)->isEnabled());
    editor_.Frame().WaitForDesktopTool(kfm::extedit::DesktopTool::BitmapEditor);
    editor_.Idle();
    EXPECT_TRUE(kfm::shell::g_AppSettings.EditorPath.empty());
    EXPECT_FALSE(editor_.Action(ID_FRAME_EDIT_OBJECT)->isEnabled());
}

} // namespace
