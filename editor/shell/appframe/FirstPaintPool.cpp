#include "FirstPaintPool.h"

#include <QEvent>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

namespace kfm::ui {

namespace {

constexpr int kThreadsForTheFirstPaint = 1;

} // namespace

FirstPaintPool::FirstPaintPool(QWidget& window) : window_(window) {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool->maxThreadCount() <= kThreadsForTheFirstPaint)
        return;
    heldLimit_ = pool->maxThreadCount();
    pool->setMaxThreadCount(kThreadsForTheFirstPaint);
    window_.installEventFilter(this);
}

FirstPaintPool::~FirstPaintPool() {
    release();
}

bool FirstPaintPool::eventFilter(QObject* watched, QEvent* event) {
    // The window itself is painted first, its children within the same pass; the pass has
    // ended when the event loop turns again.
    if (watched == &window_ && event->type() == QEvent::Paint) {
        window_.removeEventFilter(this);
        QTimer::singleShot(0, this, [this] { release(); });
    }
    return false;
}

void FirstPaintPool::release() {
    if (!Holding())
        return;
    window_.removeEventFilter(this);
    QThreadPool* pool = QThreadPool::globalInstance();
    // A limit set meanwhile by someone else stays theirs.
    if (pool->maxThreadCount() == kThreadsForTheFirstPaint)
        pool->setMaxThreadCount(heldLimit_);
    heldLimit_ = 0;
}

} // namespace kfm::ui
