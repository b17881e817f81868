/*
 * Connects the tools and help commands to their actions. Preferences go through `routeWaiting`;
 * About and the update wizard open modal dialogs owned by the main frame. The web-page command
 * opens a resource address through the desktop and warns if that fails. Help, context help and
 * What's This mode go to the help window, and the help key is installed once routing is done.
 */
#include "ToolCommands.h"

#include "DlgUpdateWizardSheet.h"
#include "Kfm5ResourceIds.h"
#include "MainFrame.h"
#include "ResourceAccess.h"
#include "ShellServices.h"
#include "UpdateCheck.h"
#include "about/AboutDlg.h"
#include "help/HelpWindow.h"
#include "shell/Desktop.h"

#include <QApplication>
#include <QWhatsThis>

namespace kfm::ui {

using namespace kfm5res;

void ToolCommands::RouteCommands(CommandRouter& router) {
    routeWaiting(router, {ID_TOOLS_PREFERENCES, ID_TOOLS_PLUGIN_PREFERENCES});
    route(router, {ID_APP_ABOUT}, [this](UINT) { OnAppAbout(&frame_); });
    route(router, {ID_TOOLS_UPDATE_WIZARD}, [this](UINT) { RunUpdateWizard(&frame_); });
    route(router, {ID_HELP_WEB_PAGE}, [this](UINT) {
        // The address is copied into the callback because the callback may run after this handler
        // has returned.
        const std::string address = ResourceText(IDS_WEB_ADDRESS);
        kfm::shell::openUrl(address, &frame_, [address](bool opened) {
            if (!opened)
                ShellMessageBoxFormatted(IDS_PROGRAM_START_FAILED, MB_OK_ | MB_ICONEXCLAMATION_,
                                         {address});
        });
    });
    route(router, {ID_HELP_FINDER, ID_DEFAULT_HELP}, [this](UINT) { WinHelp(&frame_, 0); });
    // The help context is taken from whichever widget has focus when the command runs, while the
    // contents commands above pass context 0.
    route(router, {ID_HELP},
          [this](UINT) { WinHelp(&frame_, HelpContextOf(QApplication::focusWidget())); });
    route(router, {ID_CONTEXT_HELP}, [](UINT) { QWhatsThis::enterWhatsThisMode(); });
    InstallHelpKey(&frame_);
}

void RunUpdateWizard(QWidget* owner) {
    kfm::update::CDlgUpdateWizardSheet sheet(IDS_UPDATE_WIZARD, owner);
    sheet.exec();
}

} // namespace kfm::ui
