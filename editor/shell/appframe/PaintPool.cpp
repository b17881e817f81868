#include "PaintPool.h"

#include <QEvent>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

namespace kfm::ui {

namespace {

constexpr int kThreadsWhilePainting = 1;

} // namespace

PaintPassPool::PaintPassPool() {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool->maxThreadCount() <= kThreadsWhilePainting)
        return;
    heldLimit_ = pool->maxThreadCount();
    pool->setMaxThreadCount(kThreadsWhilePainting);
}

PaintPassPool::~PaintPassPool() {
    Release();
}

void PaintPassPool::Release() {
    if (!Holding())
        return;
    QThreadPool* pool = QThreadPool::globalInstance();
    // A limit set meanwhile by someone else stays theirs.
    if (pool->maxThreadCount() == kThreadsWhilePainting)
        pool->setMaxThreadCount(heldLimit_);
    heldLimit_ = 0;
}

FirstPaintPool::FirstPaintPool(QWidget& window) : window_(window) {
    if (hold_.Holding())
        window_.installEventFilter(this);
}

bool FirstPaintPool::eventFilter(QObject* watched, QEvent* event) {
    // The window itself is painted first, its children within the same pass; the pass has
    // ended when the event loop turns again.
    if (watched == &window_ && event->type() == QEvent::Paint) {
        window_.removeEventFilter(this);
        QTimer::singleShot(0, this, [this] { hold_.Release(); });
    }
    return false;
}

} // namespace kfm::ui
