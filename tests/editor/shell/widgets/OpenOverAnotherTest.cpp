// A file opened over another animation in the running editor opens as it opens alone when the
// library's images are scarce: the open animation makes room, the new one comes whole under its
// own name, and a file that cannot fit at all is refused with its counts, the open animation
// staying. Messages that list frames stay on the screen.

#include "EditorTestSupport.h"

#include "AnimationData.h"
#include "Bitra5.h"
#include "GIFAnimDoc.h"
#include "ScarceImages.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

namespace {

using kfm::test::EditorFixture;

class OpenOverAnotherTest : public ::testing::Test {
protected:
    std::string gif(const std::string& name, const std::string& bytes) {
        const std::string path = files.file(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static int screenHeight() {
        return QGuiApplication::primaryScreen()->availableGeometry().height();
    }

    kfm::test::TempDir files;
    EditorFixture editor;
};

TEST_F(OpenOverAnotherTest, AFileOpensOverAnotherAsItOpensAlone) {
    const std::string first = gif("first.gif", gifOfFrames(40));
    const std::string second = gif("second.gif", gifOfFrames(40));
    const std::string tooMany = gif("too-many.gif", gifOfFrames(200));
    ASSERT_TRUE(editor.Start({first}));
    editor.ShowAt(900, 640);
    kfm::ui::CMainFrame& frame = editor.Frame();
    ASSERT_EQ(g_pAnimationData->RealFrameCount(), 40);
    // Room for the second file only once the first has gone.
    const ScarceImages scarce(30);

    ASSERT_TRUE(editor.App().OpenDocumentFile(second));
    editor.Idle();
    EXPECT_EQ(g_pAnimationData->RealFrameCount(), 40);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(std::next(g_pAnimationData->frames.begin(), i)->left, i % 4) << "frame " << i + 1;
    EXPECT_EQ(frame.windowTitle(), "Keldo Flimmer 5 - second.gif");
    EXPECT_FALSE(editor.App().Document()->IsModified());
    EXPECT_TRUE(frame.grab().save(
        QString::fromStdString(kfm::test::ArtifactsFolder() + "/open-over-another.png")));

    // A file that fits neither beside nor instead is refused with its count; the second stays.
    QString refusal;
    int boxHeight = 0;
    kfm::test::AnswerMessageBox("OK", [&](const QMessageBox& box) {
        refusal = box.text();
        boxHeight = box.height();
    });
    EXPECT_FALSE(editor.App().OpenDocumentFile(tooMany));
    editor.Idle();
    EXPECT_TRUE(refusal.contains("it has 200 frames, and the editor can hold"))
        << refusal.toStdString();
    EXPECT_LT(boxHeight, screenHeight());
    EXPECT_EQ(g_pAnimationData->RealFrameCount(), 40);
    EXPECT_EQ(frame.windowTitle(), "Keldo Flimmer 5 - second.gif");
}

TEST_F(OpenOverAnotherTest, FramesLeftOutAreNamedInAMessageThatFitsAndTheAnimationIsChanged) {
    std::vector<int> lost(2000);
    std::iota(lost.begin(), lost.end(), 5);
    const std::string holes = gif("holes.gif", gifOfFrames(2100, lost));
    ASSERT_TRUE(editor.Start());
    editor.ShowAt(900, 640);
    QString text;
    int boxHeight = 0;
    kfm::test::AnswerMessageBox("OK", [&](const QMessageBox& box) {
        text = box.text();
        boxHeight = box.height();
        const_cast<QMessageBox&>(box).grab().save(
            QString::fromStdString(kfm::test::ArtifactsFolder() + "/frames-left-out.png"));
    });
    ASSERT_TRUE(editor.App().OpenDocumentFile(holes));
    editor.Idle();
    EXPECT_TRUE(text.contains("6, 7, 8, 9, 10, 11, 12, 13 ... (2,000 frames)"))
        << text.toStdString();
    EXPECT_LT(boxHeight, screenHeight() / 2);
    EXPECT_EQ(g_pAnimationData->RealFrameCount(), 100);
    EXPECT_TRUE(editor.App().Document()->IsModified()) << "Save and Exit ask";
    EXPECT_TRUE(editor.Frame().windowTitle().contains("holes.gif"));
    // Exit asks before the animation with frames left out could replace the file.
    QString question;
    kfm::test::AnswerMessageBox("No", [&](const QMessageBox& box) { question = box.text(); });
    editor.Stop();
    EXPECT_EQ(question.toStdString(), "Save changes to " + holes + "?");
}

} // namespace
