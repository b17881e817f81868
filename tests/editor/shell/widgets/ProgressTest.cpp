// The status bar's progress display, driven by the program's messages, and Esc during a long
// operation that does not return to the event loop.

#include "EditorTestSupport.h"

#include "EscapeMonitor.h"
#include "Kfm5ResourceIds.h"
#include "MessageTarget.h"
#include "ProgramState.h"
#include "ShellServices.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using kfm::test::EditorFixture;
using kfm::ui::SendMessageTo;

constexpr UINT kCaptionSaving = 10882; // "Saving: %d%%"

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(editor.Start());
        g_Progress = ProgressState{};
    }
    void TearDown() override { g_Progress = ProgressState{}; }

    LRESULT send(UINT message, WPARAM w, LPARAM l) {
        return SendMessageTo(&editor.Frame(), message, w, l);
    }
    kfm::ui::StatusPanel& status() { return editor.Frame().Status(); }

    EditorFixture editor;
};

// The display shows once the operation has gone on for a moment (see below): the tests that
// look at it let that moment pass first.
constexpr int kLongerThanTheMomentMs = 60;

TEST_F(ProgressTest, BeginStepAndEnd) {
    send(WM_PROGRESS_BEGIN, kCaptionSaving, 4);
    EXPECT_TRUE(status().ProgressActive());
    QTest::qSleep(kLongerThanTheMomentMs);
    send(WM_PROGRESS_STEP, 0, 0);
    ASSERT_NE(status().ProgressLabel(), nullptr);
    ASSERT_NE(status().ProgressBar(), nullptr);
    EXPECT_EQ(status().ProgressLabel()->text(), "Saving: 25%");
    EXPECT_EQ(status().ProgressBar()->maximum(), 4);
    EXPECT_EQ(status().ProgressBar()->value(), 1);
    // The bar lies right of the label and ends before the frame counter.
    EXPECT_EQ(status().ProgressLabel()->geometry().left(), 5);
    EXPECT_GT(status().ProgressBar()->geometry().left(),
              status().ProgressLabel()->geometry().left());
    EXPECT_LT(status().ProgressBar()->geometry().right(),
              status().FrameCounter()->geometry().left());

    send(WM_PROGRESS_STEP, 3, 0);
    EXPECT_EQ(status().ProgressLabel()->text(), "Saving: 75%");
    // A second begin while the display shows is ignored.
    send(WM_PROGRESS_BEGIN, kCaptionSaving, 100);
    EXPECT_EQ(status().ProgressBar()->maximum(), 4);

    // Prompts of menus and buttons do not overwrite the display.
    QStatusTipEvent tip("Open an animated GIF");
    QApplication::sendEvent(&editor.Frame(), &tip);
    EXPECT_EQ(editor.Frame().statusBar()->currentMessage(), " ");

    send(WM_PROGRESS_END, 0, 0);
    EXPECT_EQ(status().ProgressLabel(), nullptr);
    EXPECT_EQ(status().ProgressBar(), nullptr);
    EXPECT_FALSE(status().ProgressActive());
    EXPECT_EQ(editor.Frame().statusBar()->currentMessage(), "");
    // Steps without a display change nothing.
    send(WM_PROGRESS_STEP, 0, 0);
    EXPECT_EQ(status().ProgressBar(), nullptr);
    QApplication::sendEvent(&editor.Frame(), &tip);
    EXPECT_EQ(editor.Frame().statusBar()->currentMessage(), "Open an animated GIF");
}

// Before the display shows, prompts do not reach the message pane either, and the pane keeps
// its text.
TEST_F(ProgressTest, PromptsWaitWhileTheDisplayIsStillHidden) {
    const QString idle = status().MessageText();
    send(WM_PROGRESS_BEGIN, kCaptionSaving, 4);
    QStatusTipEvent tip("Open an animated GIF");
    QApplication::sendEvent(&editor.Frame(), &tip);
    EXPECT_EQ(status().MessageText(), idle);
    send(WM_PROGRESS_END, 0, 0);
    QApplication::sendEvent(&editor.Frame(), &tip);
    EXPECT_EQ(status().MessageText(), "Open an animated GIF");
}

TEST_F(ProgressTest, TheBarMovesOnMultiplesOfTheGranularityAndAtTheEnd) {
    g_Progress.stepDivisor = 2;
    send(WM_PROGRESS_BEGIN, kCaptionSaving, 3);
    QTest::qSleep(kLongerThanTheMomentMs);
    // A step that does not move the bar does not show the display either.
    send(WM_PROGRESS_STEP, 1, 0);
    EXPECT_EQ(status().ProgressBar(), nullptr);
    send(WM_PROGRESS_STEP, 2, 0);
    ASSERT_NE(status().ProgressBar(), nullptr);
    EXPECT_EQ(status().ProgressBar()->value(), 2);
    send(WM_PROGRESS_STEP, 3, 0);
    EXPECT_EQ(status().ProgressBar()->value(), 3);
    send(WM_PROGRESS_END, 0, 0);
}

TEST_F(ProgressTest, ATotalOfZeroShowsAHundredPercent) {
    send(WM_PROGRESS_BEGIN, kCaptionSaving, 0);
    QTest::qSleep(kLongerThanTheMomentMs);
    send(WM_PROGRESS_STEP, 0, 0);
    ASSERT_NE(status().ProgressLabel(), nullptr);
    EXPECT_EQ(status().ProgressLabel()->text(), "Saving: 100%");
    EXPECT_EQ(status().ProgressBar()->value(), 0);
    send(WM_PROGRESS_END, 0, 0);
}

// An operation shorter than a moment ends without the display ever being made; a longer one
// shows it at its first step after that moment, with the position its steps have reached.
// (What must not have happened yet is checked only where the machine was quick enough for the
// moment not to have passed.)
TEST_F(ProgressTest, TheDisplayShowsOnlyOnceTheOperationHasGoneOnAMoment) {
    constexpr qint64 kMomentMs = 40;
    QElapsedTimer operation;
    operation.start();
    send(WM_PROGRESS_BEGIN, kCaptionSaving, 10);
    send(WM_PROGRESS_STEP, 0, 0);
    if (operation.elapsed() < kMomentMs)
        EXPECT_EQ(status().ProgressBar(), nullptr);
    QTest::qSleep(kLongerThanTheMomentMs);
    send(WM_PROGRESS_STEP, 0, 0);
    ASSERT_NE(status().ProgressBar(), nullptr);
    EXPECT_TRUE(status().ProgressBar()->isVisible());
    EXPECT_TRUE(status().ProgressLabel()->isVisible());
    EXPECT_EQ(status().ProgressBar()->value(), 2);
    EXPECT_EQ(status().ProgressLabel()->text(), "Saving: 20%");
    send(WM_PROGRESS_END, 0, 0);

    // Without a total to count, the display shows the same way.
    operation.start();
    send(WM_PROGRESS_BEGIN, kCaptionSaving, 0);
    send(WM_PROGRESS_STEP, 0, 0);
    if (operation.elapsed() < kMomentMs)
        EXPECT_EQ(status().ProgressBar(), nullptr);
    QTest::qSleep(kLongerThanTheMomentMs);
    send(WM_PROGRESS_STEP, 0, 0);
    ASSERT_NE(status().ProgressBar(), nullptr);
    EXPECT_TRUE(status().ProgressBar()->isVisible());
    EXPECT_EQ(status().ProgressLabel()->text(), "Saving: 100%");
    send(WM_PROGRESS_END, 0, 0);
    EXPECT_EQ(status().ProgressBar(), nullptr);
}

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// Once shown, the bar is painted at most once an interval however many steps move it (and so
// are the steps' values), and its last step is painted at once.
TEST_F(ProgressTest, AShownBarIsPaintedAtMostOnceAnInterval) {
    constexpr int kTotal = 400;
    constexpr qint64 kIntervalMs = 40;
    send(WM_PROGRESS_BEGIN, kCaptionSaving, kTotal);
    QTest::qSleep(kLongerThanTheMomentMs);
    send(WM_PROGRESS_STEP, 0, 0);
    ASSERT_NE(status().ProgressBar(), nullptr);
    ASSERT_TRUE(status().ProgressBar()->isVisible());
    PaintCounter counter(status().ProgressBar());
    const int shownWith = counter.paints;

    QElapsedTimer steps;
    steps.start();
    for (int step = 2; step < kTotal; ++step)
        send(WM_PROGRESS_STEP, 0, 0); // each moves a bar of 200 pixels by half a pixel or more
    EXPECT_LE(counter.paints - shownWith, steps.elapsed() / kIntervalMs + 1);
    EXPECT_EQ(status().ProgressLabel()->text(), "Saving: 99%");

    send(WM_PROGRESS_STEP, 0, 0);
    EXPECT_EQ(status().ProgressBar()->value(), kTotal);
    EXPECT_EQ(status().ProgressLabel()->text(), "Saving: 100%");
    send(WM_PROGRESS_END, 0, 0);
}

// The first step of an operation does not enter the event loop: a short operation runs through
// without it, and an Esc pressed just before is seen a moment later.
TEST_F(ProgressTest, TheFirstStepOfAnOperationLeavesTheQueueAlone) {
    g_Progress.active = true;
    g_Progress.captionId = kCaptionSaving;
    g_Progress.total = 10;
    QCoreApplication::postEvent(&editor.Frame(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    constexpr qint64 kPollIntervalMs = 15;
    QElapsedTimer operation;
    operation.start();
    const int first = IsEscapePressed(0, 0, nullptr);
    if (operation.elapsed() < kPollIntervalMs)
        EXPECT_EQ(first, 0);
    QTest::qSleep(20);
    EXPECT_EQ(first + IsEscapePressed(0, 1, nullptr), 1) << "the press is seen once";
    shell().sendToMainWindow(WM_PROGRESS_END, 0, 0);
    g_Progress = ProgressState{};
}

// A prepared display begins with the first step, at whatever position the loop is; an
// operation that never steps ends without one.
TEST_F(ProgressTest, APreparedDisplayBeginsWithTheFirstStep) {
    ProgressPrepare(kCaptionSaving, 4);
    EXPECT_FALSE(status().ProgressActive());
    EXPECT_EQ(IsEscapePressed(0, 2, nullptr), 0);
    EXPECT_TRUE(status().ProgressActive());
    QTest::qSleep(kLongerThanTheMomentMs);
    EXPECT_EQ(IsEscapePressed(0, 3, nullptr), 0);
    ASSERT_NE(status().ProgressBar(), nullptr);
    EXPECT_EQ(status().ProgressBar()->maximum(), 4);
    EXPECT_EQ(status().ProgressBar()->value(), 2);
    ProgressEnd();
    EXPECT_EQ(status().ProgressBar(), nullptr);
    EXPECT_FALSE(status().ProgressActive());

    ProgressPrepare(kCaptionSaving, 4);
    ProgressEnd();
    EXPECT_EQ(status().ProgressBar(), nullptr);
    EXPECT_FALSE(status().ProgressActive());
    EXPECT_EQ(editor.Frame().statusBar()->currentMessage(), "");
}

TEST_F(ProgressTest, EscStopsALongOperationAndOtherInputWaits) {
    kfm::ui::CMainFrame& frame = editor.Frame();
    g_Progress.active = true;
    g_Progress.captionId = kCaptionSaving;
    g_Progress.total = 10;
    // The operation's first step: no key waits, so it goes on and counts its progress.
    EXPECT_EQ(IsEscapePressed(0, 0, nullptr), 0);
    EXPECT_TRUE(frame.Status().ProgressActive());

    // Keys the user presses meanwhile wait in the queue; a command posted meanwhile too.
    QCoreApplication::postEvent(&frame,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier));
    kfm::ui::PostMessageTo(&frame, WM_COMMAND, kfm5res::ID_FILE_NEW, 0);
    QCoreApplication::postEvent(&frame,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    int newDocuments = 0;
    QObject::connect(&frame.Router(), &kfm::ui::CommandRouter::commandExecuted,
                     [&](UINT id) { newDocuments += id == kfm5res::ID_FILE_NEW; });
    // The window system is asked every few milliseconds, not at every step.
    QTest::qSleep(20);
    EXPECT_EQ(IsEscapePressed(0, 3, nullptr), 1);
    // Used up: the next test goes on.
    QTest::qSleep(20);
    EXPECT_EQ(IsEscapePressed(0, 4, nullptr), 0);
    EXPECT_EQ(newDocuments, 0);
    shell().sendToMainWindow(WM_PROGRESS_END, 0, 0);
    g_Progress = ProgressState{};
    // Once the operation is over, the held command runs.
    QTest::qWait(20);
    EXPECT_EQ(newDocuments, 1);
}

} // namespace
