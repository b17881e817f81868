#pragma once
// The editor's main window: menus, the three toolbars (their layout kept between runs), the
// status bar with the frame counter and the progress display, the panes (frame strip and
// canvas in their splitters), the caption and the placement.
// It routes every command id to one of its handler classes (file, edit, frame, view, tools)
// and keeps none of the commands' work itself.

#include <QIcon>
#include <QToolBar>

class QMenu;

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommandRules.h"
#include "FrameWindow.h"
#include "StatusPanel.h"

class CFlimmerApp;

namespace kfm::extedit {
enum class DesktopTool : int;
class DesktopTools;
class ExternalEdits;
} // namespace kfm::extedit

namespace kfm::ui {

class CommandHandler;
class FirstPaintPool;
class MainPanes;
class PluginCommands;

class CMainFrame : public CFrameWnd {
public:
    // The toolbars in creation order: standard (resource 100), animation (103), frames (104).
    enum Bar { Standard, Animation, Frames, BarCount };

    explicit CMainFrame(CFlimmerApp& app);
    ~CMainFrame() override;

    // Builds the furniture from the resources; false when a menu, toolbar or the accelerators
    // cannot be loaded.
    bool OnCreate();

    // The placement under "Windows\Main" (shows the window), and its saving.
    void LoadPlacement();
    void SavePlacement();

    QToolBar* ToolBar(Bar bar) const { return bars_[bar]; }
    // The panes: 1 the property sheet, 2 the frame strip, 3 the canvas; null when the pane does
    // not exist.
    QWidget* GetPaneView(int n) const;
    MainPanes& Panes() { return *panes_; }
    // Frames handed to the outside bitmap editor.
    kfm::extedit::ExternalEdits& ExtEdits() { return *extEdits_; }
    StatusPanel& Status() { return *status_; }
    // Puts the icon of the program a stored entry names (as it is run) on a button of the
    // standard toolbar (counted without separators); without a program, or an icon of it, the
    // button shows its own icon.
    void UpdateExternalToolIcons(const std::string& programPath, int buttonIndex);
    // The desktop's choices of the bitmap editor and the browsers, looked up when a command
    // first needs them (DesktopToolSearch.h), waited for.
    void WaitForDesktopTool(kfm::extedit::DesktopTool tool);
    // A lookup of the tool may still fill its settings: its commands stay enabled meanwhile.
    bool DesktopToolPending(kfm::extedit::DesktopTool tool) const;
    // Waits for lookups under way, whose findings are saved with the settings; starts none.
    void FinishDesktopTools();
    // The preferences changed the programs: the desktop's are looked up again (without
    // waiting) where the settings ask for them, and the buttons show the programs' icons.
    void OnProgramsChanged();
    // The state the command rules look at; taken once for all the commands that one update of
    // the router asks about.
    kfm::shell::UiState UiSnapshot() const;

    // The in-place label edit of the frame strip (most commands are disabled meanwhile).
    bool labelEditing = false;

    // A top-level menu opens: the undo item names its step; menu 6, the plug-in menu, is filled
    // the first time (PluginCommands.h); a menu with Edit Object or the browser previews starts
    // the lookup of their programs.
    void OnInitMenuPopup(QMenu* menu, int index);
    // Plug-ins and outside filters (PluginCommands.h).
    int RunPlugin(const std::string& path);
    void OnPluginCommand(UINT id);
    void RunHostFilter(UINT id);
    // After the preferences closed: the plug-in menu is built again at its next opening.
    void ReleasePluginHost();

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool OnClose() override;
    void OnDocumentSaved() override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createToolBars();
    void dockToolBarsInOneRow();
    void updateIndicators();
    kfm::shell::UiState takeUiSnapshot() const;

    CFlimmerApp& app_;
    std::array<QToolBar*, BarCount> bars_{};
    std::unique_ptr<StatusPanel> status_;
    std::vector<std::unique_ptr<CommandHandler>> handlers_;
    PluginCommands* plugins_ = nullptr;
    std::unique_ptr<MainPanes> panes_;
    std::unique_ptr<kfm::extedit::ExternalEdits> extEdits_;
    std::unique_ptr<kfm::extedit::DesktopTools> desktopTools_;
    // Holds Qt's thread pool to one thread while the window paints for the first time.
    std::unique_ptr<FirstPaintPool> firstPaintPool_;
    // While the router updates commands (see CommandRouter::updatesBeginning): how many such
    // updates run, and the state taken for them.
    int updatesRunning_ = 0;
    mutable std::optional<kfm::shell::UiState> updatesSnapshot_;
    // The toolbar's own icons of the buttons that have shown a program's icon, by button.
    std::map<int, QIcon> ownIcons_;
    QAction* standardButton(int buttonIndex) const;
    // The settings took the desktop's choices: the editor's icon and the commands' states follow.
    void desktopToolsFound();
};

} // namespace kfm::ui
