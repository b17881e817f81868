// Starting programs: the exit code of a waited-for child, the end of a watched one reported
// without waiting, and stored program entries read as they are run.

#include "shell/Process.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

TEST(RunAndWait, GivesTheChildsExitCode) {
    EXPECT_EQ(kfm::shell::runAndWait("/bin/sh", {"-c", "exit 3"}), 3);
    EXPECT_EQ(kfm::shell::runAndWait("/nonexistent/program", {}), -1);
}

// With SIGCHLD ignored the system reaps the child itself and the wait fails with ECHILD: the
// call must return instead of waiting again forever. Runs in a child process (the signal
// setting stays there) that an alarm ends should the call hang.
TEST(RunAndWait, ReturnsWhenTheChildCannotBeWaitedFor) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::signal(SIGCHLD, SIG_IGN);
            ::alarm(20);
            const int code = kfm::shell::runAndWait("/bin/sh", {"-c", "exit 0"});
            std::_Exit(code == -1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Runs the event loop until the answer came (only a hang takes the whole time); the watched
// process is deleted on the way.
template <typename Answer>
std::optional<Answer> watchFor(const std::string& program, const std::vector<std::string>& args) {
    kfm::test::ensureGuiApplication();
    QObject context;
    std::optional<Answer> answer;
    kfm::shell::startWatched(program, args, &context, [&](Answer a) { answer = a; });
    QElapsedTimer clock;
    clock.start();
    while (!answer && clock.elapsed() < kfm::test::kHangMilliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return answer;
}

std::optional<bool> watch(const std::string& program, const std::vector<std::string>& args) {
    return watchFor<bool>(program, args);
}

TEST(StartWatched, ReportsWhetherTheProgramEndedWell) {
    EXPECT_EQ(watch("/bin/sh", {"-c", "exit 0"}), true);
    EXPECT_EQ(watch("/bin/sh", {"-c", "exit 3"}), false);
    EXPECT_EQ(watch("/bin/sh", {"-c", "kill -9 $$"}), false);
    EXPECT_EQ(watch("/nonexistent/program", {}), false);
    EXPECT_EQ(watch("", {}), false);
}

// A desktop helper tells why it failed by its exit status (xdg-email: 3 no program for the job,
// 4 the program failed); a program that never started has none.
TEST(StartWatched, ReportsHowTheProgramEnded) {
    const struct {
        const char* what;
        std::string program;
        std::vector<std::string> args;
        bool started;
        int exitCode;
    } cases[] = {
        {"exit 0", "/bin/sh", {"-c", "exit 0"}, true, 0},
        {"exit 3", "/bin/sh", {"-c", "exit 3"}, true, 3},
        {"exit 4", "/bin/sh", {"-c", "exit 4"}, true, 4},
        {"killed", "/bin/sh", {"-c", "kill -9 $$"}, true, -1},
        {"missing", "/nonexistent/program", {}, false, -1},
        {"no name", "", {}, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto outcome = watchFor<kfm::shell::ProgramOutcome>(c.program, c.args);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->started, c.started);
        EXPECT_EQ(outcome->exitCode, c.exitCode);
        EXPECT_EQ(outcome->succeeded(), c.started && c.exitCode == 0);
    }
}

TEST(StartWatched, TheObserverHearsOfEveryStart) {
    std::vector<std::string> started;
    kfm::shell::setProcessStartObserver(
        [&](const std::string& program) { started.push_back(program); });
    watch("/bin/sh", {"-c", "exit 0"});
    kfm::shell::runAndWait("/bin/sh", {"-c", "exit 0"});
    kfm::shell::firstOutputLine("/bin/sh", {"-c", "echo one"}, 60000);
    kfm::shell::setProcessStartObserver({});
    watch("/bin/sh", {"-c", "exit 0"});
    EXPECT_EQ(started, (std::vector<std::string>{"/bin/sh", "/bin/sh", "/bin/sh"}));
}

TEST(ProgramEntries, AreReadAsTheyAreRun) {
    namespace fs = std::filesystem;
    kfm::test::TempDir folder;
    const fs::path spaced = folder.path() / "my tools";
    fs::create_directories(spaced);
    const std::string program = (spaced / "paint it").string();
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    const std::string text = (spaced / "notes").string();
    std::ofstream(text) << "x";
    using Parts = std::vector<std::string>;
    const struct {
        const char* what;
        std::string entry;
        Parts parts;
        std::string program;
    } cases[] = {
        {"empty", "", {}, ""},
        {"a path with blanks, whole", program, {program}, program},
        {"quoted with arguments",
         "\"" + program + "\" --edit \"a b\"",
         {program, "--edit", "a b"},
         program},
        {"a file that is no program", text, {text}, ""},
        {"a folder", spaced.string(), Parts{(folder.path() / "my").string(), "tools"}, ""},
        {"a name not on PATH", "kfm-no-such-program --x", {"kfm-no-such-program", "--x"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kfm::shell::programAndArguments(c.entry), c.parts);
        EXPECT_EQ(kfm::shell::resolveProgram(c.entry), c.program);
    }
    // A bare name is looked for on PATH.
    const std::string sh = kfm::shell::resolveProgram("sh -c true");
    EXPECT_FALSE(sh.empty());
    EXPECT_TRUE(fs::path(sh).is_absolute()) << sh;
}

} // namespace
