#pragma once
// The desktop's choices of the bitmap editor and the browsers, looked up on a worker thread when
// a command first needs them: the desktop's tools are scripts that start dozens of programs and
// take far longer to answer than the editor's window takes to appear. The findings go into the
// settings on the GUI thread, as FindBitmapEditor and FindBrowsers (DesktopEntry.h) would have
// written them.

#include <array>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include "DesktopEntry.h"

class QObject;

namespace kfm::extedit {

enum class DesktopTool : int { BitmapEditor = 0, Browsers = 1 };

// Whether the settings ask for the tool: the editor while "EditorPath" is empty, the browsers
// while "BrowserPathAutoDetect" is set.
bool DesktopToolWanted(DesktopTool tool);

// One lookup of one tool.
class DesktopToolSearch {
public:
    // Starts looking the tool up. Once done, found runs on the GUI thread after the settings took
    // the findings (unless finish() took them first).
    DesktopToolSearch(DesktopTool tool, std::function<void()> found,
                      ToolRunner run = RunDesktopTool);
    // Waits for the worker; findings not taken yet go into the settings.
    ~DesktopToolSearch();
    DesktopToolSearch(const DesktopToolSearch&) = delete;
    DesktopToolSearch& operator=(const DesktopToolSearch&) = delete;

    // Waits for the lookup and writes its findings into the settings while they still ask for
    // them (an editor stored meanwhile stays; browsers are written while detection is on); false
    // when they were taken before.
    bool finish();
    // The findings were taken.
    bool done() const { return !findings_.valid(); }

private:
    std::unique_ptr<QObject> notifier_; // receives the worker's "done" on the GUI thread
    DesktopTool tool_;
    std::function<void()> found_;
    std::future<std::pair<std::string, std::string>> findings_;
};

// The lookups as the main window asks for them: each tool is looked up at most once a round,
// when first asked for and only while the settings ask for it; a new round (after the
// preferences) looks again.
class DesktopTools {
public:
    // found runs on the GUI thread whenever a lookup has brought its findings into the settings.
    explicit DesktopTools(std::function<void()> found, ToolRunner run = RunDesktopTool);
    ~DesktopTools();
    DesktopTools(const DesktopTools&) = delete;
    DesktopTools& operator=(const DesktopTools&) = delete;

    // Starts the tool's lookup without waiting.
    void LookUp(DesktopTool tool);
    // Starts it when needed and waits for its findings.
    void Wait(DesktopTool tool);
    // A lookup of the tool may still fill its settings this round.
    bool Pending(DesktopTool tool) const;
    // Waits for the lookups under way; starts none.
    void Finish();
    // Waits for the lookups under way; the next request looks again.
    void NewRound();

private:
    DesktopToolSearch* search(DesktopTool tool) const;

    std::function<void()> found_;
    ToolRunner run_;
    std::array<std::unique_ptr<DesktopToolSearch>, 2> searches_;
};

} // namespace kfm::extedit
