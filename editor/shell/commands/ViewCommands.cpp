/*
 * Connects the view menu's commands to the main frame. The toolbars and the status bar are toggled
 * by flipping their hidden state. Preview, player and zoom commands go to the canvas, and each of
 * them does nothing when the panes have no canvas. Strip and thumbnail commands go to the panes.
 * The browser preview saves the document as a temporary GIF and starts the chosen browser on it,
 * with a message box if the program cannot be found or started.
 */
#include "ViewCommands.h"

#include "AppSettings.h"
#include "CanvasGeometry.h"
#include "GIFAnimDoc.h"
#include "Kfm5ResourceIds.h"
#include "MainFrame.h"
#include "ProgramState.h"
#include "ShellServices.h"
#include "extedit/DesktopToolSearch.h"
#include "views/ImageView.h"
#include "views/MainPanes.h"

#include "shell/Process.h"

#include <QStatusBar>

namespace kfm::ui {

using namespace kfm5res;

void ViewCommands::RouteCommands(CommandRouter& router) {
    route(router, {ID_VIEW_TOOLBAR_STANDARD, ID_VIEW_TOOLBAR_ANIMATION, ID_VIEW_TOOLBAR_FRAMES},
          [this](UINT id) { toggleToolBar(id); });
    route(router, {ID_VIEW_STATUS_BAR}, [this](UINT) { toggleStatusBar(); });
    route(router, {ID_STOP_PREVIEW}, [this](UINT) {
        if (CImageView* canvas = frame_.Panes().Canvas())
            canvas->StopPreview();
    });
    route(router, {ID_VIEW_PREVIEW}, [this](UINT) {
        if (CImageView* canvas = frame_.Panes().Canvas())
            canvas->TogglePreview();
    });
    routeRange(router, ID_PLAYER_FIRST, ID_PLAYER_PAUSE, [this](UINT id) {
        if (CImageView* canvas = frame_.Panes().Canvas())
            canvas->OnPlayerCommand(id);
    });
    route(router, {ID_VIEW_ZOOM_OUT, ID_VIEW_ZOOM_ACTUAL, ID_VIEW_ZOOM_IN},
          [this](UINT id) { zoom(id); });
    route(router, {ID_STRIP_TOGGLE, ID_STRIP_STACKED, ID_STRIP_SIDE_BY_SIDE},
          [this](UINT id) { frame_.Panes().OnOrientationCommand(id); });
    route(router, {ID_APPLY_SPLITTER_SIZES}, [this](UINT) {
        frame_.Panes().SetToggleBarSize();
        frame_.show();
    });
    routeRange(router, ID_THUMBNAIL_FIRST, ID_THUMBNAIL_LAST,
               [this](UINT id) { frame_.Panes().OnThumbnailCommand(id); });
    // The custom size asks in a dialog of its own.
    routeWaiting(router, {ID_THUMBNAIL_CUSTOM_SIZE});
    route(router, {ID_VIEW_BROWSER_CUSTOM, ID_VIEW_BROWSER_IE, ID_VIEW_BROWSER_NN},
          [this](UINT id) { previewInBrowser(id); });
}

namespace {

const std::string& browserOf(UINT id) {
    const kfm::shell::AppSettings& settings = kfm::shell::g_AppSettings;
    // The IE and NN commands pick their stored paths, and every other id, including
    // ID_VIEW_BROWSER_CUSTOM, picks the custom path.
    return id == ID_VIEW_BROWSER_IE   ? settings.BrowserPathIE
           : id == ID_VIEW_BROWSER_NN ? settings.BrowserPathNN
                                      : settings.BrowserPathCustom;
}

// The command's name in its menu, for a browser that no setting names.
std::string commandName(CMainFrame& frame, UINT id) {
    // Removes the accelerator marks from the menu text, so "&Custom" becomes "Custom".
    return frame.Router().Action(id)->text().remove('&').toStdString();
}

void sayNotStarted(const std::string& program) {
    ShellMessageBoxFormatted(IDS_PROGRAM_START_FAILED, MB_OK_ | MB_ICONEXCLAMATION_, {program});
}

} // namespace

void ViewCommands::previewInBrowser(UINT id) {
    auto* document = dynamic_cast<CGIFAnimDoc*>(frame_.GetActiveDocument());
    if (!document)
        return;
    // A running preview is stopped before the page is saved for the browser.
    if (g_bPreviewPlaying)
        if (CImageView* canvas = frame_.Panes().Canvas())
            canvas->StopPreview();
    // The desktop's browsers, when they are still looked up.
    if (id != ID_VIEW_BROWSER_CUSTOM)
        frame_.WaitForDesktopTool(kfm::extedit::DesktopTool::Browsers);
    const std::string& setting = browserOf(id);
    // The setting is split into words for the arguments, and is resolved separately to the program
    // that is actually started.
    std::vector<std::string> command = kfm::shell::programAndArguments(setting);
    const std::string program = kfm::shell::resolveProgram(setting);
    if (program.empty()) {
        // When the program cannot be resolved, the message names the setting's first word, or the
        // command's menu name when the setting has no words.
        sayNotStarted(command.empty() ? commandName(frame_, id) : command.front());
        return;
    }
    const std::string page = document->SaveTempGIF();
    // An empty path from the save ends the command without a message here.
    if (page.empty())
        return;
    // The first word is kept for the failure message and dropped from the arguments, and the page
    // is added last. A setting that splits into {viewer, -x} is started with the arguments {-x,
    // page}.
    const std::string name = command.front();
    command.erase(command.begin());
    command.push_back(page);
    kfm::shell::startWatched(program, command, &frame_, [name](bool succeeded) {
        if (!succeeded)
            sayNotStarted(name);
    });
}

void ViewCommands::zoom(UINT id) {
    // Any id other than zoom out or actual size means zoom in.
    const int mode = id == ID_VIEW_ZOOM_OUT      ? kfm::shell::kZoomOut
                     : id == ID_VIEW_ZOOM_ACTUAL ? kfm::shell::kZoomActual
                                                 : kfm::shell::kZoomIn;
    if (CImageView* canvas = frame_.Panes().Canvas())
        canvas->Zoom(mode);
}

void ViewCommands::toggleToolBar(UINT id) {
    // Any id other than standard or animation selects the Frames bar.
    const CMainFrame::Bar bar = id == ID_VIEW_TOOLBAR_STANDARD    ? CMainFrame::Standard
                                : id == ID_VIEW_TOOLBAR_ANIMATION ? CMainFrame::Animation
                                                                  : CMainFrame::Frames;
    QToolBar* toolbar = frame_.ToolBar(bar);
    // This uses isHidden rather than isVisible, so the bar flips by its own hidden flag even while
    // its window is not shown.
    toolbar->setVisible(toolbar->isHidden());
}

void ViewCommands::toggleStatusBar() {
    QStatusBar* status = frame_.statusBar();
    status->setVisible(status->isHidden());
}

} // namespace kfm::ui
