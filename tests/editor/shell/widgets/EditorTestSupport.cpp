/*
 * Runs the editor inside the test process: a global test environment is registered at start-up,
 * and EditorFixture owns one CFlimmerApp between Start and Stop while the desktop's program
 * lookups point at an empty folder. The free helpers drive the menu bar with real mouse clicks and
 * answer modal dialogs. Dialog answers work by arming a polling timer before the call that opens
 * the dialog, because that call blocks in the dialog's own event loop; the timer fires inside that
 * loop, takes the active modal widget and runs the answer. AnswerFileDialog and AnswerMessageBox
 * wrap AnswerNextDialog with a type check and a standard answer.
 */
#include "EditorTestSupport.h"

#include "WidgetApplication.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace kfm::test {

namespace {

// Registered during static initialisation, before any test runs; gtest takes ownership of the
// environment object.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new WidgetApplication);

} // namespace

EditorFixture::EmptyDesktop::EmptyDesktop(const std::string& folder) {
    std::filesystem::create_directories(folder);
    // The user's data folder stays: the install switches' tests choose it themselves.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "BROWSER"}) {
        // A variable that was unset is saved as a null QByteArray, which the destructor uses to
        // unset it again rather than set it empty.
        saved_.emplace_back(name, qgetenv(name));
        qputenv(name, QByteArray::fromStdString(folder));
    }
    qunsetenv("BROWSER");
}

EditorFixture::EmptyDesktop::~EmptyDesktop() {
    for (const auto& [name, value] : saved_) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}

EditorFixture::EditorFixture() : app_(std::make_unique<CFlimmerApp>()) {}

EditorFixture::~EditorFixture() {
    Stop();
}

bool EditorFixture::Start(const std::vector<std::string>& arguments) {
    // Cleared before InitInstance, so even a start that fails gets ExitInstance in Stop.
    stopped_ = false;
    const bool started = app_->InitInstance(arguments);
    if (started) {
        // Shortcuts and key events reach only the active window.
        QApplication::setActiveWindow(&Frame());
        Idle();
    }
    return started;
}

void EditorFixture::Stop() {
    if (stopped_)
        return;
    stopped_ = true;
    if (app_->MainFrame() && app_->MainFrame()->isVisible())
        app_->MainFrame()->close();
    app_->ExitInstance();
    // The application object is destroyed here, so App and Frame must not be used until Restart
    // makes a new one; a second Stop returns at once.
    app_.reset();
    QApplication::processEvents();
}

bool EditorFixture::Restart(const std::vector<std::string>& arguments) {
    Stop();
    // registry_ and desktop_ outlive the app object, so the new instance reads the same settings.
    app_ = std::make_unique<CFlimmerApp>();
    return Start(arguments);
}

void EditorFixture::ShowAt(int width, int height) {
    Frame().showNormal();
    Frame().setGeometry(20, 20, width, height);
    Idle();
}

void EditorFixture::Idle() {
    Frame().Router().RequestIdleUpdate();
    // qWait runs the event loop, so a timer-driven idle update gets its turn; processEvents then
    // handles what it posted.
    QTest::qWait(5);
    QApplication::processEvents();
}

void EditorFixture::Keys(const QKeySequence& keys) {
    // Shortcuts reach the active window; offscreen, closing a dialog activates none.
    QApplication::setActiveWindow(&Frame());
    QTest::keySequence(&Frame(), keys);
    Idle();
}

namespace {

// text() returns a copy, so remove('&') strips the mnemonic markers without changing the action;
// the first visible match wins.
QAction* findAction(const QList<QAction*>& actions, const QString& text) {
    for (QAction* action : actions)
        if (action->isVisible() && action->text().remove('&') == text)
            return action;
    return nullptr;
}

} // namespace

bool ClickMenu(kfm::ui::CMainFrame& frame, const QStringList& path) {
    QMenuBar* bar = frame.menuBar();
    QAction* action = findAction(bar->actions(), path.front());
    if (!action)
        return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(action).center());
    for (qsizetype i = 1; i < path.size(); ++i) {
        QMenu* menu = action->menu();
        // Waits up to kHangMilliseconds for the menu to show; a menu that never opens gives false
        // rather than a click into nothing.
        if (!menu || !QTest::qWaitFor([menu] { return menu->isVisible(); }, kHangMilliseconds))
            return false;
        action = findAction(menu->actions(), path[i]);
        if (!action)
            return false;
        // Hovering first makes the item the active one, as a user's pointer would.
        QTest::mouseMove(menu, menu->actionGeometry(action).center());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }
    QApplication::processEvents();
    return true;
}

void AnswerNextDialog(std::function<void(QWidget*)> answer) {
    auto* timer = new QTimer;
    // Shared because the lambda holds a copy; it counts the ticks without a dialog.
    auto waited = std::make_shared<int>(0);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, answer] {
        QWidget* dialog = QApplication::activeModalWidget();
        // Polls every 20 ms and gives up after kHangMilliseconds / 20 empty ticks: with 2000 ms
        // that is 100 ticks.
        if (!dialog && ++*waited < kHangMilliseconds / 20)
            return;
        // Stopped before the answer runs, so the answer runs once even when it arms another answer
        // or opens a nested loop.
        timer->stop();
        timer->deleteLater();
        if (!dialog) {
            ADD_FAILURE() << "no dialog came";
            return;
        }
        answer(dialog);
    });
    timer->start();
}

void AnswerFileDialog(const QString& path, std::function<void()> next) {
    AnswerNextDialog([path, next](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (!files) {
            ADD_FAILURE() << "not a file dialog";
            dialog->close();
            return;
        }
        // Found by object name, so this works only with Qt's own widget-based file dialog.
        auto* name = files->findChild<QLineEdit*>("fileNameEdit");
        if (!name) {
            ADD_FAILURE() << "no name field";
            files->reject();
            return;
        }
        name->setText(path);
        // Runs before Return because pressing it may open a follow-up dialog whose answer must
        // already be armed.
        if (next)
            next();
        QTest::keyClick(name, Qt::Key_Return);
    });
}

void AnswerMessageBox(const QString& buttonText, std::function<void(const QMessageBox&)> check) {
    AnswerNextDialog([buttonText, check](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (!box) {
            ADD_FAILURE() << "not a message box";
            dialog->close();
            return;
        }
        if (check)
            check(*box);
        for (QAbstractButton* button : box->buttons())
            if (button->text().remove('&') == buttonText) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no button " << buttonText.toStdString();
        // Rejecting ends the modal loop, so a missing button fails the test instead of hanging it.
        box->reject();
    });
}

std::string ArtifactsFolder() {
    std::filesystem::create_directories(KFM_TEST_ARTIFACTS_DIR);
    return KFM_TEST_ARTIFACTS_DIR;
}

} // namespace kfm::test
