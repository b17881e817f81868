/*
 * Builds and runs the editor's main window. The constructor makes the panes, the tracker of
 * outside edits, the desktop-tool lookup and the command handlers, and then lets each handler
 * route its ids into the router in list order. OnCreate loads the menus, accelerators, toolbars,
 * status bar and panes, restores the saved bar layout and connects the router's idle and update
 * signals. UiSnapshot keeps one state for the whole of a router update, whose nesting is counted
 * through those signals. OnClose writes the pane layout, bar state and placement before the base
 * close runs; the destructor ends a running progress display, frees the plug-in host and takes the
 * panes down before the router and handlers they call.
 */
#include "MainFrame.h"

#include "AppSettings.h"
#include "FlimmerApp.h"
#include "GIFAnimDoc.h"
#include "Kfm5ResourceIds.h"
#include "PaintPool.h"
#include "ProgramState.h"
#include "ResourceAccess.h"
#include "ResourceWidgets.h"
#include "ShellServices.h"
#include "StartupValues.h"
#include "ToolbarLayout.h"
#include "UndoHistory.h"
#include "UpdateCheck.h"
#include "WindowPlacement.h"
#include "about/SplashWnd.h"
#include "commands/ArrangeCommands.h"
#include "commands/EditCommands.h"
#include "commands/FileCommands.h"
#include "commands/FileDialogCommands.h"
#include "commands/FrameCommands.h"
#include "commands/FrameDialogCommands.h"
#include "commands/ObjectCommands.h"
#include "commands/OptimizeCommands.h"
#include "commands/ToolCommands.h"
#include "commands/ViewCommands.h"
#include "extedit/DesktopToolSearch.h"
#include "extedit/ExternalEdits.h"
#include "help/HelpWindow.h"
#include "plugins/PlugInManager.h"
#include "plugins/PluginCommands.h"
#include "registry/RegistryHelpers.h"
#include "sheet/GIFSheet.h"
#include "shell/Process.h"
#include "toolbars/ToolBarEx.h"
#include "views/AnimationView.h"
#include "views/ImageView.h"
#include "views/MainPanes.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

#include <filesystem>

namespace kfm::ui {

using namespace kfm5res;

namespace {

// Besides the main settings section, this holds "ToolbarsVersion": OnClose writes 1 there, and
// OnCreate restores the saved bar state only when it reads back exactly 1.
constexpr const char* kSettings = "Settings";
constexpr const char* kBarStateSection = "Toolbars\\Toolbar";
constexpr const char* kPlacementSection = "Windows";
constexpr const char* kPlacementName = "Main";
// The buttons of the standard toolbar that show the outside programs' icons: Edit Object (the
// bitmap editor) and the browser preview.
constexpr int kEditorButton = 23;
// Button indexes count only the standard toolbar's non-separator actions, as standardButton walks
// them.
constexpr int kBrowserButton = 27;
// The top-level index of the plug-in menu in the main menu.
constexpr int kPluginMenuIndex = 6;

// For each toolbar: the id that names the bar's object and reaches the router, the toolbar
// resource its buttons load from, and the string id of its caption.
struct BarResource {
    UINT barId;
    UINT toolbarId;
    UINT captionId;
};

// Kept in the order of CMainFrame::Bar, so createToolBars can put kBars[i] into bars_[i].
constexpr std::array<BarResource, CMainFrame::BarCount> kBars = {{
    {ID_TOOLBAR_STANDARD, kToolbarStandard, IDS_TOOLBAR_STANDARD},
    {ID_TOOLBAR_ANIMATION, kToolbarAnimation, IDS_TOOLBAR_ANIMATION},
    {ID_TOOLBAR_FRAMES, kToolbarFrames, IDS_TOOLBAR_FRAMES},
}};

// RECT's right and bottom lie one past the last pixel, so left()+width() is used rather than
// QRect::right(). For example, QRect(10, 20, 100, 50) becomes {10, 20, 110, 70}, and toQRect turns
// that back into the same QRect.
RECT toRect(const QRect& r) {
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QRect toQRect(const RECT& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// The primary screen's available area comes first, because LoadPlacement treats front() as the
// primary. The other screens follow in Qt's order with the primary skipped. The list is empty when
// Qt reports no screens.
std::vector<RECT> screenRects() {
    std::vector<RECT> rects;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        rects.push_back(toRect(primary->availableGeometry()));
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            rects.push_back(toRect(screen->availableGeometry()));
    return rects;
}

} // namespace

CMainFrame::CMainFrame(CFlimmerApp& app)
    : app_(app),
      desktopTools_(std::make_unique<kfm::extedit::DesktopTools>([this] { desktopToolsFound(); })) {
    setObjectName(QStringLiteral("MainFrame"));
    panes_ = std::make_unique<MainPanes>(*this, app);
    extEdits_ = std::make_unique<kfm::extedit::ExternalEdits>(
        *this, kfm::extedit::ExternalEdits::Hooks{[this] {
                                                      if (g_bPreviewPlaying)
                                                          Router().Execute(ID_STOP_PREVIEW);
                                                  },
                                                  [this] {
                                                      ::shell().refreshStripView();
                                                      ::shell().redrawViews(1, 1);
                                                      // The sheet pane may not exist, so its frame and
                                                      // animation pages are only updated when it does.
                                                      if (CGIFSheet* sheet = panes_->Sheet()) {
                                                          sheet->UpdateFramePage(GetCurrentFrame());
                                                          sheet->UpdateAnimationPage();
                                                      }
                                                  }});
    // Order matters: each handler routes its ids in turn, and a later handler takes over the ids
    // it shares with an earlier one, as the notes below say.
    handlers_.push_back(std::make_unique<FileCommands>(*this, app_));
    handlers_.push_back(std::make_unique<EditCommands>(*this));
    handlers_.push_back(std::make_unique<FrameCommands>(*this));
    // After the frame commands: it takes over the object commands it builds.
    handlers_.push_back(std::make_unique<ObjectCommands>(*this));
    handlers_.push_back(std::make_unique<OptimizeCommands>(*this));
    handlers_.push_back(std::make_unique<ArrangeCommands>(*this));
    // After the frame commands: it takes over the commands whose dialogs it runs.
    handlers_.push_back(std::make_unique<FrameDialogCommands>(*this));
    handlers_.push_back(std::make_unique<ViewCommands>(*this));
    handlers_.push_back(std::make_unique<ToolCommands>(*this));
    // After the file and view commands: it takes over the ids of its dialogs.
    handlers_.push_back(std::make_unique<FileDialogCommands>(*this, app_));
    auto plugins = std::make_unique<PluginCommands>(*this);
    plugins_ = plugins.get();
    handlers_.push_back(std::move(plugins));
    // Routing waits until every handler exists, so each takeover lands on a registration that is
    // already in place.
    for (const auto& handler : handlers_)
        handler->RouteCommands(Router());
    // On a first run, plug-ins are scanned and default file paths are set up. The flag is then
    // cleared, so later constructions skip this step.
    if (kfm::shell::g_AppSettings.FirstRun) {
        ThePlugInManager().ScanPlugins();
        kfm::shell::InitDefaultFilePaths();
        kfm::shell::g_AppSettings.FirstRun = 0;
    }
}

// The progress display is ended before the status panel goes away. The desktop-tool lookup and
// outside edits are reset explicitly, ahead of the central widget.
CMainFrame::~CMainFrame() {
    if (status_ && status_->ProgressActive())
        status_->EndProgress();
    ReleasePluginHost();
    desktopTools_.reset();
    extEdits_.reset();
    // The panes go before the router and the handlers they call.
    const std::unique_ptr<QWidget> panes(takeCentralWidget());
}

// Returns false at the first menu, accelerator or toolbar that fails to load. Each popup's
// aboutToShow passes its top-level index to OnInitMenuPopup.
bool CMainFrame::OnCreate() {
    if (!LoadMenuBar(menuBar(), kMainMenu, Router()) ||
        !LoadAccelerators(kMainAccelerators, Router(), this))
        return false;
    const QList<QAction*> menus = menuBar()->actions();
    for (int index = 0; index < menus.size(); ++index)
        if (QMenu* menu = menus[index]->menu())
            connect(menu, &QMenu::aboutToShow, this,
                    [this, menu, index] { OnInitMenuPopup(menu, index); });
    // A toolbar that failed to load leaves its slot null, and the loop below turns that into a
    // failed start.
    createToolBars();
    for (QToolBar* bar : bars_)
        if (!bar)
            return false;
    UpdateExternalToolIcons(kfm::shell::g_AppSettings.BrowserPathCustom, kBrowserButton);
    UpdateExternalToolIcons(kfm::shell::g_AppSettings.EditorPath, kEditorButton);
    dockToolBarsInOneRow();
    status_ = std::make_unique<StatusPanel>(statusBar());
    statusBar()->setObjectName(QStringLiteral("ID_%1").arg(ID_STATUS_BAR));
    panes_->Create();
    // The panes' help: the strip and the canvas by their context menus' ids, the sheet (outside
    // its pages) by the first page's.
    SetHelpContext(panes_->Strip(), kStripMenu);
    SetHelpContext(panes_->Canvas(), kCanvasMenu);
    SetHelpContext(panes_->Sheet(), IDD_PAGE_ANIMATION);
    // Only the layout written by OnClose, marked by the value 1, is restored. Any other value
    // keeps the one-row docking above.
    if (ReadRegInt(kSettings, "ToolbarsVersion", 0, 0, 100) == 1)
        LoadBarState(this, kBarStateSection);
    Router().WatchApplicationInput();
    connect(&Router(), &CommandRouter::idle, this, [this] { updateIndicators(); });
    // Updates can nest, so a counter tracks them; the cached snapshot is dropped only when the
    // outermost update ends.
    connect(&Router(), &CommandRouter::updatesBeginning, this, [this] { ++updatesRunning_; });
    connect(&Router(), &CommandRouter::updatesEnded, this, [this] {
        if (--updatesRunning_ == 0)
            updatesSnapshot_.reset();
    });
    // A note of the last command (why it found nothing to do) goes when the next one runs.
    connect(&Router(), &CommandRouter::commandStarting, this, [this] {
        // A running progress display keeps the status text, so the idle message is shown only when
        // no progress is active.
        if (!status_->ProgressActive())
            status_->ShowIdleMessage();
    });
    // Asks for an idle pass at once, so the frame counter and command states are set before the
    // user acts.
    Router().RequestIdleUpdate();
    CSplashWnd::ShowSplashScreen(this);
    return true;
}

// A bar whose resource does not load is deleted and its slot stays null. The bars that did load
// keep their indexes.
void CMainFrame::createToolBars() {
    for (int i = 0; i < BarCount; ++i) {
        auto* bar =
            new CMainToolBar(ResourceString(kBars[i].captionId), this, kBars[i].barId, Router());
        bar->setObjectName(QStringLiteral("ID_%1").arg(kBars[i].barId));
        bar->setAllowedAreas(Qt::AllToolBarAreas);
        if (!LoadToolBar(bar, kBars[i].toolbarId, Router())) {
            delete bar;
            continue;
        }
        // The bar's own toggle goes through the View commands instead.
        bar->toggleViewAction()->setVisible(false);
        bars_[i] = bar;
    }
}

void CMainFrame::dockToolBarsInOneRow() {
    for (QToolBar* bar : bars_)
        addToolBar(Qt::TopToolBarArea, bar);
}

// The wait cursor stays up for as long as Wait blocks.
void CMainFrame::WaitForDesktopTool(kfm::extedit::DesktopTool tool) {
    const WaitCursor wait;
    desktopTools_->Wait(tool);
}

bool CMainFrame::DesktopToolPending(kfm::extedit::DesktopTool tool) const {
    return desktopTools_->Pending(tool);
}

void CMainFrame::FinishDesktopTools() {
    desktopTools_->Finish();
}

// NewRound comes before the lookups, so the new lookups belong to the new settings. The icons are
// set from the stored paths right away, without waiting for the lookups to finish.
void CMainFrame::OnProgramsChanged() {
    desktopTools_->NewRound();
    UpdateExternalToolIcons(kfm::shell::g_AppSettings.BrowserPathCustom, kBrowserButton);
    UpdateExternalToolIcons(kfm::shell::g_AppSettings.EditorPath, kEditorButton);
    desktopTools_->LookUp(kfm::extedit::DesktopTool::BitmapEditor);
    desktopTools_->LookUp(kfm::extedit::DesktopTool::Browsers);
    Router().RequestIdleUpdate();
}

// Only the editor's icon is refreshed here. The browser button keeps the icon set from
// BrowserPathCustom.
void CMainFrame::desktopToolsFound() {
    UpdateExternalToolIcons(kfm::shell::g_AppSettings.EditorPath, kEditorButton);
    Router().RequestIdleUpdate();
}

// Separators are skipped before index++ is evaluated, thanks to short-circuit evaluation. For
// actions [A, separator, B, C], buttonIndex 1 returns B, and an index past the end returns null.
QAction* CMainFrame::standardButton(int buttonIndex) const {
    if (!bars_[Standard])
        return nullptr;
    int index = 0;
    for (QAction* action : bars_[Standard]->actions())
        if (!action->isSeparator() && index++ == buttonIndex)
            return action;
    return nullptr;
}

// An empty resolved path, or a file with no icon, gives a null icon, and then the button's own
// icon is used. try_emplace stores the own icon only on the first call, before any program icon
// replaces it.
void CMainFrame::UpdateExternalToolIcons(const std::string& programPath, int buttonIndex) {
    QAction* button = standardButton(buttonIndex);
    if (!button)
        return;
    const QString found = QString::fromStdString(kfm::shell::resolveProgram(programPath));
    const QIcon icon = found.isEmpty() ? QIcon() : QFileIconProvider().icon(QFileInfo(found));
    const QIcon& own = ownIcons_.try_emplace(buttonIndex, button->icon()).first->second;
    button->setIcon(icon.isNull() ? own : icon);
}

// Outside router updates, each call takes a fresh state. Inside one, the first call takes the
// state and caches it, and later calls return that copy until updatesEnded drops it.
kfm::shell::UiState CMainFrame::UiSnapshot() const {
    if (updatesRunning_ == 0)
        return takeUiSnapshot();
    if (!updatesSnapshot_)
        updatesSnapshot_ = takeUiSnapshot();
    return *updatesSnapshot_;
}

kfm::shell::UiState CMainFrame::takeUiSnapshot() const {
    kfm::shell::UiState state = kfm::shell::SnapshotModelState(GetActiveDocument() != nullptr);
    state.previewing = g_bPreviewPlaying != 0;
    state.editingName = labelEditing;
    if (const CImageView* canvas = panes_->Canvas()) {
        state.viewsExist = true;
        state.zoom = canvas->GetZoom();
        state.stacked = panes_->ToggleBar()->IsStacked();
        state.thumbnailId = panes_->ThumbnailId();
        state.playing = canvas->IsPlaying();
        state.fill = canvas->IsFilling();
        state.playerFrame = canvas->GetPreviewCurrentFrame();
        state.playerFrameCount = canvas->GetPreviewFrameCount();
    }
    state.standardToolbarVisible = bars_[Standard] && !bars_[Standard]->isHidden();
    state.animationToolbarVisible = bars_[Animation] && !bars_[Animation]->isHidden();
    state.framesToolbarVisible = bars_[Frames] && !bars_[Frames]->isHidden();
    state.statusBarVisible = !statusBar()->isHidden();
    state.recentFileCount = app_.RecentFiles().Count();
    // GIF details read the document's file.
    if (const CGIFAnimDoc* document = app_.Document()) {
        std::error_code error;
        const std::string& path = document->GetPathName();
        state.documentFileExists = !path.empty() && std::filesystem::is_regular_file(path, error);
    }
    state.networkLayer = kfm::update::LoadWinInet() != 0;
    // The desktop's browsers not looked up yet may fill the two settings: their commands ask.
    if (desktopTools_->Pending(kfm::extedit::DesktopTool::Browsers)) {
        state.browserPathIESet = true;
        state.browserPathNNSet = true;
    }
    return state;
}

// status_ is null until OnCreate has made it, so idle passes before then do nothing.
void CMainFrame::updateIndicators() {
    if (status_)
        status_->SetFrameCounter(QString::fromStdString(
            kfm::shell::FrameCounterText(UiSnapshot(), ResourceText(IDS_FRAME_COUNTER_EMPTY))));
}

// Handles three progress messages, the outside-edit timer (only its own timer id) and the end of
// an outside edit. Every message returns 0, handled or not.
LRESULT CMainFrame::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PROGRESS_BEGIN:
        status_->BeginProgress(static_cast<UINT>(wParam), static_cast<int>(lParam));
        return 0;
    case WM_PROGRESS_STEP:
        status_->StepProgress(wParam);
        return 0;
    case WM_PROGRESS_END:
        status_->EndProgress();
        return 0;
    case WM_TIMER:
        if (wParam == kfm::extedit::kExtEditTimerId)
            extEdits_->CheckExtEditFiles();
        return 0;
    case kfm::extedit::WM_END_EXT_EDIT:
        extEdits_->OnEndExtEditSession(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    default:
        return 0;
    }
}

// Falls back to a 1024×768 primary screen when none is reported. The stored rectangle is fitted to
// the screens before it is applied. The first-paint pool is made before the window shows, so the
// first paint runs under it.
void CMainFrame::LoadPlacement() {
    const std::vector<RECT> screens = screenRects();
    const RECT primary = screens.empty() ? RECT{0, 0, 1024, 768} : screens.front();
    kfm::shell::WindowPlacementValues current;
    current.normal = toRect(normalGeometry());
    const auto placement = kfm::shell::ReadWindowPlacement(kPlacementSection, kPlacementName,
                                                           primary.right - primary.left,
                                                           primary.bottom - primary.top, current);
    const RECT normal = kfm::shell::FitRectToScreens(placement.normal, screens);
    setGeometry(toQRect(normal));
    firstPaintPool_ = std::make_unique<FirstPaintPool>(*this);
    if (kfm::shell::ShowAsFor(placement.showCommand) == kfm::shell::ShowAs::Maximized)
        showMaximized();
    else
        showNormal();
}

// When the window is maximized, normalGeometry gives the restored rectangle, so a later load can
// still size the window when it shows normally.
void CMainFrame::SavePlacement() {
    kfm::shell::WindowPlacementValues placement;
    placement.showCommand =
        isMaximized() ? kfm::shell::SW_SHOWMAXIMIZED : kfm::shell::SW_SHOWNORMAL;
    placement.normal = toRect(isMaximized() ? normalGeometry() : geometry());
    kfm::shell::WriteWindowPlacement(kPlacementSection, kPlacementName, placement);
}

// The layout, bar state and placement are written even if the base close then refuses. Outside
// edit files are deleted only when the close goes ahead.
bool CMainFrame::OnClose() {
    if (g_bPreviewPlaying)
        Router().Execute(ID_STOP_PREVIEW);
    panes_->SaveLayout();
    WriteRegInt(kSettings, "ToolbarsVersion", 1);
    SaveBarState(this, kBarStateSection);
    SavePlacement();
    if (!CFrameWnd::OnClose())
        return false;
    extEdits_->DeleteExternalEditFiles();
    return true;
}

// Adds the saved document's path to the recent-file list and updates the caption.
void CMainFrame::OnDocumentSaved() {
    if (const CDocument* document = GetActiveDocument())
        app_.AddToRecentFileList(document->GetPathName());
    OnUpdateFrameTitle();
}

// While progress is active, menu and button status tips are swallowed, so they never replace the
// progress display.
bool CMainFrame::event(QEvent* event) {
    // Prompts of menus and buttons never overwrite a progress display.
    if (event->type() == QEvent::StatusTip && status_ && status_->ProgressActive())
        return true;
    if (event->type() == QEvent::UpdateRequest) {
        // The paint pass of the window's widgets, those updated and those repainted at once.
        const PaintPassPool oneThread;
        // The PaintPassPool above lives only for this base call, which covers the whole paint
        // pass.
        return CFrameWnd::event(event);
    }
    return CFrameWnd::event(event);
}

// The undo text is cut at its first tab, so "Undo Move\tCtrl+Z" becomes "Undo Move". With no tab,
// find returns npos and the whole text is used. The text is converted from code page 1252.
void CMainFrame::OnInitMenuPopup(QMenu* menu, int index) {
    const std::string undo = TheUndoHistory().GetUndoMenuText();
    Router().Action(ID_EDIT_UNDO)->setText(FromCodePage1252(undo.substr(0, undo.find('\t'))));
    if (index == kPluginMenuIndex)
        plugins_->FillPluginMenu(menu);
    // Their programs are looked up while the user reads the menu; the items follow at once.
    const QList<QAction*> items = menu->actions();
    // A lookup starts only for a menu that holds the Edit Object or browser-preview action.
    if (items.contains(Router().Action(ID_FRAME_EDIT_OBJECT)))
        desktopTools_->LookUp(kfm::extedit::DesktopTool::BitmapEditor);
    if (items.contains(Router().Action(ID_VIEW_BROWSER_IE)))
        desktopTools_->LookUp(kfm::extedit::DesktopTool::Browsers);
}

int CMainFrame::RunPlugin(const std::string& path) {
    return plugins_->RunPlugin(path);
}

void CMainFrame::OnPluginCommand(UINT id) {
    plugins_->OnPluginCommand(id);
}

void CMainFrame::RunHostFilter(UINT id) {
    plugins_->RunHostFilter(id);
}

// Checks plugins_ before use, because the destructor also calls this.
void CMainFrame::ReleasePluginHost() {
    if (plugins_)
        plugins_->ReleasePluginHost();
}

QWidget* CMainFrame::GetPaneView(int n) const {
    return panes_ ? panes_->GetPaneView(n) : nullptr;
}

// While start-up runs, resizes are passed to the base only and the panes are not told.
void CMainFrame::resizeEvent(QResizeEvent* event) {
    CFrameWnd::resizeEvent(event);
    if (!g_bStartingUp)
        panes_->OnFrameResized();
}

// Esc runs the preview toggle only while a preview plays. The key still goes to the base handler
// afterwards.
void CMainFrame::keyPressEvent(QKeyEvent* event) {
    // Esc ends the animation preview.
    if (event->key() == Qt::Key_Escape && g_bPreviewPlaying)
        Router().Execute(ID_VIEW_PREVIEW);
    CFrameWnd::keyPressEvent(event);
}

} // namespace kfm::ui
