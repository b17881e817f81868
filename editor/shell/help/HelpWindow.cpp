#include "HelpWindow.h"

#include "CommandRouter.h"
#include "HelpContexts.h"
#include "ResourceAccess.h"
#include "framework/ResourceDialog.h"
#include "resources/ResourceLibrary.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWhatsThis>

namespace kfm::ui {

namespace {

// Held as a widget: the key filter still compares it while the window is being destroyed, when
// it is no longer a HelpWindow.
QPointer<QWidget> g_helpWindow;

std::string modulePath(HMODULE module) {
    char path[4096];
    const DWORD length = GetModuleFileNameA(module, path, sizeof path);
    return length ? std::string(path, length) : std::string();
}

std::map<unsigned, std::string> readContextMap(const std::string& folder) {
    QFile file(QString::fromStdString(folder + kfm::shell::kHelpContextMap));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return kfm::shell::ParseHelpContextMap(file.readAll().toStdString());
}

// Along the main window's right edge: 700 pixels in from its right, 4 below its top, 696 wide
// and 7 less than its height.
void placeBeside(QWidget* help, const QWidget* mainWindow) {
    if (!mainWindow)
        return;
    const QRect main = mainWindow->frameGeometry();
    help->setGeometry(main.right() + 1 - 700, main.top() + 4, 696, main.height() - 7);
}

constexpr const char* kHelpContextProperty = "kfmHelpContext";

// The help of the program's windows: F1 and Shift+F1 outside the main window (whose keys are
// its commands), and the clicks of the "What's This?" mode anywhere but in the help itself.
class HelpKeyFilter : public QObject {
public:
    explicit HelpKeyFilter(QWidget* mainWindow) : QObject(qApp), mainWindow_(mainWindow) {}
    void SetMainWindow(QWidget* mainWindow) { mainWindow_ = mainWindow; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Every event of the program passes here: the others are let through at once.
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::QueryWhatsThis && type != QEvent::WhatsThis)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !mainWindow_ || widget->window() == g_helpWindow)
            return false;
        switch (type) {
        case QEvent::KeyPress:
            return helpKey(widget, *static_cast<QKeyEvent*>(event));
        case QEvent::QueryWhatsThis:
            // Every control has help: the mode's cursor shows it can be clicked.
            event->accept();
            return true;
        case QEvent::WhatsThis:
            WinHelp(mainWindow_,
                    WhatsThisContextOf(widget, static_cast<QHelpEvent*>(event)->pos()));
            // Taken here, so the parents are not asked as well; the mode ends once the click
            // is over.
            event->accept();
            QTimer::singleShot(0, qApp, [] {
                if (QWhatsThis::inWhatsThisMode())
                    QWhatsThis::leaveWhatsThisMode();
            });
            return true;
        default:
            return false;
        }
    }

private:
    bool helpKey(QWidget* widget, const QKeyEvent& key) {
        if (key.key() != Qt::Key_F1 || widget->window() == mainWindow_)
            return false;
        if (key.modifiers() == Qt::NoModifier) {
            WinHelp(mainWindow_, HelpContextOf(widget));
            return true;
        }
        if (key.modifiers() == Qt::ShiftModifier) {
            QWhatsThis::enterWhatsThisMode();
            return true;
        }
        return false;
    }

    QPointer<QWidget> mainWindow_;
};

} // namespace

HelpWindow::HelpWindow() : QTextBrowser(nullptr) {
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    // The help never keeps the program running once the main window is closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setObjectName(QStringLiteral("HelpWindow"));
    setOpenExternalLinks(true);
}

HelpWindow* HelpWindow::Instance() {
    return qobject_cast<HelpWindow*>(g_helpWindow.data());
}

HelpWindow* HelpWindow::ShowContext(QWidget* mainWindow, const std::string& folder,
                                    unsigned context) {
    HelpWindow* help = Instance();
    if (!help) {
        help = new HelpWindow;
        g_helpWindow = help;
        if (mainWindow)
            QObject::connect(mainWindow, &QObject::destroyed, help, &QWidget::close);
    }
    const std::string page = kfm::shell::HelpPageFor(readContextMap(folder), context);
    const QString path = QString::fromStdString(folder + page);
    const QString shown = QFileInfo::exists(path)
                              ? path
                              : QString::fromStdString(folder + kfm::shell::kHelpContentsPage);
    help->setSource(QUrl::fromLocalFile(shown));
    help->setWindowTitle(help->documentTitle());
    placeBeside(help, mainWindow);
    help->show();
    return help;
}

QString HelpWindow::CurrentPage() const {
    return QFileInfo(source().toLocalFile()).fileName();
}

std::string ProgramHelpFolder() {
    return kfm::shell::HelpFolder(modulePath(nullptr), modulePath(GetResourceHandle()));
}

HelpWindow* WinHelp(QWidget* mainWindow, unsigned context) {
    return HelpWindow::ShowContext(mainWindow, ProgramHelpFolder(), context & 0xffff);
}

void SetHelpContext(QWidget* widget, unsigned context) {
    if (widget)
        widget->setProperty(kHelpContextProperty, context);
}

unsigned HelpContextOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto* dialog = qobject_cast<const ResourceDialog*>(w))
            return dialog->kit().templateId();
        if (const auto* page = qobject_cast<const ResourcePage*>(w))
            return page->kit().templateId();
        if (const QVariant context = w->property(kHelpContextProperty); context.isValid())
            return context.toUInt();
    }
    return kMainWindowHelpContext;
}

unsigned WhatsThisContextOf(const QWidget* widget, const QPoint& pos) {
    const QAction* action = nullptr;
    if (const auto* button = qobject_cast<const QToolButton*>(widget))
        action = button->defaultAction();
    else if (const auto* menu = qobject_cast<const QMenu*>(widget))
        action = menu->actionAt(pos);
    if (const UINT command = CommandRouter::IdOf(action))
        return command;
    return HelpContextOf(widget);
}

void InstallHelpKey(QWidget* mainWindow) {
    // One filter for the application; a new main window takes it over.
    static QPointer<HelpKeyFilter> filter;
    if (filter) {
        filter->SetMainWindow(mainWindow);
        return;
    }
    if (!qApp)
        return;
    filter = new HelpKeyFilter(mainWindow);
    qApp->installEventFilter(filter);
}

} // namespace kfm::ui
