/*
 * Maps command ids to handlers and keeps one QAction per id, with enabled, checked and text driven
 * by update handlers. Id ranges live in routes_ as non-overlapping runs keyed by their first id:
 * Route cuts a new range out of the runs already there and then inserts it, and routeOf finds the
 * one run that can hold an id. Update runs an id's update handler and copies the result onto its
 * action. Execute runs a command only after a fresh Update enables it, then asks for an idle pass.
 * Idle passes come from a zero-interval single-shot timer that input events and commands start, so
 * many requests collapse into one UpdateAll.
 */
#include "CommandRouter.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>

namespace kfm::ui {

namespace {

const char* const kIdProperty = "kfmCommandId";

// Events after which command states may have changed.
bool isActivity(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
    case QEvent::Shortcut:
    case QEvent::WindowActivate:
    case QEvent::FocusIn:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

CommandRouter::CommandRouter(QObject* parent) : QObject(parent) {
    // Single-shot with interval 0: the pass runs once the event loop turns again, however many
    // requests came in before that.
    idleTimer_.setSingleShot(true);
    idleTimer_.setInterval(0);
    connect(&idleTimer_, &QTimer::timeout, this, &CommandRouter::runIdlePass);
}

CommandRouter::~CommandRouter() {
    // The filter is removed only if it was installed and the application object still exists.
    if (watching_ && qApp)
        qApp->removeEventFilter(this);
}

void CommandRouter::Route(UINT first, UINT last, Handler handler, UpdateHandler update) {
    if (last < first)
        return;
    // The range must be cut out first: emplace does not replace an entry whose key is already
    // there. For example, with 10..20 routed, Route(15, 17) leaves 10..14, then 15..17 (new), then
    // 18..20.
    cutOut(first, last);
    routes_.emplace(first, Span_{last, std::make_shared<const Route_>(
                                           Route_{std::move(handler), std::move(update)})});
}

// Takes first..last out of the runs routed so far; what a run covers outside stays routed.
void CommandRouter::cutOut(UINT first, UINT last) {
    auto it = routes_.lower_bound(first);
    if (it != routes_.begin()) {
        const auto before = std::prev(it);
        // A copy, because the entry is shortened on the next line and its old end is still needed.
        const Span_ run = before->second;
        if (run.last >= first) {
            // before's key is below first, so first - 1 cannot wrap below zero.
            before->second.last = first - 1;
            if (run.last > last)
                routes_.emplace(last + 1, Span_{run.last, run.route});
        }
    }
    it = routes_.lower_bound(first);
    // Erases every run that starts inside first..last. A run reaching past last keeps its tail
    // from last + 1; runs do not overlap, so no later run can start at or before last.
    while (it != routes_.end() && it->first <= last) {
        const Span_ run = it->second;
        it = routes_.erase(it);
        if (run.last > last) {
            routes_.emplace(last + 1, Span_{run.last, run.route});
            break;
        }
    }
}

bool CommandRouter::IsRouted(UINT id) const {
    return routeOf(id) != nullptr;
}

const CommandRouter::Route_* CommandRouter::routeOf(UINT id) const {
    // upper_bound gives the first run that starts after id, so only the run before it can contain
    // id. With 10..14 routed, id 12 finds it; id 16 gets null.
    auto it = routes_.upper_bound(id);
    if (it == routes_.begin())
        return nullptr;
    --it;
    return id <= it->second.last ? it->second.route.get() : nullptr;
}

QAction* CommandRouter::Action(UINT id) {
    // operator[] inserts an empty slot on first use. A slot whose action was deleted reads as
    // null, so a new action is made for it.
    QPointer<QAction>& slot = actions_[id];
    if (!slot) {
        slot = new QAction(this);
        slot->setObjectName(QStringLiteral("ID_%1").arg(id));
        slot->setProperty(kIdProperty, id);
        slot->setEnabled(false);
        // Triggering goes through Execute, so the update handler can still refuse the command.
        connect(slot, &QAction::triggered, this, [this, id] { Execute(id); });
    }
    return slot;
}

UINT CommandRouter::IdOf(const QAction* action) {
    return action ? action->property(kIdProperty).toUInt() : 0;
}

CmdUI CommandRouter::Update(UINT id) {
    // The defaults leave the command disabled and unchecked when it has no route or no update
    // handler.
    CmdUI ui;
    ui.id = id;
    if (const Route_* route = routeOf(id); route && route->update)
        route->update(ui);
    if (const auto it = actions_.find(id); it != actions_.end() && it->second) {
        QAction* action = it->second;
        action->setEnabled(ui.enabled);
        // An action becomes checkable the first time its handler checks it, and it stays checkable
        // after that.
        if (action->isCheckable() || ui.checked) {
            action->setCheckable(true);
            action->setChecked(ui.checked);
        }
        // Without a text from the handler, the action keeps the text it already has.
        if (ui.text)
            action->setText(*ui.text);
    }
    return ui;
}

void CommandRouter::UpdateAll() {
    emit updatesBeginning();
    // Only ids whose actions still exist are updated.
    for (const auto& [id, action] : actions_)
        if (action)
            Update(id);
    emit updatesEnded();
}

void CommandRouter::UpdateMenu(QMenu* menu) {
    if (!menu)
        return;
    emit updatesBeginning();
    for (QAction* action : menu->actions()) {
        // IdOf gives 0 for actions not made by Action(), such as separators, so those are skipped.
        if (const UINT id = IdOf(action))
            Update(id);
    }
    emit updatesEnded();
}

bool CommandRouter::Execute(UINT id) {
    const Route_* route = routeOf(id);
    // The Update call also refreshes the action's state before the handler runs.
    if (!route || !route->handler || !Update(id).enabled)
        return false;
    // A copy: the handler may route the id anew.
    const Handler handler = route->handler;
    emit commandStarting(id);
    handler(id);
    emit commandExecuted(id);
    // The command may have changed other commands' states.
    RequestIdleUpdate();
    return true;
}

void CommandRouter::RequestIdleUpdate() {
    if (!idleTimer_.isActive())
        idleTimer_.start();
}

void CommandRouter::RunIdlePassNow() {
    // Stopping the timer first keeps a pending pass from running again just after this one.
    idleTimer_.stop();
    runIdlePass();
}

void CommandRouter::WatchApplicationInput() {
    if (watching_ || !qApp)
        return;
    qApp->installEventFilter(this);
    watching_ = true;
}

bool CommandRouter::eventFilter(QObject* watched, QEvent* event) {
    if (isActivity(event->type()))
        RequestIdleUpdate();
    // The filter only watches; every event still reaches its receiver.
    return QObject::eventFilter(watched, event);
}

void CommandRouter::runIdlePass() {
    ++idlePasses_;
    UpdateAll();
    emit idle();
}

} // namespace kfm::ui
