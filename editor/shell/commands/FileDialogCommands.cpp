/*
 * Runs the commands that open a dialog and carries the answers into the shared settings, the
 * document or the plug-in lists. Most handlers copy the current values into locals or a record,
 * hand them to the dialog by pointer, and write them back only when the dialog is accepted, so
 * Cancel leaves everything as it was. ShowPreferences also lends the sheet a set of hooks: an
 * adapter that joins the outside filter host's folders with the plug-in manager's, a folder and a
 * program chooser, and message boxes. Saving one frame works by switching the global save mode
 * around the document's own Save As.
 */
#include "FileDialogCommands.h"

#include "AnimationData.h"
#include "AppSettings.h"
#include "DlgDetailsGIF.h"
#include "DlgNewDoc.h"
#include "DlgPrintOptions.h"
#include "DlgThumbSize.h"
#include "FileDialog.h"
#include "FlimmerApp.h"
#include "GIFAnimDoc.h"
#include "Kfm5ResourceIds.h"
#include "MainFrame.h"
#include "PlugInManager.h"
#include "PreferencePages.h"
#include "Preferences.h"
#include "ProgramState.h"
#include "ResourceAccess.h"
#include "ShellServices.h"
#include "SplitterSizes.h"
#include "StartupValues.h"
#include "SysControlRegistry.h"
#include "UndoHistory.h"
#include "extedit/DesktopToolSearch.h"
#include "filterhost/FilterHost.h"
#include "filterhost/PluginListFile.h"
#include "registry/RegistryHelpers.h"
#include "views/MainPanes.h"

#include <QFileDialog>
#include <QMessageBox>

#include <filesystem>
#include <set>

namespace kfm::ui {

using namespace kfm5res;
using kfm::shell::g_AppSettings;

namespace {

// Asks the shell for the application path of the given kind through a 1024-byte buffer, and gives
// an empty string when the call fails. Kind 0 holds the host's list and the first cache that is
// read; kind 1 is the cache the manager writes.
std::string appPath(int kind) {
    char path[1024] = {};
    return kfm::shell::GetAppPath(kind, path, sizeof path) ? std::string(path) : std::string();
}

// The outside filter host's folders and the plug-in manager's, as the plug-ins page shows them.
class ProgramPluginFolders final : public kfm::dialogs::PluginFolders {
public:
    // The host context is released with the adapter, so it never outlives the sheet that used it.
    ~ProgramPluginFolders() override { release(); }
    void Load() override {
        // Releasing first lets Load run again without leaving the earlier context open. The host's
        // list is read only if CreateContext produced a context, while the manager is always
        // emptied and refilled from both caches.
        release();
        host().CreateContext(&context_);
        if (context_)
            host().LoadList(context_, appPath(0));
        CPlugInManager& manager = ThePlugInManager();
        manager.PlugInRemoveAll();
        manager.PlugInReadCache(appPath(0), true);
        manager.PlugInReadCache(appPath(1), true);
    }
    std::vector<std::string> Folders() const override {
        // Host folders come first and manager folders after. A folder whose FolderKey was already
        // seen is dropped, so two spellings of one folder show once, under the first spelling met.
        std::vector<std::string> folders;
        std::set<std::string> seen;
        const auto take = [&](const std::string& folder) {
            if (seen.insert(kfm::filterhost::FolderKey(folder)).second)
                folders.push_back(folder);
        };
        if (context_) {
            std::vector<std::string> hostFolders;
            host().QueryFolders(context_, hostFolders);
            for (const std::string& folder : hostFolders)
                take(folder);
        }
        for (const PlugInFolder& folder : ThePlugInManager().Folders())
            take(folder.path);
        return folders;
    }
    unsigned Count() const override {
        // A negative count from either side counts as 0: if the host reports -1 and the manager 3,
        // the total is 3.
        int filters = 0;
        if (context_)
            host().CountFilters(context_, &filters);
        return static_cast<unsigned>(std::max(filters, 0) +
                                     std::max(ThePlugInManager().PlugInGetCount(), 0));
    }
    int Add(const std::string& folder) override {
        const WaitCursor wait;
        // Without a context the result is -1, but the manager still searches the folder.
        const int result = context_ ? host().AddFolder(context_, folder) : -1;
        ThePlugInManager().PlugInSearchFolder(folder);
        return result;
    }
    void Rebuild() override {
        const WaitCursor wait;
        if (context_)
            host().Rescan(context_);
        ThePlugInManager().PlugInRebuild();
    }
    void Remove(const std::string& folder) override {
        if (context_)
            host().RemoveFolder(context_, folder);
        ThePlugInManager().PlugInRemove(folder);
    }
    void Clear() override {
        // A fresh context is created after the release so the later Add, Remove and Save calls
        // still reach the host.
        release();
        ThePlugInManager().PlugInRemoveAll();
        host().CreateContext(&context_);
    }
    void Save() override {
        if (context_)
            host().WriteList(context_, appPath(0));
        ThePlugInManager().PlugInWriteCache(appPath(1));
    }
    // The plug-in libraries stay loaded for the process (the manager's records hold copies).
    void UnloadAll() override {}

private:
    static kfm::filterhost::FilterHost& host() { return kfm::filterhost::TheFilterHost(); }
    // Clearing context_ after ReleaseContext keeps a second release (Clear, then the destructor)
    // from releasing the same context twice.
    void release() {
        if (context_)
            host().ReleaseContext(context_);
        context_ = nullptr;
    }
    kfm::filterhost::FilterHostContext* context_ = nullptr;
};

// Opens the file dialog at the folder and filter remembered under section and prefilled with path.
// On OK it stores the new folder and filter under the same section and puts the choice in path. On
// Cancel it returns false and leaves path untouched.
bool chooseProgram(QWidget* parent, QString& path, const std::string& section) {
    FileDialogRequest request;
    request.folder = ReadRegString(section.c_str(), "OpenInitPath", "");
    request.filterIndex = ReadRegInt(section.c_str(), "OpenFilter", 1, 0, 0);
    request.open = true;
    request.title = ResourceText(IDS_TITLE_OPEN);
    request.filter = ResourceText(IDS_FILTER_ALL_FILES);
    request.file = path.toLocal8Bit().toStdString();
    if (DoFileDialog(parent, request) != IDOK)
        return false;
    WriteRegString(section.c_str(), "OpenInitPath", request.folder.c_str());
    WriteRegInt(section.c_str(), "OpenFilter", request.filterIndex);
    path = QString::fromLocal8Bit(request.file.c_str());
    return true;
}

} // namespace

void FileDialogCommands::RouteCommands(CommandRouter& router) {
    route(router, {ID_FILE_NEW_ANIMATION}, [this](UINT) { OnNewAnimation(); });
    route(router, {ID_FILE_GIF_DETAILS}, [this](UINT) { OnGifDetails(); });
    route(router, {ID_FILE_PRINT_OPTIONS}, [this](UINT) { OnPrintOptions(); });
    route(router, {ID_FILE_SAVE_FRAME}, [this](UINT) { OnSaveFrame(); });
    route(router, {ID_THUMBNAIL_CUSTOM_SIZE}, [this](UINT) { OnThumbnailCustomSize(); });
    route(router, {ID_TOOLS_PREFERENCES}, [this](UINT) { ShowPreferences(-1); });
    // Both preference commands share ShowPreferences: -1 reopens the page used last, while the
    // plug-in command opens the plug-ins page directly.
    route(router, {ID_TOOLS_PLUGIN_PREFERENCES},
          [this](UINT) { ShowPreferences(kfm::dialogs::CPreferences::kPlugins); });
}

void FileDialogCommands::OnNewAnimation() {
    int width = 0;
    int height = 0;
    // The dialog writes the new size into width and height, and the remembered format and size
    // into g_AppSettings, through these pointers.
    kfm::dialogs::CDlgNewDoc dialog(&frame_, &width, &height, &g_AppSettings.InitAnimFormatID,
                                    &g_AppSettings.InitAnimWidth, &g_AppSettings.InitAnimHeight);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The open animation keeps its size through the save question; the new one takes this.
    app_.SetNextNewDocumentSize(width, height);
    // The new-document command is posted rather than run here, so it runs after this handler
    // returns, with the size already stored.
    PostMessageTo(&frame_, WM_COMMAND, ID_FILE_NEW, 0);
}

void FileDialogCommands::OnGifDetails() {
    // SendMessageTo stops the preview before the file is read. There is no dialog when there is no
    // document, its file size is not positive, or no GIF blocks could be read.
    SendMessageTo(&frame_, WM_COMMAND, ID_STOP_PREVIEW, 0);
    CGIFAnimDoc* document = app_.Document();
    if (!document || document->GetFileSize() <= 0)
        return;
    const std::string path = document->GetPathName();
    const std::vector<KpxGifBlockInfo> blocks = kfm::dialogs::ReadGifBlocks(path.c_str());
    if (blocks.empty())
        return;
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // If the size on disk cannot be read, the dialog shows 0 instead.
    kfm::dialogs::CDlgDetailsGIF dialog(&frame_, QString::fromLocal8Bit(path.c_str()),
                                        error ? 0 : static_cast<long long>(size),
                                        static_cast<int>(blocks.size()), blocks.data());
    dialog.exec();
}

void FileDialogCommands::OnSaveFrame() {
    CGIFAnimDoc* document = app_.Document();
    if (!document || !g_pAnimationData)
        return;
    std::int16_t image = 0;
    // The first frame in list order that is both selected and has an image is exported; its image
    // handle is narrowed to 16 bits for g_hExportImage.
    for (const CObjFrame& frame : g_pAnimationData->frames)
        if (frame.selected && frame.GetImage()) {
            image = static_cast<std::int16_t>(frame.GetImage());
            break;
        }
    if (!image)
        return;
    // Save As writes the export image in the format of the name chosen while the mode is 2.
    g_nSaveMode = 2;
    g_hExportImage = image;
    document->DoSave(nullptr, TRUE);
    // Both globals are reset once DoSave returns, whatever it returned, so later saves write the
    // whole animation again.
    g_hExportImage = 0;
    g_nSaveMode = 1;
}

void FileDialogCommands::OnPrintOptions() {
    int rim = g_AppSettings.PrintRim;
    int title = g_AppSettings.PrintTitle;
    int rendered = g_AppSettings.PrintRendered;
    int bypass = g_AppSettings.PrintOrderBypass;
    int columns = g_AppSettings.PrintOrderColumns;
    int rows = g_AppSettings.PrintOrderRows;
    kfm::dialogs::CDlgPrintOptions dialog(&frame_, &rim, &title, &rendered, &bypass, &columns,
                                          &rows);
    if (dialog.exec() != QDialog::Accepted)
        return;
    g_AppSettings.PrintRim = rim;
    g_AppSettings.PrintTitle = title;
    g_AppSettings.PrintRendered = rendered;
    g_AppSettings.PrintOrderBypass = bypass;
    g_AppSettings.PrintOrderColumns = columns;
    g_AppSettings.PrintOrderRows = rows;
}

// changed tells SetThumbnailID whether the size really moved. The custom thumbnail is chosen even
// when it did not.
void FileDialogCommands::OnThumbnailCustomSize() {
    int width = g_AppSettings.ThumbnailCustomWidth;
    int height = g_AppSettings.ThumbnailCustomHeight;
    kfm::dialogs::CDlgThumbSize dialog(&frame_, &width, &height);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const bool changed = width != g_AppSettings.ThumbnailCustomWidth ||
                         height != g_AppSettings.ThumbnailCustomHeight;
    g_AppSettings.ThumbnailCustomWidth = width;
    g_AppSettings.ThumbnailCustomHeight = height;
    frame_.Panes().SetThumbnailID(kfm::shell::kThumbnailCustom, changed, true, true);
}

void FileDialogCommands::ResetPreferences() {
    // Only the undo ring is resized at once. The other values are read by whatever next uses them,
    // after the strip and the views are refreshed below.
    g_AppSettings.OptionsThumbDispWithPos = 1;
    g_AppSettings.OptionsThumbDispFrame = 1;
    g_Settings.transparentGridSize = 2;
    g_Settings.transparentGridColor = 0;
    g_AppSettings.ColorImageView = 0xC0FFFF;
    g_Settings.animBkColor = 0xFFFFFF;
    g_AppSettings.BrowserPathAutoDetect = 1;
    g_AppSettings.OptionsDlgRenderFrames = 0;
    g_Settings.undoSteps = 10;
    TheUndoHistory().SetSize(10);
    WriteRegInt("Dlgs\\MsgEditor", "ShowNextTime", 1);
    kfm::syscontrols::DeleteSysControlSettings();
    ThePlugInManager().ScanPlugins();
    kfm::shell::InitDefaultFilePaths();
    ::shell().refreshStripView();
    ::shell().redrawViews(1, 1);
}

void FileDialogCommands::ShowPreferences(int page) {
    // The sheet shows the desktop's programs where the settings take them from the desktop.
    frame_.WaitForDesktopTool(kfm::extedit::DesktopTool::BitmapEditor);
    frame_.WaitForDesktopTool(kfm::extedit::DesktopTool::Browsers);
    kfm::dialogs::PreferencesRecord record;
    record.showSplash = g_AppSettings.ShowSplash;
    // A negative page asks the sheet to restore its last page, and max turns it into page 0. For
    // example, -1 gives restorePage 1 and page 0, while kPlugins gives restorePage 0 and opens
    // that page.
    record.restorePage = page < 0 ? 1 : 0;
    record.renderFrames = g_AppSettings.OptionsDlgRenderFrames;
    record.browserAutoDetect = g_AppSettings.BrowserPathAutoDetect;
    record.undoSteps = g_Settings.undoSteps;
    record.browser1 = QString::fromLocal8Bit(g_AppSettings.BrowserPathIE.c_str());
    record.browser2 = QString::fromLocal8Bit(g_AppSettings.BrowserPathNN.c_str());
    record.browser3 = QString::fromLocal8Bit(g_AppSettings.BrowserPathCustom.c_str());
    record.editorProgram = QString::fromLocal8Bit(g_AppSettings.EditorPath.c_str());

    // The adapter lives on the stack for the sheet's whole life, and its destructor releases the
    // host context when this method returns.
    ProgramPluginFolders plugins;
    kfm::dialogs::PreferencesHooks hooks;
    // ResetPreferences is static so it fits the hook as a plain function pointer.
    hooks.resetProgram = &FileDialogCommands::ResetPreferences;
    hooks.plugins = &plugins;
    hooks.chooseFolder = [](QWidget* parent, const QString& title) {
        return QFileDialog::getExistingDirectory(parent, title);
    };
    hooks.chooseProgram = chooseProgram;
    hooks.askYesNo = [](QWidget* parent, const QString& text) {
        return QMessageBox::question(parent, ResourceString(kfm5res::AFX_IDS_APP_TITLE), text,
                                     QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    hooks.warn = [](QWidget* parent, const QString& text) {
        QMessageBox::warning(parent, ResourceString(kfm5res::AFX_IDS_APP_TITLE), text);
    };
    kfm::dialogs::CPreferences sheet(&frame_, std::max(page, 0), &record, std::move(hooks));
    const bool accepted = sheet.exec() == QDialog::Accepted;
    // The host's filter list is built anew at the next opening of the plug-in menu.
    frame_.ReleasePluginHost();
    if (!accepted)
        return;
    g_AppSettings.ShowSplash = record.showSplash;
    g_AppSettings.OptionsDlgRenderFrames = record.renderFrames;
    g_AppSettings.BrowserPathAutoDetect = record.browserAutoDetect;
    g_Settings.undoSteps = record.undoSteps;
    g_AppSettings.BrowserPathIE = record.browser1.toLocal8Bit().toStdString();
    g_AppSettings.BrowserPathNN = record.browser2.toLocal8Bit().toStdString();
    g_AppSettings.BrowserPathCustom = record.browser3.toLocal8Bit().toStdString();
    g_AppSettings.EditorPath = record.editorProgram.toLocal8Bit().toStdString();
    // The undo ring takes the new step count at once. OnProgramsChanged then applies the changed
    // program paths.
    TheUndoHistory().SetSize(record.undoSteps);
    frame_.OnProgramsChanged();
    ::shell().refreshStripView();
    ::shell().redrawViews(1, 1);
}

} // namespace kfm::ui
