// The desktop's choices looked up on a worker thread: the findings reach the settings once, on
// the GUI thread (by itself or when finish() asks for them), what the user chose meanwhile is
// kept, and each tool is looked up only when asked for, once a round.

#include "DesktopToolSearch.h"

#include "AppSettings.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace kfm::extedit {
namespace {

using Arguments = std::vector<std::string>;

constexpr int kPatienceMs = kfm::test::kHangMilliseconds;

// Names a desktop entry that does not exist for every question, and counts the questions.
struct CountingRunner {
    std::atomic<int>* browserRuns;
    std::atomic<int>* editorRuns;
    std::shared_future<void> release; // the answers wait for it
    std::string operator()(const std::string& program, const Arguments&) const {
        release.wait();
        ++*(program == "xdg-mime" ? editorRuns : browserRuns);
        return {};
    }
};

class DesktopToolSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        kfm::test::ensureGuiApplication();
        saved_ = kfm::shell::g_AppSettings;
        released_.set_value();
        answers_ = released_.get_future().share();
        // No browser of the machine is found on PATH.
        savedPath_ = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(emptyFolder_.path().string()));
    }
    void TearDown() override {
        qputenv("PATH", savedPath_);
        kfm::shell::g_AppSettings = saved_;
    }

    std::atomic<int> browserRuns_{0};
    std::atomic<int> editorRuns_{0};
    std::promise<void> released_;
    std::shared_future<void> answers_; // at once
    CountingRunner runner() { return {&browserRuns_, &editorRuns_, answers_}; }

private:
    kfm::shell::AppSettings saved_;
    kfm::test::TempDir emptyFolder_;
    QByteArray savedPath_;
};

TEST_F(DesktopToolSearchTest, TheFindingsReachTheSettingsOnceOnTheGuiThread) {
    auto& settings = kfm::shell::g_AppSettings;
    settings.BrowserPathAutoDetect = 1;
    settings.BrowserPathIE = "old default";
    settings.BrowserPathNN = "old second";
    settings.EditorPath.clear();
    int found = 0;
    bool onGuiThread = false;
    DesktopToolSearch search(
        DesktopTool::Browsers,
        [&] {
            ++found;
            onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        },
        runner());
    ASSERT_TRUE(QTest::qWaitFor([&] { return found > 0; }, kPatienceMs));
    EXPECT_TRUE(onGuiThread);
    EXPECT_TRUE(search.done());
    EXPECT_EQ(browserRuns_, 1);
    EXPECT_EQ(editorRuns_, 0) << "one tool a search";
    // Nothing found: the old browsers go, as a search on the GUI thread would have left them.
    EXPECT_EQ(settings.BrowserPathIE, "");
    EXPECT_EQ(settings.BrowserPathNN, "");
    EXPECT_FALSE(search.finish());
    QCoreApplication::processEvents();
    EXPECT_EQ(found, 1);
}

TEST_F(DesktopToolSearchTest, FinishWaitsForTheSearchAndTheNoticeDoesNotFollow) {
    kfm::shell::g_AppSettings.BrowserPathAutoDetect = 1;
    kfm::shell::g_AppSettings.BrowserPathIE = "old default";
    int found = 0;
    std::promise<void> gate;
    CountingRunner held = runner();
    held.release = gate.get_future().share();
    DesktopToolSearch search(
        DesktopTool::Browsers, [&] { ++found; }, held);
    std::thread opener([&gate] { gate.set_value(); });
    EXPECT_TRUE(search.finish());
    opener.join();
    EXPECT_EQ(kfm::shell::g_AppSettings.BrowserPathIE, "");
    QCoreApplication::processEvents();
    EXPECT_EQ(found, 0);
}

TEST_F(DesktopToolSearchTest, WhatTheUserChoseWhileTheSearchRanStays) {
    auto& settings = kfm::shell::g_AppSettings;
    const struct {
        const char* what;
        DesktopTool tool;
    } cases[] = {{"an editor stored", DesktopTool::BitmapEditor},
                 {"browser detection turned off", DesktopTool::Browsers}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settings.EditorPath.clear();
        settings.BrowserPathAutoDetect = 1;
        settings.BrowserPathIE = "old";
        std::promise<void> gate;
        CountingRunner held = runner();
        held.release = gate.get_future().share();
        DesktopToolSearch search(c.tool, {}, held);
        settings.EditorPath = "/usr/bin/chosen";
        settings.BrowserPathAutoDetect = 0;
        settings.BrowserPathIE = "/usr/bin/mine";
        gate.set_value();
        EXPECT_TRUE(search.finish());
        EXPECT_EQ(settings.EditorPath, "/usr/bin/chosen");
        EXPECT_EQ(settings.BrowserPathIE, "/usr/bin/mine");
    }
}

// The tools as the main window asks for them: nothing until asked, each tool once a round and
// only while the settings ask for it, pending until its findings are in.
TEST_F(DesktopToolSearchTest, EachToolIsLookedUpOnceARoundWhenAskedFor) {
    auto& settings = kfm::shell::g_AppSettings;
    settings.BrowserPathAutoDetect = 1;
    settings.EditorPath.clear();
    int found = 0;
    DesktopTools tools([&] { ++found; }, runner());
    QCoreApplication::processEvents();
    EXPECT_EQ(browserRuns_ + editorRuns_, 0) << "nothing is looked up unasked";
    EXPECT_TRUE(tools.Pending(DesktopTool::BitmapEditor));
    EXPECT_TRUE(tools.Pending(DesktopTool::Browsers));
    tools.Finish();
    EXPECT_EQ(browserRuns_ + editorRuns_, 0) << "finishing starts nothing";

    tools.Wait(DesktopTool::BitmapEditor);
    EXPECT_EQ(editorRuns_, 1);
    EXPECT_EQ(browserRuns_, 0);
    EXPECT_EQ(found, 1);
    EXPECT_FALSE(tools.Pending(DesktopTool::BitmapEditor)) << "none found";
    EXPECT_TRUE(tools.Pending(DesktopTool::Browsers));
    tools.LookUp(DesktopTool::BitmapEditor);
    tools.Wait(DesktopTool::BitmapEditor);
    EXPECT_EQ(editorRuns_, 1) << "once a round";

    tools.LookUp(DesktopTool::Browsers);
    ASSERT_TRUE(QTest::qWaitFor([&] { return found == 2; }, kPatienceMs));
    EXPECT_EQ(browserRuns_, 1);
    EXPECT_FALSE(tools.Pending(DesktopTool::Browsers));

    // A new round asks again, for what the settings want now.
    settings.BrowserPathAutoDetect = 0;
    tools.NewRound();
    EXPECT_TRUE(tools.Pending(DesktopTool::BitmapEditor));
    EXPECT_FALSE(tools.Pending(DesktopTool::Browsers));
    tools.Wait(DesktopTool::BitmapEditor);
    tools.Wait(DesktopTool::Browsers);
    EXPECT_EQ(editorRuns_, 2);
    EXPECT_EQ(browserRuns_, 1);
    settings.EditorPath = "/usr/bin/mine";
    tools.NewRound();
    EXPECT_FALSE(tools.Pending(DesktopTool::BitmapEditor));
    tools.Wait(DesktopTool::BitmapEditor);
    EXPECT_EQ(editorRuns_, 2) << "a stored editor is never looked up";
}

} // namespace
} // namespace kfm::extedit
