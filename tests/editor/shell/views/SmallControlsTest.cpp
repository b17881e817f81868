// The small controls driven offscreen: the colour button's tooltip, clicks and faces, the corner
// control's marks, the image preview's painting and closing, the swatch and the image static.

#include "SmallControls.h"
#include "ColourTexts.h"
#include "ControlDrawing.h"
#include "Kfm5ResourceIds.h"
#include "ResourceAccess.h"
#include "ViewTestSupport.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

using kfm::test::ArtifactPath;
using kfm::test::WaitFor;
using namespace kfm::ui;
namespace sh = kfm::shell;

// Tests that build each small control, set its state through its setters, and check what a user
// would see. Text is checked against the shell's own colour texts, clicks are counted with a
// signal spy, and faces are checked by grabbing the widget into an image and reading single pixels
// at its corners and centre. The helpers below derive expected values independently of the
// controls and let the tests pose as the application. This helper picks the palette format when
// index is 0 or more and the plain colour format when it is negative. It fills it from the
// resource string and converts the result from code page 1252 to compare with Qt text.
QString expectedTip(UINT format, int index, COLORREF colour) {
    const std::string f = ResourceText(format);
    return FromCodePage1252(index < 0 ? sh::ColourText(f, colour)
                                      : sh::PaletteColourText(f, index, colour));
}

// Asks the widget for its tooltip the way the application does when the mouse rests on it.
QString shownTip(QWidget& widget) {
    // Hides any tip left from an earlier call, so that isVisible below reports only what this
    // event produced.
    QToolTip::hideText();
    const QPoint at = widget.rect().center();
    // The event carries both the widget-local centre and the same point on screen, as a real hover
    // would.
    QHelpEvent help(QEvent::ToolTip, at, widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &help);
    // An empty string means the widget showed no tooltip at all, which is how a switched-off
    // tooltip is told apart.
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST(ColorButton, TooltipNamesTheColourOnlyWhenEnabled) {
    CColorButton button;
    // The button is sized and shown so that the help event reaches a visible widget with a real
    // centre.
    button.resize(40, 20);
    button.show();
    button.SetColor(RGB(10, 20, 30));
    EXPECT_EQ(button.TipText(), expectedTip(kfm5res::IDS_COLOUR_TIP, -1, RGB(10, 20, 30)));
    // TipText is kept up to date even while the tooltip is off; only showing it depends on
    // EnableToolTip.
    EXPECT_TRUE(shownTip(button).isEmpty()) << "a tooltip that is off stays hidden";

    button.EnableToolTip(true);
    button.SetPaletteColor(RGB(255, 0, 128), 200);
    const QString tip = expectedTip(kfm5res::IDS_PALETTE_COLOUR_TIP, 200, RGB(255, 0, 128));
    // The palette text must carry the index and the colour in hex: 255, 0, 128 gives FF, 00, 80,
    // hence "FF0080".
    EXPECT_TRUE(tip.contains("200") && tip.contains("FF0080")) << tip.toStdString();
    EXPECT_EQ(shownTip(button), tip);

    // The colour alone keeps the palette index.
    button.SetColor(RGB(1, 2, 3));
    EXPECT_EQ(button.GetPaletteIndex(), 200);
    EXPECT_EQ(button.GetColor(), RGB(1, 2, 3));
    // With the index still stored as 200, the tip uses the plain colour format again after
    // SetColor.
    EXPECT_EQ(shownTip(button), expectedTip(kfm5res::IDS_COLOUR_TIP, -1, RGB(1, 2, 3)));
    // Hidden so that this tip cannot leak into a later test's shownTip.
    QToolTip::hideText();
}

TEST(ColorButton, OnlyAClickableButtonTakesLeftClicks) {
    CColorButton button;
    button.resize(40, 20);
    button.show();
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    // Without the hand cursor the button stops emitting clicked for both single and double clicks,
    // so the count stays at 1 and the cursor falls back to the arrow.
    button.SetHandCursor(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseDClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor);
    button.SetHandCursor(true);
    EXPECT_NE(button.cursor().shape(), Qt::ArrowCursor);
}

// Every clickable button shows the pick cursor of the resource library, its hot spot at the
// tip, also when many buttons share one decoded picture.
TEST(ColorButton, ClickableButtonsShowThePickCursorOfTheResources) {
    // The assertion ensures a bitmap cursor was really built here, so the comparisons below check
    // the resource picture and hot spot rather than a plain shape.
    const QCursor expected = ResourceCursor(kfm5res::kCursorPick, QPoint(1, 20), Qt::ArrowCursor);
    ASSERT_EQ(expected.shape(), Qt::BitmapCursor);
    // Three buttons are built one after another, each compared by its pixmap's pixels rather than
    // by cursor identity.
    for (int i = 0; i < 3; ++i) {
        CColorButton button;
        const QCursor shown = button.cursor();
        EXPECT_EQ(shown.shape(), Qt::BitmapCursor) << "button " << i;
        EXPECT_EQ(shown.hotSpot(), QPoint(1, 20)) << "button " << i;
        EXPECT_EQ(shown.pixmap().toImage(), expected.pixmap().toImage()) << "button " << i;
    }
}

TEST(ColorButton, FacesShowTheColour) {
    CColorButton raised;
    raised.resize(30, 16);
    raised.SetColor(RGB(0, 200, 0));
    // grab paints without the widget being shown. On 30×16 the centre (15,8) is the colour, the
    // top-left corner is highlight, the bottom-right corner is dark shadow, and one pixel in from
    // the right edge is shadow.
    const QImage face = raised.grab().toImage();
    EXPECT_EQ(face.pixel(15, 8), qRgb(0, 200, 0));
    EXPECT_EQ(face.pixel(0, 0), HighlightColour(raised.palette()).rgb());
    EXPECT_EQ(face.pixel(29, 15), DarkShadowColour(raised.palette()).rgb());
    EXPECT_EQ(face.pixel(28, 8), ShadowColour(raised.palette()).rgb());

    CColorButton flat;
    flat.resize(30, 16);
    flat.SetColor(RGB(0, 0, 200));
    // In draw style 1 the colour already reaches pixel (1,1), so the frame is a single pixel wide,
    // drawn in the shadow colour.
    flat.SetDrawStyle(1);
    QImage plain = flat.grab().toImage();
    EXPECT_EQ(plain.pixel(1, 1), qRgb(0, 0, 200));
    EXPECT_EQ(plain.pixel(0, 0), ShadowColour(flat.palette()).rgb());
    // The black frame takes the place of the shadow outline on both the top-left and bottom-right
    // corners.
    flat.SetBlackFrame(true);
    plain = flat.grab().toImage();
    EXPECT_EQ(plain.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(plain.pixel(29, 15), qRgb(0, 0, 0));

    // A disabled 3-D button shows no colour.
    raised.setEnabled(false);
    EXPECT_EQ(raised.grab().toImage().pixel(15, 8), FaceColour(raised.palette()).rgb());
}

TEST(CornerControl, ClicksToggleEnabledMarksAndReachTheButton) {
    CCornerControl corner;
    corner.resize(60, 60);
    corner.show();
    QSignalSpy clicks(&corner, &QAbstractButton::clicked);
    // The geometry is computed for the same 60×60 size, so the mark centres match where the
    // control draws its marks.
    const sh::CornerGeometry g = sh::CornerGeometryFor(60, 60);
    const auto centre = [&](int side) {
        const POINT p = sh::CornerMarkCentre(g, side);
        return QPoint(p.x, p.y);
    };
    QTest::mouseClick(&corner, Qt::LeftButton, {}, centre(sh::kSideTop));
    EXPECT_EQ(corner.GetType(), sh::kSideTop);
    EXPECT_EQ(clicks.count(), 1);
    QTest::mouseClick(&corner, Qt::LeftButton, {}, centre(sh::kSideLeft));
    // Clicks toggle: top on, then left added, then top off again, leaving only kSideLeft.
    QTest::mouseClick(&corner, Qt::LeftButton, {}, centre(sh::kSideTop));
    EXPECT_EQ(corner.GetType(), sh::kSideLeft);
    // The middle hits no mark; the button still gets its click.
    QTest::mouseClick(&corner, Qt::LeftButton, {}, QPoint(29, 29));
    EXPECT_EQ(corner.GetType(), sh::kSideLeft);
    // Every click emits clicked, including the one that hit no mark: 3 mark clicks plus 1 in the
    // middle gives 4.
    EXPECT_EQ(clicks.count(), 4);
    // A disabled mark ignores clicks but can be selected by the program.
    corner.EnableMark(sh::kSideBottom, false);
    QTest::mouseClick(&corner, Qt::LeftButton, {}, centre(sh::kSideBottom));
    EXPECT_EQ(corner.GetType(), sh::kSideLeft);
    // The program may select a disabled mark. With these four flags the result is left plus
    // bottom, although bottom ignored its click.
    corner.SetType(true, false, false, true);
    EXPECT_EQ(corner.GetType(), sh::kSideLeft | sh::kSideBottom);
    // Selecting bottom does not enable it again; only bottom's bit stays cleared.
    EXPECT_EQ(corner.EnabledMarks(), sh::kAllSides & ~sh::kSideBottom);
    corner.EnableMark(16, true); // not a side: the bits change, nothing is redrawn
    // An unknown bit is ORed in as given, next to the five sides' bits.
    EXPECT_EQ(corner.EnabledMarks(), (sh::kAllSides & ~sh::kSideBottom) | 16);
}

TEST(CornerControl, SelectedMarksShowTheIconGreyedWhenDisabled) {
    CCornerControl corner;
    corner.resize(60, 60);
    corner.EnableMark(sh::kSideRight, false);
    // Right is both selected and disabled, while left is selected and enabled, so the two can be
    // compared.
    corner.SetType(sh::kSideLeft | sh::kSideRight);
    const QImage picture = corner.grab().toImage();
    corner.grab().save(ArtifactPath("corner-control.png"));
    const sh::CornerGeometry g = sh::CornerGeometryFor(60, 60);
    // A pixel of the icon's black body: 3 left of the centre, on its row.
    const auto iconPixel = [&](int side) {
        const POINT c = sh::CornerMarkCentre(g, side);
        return picture.pixelColor(c.x - 3, c.y);
    };
    EXPECT_EQ(iconPixel(sh::kSideLeft), QColor(Qt::black));
    // The selected but disabled mark draws its icon greyed, so the icon pixel is not black.
    EXPECT_NE(iconPixel(sh::kSideRight), QColor(Qt::black));
    // An unselected enabled mark is white inside a black border.
    const RECT top = sh::CornerMarkRect(g, sh::kSideTop);
    // Three pixels in from the mark's corner lies inside the white fill; the corner itself is the
    // black border.
    EXPECT_EQ(picture.pixelColor(top.left + 3, top.top + 3), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(top.left, top.top), QColor(Qt::black));
    // The disabled mark has the face colour.
    const RECT right = sh::CornerMarkRect(g, sh::kSideRight);
    // The disabled mark's inside, one pixel in from its corner, is the face colour.
    EXPECT_EQ(picture.pixel(right.left + 1, right.top + 1), FaceColour(corner.palette()).rgb());
}

// Builds a 24-bit image of the given size and fills it from (0,0) to (width-1,height-1) with one
// colour. The caller receives the handle.
KpxHandle solidImage(int width, int height, COLORREF colour) {
    const KpxHandle image = KPXCreateImage(width, height, 24);
    KPXFillImageByRGBColor2(image, colour, 0, 0, width - 1, height - 1);
    return image;
}

TEST(ImagePreview, StretchesOrCentresAndOwnsItsImage) {
    CImagePreview preview;
    preview.resize(40, 30);
    const QColor face = FaceColour(preview.palette());
    // With no image set, the whole control is the face colour.
    EXPECT_EQ(preview.grab().toImage().pixel(20, 15), face.rgb());

    preview.SetImage(solidImage(4, 4, RGB(200, 0, 0)));
    QImage picture = preview.grab().toImage();
    // A 4×4 image stretched over 40×30 reaches both the first and the last pixel.
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(200, 0, 0));
    EXPECT_EQ(picture.pixelColor(39, 29), QColor(200, 0, 0));

    preview.SetStretch(false);
    picture = preview.grab().toImage();
    // Unstretched, the small image sits in the middle, so (20,15) is red while (2,2) near the edge
    // stays face colour.
    EXPECT_EQ(picture.pixelColor(20, 15), QColor(200, 0, 0));
    EXPECT_EQ(picture.pixel(2, 2), face.rgb());
    preview.SetFrame(true);
    picture = preview.grab().toImage();
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::black));

    // A second image replaces the first, the same one again is kept.
    const KpxHandle second = solidImage(2, 2, RGB(0, 0, 200));
    preview.SetImage(second);
    preview.SetImage(second);
    // Setting the same handle twice keeps it, and the handle still answers KPXWidth with 2, so it
    // was not discarded by the repeated call.
    EXPECT_EQ(preview.GetImage(), second);
    EXPECT_EQ(KPXWidth(second), 2);
    EXPECT_EQ(preview.grab().toImage().pixelColor(20, 15), QColor(0, 0, 200));
}

TEST(ImagePreview, AClickOrKeyClosesTheParentOnlyWhenAsked) {
    QWidget window;
    auto* preview = new CImagePreview(&window);
    preview->resize(20, 20);
    window.show();
    QTest::mouseClick(preview, Qt::LeftButton);
    // Lets any queued close run before checking that a plain click left the window open.
    QApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    preview->SetCloseOnClick(true);
    // Once asked, any mouse button closes the parent, here the right one. The wait covers a close
    // that may be delayed.
    QTest::mouseClick(preview, Qt::RightButton);
    EXPECT_TRUE(WaitFor([&] { return !window.isVisible(); }));
    window.show();
    QTest::keyClick(preview, Qt::Key_A);
    // A key press closes the parent just like a click.
    EXPECT_TRUE(WaitFor([&] { return !window.isVisible(); }));
}

TEST(ColorSwatch, FillsWithItsColourAndFrame) {
    CColorSwatch swatch;
    swatch.resize(20, 10);
    // The red, green and blue values all differ, so swapped channels would fail the comparisons.
    swatch.SetColor(RGB(1, 2, 250));
    EXPECT_EQ(swatch.GetColor(), RGB(1, 2, 250));
    QImage picture = swatch.grab().toImage();
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(1, 2, 250));
    swatch.SetFrame(true);
    picture = swatch.grab().toImage();
    // The frame blackens the edge only; (5,5) inside keeps the colour.
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(1, 2, 250));
}

TEST(ImageStatic, ShowsTheFirstImageOfTheStrip) {
    CImageStatic missing;
    EXPECT_FALSE(missing.CreateImageList(1, 16, 0x808000));
    // A failed CreateImageList leaves the image null.
    EXPECT_TRUE(missing.Image().isNull());

    CImageStatic strip;
    strip.resize(16, 16);
    ASSERT_TRUE(strip.CreateImageList(kfm5res::kIconCornerMark, 5, RGB(255, 255, 255)));
    // The first image of the strip is cut at the given width of 5, and its height of 10 is the
    // strip's own.
    EXPECT_EQ(strip.Image().width(), 5);
    EXPECT_EQ(strip.Image().height(), 10);
}

// Lays the five controls side by side in one panel and saves a picture of them for inspection.
TEST(SmallControls, Screenshot) {
    QWidget panel;
    auto* layout = new QHBoxLayout(&panel);
    auto* raised = new CColorButton(&panel);
    raised->SetColor(RGB(255, 128, 0));
    auto* flat = new CColorButton(&panel);
    flat->SetColor(RGB(0, 128, 255));
    flat->SetDrawStyle(1);
    auto* corner = new CCornerControl(&panel);
    corner->SetType(sh::kSideTop | sh::kSideLeft);
    corner->setFixedSize(60, 60);
    auto* swatch = new CColorSwatch(&panel);
    swatch->SetColor(RGB(0, 160, 0));
    swatch->SetFrame(true);
    swatch->setFixedSize(30, 30);
    auto* preview = new CImagePreview(&panel);
    preview->SetImage(solidImage(8, 8, RGB(120, 0, 120)));
    preview->setFixedSize(40, 40);
    // An explicit initializer_list lets one loop take pointers of different control types as
    // QWidget.
    for (QWidget* w : std::initializer_list<QWidget*>{raised, flat, corner, swatch, preview})
        layout->addWidget(w);
    panel.show();
    // Processes pending events so layout and painting are done before the grab.
    QApplication::processEvents();
    EXPECT_TRUE(panel.grab().save(ArtifactPath("small-controls.png")));
}

} // namespace
