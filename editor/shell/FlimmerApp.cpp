/*
 * Runs the editor's application object. RunEditor builds the Qt application and then CFlimmerApp,
 * whose InitInstance loads the language library and settings, creates the one document, registers
 * the shell and dialog services the model calls, and opens the main window with an empty animation
 * or the command-line file. The File commands share one path: ask SaveModified, let the document
 * act, then afterDocumentChanged refreshes panes, title and idle update, and showNewDocument
 * follows a New or successful open. ExitInstance saves settings and the recent list once, and the
 * destructor tears the objects down in order.
 */
#include "FlimmerApp.h"

#include "AnimationData.h"
#include "AppSettings.h"
#include "CommandLine.h"
#include "DesktopRegistration.h"
#include "DlgUpdateSettings.h"
#include "EditorDialogServices.h"
#include "EditorShellServices.h"
#include "FileDialog.h"
#include "GIFAnimDoc.h"
#include "Kfm5ResourceIds.h"
#include "MainFrame.h"
#include "PhotoCdResolutionDialog.h"
#include "ProgramState.h"
#include "ResourceAccess.h"
#include "ShellServices.h"
#include "StartupValues.h"
#include "TempFileName.h"
#include "UpdateCheck.h"
#include "VersionInfo.h"
#include "about/AboutDlg.h"
#include "about/SplashWnd.h"
#include "commands/ToolCommands.h"
#include "registry/RegistryHelpers.h"
#include "resources/LanguageLibrary.h"
#include "resources/ResourceLibrary.h"
#include "shell/Desktop.h"
#include "views/MainPanes.h"

#include <QApplication>
#include <QDate>

#include <utility>

namespace {

// Set by the constructor and returned by AfxGetApp; cleared only when this instance still holds
// it.
CFlimmerApp* theApp = nullptr;

constexpr const char* kLanguageBaseName = "KFM5Res";
constexpr const char* kFileDialogSection = "Dlgs\\FileOpenSave";

std::string programPath() {
    char path[4096];
    // GetModuleFileNameA returns 0 on failure, which gives an empty path.
    return GetModuleFileNameA(nullptr, path, sizeof path) ? std::string(path) : std::string();
}

} // namespace

CFlimmerApp* AfxGetApp() {
    return theApp;
}

CFlimmerApp::CFlimmerApp() {
    theApp = this;
}

CFlimmerApp::~CFlimmerApp() {
    // The main frame goes first and the services are unregistered before their objects are
    // destroyed, so nothing reaches them during teardown; the resource handle is cleared before
    // the language library is freed.
    frame_.reset();
    setShellServices(nullptr);
    setDialogServices(nullptr);
    photoCdHost_.reset();
    document_.reset();
    services_.reset();
    if (resources_) {
        kfm::ui::SetResourceHandle(nullptr);
        FreeLanguageLibrary(resources_);
    }
    if (theApp == this)
        theApp = nullptr;
}

bool CFlimmerApp::InitInstance(const std::vector<std::string>& arguments) {
    // Every text, menu and toolbar comes from the language library; failures end the process.
    LoadLanguageLibrary(kLanguageBaseName, &resources_);
    kfm::ui::SetResourceHandle(resources_);

    kfm::shell::LoadSettings();
    // ExitInstance saves settings only when this flag is set.
    settingsLoaded_ = true;
    // Without the WinInet library the update reminder never runs the wizard.
    networkAvailable_ = kfm::update::LoadWinInet() != 0;

    const kfm::shell::CommandLine commandLine = kfm::shell::ParseCommandLine(arguments);
    kfm::ui::CSplashWnd::EnableSplash(
        kfm::shell::SplashWanted(kfm::shell::g_AppSettings.ShowSplash, commandLine));
    recentFiles_.ReadList();
    document_ = std::make_unique<CGIFAnimDoc>();
    services_ = std::make_unique<kfm::ui::EditorShellServices>(*this);
    setShellServices(services_.get());
    dialogServices_ = std::make_unique<kfm::ui::EditorDialogServices>();
    setDialogServices(dialogServices_.get());
    photoCdHost_ = std::make_unique<kpx::dialogs::PhotoCdResolutionHost>();
    messageFilter_ = std::make_unique<kfm::ui::CAppMessageFilter>();
    qApp->installEventFilter(messageFilter_.get());
    // Stays 1 through window creation and the first New, and goes back to 0 once the placement and
    // pane sizes are set.
    g_bStartingUp = 1;

    switch (commandLine.action) {
    case kfm::shell::ShellAction::RegisterServer:
        kfm::shell::RegisterDesktopEntry(programPath());
        // Registration runs instead of the editor: returning false makes RunEditor exit through
        // ExitInstance without a window.
        return false;
    case kfm::shell::ShellAction::UnregisterServer:
        kfm::shell::UnregisterDesktopEntry();
        return false;
    case kfm::shell::ShellAction::None:
        break;
    }
    if (!createMainWindow() || !OnFileNew())
        return false;

    frame_->LoadPlacement();
    // The panes take their sizes once the window has its own.
    frame_->Panes().SetToggleBarSize();
    g_bStartingUp = 0;
    if (!commandLine.fileToOpen.empty())
        openFromCommandLine(commandLine.fileToOpen);

    runUpdateReminder();
    return true;
}

bool CFlimmerApp::createMainWindow() {
    frame_ = std::make_unique<kfm::ui::CMainFrame>(*this);
    // The document is bound to the frame only after OnCreate succeeded.
    if (!frame_->OnCreate())
        return false;
    frame_->SetActiveDocument(document_.get());
    return true;
}

void CFlimmerApp::runUpdateReminder() {
    const QDate today = QDate::currentDate();
    // Today's date is passed in with the read of the stored reminder date; the wizard runs only
    // when networkAvailable_ is set and DaysElapsed returns true for today, the stored date and
    // the registry interval.
    const auto last = kfm::shell::ReadOrStartReminderDate(today.day(), today.month(), today.year());
    const int interval = ReadRegInt(kfm::update::kUpdateSettingsSection, "ReminderInterval",
                                    kfm::update::kDefaultReminderInterval, 0, 0);
    if (networkAvailable_ && kfm::update::DaysElapsed(today.day(), today.month(), today.year(),
                                                      last.day, last.month, last.year, interval))
        kfm::ui::RunUpdateWizard(frame_.get());
}

void CFlimmerApp::openFromCommandLine(const std::string& path) {
    if (OpenDocumentFile(path))
        return;
    // The open has said why (or was cancelled); the user goes on with an empty animation, and
    // nothing of theirs is in the document yet to ask about.
    document_->SetModifiedFlag(FALSE);
    OnFileNew();
}

int CFlimmerApp::ExitInstance() {
    // A second call finds the flag cleared and saves nothing again; WinInet is freed on every
    // call.
    if (settingsLoaded_) {
        if (frame_)
            frame_->FinishDesktopTools(); // their findings are saved with the rest
        kfm::shell::SaveSettings();
        recentFiles_.WriteList();
        settingsLoaded_ = false;
    }
    kfm::update::FreeWinInet();
    return 0;
}

void CFlimmerApp::afterDocumentChanged() {
    if (!frame_)
        return;
    frame_->Panes().OnDocumentChanged();
    frame_->OnUpdateFrameTitle();
    frame_->update();
    frame_->Router().RequestIdleUpdate();
}

void CFlimmerApp::showNewDocument(bool opened) {
    if (!frame_)
        return;
    frame_->Panes().OnNewOrOpenedDocument(opened);
    // Here the idle pass runs at once, where afterDocumentChanged only requests one.
    frame_->Router().RunIdlePassNow();
}

void CFlimmerApp::SetNextNewDocumentSize(int width, int height) {
    // Kept until the next OnFileNew, which takes it whether or not the New goes through.
    nextNewDocumentSize_ = DocumentSize{width, height};
}

bool CFlimmerApp::OnFileNew() {
    // Taken at once: a cancelled New leaves no size behind for a later one.
    const std::optional<DocumentSize> chosen = std::exchange(nextNewDocumentSize_, std::nullopt);
    if (frame_ && !frame_->SaveModified())
        return false;
    if (!document_->OnNewDocument())
        return false;
    document_->ResetTitle();
    // The defaults are told whether a size was chosen; the chosen width and height then overwrite
    // the animation's size, when animation data exists.
    kfm::shell::ApplyNewDocumentDefaults(chosen.has_value());
    if (chosen && g_pAnimationData) {
        g_pAnimationData->AnimationWidth = chosen->width;
        g_pAnimationData->AnimationHeight = chosen->height;
    }
    afterDocumentChanged();
    showNewDocument(false);
    return true;
}

void CFlimmerApp::OnFileOpen() {
    // A running preview is stopped before the open dialog.
    if (frame_)
        kfm::ui::SendMessageTo(frame_.get(), WM_COMMAND, kfm5res::ID_STOP_PREVIEW, 0);
    FileDialogRequest request;
    // The dialog starts at the last folder and filter, which are stored back only after OK, before
    // the file is opened.
    request.folder = ReadRegString(kFileDialogSection, "OpenInitPath", "");
    request.filterIndex = ReadRegInt(kFileDialogSection, "OpenFilter", 1, 0, 0);
    request.open = true;
    request.title = kfm::ui::ResourceText(kfm5res::IDS_TITLE_OPEN);
    request.filter = kfm::ui::ResourceText(kfm5res::IDS_FILTER_GIF) +
                     kfm::ui::ResourceText(kfm5res::IDS_FILTER_PICTURES) +
                     kfm::ui::ResourceText(kfm5res::IDS_FILTER_ALL_FILES);
    request.defaultExtension = "*.gif";
    if (kfm::ui::DoFileDialog(frame_.get(), request) != IDOK)
        return;
    WriteRegString(kFileDialogSection, "OpenInitPath", request.folder.c_str());
    WriteRegInt(kFileDialogSection, "OpenFilter", request.filterIndex);
    OpenDocumentFile(request.file);
}

bool CFlimmerApp::OpenDocumentFile(const std::string& path) {
    if (frame_ && !frame_->SaveModified())
        return false;
    return openFile(path);
}

bool CFlimmerApp::openFile(const std::string& path) {
    // A file that does not open has said why; the animation that was open stays as it was
    // (or is empty, when it was released to make room for the file).
    if (!document_->OpenDocumentFile(path.c_str())) {
        // Refreshed on failure as well, and no recent-file entry is added.
        afterDocumentChanged();
        return false;
    }
    AddToRecentFileList(document_->GetPathName());
    afterDocumentChanged();
    showNewDocument(true);
    return true;
}

bool CFlimmerApp::OnFileSave() {
    const bool saved = document_->OnFileSave() != FALSE;
    if (saved)
        AddToRecentFileList(document_->GetPathName());
    // Refreshed whether or not the save succeeded; only a saved file enters the recent list.
    afterDocumentChanged();
    return saved;
}

bool CFlimmerApp::OnFileSaveAs() {
    const bool saved = document_->OnFileSaveAs() != FALSE;
    if (saved)
        AddToRecentFileList(document_->GetPathName());
    afterDocumentChanged();
    return saved;
}

bool CFlimmerApp::OpenRecentFile(int index) {
    const std::string path = recentFiles_.At(index);
    // An empty entry path returns false with nothing asked.
    if (path.empty())
        return false;
    // Answering Cancel to the save question keeps the entry; a file that fails to open goes.
    if (frame_ && !frame_->SaveModified())
        return false;
    if (!openFile(path)) {
        recentFiles_.Remove(index);
        return false;
    }
    return true;
}

void CFlimmerApp::AddToRecentFileList(const std::string& path) {
    recentFiles_.Add(path);
}

namespace kfm::ui {

int RunEditor(int argc, char** argv, const RunHooks& hooks) {
    kfm::shell::MendTemporaryFolderVariable();
    QApplication qtApp(argc, argv);
    kfm::shell::setBeepHandler([](UINT) { QApplication::beep(); });
    std::vector<std::string> arguments;
    const QStringList qtArguments = QCoreApplication::arguments();
    // Index 0 is the program itself and is left out.
    for (qsizetype i = 1; i < qtArguments.size(); ++i)
        arguments.push_back(qtArguments[i].toStdString());
    // Declared after qtApp, so app and its windows are destroyed while the Qt application still
    // exists.
    CFlimmerApp app;
    if (!app.InitInstance(arguments))
        return app.ExitInstance();
    if (hooks.afterStart)
        hooks.afterStart(app);
    const int loopResult = QApplication::exec();
    const int exitResult = app.ExitInstance();
    // A nonzero event-loop result wins; otherwise ExitInstance's 0 is returned.
    return loopResult ? loopResult : exitResult;
}

} // namespace kfm::ui
