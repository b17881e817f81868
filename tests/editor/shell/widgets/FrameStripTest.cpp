// The frame strip as a user meets it: items and labels, selection into the animation, cached
// thumbnails, label editing, dragging frames inside the strip and dropping files and pictures
// in from outside, the context menu and printing.

#include "PaneTestSupport.h"

#include "AnimationData.h"
#include "AnimationView.h"
#include "AppSettings.h"
#include "FrameStripModel.h"
#include "FrameTransfer.h"
#include "Kfm5ResourceIds.h"
#include "MainPanes.h"
#include "StripGeometry.h"
#include "StripPrinter.h"
#include "UndoHistory.h"

#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace kfm5res;
using kfm::test::DropOnStrip;
using kfm::test::FrameLabels;
using kfm::ui::CAnimationView;
using Labels = std::vector<std::string>;

// The GIF file used twice: opened as a document in the first test and dropped on the strip as a
// file in the drop test, where it only has to add more than zero frames.
const char* const kGifFile = "gif/pillow/dispose_bgnd.gif";

// Each test gets a fresh editor shown at 800 by 600 and a temporary folder for the files it
// writes, such as the text file in the drop test and the PDF in the print test.
class FrameStripTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An assertion failing in SetUp keeps gtest from running the test body, so no test reaches
        // strip() on an editor that did not start.
        ASSERT_TRUE(editor.Start());
        editor.ShowAt(800, 600);
    }
    // The changes of a test are dropped without the save question.
    void TearDown() override { kfm::test::ForgetChanges(editor); }
    // Looked up through the main frame's panes on each call rather than kept, so it always follows
    // the frame the editor holds.
    CAnimationView& strip() { return *editor.Frame().Panes().Strip(); }
    // Four frames "f0" to "f3" with the first selected and current.
    void fourFrames() { kfm::test::FillAnimation(editor, 4, 16, 12, 40, 30); }
    // Paints what the strip shows now.
    void paint() { strip().viewport()->grab(); }
    // Found by object name among the strip's children; findChild gives null when no child has that
    // name, which the tests check before typing into it.
    QLineEdit* labelEditor() { return strip().findChild<QLineEdit*>("StripLabelEditor"); }

    // Members are destroyed in reverse order, so the editor goes before the temporary folder whose
    // files it may still refer to.
    kfm::test::TempDir files;
    kfm::test::EditorFixture editor;
};

// With an empty animation the model has just the placeholder row, whose label reads "(drop frames
// here)".
TEST_F(FrameStripTest, OneItemPerFrameAndThePlaceholder) {
    EXPECT_EQ(strip().model()->rowCount(), 1);
    // Pane views 1 to 3 exist, number 2 being the strip; 0 and 4 give null.
    EXPECT_EQ(editor.Frame().GetPaneView(2), &strip());
    EXPECT_NE(editor.Frame().GetPaneView(3), nullptr);
    EXPECT_NE(editor.Frame().GetPaneView(1), nullptr);
    EXPECT_EQ(editor.Frame().GetPaneView(0), nullptr);
    EXPECT_EQ(editor.Frame().GetPaneView(4), nullptr);
    // Held by reference and used again after the file is opened; StripLabelText numbers rows from
    // one, so row 2 with label "sky" reads "3: sky".
    const auto& state = strip().PaintState();
    EXPECT_EQ(kfm::ui::StripLabelText(state, 0, {}), QString("(drop frames here)"));

    ASSERT_TRUE(editor.App().OpenDocumentFile(kfm::test::testDataPath(kGifFile).string()));
    editor.Idle();
    // After Idle the rows are the real frames plus the one placeholder row.
    EXPECT_EQ(strip().model()->rowCount(), g_pAnimationData->RealFrameCount() + 1);
    EXPECT_EQ(kfm::ui::StripLabelText(state, 2, "sky"), QString("3: sky"));
    // The first frame starts selected and current, in the animation and in the strip.
    EXPECT_EQ(GetFirstSelFrameIndex(), 0);
    EXPECT_EQ(GetCurrentFrameIndex(), 0);
    EXPECT_TRUE(strip().selectionModel()->isSelected(strip().model()->index(0, 0)));
    EXPECT_EQ(strip().currentIndex().row(), 0);
}

// A burst of selection changes must lead to a single refresh, while a later click counts as one
// more.
TEST_F(FrameStripTest, SelectingItemsSelectsFramesWithOneRefreshPerBurst) {
    fourFrames();
    // Sampled after filling so that only the refreshes caused by this test's steps are counted.
    const int before = strip().RefreshCount();
    strip().selectAll();
    editor.Idle();
    // Four frames and the placeholder row give five selected after selectAll.
    EXPECT_EQ(GetSelFramesCount(), 5);
    EXPECT_EQ(strip().RefreshCount(), before + 1);

    const QRect third = strip().visualRect(strip().model()->index(2, 0));
    QTest::mouseClick(strip().viewport(), Qt::LeftButton, {}, third.center());
    editor.Idle();
    EXPECT_EQ(GetSelFramesCount(), 1);
    EXPECT_EQ(GetFirstSelFrameIndex(), 2);
    EXPECT_EQ(GetCurrentFrameIndex(), 2);
    EXPECT_EQ(strip().RefreshCount(), before + 2);
    EXPECT_EQ(editor.Frame().Status().FrameCounter()->text(), QString("1 / 4"));
}

// A thousand frames, so most rows lie outside the viewport and their thumbnails must not be made
// until scrolled to.
TEST_F(FrameStripTest, ThumbnailsAreMadeOnceForVisibleItemsOnly) {
    kfm::test::FillAnimation(editor, 1000, 24, 16, 64, 48);
    auto& cache = strip().Thumbnails();
    paint();
    const int rowHeight = static_cast<int>(strip().PaintState().rowSize.cy);
    // Full rows that fit plus two for rows cut at the top and bottom; with a 480-pixel viewport
    // and 60-pixel rows the bound is 8 + 2 = 10.
    const int visibleRows = strip().viewport()->height() / rowHeight + 2;
    const int first = cache.PicturesMade();
    EXPECT_GT(first, 0);
    EXPECT_LE(first, visibleRows);

    // Scrolling down to the end makes each thumbnail once; scrolling back makes none.
    QScrollBar* bar = strip().verticalScrollBar();
    // Steps of one page from the top; the maximum is set again afterwards because the last step
    // may stop short of it.
    for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
        bar->setValue(value);
        paint();
    }
    bar->setValue(bar->maximum());
    paint();
    const int afterDown = cache.PicturesMade();
    EXPECT_LE(afterDown, 1000);
    // One cache entry for each thumbnail made so far, so none was dropped or made twice while
    // scrolling down.
    EXPECT_EQ(static_cast<int>(cache.Count()), afterDown);
    for (int value = bar->maximum(); value >= 0; value -= bar->pageStep()) {
        bar->setValue(value);
        paint();
    }
    EXPECT_EQ(cache.PicturesMade(), afterDown);

    // A frame that changes gets a new thumbnail; the others stay.
    bar->setValue(0);
    // With the view back at the top, frame 1 is visible; changing its left value makes its cached
    // thumbnail stale, so the next paint makes exactly one new picture.
    std::next(g_pAnimationData->frames.begin(), 1)->left += 3;
    paint();
    EXPECT_EQ(cache.PicturesMade(), afterDown + 1);
    // Frames that are gone take their thumbnails with them.
    DeleteSelFrames();
    strip().RefreshItems();
    EXPECT_EQ(static_cast<int>(cache.Count()), afterDown - 1);
}

// RECT's right and bottom lie outside the rectangle while QRect's corner points lie inside it;
// RECT{0, 0, 10, 8} becomes the QRect from (0, 0) to (9, 7), still 10 by 8.
QRect toQRect(const RECT& r) {
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// The thumbnail and the label of a row as drawn with Qt's plain calls: the thumbnail with its
// frame lines drawn by a one-pixel pen, the label filled and its text laid out in place.
QImage plainItem(CAnimationView& strip, int row, QRect* shown) {
    const auto& state = strip.PaintState();
    const QModelIndex index = strip.model()->index(row, 0);
    const QRect item = strip.visualRect(index);
    // The item's QRect is turned into a RECT by adding one on the right and bottom, the inverse of
    // toQRect, so the layout sees the same pixels the strip uses.
    const auto layout = kfm::shell::LayoutStripItem(
        RECT{item.left(), item.top(), item.right() + 1, item.bottom() + 1}, state.textHeight);
    const QRect area = toQRect(layout.area);
    const QRect thumbnail = toQRect(layout.thumbnail);
    const QRect label = toQRect(layout.label);
    const QPalette palette = strip.viewport()->palette();
    const bool selected = strip.selectionModel()->isSelected(index);
    QImage image(strip.viewport()->size(), QImage::Format_RGB32);
    image.fill(palette.base().color());
    QPainter painter(&image);
    // Without the position style the thumbnail box is filled with the button colour and the line
    // goes round the whole area; with it, the line sits one pixel outside the top and left of the
    // placed picture.
    if (!state.style.withPosition)
        painter.fillRect(thumbnail, palette.button());
    const CObjFrame* frame = kfm::ui::FrameStripModel::FrameAt(row);
    // The picture comes from the strip's own thumbnail cache with MakeThumbnail as the maker, so
    // the image compared is made the same way as the one the strip draws.
    const kfm::ui::Thumbnail& picture = strip.Thumbnails().Get(
        *frame, [&](const CObjFrame& f) { return kfm::ui::MakeThumbnail(f, state.style); });
    // The thumbnail's offset places the picture inside its box.
    const QRect placed(thumbnail.topLeft() + picture.offset, picture.image.size());
    painter.drawImage(placed.topLeft(), picture.image);
    painter.setPen(selected ? palette.highlight().color() : palette.text().color());
    painter.drawRect(state.style.withPosition ? placed.adjusted(-1, -1, 0, 0)
                                              : area.adjusted(0, 0, -1, -1));
    painter.fillRect(label, selected ? palette.highlight() : palette.base());
    painter.setPen(selected ? palette.highlightedText().color() : palette.text().color());
    painter.setFont(state.font);
    // Text starts 5 pixels in from the label's left and is centred vertically; StripLabelText adds
    // the number prefix to the label.
    painter.drawText(label.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     kfm::ui::StripLabelText(state, row, index.data().toString()));
    *shown = area.united(label);
    return image.copy(*shown);
}

// The strip draws its frame lines with fills and copies its labels from pictures drawn once:
// what it shows is what the plain calls draw, also after a label, the selection or the
// thumbnail style changes.
TEST_F(FrameStripTest, ItemsShowWhatPlainDrawingShows) {
    fourFrames();
    const auto compareRows = [&](const char* when) {
        // Converted to RGB32 because QImage equality also fails on a difference of format, and
        // plainItem draws into RGB32.
        const QImage painted =
            strip().viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Only the four frame rows are compared; row 4, the placeholder, is left out.
        for (int row = 0; row < 4; ++row) {
            SCOPED_TRACE(::testing::Message() << when << ", row " << row);
            QRect shown;
            const QImage expected = plainItem(strip(), row, &shown);
            EXPECT_EQ(painted.copy(shown), expected);
        }
    };
    compareRows("as filled");
    ASSERT_TRUE(strip().model()->setData(strip().model()->index(1, 0), "renamed", Qt::EditRole));
    compareRows("after a new label");
    strip().selectAll();
    editor.Idle();
    compareRows("all selected");
    // The global thumbnail setting is flipped for one comparison and then restored, each time
    // followed by RefreshItems so the strip draws with it; EXPECT failures do not leave the test
    // early, so the restore always runs.
    const int withPosition = kfm::shell::g_AppSettings.OptionsThumbDispWithPos;
    kfm::shell::g_AppSettings.OptionsThumbDispWithPos = !withPosition;
    strip().RefreshItems();
    compareRows("other thumbnail style");
    kfm::shell::g_AppSettings.OptionsThumbDispWithPos = withPosition;
    strip().RefreshItems();
}

TEST_F(FrameStripTest, LabelsAreEditedInPlaceAsOneUndoStep) {
    fourFrames();
    // Edit Label is enabled before the edit starts and, once Idle has run, disabled while the
    // in-place editor is open.
    ASSERT_TRUE(editor.Action(ID_EDIT_LABEL)->isEnabled());
    ASSERT_TRUE(editor.Frame().Router().Execute(ID_EDIT_LABEL));
    QLineEdit* edit = labelEditor();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(strip().IsEditingLabel());
    EXPECT_TRUE(editor.Frame().labelEditing);
    EXPECT_EQ(edit->text(), QString("f0"));
    editor.Idle();
    EXPECT_FALSE(editor.Action(ID_EDIT_LABEL)->isEnabled());
    edit->selectAll();
    QTest::keyClicks(edit, "sky");
    QTest::keyClick(edit, Qt::Key_Return);
    editor.Idle();
    EXPECT_EQ(FrameLabels()[0], "sky");
    EXPECT_FALSE(strip().IsEditingLabel());
    EXPECT_FALSE(editor.Frame().labelEditing);
    // Return commits the text as one undo step of the frame-label kind.
    EXPECT_EQ(TheUndoHistory().GetCurrentKind(), kUndoKindFrameLabel);

    // Esc keeps the label and leaves no step.
    ASSERT_TRUE(editor.Frame().Router().Execute(ID_EDIT_LABEL));
    edit = labelEditor();
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "zzz");
    QTest::keyClick(edit, Qt::Key_Escape);
    editor.Idle();
    EXPECT_EQ(FrameLabels()[0], "sky");
    EXPECT_FALSE(editor.Frame().labelEditing);
    // One undo takes the label back to "f0" and leaves nothing to undo, which shows that the Esc
    // edit added no step.
    ASSERT_EQ(TheUndoHistory().Undo(), 1);
    EXPECT_EQ(FrameLabels()[0], "f0");
    EXPECT_FALSE(TheUndoHistory().CanUndo());
}

TEST_F(FrameStripTest, TheEditedLabelIsTheSelectedFramesEvenWhenAnotherIsCurrent) {
    fourFrames();
    // Frame 2 selected alone while frame 0 stays current (a Ctrl+click leaves it so).
    DeselectAllFrames();
    SelectFrame(2);
    SetCurrentFrame(0);
    strip().SyncSelection();
    strip().SyncFocus();
    ASSERT_TRUE(strip().EditLabel());
    ASSERT_NE(labelEditor(), nullptr);
    EXPECT_EQ(labelEditor()->text(), QString("f2"));
    labelEditor()->selectAll();
    QTest::keyClicks(labelEditor(), "moon");
    QTest::keyClick(labelEditor(), Qt::Key_Return);
    editor.Idle();
    EXPECT_EQ(FrameLabels(), (Labels{"f0", "f1", "moon", "f3"}));
}

TEST_F(FrameStripTest, AClickOnTheLabelEditsAndOnTheNumberOnlySelects) {
    fourFrames();
    const QRect item = strip().visualRect(strip().model()->index(0, 0));
    const QRect editorRect = kfm::ui::StripLabelEditorRect(strip().PaintState(), item);
    // Waiting past the double-click interval, with 150 ms to spare, keeps two clicks from counting
    // as a double click.
    const int wait = QApplication::doubleClickInterval() + 150;
    // The number prefix of the selected frame.
    QTest::mouseClick(strip().viewport(), Qt::LeftButton, {},
                      QPoint(item.left() + 6, editorRect.center().y()));
    // The first click lands 6 pixels in from the item's left, on the number prefix, and must not
    // open the editor.
    QTest::qWait(wait);
    EXPECT_FALSE(strip().IsEditingLabel());
    QTest::mouseClick(strip().viewport(), Qt::LeftButton, {}, editorRect.center());
    QTest::qWait(wait);
    EXPECT_TRUE(strip().IsEditingLabel());
    ASSERT_NE(labelEditor(), nullptr);
    QTest::keyClick(labelEditor(), Qt::Key_Escape);
    // No label of the placeholder.
    strip().setCurrentIndex(strip().model()->index(4, 0));
    editor.Idle();
    EXPECT_FALSE(strip().EditLabel());
}

TEST_F(FrameStripTest, DraggingFramesMovesOrCopiesThemAsOneUndoStep) {
    fourFrames();
    CAnimationView& s = strip();
    // Each case drags frame 0 onto an item at a fraction of its height; a drop on item 2 at 0.9
    // puts f0 after f2, giving f1, f2, f0, f3, and item 4, the placeholder, means the end.
    const struct {
        const char* label;
        int target;
        double y;
        Qt::KeyboardModifiers modifiers;
        Labels after;
    } cases[] = {
        {"move after the third", 2, 0.9, Qt::NoModifier, {"f1", "f2", "f0", "f3"}},
        {"move to the end", 4, 0.5, Qt::NoModifier, {"f1", "f2", "f3", "f0"}},
        {"copy with Ctrl", 1, 0.5, Qt::ControlModifier, {"f0", "f1", "f0", "f2", "f3"}},
        {"before the first is its own place", 0, 0.1, Qt::NoModifier, {"f0", "f1", "f2", "f3"}},
    };
    // Each case starts from four fresh frames and an empty history; the runner drops the drag's
    // mime data at once, instead of Qt running a drag loop.
    for (const auto& c : cases) {
        fourFrames();
        TheUndoHistory().Reset();
        s.SetDragRunner([&](QMimeData* data, Qt::DropActions) {
            return DropOnStrip(s, *data, c.target, c.y, c.modifiers);
        });
        s.StartFrameDrag(0, Qt::LeftButton);
        EXPECT_EQ(FrameLabels(), c.after) << c.label;
        // The marks set on frames during the drag must all be cleared when it ends.
        for (const CObjFrame& f : g_pAnimationData->frames)
            EXPECT_EQ(f.marked, 0) << c.label;
        // A drop that leaves the order as it was must leave no undo step; any other drop is one
        // step, which a single undo fully reverts.
        if (FrameLabels() != Labels{"f0", "f1", "f2", "f3"}) {
            EXPECT_EQ(s.model()->rowCount(), static_cast<int>(c.after.size()) + 1) << c.label;
            ASSERT_EQ(TheUndoHistory().Undo(), 1) << c.label;
        }
        EXPECT_EQ(FrameLabels(), (Labels{"f0", "f1", "f2", "f3"})) << c.label;
        EXPECT_FALSE(TheUndoHistory().CanUndo()) << c.label;
    }
    // A move onto its own item changes nothing.
    s.SetDragRunner([&](QMimeData* data, Qt::DropActions) {
        return DropOnStrip(s, *data, 0, 0.5, Qt::NoModifier);
    });
    s.StartFrameDrag(0, Qt::LeftButton);
    EXPECT_EQ(FrameLabels(), (Labels{"f0", "f1", "f2", "f3"}));
    EXPECT_FALSE(TheUndoHistory().CanUndo());
    // An empty runner is set last so no later drag calls a lambda whose references outlive this
    // test.
    s.SetDragRunner({});
}

TEST_F(FrameStripTest, ARightButtonDragAsksMoveOrCopy) {
    fourFrames();
    CAnimationView& s = strip();
    s.SetDragRunner([&](QMimeData* data, Qt::DropActions) {
        // The answer is queued before the drop, because a right-button drop shows a Move or Copy
        // popup; "Copy Here" appends a copy of f0 at the end.
        kfm::test::AnswerNextPopup("Copy Here");
        return DropOnStrip(s, *data, 4, 0.5, Qt::NoModifier, Qt::RightButton);
    });
    s.StartFrameDrag(0, Qt::RightButton);
    EXPECT_EQ(FrameLabels(), (Labels{"f0", "f1", "f2", "f3", "f0"}));
    s.SetDragRunner([&](QMimeData* data, Qt::DropActions) {
        kfm::test::AnswerNextPopup("Cancel");
        return DropOnStrip(s, *data, 4, 0.5, Qt::NoModifier, Qt::RightButton);
    });
    s.StartFrameDrag(0, Qt::RightButton);
    // "Cancel" leaves the five frames from the copy unchanged.
    EXPECT_EQ(FrameLabels().size(), 5u);
    s.SetDragRunner({});
}

TEST_F(FrameStripTest, TheDropIndicatorFollowsTheMouse) {
    fourFrames();
    CAnimationView& s = strip();
    QMimeData data;
    data.setImageData(QImage(4, 4, QImage::Format_RGB32));
    const struct {
        int item;
        double y;
        int mode;
    } cases[] = {{0, 0.2, kfm::shell::kDropBefore},
                 {0, 0.8, kfm::shell::kDropAfter},
                 {2, 0.2, kfm::shell::kDropAfter},
                 {4, 0.8, kfm::shell::kDropBefore}};
    for (const auto& c : cases) {
        const QRect rect = s.visualRect(s.model()->index(c.item, 0));
        // The mouse point sits at the given fraction of the item's height from its top, in the
        // middle across.
        const QPoint at(rect.center().x(), rect.top() + static_cast<int>(rect.height() * c.y));
        // An enter event must come before the move event; the leave event then clears the drop
        // item to -1.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(s.viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(s.viewport(), &move);
        EXPECT_EQ(s.DropItem(), c.item);
        EXPECT_EQ(s.DropMode(), c.mode) << c.item << " " << c.y;
        QDragLeaveEvent leave;
        QApplication::sendEvent(s.viewport(), &leave);
        EXPECT_EQ(s.DropItem(), -1);
    }
}

TEST_F(FrameStripTest, FilesAndPicturesDroppedFromOutsideBecomeFrames) {
    fourFrames();
    TheUndoHistory().Reset();
    CAnimationView& s = strip();

    QMimeData gif;
    gif.setUrls(
        {QUrl::fromLocalFile(QString::fromStdString(kfm::test::testDataPath(kGifFile).string()))});
    // Dropped on the placeholder, the GIF's frames are appended as one paste step, and the first
    // new frame, index 4, is selected.
    EXPECT_EQ(DropOnStrip(s, gif, 4, 0.5), Qt::CopyAction);
    const int withGif = g_pAnimationData->RealFrameCount();
    EXPECT_GT(withGif, 4);
    EXPECT_EQ(s.model()->rowCount(), withGif + 1);
    EXPECT_EQ(TheUndoHistory().GetCurrentKind(), kUndoKindPaste);
    EXPECT_EQ(GetFirstSelFrameIndex(), 4);
    TheUndoHistory().Undo();
    EXPECT_EQ(FrameLabels(), (Labels{"f0", "f1", "f2", "f3"}));

    // Something that is no picture leaves the animation as it was, with no undo step.
    const std::string text = files.file("notes.txt");
    std::ofstream(text) << "not a picture";
    QMimeData notPicture;
    notPicture.setUrls({QUrl::fromLocalFile(QString::fromStdString(text))});
    EXPECT_EQ(DropOnStrip(s, notPicture, 1, 0.5), Qt::IgnoreAction);
    QMimeData plainText;
    plainText.setText("hello");
    // Plain text has no URLs and no image data, so it is ignored like the text file.
    EXPECT_EQ(DropOnStrip(s, plainText, 1, 0.5), Qt::IgnoreAction);
    EXPECT_EQ(FrameLabels(), (Labels{"f0", "f1", "f2", "f3"}));
    EXPECT_FALSE(TheUndoHistory().CanUndo());

    // A picture becomes one frame of its size, after the frame it was dropped on.
    QImage red(10, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    QMimeData picture;
    picture.setImageData(red);
    // Dropped on item 1 at half height, the picture becomes the frame at index 2, selected and
    // current, sized 10 by 8 like the image.
    EXPECT_EQ(DropOnStrip(s, picture, 1, 0.5), Qt::CopyAction);
    ASSERT_EQ(g_pAnimationData->RealFrameCount(), 5);
    const CObjFrame& dropped = *std::next(g_pAnimationData->frames.begin(), 2);
    EXPECT_EQ(dropped.width, 10);
    EXPECT_EQ(dropped.height, 8);
    EXPECT_TRUE(dropped.selected && dropped.current);
    // Read back opaque, so the pixel is the image's plain red.
    const QImage back = kfm::ui::FramePicture(dropped, kfm::ui::Transparency::Opaque);
    EXPECT_EQ(back.pixel(3, 3), QColor(Qt::red).rgb());
}

TEST_F(FrameStripTest, TheContextMenuOffersTheLabelEdit) {
    fourFrames();
    QStringList items;
    // Set up before the right click so the next popup's item texts are recorded into the list.
    kfm::test::ReadNextPopup(&items);
    const QPoint at = strip().visualRect(strip().model()->index(1, 0)).center();
    QTest::mousePress(strip().viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(strip().viewport(), Qt::RightButton, {}, at);
    editor.Idle();
    EXPECT_TRUE(items.contains("Edit Label"));
    // The right click also selects the item it lands on.
    EXPECT_EQ(GetFirstSelFrameIndex(), 1);
}

TEST_F(FrameStripTest, PrintingPaginatesAndLeavesTheAnimationAsItWas) {
    fourFrames();
    auto& settings = kfm::shell::g_AppSettings;
    // Both print order settings are set to 0 so the layout does not depend on what a previous run
    // left in the settings.
    settings.PrintOrderRows = 0;
    settings.PrintOrderColumns = 0;
    TheUndoHistory().Reset();
    const std::string pdf = files.file("frames.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    // A separate printer object lays out the same strip for the same printer, and PrintTo must
    // print exactly that many pages.
    kfm::ui::StripPrinter layoutProbe(strip());
    const int pages = layoutProbe.LayoutFor(printer).pages;
    EXPECT_GE(pages, 1);
    EXPECT_EQ(strip().PrintTo(printer), pages);
    EXPECT_GT(std::filesystem::file_size(pdf), 0u);
    EXPECT_EQ(FrameLabels(), (Labels{"f0", "f1", "f2", "f3"}));
    EXPECT_FALSE(TheUndoHistory().CanUndo());
    // After printing, no frame keeps a rendered image, and each frame that has an image still
    // holds a single frame in it.
    for (const CObjFrame& f : g_pAnimationData->frames) {
        EXPECT_EQ(f.GetRenderedImage(), 0);
        if (f.GetImage()) {
            EXPECT_EQ(KPXGetImageFramesNum(static_cast<KpxHandle>(f.GetImage())), 1);
        }
    }
}

} // namespace
