// Qt's thread pool held to one thread while a window paints for the first time: held from the
// start, given back as it was once the paint has ended (also by the editor's main window), and
// given back by a window that never painted.

#include "EditorTestSupport.h"

#include "FirstPaintPool.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using kfm::ui::FirstPaintPool;

// A pane whose outline is tall enough for Qt to draw it in the pool; it notes the pool's limit
// while it paints.
class OutlinedPane : public QWidget {
public:
    int limitWhilePainting = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        limitWhilePainting = QThreadPool::globalInstance()->maxThreadCount();
        QPainter painter(this);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

class FirstPaintPoolTest : public ::testing::Test {
protected:
    void SetUp() override { pool->setMaxThreadCount(kOwnLimit); }
    void TearDown() override { pool->setMaxThreadCount(limitBefore); }

    static constexpr int kOwnLimit = 6;
    QThreadPool* const pool = QThreadPool::globalInstance();
    const int limitBefore = pool->maxThreadCount();
};

TEST_F(FirstPaintPoolTest, HoldsThePoolUntilTheFirstPaintHasEnded) {
    QWidget window;
    auto* pane = new OutlinedPane;
    (new QVBoxLayout(&window))->addWidget(pane);
    window.resize(300, 400);
    FirstPaintPool held(window);
    EXPECT_TRUE(held.Holding());
    EXPECT_EQ(pool->maxThreadCount(), 1);

    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !held.Holding(); }, kfm::test::kHangMilliseconds));
    EXPECT_EQ(pane->limitWhilePainting, 1);
    EXPECT_EQ(pool->maxThreadCount(), kOwnLimit);

    // Later paints use the pool as Qt has it.
    pane->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->limitWhilePainting == kOwnLimit; },
                                kfm::test::kHangMilliseconds));
}

TEST_F(FirstPaintPoolTest, AWindowThatNeverPaintedGivesThePoolBack) {
    QWidget window;
    auto held = std::make_unique<FirstPaintPool>(window);
    EXPECT_EQ(pool->maxThreadCount(), 1);
    held.reset();
    EXPECT_EQ(pool->maxThreadCount(), kOwnLimit);
}

TEST_F(FirstPaintPoolTest, ALimitSetMeanwhileStays) {
    QWidget window;
    auto held = std::make_unique<FirstPaintPool>(window);
    pool->setMaxThreadCount(3);
    held.reset();
    EXPECT_EQ(pool->maxThreadCount(), 3);
}

TEST_F(FirstPaintPoolTest, APoolOfOneThreadIsNotHeld) {
    pool->setMaxThreadCount(1);
    QWidget window;
    const FirstPaintPool held(window);
    EXPECT_FALSE(held.Holding());
}

// Notes the pool's limit at the first paint of the editor's main window.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch() { qApp->installEventFilter(this); }
    int limitAtFirstPaint = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && limitAtFirstPaint == 0 && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window()->objectName() == "MainFrame")
            limitAtFirstPaint = QThreadPool::globalInstance()->maxThreadCount();
        return false;
    }
};

TEST_F(FirstPaintPoolTest, TheEditorsWindowHoldsThePoolForItsFirstPaint) {
    const FirstPaintWatch watch;
    kfm::test::EditorFixture editor;
    ASSERT_TRUE(editor.Start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pool->maxThreadCount() == kOwnLimit; },
                                kfm::test::kHangMilliseconds));
    EXPECT_EQ(watch.limitAtFirstPaint, 1);
}

} // namespace
