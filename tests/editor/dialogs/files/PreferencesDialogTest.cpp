// The preferences sheet driven offscreen with hooks of the test's own: its pages and the page it
// opens on, Reset acting at once, the undo steps held to 5..30, the program paths that keep a
// page open (judged as the program entries are run), and the plug-in folders with their messages,
// question and saving.

#include "Kfm5ResourceIds.h"
#include "NumEdit.h"
#include "PreferencePages.h"
#include "Preferences.h"
#include "ResourceAccess.h"
#include "ViewTestSupport.h"
#include "registry/RegistryHelpers.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

namespace {

using kfm::dialogs::CPagePrefEdit;
using kfm::dialogs::CPagePrefGeneral;
using kfm::dialogs::CPagePrefPlugins;
using kfm::dialogs::CPagePrefPreview;
using kfm::dialogs::CPreferences;
using kfm::dialogs::PreferencesHooks;
using kfm::dialogs::PreferencesRecord;
using kfm::test::ArtifactPath;

// Keeps the folder list in memory and counts Load, Rebuild, Save and UnloadAll calls, so the tests
// can check how often the plug-ins page reaches each step without touching disk.
class FakeFolders final : public kfm::dialogs::PluginFolders {
public:
    void Load() override { ++loads; }
    std::vector<std::string> Folders() const override { return folders; }
    // Reports three per folder, so the two starting folders make 6, the number the plug-ins test
    // expects on the count label.
    unsigned Count() const override { return static_cast<unsigned>(folders.size() * 3); }
    // Appends only while addResult is 0 and returns addResult as it is, so a test can make the
    // page see results of 1 or -2 and check its warnings without the list growing.
    int Add(const std::string& folder) override {
        if (addResult == 0)
            folders.push_back(folder);
        return addResult;
    }
    void Rebuild() override { ++rebuilds; }
    void Remove(const std::string& folder) override {
        // Erase-remove drops every entry equal to the folder; a folder that is not listed leaves
        // the list unchanged.
        folders.erase(std::remove(folders.begin(), folders.end(), folder), folders.end());
    }
    void Clear() override { folders.clear(); }
    void Save() override { ++saves; }
    void UnloadAll() override { ++unloads; }

    // Order matters: after row 0 is removed in the plug-ins test, "/home/me/plug-ins" must be the
    // first item.
    std::vector<std::string> folders = {"/opt/filters", "/home/me/plug-ins"};
    int addResult = 0;
    int loads = 0, rebuilds = 0, saves = 0, unloads = 0;
};

// Each test gets a scoped registry, a temporary directory and one record that outlives every sheet
// opened on it, so values written on OK can be read after the sheet closes.
class PreferencesTest : public ::testing::Test {
protected:
    // Builds a sheet opened on the given page with hooks that route the program reset, the folder
    // chooser, the yes/no question and the warnings into fixture members; a test sets chosenFolder
    // and yes beforehand and reads resets, questions and warnings afterwards.
    std::unique_ptr<CPreferences> open(int page) {
        PreferencesHooks hooks;
        hooks.resetProgram = [this] { ++resets; };
        hooks.plugins = &folders;
        // Ignores parent and caption and offers chosenFolder on every call, so each Add press
        // proposes "/srv/more".
        hooks.chooseFolder = [this](QWidget*, const QString&) { return chosenFolder; };
        // Records each question text and answers with the current value of yes, which is No until
        // a test sets it.
        hooks.askYesNo = [this](QWidget*, const QString& text) {
            questions << text;
            return yes;
        };
        hooks.warn = [this](QWidget*, const QString& text) { warnings << text; };
        auto sheet = std::make_unique<CPreferences>(nullptr, page, &record, hooks);
        // Showing the sheet makes isVisible meaningful after OK: an accepted sheet is hidden, one
        // refused by its checks stays shown.
        sheet->show();
        return sheet;
    }
    // Reaches a page's control by its resource id through the page's kit.
    template <class Page> static QWidget* control(Page* page, int id) {
        return page->kit().control(id);
    }
    // Clicks the real OK button, so the sheet's checks and writes run just as they do for a user.
    static void ok(CPreferences& sheet) {
        sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }
    static void cancel(CPreferences& sheet) {
        sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    }

    kfm::test::ScopedRegistry registry;
    kfm::test::TempDir files;
    PreferencesRecord record;
    FakeFolders folders;
    int resets = 0;
    QString chosenFolder = "/srv/more";
    bool yes = false;
    QStringList questions;
    QStringList warnings;
};

TEST_F(PreferencesTest, FourPagesInOrderAndTheLastPageComesBack) {
    {
        const auto sheet = open(CPreferences::kEdit);
        QTabWidget* tabs = sheet->Tabs();
        ASSERT_EQ(tabs->count(), 4);
        EXPECT_EQ(tabs->tabText(0), "General");
        EXPECT_EQ(tabs->tabText(1), "Preview");
        EXPECT_EQ(tabs->tabText(2), "Edit");
        EXPECT_EQ(tabs->tabText(3), "Plug-ins");
        EXPECT_EQ(sheet->windowTitle(), "Preferences");
        EXPECT_EQ(tabs->currentIndex(), CPreferences::kEdit);
        for (QPushButton* button : sheet->findChildren<QPushButton*>())
            EXPECT_NE(button->text().remove('&'), "Apply");
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            // Each page is brought forward before the grab so every tab is saved as its own
            // picture.
            sheet->grab().save(
                ArtifactPath(("preferences-page-" + std::to_string(i) + ".png").c_str()));
        }
        // Cancelling from Preview checks that the last page is stored even when the sheet is
        // cancelled.
        tabs->setCurrentIndex(CPreferences::kPreview);
        cancel(*sheet);
    }
    // Read only after the first sheet is destroyed at the closing brace; the default of -1 would
    // show that nothing was written, and 1 is the Preview index.
    EXPECT_EQ(ReadRegInt("Dlgs\\Preferences", "ActivePageIndex", -1, 0, 0), 1);
    // With restorePage set, the stored page wins over the kGeneral the caller asks for.
    record.restorePage = 1;
    const auto again = open(CPreferences::kGeneral);
    EXPECT_EQ(again->Tabs()->currentIndex(), CPreferences::kPreview);
    // The second sheet opens on Preview and adds no load of its own.
    EXPECT_EQ(folders.loads, 1); // once, when the first sheet showed the page
}

TEST_F(PreferencesTest, ResetActsAtOnceAndShowsTheDefaultsThoughTheSheetIsCancelled) {
    // Every value set here differs from what Reset is expected to restore, so each check below
    // proves a change.
    record.undoSteps = 25;
    record.browserAutoDetect = 0;
    record.showSplash = 0;
    record.renderFrames = 1;
    record.browser1 = "/nowhere/browser";
    const auto sheet = open(CPreferences::kGeneral);
    CPagePrefGeneral* general = sheet->General();
    static_cast<QPushButton*>(control(general, CPagePrefGeneral::kReset))->click();
    // The hook runs on the click itself, before OK or Cancel.
    EXPECT_EQ(resets, 1);
    // The record is written at once: 25 becomes 10 and auto-detection goes from 0 to 1 while the
    // sheet is still open.
    EXPECT_EQ(record.undoSteps, 10);
    EXPECT_EQ(record.browserAutoDetect, 1);
    EXPECT_TRUE(static_cast<QCheckBox*>(control(general, CPagePrefGeneral::kSplash))->isChecked());
    EXPECT_FALSE(
        static_cast<QCheckBox*>(control(general, CPagePrefGeneral::kRenderFrames))->isChecked());
    EXPECT_EQ(
        static_cast<kfm::ui::CNumEdit*>(control(general, CPagePrefGeneral::kUndoSteps))->text(),
        "10");
    // The preview page shows the record again: auto-detection on, the browsers' fields off.
    EXPECT_TRUE(
        static_cast<QCheckBox*>(control(sheet->PreviewPage(), CPagePrefPreview::kAutoDetect))
            ->isChecked());
    // The first browser field is disabled because auto-detection is on again.
    EXPECT_FALSE(control(sheet->PreviewPage(), CPagePrefPreview::kFirst)->isEnabled());
    cancel(*sheet);
    EXPECT_EQ(resets, 1); // nothing to undo: Reset has acted
}

TEST_F(PreferencesTest, UndoStepsTakeOnlyFiveToThirty) {
    struct Case {
        const char* typed;
        int steps;
    } const cases[] = {{"17", 17}, {"50", 30}, {"2", 5}, {"5", 5}, {"30", 30}, {"", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Every case starts from 12 in a fresh sheet, so no case sees the result of the one
        // before.
        record.undoSteps = 12;
        const auto sheet = open(CPreferences::kGeneral);
        static_cast<kfm::ui::CNumEdit*>(control(sheet->General(), CPagePrefGeneral::kUndoSteps))
            ->setText(c.typed);
        ok(*sheet);
        // Out-of-range text never refuses OK; the value is only held to the range.
        EXPECT_EQ(sheet->result(), QDialog::Accepted);
        EXPECT_EQ(record.undoSteps, c.steps);
    }
}

// The editor path may be empty or a runnable file; a plain file, a folder or a missing path keeps
// the sheet open with one warning that starts with the path, leaves the record's "kept" value and
// brings the Edit page forward.
TEST_F(PreferencesTest, ProgramPathsThatAreNoProgramsKeepTheirPageOpen) {
    const std::string plain = files.file("notes.txt");
    ASSERT_TRUE(kfm::test::writeFileBytes(plain, {'x'}));
    const std::string program = files.file("editor.sh");
    ASSERT_TRUE(kfm::test::writeFileBytes(program, {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h'}));
    ::chmod(program.c_str(), 0755);
    struct Case {
        const char* what;
        QString editor;
        bool accepted;
    } const cases[] = {
        {"an empty path: no editor", "", true},
        {"an executable file", QString::fromStdString(program), true},
        {"a file that is no program", QString::fromStdString(plain), false},
        {"a folder", QString::fromStdString(files.path().string()), false},
        {"a missing file", "/no/such/editor", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        warnings.clear();
        // "kept" still in the record after OK shows that the entry was not written.
        record.editorProgram = "kept";
        const auto sheet = open(CPreferences::kGeneral);
        // The path is typed into the Edit page while General is the current one, so the check runs
        // on a page that is not shown.
        static_cast<QLineEdit*>(control(sheet->EditPage(), CPagePrefEdit::kPath))
            ->setText(c.editor);
        ok(*sheet);
        EXPECT_EQ(sheet->isVisible(), !c.accepted);
        EXPECT_EQ(record.editorProgram, c.accepted ? c.editor : QString("kept"));
        EXPECT_EQ(warnings.size(), c.accepted ? 0 : 1);
        if (!c.accepted) {
            EXPECT_TRUE(warnings.front().startsWith(c.editor)) << warnings.front().toStdString();
            // The refusal switches from General to the Edit page holding the bad path.
            EXPECT_EQ(sheet->Tabs()->currentIndex(), CPreferences::kEdit);
        }
    }
}

// With auto-detection off each browser entry is checked; one missing browser refuses OK and shows
// the Preview page, and turning auto-detection on lets the same entries through.
TEST_F(PreferencesTest, BrowsersMustExistWithoutAutoDetection) {
    const std::string program = files.file("browser");
    ASSERT_TRUE(kfm::test::writeFileBytes(program, {'#', '!'}));
    ::chmod(program.c_str(), 0755);
    record.browserAutoDetect = 0;
    record.browser1 = QString::fromStdString(program);
    record.browser2 = "/no/such/browser";
    const auto sheet = open(CPreferences::kGeneral);
    ok(*sheet);
    EXPECT_TRUE(sheet->isVisible());
    // Only the missing second browser is reported; the runnable first one raises no warning.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.front().startsWith("/no/such/browser"));
    EXPECT_EQ(sheet->Tabs()->currentIndex(), CPreferences::kPreview);
    // The click turns auto-detection on, and OK then stores 1.
    static_cast<QCheckBox*>(control(sheet->PreviewPage(), CPagePrefPreview::kAutoDetect))->click();
    ok(*sheet);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(record.browserAutoDetect, 1);
}

TEST_F(PreferencesTest, ProgramEntriesAreJudgedAsTheyAreRun) {
    // The desktop's lookup stores command lines: a program found on PATH, or a path with its
    // arguments (quoted when it has blanks).
    const std::filesystem::path bin = files.path() / "bin dir";
    // The blank in "bin dir" makes quoting matter for the full-path cases.
    std::filesystem::create_directories(bin);
    const std::string paint = (bin / "kfm-paint").string();
    ASSERT_TRUE(kfm::test::writeFileBytes(paint, {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h'}));
    ::chmod(paint.c_str(), 0755);
    const std::string plain = files.file("notes.txt");
    ASSERT_TRUE(kfm::test::writeFileBytes(plain, {'x'}));
    const QByteArray savedPath = qgetenv("PATH");
    // The folder goes ahead of the saved PATH so kfm-paint is found by name; PATH is put back at
    // the end.
    qputenv("PATH", QByteArray::fromStdString(bin.string()) + ":" + savedPath);
    // The full path in double quotes, so the blank in "bin dir" does not split it.
    const QString quoted = "\"" + QString::fromStdString(paint) + "\"";
    struct Case {
        const char* what;
        QString entry;
        bool accepted;
    } const cases[] = {
        {"a program on PATH", "kfm-paint", true},
        {"a program on PATH with arguments", "kfm-paint --edit", true},
        {"a quoted path with arguments", quoted + " --edit \"--title=A b\"", true},
        {"a path with blanks, whole", QString::fromStdString(paint), true},
        {"a name not on PATH", "kfm-no-such-paint --edit", false},
        {"a file that is no program, with arguments", QString::fromStdString(plain) + " -x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each entry is tried as the editor, with browser auto-detection on, and as the first
        // browser, with the editor empty, which the earlier test showed is accepted.
        for (const bool asEditor : {true, false}) {
            SCOPED_TRACE(asEditor ? "editor" : "browser without auto-detection");
            warnings.clear();
            record.editorProgram = asEditor ? c.entry : QString();
            record.browserAutoDetect = asEditor ? 1 : 0;
            record.browser1 = asEditor ? QString() : c.entry;
            record.browser2.clear();
            record.browser3.clear();
            // OK on another page, with nothing changed.
            const auto sheet = open(CPreferences::kGeneral);
            ok(*sheet);
            // Only the stored entries are judged: OK pressed on General with no edit still refuses
            // the bad ones.
            EXPECT_EQ(sheet->isVisible(), !c.accepted);
            EXPECT_EQ(warnings.size(), c.accepted ? 0 : 1);
            // The record keeps the entry as written whether OK accepts it or not.
            EXPECT_EQ(asEditor ? record.editorProgram : record.browser1, c.entry);
            // The kNoProgram note on the Edit page appears only for refused editors; isVisibleTo
            // is used because the Edit page itself is not the one shown.
            if (asEditor)
                EXPECT_EQ(control(sheet->EditPage(), CPagePrefEdit::kNoProgram)
                              ->isVisibleTo(sheet->EditPage()),
                          !c.accepted);
        }
    }
    qputenv("PATH", savedPath);
}

TEST_F(PreferencesTest, PluginFoldersAreAddedRemovedClearedAndSavedOnlyWhenChanged) {
    const auto sheet = open(CPreferences::kPlugins);
    CPagePrefPlugins* page = sheet->PluginsPage();
    auto* list = static_cast<QListWidget*>(control(page, CPagePrefPlugins::kList));
    // Opening on the plug-ins page loads the folders once.
    EXPECT_EQ(folders.loads, 1);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(static_cast<QLabel*>(control(page, CPagePrefPlugins::kCount))->text(), "6");
    // Remove stays disabled until a row is selected.
    EXPECT_FALSE(control(page, CPagePrefPlugins::kRemove)->isEnabled());

    const auto press = [&](int id) { static_cast<QPushButton*>(control(page, id))->click(); };
    // addResult is 0, so "/srv/more" joins the two folders.
    press(CPagePrefPlugins::kAdd);
    EXPECT_EQ(list->count(), 3);
    // Results 1 and -2 each warn with a different message, in the order of the presses.
    folders.addResult = 1;
    press(CPagePrefPlugins::kAdd);
    folders.addResult = -2;
    press(CPagePrefPlugins::kAdd);
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings[0], kfm::ui::ResourceString(kfm5res::IDS_PLUGIN_FOLDER_LISTED));
    EXPECT_EQ(warnings[1], kfm::ui::ResourceString(kfm5res::IDS_PLUGIN_FOLDER_FAILED));

    // Row 0 is "/opt/filters"; after Remove the list holds the second original folder and
    // "/srv/more".
    list->setCurrentRow(0);
    EXPECT_TRUE(control(page, CPagePrefPlugins::kRemove)->isEnabled());
    press(CPagePrefPlugins::kRemove);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "/home/me/plug-ins");

    press(CPagePrefPlugins::kClear); // answered No
    // One question with the clear text, and the No leaves both folders.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], kfm::ui::ResourceString(kfm5res::IDS_QUESTION_CLEAR_PLUGINS));
    EXPECT_EQ(list->count(), 2);
    yes = true;
    press(CPagePrefPlugins::kClear);
    // With yes set, the second press empties the list.
    EXPECT_EQ(list->count(), 0);
    press(CPagePrefPlugins::kRebuild);
    EXPECT_EQ(folders.rebuilds, 1);
    // After the changes OK saves once and unloads the plug-ins once.
    ok(*sheet);
    EXPECT_EQ(folders.saves, 1);
    EXPECT_EQ(folders.unloads, 1);
}

// An OK with no change unloads but does not save; a Cancel after an Add also unloads and saves
// nothing, so both ways of closing unload once.
TEST_F(PreferencesTest, AnUnchangedPluginListIsNotWrittenAndCancelWritesNothing) {
    {
        const auto sheet = open(CPreferences::kPlugins);
        ok(*sheet);
    }
    EXPECT_EQ(folders.saves, 0);
    EXPECT_EQ(folders.unloads, 1);
    const auto sheet = open(CPreferences::kPlugins);
    static_cast<QPushButton*>(control(sheet->PluginsPage(), CPagePrefPlugins::kAdd))->click();
    cancel(*sheet);
    EXPECT_EQ(folders.saves, 0);
    EXPECT_EQ(folders.unloads, 2);
}

} // namespace
