// Qt's thread pool held to one thread while a window paints: for a paint pass, given back as it
// was after it; for the first paint of a window, held from the start and given back once the
// paint has ended or by a window that never painted; and so by the editor's main window, at its
// first paint and at its later paints, updated or repainted at once.

#include "EditorTestSupport.h"

#include "PaintPool.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using kfm::ui::FirstPaintPool;
using kfm::ui::PaintPassPool;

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

class PaintPoolTest : public ::testing::Test {
protected:
    void SetUp() override { pool->setMaxThreadCount(kOwnLimit); }
    void TearDown() override { pool->setMaxThreadCount(limitBefore); }

    static constexpr int kOwnLimit = 6;
    QThreadPool* const pool = QThreadPool::globalInstance();
    const int limitBefore = pool->maxThreadCount();
};

TEST_F(PaintPoolTest, HoldsThePoolUntilTheFirstPaintHasEnded) {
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

TEST_F(PaintPoolTest, AWindowThatNeverPaintedGivesThePoolBack) {
    QWidget window;
    auto held = std::make_unique<FirstPaintPool>(window);
    EXPECT_EQ(pool->maxThreadCount(), 1);
    held.reset();
    EXPECT_EQ(pool->maxThreadCount(), kOwnLimit);
}

TEST_F(PaintPoolTest, ALimitSetMeanwhileStays) {
    QWidget window;
    auto held = std::make_unique<FirstPaintPool>(window);
    pool->setMaxThreadCount(3);
    held.reset();
    EXPECT_EQ(pool->maxThreadCount(), 3);
}

TEST_F(PaintPoolTest, APoolOfOneThreadIsNotHeld) {
    pool->setMaxThreadCount(1);
    QWidget window;
    const FirstPaintPool held(window);
    EXPECT_FALSE(held.Holding());
}

TEST_F(PaintPoolTest, APaintPassHoldsThePoolForItsLife) {
    {
        const PaintPassPool held;
        EXPECT_TRUE(held.Holding());
        EXPECT_EQ(pool->maxThreadCount(), 1);
        // A hold within a hold leaves the pool to the outer one.
        {
            const PaintPassPool inner;
            EXPECT_FALSE(inner.Holding());
        }
        EXPECT_EQ(pool->maxThreadCount(), 1);
    }
    EXPECT_EQ(pool->maxThreadCount(), kOwnLimit);

    {
        const PaintPassPool held;
        pool->setMaxThreadCount(3);
    }
    EXPECT_EQ(pool->maxThreadCount(), 3);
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

TEST_F(PaintPoolTest, TheEditorsWindowHoldsThePoolForItsFirstPaint) {
    const FirstPaintWatch watch;
    kfm::test::EditorFixture editor;
    ASSERT_TRUE(editor.Start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pool->maxThreadCount() == kOwnLimit; },
                                kfm::test::kHangMilliseconds));
    EXPECT_EQ(watch.limitAtFirstPaint, 1);
}

// The editor's later paints, those the loop makes of updated panes and a repaint at once, run
// with the pool held; between them the pool has its own limit.
TEST_F(PaintPoolTest, TheEditorsWindowHoldsThePoolForEveryPaint) {
    kfm::test::EditorFixture editor;
    ASSERT_TRUE(editor.Start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pool->maxThreadCount() == kOwnLimit; },
                                kfm::test::kHangMilliseconds));
    auto* pane = new OutlinedPane;
    pane->setParent(editor.Frame().centralWidget());
    pane->setGeometry(0, 0, 40, 300);
    pane->show();
    pane->raise();

    pane->limitWhilePainting = 0;
    pane->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->limitWhilePainting != 0; },
                                kfm::test::kHangMilliseconds));
    EXPECT_EQ(pane->limitWhilePainting, 1);
    EXPECT_EQ(pool->maxThreadCount(), kOwnLimit);

    pane->limitWhilePainting = 0;
    pane->repaint();
    EXPECT_EQ(pane->limitWhilePainting, 1);
    EXPECT_EQ(pool->maxThreadCount(), kOwnLimit);
}

} // namespace
