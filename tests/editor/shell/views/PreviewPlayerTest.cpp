// The animated preview window driven offscreen: loading on its thread, playback, transport,
// the end command, and stopping its loader on close, stop and a new file.

#include "PreviewPlayer.h"
#include "ViewTestSupport.h"

#include "Bitra5Qt.h"
#include "Bitra5Testing.h"
#include "TestSupport.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using kfm::test::WaitFor;
using kfm::ui::PreviewPlayer;

// Collects the messages the player sends.
class Recorder : public kfm::ui::MessageTarget {
public:
    // Records each message and its parameters, and returns 0 to the player.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        received.push_back({message, wParam, lParam});
        return 0;
    }
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Message> received;
};

// Turns the palette entry index of frame frame into a QRgb.
QRgb paletteColour(KpxHandle chain, int frame, int index) {
    const COLORREF c = KPXGetColorFromPalette(KPXGetImageFramesImage(chain, frame), index);
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

class PreviewPlayerTest : public ::testing::Test {
protected:
    // Every test must release every image it makes or hands over. TearDown first runs pending
    // events, so deferred deletes and queued loader reports are done before the count is compared.
    void SetUp() override { imagesBefore = KpxLiveImageCount(); }
    void TearDown() override {
        QApplication::processEvents();
        EXPECT_EQ(KpxLiveImageCount(), imagesBefore) << "images left behind";
    }
    // Writes an animation size wide and three quarters of size high: 96 gives 96x72.
    std::string animationFile(const char* name, int frames, int delay = 1, int size = 40) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(kfm::test::WriteAnimation(path, frames, size, size * 3 / 4, delay, 0));
        return path;
    }

    kfm::test::TempDir dir;
    int imagesBefore = 0;
};

TEST_F(PreviewPlayerTest, LoadsAFileOnItsThreadAndPlaysIt) {
    const std::string path = animationFile("twelve.gif", 12, 2, 96);
    PreviewPlayer player(PreviewPlayer::TitleIsFileName);
    // LoadFile returns as soon as the load has started on its thread; the window shows itself once
    // the frames are in.
    ASSERT_TRUE(player.LoadFile(QString::fromStdString(path)));
    EXPECT_EQ(player.windowTitle(), "twelve.gif");
    ASSERT_TRUE(WaitFor([&] { return !player.IsLoading(); }));
    EXPECT_TRUE(player.isVisible());
    EXPECT_EQ(player.FrameCount(), 12);
    // Twelve frames of delay 2 give 240, so the total counts ten per delay unit.
    EXPECT_EQ(player.TotalTime(), 240);
    // Sized to the picture plus its toolbar and a border.
    EXPECT_GE(player.width(), 46);

    player.Play();
    EXPECT_TRUE(WaitFor([&] { return player.CurrentFrame() >= 4; }));
    EXPECT_TRUE(player.CounterText().endsWith("/12")) << player.CounterText().toStdString();

    // Going to a frame pauses playback. The counter counts from 1, so frame 6 is index 5 in
    // Frames(). For that frame the expected palette entry is 5 % 200 + 1 = 6, sampled at the
    // middle column 8 pixels above the bottom.
    player.GoToFrame(6);
    EXPECT_TRUE(player.IsPaused());
    EXPECT_EQ(player.CurrentFrame(), 6);
    EXPECT_EQ(player.CounterText(), "6/12");
    const QImage shown = player.grab().toImage();
    EXPECT_EQ(shown.pixel(player.width() / 2, player.height() - 8),
              paletteColour(player.Frames(), 5, 5 % 200 + 1));
    EXPECT_TRUE(shown.save(kfm::test::ArtifactPath("preview-window.png")));
}

TEST_F(PreviewPlayerTest, RefusesShortPathsOneFrameFilesAndMissingFiles) {
    const std::string single = dir.file("one.gif");
    ASSERT_TRUE(kfm::test::WriteAnimation(single, 1, 8, 8, 0, 0));
    // Refused cases are a path of only three characters, a one-frame file and a missing file. None
    // leaves a load running or frames behind.
    for (const std::string& path : {std::string("a.g"), single, dir.file("missing.gif")}) {
        SCOPED_TRACE(path);
        PreviewPlayer player(0);
        EXPECT_FALSE(player.LoadFile(QString::fromStdString(path)));
        EXPECT_FALSE(player.IsLoading());
        EXPECT_EQ(player.FrameCount(), 0);
        EXPECT_EQ(player.Frames(), 0);
    }
}

TEST_F(PreviewPlayerTest, TransportMessagesShowOneFrameAndPause) {
    PreviewPlayer player(PreviewPlayer::NoToolbar);
    // Frames handed over through WM_COMMAND take the place of a load. The call returns 1.
    ASSERT_EQ(player.WindowProc(WM_COMMAND, PreviewPlayer::kCmdFramesLoaded,
                                kfm::test::MakeAnimation(4, 16, 12, 10, 0)),
              1);
    EXPECT_EQ(player.WindowProc(PreviewPlayer::kFrameCount, 0, 0), 4);
    struct Step {
        UINT message;
        LPARAM lParam;
        int shows;
    };
    const Step steps[] = {
        {PreviewPlayer::kLastFrame, 0, 4},     {PreviewPlayer::kNextFrame, 0, 1},
        {PreviewPlayer::kPreviousFrame, 0, 4}, {PreviewPlayer::kPreviousFrame, 0, 3},
        {PreviewPlayer::kFirstFrame, 0, 1},    {PreviewPlayer::kGoToFrame, 99, 4},
        {PreviewPlayer::kGoToFrame, 2, 2},
    };
    for (const Step& step : steps) {
        // The trace shows the message as its offset from WM_USER.
        SCOPED_TRACE(step.message - WM_USER);
        player.WindowProc(PreviewPlayer::kPlay, 0, 0);
        EXPECT_EQ(player.WindowProc(step.message, 0, step.lParam), 1);
        EXPECT_EQ(player.WindowProc(PreviewPlayer::kCurrentFrame, 0, 0), step.shows);
        EXPECT_EQ(player.WindowProc(PreviewPlayer::kIsPaused, 0, 0), 1);
    }
}

TEST_F(PreviewPlayerTest, PlaysTheLoopsThenSendsTheEndCommand) {
    Recorder mainWindow;
    Recorder notified;
    PreviewPlayer player(0);
    player.SetCommandWindow(&mainWindow);
    player.WindowProc(WM_COMMAND, PreviewPlayer::kCmdFramesLoaded,
                      kfm::test::MakeAnimation(3, 16, 12, 0, 2));
    // When playback ends, the lParam given here is sent as the wParam of one WM_COMMAND to the
    // command window.
    player.WindowProc(PreviewPlayer::kEndCommand, 0, 20045);
    // Each step to a new frame sends the given message to this target, with the frame number as
    // lParam.
    player.WindowProc(PreviewPlayer::kNotify, reinterpret_cast<WPARAM>(&notified), WM_USER + 7);
    player.WindowProc(PreviewPlayer::kTakeFrames, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !mainWindow.received.empty(); }));
    EXPECT_EQ(mainWindow.received.size(), 1u);
    EXPECT_EQ(mainWindow.received[0].message, WM_COMMAND);
    EXPECT_EQ(mainWindow.received[0].wParam, 20045u);
    std::vector<LPARAM> frames;
    for (const auto& m : notified.received)
        frames.push_back(m.lParam);
    // Three frames played twice show 1,2,3,1,2,3. The first frame is already shown when play
    // starts, so the steps are 2,3,1,2,3. Playback then stays paused on the last frame.
    EXPECT_EQ(frames, (std::vector<LPARAM>{2, 3, 1, 2, 3}));
    EXPECT_TRUE(player.IsPaused());
    EXPECT_EQ(player.CurrentFrame(), 3);
}

// Frames of columns in many colours, each over a band of the one before, so that a pixel in the
// wrong place, a channel swapped or a row turned shows.
KpxHandle stripedAnimation(int frames, int width, int height) {
    // Frame f is height/2+f rows tall and placed at top f, so each frame covers a band of the one
    // before. Column x uses palette entry (x*7+f*13)%256: column 1 is entry 7 in frame 0 and 20 in
    // frame 1. The first image heads the chain and the others are appended after it.
    KpxHandle chain = 0;
    for (int f = 0; f < frames; ++f) {
        const KpxHandle image = KPXCreateImage(width, height / 2 + f, 8);
        for (int x = 0; x < width; ++x)
            KPXFillImageByRGBColor2(image, KPXGetColorFromPalette(image, (x * 7 + f * 13) % 256), x,
                                    0, x, height);
        FrameInfo info{};
        info.disposal = 1;
        info.top = f;
        KPXSetImageFramesInfo(image, &info);
        if (chain)
            KPXAddImageFrame(chain, image, -1);
        else
            chain = image;
    }
    AnimateInfo animate{width, height, frames, 0, nullptr};
    KPXSetAnimateInfo(chain, &animate);
    return chain;
}

// Frame n composed as the preview composes it, the right way up.
QImage composedFrame(KpxHandle chain, int n, COLORREF background) {
    // The canvas has the animation's screen size and is filled with the background. Frames 0 to n
    // are drawn over it, the same composition the player is expected to show.
    const KpxHandle canvas =
        KPXCreateImage(KPXWidthFrameScreenReal(chain), KPXHeightFrameScreenReal(chain), 24);
    KPXFillImageByRGBColor(canvas, background);
    KPXRenderFrames(chain, canvas, 0, 0, 0, n, background, 0, 1);
    // RGB32, the format every painted result is converted to before comparing.
    const QImage picture = KpxImageToQImage(canvas, false).convertToFormat(QImage::Format_RGB32);
    // Deleted here so the live image count comes back to where it was.
    KPXDeleteImage(canvas);
    return picture;
}

// The picture is written straight into the pixels of painters that draw 1:1 onto 32-bit images
// and through Qt into all others; every way shows the composed frame, at its place.
TEST_F(PreviewPlayerTest, PaintsTheComposedFrameOntoEveryKindOfDevice) {
    // 37 is two runs of sixteen and a remainder of five.
    constexpr int kWidth = 37; // sixteen pixels at a time and a remainder
    constexpr int kHeight = 21;
    constexpr COLORREF kBackground = RGB(10, 200, 30);
    const KpxHandle chain = stripedAnimation(4, kWidth, kHeight);
    PreviewPlayer player(PreviewPlayer::NoToolbar);
    player.SetBackground(kBackground);
    ASSERT_TRUE(player.SetFrames(chain));
    player.Pause();
    // The picture sits centred in the window; integer halving rounds its corner down.
    const QPoint picture((player.width() - kWidth) / 2, (player.height() - kHeight) / 2);
    struct Device {
        const char* name;
        QImage::Format format;
        QPoint offset;
    };
    // Format_Invalid stands for the window grab and not for an image to paint into.
    const Device devices[] = {
        {"window grab", QImage::Format_Invalid, {}},
        {"32-bit image at an offset", QImage::Format_RGB32, {5, 9}},
        {"premultiplied image", QImage::Format_ARGB32_Premultiplied, {0, 0}},
        {"24-bit image", QImage::Format_RGB888, {3, 1}},
    };
    // Going back to frame 2 at the end requires recomposing from the start rather than drawing
    // over frame 4.
    for (const int frame : {1, 2, 3, 4, 2}) {
        player.GoToFrame(frame);
        const QImage expected = composedFrame(chain, frame - 1, kBackground);
        for (const Device& device : devices) {
            SCOPED_TRACE(::testing::Message() << device.name << ", frame " << frame);
            QImage painted;
            if (device.format == QImage::Format_Invalid) {
                painted = player.grab().toImage();
            } else {
                // Ten pixels larger than the window each way and filled black, so the offset
                // painting fits and a picture drawn elsewhere shows up against the black.
                painted = QImage(player.size() + QSize(10, 10), device.format);
                painted.fill(Qt::black);
                player.render(&painted, device.offset);
            }
            const QImage shown = painted.convertToFormat(QImage::Format_RGB32)
                                     .copy(QRect(picture + device.offset, expected.size()));
            EXPECT_EQ(shown, expected);
            // One pixel inside the window's corner must be the background, so the whole window is
            // filled, not only the picture.
            EXPECT_EQ(painted.pixel(device.offset + QPoint(1, 1)),
                      qRgb(GetRValue(kBackground), GetGValue(kBackground), GetBValue(kBackground)));
        }
    }
}

// Played by the ticker at delay 0, every frame is painted, in order: none is passed over for the
// next one.
TEST_F(PreviewPlayerTest, PaintsEveryFrameItPlaysAtDelayZero) {
    // Records the current frame at each paint, once per run of paints of the same frame. Returns
    // false so the paint still happens.
    struct PaintRecorder : QObject {
        explicit PaintRecorder(const PreviewPlayer& watched) : player(watched) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint &&
                (painted.empty() || painted.back() != player.CurrentFrame()))
                painted.push_back(player.CurrentFrame());
            return false;
        }
        const PreviewPlayer& player;
        std::vector<int> painted;
    };
    PreviewPlayer player(PreviewPlayer::NoToolbar);
    PaintRecorder recorder(player);
    player.installEventFilter(&recorder);
    // Four frames, delay 0, two loops. The first paint is awaited before the ticker starts, so the
    // recording begins from frame 1.
    ASSERT_TRUE(player.SetFrames(kfm::test::MakeAnimation(4, 16, 12, 0, 2)));
    ASSERT_TRUE(WaitFor([&] { return !recorder.painted.empty(); }));
    player.StartTicker();
    player.Play();
    ASSERT_TRUE(WaitFor([&] { return player.IsPaused(); }));
    // Both loops with no frame left out: each of the eight frames played was painted.
    EXPECT_EQ(recorder.painted, (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));
}

// Counts that follow each other quickly are shown together; the counter ends on the last.
TEST_F(PreviewPlayerTest, TheCounterEndsOnTheLastOfQuickSteps) {
    PreviewPlayer player(0);
    ASSERT_TRUE(player.SetFrames(kfm::test::MakeAnimation(5, 16, 12, 5, 0)));
    player.Pause();
    const auto* counter = player.findChild<QLabel*>();
    ASSERT_NE(counter, nullptr);
    // The first step updates the label at once. Quick steps after it may update the label only
    // later, which is why it is waited for while CounterText() already says 4/5.
    player.NextFrame();
    EXPECT_EQ(counter->text(), "2/5");
    player.NextFrame();
    player.NextFrame();
    EXPECT_EQ(player.CounterText(), "4/5");
    EXPECT_TRUE(WaitFor([&] { return counter->text() == "4/5"; }));
}

// Loop counts are unsigned 16-bit values: counts above 32767 play as often as they say.
TEST_F(PreviewPlayerTest, PlaysLoopCountsUpTo65535) {
    // 40000 and 65535 lie above the signed 16-bit limit of 32767, yet each comes back unchanged.
    for (const int count : {3, 40000, 65535}) {
        PreviewPlayer player(0);
        ASSERT_TRUE(player.SetFrames(kfm::test::MakeAnimation(2, 8, 8, 5, count)));
        EXPECT_EQ(player.Loops(), count);
    }
}

TEST_F(PreviewPlayerTest, FramesGivenWhileAFileLoadsEndTheLoad) {
    const std::string path = animationFile("loading.gif", 200, 1, 48);
    PreviewPlayer player(0);
    ASSERT_TRUE(player.LoadFile(QString::fromStdString(path)));
    // Waits until the loader has produced its first frames or finished.
    ASSERT_TRUE(WaitFor([&] { return player.Frames() != 0 || !player.IsLoading(); }));
    const KpxHandle given = kfm::test::MakeAnimation(5, 16, 12, 5, 0);
    // The frames given replace the loaded ones and end the load at once.
    ASSERT_TRUE(player.SetFrames(given));
    EXPECT_FALSE(player.IsLoading());
    EXPECT_EQ(player.Frames(), given);
    EXPECT_EQ(player.FrameCount(), 5);
    QTest::qWait(20); // reports of the ended load change nothing
    EXPECT_EQ(player.Frames(), given);
}

TEST_F(PreviewPlayerTest, OwnerKeepsFramesItSaysItKeeps) {
    const KpxHandle chain = kfm::test::MakeAnimation(3, 8, 8, 5, 0);
    {
        PreviewPlayer player(0);
        player.SetFrames(chain);
        // true makes the caller the owner. Destroying the player leaves the chain whole, and the
        // test deletes it itself so the image count balances.
        player.TakeFrames(true);
    }
    EXPECT_EQ(KPXGetImageFramesNum(chain), 3);
    KPXDeleteImage(chain);
}

TEST_F(PreviewPlayerTest, EscapeStopsTheLoadAndKeepsTheFramesSoFar) {
    const std::string path = animationFile("long.gif", 400, 1, 64);
    PreviewPlayer player(0);
    ASSERT_TRUE(player.LoadFile(QString::fromStdString(path)));
    ASSERT_TRUE(WaitFor([&] { return player.Frames() != 0 || !player.IsLoading(); }));
    // Escape stops the load and hides the window, but keeps the frames loaded so far as a whole
    // chain.
    QTest::keyClick(&player, Qt::Key_Escape);
    EXPECT_FALSE(player.IsLoading());
    EXPECT_FALSE(player.isVisible());
    ASSERT_NE(player.Frames(), 0);
    EXPECT_GE(player.FrameCount(), 1);
    EXPECT_LE(player.FrameCount(), 400);
    EXPECT_EQ(player.FrameCount(), KPXGetImageFramesNum(player.Frames()));
    // The frames loaded so far still play.
    player.show();
    player.LastFrame();
    EXPECT_EQ(player.CurrentFrame(), player.FrameCount());
}

// The loader is stopped and joined whenever the window closes, loads another file, stops loading
// or goes, at any moment of the load; nothing is left behind. Run under the sanitizers too.
TEST_F(PreviewPlayerTest, OpensAndClosesManyTimesWhileLoading) {
    const std::string first = animationFile("first.gif", 120, 1, 48);
    const std::string second = animationFile("second.gif", 60, 1, 32);
    enum class End { Close, LoadAnother, StopLoading, Destroy };
    const End ends[] = {End::Close, End::LoadAnother, End::StopLoading, End::Destroy};
    // 48 rounds give 12 of each ending. Since round%4 and round%6 share parity, each ending meets
    // three waits: Close gets 0, 2 and 4 ms, LoadAnother 1, 3 and 5 ms.
    for (int round = 0; round < 48; ++round) {
        auto player = std::make_unique<PreviewPlayer>(0);
        ASSERT_TRUE(player->LoadFile(QString::fromStdString(first)));
        // Let the load run for a varying while: before its first frame up to well into it.
        QTest::qWait(round % 6);
        switch (ends[round % 4]) {
        case End::Close:
            player->close();
            EXPECT_FALSE(player->IsLoading());
            break;
        case End::LoadAnother:
            // Loading another file while the first still loads must stop and join the first
            // loader. The second load is left running for reset() to end.
            ASSERT_TRUE(player->LoadFile(QString::fromStdString(second)));
            QTest::qWait(round % 3);
            break;
        case End::StopLoading:
            player->StopLoading();
            EXPECT_FALSE(player->IsLoading());
            if (player->Frames()) {
                EXPECT_EQ(player->FrameCount(), KPXGetImageFramesNum(player->Frames()));
            }
            break;
        case End::Destroy:
            break;
        }
        // Destroying the player must stop and join any loader still running. The events processed
        // after it deliver reports that loader queued, and they must find nothing to act on.
        player.reset();
        // Reports queued by a loader that has gone are dropped with the window.
        QApplication::processEvents();
    }
}

} // namespace
