// Help in the running editor: F1 in the main window opens the page of the pane that has the
// focus and F1 in a dialog the dialog's page; Shift+F1 (in the main window or a dialog) enters
// the "What's This?" mode, where a click on a pane, a control, a property page or a toolbar
// button opens its page and ends the mode.

#include "PaneTestSupport.h"

#include "AnimationView.h"
#include "Bitra5ResourceIds.h"
#include "ImageView.h"
#include "Kfm5ResourceIds.h"
#include "MainPanes.h"
#include "PasteSpecialDialog.h"
#include "PhotoCdResolutionDialog.h"
#include "help/HelpWindow.h"
#include "sheet/GIFSheet.h"

#include <QAbstractButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QWhatsThis>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace kfm5res;

class ContextHelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(editor.Start());
        editor.ShowAt(900, 640);
        kfm::test::FillAnimation(editor, 3, 16, 12, 60, 40);
    }
    void TearDown() override {
        if (QWhatsThis::inWhatsThisMode())
            QWhatsThis::leaveWhatsThisMode();
        if (kfm::ui::HelpWindow* help = kfm::ui::HelpWindow::Instance())
            help->close();
        kfm::test::ForgetChanges(editor);
    }

    kfm::ui::MainPanes& panes() { return editor.Frame().Panes(); }
    // A control on the sheet's page in front.
    QWidget* pageControl() {
        QWidget* page = panes().Sheet()->Tabs()->currentWidget();
        return page ? page->findChild<QAbstractButton*>() : nullptr;
    }
    QWidget* toolButtonOf(UINT id) {
        QAction* action = editor.Action(id);
        for (QToolBar* bar : editor.Frame().findChildren<QToolBar*>())
            if (QWidget* button = bar->widgetForAction(action))
                return button;
        return nullptr;
    }
    // The page the help shows, or empty when it is not shown.
    static QString shownPage() {
        kfm::ui::HelpWindow* help = kfm::ui::HelpWindow::Instance();
        return help && help->isVisible() ? help->CurrentPage() : QString();
    }
    static void closeHelp() {
        if (kfm::ui::HelpWindow* help = kfm::ui::HelpWindow::Instance())
            help->close();
        QApplication::processEvents();
    }

    kfm::test::EditorFixture editor;
};

struct Target {
    const char* name;
    std::function<QWidget*()> widget;
    const char* page;
};

TEST_F(ContextHelpTest, F1InTheMainWindowOpensThePageOfThePaneWithTheFocus) {
    const Target targets[] = {
        {"main window", [&] { return &editor.Frame(); }, "main-window.html"},
        {"frame strip", [&] { return panes().Strip(); }, "frame-strip.html"},
        {"canvas", [&] { return panes().Canvas()->viewport(); }, "canvas.html"},
        {"property page", [&] { return pageControl(); }, "property-pages.html"},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        closeHelp();
        QWidget* widget = t.widget();
        ASSERT_NE(widget, nullptr);
        QApplication::setActiveWindow(&editor.Frame());
        widget->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(widget, Qt::Key_F1);
        editor.Idle();
        EXPECT_EQ(shownPage().toStdString(), t.page);
    }
}

TEST_F(ContextHelpTest, AWhatsThisClickOpensThePageOfWhatWasClickedAndEndsTheMode) {
    const Target targets[] = {
        {"frame strip", [&] { return panes().Strip()->viewport(); }, "frame-strip.html"},
        {"canvas", [&] { return panes().Canvas()->viewport(); }, "canvas.html"},
        {"property page control", [&] { return pageControl(); }, "property-pages.html"},
        {"import button", [&] { return toolButtonOf(ID_FILE_IMPORT); }, "file-commands.html"},
        {"zoom button", [&] { return toolButtonOf(ID_VIEW_ZOOM_IN); }, "view-commands.html"},
        {"status bar", [&] { return editor.Frame().statusBar(); }, "main-window.html"},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        closeHelp();
        QWidget* widget = t.widget();
        ASSERT_NE(widget, nullptr);
        editor.Keys(QKeySequence(Qt::SHIFT | Qt::Key_F1));
        ASSERT_TRUE(QWhatsThis::inWhatsThisMode());
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        editor.Idle();
        EXPECT_EQ(shownPage().toStdString(), t.page);
        EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    }
    // The help window as the last click left it, for a person to look at.
    if (kfm::ui::HelpWindow* help = kfm::ui::HelpWindow::Instance())
        help->grab().save(
            QString::fromStdString(kfm::test::ArtifactsFolder() + "/whats-this-help.png"));
}

TEST_F(ContextHelpTest, ShiftF1InADialogAsksForTheDialogsPage) {
    kfm::ui::PasteSpecialDialog dialog(&editor.Frame(), {});
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    editor.Idle();
    QTest::keyClick(&dialog, Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_TRUE(QWhatsThis::inWhatsThisMode());
    QWidget* list = dialog.kit().control(kfm::ui::PasteSpecialDialog::kFormatList);
    ASSERT_NE(list, nullptr);
    QTest::mouseClick(list, Qt::LeftButton, {}, list->rect().center());
    editor.Idle();
    EXPECT_EQ(shownPage().toStdString(), "paste-special.html");
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    dialog.close();
}

// The image library's Photo CD dialog, opened by an import over the editor's window.
TEST_F(ContextHelpTest, F1InThePhotoCdDialogOpensItsPage) {
    kfm::photocd::ResolutionDialogBlock block;
    kfm::photocd::ResolutionDialog choice(block, 0x0E, {"%d x %d", "%d x %d", "%s"});
    kpx::dialogs::PhotoCdResolutionDialog dialog(&editor.Frame(), choice);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    editor.Idle();
    QWidget* byDefault = dialog.kit().control(static_cast<int>(bitra5res::IDC_PCD_DEFAULT));
    ASSERT_NE(byDefault, nullptr);
    QTest::keyClick(byDefault, Qt::Key_F1);
    editor.Idle();
    EXPECT_EQ(shownPage().toStdString(), "photo-cd.html");
    dialog.close();
}

} // namespace
