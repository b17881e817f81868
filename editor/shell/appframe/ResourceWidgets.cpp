/*
 * Builds Qt menus, toolbars and keyboard shortcuts from scripts read out of the language library,
 * parsing each with the shell's script parsers. Every menu item, toolbar button and shortcut is
 * bound to the QAction the router returns for its id, so texts and shortcuts set here land on that
 * action. Each menu and submenu asks the router to update its items just before it opens. Texts
 * pass through the code page 1252 conversion, and a missing or unparsable script makes a loader
 * return false or null.
 */
#include "ResourceWidgets.h"

#include "CommandRouter.h"
#include "ResourceAccess.h"
#include "ResourceScripts.h"
#include "resources/ResourceTable.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QToolBar>
#include <QWidget>

#include <map>

namespace kfm::ui {

namespace {

// Side in pixels of each square toolbar picture; picture n starts at x = 16 * n in the bitmap.
constexpr int kButtonSize = 16;

// Raw resource bytes as a string for the script parsers; a missing resource gives an empty script.
std::string scriptOf(UINT type, UINT id) {
    const QByteArray data = ResourceData(type, id);
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

// Gives the command action its texts: the menu text (without the shortcut part after a tab),
// the status prompt and the tool tip.
void describe(QAction* action, UINT id, const std::string& menuText) {
    // Toolbar buttons pass no menu text, so their action's text is left alone. "&Open\tCtrl+O"
    // becomes "&Open"; with no tab, find gives npos and the whole text is kept.
    if (!menuText.empty())
        action->setText(FromCodePage1252(menuText.substr(0, menuText.find('\t'))));
    const CommandTexts texts = CommandDescription(id);
    // An action that is described more than once, from a menu and a toolbar, keeps a status tip
    // that was already set.
    if (action->statusTip().isEmpty())
        action->setStatusTip(texts.prompt);
    if (!texts.toolTip.isEmpty())
        action->setToolTip(texts.toolTip);
}

// Recursive, so popups nest to any depth, each filled from its own children.
void fillMenu(QMenu* menu, const std::vector<kfm::shell::MenuEntry>& entries,
              CommandRouter& router) {
    using Kind = kfm::shell::MenuEntry::Kind;
    for (const auto& entry : entries) {
        switch (entry.kind) {
        case Kind::Separator:
            menu->addSeparator();
            break;
        case Kind::Popup: {
            QMenu* sub = menu->addMenu(FromCodePage1252(entry.text));
            // Every submenu updates itself as it opens, whatever its depth; the router is the
            // connection's context, so the connection ends with the router.
            QObject::connect(sub, &QMenu::aboutToShow, &router,
                             [sub, &router] { router.UpdateMenu(sub); });
            fillMenu(sub, entry.children, router);
            break;
        }
        case Kind::Item: {
            QAction* action = router.Action(entry.id);
            describe(action, entry.id, entry.text);
            menu->addAction(action);
            break;
        }
        }
    }
}

} // namespace

// Only popup entries at the top level become menus; a top-level item or separator is skipped. An
// empty or unparsable script gives false.
bool LoadMenuBar(QMenuBar* bar, UINT menuId, CommandRouter& router) {
    const auto entries = kfm::shell::ParseMenuScript(scriptOf(RT_MENU, menuId));
    if (!entries || entries->empty())
        return false;
    for (const auto& top : *entries) {
        if (top.kind != kfm::shell::MenuEntry::Kind::Popup)
            continue;
        QMenu* menu = bar->addMenu(FromCodePage1252(top.text));
        QObject::connect(menu, &QMenu::aboutToShow, &router,
                         [menu, &router] { router.UpdateMenu(menu); });
        fillMenu(menu, top.children, router);
    }
    return true;
}

std::unique_ptr<QMenu> LoadCommandMenu(UINT menuId, int index, CommandRouter& router,
                                       QWidget* parent) {
    const auto entries = kfm::shell::ParseMenuScript(scriptOf(RT_MENU, menuId));
    // index counts every top-level entry, separators and items included: in [Popup, Separator,
    // Popup], index 2 is the second popup and index 1 gives null.
    if (!entries || index < 0 || index >= static_cast<int>(entries->size()))
        return nullptr;
    const kfm::shell::MenuEntry& popup = (*entries)[static_cast<std::size_t>(index)];
    if (popup.kind != kfm::shell::MenuEntry::Kind::Popup)
        return nullptr;
    auto menu = std::make_unique<QMenu>(FromCodePage1252(popup.text), parent);
    fillMenu(menu.get(), popup.children, router);
    QMenu* raw = menu.get();
    QObject::connect(raw, &QMenu::aboutToShow, &router, [raw, &router] { router.UpdateMenu(raw); });
    return menu;
}

// Unlike the menu bar, an empty button list still succeeds.
bool LoadToolBar(QToolBar* bar, UINT toolbarId, CommandRouter& router) {
    const auto buttons = kfm::shell::ParseToolbarScript(scriptOf(RT_TOOLBAR, toolbarId));
    if (!buttons)
        return false;
    QImage strip;
    const QByteArray bitmap = ResourceData(RT_BITMAP, toolbarId);
    // Without the bitmap, strip stays null and the buttons get no icons.
    if (!bitmap.isEmpty())
        strip.loadFromData(bitmap, "PNG");
    bar->setIconSize(QSize(kButtonSize, kButtonSize));
    for (const auto& button : *buttons) {
        // Id 0 marks a separator.
        if (button.id == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* action = router.Action(button.id);
        describe(action, button.id, {});
        // Example: image 3 gives the cell from x 48 to 63.
        const QRect cell(button.image * kButtonSize, 0, kButtonSize, kButtonSize);
        // A cell past the strip's edge gives no icon rather than a clipped one.
        if (!strip.isNull() && strip.rect().contains(cell))
            action->setIcon(QIcon(QPixmap::fromImage(strip.copy(cell))));
        // An action that no menu named would show as a blank button; its tool tip text becomes its
        // text.
        if (action->text().isEmpty())
            action->setText(CommandToolTip(button.id));
        bar->addAction(action);
    }
    return true;
}

bool LoadAccelerators(UINT tableId, CommandRouter& router, QWidget* window) {
    const auto table = kfm::shell::ParseAcceleratorScript(scriptOf(RT_ACCELERATOR, tableId));
    if (!table)
        return false;
    // Keys are grouped by command so that setShortcuts receives all of them at once, since a call
    // per accelerator would keep only the last. A key text that QKeySequence cannot read gives an
    // empty sequence, which is dropped.
    std::map<UINT, QList<QKeySequence>> keys;
    for (const auto& accelerator : *table) {
        const QKeySequence sequence(QString::fromStdString(accelerator.keys),
                                    QKeySequence::PortableText);
        if (!sequence.isEmpty())
            keys[accelerator.id].append(sequence);
    }
    for (const auto& [id, sequences] : keys) {
        QAction* action = router.Action(id);
        action->setShortcuts(sequences);
        // A shortcut only fires for an action that some visible widget of the active window
        // carries; a command of no menu or toolbar (F1, Shift+F1) has none but the window.
        if (window)
            window->addAction(action);
    }
    return true;
}

} // namespace kfm::ui
