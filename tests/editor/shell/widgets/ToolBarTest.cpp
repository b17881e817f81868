// The flat toolbars: the emboss of disabled pictures, the colours' rule, custom drawing by the
// owner, repaints of changed buttons only, hot tracking and the right-click menu of the main
// window's bars.

#include "EditorTestSupport.h"

#include "CommandRouter.h"
#include "Kfm5ResourceIds.h"
#include "about/SplashWnd.h"
#include "toolbars/ToolBarEx.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace kfm::ui;

QString artifact(const char* name) {
    return QString::fromStdString(kfm::test::ArtifactsFolder() + "/" + name);
}

// This polls up to 2000 times at 10 ms, roughly 20 seconds, then asks the condition once more. The
// result is therefore its state at the end, even if the loop ran out.
bool waitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000 && !condition(); ++i)
        QTest::qWait(10);
    return condition();
}

// The 10 by 10 square sits at 3..12 inside a transparent 16 by 16 image, so a button's centre
// shows the square's colour.
QIcon squareIcon(const QColor& colour) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(3, 3, 10, 10, colour);
    return QIcon(QPixmap::fromImage(image));
}

TEST(ToolBarEmboss, MarksPixelsThatAreNeitherFaceNorHighlight) {
    const QColor face(192, 192, 192), highlight(255, 255, 255), shadow(128, 128, 128);
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(face);
    picture.setPixel(0, 0, qRgb(0, 0, 0));     // marked
    picture.setPixel(1, 0, highlight.rgb());   // not marked
    picture.setPixel(2, 1, qRgb(200, 10, 10)); // marked
    picture.setPixel(1, 1, qRgba(0, 0, 0, 0)); // transparent: not marked
    // The result is one column wider and one row taller than the picture, which leaves room for
    // the highlight offset one pixel right and down.
    const QImage embossed = CToolBarEx::EmbossDisabled(picture, face, highlight, shadow);
    ASSERT_EQ(embossed.size(), QSize(4, 3));
    // Expected: shadow at the marked places, highlight one right and down where no shadow lies.
    const QRgb none = 0;
    const QRgb S = shadow.rgb(), H = highlight.rgb();
    // Trace: the marked (0,0) gives shadow at (0,0) and highlight at (1,1). The marked (2,1) gives
    // shadow at (2,1) and highlight at (3,2). Neither the highlight pixel (1,0) nor the
    // transparent (1,1) is marked, yet (1,1) still receives the highlight cast from (0,0).
    const QRgb expected[3][4] = {{S, none, none, none}, {none, H, S, none}, {none, none, none, H}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const QRgb got = embossed.pixel(x, y);
            if (expected[y][x] == none)
                EXPECT_EQ(qAlpha(got), 0) << x << "," << y;
            else
                EXPECT_EQ(got | 0xFF000000u, expected[y][x] | 0xFF000000u) << x << "," << y;
        }
}

TEST(ToolBarColoursRule, CheckedButtonsUseTheHighlightWhenLightEqualsFace) {
    QPalette palette;
    palette.setColor(QPalette::Button, QColor(200, 200, 200));
    palette.setColor(QPalette::Light, QColor(255, 255, 255));
    palette.setColor(QPalette::Dark, QColor(100, 100, 100));
    palette.setColor(QPalette::Midlight, QColor(220, 220, 220));
    // Midlight (220) differs from the face (200) here, so it becomes the light colour.
    EXPECT_EQ(CToolBarEx::ColoursFrom(palette).light, QColor(220, 220, 220));
    // Once midlight equals the face, the light colour falls back to QPalette::Light (255), and the
    // shadow is taken from Dark.
    palette.setColor(QPalette::Midlight, QColor(200, 200, 200));
    const ToolBarColours colours = CToolBarEx::ColoursFrom(palette);
    EXPECT_EQ(colours.light, QColor(255, 255, 255));
    EXPECT_EQ(colours.face, QColor(200, 200, 200));
    EXPECT_EQ(colours.shadow, QColor(100, 100, 100));
}

// A bar of four commands (one checked, one disabled) and a separator, with the owner's
// notifications counted.
class FlatBarTest : public ::testing::Test {
protected:
    static constexpr UINT kPlain = 30001, kChecked = 30002, kDisabled = 30003, kSkipped = 30004;

    void SetUp() override {
        window.resize(300, 60);
        auto* rows = new QVBoxLayout(&window);
        bar = new CToolBarEx(QStringLiteral("Test"), &window, 59999);
        rows->addWidget(bar);
        rows->addStretch();
        // The disabled command gets a black square, which the emboss marks. Its drawn picture is
        // therefore the shadow colour.
        for (const UINT id : {kPlain, kChecked, kDisabled}) {
            QAction* action = router.Action(id);
            action->setIcon(squareIcon(id == kDisabled ? Qt::black : Qt::blue));
            bar->addAction(action);
        }
        bar->addSeparator();
        router.Action(kSkipped)->setIcon(squareIcon(Qt::red));
        bar->addAction(router.Action(kSkipped));
        // The action is made checkable before UpdateAll, so SetCheck in the update handler can
        // check it.
        router.Action(kChecked)->setCheckable(true);
        // The commands' states come from their update handlers, as in the main window.
        for (const UINT id : {kPlain, kChecked, kDisabled, kSkipped})
            router.Route(
                id, [](UINT) {},
                [this](CmdUI& ui) {
                    // The state comes from the mutable enabled set, so a test can change a
                    // button's state by editing the set and running an update.
                    ui.Enable(enabled.count(ui.id) > 0);
                    ui.SetCheck(ui.id == kChecked);
                });
        router.UpdateAll();
        // Each stage is recorded. Prepaint asks for per-button and post-paint notifications, each
        // button's paints and state are counted by command id, and the skipped button tells the
        // bar to draw nothing.
        bar->SetCustomDrawHandler([this](ToolBarCustomDraw& draw) -> LRESULT {
            stages.push_back(draw.drawStage);
            if (draw.drawStage == CDDS_PREPAINT)
                return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
            if (draw.drawStage == CDDS_ITEMPREPAINT) {
                ++painted[draw.itemSpec];
                states[draw.itemSpec] = draw.itemState;
                return draw.itemSpec == kSkipped ? CDRF_SKIPDEFAULT : CDRF_DODEFAULT;
            }
            return CDRF_DODEFAULT;
        });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The short wait lets the paints from showing the window finish before a test starts
        // counting.
        QTest::qWait(20);
    }

    QRect buttonRect(UINT id) { return bar->widgetForAction(router.Action(id))->geometry(); }

    std::set<UINT> enabled{kPlain, kChecked, kSkipped};
    QWidget window;
    CommandRouter router;
    CToolBarEx* bar = nullptr;
    std::vector<DWORD> stages;
    std::map<UINT, int> painted;
    std::map<UINT, UINT> states;
};

// Grabbing the bar paints it, so the stages cleared just before are those of this one paint.
TEST_F(FlatBarTest, TheOwnerIsToldEachStageAndCanDrawAButtonItself) {
    stages.clear();
    const QImage shot = bar->grab().toImage();
    shot.save(artifact("toolbar-flat.png"));
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages.front(), CDDS_PREPAINT);
    EXPECT_EQ(stages.back(), CDDS_POSTPAINT);
    EXPECT_EQ(states[kPlain], 0u);
    EXPECT_EQ(states[kChecked], CDIS_CHECKED);
    EXPECT_EQ(states[kDisabled], CDIS_DISABLED);

    // The skipped button shows nothing of the bar's drawing: its place keeps the plain face.
    const QRect skipped = buttonRect(kSkipped);
    const QColor face = bar->Colours().face;
    for (int y = skipped.top(); y <= skipped.bottom(); ++y)
        for (int x = skipped.left(); x <= skipped.right(); ++x)
            ASSERT_EQ(shot.pixelColor(x, y).rgb(), face.rgb()) << x << "," << y;
    // A drawn button shows its picture; the checked one sits on the light colour.
    const QRect plain = buttonRect(kPlain);
    // The centre of a drawn button falls inside the blue square of its icon.
    EXPECT_EQ(shot.pixelColor(plain.center()).rgb(), QColor(Qt::blue).rgb());
    const QRect checked = buttonRect(kChecked);
    // Two pixels in from the corner lies the checked button's background, inside any edge and
    // outside the icon's square.
    EXPECT_EQ(shot.pixelColor(checked.left() + 2, checked.top() + 2).rgb(),
              bar->Colours().light.rgb());
}

TEST_F(FlatBarTest, AnUpdateThatChangesNothingRepaintsNothing) {
    // Pending paints from the show are handled first, so they are not counted as the update's.
    QApplication::processEvents();
    painted.clear();
    // The update leaves every state as it was, so 50 ms later no button should have been painted.
    bar->OnUpdateCmdUI([this] { router.UpdateAll(); });
    QTest::qWait(50);
    EXPECT_TRUE(painted.empty());

    // Only the plain button's state changes, which lets the test check that the repaint stays on
    // it.
    enabled.erase(kPlain);
    bar->OnUpdateCmdUI([this] { router.UpdateAll(); });
    EXPECT_TRUE(waitFor([this] { return painted.count(kPlain) > 0; }));
    EXPECT_EQ(painted.count(kChecked), 0u) << "only the changed button repaints";
    EXPECT_EQ(painted.count(kSkipped), 0u);
}

TEST_F(FlatBarTest, TheHotButtonRisesAndClearsAfterThePointerLeaves) {
    QWidget* button = bar->widgetForAction(router.Action(kPlain));
    // The cursor itself is moved as well as a move event sent, because the hot timer reads the
    // real pointer position.
    QCursor::setPos(button->mapToGlobal(button->rect().center()));
    QTest::mouseMove(button, button->rect().center());
    // Hot button 0 is the bar's first button, the plain command, and -1 means none is hot.
    ASSERT_TRUE(waitFor([this] { return bar->HotButton() == 0; }));
    EXPECT_TRUE(bar->HotTimerActive());
    const QImage hot = bar->grab().toImage();
    const QRect r = buttonRect(kPlain);
    EXPECT_EQ(hot.pixelColor(r.topLeft()).rgb(), bar->Colours().highlight.rgb()) << "a raised edge";
    hot.save(artifact("toolbar-hot.png"));

    // A disabled button does not become hot.
    QWidget* disabled = bar->widgetForAction(router.Action(kDisabled));
    QTest::mouseMove(disabled, disabled->rect().center());
    EXPECT_TRUE(waitFor([this] { return bar->HotButton() == -1; }));

    QTest::mouseMove(button, button->rect().center());
    ASSERT_TRUE(waitFor([this] { return bar->HotButton() == 0; }));
    // No move event is sent here, so the hot state is cleared only through the timer checking
    // where the pointer is.
    QCursor::setPos(bar->mapToGlobal(QPoint(0, 0)) + QPoint(500, 500));
    EXPECT_TRUE(waitFor([this] { return bar->HotButton() == -1; }))
        << "the timer sees the pointer outside the bar";
    EXPECT_FALSE(bar->HotTimerActive());
    EXPECT_EQ(CToolBarEx::kHotTimerMilliseconds, 250);
}

// Face and midlight are set equal, so the light colour is taken from QPalette::Light.
TEST_F(FlatBarTest, ColoursFollowAPaletteChange) {
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Button, QColor(10, 20, 30));
    palette.setColor(QPalette::Midlight, QColor(10, 20, 30));
    palette.setColor(QPalette::Light, QColor(40, 50, 60));
    bar->setPalette(palette);
    EXPECT_EQ(bar->Colours().face, QColor(10, 20, 30));
    EXPECT_EQ(bar->Colours().light, QColor(40, 50, 60));
    const QImage shot = bar->grab().toImage();
    const QRect checked = buttonRect(kChecked);
    EXPECT_EQ(shot.pixelColor(checked.left() + 2, checked.top() + 2).rgb(),
              QColor(40, 50, 60).rgb());
}

// The bar keeps the pictures it made for its buttons: a new icon and new colours still show.
TEST_F(FlatBarTest, PicturesFollowANewIconAndNewColours) {
    const QRect plain = buttonRect(kPlain);
    const QRect disabled = buttonRect(kDisabled);
    const QImage before = bar->grab().toImage();
    EXPECT_EQ(before.pixelColor(plain.center()).rgb(), QColor(Qt::blue).rgb());
    EXPECT_EQ(before.pixelColor(disabled.center()).rgb(), bar->Colours().shadow.rgb())
        << "the disabled picture is embossed";

    // A new icon and a new Dark colour must both reach the pictures the bar keeps for its buttons.
    router.Action(kPlain)->setIcon(squareIcon(Qt::green));
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Dark, QColor(90, 0, 90));
    bar->setPalette(palette);
    ASSERT_EQ(bar->Colours().shadow, QColor(90, 0, 90));
    const QImage after = bar->grab().toImage();
    after.save(artifact("toolbar-new-icon-and-colours.png"));
    EXPECT_EQ(after.pixelColor(plain.center()).rgb(), QColor(Qt::green).rgb());
    // The disabled button's embossed picture is redrawn in the new shadow colour.
    EXPECT_EQ(after.pixelColor(disabled.center()).rgb(), QColor(90, 0, 90).rgb());
}

TEST(MainToolBars, AreFlatWithTheToggleMenuOnARightClick) {
    kfm::test::EditorFixture editor;
    ASSERT_TRUE(editor.Start());
    // The splash window is hidden so that it cannot cover the frame in the grab or take the popup.
    CSplashWnd::HideSplashScreen();
    editor.ShowAt(900, 600);
    auto* bar = qobject_cast<CMainToolBar*>(editor.Frame().ToolBar(CMainFrame::Standard));
    ASSERT_NE(bar, nullptr);
    for (int i = 0; i < CMainFrame::BarCount; ++i)
        EXPECT_NE(
            qobject_cast<CMainToolBar*>(editor.Frame().ToolBar(static_cast<CMainFrame::Bar>(i))),
            nullptr);
    editor.Frame().grab().save(artifact("main-toolbars.png"));

    std::set<UINT> ids;
    // The timer is set before the click so that it fires while the menu is open. It gathers the
    // menu's command ids, leaving out separators, and closes the menu.
    QTimer::singleShot(50, [&] {
        if (QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    ids.insert(CommandRouter::IdOf(action));
            menu->grab().save(artifact("toolbar-menu.png"));
            menu->close();
        }
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), bar->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(bar, &click);
    EXPECT_EQ(ids,
              (std::set<UINT>{kfm5res::ID_VIEW_TOOLBAR_STANDARD, kfm5res::ID_VIEW_TOOLBAR_ANIMATION,
                              kfm5res::ID_VIEW_TOOLBAR_FRAMES, kfm5res::ID_VIEW_STATUS_BAR}));
    // The standard bar is shown, so its toggle command is checked.
    EXPECT_TRUE(editor.Action(kfm5res::ID_VIEW_TOOLBAR_STANDARD)->isChecked());
}

} // namespace
