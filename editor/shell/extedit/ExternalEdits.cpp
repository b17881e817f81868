/*
 * Runs outside edits of frame pictures. StartExtEditSession writes a frame's image to a BMP in a
 * private temporary folder, starts the configured editor on it, and records the session in the
 * animation data's tempFiles list, where every lookup goes by frame id. A QFileSystemWatcher on
 * the folder and the files posts timer message kExtEditTimerId to the main window.
 * CheckExtEditFiles compares last-write times, asks the user, and through takeChanges replaces the
 * frame's image inside one undo step. OnEndExtEditSession and DeleteExternalEditFiles remove the
 * files.
 */
#include "ExternalEdits.h"

#include "AnimationData.h"
#include "AppSettings.h"
#include "EdgeLocks.h"
#include "Kfm5ResourceIds.h"
#include "MessageTarget.h"
#include "ResourceAccess.h"
#include "TempFileName.h"
#include "UndoHistory.h"
#include "registry/RegistryHelpers.h"
#include "shell/Process.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>
#include <system_error>

namespace kfm::extedit {

namespace {

constexpr std::int32_t kFormatBmp = 40;

namespace fs = std::filesystem;

// Null while no animation data exists; every caller treats that as having no edits.
std::vector<std::unique_ptr<::CExtEditSession>>* sessionList() {
    return g_pAnimationData ? &g_pAnimationData->tempFiles : nullptr;
}

// Replaces the extension only when the last dot lies after the last slash, e.g. "kfm1.tmp" becomes
// "kfm1.bmp" but "d.x/kfm1" becomes "d.x/kfm1.bmp".
std::string withExtension(const std::string& path, const char* extension) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? path.substr(0, dot)
                                 : path;
    return stem + extension;
}

// Errors are collected and ignored and an empty path is skipped, so cleaning up a half-made edit
// does not throw.
void removeFile(const std::string& path) {
    std::error_code error;
    if (!path.empty())
        fs::remove(path, error);
}

QString formatted(UINT id, const std::string& path) {
    QString text = QString::fromStdString(kfm::ui::ResourceText(id));
    return text.replace(QStringLiteral("%s"), QString::fromStdString(path));
}

// Only the last-write time decides success; the birth and read times are stored as QFileInfo
// reports them, which may be invalid on file systems that do not keep them.
bool noteTimes(CExtEditSession& session) {
    std::error_code error;
    const auto written = fs::last_write_time(session.filePath, error);
    if (error)
        return false;
    const QFileInfo info(QString::fromStdString(session.filePath));
    session.lastWriteTime = written;
    session.creationTime = info.birthTime();
    session.lastAccessTime = info.lastRead();
    return true;
}

// Gives the loaded picture the frame's transparency: its colour list, or for graded
// transparency a copy of its transparency image.
void copyTransparency(KpxHandle loaded, const CObjFrame& frame) {
    const KpxHandle image = frame.GetImage();
    // Without graded transparency the colour entries are copied; a null list sets a count of zero.
    if (!frame.softAlpha) {
        int count = 0;
        const KpxTransparentEntry* entries = KPXGetImageTransparentData(image, &count);
        KPXSetImageTransparent(loaded, entries, entries ? count : 0);
        return;
    }
    // The copy is deleted here only when the loaded picture refuses it.
    if (const KpxHandle ex = KPXGetImageTransparentImageEx(image))
        if (const KpxHandle copy = KPXCreateImageFrom(ex, 0))
            if (!KPXSetImageTransparentEx(loaded, copy))
                KPXDeleteImage(copy);
}

} // namespace

EditorProcess::~EditorProcess() {
    // Closing the pipes without ending the editor: it was started with forwarded channels, so
    // it writes nowhere we read, and it outlives this object.
    if (state() != QProcess::NotRunning)
        setProcessState(QProcess::NotRunning);
}

std::string CExtEditSession::TemporaryFile() const {
    return withExtension(filePath, ".tmp");
}

bool LaunchExternalEditor(QObject* owner, CExtEditSession& session, const std::string& editorPath,
                          const std::string& filePath) {
    const std::vector<std::string> parts = kfm::shell::programAndArguments(editorPath);
    // The program is resolved from the whole command line, while the arguments come from the split
    // parts after the first.
    const QString found = QString::fromStdString(kfm::shell::resolveProgram(editorPath));
    if (found.isEmpty())
        return false;
    QStringList arguments;
    for (std::size_t i = 1; i < parts.size(); ++i)
        arguments << QString::fromStdString(parts[i]);
    // The file goes last as a single argument, so a path containing blanks needs no quoting.
    arguments << QString::fromStdString(filePath);
    auto process = std::make_unique<EditorProcess>();
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    process->start(found, arguments);
    // Only the start itself is awaited (the exec, which succeeds or fails at once), never the
    // editor's work or its first idle moment.
    if (!process->waitForStarted(-1))
        return false;
    const int frameId = session.frameId;
    // The handler finds the session again by frame id because it may have ended or been replaced.
    // It frees only a process that has stopped, so a newer editor of the same frame is left alone,
    // and it uses deleteLater because the process is still emitting finished.
    QObject::connect(process.get(), &QProcess::finished, owner, [frameId] {
        if (const auto* list = sessionList())
            for (const auto& entry : *list)
                if (auto* s = static_cast<CExtEditSession*>(entry.get()); s->frameId == frameId)
                    if (s->process && s->process->state() == QProcess::NotRunning)
                        s->process.release()->deleteLater();
    });
    session.processId = process->processId();
    session.process = std::move(process);
    return true;
}

ExternalEdits::ExternalEdits(QWidget& mainWindow, Hooks hooks)
    : mainWindow_(mainWindow), hooks_(std::move(hooks)), notices_(MakeDialogNotices()) {}

ExternalEdits::~ExternalEdits() {
    DeleteExternalEditFiles();
}

std::vector<CExtEditSession*> ExternalEdits::Sessions() const {
    std::vector<CExtEditSession*> sessions;
    if (const auto* list = sessionList())
        for (const auto& entry : *list)
            sessions.push_back(static_cast<CExtEditSession*>(entry.get()));
    return sessions;
}

CExtEditSession* ExternalEdits::Find(int frameId) const {
    for (CExtEditSession* session : Sessions())
        if (session->frameId == frameId)
            return session;
    return nullptr;
}

bool ExternalEdits::StartExtEditSession(KpxHandle image, int frameId, int frameNumber) {
    auto* list = sessionList();
    if (!list)
        return false;
    // Handing over a frame that is already being edited ends the old edit first, after an optional
    // question whose check box decides whether the question is asked next time.
    if (Find(frameId)) {
        const int showNextTime = ReadRegInt(kMsgEditorSection, "ShowNextTime", 1, 0, 0);
        if (showNextTime != 0) {
            const ExtEditNotices::Answer answer = notices_->AskBeforeRestart(&mainWindow_, true);
            WriteRegInt(kMsgEditorSection, "ShowNextTime", answer.checked ? 1 : 0);
            if (!answer.ok)
                return false;
        }
        // keepWatcher is 1 because a new edit of the same frame follows at once.
        OnEndExtEditSession(frameId, 1);
    }
    if (!image || frameId < 0)
        return false;
    auto session = std::make_unique<CExtEditSession>();
    session->frameId = frameId;
    session->frameNumber = frameNumber;
    session->editorPath = kfm::shell::g_AppSettings.EditorPath;
    // The reserved "kfmXXXXXX.tmp" stays on disk for the whole edit and holds the name; the
    // picture goes next to it with ".bmp" instead.
    const std::string temporary = reserveFile();
    session->filePath = temporary.empty() ? std::string() : withExtension(temporary, ".bmp");
    // A picture that cannot be written would start the editor on a missing file. Its file is
    // made first, only the owner's: the save keeps the mode of the file it replaces.
    if (temporary.empty() || !kfm::shell::MakeOwnerOnlyFile(session->filePath) ||
        KPXSaveImage(image, session->filePath.c_str(), kFormatBmp, 1, 70, nullptr) != 1 ||
        !noteTimes(*session)) {
        removeFile(session->filePath);
        removeFile(temporary);
        notices_->Inform(&mainWindow_,
                         formatted(kfm5res::IDS_EDITOR_FILE_NOT_WRITTEN, session->filePath));
        return false;
    }
    session->width = KPXWidth(image);
    session->height = KPXHeight(image);
    session->bitsPerPixel = KPXbpp(image);
    if (!LaunchExternalEditor(this, *session, session->editorPath, session->filePath)) {
        removeFile(session->filePath);
        removeFile(temporary);
        notices_->Inform(&mainWindow_,
                         formatted(kfm5res::IDS_EDITOR_START_FAILED, session->filePath));
        return false;
    }
    // The watcher is made with the first edit; later edits only add their files to it.
    if (!watcher_)
        startWatcher();
    watch(session->filePath);
    list->push_back(std::move(session));
    return true;
}

void ExternalEdits::startWatcher() {
    watcher_ = std::make_unique<QFileSystemWatcher>();
    // Changes are posted as a timer message rather than handled at once, so the check runs later
    // from the main window's message handling.
    const auto post = [this] {
        kfm::ui::PostMessageTo(&mainWindow_, WM_TIMER, kExtEditTimerId, 0);
    };
    connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, this, post);
    connect(watcher_.get(), &QFileSystemWatcher::fileChanged, this,
            [this, post](const QString& path) {
                // An editor that saves by replacing the file ends the watch of the old one.
                watch(path.toStdString());
                post();
            });
    // The folder itself is watched, so a file replaced through a rename still raises
    // directoryChanged.
    watcher_->addPath(QString::fromStdString(folder_->Path()));
}

std::string ExternalEdits::reserveFile() {
    if (!folder_)
        folder_ = kfm::shell::MakePrivateTemporaryFolder("kfm5-edit-");
    if (!folder_)
        return {};
    return kfm::shell::MakeTemporaryFile("kfm", folder_->Path());
}

void ExternalEdits::watch(const std::string& path) {
    // A path is added only when the file exists and is not watched yet, since a missing file
    // cannot be watched and a replaced file has to be added again.
    if (watcher_ && QFileInfo::exists(QString::fromStdString(path)) &&
        !watcher_->files().contains(QString::fromStdString(path)))
        watcher_->addPath(QString::fromStdString(path));
}

void ExternalEdits::stopWatcher() {
    watcher_.reset();
}

void ExternalEdits::raiseMainWindow() {
    mainWindow_.raise();
    mainWindow_.activateWindow();
}

void ExternalEdits::CheckExtEditFiles() {
    if (Sessions().empty())
        return;
    // The preview is stopped before any question can open.
    if (hooks_.stopPreview)
        hooks_.stopPreview();
    // By frame id: a notice's own event loop may end edits meanwhile.
    std::vector<int> ids;
    for (const CExtEditSession* session : Sessions())
        ids.push_back(session->frameId);
    for (const int id : ids) {
        CExtEditSession* session = Find(id);
        if (!session)
            continue;
        std::error_code error;
        const auto written = fs::last_write_time(session->filePath, error);
        // A file that cannot be read, or whose time is unchanged, is skipped; otherwise noteTimes
        // stores the new times, so one save leads to one question.
        if (error || written == session->lastWriteTime)
            continue;
        noteTimes(*session);
        raiseMainWindow();
        // While a question about this edit is still open, the change is only noted, because the
        // notice's event loop can deliver another timer message.
        if (session->noticeOpen)
            continue;
        session->noticeOpen = 1;
        const ExtEditNotices::Answer answer =
            notices_->AskTakeChanges(&mainWindow_, session->frameNumber);
        // The session may have ended while the notice was shown, so it is looked up again rather
        // than using the earlier pointer.
        session = Find(id);
        if (!session)
            continue;
        session->noticeOpen = 0;
        if (answer.ok)
            takeChanges(*session);
        // The check box ends the edit, and with keepWatcher 0 ending the last edit also stops the
        // watcher.
        if (answer.checked)
            OnEndExtEditSession(id, 0);
    }
}

void ExternalEdits::takeChanges(const CExtEditSession& session) {
    if (!g_pAnimationData)
        return;
    // The file is loaded once: the first frame that accepts it takes this image, and any further
    // frame with the same id gets its own copy.
    const KpxHandle loaded = KPXLoadImage(nullptr, session.filePath.c_str(), nullptr);
    if (!loaded)
        return;
    bool taken = false;
    for (CObjFrame& frame : g_pAnimationData->frames) {
        if (frame.GetID() != session.frameId || !frame.GetImage())
            continue;
        const KpxHandle picture = taken ? KPXCreateImageFrom(loaded, 0) : loaded;
        if (!picture)
            continue;
        copyTransparency(picture, frame);
        const int width = KPXWidth(picture);
        const int height = KPXHeight(picture);
        const RECT moved{frame.left, frame.top, frame.left + width, frame.top + height};
        // A frame is left unchanged when KPXCompareImages returns non-zero, or when the edge locks
        // reject the new size placed at the frame's current top-left corner; a copy made for that
        // frame is deleted.
        if (KPXCompareImages(picture, frame.GetImage()) || !CheckEdgeLocks(nullptr, &moved)) {
            if (picture != loaded)
                KPXDeleteImage(picture);
            continue;
        }
        // Each replaced frame is its own undo step, and the old image is deleted once the frame
        // gives it up.
        CUndoHistory& undo = TheUndoHistory();
        undo.BeginStep(kUndoKindEditObject);
        if (const KpxHandle old = frame.SetImage(picture))
            KPXDeleteImage(old);
        frame.width = width;
        frame.height = height;
        frame.PutFrameInfo(0);
        undo.EndStep(0);
        taken = true;
    }
    // When no frame took the loaded image it is freed here; otherwise it now belongs to a frame.
    if (!taken) {
        KPXDeleteImage(loaded);
        return;
    }
    if (hooks_.refreshViews)
        hooks_.refreshViews();
}

void ExternalEdits::OnEndExtEditSession(int frameId, int keepWatcher) {
    if (auto* list = sessionList()) {
        const auto found = std::find_if(list->begin(), list->end(), [frameId](const auto& entry) {
            return static_cast<const CExtEditSession*>(entry.get())->frameId == frameId;
        });
        if (found != list->end()) {
            const auto* session = static_cast<const CExtEditSession*>(found->get());
            // The watch is dropped before the files are removed, and the erase destroys the
            // session together with its editor process object.
            if (watcher_)
                watcher_->removePath(QString::fromStdString(session->filePath));
            removeFile(session->filePath);
            removeFile(session->TemporaryFile());
            list->erase(found);
        }
    }
    // The private folder stays for later edits; only the watcher goes.
    if (!keepWatcher && Sessions().empty() && watcher_)
        stopWatcher();
}

void ExternalEdits::DeleteExternalEditFiles() {
    // The sessions stay in the list; only their BMP and reserved .tmp files are removed.
    for (const CExtEditSession* session : Sessions()) {
        removeFile(session->filePath);
        removeFile(session->TemporaryFile());
    }
}

} // namespace kfm::extedit
