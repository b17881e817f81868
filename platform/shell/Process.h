#pragma once
// Starting outside programs and watching how they end, reading stored program entries, message
// boxes and ending the process.

#include <functional>
#include <string>
#include <vector>

#include "types/Export.h"
#include "types/Win32Types.h"

class QObject;

namespace kfm::shell {

// Starts the program with its arguments and waits for it to end. Returns its exit code, or -1
// when it could not be started, did not exit normally or its exit code cannot be learned.
KFM_PLATFORM_API int runAndWait(const std::string& program, const std::vector<std::string>& args);

// How a program started by startWatched ended.
struct ProgramOutcome {
    bool started = false; // false: it could not be started (missing, not executable)
    int exitCode = -1;    // its exit status; -1 when it did not start or did not exit normally
    bool succeeded() const { return started && exitCode == 0; }
};

// Starts the program with its arguments without waiting for it, and reports how it ended: done
// runs once, on context's thread, with the outcome (a desktop helper that found no program for
// the job exits with a status of its own). Nothing is reported once context is gone; the
// program outlives the caller.
KFM_PLATFORM_API void startWatched(const std::string& program, const std::vector<std::string>& args,
                                   QObject* context,
                                   std::function<void(const ProgramOutcome& outcome)> done);
// The same, reporting only whether the program exited with status 0.
KFM_PLATFORM_API void startWatched(const std::string& program, const std::vector<std::string>& args,
                                   QObject* context, std::function<void(bool succeeded)> done);

// Runs the program, waits for it (at most waitMs for its start and as long again for its end)
// and returns the first line it wrote, trimmed; empty when it could not run or failed.
KFM_PLATFORM_API std::string firstOutputLine(const std::string& program,
                                             const std::vector<std::string>& args, int waitMs);

// Every program started through the functions above is named to the observer first, from the
// thread that starts it (tests count them). An empty function removes the observer.
using ProcessStartObserver = std::function<void(const std::string& program)>;
KFM_PLATFORM_API void setProcessStartObserver(ProcessStartObserver observer);

// Splits a Windows-style command line ("path arg1 arg2") at blanks, keeping quoted parts whole.
KFM_PLATFORM_API std::vector<std::string> splitCommandLine(const std::string& commandLine);

// A stored program entry (the bitmap editor's, a browser's) as it is run: an entry that names an
// existing file as a whole is that program (a path with blanks needs no quotes), else it is the
// program and its arguments by splitCommandLine. Empty for an empty entry.
KFM_PLATFORM_API std::vector<std::string> programAndArguments(const std::string& entry);
// The executable file that an entry's program is, a name without "/" looked for on PATH; empty
// when the entry names no executable regular file.
KFM_PLATFORM_API std::string resolveProgram(const std::string& entry);

// How message boxes are shown. Without a handler (no user interface yet, or headless) the text
// goes to stderr and the box answers IDOK. The editor installs a handler that shows a real box.
using MessageBoxHandler =
    std::function<int(HWND owner, const std::string& text, const std::string& caption, UINT flags)>;
KFM_PLATFORM_API void setMessageBoxHandler(MessageBoxHandler handler);

} // namespace kfm::shell

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;

extern "C" KFM_PLATFORM_API int MessageBoxA(HWND owner, const char* text, const char* caption,
                                            UINT flags);
// Ends the process at once with the given exit code (as the Windows function does).
extern "C" [[noreturn]] KFM_PLATFORM_API void ExitProcess(UINT code);
