#pragma once
// The desktop's services that the editor's windows call: opening a web address in the user's
// browser and the warning beep. Each goes through a replaceable handler, so tests can watch the
// calls without starting a browser or a sound.

#include <functional>
#include <string>

#include "types/Export.h"
#include "types/Win32Types.h"

class QObject;

namespace kfm::shell {

// Opens an address (or a file path) with the desktop's program for it, without waiting: done
// runs once, on context's thread, with false when the desktop's helper ("xdg-open") could not
// start or found no program that opened the address, and with true once it did. Nothing is
// reported once context is gone.
KFM_PLATFORM_API void openUrl(const std::string& url, QObject* context,
                              std::function<void(bool opened)> done);
// A replacement for the desktop's helper: answers at once whether the address opened.
using UrlOpener = std::function<bool(const std::string& url)>;
// Replaces the opener; an empty function returns to the desktop's.
KFM_PLATFORM_API void setUrlOpener(UrlOpener opener);

// The beep of a message-box kind (MB_ICONEXCLAMATION ...). The editor installs the window
// system's beep; without a handler the call is silent.
using BeepHandler = std::function<void(UINT kind)>;
KFM_PLATFORM_API void setBeepHandler(BeepHandler handler);

} // namespace kfm::shell

constexpr UINT MB_ICONEXCLAMATION = 0x30;

extern "C" KFM_PLATFORM_API BOOL MessageBeep(UINT kind);
