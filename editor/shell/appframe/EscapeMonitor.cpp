/*
 * Lets a long operation check for Esc without running the program's commands. A single
 * application-wide event filter is active only while Poll runs processEvents. During that time it
 * swallows key, mouse, touch and shortcut input, notes an Esc press, and keeps copies of posted
 * private messages, which go back into the queue in order once the poll ends. Poll enters the
 * event loop at most once every 15 ms. OperationBegins restarts that interval, so a short
 * operation never enters the loop.
 */
#include "EscapeMonitor.h"

#include "MessageTarget.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <memory>

namespace kfm::ui {

namespace {

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

} // namespace

EscapeMonitor::EscapeMonitor() {
    QCoreApplication::instance()->installEventFilter(this);
}

EscapeMonitor::~EscapeMonitor() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    // Held events are owned here until they are posted again; any still held are deleted.
    for (const HeldMessage& m : held_)
        delete m.event;
}

void EscapeMonitor::OperationBegins() {
    // Inside a poll the timer is left alone, because the outer poll has just restarted it.
    if (!polling_)
        lastPoll_.start();
}

bool EscapeMonitor::Poll() {
    // A nested poll does not process events again. It only hands over, and clears, what the outer
    // poll has recorded so far.
    if (polling_) {
        const bool seen = escapeSeen_;
        escapeSeen_ = false;
        return seen;
    }
    constexpr qint64 kPollIntervalMs = 15;
    // An invalid timer (no OperationBegins and no earlier poll) lets the first poll go to the
    // event loop at once.
    if (lastPoll_.isValid() && lastPoll_.elapsed() < kPollIntervalMs)
        return false;
    lastPoll_.start();
    polling_ = true;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    polling_ = false;
    // Held messages go back into the queue in their order, to run after the operation.
    std::vector<HeldMessage> held;
    // held_ is emptied before reposting, so the next poll starts with no held messages.
    held.swap(held_);
    for (const HeldMessage& m : held)
        QCoreApplication::postEvent(m.receiver, m.event);
    const bool seen = escapeSeen_;
    escapeSeen_ = false;
    return seen;
}

bool EscapeMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (!polling_)
        return false;
    if (event->type() == PostedMessageEvent::eventType()) {
        const auto* m = static_cast<PostedMessageEvent*>(event);
        // A copy is kept because the queue deletes the original after this delivery, and returning
        // true stops that delivery.
        held_.push_back({watched, new PostedMessageEvent(m->message, m->wParam, m->lParam)});
        return true;
    }
    // Shortcuts reach their actions, which are no widgets: they are dropped wherever they go.
    const bool shortcut = event->type() == QEvent::Shortcut;
    // Input sent to objects that are not widgets still passes, except for shortcuts.
    if (!isUserInput(event->type()) || (!shortcut && !watched->isWidgetType()))
        return false;
    // Only the press sets the flag; the Esc release is swallowed like any other input.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        escapeSeen_ = true;
    return true;
}

EscapeMonitor& TheEscapeMonitor() {
    // Made on the first call. The constructor installs the filter, so the application object must
    // already exist.
    static EscapeMonitor monitor;
    return monitor;
}

} // namespace kfm::ui
