// The update check's module over Qt Network (see UpdateTransfer.h): one GET per transfer, each
// with its own access manager, as the check had before it moved here.

#include "UpdateTransfer.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace kfm::update {

namespace {

// Owns its own access manager and reply. The reply's signals reach the calls only through
// receiver_, so Cancel and the destructor can cut exactly those connections.
class NetworkTransfer final : public Transfer {
public:
    NetworkTransfer(const TransferRequest& request, TransferCalls calls)
        : calls_(std::move(calls)) {
        // A direct request sets NoProxy explicitly, so no application-wide or system proxy
        // applies. Otherwise an HTTP proxy at the given host and port is used.
        network_.setProxy(request.direct ? QNetworkProxy(QNetworkProxy::NoProxy)
                                         : QNetworkProxy(QNetworkProxy::HttpProxy,
                                                         request.proxyHost, request.proxyPort));
        QNetworkRequest get(request.url);
        get.setHeader(QNetworkRequest::UserAgentHeader, request.userAgent);
        // The reply is always fetched from the network and never stored in a cache, so each check
        // sees the server's current file.
        get.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
        get.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        // Qt aborts the reply when no bytes move for this long; a value of 0 sets no timer.
        get.setTransferTimeout(request.transferTimeoutMs);
        reply_ = network_.get(get);
        QObject::connect(reply_, &QNetworkReply::readyRead, &receiver_, [this] {
            if (calls_.readyRead)
                calls_.readyRead();
        });
        // Abort makes Qt emit finished, so the call still arrives. Cancel disconnects first, so it
        // does not.
        QObject::connect(reply_, &QNetworkReply::finished, &receiver_, [this] {
            if (calls_.finished)
                calls_.finished();
        });
    }

    // The connections are cut before abort, so aborting cannot call back into a transfer being
    // destroyed. The reply is deleted here, before the access manager member that made it is
    // destroyed.
    ~NetworkTransfer() override {
        if (reply_) {
            reply_->disconnect(&receiver_);
            reply_->abort();
            delete reply_;
        }
    }

    bool Active() const override { return reply_ != nullptr; }

    qint64 AnnouncedLength() const override {
        const QVariant length =
            reply_ ? reply_->header(QNetworkRequest::ContentLengthHeader) : QVariant();
        // Returns -1 when the header is absent or no reply is held.
        return length.isValid() ? length.toLongLong() : -1;
    }

    QByteArray Read(qint64 most) override { return reply_ ? reply_->read(most) : QByteArray(); }

    bool EndedWithStatus(int status) const override {
        // Needs both no network error and exactly this status, and is false once the reply has
        // been let go of.
        return reply_ && reply_->error() == QNetworkReply::NoError &&
               reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == status;
    }

    void Abort() override {
        if (reply_)
            reply_->abort();
    }

    void Cancel() override {
        if (!reply_)
            return;
        reply_->disconnect(&receiver_);
        reply_->abort();
        Release();
    }

    void Release() override {
        if (reply_)
            reply_->deleteLater();
        // With reply_ cleared, the other methods do nothing and the destructor does not delete the
        // reply again.
        reply_ = nullptr;
    }

private:
    TransferCalls calls_;
    // The end of the reply's connections to the calls, so that only those are cut.
    QObject receiver_;
    QNetworkAccessManager network_;
    // The QPointer becomes null if the reply is destroyed elsewhere, so every null check also
    // covers that case.
    QPointer<QNetworkReply> reply_;
};

std::unique_ptr<Transfer> startTransfer(const TransferRequest& request, TransferCalls calls) {
    return std::make_unique<NetworkTransfer>(request, std::move(calls));
}

// The version and size let the loader refuse a table laid out differently from its own
// UpdateNetworkTable.
constexpr UpdateNetworkTable kTable{kUpdateNetworkVersion, sizeof(UpdateNetworkTable),
                                    &startTransfer};

} // namespace

} // namespace kfm::update

// extern "C" with default visibility keeps the name unmangled and exported so dlsym can find it.
// The returned table is static and lasts as long as the module stays loaded.
extern "C" __attribute__((visibility("default"))) const kfm::update::UpdateNetworkTable*
kfmUpdateNetworkTable() {
    return &kfm::update::kTable;
}
