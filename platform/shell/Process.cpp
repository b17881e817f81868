/*
 * Starts outside programs in three ways. startWatched runs one asynchronously through a
 * self-deleting QProcess and reports on context's thread. firstOutputLine blocks with timeouts and
 * keeps the first stdout line. runAndWait spawns with posix_spawn and reaps with waitpid. Each
 * first names the program to an observer, which, like the message-box handler, lives in a
 * function-local static behind its own mutex.
 */
#include "Process.h"

#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

extern char** environ;

namespace kfm::shell {
namespace {

std::mutex& handlerMutex() {
    static std::mutex mutex;
    return mutex;
}
MessageBoxHandler& handler() {
    static MessageBoxHandler h;
    return h;
}

std::mutex& observerMutex() {
    static std::mutex mutex;
    return mutex;
}
ProcessStartObserver& observer() {
    static ProcessStartObserver o;
    return o;
}

void noteStart(const std::string& program) {
    ProcessStartObserver o;
    {
        std::lock_guard lock(observerMutex());
        o = observer();
    }
    if (o)
        o(program);
}

QStringList toQStrings(const std::vector<std::string>& args) {
    QStringList list;
    for (const std::string& arg : args)
        list << QString::fromStdString(arg);
    return list;
}

} // namespace

void startWatched(const std::string& program, const std::vector<std::string>& args,
                  QObject* context, std::function<void(const ProgramOutcome& outcome)> done) {
    // An empty program reports the default outcome (not started) at once, on the caller's thread,
    // and the observer never hears of it.
    if (program.empty()) {
        done(ProgramOutcome{});
        return;
    }
    noteStart(program);
    // The process deletes itself once it has ended; one still running when the program ends
    // is never deleted, so the user's browser or mail program is left to run.
    auto* process = new QProcess;
    // The child writes to this process's own stdout and stderr and reads end-of-file from stdin,
    // so it never waits for input nobody sends.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // With context as receiver, done is queued onto context's thread and dropped once context is
    // destroyed; a child that did not exit normally reports -1.
    QObject::connect(process, &QProcess::finished, context,
                     [done](int code, QProcess::ExitStatus status) {
                         done(ProgramOutcome{true, status == QProcess::NormalExit ? code : -1});
                     });
    // FailedToStart is the only error reported here, because then finished never comes; a crash
    // still ends in finished.
    QObject::connect(process, &QProcess::errorOccurred, context,
                     [done](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             done(ProgramOutcome{});
                     });
    // deleteLater has the process itself as receiver, so the QProcess is freed even after context
    // is gone.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             process->deleteLater();
                     });
    process->start(QString::fromStdString(program), toQStrings(args));
}

void startWatched(const std::string& program, const std::vector<std::string>& args,
                  QObject* context, std::function<void(bool succeeded)> done) {
    startWatched(program, args, context, [done = std::move(done)](const ProgramOutcome& outcome) {
        done(outcome.succeeded());
    });
}

std::string firstOutputLine(const std::string& program, const std::vector<std::string>& args,
                            int waitMs) {
    noteStart(program);
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QString::fromStdString(program), toQStrings(args), QIODevice::ReadOnly);
    if (!process.waitForStarted(waitMs))
        return {};
    // The end gets a full waitMs of its own, so the call can block for about twice waitMs; on
    // timeout the child is killed and reaped before returning.
    if (!process.waitForFinished(waitMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    const QByteArray output = process.readAllStandardOutput();
    const qsizetype end = output.indexOf('\n');
    // Only text before the first newline counts, or all output when there is none; trimming also
    // drops a trailing carriage return.
    return output.left(end < 0 ? output.size() : end).trimmed().toStdString();
}

void setProcessStartObserver(ProcessStartObserver o) {
    std::lock_guard lock(observerMutex());
    observer() = std::move(o);
}

int runAndWait(const std::string& program, const std::vector<std::string>& args) {
    noteStart(program);
    // argv[0] is the program as given and the list ends in a null pointer; posix_spawn does not
    // search PATH, so program must be a path.
    std::vector<std::string> argv_storage;
    argv_storage.push_back(program);
    argv_storage.insert(argv_storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // Only an interrupted wait is repeated; any other failure (the child was reaped elsewhere,
    // for instance when SIGCHLD is ignored) leaves its exit code unknown.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return -1;
}

std::vector<std::string> splitCommandLine(const std::string& commandLine) {
    std::vector<std::string> parts;
    std::string current;
    bool quoted = false;
    bool any = false;
    // Quotes toggle quoting and are dropped, an unquoted space ends a part, and runs of spaces
    // give no empty parts; tabs do not separate. For example, a "b c" "" d gives a, b c, an empty
    // part and d, since a quote alone marks a part present.
    for (const char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any)
                parts.push_back(current);
            current.clear();
            any = false;
        } else {
            current.push_back(c);
            any = true;
        }
    }
    if (any)
        parts.push_back(current);
    return parts;
}

std::vector<std::string> programAndArguments(const std::string& entry) {
    if (entry.empty())
        return {};
    if (QFileInfo(QString::fromStdString(entry)).isFile())
        return {entry};
    return splitCommandLine(entry);
}

std::string resolveProgram(const std::string& entry) {
    const std::vector<std::string> parts = programAndArguments(entry);
    if (parts.empty() || parts.front().empty())
        return {};
    const QString program = QString::fromStdString(parts.front());
    // A name containing a slash is taken as a path, relative ones against the working directory;
    // other names are searched on PATH, and the entry's arguments play no part.
    const QString found = program.contains('/') ? program : QStandardPaths::findExecutable(program);
    const QFileInfo file(found);
    if (found.isEmpty() || !file.isFile() || !file.isExecutable())
        return {};
    return found.toStdString();
}

void setMessageBoxHandler(MessageBoxHandler h) {
    std::lock_guard lock(handlerMutex());
    handler() = std::move(h);
}

} // namespace kfm::shell

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT flags) {
    kfm::shell::MessageBoxHandler h;
    {
        std::lock_guard lock(kfm::shell::handlerMutex());
        h = kfm::shell::handler();
    }
    const std::string t = text ? text : "";
    const std::string c = caption ? caption : "";
    if (h)
        return h(owner, t, c, flags);
    std::fprintf(stderr, "%s%s%s\n", c.c_str(), c.empty() ? "" : ": ", t.c_str());
    std::fflush(stderr);
    return IDOK;
}

void ExitProcess(UINT code) {
    // All C output streams are flushed first, because _Exit runs no atexit handlers or static
    // destructors and need not flush streams.
    std::fflush(nullptr);
    std::_Exit(static_cast<int>(code));
}
