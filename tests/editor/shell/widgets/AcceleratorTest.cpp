// The keys of the main window's accelerator table, pressed in the running editor: each one runs
// its command while the main window itself, the frame strip, the canvas or the property sheet
// has the focus, whether its command sits in a menu, on a toolbar or nowhere else.

#include "PaneTestSupport.h"

#include "AnimationView.h"
#include "ImageView.h"
#include "Kfm5ResourceIds.h"
#include "MainPanes.h"
#include "ResourceAccess.h"
#include "ResourceScripts.h"
#include "UndoHistory.h"
#include "resources/ResourceTable.h"
#include "sheet/GIFSheet.h"

#include <QKeySequence>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using namespace kfm5res;

struct Accelerator {
    QKeySequence key;
    UINT id;
};

// The table as the language library gives it.
std::vector<Accelerator> acceleratorTable() {
    const QByteArray script = kfm::ui::ResourceData(RT_ACCELERATOR, kMainAccelerators);
    const auto table = kfm::shell::ParseAcceleratorScript(script.toStdString());
    std::vector<Accelerator> out;
    if (table)
        for (const auto& entry : *table)
            out.push_back(
                {QKeySequence(QString::fromStdString(entry.keys), QKeySequence::PortableText),
                 entry.id});
    return out;
}

class AcceleratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(editor.Start());
        editor.ShowAt(900, 640);
        kfm::test::FillAnimation(editor, 3, 16, 12, 60, 40);
        TheUndoHistory().Reset();
        editor.Idle();
    }
    void TearDown() override { kfm::test::ForgetChanges(editor); }

    // Every command of the table records its id instead of running, always enabled.
    void recordCommands(const std::vector<Accelerator>& table) {
        for (const Accelerator& a : table)
            editor.Frame().Router().Route(
                a.id, [this](UINT id) { ran.push_back(id); },
                [](kfm::ui::CmdUI& ui) { ui.Enable(); });
        editor.Idle();
    }
    // Presses key with focus on target (the main window itself when null).
    void press(QWidget* target, const QKeySequence& key) {
        QApplication::setActiveWindow(&editor.Frame());
        QWidget* receiver = target ? target : &editor.Frame();
        receiver->setFocus(Qt::OtherFocusReason);
        const QKeyCombination combination = key[0];
        QTest::keyClick(receiver, combination.key(), combination.keyboardModifiers());
        editor.Idle();
    }

    kfm::test::EditorFixture editor;
    std::vector<UINT> ran;
};

TEST_F(AcceleratorTest, EveryKeyOfTheTableRunsItsCommandInTheWindowAndItsPanes) {
    const std::vector<Accelerator> table = acceleratorTable();
    ASSERT_FALSE(table.empty());
    recordCommands(table);
    kfm::ui::MainPanes& panes = editor.Frame().Panes();
    ASSERT_NE(panes.Strip(), nullptr);
    ASSERT_NE(panes.Canvas(), nullptr);
    ASSERT_NE(panes.Sheet(), nullptr);
    // The sheet's tabs: a control of the pane that takes no text.
    QTabBar* sheetTabs = panes.Sheet()->findChild<QTabBar*>();
    ASSERT_NE(sheetTabs, nullptr);
    const std::map<const char*, QWidget*> targets = {{"main window", nullptr},
                                                     {"frame strip", panes.Strip()},
                                                     {"canvas", panes.Canvas()->viewport()},
                                                     {"sheet", sheetTabs}};
    for (const auto& [name, target] : targets) {
        for (const Accelerator& a : table) {
            ran.clear();
            press(target, a.key);
            EXPECT_EQ(ran, std::vector<UINT>{a.id})
                << a.key.toString().toStdString() << " in the " << name;
        }
    }
}

} // namespace
