// "Size follows the frames" in the running editor: the commands that bring frames in (Import
// Files, Insert Vector Files) and the moves on the canvas fit the animation's size to the frames
// and show it on the animation page; undo brings the old size back; with a fixed size nothing
// changes. The frame page takes the imported frames as the selection it shows and edits.

#include "PaneTestSupport.h"

#include "AnimationData.h"
#include "GIFSheet.h"
#include "ImageView.h"
#include "Kfm5ResourceIds.h"
#include "MainPanes.h"
#include "PageAnimation.h"
#include "PageFrame.h"
#include "ProgramState.h"
#include "SmallControls.h"
#include "TestSupport.h"
#include "UndoHistory.h"
#include "registry/RegistryHelpers.h"

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace kfm5res;

// A GIF of one width x height picture in one colour. Its codes are written without compression:
// a clear code before every pixel keeps them three bits wide.
std::vector<std::uint8_t> plainGif(int width, int height) {
    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    const auto word = [&out](int value) {
        out.push_back(static_cast<std::uint8_t>(value & 0xFF));
        out.push_back(static_cast<std::uint8_t>(value >> 8));
    };
    word(width);
    word(height);
    // A global table of two colours: red and white.
    out.insert(out.end(), {0x80, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF});
    out.push_back(0x2C);
    word(0);
    word(0);
    word(width);
    word(height);
    out.push_back(0);
    out.push_back(2); // the smallest code size: clear is 4, end 5
    std::vector<std::uint8_t> codes;
    std::uint32_t bits = 0;
    int count = 0;
    const auto code = [&](std::uint32_t value) {
        bits |= value << count;
        count += 3;
        while (count >= 8) {
            codes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    for (long i = 0; i < static_cast<long>(width) * height; ++i) {
        code(4);
        code(0);
    }
    code(5);
    if (count > 0)
        codes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::size_t size = std::min<std::size_t>(255, codes.size() - at);
        out.push_back(static_cast<std::uint8_t>(size));
        out.insert(out.end(), codes.begin() + static_cast<long>(at),
                   codes.begin() + static_cast<long>(at + size));
    }
    out.push_back(0);
    out.push_back(0x3B);
    return out;
}

class ElasticSizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(editor.Start());
        editor.ShowAt(1000, 700);
    }
    void TearDown() override { kfm::test::ForgetChanges(editor); }

    kfm::ui::MainPanes& panes() { return editor.Frame().Panes(); }
    kfm::ui::CGIFSheet& sheet() { return *panes().Sheet(); }
    kfm::ui::CImageView& canvas() { return *panes().Canvas(); }
    void run(UINT id) {
        editor.Frame().Router().Execute(id);
        editor.Idle();
    }
    std::string gif(int width, int height) {
        const std::string path =
            folder.file("plain-" + std::to_string(width) + "x" + std::to_string(height) + ".gif");
        EXPECT_TRUE(kfm::test::writeFileBytes(path, plainGif(width, height)));
        return path;
    }
    // Runs Import Files or Insert Vector Files on one file; the vector size dialog takes what
    // it shows (the size stored for it).
    void import(const std::string& path, bool vector) {
        kfm::test::AnswerNextDialog([path, vector](QWidget* dialog) {
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            if (vector)
                kfm::test::AnswerNextDialog([](QWidget* size) {
                    auto* sizeDialog = qobject_cast<QDialog*>(size);
                    ASSERT_NE(sizeDialog, nullptr);
                    ASSERT_EQ(qobject_cast<QFileDialog*>(size), nullptr);
                    sizeDialog->accept();
                });
            name->setText(QString::fromStdString(path));
            QTest::keyClick(name, Qt::Key_Return);
        });
        run(vector ? ID_FILE_INSERT_VECTOR : ID_FILE_IMPORT);
    }
    // The size the animation has and the animation page shows.
    void expectSize(int width, int height) {
        EXPECT_EQ(g_pAnimationData->AnimationWidth, width);
        EXPECT_EQ(g_pAnimationData->AnimationHeight, height);
        EXPECT_EQ(sheet().AnimationPage().WidthField().Value(), width);
        EXPECT_EQ(sheet().AnimationPage().HeightField().Value(), height);
    }

    kfm::test::EditorFixture editor;
    kfm::test::TempDir folder;
};

TEST_F(ElasticSizeTest, ImportsFitAnElasticSizeToTheFramesAndUndoBringsTheOldSizeBack) {
    struct Case {
        const char* name;
        bool elastic;
        int screenWidth, screenHeight; // 0: the new animation of the start (468 x 60)
        bool vector;
        int width, height; // of the GIF (the vector file is drawn at 468 x 468)
        int fittedWidth, fittedHeight;
    } cases[] = {
        {"a GIF into the new animation", true, 0, 0, false, 200, 300, 200, 300},
        {"a drawing into the new animation", true, 0, 0, true, 0, 0, 468, 468},
        {"a wider GIF into an animation", true, 100, 50, false, 600, 40, 600, 50},
        {"a GIF into a fixed size", false, 0, 0, false, 200, 300, 468, 60},
        {"a drawing into a fixed size", false, 0, 0, true, 0, 0, 468, 60},
    };
    WriteRegInt("Dlgs\\SizeVector", "Width", 468);
    WriteRegInt("Dlgs\\SizeVector", "Height", 468);
    WriteRegInt("Dlgs\\SizeVector", "Proportions", 0);
    const std::string drawing = kfm::test::testDataPath("metafile/drawing.emf").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(ID_FILE_NEW);
        ASSERT_EQ(g_pAnimationData->RealFrameCount(), 0);
        if (c.screenWidth)
            kfm::test::FillAnimation(editor, 1, c.screenWidth, c.screenHeight, c.screenWidth,
                                     c.screenHeight);
        g_pAnimationData->AnimationStateElasticSize = c.elastic ? 1 : 0;
        // No locked edge: a fixed size takes frames that stick out without asking.
        g_pAnimationData->AnimationStateLockLeft = g_pAnimationData->AnimationStateLockTop = 0;
        g_pAnimationData->AnimationStateLockRight = g_pAnimationData->AnimationStateLockBottom = 0;
        TheUndoHistory().Reset();
        sheet().UpdateAnimationPage();
        const int oldWidth = g_pAnimationData->AnimationWidth;
        const int oldHeight = g_pAnimationData->AnimationHeight;

        import(c.vector ? drawing : gif(c.width, c.height), c.vector);
        ASSERT_EQ(g_pAnimationData->RealFrameCount(), c.screenWidth ? 2 : 1);
        expectSize(c.fittedWidth, c.fittedHeight);
        // The imported frame is the selection the frame page shows, ready to edit.
        const CObjFrame* current = GetCurrentFrame();
        ASSERT_NE(current, nullptr);
        EXPECT_TRUE(current->selected);
        EXPECT_TRUE(sheet().FramePage().LeftField().edit->isEnabled());
        EXPECT_TRUE(sheet().FramePage().DelayField().edit->isEnabled());
        if (c.vector && c.elastic) {
            const QString name =
                QString::fromStdString(kfm::test::ArtifactsFolder() + "/elastic-size-drawing.png");
            EXPECT_TRUE(editor.Frame().grab().save(name));
        }

        run(ID_EDIT_UNDO);
        ASSERT_EQ(g_pAnimationData->RealFrameCount(), c.screenWidth ? 1 : 0);
        expectSize(oldWidth, oldHeight);
        EXPECT_EQ(g_pAnimationData->AnimationStateElasticSize, c.elastic ? 1 : 0);
        kfm::test::ForgetChanges(editor);
    }
}

TEST_F(ElasticSizeTest, MovingAFrameOnTheCanvasPastTheRightEdgeGrowsAnElasticSize) {
    // A 20 x 10 frame at (75, 5) on 100 x 50, moved 10 to the right by a key or 20 by the mouse.
    // An elastic size follows it to the right and fits the bottom to it.
    struct Case {
        const char* name;
        bool elastic;
        bool mouse;
        int left, width, height;
    } cases[] = {
        {"key, elastic", true, false, 85, 105, 15},
        {"mouse, elastic", true, true, 95, 115, 15},
        {"key, fixed size", false, false, 85, 100, 50},
        {"mouse, fixed size", false, true, 95, 100, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kfm::test::FillAnimation(editor, 1, 20, 10, 100, 50);
        CObjFrame& frame = g_pAnimationData->frames.front();
        frame.left = 75;
        frame.top = 5;
        g_pAnimationData->AnimationStateElasticSize = c.elastic ? 1 : 0;
        g_pAnimationData->AnimationStateLockRight = 0;
        TheUndoHistory().Reset();
        SelectFrame(0);
        SetCurrentFrame(0);
        canvas().RefreshCanvas();
        sheet().UpdateAnimationPage();
        editor.Idle();
        if (c.mouse) {
            QWidget* view = canvas().viewport();
            const POINT origin = canvas().AreaOrigin();
            const QPoint grab(origin.x + 1 + 85, origin.y + 1 + 10);
            QTest::mousePress(view, Qt::LeftButton, {}, grab);
            QTest::mouseMove(view, grab + QPoint(20, 0));
            QTest::mouseRelease(view, Qt::LeftButton, {}, grab + QPoint(20, 0));
        } else {
            canvas().setFocus();
            QTest::keyClick(&canvas(), Qt::Key_Right, Qt::ShiftModifier);
        }
        editor.Idle();
        EXPECT_EQ(g_pAnimationData->frames.front().left, c.left);
        expectSize(c.width, c.height);
        kfm::test::ForgetChanges(editor);
    }
}

} // namespace
