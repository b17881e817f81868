// The canvas and the splitters as a user meets them: zoom, moving the selection with keys and
// the mouse within the edge locks, the preview in the pane, the layout toggle and thumbnail
// sizes, and pictures of the strip and the canvas for reviewers.

#include "PaneTestSupport.h"

#include "AnimationData.h"
#include "AnimationView.h"
#include "AppSettings.h"
#include "DisplayHelpers.h"
#include "FramePictures.h"
#include "FrameTransparency.h"
#include "GIFAnimDoc.h"
#include "ImageView.h"
#include "Kfm5ResourceIds.h"
#include "MainPanes.h"
#include "PreviewPlayer.h"
#include "ProgramState.h"
#include "TextRender.h"
#include "UndoHistory.h"
#include "clipboard/Clipboard.h"
#include "registry/RegistryHelpers.h"
#include "text/TextFont.h"

#include <QApplication>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QSplitterHandle>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using namespace kfm5res;
using kfm::ui::CImageView;

const char* const kGifFile = "gif/pillow/dispose_bgnd.gif";

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(start()); }
    // The changes of a test are dropped without the save question.
    void TearDown() override { kfm::test::ForgetChanges(editor); }
    bool start() {
        if (!editor.Start())
            return false;
        editor.ShowAt(900, 600);
        return true;
    }
    kfm::ui::MainPanes& panes() { return editor.Frame().Panes(); }
    CImageView& canvas() { return *panes().Canvas(); }
    bool run(UINT id) {
        const bool ran = editor.Frame().Router().Execute(id);
        editor.Idle();
        return ran;
    }
    // One 20 x 10 frame on a 100 x 50 screen at (left, 5), selected.
    void oneFrameAt(int left) {
        kfm::test::FillAnimation(editor, 1, 20, 10, 100, 50);
        CObjFrame& frame = g_pAnimationData->frames.front();
        frame.left = left;
        frame.top = 5;
        g_pAnimationData->AnimationStateElasticSize = 0;
        TheUndoHistory().Reset();
        canvas().RefreshCanvas();
    }
    int left() const { return g_pAnimationData->frames.front().left; }
    void keys(int key, Qt::KeyboardModifiers modifiers, int times) {
        canvas().setFocus();
        for (int i = 0; i < times; ++i)
            QTest::keyClick(&canvas(), static_cast<Qt::Key>(key), modifiers);
    }

    kfm::test::EditorFixture editor;
};

TEST_F(CanvasTest, ZoomStepsBetweenAQuarterAndEight) {
    oneFrameAt(10);
    EXPECT_FALSE(editor.Action(ID_VIEW_ZOOM_ACTUAL)->isEnabled());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(run(ID_VIEW_ZOOM_IN));
    EXPECT_FLOAT_EQ(canvas().GetZoom(), 8.0f);
    EXPECT_FALSE(run(ID_VIEW_ZOOM_IN));
    EXPECT_FALSE(editor.Action(ID_VIEW_ZOOM_IN)->isEnabled());
    EXPECT_TRUE(run(ID_VIEW_ZOOM_ACTUAL));
    EXPECT_FLOAT_EQ(canvas().GetZoom(), 1.0f);
    EXPECT_TRUE(run(ID_VIEW_ZOOM_OUT));
    EXPECT_TRUE(run(ID_VIEW_ZOOM_OUT));
    EXPECT_FLOAT_EQ(canvas().GetZoom(), 0.25f);
    EXPECT_FALSE(editor.Action(ID_VIEW_ZOOM_OUT)->isEnabled());
}

TEST_F(CanvasTest, ArrowKeysMoveTheSelectionAsOneStepPerRun) {
    oneFrameAt(10);
    keys(Qt::Key_Right, Qt::NoModifier, 1);
    EXPECT_EQ(left(), 11);
    keys(Qt::Key_Right, Qt::ShiftModifier, 1);
    EXPECT_EQ(left(), 21);
    EXPECT_EQ(TheUndoHistory().GetCurrentKind(), kUndoKindMove);
    ASSERT_EQ(TheUndoHistory().Undo(), 1);
    ASSERT_EQ(TheUndoHistory().Undo(), 1);
    EXPECT_EQ(left(), 10);

    // With the right edge locked the frame stops where its right edge meets the screen's.
    g_pAnimationData->AnimationStateLockRight = 1;
    keys(Qt::Key_Right, Qt::ShiftModifier, 12);
    EXPECT_EQ(left(), 80);
    // With the elastic size a frame never goes to a negative place.
    g_pAnimationData->AnimationStateElasticSize = 1;
    keys(Qt::Key_Left, Qt::ShiftModifier, 12);
    EXPECT_EQ(left(), 0);
}

TEST_F(CanvasTest, TheMouseDragsTheSelectionAtTheZoom) {
    oneFrameAt(10);
    run(ID_VIEW_ZOOM_IN);
    QWidget* view = canvas().viewport();
    const POINT origin = canvas().AreaOrigin();
    // The frame's middle on the screen: the area's border, then (10 + 10, 5 + 5) at zoom 2.
    const QPoint grab(origin.x + 1 + 40, origin.y + 1 + 20);
    QTest::mousePress(view, Qt::LeftButton, {}, grab);
    QTest::mouseMove(view, grab + QPoint(30, 8));
    QTest::mouseRelease(view, Qt::LeftButton, {}, grab + QPoint(30, 8));
    EXPECT_EQ(left(), 25);
    EXPECT_EQ(g_pAnimationData->frames.front().top, 9);
    EXPECT_EQ(TheUndoHistory().GetCurrentKind(), kUndoKindMove);
    TheUndoHistory().Undo();
    // A press and release without a move leaves no step.
    QTest::mousePress(view, Qt::LeftButton, {}, grab);
    QTest::mouseRelease(view, Qt::LeftButton, {}, grab);
    EXPECT_EQ(left(), 10);
    EXPECT_FALSE(TheUndoHistory().CanUndo());
}

TEST_F(CanvasTest, ThePreviewPlaysInThePaneAndGivesEverythingBack) {
    ASSERT_TRUE(editor.App().OpenDocumentFile(kfm::test::testDataPath(kGifFile).string()));
    editor.Idle();
    const int frames = g_pAnimationData->RealFrameCount();
    const bool couldUndo = TheUndoHistory().CanUndo() != 0;
    for (int round = 0; round < 10; ++round) {
        ASSERT_TRUE(run(ID_VIEW_PREVIEW)) << round;
        ASSERT_NE(canvas().Preview(), nullptr);
        EXPECT_TRUE(g_bPreviewPlaying);
        EXPECT_FALSE(panes().Strip()->isEnabled());
        EXPECT_TRUE(editor.Action(ID_VIEW_PREVIEW)->isChecked());
        EXPECT_TRUE(editor.Action(ID_PLAYER_PAUSE)->isEnabled());
        EXPECT_FALSE(editor.Action(ID_VIEW_ZOOM_IN)->isEnabled());
        EXPECT_EQ(canvas().GetPreviewFrameCount(), frames);
        EXPECT_TRUE(run(ID_PLAYER_LAST));
        EXPECT_EQ(canvas().GetPreviewCurrentFrame(), frames);
        EXPECT_TRUE(editor.Action(ID_PLAYER_PLAY)->isEnabled());
        EXPECT_EQ(editor.Frame().Status().FrameCounter()->text(), QString("%1 / %1").arg(frames));
        EXPECT_TRUE(run(round % 2 ? ID_VIEW_PREVIEW : ID_STOP_PREVIEW));
        EXPECT_EQ(canvas().Preview(), nullptr);
        EXPECT_FALSE(g_bPreviewPlaying);
        EXPECT_TRUE(panes().Strip()->isEnabled());
    }
    EXPECT_EQ(g_pAnimationData->RealFrameCount(), frames);
    EXPECT_EQ(TheUndoHistory().CanUndo() != 0, couldUndo);
    for (const CObjFrame& f : g_pAnimationData->frames) {
        if (f.GetImage()) {
            EXPECT_EQ(KPXGetImageFramesNum(static_cast<KpxHandle>(f.GetImage())), 1);
        }
    }
}

TEST_F(CanvasTest, TheLayoutTogglesAndIsKeptBetweenRuns) {
    kfm::ui::CToggleSplitterWnd& bar = *panes().ToggleBar();
    EXPECT_FALSE(bar.IsStacked());
    EXPECT_TRUE(editor.Action(ID_STRIP_SIDE_BY_SIDE)->isChecked());
    const int column = bar.FirstPaneSize();
    EXPECT_TRUE(run(ID_STRIP_STACKED));
    EXPECT_TRUE(bar.IsStacked());
    EXPECT_TRUE(editor.Action(ID_STRIP_STACKED)->isChecked());
    // Never shown before: the strip takes half the height.
    const QList<int> halves = bar.sizes();
    EXPECT_NEAR(halves[0], halves[1], 8);
    // A double click on the bar flips back to the split it had.
    QTest::mouseDClick(bar.handle(1), Qt::LeftButton);
    editor.Idle();
    EXPECT_FALSE(bar.IsStacked());
    EXPECT_NEAR(bar.FirstPaneSize(), column, 2);
    run(ID_STRIP_TOGGLE);
    ASSERT_TRUE(bar.IsStacked());
    const int stripHeight = bar.FirstPaneSize();
    editor.Stop();
    EXPECT_EQ(ReadRegInt("Settings", "ToggleBarIsHorizontal", 0, 0, 0), 1);
    EXPECT_NEAR(ReadRegInt("Settings", "ToggleBarHorizontalSize", -1, 0, 0), stripHeight, 2);
    ASSERT_TRUE(editor.Restart());
    EXPECT_TRUE(panes().ToggleBar()->IsStacked());
}

TEST_F(CanvasTest, ThumbnailSizeCommandsResizeTheStrip) {
    kfm::test::FillAnimation(editor, 3, 40, 20, 468, 60);
    EXPECT_TRUE(editor.Action(20063)->isChecked());
    EXPECT_TRUE(run(20061));
    EXPECT_EQ(kfm::shell::g_AppSettings.ThumbnailWidth, 144);
    EXPECT_TRUE(editor.Action(20061)->isChecked());
    EXPECT_FALSE(editor.Action(20063)->isChecked());
    const auto& strip = *panes().Strip();
    EXPECT_EQ(strip.PaintState().rowSize.cx, 144 + 14);
    EXPECT_EQ(strip.visualRect(strip.model()->index(0, 0)).height(),
              144 + strip.PaintState().textHeight + 9);
    // A quarter of the animation: 117 x 15, and the column follows.
    EXPECT_TRUE(run(20066));
    EXPECT_EQ(kfm::shell::g_AppSettings.ThumbnailWidth, 117);
    EXPECT_EQ(kfm::shell::g_AppSettings.ThumbnailHeight, 15);
    EXPECT_GE(panes().ToggleBar()->FirstPaneSize(), 117 + 14);
    kfm::test::ForgetChanges(editor);
    editor.Stop();
    EXPECT_EQ(ReadRegInt("Settings", "ThumbnailID", 0, 0, 0), 183);
}

// The checkerboard behind the frames follows the grid settings each time the canvas is worked out
// again, also when it was worked out before for the same animation.
TEST_F(CanvasTest, TheCheckerboardFollowsTheGridSettings) {
    oneFrameAt(0);
    const ProgramSettings kept = g_Settings;
    const auto shownAt = [this](int x, int y) {
        canvas().RecalcCanvas();
        canvas().viewport()->repaint();
        const POINT origin = canvas().AreaOrigin();
        return canvas().viewport()->grab().toImage().pixel(origin.x + 1 + x, origin.y + 1 + y);
    };
    const auto rgbOf = [](COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); };
    struct Case {
        int size;
        int colour;
    };
    for (const Case c : {Case{2, 0}, Case{2, 3}, Case{1, 3}, Case{2, 0}}) {
        g_Settings.transparentGridSize = c.size;
        g_Settings.transparentGridColor = c.colour;
        const TransparencyGrid grid = GetTransparencyGrid();
        // (60, 30) lies in an even cell, one cell to the right or down in an odd one, one cell
        // to the right and down in an even one again.
        EXPECT_EQ(shownAt(60, 30), rgbOf(grid.color1)) << c.size << " " << c.colour;
        EXPECT_EQ(shownAt(60 + grid.cell, 30), rgbOf(grid.color2)) << c.size << " " << c.colour;
        EXPECT_EQ(shownAt(60, 30 + grid.cell), rgbOf(grid.color2)) << c.size << " " << c.colour;
        EXPECT_EQ(shownAt(60 + grid.cell, 30 + grid.cell), rgbOf(grid.color1))
            << c.size << " " << c.colour;
    }
    g_Settings = kept;
    canvas().RecalcCanvas();
}

// The scroll bars follow a new canvas in the paint right after it, not a turn of the event loop
// later: a file that fits after one that did not shows no bar that vanishes a moment later.
TEST_F(CanvasTest, ScrollBarsFollowANewCanvasAtOnce) {
    const QScrollBar& across = *canvas().horizontalScrollBar();
    const QScrollBar& down = *canvas().verticalScrollBar();
    // The pane without bars; the canvas's area is its picture and a border of one pixel.
    const QSize most = canvas().maximumViewportSize();
    const int wide = most.width() + 200;
    const int tall = most.height() + 200;
    // Fits the pane only while no bar shows: after one bar the other seems needed.
    const int nearlyWide = most.width() - 2 - 5;
    const int nearlyTall = most.height() - 2 - 5;
    struct Case {
        int width, height;
        bool across, down;
    };
    kfm::test::FillAnimation(editor, 1, 20, 10, 100, 50);
    // The screen's size changes with no turn of the event loop before the checks.
    for (const Case c :
         {Case{wide, 50, true, false}, Case{100, 50, false, false}, Case{wide, tall, true, true},
          Case{100, tall, false, true}, Case{nearlyWide, nearlyTall, false, false},
          Case{wide, 50, true, false}, Case{nearlyWide, nearlyTall, false, false},
          Case{nearlyWide, tall, true, true}, Case{100, 50, false, false}}) {
        g_pAnimationData->AnimationWidth = c.width;
        g_pAnimationData->AnimationHeight = c.height;
        canvas().RecalcCanvas();
        EXPECT_EQ(across.isVisible(), c.across) << c.width << " x " << c.height;
        EXPECT_EQ(down.isVisible(), c.down) << c.width << " x " << c.height;
        EXPECT_EQ(canvas().viewport()->width() + (c.down ? down.width() : 0), most.width());
        // The event loop's own turn changes nothing more.
        QApplication::processEvents();
        EXPECT_EQ(across.isVisible(), c.across) << c.width << " x " << c.height;
        EXPECT_EQ(down.isVisible(), c.down) << c.width << " x " << c.height;
    }
    const std::string folder = kfm::test::ArtifactsFolder();
    EXPECT_TRUE(
        canvas().grab().save(QString::fromStdString(folder + "/canvas-after-a-tall-one.png")));
}

TEST_F(CanvasTest, PicturesOfTheStripAndTheCanvas) {
    ASSERT_TRUE(editor.App().OpenDocumentFile(kfm::test::testDataPath(kGifFile).string()));
    editor.Idle();
    // The balloon frame alone, over the transparency checkerboard.
    DeselectAllFrames();
    SelectFrame(1);
    SetCurrentFrame(1);
    panes().Strip()->SyncSelection();
    panes().Strip()->SyncFocus();
    canvas().RefreshCanvas();
    editor.Idle();
    const std::string folder = kfm::test::ArtifactsFolder();
    const QPixmap strip = panes().Strip()->grab();
    EXPECT_TRUE(strip.save(QString::fromStdString(folder + "/frame-strip.png")));
    const QPixmap actual = canvas().grab();
    EXPECT_TRUE(actual.save(QString::fromStdString(folder + "/canvas-100.png")));
    run(ID_VIEW_ZOOM_IN);
    run(ID_VIEW_ZOOM_IN);
    EXPECT_FLOAT_EQ(canvas().GetZoom(), 4.0f);
    const QPixmap zoomed = canvas().grab();
    EXPECT_TRUE(zoomed.save(QString::fromStdString(folder + "/canvas-400.png")));
    // At 400 % one pixel of the animation is four on the screen: a frame pixel in the
    // picture repeats across a 4 x 4 block.
    const POINT origin = canvas().AreaOrigin();
    const QImage picture = canvas().viewport()->grab().toImage();
    const QPoint cell(origin.x + 1 + 4 * 25, origin.y + 1 + 4 * 25);
    for (int dy = 0; dy < 4; ++dy)
        for (int dx = 0; dx < 4; ++dx)
            EXPECT_EQ(picture.pixel(cell + QPoint(dx, dy)), picture.pixel(cell));
}

// ---- Text frames as the file holds them

// An 8-bit frame of the screen's size: red on its left half and white on its right, or wholly
// transparent.
CObjFrame beneathFrame(int width, int height, bool opaque) {
    const KpxHandle image = KPXCreateImage(width, height, 8);
    BITMAPINFO* info = KPXGetBitmapInfoHeader(image);
    info->bmiColors[0] = RGBQUAD{255, 255, 255, 0};
    info->bmiColors[1] = RGBQUAD{0, 0, 255, 0};
    std::uint8_t* bits = KPXGetBits(image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bits[y * KPXGetScanBytes(image) + x] = opaque && x < width / 2 ? 1 : 0;
    KPXFillDIBColorTable(image);
    CObjFrame frame;
    frame.SetImage(static_cast<std::uint16_t>(image));
    frame.width = width;
    frame.height = height;
    frame.delay = 10;
    if (!opaque) {
        SetImageTransparent(static_cast<short>(image), 0);
        frame.transparency = kfm::model::kIndexFlag;
    }
    return frame;
}

struct TextShadow {
    const char* name;
    bool shadow;
    int transparency;
    bool blurred;
};

// "Jgk4" in a dark blue at (left, top) with a black shadow offset by 5, 5, as Frame > New Text
// Object makes it.
CObjFrame textFrame(const TextShadow& style, int left, int top) {
    TextObjectRecord record;
    record.text = "Jgk4";
    record.color = RGB(20, 30, 160);
    record.antialias = 1;
    record.isShadow = style.shadow;
    record.shadowXOffset = 5;
    record.shadowYOffset = 5;
    record.shadowTransp = static_cast<std::uint8_t>(style.transparency);
    record.isShadowBlur = style.blurred;
    record.font.lfHeight = -30;
    std::strcpy(record.font.lfFaceName, "Liberation Sans");
    record.left = left;
    record.top = top;
    FrameInfo info{};
    info.textObject = &record;
    const short image = CreateTextImage(&info);
    return CObjFrame(static_cast<std::uint16_t>(image), KPXWidth(image), KPXHeight(image), left,
                     top, 10, 1, 0u, "", "", &record, nullptr, nullptr, nullptr, 0);
}

// The largest difference of a colour channel between two pictures of the same size; 255 for
// pictures of different sizes.
int maxDifference(const QImage& first, const QImage& second) {
    if (first.size() != second.size())
        return 255;
    int worst = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            const QRgb a = first.pixel(x, y);
            const QRgb b = second.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    return worst;
}

// A text frame's soft edges and shadow show in the view as the saved file holds them: for every
// kind of shadow, over a transparent frame and an opaque one (red and white), the view shows the
// picture of the saved file's last frame (as Qt's GIF reader composes it) over the animation's
// background; so do Edit > Copy and the strip's thumbnail of the text frame. They once showed the
// shadow opaque where the file holds it blended.
TEST_F(CanvasTest, TextFramesShowAsTheSavedFileHoldsThem) {
    ASSERT_TRUE(kfm::text::faceExists("Liberation Sans", 0))
        << "Liberation Sans (LiberationSans-Regular.ttf, fonts-liberation) is missing";
    const ProgramSettings kept = g_Settings;
    g_Settings.transparentGridSize = 0;
    g_Settings.animBkColor = RGB(255, 255, 255);
    constexpr int kWidth = 120;
    constexpr int kHeight = 70;
    const kfm::test::TempDir folder;
    const TextShadow shadows[] = {{"no shadow", false, 0, false},
                                  {"solid shadow", true, 0, false},
                                  {"half transparent shadow", true, 50, false},
                                  {"blurred shadow", true, 0, true}};
    for (const bool opaque : {false, true})
        for (const TextShadow& shadow : shadows) {
            const std::string name =
                std::string(shadow.name) + (opaque ? " over red and white" : " over nothing");
            SCOPED_TRACE(name);
            kfm::test::FillAnimation(editor, 0, 1, 1, kWidth, kHeight);
            FrameList& frames = g_pAnimationData->frames;
            frames.insert(std::prev(frames.end()), beneathFrame(kWidth, kHeight, opaque));
            // Across the border of red and white.
            frames.insert(std::prev(frames.end()), textFrame(shadow, 30, 10));
            for (CObjFrame& f : frames)
                f.selected = f.GetImage() ? 1 : 0;
            g_pAnimationData->UpdateFrameCount();
            ASSERT_TRUE(kfm::model::blendsInGrades(*std::next(frames.begin())));
            canvas().RecalcCanvas();
            canvas().RefreshCanvas();
            canvas().viewport()->repaint();
            const POINT origin = canvas().AreaOrigin();
            const QImage shown = canvas().viewport()->grab().toImage().copy(
                static_cast<int>(origin.x) + 1, static_cast<int>(origin.y) + 1, kWidth, kHeight);

            const std::string path = (folder.path() / (name + ".gif")).string();
            ASSERT_EQ(editor.App().Document()->OnSaveDocument(path.c_str()), 1);
            QImageReader reader(QString::fromStdString(path));
            QImage last;
            for (QImage next = reader.read(); !next.isNull(); next = reader.read())
                last = next;
            ASSERT_EQ(last.size(), QSize(kWidth, kHeight));
            QImage file(last.size(), QImage::Format_RGB32);
            file.fill(Qt::white);
            QPainter(&file).drawImage(0, 0, last);
            shown.save(QString::fromStdString(kfm::test::ArtifactsFolder() + "/text-view " + name +
                                              ".png"));

            const int worst = maxDifference(shown, file);
            // The file's palette holds the picture's colours, except those of a blurred shadow,
            // which are more than 256: the save maps them to near ones.
            const int allowed = shadow.blurred ? 4 : 0;
            EXPECT_LE(worst, allowed);
            if (opaque)
                continue;

            // Over nothing, the file holds the text frame over the background: Edit > Copy
            // gives other programs that picture, and the strip's thumbnail at the frame's own
            // size shows it.
            CObjFrame& text = *std::next(frames.begin());
            const QRect place(text.left, text.top, text.width, text.height);
            const QImage expected = file.copy(place);
            for (CObjFrame& f : frames)
                f.selected = &f == &text ? 1 : 0;
            ASSERT_TRUE(editor.Frame().Router().Execute(ID_EDIT_COPY));
            ASSERT_TRUE(OpenClipboard(nullptr));
            const KpxHandle copied =
                KPXCreateImageFromGlobal(static_cast<HGLOBAL>(GetClipboardData(CF_DIB)));
            CloseClipboard();
            ASSERT_NE(copied, 0);
            kfm::ui::ThumbnailStyle style;
            style.thumbnail = place.size();
            style.withPosition = false;
            style.background = g_Settings.animBkColor;
            const QImage thumbnail = kfm::ui::MakeThumbnail(text, style).image;
            EXPECT_LE(maxDifference(kfm::ui::PictureOfImage(copied), expected), allowed);
            EXPECT_LE(maxDifference(thumbnail, expected), allowed);
            KPXDeleteImage(copied);
        }
    g_Settings = kept;
    canvas().RecalcCanvas();
}

} // namespace
