/*
 * Fetches the update server's version text through a network module that is opened once per
 * process. Data arrives in onReadyRead and onFinished and is capped at kLargestReply bytes; a
 * longer reply aborts the transfer. A complete reply, cut at its first NUL, is written to a
 * temporary file, the file name goes to the registry, and the versions are compared. finishWith
 * reports exactly one outcome by posting WM_COMMAND to the window, and done_ keeps later
 * callbacks, Cancel and the destructor from reporting again. The temporary file is removed at
 * finish, cancel or destruction.
 */
#include "UpdateCheck.h"

#include "MessageTarget.h"
#include "TempFileName.h"
#include "modules/LoadableModule.h"
#include "registry/Registry.h"
#include "registry/RegistryHelpers.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QUrl>

namespace kfm::update {

namespace {

constexpr const char* kUpdateInfo = "UpdateInfo";
constexpr const char* kReplyName = "version.txt";
constexpr quint16 kDefaultProxyPort = 80;
constexpr int kHttpOk = 200;

} // namespace

UpdateServer& TheUpdateServer() {
    // The server settings are created on first use and shared by every check.
    static UpdateServer server;
    return server;
}

// The module is opened on first call only; its table and any failure reason are kept. A failed
// open is not retried, and every caller gets the same reason.
const UpdateNetworkTable* updateNetwork(std::string& reason) {
    struct Opened {
        const UpdateNetworkTable* table = nullptr;
        std::string reason;
    };
    static const Opened opened = [] {
        // The platform library's folder, where the build puts every module.
        const std::string path = modules::besideLibraryOf(
            reinterpret_cast<const void*>(&kfm::registry::storagePath), kUpdateNetworkFileName);
        Opened result;
        result.table = modules::openModuleTable<UpdateNetworkTable>(
            path, kUpdateNetworkEntryName, kUpdateNetworkVersion,
            "it is not an update network module of this version", result.reason);
        return result;
    }();
    reason = opened.reason;
    return opened.table;
}

int LoadWinInet() {
    return 1;
}

void FreeWinInet() {}

// The default beep_ is the application beep, which Cancel plays.
UpdateCheck::UpdateCheck(QObject* window, UINT commandId, std::string abbreviation, int useNoProxy,
                         std::string proxyText)
    : window_(window), commandId_(commandId), abbreviation_(std::move(abbreviation)),
      useNoProxy_(useNoProxy), proxyText_(std::move(proxyText)),
      beep_([] { QApplication::beep(); }) {}

UpdateCheck::~UpdateCheck() {
    // done_ is set before the transfer is released, so finishWith can no longer post from this
    // point.
    done_ = true;
    transfer_.reset();
    removeTemporaryFile();
}

bool UpdateCheck::Running() const {
    return !done_ && transfer_ && transfer_->Active();
}

// Example: "proxy.local:8080" gives host proxy.local, port 8080; "proxy.local", "proxy.local:abc"
// and "proxy.local:0" use port 80; ":8080" has an empty host and fails. lastIndexOf takes the last
// colon as the port separator.
bool UpdateCheck::configureProxy(TransferRequest& request) const {
    request.direct = useNoProxy_ != 0;
    if (request.direct)
        return true;
    const QString text = QString::fromStdString(proxyText_).trimmed();
    const qsizetype colon = text.lastIndexOf(':');
    const QString host = (colon < 0 ? text : text.left(colon)).trimmed();
    if (host.isEmpty())
        return false;
    bool portOk = false;
    const uint port = colon < 0 ? 0 : text.mid(colon + 1).trimmed().toUInt(&portOk);
    const quint16 chosen =
        portOk && port > 0 && port <= 65535 ? static_cast<quint16>(port) : kDefaultProxyPort;
    request.proxyHost = host;
    request.proxyPort = chosen;
    return true;
}

bool UpdateCheck::Start() {
    temporaryFile_ = QString::fromStdString(kfm::shell::MakeTemporaryFile("kfm"));
    TransferRequest request;
    request.url = QUrl(QString::fromStdString(TheUpdateServer().baseUrl + kReplyName));
    request.userAgent = QString::fromLatin1(kUserAgent);
    request.transferTimeoutMs = TheUpdateServer().transferTimeoutMs;
    std::string reason;
    const UpdateNetworkTable* network =
        request.url.isValid() && configureProxy(request) ? updateNetwork(reason) : nullptr;
    if (!network) {
        // The outcome still reaches the window, as a failed request's does.
        QTimer::singleShot(0, this, [this] { finishWith({}); });
        return false;
    }
    transfer_ =
        network->startTransfer(request, {[this] { onReadyRead(); }, [this] { onFinished(); }});
    return true;
}

// An announced length over the cap aborts before any reading. Otherwise at most kLargestReply + 1
// − size bytes are read, so one byte past the cap is enough to detect an overlong reply.
void UpdateCheck::onReadyRead() {
    if (!transfer_ || !transfer_->Active() || tooLong_)
        return;
    if (transfer_->AnnouncedLength() > kLargestReply)
        tooLong_ = true;
    else
        body_ += transfer_->Read(kLargestReply + 1 - body_.size());
    if (body_.size() > kLargestReply)
        tooLong_ = true;
    if (tooLong_)
        transfer_->Abort();
}

void UpdateCheck::onFinished() {
    if (done_ || !transfer_ || !transfer_->Active())
        return;
    if (!tooLong_)
        body_ += transfer_->Read(kLargestReply + 1 - body_.size());
    // A reply counts only with status 200, not too long, and within the cap.
    const bool complete =
        transfer_->EndedWithStatus(kHttpOk) && !tooLong_ && body_.size() <= kLargestReply;
    transfer_->Release();
    if (!complete) {
        finishWith({});
        return;
    }
    VersionOutcome outcome;
    QFile file(temporaryFile_);
    // Only the text before the first NUL byte is kept; with no NUL the whole body is kept.
    const QByteArray text =
        body_.left(body_.indexOf('\0') < 0 ? body_.size() : body_.indexOf('\0'));
    // The outcome is filled only when the file was written in full and flushed; otherwise an empty
    // outcome is posted.
    if (!temporaryFile_.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        file.write(text) == text.size() && file.flush()) {
        file.close();
        WriteRegString(kUpdateInfo, "LastFileName", temporaryFile_.toStdString().c_str());
        outcome = CompareVersionInfo(abbreviation_, UserLanguageCode());
    }
    finishWith(std::move(outcome));
}

// Only the first call has any effect. The message carries commandId_ as its command id and 0 as
// the other argument.
void UpdateCheck::finishWith(VersionOutcome outcome) {
    if (done_)
        return;
    done_ = true;
    outcome_ = std::move(outcome);
    removeTemporaryFile();
    if (window_)
        kfm::ui::PostMessageTo(window_, WM_COMMAND, commandId_, 0);
}

// Cancelling posts no message; it stops the transfer, beeps and removes the file.
void UpdateCheck::Cancel() {
    if (done_)
        return;
    done_ = true;
    if (transfer_)
        transfer_->Cancel();
    if (beep_)
        beep_();
    removeTemporaryFile();
}

// Clearing the name makes later calls do nothing.
void UpdateCheck::removeTemporaryFile() {
    if (!temporaryFile_.isEmpty())
        QFile::remove(temporaryFile_);
    temporaryFile_.clear();
}

std::unique_ptr<UpdateCheck> StartUpdateCheck(QObject* window, UINT commandId,
                                              const std::string& abbreviation, int useNoProxy,
                                              const std::string& proxyText) {
    // A null window starts nothing. Otherwise the check is returned even when Start failed, since
    // the failure still reaches the window by message.
    if (!window)
        return nullptr;
    auto check =
        std::make_unique<UpdateCheck>(window, commandId, abbreviation, useNoProxy, proxyText);
    check->Start();
    return check;
}

} // namespace kfm::update
