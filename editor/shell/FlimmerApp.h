#pragma once
// The editor's application object: brings the program up in a fixed order (language library,
// settings, command line, document, main window, placement, the file named on the command
// line), owns the document, the main window and the recent-file list, opens and saves
// documents for the commands, and shuts the program down in order (settings written, language
// library freed).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RecentFileList.h"
#include "types/Win32Types.h"

class CGIFAnimDoc;

namespace kpx::dialogs {
class PhotoCdResolutionHost;
}

namespace kfm::ui {
class CAppMessageFilter;
class CMainFrame;
class EditorShellServices;
class EditorDialogServices;
} // namespace kfm::ui

class CFlimmerApp {
public:
    CFlimmerApp();
    ~CFlimmerApp();
    CFlimmerApp(const CFlimmerApp&) = delete;
    CFlimmerApp& operator=(const CFlimmerApp&) = delete;

    // The start-up; needs the QApplication. False ends the program (after ExitInstance): an
    // install switch ran, or the main window could not be built. A document named on the
    // command line opens once the main window shows, so its messages have their owner; when it
    // is not opened (refused, cancelled, failed) the editor starts with an empty animation.
    bool InitInstance(const std::vector<std::string>& arguments);
    // Writes the settings and frees what start-up took; the process's exit code.
    int ExitInstance();

    kfm::ui::CMainFrame* MainFrame() const { return frame_.get(); }
    CGIFAnimDoc* Document() const { return document_.get(); }
    kfm::shell::RecentFileList& RecentFiles() { return recentFiles_; }
    HMODULE ResourceHandle() const { return resources_; }

    // File New: asks to save changes, then starts an empty animation (of the size the
    // new-animation dialog chose for it, when it did).
    bool OnFileNew();
    // The size the next File New gives its animation, chosen in the new-animation dialog. The
    // open animation keeps its own: the size is taken once the save question was answered and
    // the new document made, and dropped when File New is cancelled.
    void SetNextNewDocumentSize(int width, int height);
    // File Open: the open dialog in the remembered folder, then OpenDocumentFile.
    void OnFileOpen();
    // Asks to save changes, then opens path; a good open goes to the recent-file list. The
    // animation that was open, changed or not, stays until the file has loaded.
    bool OpenDocumentFile(const std::string& path);
    // Save (with the document's path, or asking for one) and Save As.
    bool OnFileSave();
    bool OnFileSaveAs();
    // Opens entry index of the recent-file list; an entry that fails to open is removed.
    bool OpenRecentFile(int index);
    void AddToRecentFileList(const std::string& path);

private:
    bool createMainWindow();
    // OpenDocumentFile after the save question: the file replaces the animation once it has
    // loaded; one that does not open leaves the animation as it was.
    bool openFile(const std::string& path);
    void openFromCommandLine(const std::string& path);
    void afterDocumentChanged();
    // After a new or opened document: the sheet's first update, and the idle pass at once, so
    // that the paint that follows already shows the buttons' states and the frame counter of
    // the new document rather than those of the one before.
    void showNewDocument(bool opened);
    // Every "ReminderInterval" days (counted from "UpdateInfo"; a first start stores today) the
    // update wizard comes up.
    void runUpdateReminder();

    HMODULE resources_ = nullptr;
    std::unique_ptr<CGIFAnimDoc> document_;
    std::unique_ptr<kfm::ui::CMainFrame> frame_;
    std::unique_ptr<kfm::ui::EditorShellServices> services_;
    std::unique_ptr<kfm::ui::EditorDialogServices> dialogServices_;
    // The image library's Photo CD resolution dialog, shown when an opened pack offers several.
    std::unique_ptr<kpx::dialogs::PhotoCdResolutionHost> photoCdHost_;
    // Passes Tab to the About dialog while it is open.
    std::unique_ptr<kfm::ui::CAppMessageFilter> messageFilter_;
    kfm::shell::RecentFileList recentFiles_;
    struct DocumentSize {
        int width;
        int height;
    };
    std::optional<DocumentSize> nextNewDocumentSize_;
    bool settingsLoaded_ = false;
    bool networkAvailable_ = false;
};

// The running application object (null outside its lifetime).
CFlimmerApp* AfxGetApp();

namespace kfm::ui {

// What a caller of RunEditor may add: a call once the main window is up (benchmarks).
struct RunHooks {
    std::function<void(CFlimmerApp&)> afterStart;
};

// The program: application object, start-up, event loop, shut-down. The exit code.
int RunEditor(int argc, char** argv, const RunHooks& hooks = {});

} // namespace kfm::ui
