/*
 * Keeps the replaceable URL opener and beep handler in one lazily built record behind a mutex.
 * openUrl and MessageBeep copy the handler under the lock and call the copy after releasing it.
 * With no opener set, openUrl hands the address to xdg-open through startWatched.
 */
#include "Desktop.h"

#include "Process.h"

#include <QString>
#include <QUrl>

#include <mutex>

namespace kfm::shell {
namespace {

struct Handlers {
    std::mutex mutex;
    UrlOpener opener;
    BeepHandler beep;
};

Handlers& handlers() {
    static Handlers h;
    return h;
}

} // namespace

void openUrl(const std::string& url, QObject* context, std::function<void(bool opened)> done) {
    UrlOpener opener;
    {
        // The copy is taken under the lock and called outside it, so a handler that calls
        // setUrlOpener or setBeepHandler itself does not deadlock on the non-recursive mutex.
        const std::lock_guard lock(handlers().mutex);
        opener = handlers().opener;
    }
    if (opener) {
        done(opener(url));
        return;
    }
    // The helper's exit status says whether a program took the address; Qt's own opener only
    // says that the helper started.
    const QUrl target = QUrl::fromUserInput(QString::fromStdString(url));
    if (!target.isValid()) {
        done(false);
        return;
    }
    startWatched("xdg-open", {target.toString(QUrl::FullyEncoded).toStdString()}, context,
                 std::move(done));
}

void setUrlOpener(UrlOpener opener) {
    const std::lock_guard lock(handlers().mutex);
    handlers().opener = std::move(opener);
}

void setBeepHandler(BeepHandler handler) {
    const std::lock_guard lock(handlers().mutex);
    handlers().beep = std::move(handler);
}

} // namespace kfm::shell

BOOL MessageBeep(UINT kind) {
    kfm::shell::BeepHandler beep;
    {
        const std::lock_guard lock(kfm::shell::handlers().mutex);
        beep = kfm::shell::handlers().beep;
    }
    if (beep)
        beep(kind);
    return TRUE;
}
