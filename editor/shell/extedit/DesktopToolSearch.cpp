/*
 * Runs the slow desktop detections on a worker thread and moves their results into the settings on
 * the thread that built the search. A DesktopToolSearch owns one std::async call whose future
 * holds the findings. finish takes those findings at most once, whichever caller comes first: the
 * queued notification, DesktopTools::Wait, Finish, NewRound or the destructor. DesktopTools keeps
 * at most one search per tool in a two-slot array indexed by the enum value, until NewRound clears
 * it.
 */
#include "DesktopToolSearch.h"

#include "AppSettings.h"

#include <QObject>

#include <tuple>

namespace kfm::extedit {

namespace {

// BitmapEditor maps to 0 and Browsers to 1, the two slots of searches_.
std::size_t slot(DesktopTool tool) {
    return static_cast<std::size_t>(tool);
}

} // namespace

bool DesktopToolWanted(DesktopTool tool) {
    const auto& settings = kfm::shell::g_AppSettings;
    return tool == DesktopTool::BitmapEditor ? settings.EditorPath.empty()
                                             : settings.BrowserPathAutoDetect != 0;
}

DesktopToolSearch::DesktopToolSearch(DesktopTool tool, std::function<void()> found, ToolRunner run)
    : notifier_(std::make_unique<QObject>()), tool_(tool), found_(std::move(found)) {
    QObject* notifier = notifier_.get();
    // The worker only runs the tools through its own copy of run; the settings are read and
    // written in finish, not on the worker.
    findings_ = std::async(std::launch::async, [this, notifier, tool, run] {
        const auto findings = tool == DesktopTool::BitmapEditor
                                  ? std::pair{DetectBitmapEditor(run), std::string()}
                                  : DetectBrowsers(run);
        // The notifier outlives this call: the destructor waits for the worker before it goes,
        // and a queued call to an object deleted since is dropped.
        QMetaObject::invokeMethod(
            notifier,
            [this] {
                if (finish() && found_)
                    found_();
            },
            Qt::QueuedConnection);
        return findings;
    });
}

DesktopToolSearch::~DesktopToolSearch() {
    finish();
}

bool DesktopToolSearch::finish() {
    // After get() the future is no longer valid, so a second call returns false and the findings
    // are never written twice.
    if (!findings_.valid())
        return false;
    const auto findings = findings_.get();
    if (!DesktopToolWanted(tool_))
        return true; // the user chose meanwhile
    auto& settings = kfm::shell::g_AppSettings;
    if (tool_ == DesktopTool::BitmapEditor)
        settings.EditorPath = findings.first;
    else
        std::tie(settings.BrowserPathIE, settings.BrowserPathNN) = findings;
    return true;
}

DesktopTools::DesktopTools(std::function<void()> found, ToolRunner run)
    : found_(std::move(found)), run_(std::move(run)) {}

DesktopTools::~DesktopTools() = default;

DesktopToolSearch* DesktopTools::search(DesktopTool tool) const {
    return searches_[slot(tool)].get();
}

void DesktopTools::LookUp(DesktopTool tool) {
    if (search(tool) || !DesktopToolWanted(tool))
        return;
    searches_[slot(tool)] = std::make_unique<DesktopToolSearch>(tool, found_, run_);
}

void DesktopTools::Wait(DesktopTool tool) {
    LookUp(tool);
    // finish returns true only for the call that took the findings, so found_ does not run again
    // when the queued notification arrives later.
    if (DesktopToolSearch* running = search(tool); running && running->finish() && found_)
        found_();
}

bool DesktopTools::Pending(DesktopTool tool) const {
    const DesktopToolSearch* running = search(tool);
    // A search whose findings were taken ends the pending state; a tool with no search yet counts
    // as pending while the settings still ask for it.
    return DesktopToolWanted(tool) && !(running && running->done());
}

void DesktopTools::Finish() {
    for (const auto& running : searches_)
        if (running)
            running->finish();
}

void DesktopTools::NewRound() {
    // Resetting destroys each search, whose destructor waits for its worker and still writes any
    // findings not yet taken.
    for (auto& running : searches_)
        running.reset();
}

} // namespace kfm::extedit
