/*
 * Routes the model's shell requests to the editor's Qt windows: message boxes, main-window
 * messages, Esc polling, the wait cursor, the document's modified flag, view refreshes and the
 * file dialog. Message-box flags in the Win32 MB_ layout become a QMessageBox by their button
 * nibble, icon nibble and default-button flag, and the pressed button is mapped back to an ID
 * result. Each window request goes through frame(), which may be null; it then does nothing or
 * returns 0.
 */
#include "EditorShellServices.h"

#include "EscapeMonitor.h"
#include "FileDialog.h"
#include "FlimmerApp.h"
#include "GIFAnimDoc.h"
#include "Kfm5ResourceIds.h"
#include "MainFrame.h"
#include "ResourceAccess.h"
#include "sheet/GIFSheet.h"
#include "shell/Process.h"
#include "views/AnimationView.h"
#include "views/MainPanes.h"

#include <QApplication>
#include <QMessageBox>

namespace kfm::ui {

namespace {

// The low nibble picks the button set and the next nibble the icon, as in the Win32 MB_ flags.
constexpr UINT kButtonMask = 0x0F;
constexpr UINT kIconMask = 0xF0;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Nibble values 1 to 5 are OK/Cancel, Abort/Retry/Ignore, Yes/No/Cancel, Yes/No and Retry/Cancel;
// 0 and any other value give OK alone.
QMessageBox::StandardButtons buttonsOf(UINT flags) {
    switch (flags & kButtonMask) {
    case 1:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case 2:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case 3:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case 4:
        return QMessageBox::Yes | QMessageBox::No;
    case 5:
        return QMessageBox::Retry | QMessageBox::Cancel;
    default:
        return QMessageBox::Ok;
    }
}

QMessageBox::Icon iconOf(UINT flags) {
    switch (flags & kIconMask) {
    case 0x10:
        return QMessageBox::Critical;
    case 0x20:
        return QMessageBox::Question;
    case 0x30:
        return QMessageBox::Warning;
    case 0x40:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The default button of the flags: the first, or the second with MB_DEFBUTTON2_. The standard
// buttons' values ascend in the order the boxes show them (Yes before No, Ok before Cancel).
QMessageBox::StandardButton defaultButtonOf(UINT flags) {
    const int wanted = (flags & MB_DEFBUTTON2_) ? 1 : 0;
    int seen = 0;
    const auto buttons = static_cast<unsigned>(buttonsOf(flags).toInt());
    // Example: Yes/No with MB_DEFBUTTON2_ wants index 1; the walk counts Yes as 0 and returns No.
    // seen grows only on set bits, because the && stops before it otherwise. With OK alone and
    // MB_DEFBUTTON2_ there is no second button, the unsigned bit shifts out to 0, and NoButton is
    // returned.
    for (unsigned bit = 1; bit != 0; bit <<= 1)
        if ((buttons & bit) && seen++ == wanted)
            return static_cast<QMessageBox::StandardButton>(bit);
    return QMessageBox::NoButton;
}

} // namespace

int MessageBoxResult(int button) {
    switch (button) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Abort:
        return IDABORT;
    case QMessageBox::Retry:
        return IDRETRY;
    case QMessageBox::Ignore:
        return IDIGNORE;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        // Cancel and any button without its own case give IDCANCEL.
        return IDCANCEL;
    }
}

CMainFrame* EditorShellServices::frame() const {
    return app_.MainFrame();
}

std::string EditorShellServices::loadString(UINT id) {
    return ResourceText(id);
}

EditorShellServices::EditorShellServices(CFlimmerApp& app) : app_(app) {
    // The handler captures this, so the destructor removes it before the object goes. The owner
    // window it is given is ignored; every box is parented to the main frame.
    kfm::shell::setMessageBoxHandler(
        [this](HWND, const std::string& text, const std::string& caption, UINT flags) {
            // The platform's texts are in the system's code page, UTF-8.
            return showBox(QString::fromStdString(text), QString::fromStdString(caption), flags);
        });
}

EditorShellServices::~EditorShellServices() {
    kfm::shell::setMessageBoxHandler(nullptr);
}

int EditorShellServices::showBox(const QString& text, const QString& caption, UINT flags) {
    // With no main frame the parent is null and the box has no owner window.
    QMessageBox box(iconOf(flags), caption, text, buttonsOf(flags), frame());
    box.setDefaultButton(defaultButtonOf(flags));
    return MessageBoxResult(box.exec());
}

int EditorShellServices::messageBox(const std::string& text, UINT flags) {
    // Model texts are converted from code page 1252; the caption is always the application title.
    return showBox(FromCodePage1252(text), ResourceString(kfm5res::AFX_IDS_APP_TITLE), flags);
}

bool EditorShellServices::hasMainWindow() {
    return frame() != nullptr;
}

LRESULT EditorShellServices::sendToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) {
    return frame() ? SendMessageTo(frame(), message, wParam, lParam) : 0;
}

bool EditorShellServices::escapePressed() {
    return TheEscapeMonitor().Poll();
}

void EditorShellServices::operationBegins() {
    TheEscapeMonitor().OperationBegins();
}

void EditorShellServices::setWaitCursor(bool wait) {
    // Qt stacks override cursors, so each setWaitCursor(true) needs a matching false to restore
    // the cursor.
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool EditorShellServices::hasActiveDocument() {
    return app_.Document() != nullptr;
}

void EditorShellServices::setDocumentModified(bool modified) {
    if (app_.Document())
        app_.Document()->SetModifiedFlag(modified ? TRUE : FALSE);
}

void EditorShellServices::refreshStripView() {
    if (CMainFrame* f = frame())
        if (CAnimationView* strip = f->Panes().Strip())
            strip->RefreshItems();
}

void EditorShellServices::redrawViews(int canvas, int strip) {
    if (CMainFrame* f = frame())
        f->Panes().RedrawViews(canvas != 0, strip != 0);
}

void EditorShellServices::updateAnimationPage() {
    if (CMainFrame* f = frame())
        if (CGIFSheet* sheet = f->Panes().Sheet())
            sheet->UpdateAnimationPage();
}

void EditorShellServices::updateOptimizeState() {
    if (CMainFrame* f = frame())
        if (CGIFSheet* sheet = f->Panes().Sheet())
            sheet->UpdateOptimizeState();
}

void EditorShellServices::updateAllViews() {
    if (CMainFrame* f = frame())
        f->Router().RequestIdleUpdate();
}

void EditorShellServices::refreshViews(BOOL invalidate, BOOL) {
    CMainFrame* f = frame();
    if (!f)
        return;
    // Only invalidate asks for a repaint; the second flag is unused, and the idle update is
    // requested either way.
    if (invalidate)
        f->update();
    f->Router().RequestIdleUpdate();
}

int EditorShellServices::doFileDialog(FileDialogRequest& request) {
    return DoFileDialog(frame(), request);
}

} // namespace kfm::ui
