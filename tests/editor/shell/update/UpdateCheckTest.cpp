// The update check against a server of the test's own on 127.0.0.1: what counts as a reply, the
// proxy road, the time-out and cancelling.

#include "UpdateCheck.h"
#include "UpdateTestServer.h"

#include "MappedObjects.h"
#include "TestSupport.h"
#include "registry/RegistryHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

namespace kfm::update {
namespace {

using kfm::test::isMapped;

using kfm::test::CommandRecorder;
using kfm::test::UpdateTestServer;

// The command id the check posts to its window when it ends; run() accepts exactly one posted
// command, and it must be this one.
constexpr UINT kCommand = 1224;
// Waits for what the event loop brings; never reached unless the check is broken.
constexpr int kPatienceMs = 60000;

// Builds a reply body: a [kfm] section with the signature line, then the given version lines, then
// a version-keys section whose entry 0 names the kfm_US section. That section's text, "Faster
// saving.\r\n", is the news a good reply yields. The version lines are pasted in directly before
// "[version keys]", so each must end with CRLF. The "another signature" case passes a different
// signature here and expects kNoReply.
QByteArray versionText(const QByteArray& version, const QByteArray& signature = "kfm120021") {
    return "[kfm]\r\nsignature=" + signature + "\r\n" + version +
           "[version keys]\r\n0=kfm_US\r\n[kfm_US]\r\nFaster saving.\r\n";
}

// Version 5.0 build 3001. The cases here expect this to compare as kNewerBuild, while major 5
// build 3000 minor build 2 compares as kNotNewer.
const QByteArray kBuild3001 = "majorversion=5\r\nminorversion=0\r\nmajorbuild=3001\r\n";

class UpdateCheckTest : public ::testing::Test {
protected:
    // TMPDIR points at the fixture's own folder, so kfmFiles() sees every temporary file a check
    // makes. The server settings are saved before baseUrl is aimed at the local server's port, so
    // TearDown can put them back.
    void SetUp() override {
        kfm::test::ensureGuiApplication();
        savedTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", QByteArray::fromStdString(tmp_.path().string()));
        saved_ = TheUpdateServer();
        TheUpdateServer().baseUrl = "http://127.0.0.1:" + std::to_string(server_.port()) + "/kfm/";
    }
    void TearDown() override {
        TheUpdateServer() = saved_;
        // A TMPDIR that was unset before the test is unset again, not set to an empty value.
        if (savedTmp_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp_);
    }

    // Runs a check to its posted command.
    VersionOutcome run(int useNoProxy = 1, const std::string& proxy = {}) {
        // Starts a check with this recorder as its window and waits up to kPatienceMs for the
        // posted command. The checks that follow use EXPECT rather than ASSERT, so Outcome() is
        // still returned after a timeout. By the time the command arrives the check has stopped
        // and its temporary file has been deleted.
        CommandRecorder window;
        const auto check = StartUpdateCheck(&window, kCommand, "kfm", useNoProxy, proxy);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.commands.empty(); }, kPatienceMs));
        EXPECT_EQ(window.commands, std::vector<UINT>{kCommand});
        EXPECT_FALSE(check->Running());
        EXPECT_TRUE(kfmFiles().isEmpty()) << "the reply's temporary file stays";
        return check->Outcome();
    }

    // Lists only plain files whose names begin with "kfm". This matches the reply's temporary
    // file: LastFileName begins with "kfm", and one such file exists while a quiet server holds
    // the check.
    QStringList kfmFiles() const {
        return QDir(QString::fromStdString(tmp_.path().string()))
            .entryList({QStringLiteral("kfm*")}, QDir::Files);
    }

    // Members are built in declaration order and destroyed in reverse, so this one outlives the
    // local server, the temporary folder and the saved settings.
    kfm::test::ScopedRegistry registry_;
    kfm::test::TempDir tmp_;
    UpdateTestServer server_;
    UpdateServer saved_;
    QByteArray savedTmp_;
};

TEST_F(UpdateCheckTest, AGoodReplyIsComparedAndItsNewsKept) {
    server_.answer(UpdateTestServer::response(versionText(kBuild3001)));
    const VersionOutcome outcome = run();
    EXPECT_EQ(outcome.result, kNewerBuild);
    EXPECT_EQ(outcome.news, "Faster saving.\r\n");
    ASSERT_EQ(server_.requestLines().size(), 1);
    // The request path is baseUrl's path plus version.txt. With no proxy it is sent in origin
    // form.
    EXPECT_EQ(server_.requestLines()[0], "GET /kfm/version.txt HTTP/1.1");
    EXPECT_TRUE(server_.lastRequest().contains(
        "User-Agent: Mozilla/4.0 (compatible; MSIE 4.01; Windows NT)"));
    // The reply file's name stays recorded in the registry after run() has found the file itself
    // gone.
    const std::string stored = ReadRegString("UpdateInfo", "LastFileName", "");
    EXPECT_EQ(QFileInfo(QString::fromStdString(stored)).fileName().left(3), "kfm");
}

TEST_F(UpdateCheckTest, RepliesAreReadWholeAndBounded) {
    // Padding after the news makes a reply long without changing what it says.
    const QByteArray padded = versionText(kBuild3001) + "[padding]\r\n" + QByteArray(6000, 'p');
    // The padding alone is kLargestReply bytes, so this reply is larger than kLargestReply
    // whatever the text before it.
    const QByteArray oversized =
        versionText(kBuild3001) + "[padding]\r\n" + QByteArray(kLargestReply, 'p');
    struct Case {
        const char* name;
        QByteArray response;
        // The number of separate writes the server splits the response into.
        int pieces;
        int result;
    };
    const Case cases[] = {
        {"no Content-Length, past 5121 bytes", UpdateTestServer::response(padded, 200, false), 1,
         kNewerBuild},
        {"written in pieces", UpdateTestServer::response(padded), 7, kNewerBuild},
        {"pieces without Content-Length", UpdateTestServer::response(padded, 200, false), 5,
         kNewerBuild},
        {"not found", UpdateTestServer::response(versionText(kBuild3001), 404), 1, kNoReply},
        {"server error", UpdateTestServer::response(versionText(kBuild3001), 500), 1, kNoReply},
        {"another signature", UpdateTestServer::response(versionText(kBuild3001, "abc120021")), 1,
         kNoReply},
        {"oversized", UpdateTestServer::response(oversized), 1, kNoReply},
        {"oversized without Content-Length", UpdateTestServer::response(oversized, 200, false), 3,
         kNoReply},
        {"cut short of its Content-Length",
         "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(padded.size() + 100) +
             "\r\nConnection: close\r\n\r\n" + padded,
         1, kNoReply},
        {"same version",
         UpdateTestServer::response(
             versionText("majorversion=5\r\nmajorbuild=3000\r\nminorbuild=2\r\n")),
         1, kNotNewer},
    };
    // The same server answers each case in turn, and every run() starts a fresh check against it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.answer(c.response, c.pieces);
        EXPECT_EQ(run().result, c.result);
    }
}

TEST_F(UpdateCheckTest, ASilentServerTimesOut) {
    // Shortened to 200 ms, so the quiet server makes the check give up long before kPatienceMs.
    TheUpdateServer().transferTimeoutMs = 200;
    server_.stayQuiet();
    EXPECT_EQ(run().result, kNoReply);
}

TEST_F(UpdateCheckTest, WithAProxyTheRequestGoesToItInAbsoluteForm) {
    // baseUrl goes back to its saved remote address. Only the proxy points at the local server, so
    // the request can reach it only through the proxy, and the request line then carries the whole
    // URL.
    TheUpdateServer().baseUrl = saved_.baseUrl;
    server_.answer(UpdateTestServer::response(versionText(kBuild3001)));
    const VersionOutcome outcome = run(0, "127.0.0.1:" + std::to_string(server_.port()));
    EXPECT_EQ(outcome.result, kNewerBuild);
    ASSERT_EQ(server_.requestLines().size(), 1);
    EXPECT_EQ(server_.requestLines()[0],
              "GET " + QByteArray::fromStdString(saved_.baseUrl) + "version.txt HTTP/1.1");
    EXPECT_TRUE(QByteArray::fromStdString(saved_.baseUrl).startsWith("http://www."));
}

TEST_F(UpdateCheckTest, AProxyWithoutAServerGivesNoReply) {
    // A proxy with a port but no host sends nothing anywhere, and the check still ends with its
    // command.
    EXPECT_EQ(run(0, ":8080").result, kNoReply);
    EXPECT_TRUE(server_.requestLines().isEmpty());
}

TEST_F(UpdateCheckTest, CancelBeepsPostsNothingAndRemovesTheTemporaryFile) {
    server_.stayQuiet();
    CommandRecorder window;
    const auto check = StartUpdateCheck(&window, kCommand, "kfm", 1, {});
    int beeps = 0;
    check->SetBeep([&] { ++beeps; });
    // Once the server has seen the request, the check is mid-transfer and its one temporary file
    // exists.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server_.lastRequest().isEmpty(); }, kPatienceMs));
    EXPECT_EQ(kfmFiles().size(), 1);
    // Cancel beeps once, stops the check and deletes the temporary file before it returns.
    check->Cancel();
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(check->Running());
    EXPECT_TRUE(kfmFiles().isEmpty());
    // Whatever the loop still holds reaches no window.
    QTest::qWait(50);
    EXPECT_TRUE(window.commands.empty());
}

// The request goes through the network module, which a fresh process maps only when its first
// check starts; the check then reads its reply as before.
TEST_F(UpdateCheckTest, TheNetworkModuleIsMappedOnlyOnceACheckStarts) {
    // With the thread-safe style the child runs the test binary anew. It starts as a fresh process
    // in which no earlier check has mapped the network module. std::_Exit skips destructors and
    // atexit handlers, so the exit code carries only the three conditions.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    server_.answer(UpdateTestServer::response(versionText(kBuild3001)));
    EXPECT_EXIT(
        {
            const bool unmappedAtStart = !isMapped(kUpdateNetworkFileName);
            const VersionOutcome outcome = run();
            const bool mappedAfter = isMapped(kUpdateNetworkFileName);
            std::_Exit(unmappedAtStart && outcome.result == kNewerBuild && mappedAfter ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(UpdateCheckTest, NoWindowMeansNoCheck) {
    // Without a window, no check is made and nullptr comes back; LoadWinInet() still returns 1
    // afterwards.
    EXPECT_EQ(StartUpdateCheck(nullptr, kCommand, "kfm", 1, {}), nullptr);
    EXPECT_EQ(LoadWinInet(), 1);
}

} // namespace
} // namespace kfm::update
