#pragma once
// The HTTP request of the update check. Qt's network access lives in a module of its own
// (libKfmUpdateNetwork.so, network/UpdateNetworkModule.cpp) that the check opens with dlopen when
// it starts, so that the editor maps Qt Network and the libraries under it (Kerberos, proxy
// lookup) only once the user asks for a check. The module's one exported function gives the
// table below, checked by its version and size before use.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kfm::update {

// What the check asks for: a GET of url with the agent text, directly or through an HTTP proxy.
struct TransferRequest {
    QUrl url;
    QString userAgent;
    bool direct = true;
    QString proxyHost;
    quint16 proxyPort = 0;
    int transferTimeoutMs = 0;
};

// The calls back of a transfer, on the user-interface thread.
struct TransferCalls {
    std::function<void()> readyRead;
    std::function<void()> finished;
};

// One GET under way (a network reply of Qt's with the access manager that made it).
class Transfer {
public:
    virtual ~Transfer() = default;
    // A reply is still held (it has not been let go of by Cancel or Release).
    virtual bool Active() const = 0;
    // The length the reply announces; -1 when it names none.
    virtual qint64 AnnouncedLength() const = 0;
    // At most that many bytes of what has arrived.
    virtual QByteArray Read(qint64 most) = 0;
    // The reply ended without error and with this HTTP status.
    virtual bool EndedWithStatus(int status) const = 0;
    // Stops the transfer; finished is still called.
    virtual void Abort() = 0;
    // Stops the transfer without calling back, and lets go of the reply.
    virtual void Cancel() = 0;
    // Lets go of an ended reply (from within its finished call, so it is deleted later).
    virtual void Release() = 0;
};

inline constexpr std::uint32_t kUpdateNetworkVersion = 1;
inline constexpr const char* kUpdateNetworkEntryName = "kfmUpdateNetworkTable";
inline constexpr const char* kUpdateNetworkFileName = "libKfmUpdateNetwork.so";

struct UpdateNetworkTable {
    std::uint32_t version;
    std::uint32_t size;
    // Sends the request; the calls come once the transfer has news.
    std::unique_ptr<Transfer> (*startTransfer)(const TransferRequest& request, TransferCalls calls);
};

// The module beside the platform library, opened on the first call; null when it is missing or
// unusable (the reason is then in reason).
const UpdateNetworkTable* updateNetwork(std::string& reason);

} // namespace kfm::update
