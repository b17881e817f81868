// The frame dialogs driven offscreen through their real controls over animations read from
// tests/data: what OK makes, what Cancel leaves, the registry values, the messages that keep a
// dialog open, and a screenshot of each.

#include "DocumentTestSupport.h"

#include "DlgAdjustFrames.h"
#include "DlgNewFrame.h"
#include "DlgResize.h"
#include "DlgRotate.h"
#include "DlgSizeVector.h"
#include "DlgTextSettings.h"
#include "DlgTween.h"
#include "FrameDialogRules.h"
#include "FrameInsertion.h"
#include "FrameTransparency.h"
#include "Kfm5ResourceIds.h"
#include "ResourceAccess.h"
#include "TextPreviewWnd.h"
#include "TextRender.h"
#include "ViewTestSupport.h"
#include "registry/RegistryHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <gif_lib.h>

#include <cstring>
#include <vector>

namespace {

using namespace kfm::dialogs;
using kfm::test::ArtifactPath;

// Activating the window and processing events lets the dialog finish showing before focus, key and
// mouse input reach its controls.
void showDialog(QDialog& dialog) {
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QApplication::processEvents();
}

// Types the value into the numeric field and commits it with Enter.
void typeInto(kfm::ui::DialogKit& kit, int id, int value) {
    auto* edit = kit.controlAs<kfm::ui::CNumEdit>(id);
    // An assertion in a void helper only leaves the helper; the id is printed to name the missing
    // control.
    ASSERT_NE(edit, nullptr) << id;
    edit->setFocus();
    // Selecting all first makes the typed digits replace the old value rather than join it.
    edit->selectAll();
    QTest::keyClicks(edit, QString::number(value));
    QTest::keyClick(edit, Qt::Key_Return);
}

int fieldValue(kfm::ui::DialogKit& kit, int id) {
    // Reads the number the field holds, not its text.
    return kit.controlAs<kfm::ui::CNumEdit>(id)->GetValue();
}

void click(kfm::ui::DialogKit& kit, int id) {
    // Clicks through QTest so the button's own mouse handling runs, as it does for a user.
    auto* button = kit.controlAs<QAbstractButton>(id);
    ASSERT_NE(button, nullptr) << id;
    // Check boxes and radios take clicks on their box and caption only, at the left.
    const bool boxed = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
    // A null point makes QTest click the centre, which suits push buttons; boxed controls get a
    // point 6 pixels in from the left at half height.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier,
                      boxed ? QPoint(6, button->height() / 2) : QPoint());
}

void screenshot(QWidget& widget, const char* name) {
    // A failed save of the grab fails the test.
    EXPECT_TRUE(widget.grab().save(ArtifactPath(name)));
}

int stored(const char* section, const char* name) {
    // -12345 is the default handed to ReadRegInt; tests compare with it to show that nothing was
    // stored.
    return ReadRegInt(section, name, -12345, 0, 0);
}

class FrameDialogTest : public DocumentFixture {
protected:
    // Loads a file from the test data into the fixture's document; a failure names the path.
    void open(const char* relative) {
        const std::string path = kfm::test::testDataPath(relative).string();
        ASSERT_TRUE(doc->OpenDocumentFile(path.c_str())) << path;
    }
    std::vector<QString> messages;
    // The sink appends each message text in order, so a test checks both how many came and what
    // they said.
    MessageSink recordMessages() {
        return [this](QWidget*, const QString& text) { messages.push_back(text); };
    }
};

TEST_F(FrameDialogTest, TweenOkMakesTheFramesAndStoresTheSettings) {
    open("gif/peers/im-disposals.gif");
    // The dialog's frame numbers start at 1 while frameAt counts from 0, so the new frames begin
    // at frameAt(1).
    CDlgTween dialog(nullptr, 1, 3);
    dialog.SetMessageSink(recordMessages());
    showDialog(dialog);
    typeInto(dialog.kit(), CDlgTween::kCount, 4);
    typeInto(dialog.kit(), CDlgTween::kDelay, 12);
    screenshot(dialog, "tween-dialog.png");
    click(dialog.kit(), IDOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.empty());
    animation().UpdateFrameCount();
    // Three frames and four tweened ones make 7.
    EXPECT_EQ(animation().frameCount, 7);
    EXPECT_EQ(frameAt(1).delay, 12);
    EXPECT_EQ(frameAt(1).disposal, 3);
    // OK writes the count, the delay and the insert choice as 1.
    EXPECT_EQ(stored("Dlgs\\Tween", "NumFrames"), 4);
    EXPECT_EQ(stored("Dlgs\\Tween", "Delay"), 12);
    EXPECT_EQ(stored("Dlgs\\Tween", "InsertFrames"), 1);
}

// The frame fields take every frame number of the animation, five digits and more; a tween of
// frames far into it is made at once.
TEST_F(FrameDialogTest, TweenFrameFieldsTakeEveryFrameNumber) {
    // A 2 x 2 canvas and 12345 two-by-two frames keep the run small while frame numbers reach five
    // digits.
    animation().AnimationWidth = 2;
    animation().AnimationHeight = 2;
    constexpr int kFrames = 12345;
    for (int i = 0; i < kFrames; ++i)
        addFrame(0, 0, 2, 2, 8);
    // The dialog opens on the last two frames, 12344 and 12345.
    CDlgTween dialog(nullptr, kFrames - 1, kFrames);
    dialog.SetMessageSink(recordMessages());
    showDialog(dialog);
    EXPECT_EQ(fieldValue(dialog.kit(), CDlgTween::kFirst), kFrames - 1);
    EXPECT_EQ(fieldValue(dialog.kit(), CDlgTween::kSecond), kFrames);
    typeInto(dialog.kit(), CDlgTween::kFirst, 10001);
    typeInto(dialog.kit(), CDlgTween::kSecond, 12000);
    // Two frames tweened between frames 10001 and 12000 take the total from 12345 to 12347.
    typeInto(dialog.kit(), CDlgTween::kCount, 2);
    EXPECT_EQ(fieldValue(dialog.kit(), CDlgTween::kFirst), 10001);
    EXPECT_EQ(fieldValue(dialog.kit(), CDlgTween::kSecond), 12000);
    click(dialog.kit(), IDOK);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(animation().RealFrameCount(), kFrames + 2);
    EXPECT_EQ(frameAt(10001).disposal, 3) << "the new frames follow frame 10,001";
}

TEST_F(FrameDialogTest, TweenCancelStoresTheSettingsAndChangesNothing) {
    open("gif/peers/im-disposals.gif");
    CDlgTween dialog(nullptr, 1, 3);
    showDialog(dialog);
    typeInto(dialog.kit(), CDlgTween::kCount, 9);
    // Choosing UpdateBetween moves the radio off Insert, which is why InsertFrames reads 0 below.
    click(dialog.kit(), CDlgTween::kUpdateBetween);
    click(dialog.kit(), IDCANCEL);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(animation().RealFrameCount(), 3);
    // Cancel still writes the count and the radio; only the animation is left alone.
    EXPECT_EQ(stored("Dlgs\\Tween", "NumFrames"), 9);
    EXPECT_EQ(stored("Dlgs\\Tween", "UpdateIntermedFrames"), 1);
    EXPECT_EQ(stored("Dlgs\\Tween", "InsertFrames"), 0);
}

TEST_F(FrameDialogTest, TweenRefusalsKeepTheDialogOpenWithTheirMessage) {
    // Each case pairs frames A and B with a radio and its message: adjacent frames leave nothing
    // between them, no frame is selected for the selected-frames mode, and B before A is refused
    // for Insert.
    struct Case {
        const char* name;
        int first, second;
        int radio;
        UINT message;
    } cases[] = {
        {"adjacent between", 1, 2, CDlgTween::kUpdateBetween, kfm5res::IDS_TWEEN_NOTHING_BETWEEN},
        {"nothing selected", 1, 3, CDlgTween::kUpdateSelected, kfm5res::IDS_TWEEN_NOTHING_SELECTED},
        {"B before A", 3, 1, CDlgTween::kInsert, kfm5res::IDS_TWEEN_ORDER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reloads the file, so every dialog starts on three frames.
        open("gif/peers/im-disposals.gif");
        // Clears the selection that the "nothing selected" case relies on.
        DeselectAllFrames();
        messages.clear();
        CDlgTween dialog(nullptr, c.first, c.second);
        dialog.SetMessageSink(recordMessages());
        showDialog(dialog);
        click(dialog.kit(), c.radio);
        click(dialog.kit(), IDOK);
        // A refusal keeps the dialog shown with exactly one message and no frame added.
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], kfm::ui::ResourceString(c.message));
        EXPECT_EQ(animation().RealFrameCount(), 3);
        // Closed by hand, since OK left it open.
        dialog.reject();
    }
}

TEST_F(FrameDialogTest, TweenOkNeedsTheTransparencyCheck) {
    open("gif/peers/im-disposals.gif");
    CDlgTween dialog(nullptr, 1, 3);
    showDialog(dialog);
    auto* ok = dialog.kit().controlAs<QPushButton>(IDOK);
    auto* position = dialog.kit().controlAs<QCheckBox>(CDlgTween::kPosition);
    EXPECT_TRUE(ok->isEnabled());
    // The first click puts the transparency box in the state where OK and the position box are
    // disabled; a second click enables OK again.
    click(dialog.kit(), CDlgTween::kTransparency);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(position->isEnabled());
    click(dialog.kit(), CDlgTween::kTransparency);
    EXPECT_TRUE(ok->isEnabled());
}

TEST_F(FrameDialogTest, TweenHoldsStoredValuesToTheFieldRanges) {
    open("gif/peers/im-disposals.gif");
    // All three stored values lie outside their fields' ranges.
    WriteRegInt("Dlgs\\Tween", "NumFrames", 5000);
    WriteRegInt("Dlgs\\Tween", "Delay", -7);
    WriteRegInt("Dlgs\\Tween", "FramesToTween", 9);
    CDlgTween dialog(nullptr, 1, 40);
    // Read from the dialog without showing it.
    const kfm::model::TweenRequest r = dialog.Request();
    // 5000 is held to 999, -7 to 0 and 9 pictures to 2.
    EXPECT_EQ(r.count, 999);
    EXPECT_EQ(r.delay, 0);
    EXPECT_EQ(static_cast<int>(r.pictures), 2);
    EXPECT_EQ(r.second, 2) << "B is held to the last frame";
}

TEST_F(FrameDialogTest, VectorSizeKeepsTheDrawingsProportions) {
    // A 300 x 200 box, a 3 : 2 ratio.
    CDlgSizeVector dialog(nullptr, 0, 0, 300, 200, "drawing.emf");
    showDialog(dialog);
    ASSERT_TRUE(dialog.kit().controlAs<QCheckBox>(CDlgSizeVector::kProportions)->isChecked());
    typeInto(dialog.kit(), CDlgSizeVector::kWidth, 100);
    // 100 × 200 / 300 = 66.7, shown as 67.
    EXPECT_EQ(fieldValue(dialog.kit(), CDlgSizeVector::kHeight), 67);
    typeInto(dialog.kit(), CDlgSizeVector::kHeight, 50);
    // 50 × 300 / 200 = 75.
    EXPECT_EQ(fieldValue(dialog.kit(), CDlgSizeVector::kWidth), 75);
    screenshot(dialog, "vector-size-dialog.png");
    click(dialog.kit(), IDOK);
    RECT r{};
    dialog.GetRect(r);
    EXPECT_EQ(r.left, 0);
    // The rectangle holds inclusive corners from 0: 75 wide ends at 74, 50 high at 49.
    EXPECT_EQ(r.right, 74);
    EXPECT_EQ(r.bottom, 49);
    EXPECT_EQ(dialog.GetAntialiasing(), 1);
    // The stored sides are the field values, 75 and 50, not the corners.
    EXPECT_EQ(stored("Dlgs\\SizeVector", "Width"), 75);
    EXPECT_EQ(stored("Dlgs\\SizeVector", "Height"), 50);
}

TEST_F(FrameDialogTest, VectorSizeWithAnEmptyBoxAndCancelStoresNothing) {
    // A metafile whose box is empty: no division by zero, the sides stay within 1..9999.
    CDlgSizeVector dialog(nullptr, 10, 10, 10, 10, "empty.emf");
    showDialog(dialog);
    typeInto(dialog.kit(), CDlgSizeVector::kWidth, 9999);
    EXPECT_GE(fieldValue(dialog.kit(), CDlgSizeVector::kHeight), 1);
    EXPECT_LE(fieldValue(dialog.kit(), CDlgSizeVector::kHeight), 9999);
    click(dialog.kit(), IDCANCEL);
    // Cancel leaves the default, so no width was written.
    EXPECT_EQ(stored("Dlgs\\SizeVector", "Width"), -12345);
}

// im-transparent.gif: one 24 x 16 frame with transparent index 1.
TEST_F(FrameDialogTest, ResizeNearestKeepsThePaletteAndIndexOthersGiveSoftAlpha) {
    // Nearest keeps an 8-bit picture; linear and area give 24 bits with soft alpha.
    struct Case {
        int radio;
        int depth;
        bool softAlpha;
    } cases[] = {{CDlgResize::kNearest, 8, false},
                 {CDlgResize::kLinear, 24, true},
                 {CDlgResize::kArea, 24, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        open("gif/peers/im-transparent.gif");
        const CObjFrame& source = frameAt(0);
        ASSERT_TRUE(kfm::model::hasTransparentIndex(source));
        // Kept to compare palette entries after resizing.
        const auto sourceImage = static_cast<KpxHandle>(source.GetImage());
        CDlgResize dialog(nullptr, source);
        dialog.SetMessageSink(recordMessages());
        showDialog(dialog);
        // Set directly to off so the height is not recalculated from the width; 24 x 16 becomes 48
        // x 40, twice as wide but two and a half times as high.
        dialog.kit().controlAs<QCheckBox>(CDlgResize::kProportions)->setChecked(false);
        typeInto(dialog.kit(), CDlgResize::kWidth, 48);
        typeInto(dialog.kit(), CDlgResize::kHeight, 40);
        click(dialog.kit(), c.radio);
        click(dialog.kit(), IDOK);
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        const CObjFrame* made = dialog.GetResultFrame();
        ASSERT_NE(made, nullptr);
        const auto image = static_cast<KpxHandle>(made->GetImage());
        EXPECT_EQ(made->width, 48);
        EXPECT_EQ(made->height, 40);
        EXPECT_EQ(KPXWidth(image), 48);
        EXPECT_EQ(KPXHeight(image), 40);
        EXPECT_EQ(KPXbpp(image), c.depth);
        EXPECT_EQ(made->softAlpha != 0, c.softAlpha);
        if (c.depth == 8) {
            EXPECT_EQ(kfm::model::transparentIndex(*made), kfm::model::transparentIndex(source));
            // The first four palette entries must match the source's.
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(KPXGetColorFromPalette(image, i), KPXGetColorFromPalette(sourceImage, i));
        } else {
            // With no palette, the transparency is carried explicitly in the image.
            EXPECT_NE(kfm::model::explicitTransparencyOf(image), 0);
        }
        // Nearest is stored as 0, linear as 1 and area as 3.
        EXPECT_EQ(stored("Dlgs\\Resize", "Interpolation"),
                  c.radio == CDlgResize::kNearest ? 0 : (c.radio == CDlgResize::kLinear ? 1 : 3));
        EXPECT_EQ(stored("Dlgs\\Resize", "Proportions"), 0);
        EXPECT_TRUE(messages.empty());
        // The frame in the animation is untouched.
        EXPECT_EQ(frameAt(0).width, 24);
    }
}

TEST_F(FrameDialogTest, ResizeProportionsFollowTheTypedSide) {
    // A 100 x 50 frame, a 2 : 1 ratio.
    CObjFrame& f = addFrame(0, 0, 100, 50, 8);
    CDlgResize dialog(nullptr, f);
    showDialog(dialog);
    EXPECT_EQ(fieldValue(dialog.kit(), CDlgResize::kHeight), 50);
    typeInto(dialog.kit(), CDlgResize::kWidth, 33);
    // 33 × 50 / 100 = 16.5, shown as 17.
    EXPECT_EQ(fieldValue(dialog.kit(), CDlgResize::kHeight), 17);
    // At the dialog's starting settings the antialias box is disabled.
    EXPECT_FALSE(dialog.kit().controlAs<QCheckBox>(CDlgResize::kAntialias)->isEnabled());
    screenshot(dialog, "resize-dialog.png");
    click(dialog.kit(), IDCANCEL);
    // Cancel makes no frame and stores no interpolation.
    EXPECT_EQ(dialog.GetResultFrame(), nullptr);
    EXPECT_EQ(stored("Dlgs\\Resize", "Interpolation"), -12345);
}

TEST_F(FrameDialogTest, AdjustShowsTheNewTotal) {
    // A total of 100 and a count of 4.
    CDlgAdjustFrames dialog(nullptr, 100, 4);
    showDialog(dialog);
    auto* result = dialog.kit().controlAs<QLabel>(CDlgAdjustFrames::kResult);
    EXPECT_TRUE(result->text().contains("100"));
    EXPECT_FALSE(dialog.kit().control(CDlgAdjustFrames::kPercent)->isEnabled());
    typeInto(dialog.kit(), CDlgAdjustFrames::kAmount, 5);
    // Adding 5 gives 100 + 5 × 4 = 120.
    EXPECT_TRUE(result->text().contains("120")) << result->text().toStdString();
    screenshot(dialog, "adjust-dialog.png");
    click(dialog.kit(), IDOK);
    // Mode 0 is the amount mode, with the typed 5 as its value.
    EXPECT_EQ(dialog.GetMode(), 0);
    EXPECT_EQ(dialog.GetValue(), 5);
}

TEST_F(FrameDialogTest, AdjustPercentageSliderAndChangeFollowEachOther) {
    CDlgAdjustFrames dialog(nullptr, 50, 2);
    showDialog(dialog);
    click(dialog.kit(), CDlgAdjustFrames::kPercentMode);
    // Percent mode disables the amount field.
    EXPECT_FALSE(dialog.kit().control(CDlgAdjustFrames::kAmount)->isEnabled());
    typeInto(dialog.kit(), CDlgAdjustFrames::kPercent, 33);
    auto* slider = dialog.kit().controlAs<QSlider>(CDlgAdjustFrames::kSlider);
    EXPECT_EQ(slider->value(), 33);
    // 33 % of 50 is 16.5, cut to 16; the result line shows 50 + 16 = 66.
    EXPECT_EQ(fieldValue(dialog.kit(), CDlgAdjustFrames::kChange), 16);
    EXPECT_TRUE(dialog.ResultText().contains("66"));
    // Moving the slider to -100 sets the percentage to -100 and the change to -50.
    slider->setValue(-100);
    EXPECT_EQ(fieldValue(dialog.kit(), CDlgAdjustFrames::kPercent), -100);
    EXPECT_EQ(fieldValue(dialog.kit(), CDlgAdjustFrames::kChange), -50);
    typeInto(dialog.kit(), CDlgAdjustFrames::kChange, 25);
    // A change of 25 on a total of 50 is 50 %, and the slider follows.
    EXPECT_EQ(fieldValue(dialog.kit(), CDlgAdjustFrames::kPercent), 50);
    EXPECT_EQ(slider->value(), 50);
    click(dialog.kit(), IDOK);
    // Mode 1 is the percent mode.
    EXPECT_EQ(dialog.GetMode(), 1);
    EXPECT_EQ(dialog.GetPercent(), 50);
}

TEST_F(FrameDialogTest, AdjustWithAZeroTotalStaysAtZeroPercent) {
    // A zero total, so no percentage can be worked out from the change.
    CDlgAdjustFrames dialog(nullptr, 0, 3);
    showDialog(dialog);
    click(dialog.kit(), CDlgAdjustFrames::kPercentMode);
    typeInto(dialog.kit(), CDlgAdjustFrames::kChange, 0);
    // The percentage stays 0 instead of failing.
    EXPECT_EQ(fieldValue(dialog.kit(), CDlgAdjustFrames::kPercent), 0);
    EXPECT_TRUE(dialog.ResultText().contains("0"));
}

TEST_F(FrameDialogTest, NewFrameKeepsTheUsersValuesAcrossSources) {
    animation().AnimationWidth = 120;
    animation().AnimationHeight = 90;
    // Fields, as the checks below read them: width, height, colour, index and the transparency
    // flag.
    const NewFrameValues caller{0, 33, RGB(1, 2, 3), 7, true};
    const NewFrameValues custom{30, 20, RGB(9, 9, 9), 4, false};
    CDlgNewFrame dialog(nullptr, caller, custom, CDlgNewFrame::kCaller);
    showDialog(dialog);
    // A caller width of 0 shows the animation's width.
    EXPECT_EQ(fieldValue(dialog.kit(), CDlgNewFrame::kWidth), 120);
    EXPECT_EQ(fieldValue(dialog.kit(), CDlgNewFrame::kHeight), 33);
    EXPECT_TRUE(dialog.kit().controlAs<QCheckBox>(CDlgNewFrame::kTransparent)->isChecked());
    auto* sources = dialog.kit().controlAs<QComboBox>(CDlgNewFrame::kSource);
    sources->setCurrentIndex(CDlgNewFrame::kAnimation);
    // The animation source shows its own height, 90.
    EXPECT_EQ(fieldValue(dialog.kit(), CDlgNewFrame::kHeight), 90);
    // Going from the caller's values to the animation's size leaves the user's own alone.
    EXPECT_EQ(dialog.CustomValues().width, 30);
    EXPECT_EQ(dialog.CustomValues().height, 20);
    sources->setCurrentIndex(CDlgNewFrame::kCustom);
    // The custom source brings back 30 x 20 and its unchecked transparency.
    EXPECT_EQ(fieldValue(dialog.kit(), CDlgNewFrame::kWidth), 30);
    EXPECT_EQ(fieldValue(dialog.kit(), CDlgNewFrame::kHeight), 20);
    EXPECT_FALSE(dialog.kit().controlAs<QCheckBox>(CDlgNewFrame::kTransparent)->isChecked());
    // Leaving the custom values keeps what was typed into them.
    typeInto(dialog.kit(), CDlgNewFrame::kWidth, 44);
    sources->setCurrentIndex(CDlgNewFrame::kAnimation);
    // The typed 44 is kept in the custom values after switching away.
    EXPECT_EQ(dialog.CustomValues().width, 44);
    sources->setCurrentIndex(CDlgNewFrame::kCustom);
    screenshot(dialog, "new-frame-dialog.png");
    click(dialog.kit(), IDOK);
    // OK returns the custom values with the typed width: 44 x 20 with index 4.
    EXPECT_EQ(dialog.Result().width, 44);
    EXPECT_EQ(dialog.Result().height, 20);
    EXPECT_EQ(dialog.Result().index, 4);
    EXPECT_EQ(dialog.ResultSource(), CDlgNewFrame::kCustom);
}

TEST_F(FrameDialogTest, NewFrameColourComesFromThePaletteDialog) {
    const NewFrameValues caller{10, 10, RGB(0, 0, 0), 0, false};
    CDlgNewFrame dialog(nullptr, caller, caller, CDlgNewFrame::kCaller);
    std::vector<int> starts;
    // The chooser records its starting index, writes colour entry 12 into the image it receives
    // and returns 12 as the pick.
    dialog.SetPaletteChooser([&](QWidget*, KpxHandle image, int start) {
        starts.push_back(start);
        KPXSetColorToPalette(image, 12, RGB(200, 100, 50));
        return 12;
    });
    showDialog(dialog);
    click(dialog.kit(), CDlgNewFrame::kColour);
    ASSERT_EQ(starts.size(), 1u);
    // The start is the caller's index, 0.
    EXPECT_EQ(starts[0], 0);
    click(dialog.kit(), IDOK);
    EXPECT_EQ(dialog.Result().index, 12);
    // The colour is read back from entry 12 of the palette.
    EXPECT_EQ(dialog.Result().colour, RGB(200, 100, 50));
}

// dispose_bgnd.gif: frame 2 is 32 x 32 at (5, 10).
TEST_F(FrameDialogTest, RotateCounterClockwiseQuarterGivesMinusNinety) {
    open("gif/pillow/dispose_bgnd.gif");
    // Frame 2 of the file is frameAt(1).
    const CObjFrame& source = frameAt(1);
    CDlgRotate dialog(nullptr, 0, RECT{0, 0, 0, 0}, source);
    showDialog(dialog);
    click(dialog.kit(), CDlgRotate::kCounterClockwise);
    click(dialog.kit(), CDlgRotate::k90);
    // The angle field shows the size of the turn without its direction.
    EXPECT_EQ(fieldValue(dialog.kit(), CDlgRotate::kAngle), 90);
    screenshot(dialog, "rotate-dialog.png");
    click(dialog.kit(), IDOK);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    // The counter-clockwise direction gives the angle its minus sign.
    EXPECT_EQ(dialog.GetAngle(), -90);
    std::unique_ptr<CObjFrame> made = dialog.TakeResultFrame();
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->GetImage(), 0);
    // A quarter turn of a square picture: its top-left pixel goes to the bottom-left corner.
    const auto before = static_cast<KpxHandle>(source.GetImage());
    const auto after = static_cast<KpxHandle>(made->GetImage());
    EXPECT_EQ(KPXWidth(after), 32);
    EXPECT_EQ(pixelColour(after, 0, 31), pixelColour(before, 0, 0));
    EXPECT_EQ(pixelColour(after, 31, 31), pixelColour(before, 0, 31));
    // The frame in the animation stays as it was.
    EXPECT_EQ(frameAt(1).GetImage(), source.GetImage());
}

TEST_F(FrameDialogTest, RotateAntiAliasingOnlyWithTheBestResampling) {
    open("gif/pillow/dispose_bgnd.gif");
    CDlgRotate dialog(nullptr, 0, RECT{0, 0, 0, 0}, frameAt(1));
    showDialog(dialog);
    auto* antialias = dialog.kit().controlAs<QCheckBox>(CDlgRotate::kAntialias);
    // Each step clicks a control and gives the antialias state and resampling code expected
    // afterwards.
    struct Step {
        int click;
        bool antialiasEnabled;
        int code;
    } steps[] = {
        {CDlgRotate::kSmooth, false, 1},    {CDlgRotate::kBest, true, 2},
        {CDlgRotate::kAntialias, true, 18}, {CDlgRotate::kFast, false, 0},
        {CDlgRotate::kBest, true, 18},
    };
    // Antialiasing counts only with Best: Best alone gives 2, with the box 18, and the box stays
    // on while Fast is chosen, so Best again gives 18.
    for (const Step& s : steps) {
        click(dialog.kit(), s.click);
        EXPECT_EQ(antialias->isEnabled(), s.antialiasEnabled) << s.click;
        EXPECT_EQ(dialog.Resampling(), s.code) << s.click;
    }
    typeInto(dialog.kit(), CDlgRotate::kAngle, 30);
    // A free angle enlarges the picture to hold the turned square.
    EXPECT_GT(dialog.WorkingFrame()->width, 32);
    click(dialog.kit(), IDCANCEL);
    // Cancel gives no frame, and the animation's frame keeps its 32-pixel width.
    EXPECT_EQ(dialog.TakeResultFrame(), nullptr);
    EXPECT_EQ(frameAt(1).width, 32);
}

// The text dialog over dispose_bgnd.gif (100 x 100).
class TextDialogTest : public FrameDialogTest {
protected:
    // Every text test starts on dispose_bgnd.gif with the face name stored, so new dialogs take
    // Liberation Sans.
    void SetUp() override {
        FrameDialogTest::SetUp();
        open("gif/pillow/dispose_bgnd.gif");
        WriteRegString("Dlgs\\TextSettings", "lfFaceName", "Liberation Sans");
    }
    static void typeText(CDlgTextSettings& dialog, const QString& text) {
        // As typed (key clicks carry Latin letters only).
        auto* edit = dialog.kit().controlAs<QLineEdit>(CDlgTextSettings::kText);
        edit->setText(text);
        // setText does not emit textEdited, which Qt sends only for user edits, so the signal is
        // sent by hand for the dialog to react.
        emit edit->textEdited(text);
    }
    static void typeSize(CDlgTextSettings& dialog, const QString& size) {
        auto* combo = dialog.kit().controlAs<QComboBox>(CDlgTextSettings::kSize);
        combo->lineEdit()->setFocus();
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), size);
        // Flushing the size timer makes the typed size count before the next check.
        dialog.FlushSizeTimer();
    }
    static void chooseCharset(CDlgTextSettings& dialog, int charset) {
        auto* combo = dialog.kit().controlAs<QComboBox>(CDlgTextSettings::kCharset);
        // The combo holds each character set as item data; a missing one fails the test with the
        // number.
        const int at = combo->findData(charset);
        ASSERT_GE(at, 0) << "the face offers no character set " << charset;
        combo->setCurrentIndex(at);
    }
};

TEST_F(TextDialogTest, NewTextOverTheAnimationBuildsATextFrame) {
    RECT rect{0, 0, 100, 100};
    SelectAllFrames();
    // A preview image of the whole canvas for the text to be drawn over.
    ScopedImage background(CreatePreviewImage(0, 0, 99, 99, 0, 0, 1));
    CDlgTextSettings dialog(nullptr, background.get(), rect, CDlgTextSettings::kNew, nullptr);
    dialog.SetMessageSink(recordMessages());
    showDialog(dialog);
    typeText(dialog, "Hello");
    typeSize(dialog, "36");
    // At 36 the word must be more than 40 pixels wide, and the info line shows that width.
    EXPECT_GT(dialog.TextWidth(), 40);
    EXPECT_TRUE(dialog.InfoText().contains(QString::number(dialog.TextWidth())));
    screenshot(dialog, "text-dialog.png");
    click(dialog.kit(), IDOK);
    // If OK is refused, the first message is printed.
    ASSERT_EQ(dialog.result(), QDialog::Accepted)
        << (messages.empty() ? "" : messages[0].toStdString());
    std::unique_ptr<CObjFrame> made = dialog.TakeTextFrame();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->hasText, 1);
    EXPECT_EQ(made->text->text.value_or(""), "Hello");
    EXPECT_EQ(made->text->font.lfHeight, 36);
    EXPECT_STREQ(made->text->font.lfFaceName, "Liberation Sans");
    // A new text frame gets a delay of 10 and is marked selected and current.
    EXPECT_EQ(made->delay, 10);
    EXPECT_EQ(made->selected, 1);
    EXPECT_EQ(made->current, 1);
    ASSERT_NE(made->GetImage(), 0);
    // The frame is as wide as the measured text.
    EXPECT_EQ(made->width, dialog.TextWidth());
    EXPECT_EQ(stored("Dlgs\\TextSettings", "lfHeight"), 36);
}

TEST_F(TextDialogTest, TypedSizesAreHeldToTheList) {
    CDlgTextSettings dialog(nullptr, 0, RECT{0, 0, 0, 0}, CDlgTextSettings::kNew, nullptr);
    showDialog(dialog);
    auto* combo = dialog.kit().controlAs<QComboBox>(CDlgTextSettings::kSize);
    // 34 sizes; "34" sits at index 17 and "24" at 12.
    ASSERT_EQ(combo->count(), 34);
    EXPECT_EQ(combo->findText("34"), 17);
    EXPECT_EQ(combo->itemText(12), "24");
    struct Case {
        const char* typed;
        int index;
        int height;
    } cases[] = {{"5", 0, 8}, {"200", 33, 134}, {"34", 17, 34}};
    for (const Case& c : cases) {
        typeSize(dialog, c.typed);
        EXPECT_EQ(combo->currentIndex(), c.index) << c.typed;
        EXPECT_EQ(dialog.Holder().m_LogFont.lfHeight, c.height) << c.typed;
    }
}

TEST_F(TextDialogTest, AtLeastOnePixelOfTheTextStaysOnTheCanvas) {
    for (const bool elastic : {false, true}) {
        SCOPED_TRACE(elastic);
        // Elastic size decides how far left the text may go.
        animation().AnimationStateElasticSize = elastic;
        CDlgTextSettings dialog(nullptr, 0, RECT{0, 0, 0, 0}, CDlgTextSettings::kNew, nullptr);
        showDialog(dialog);
        ASSERT_GT(dialog.TextWidth(), 1);
        int minimum = 0, maximum = 0;
        dialog.kit()
            .controlAs<kfm::ui::CNumEdit>(CDlgTextSettings::kLeft)
            ->GetRange(&minimum, &maximum);
        // A fixed canvas lets the text start up to width - 1 pixels left of it, so one column
        // stays on; an elastic canvas allows nothing left of 0.
        const int allowed = elastic ? 0 : 1 - dialog.TextWidth();
        EXPECT_EQ(minimum, allowed);
        // 99 is the last column of the 100-pixel canvas.
        EXPECT_EQ(maximum, 99);
        // Typing the full width to the left is held to the allowed minimum.
        typeInto(dialog.kit(), CDlgTextSettings::kLeft, -dialog.TextWidth());
        EXPECT_EQ(fieldValue(dialog.kit(), CDlgTextSettings::kLeft), allowed);
        dialog.reject();
    }
}

TEST_F(TextDialogTest, CancelAndEditWriteNothing) {
    {
        CDlgTextSettings dialog(nullptr, 0, RECT{0, 0, 0, 0}, CDlgTextSettings::kNew, nullptr);
        showDialog(dialog);
        typeSize(dialog, "52");
        click(dialog.kit(), IDCANCEL);
        EXPECT_EQ(dialog.GetTextFrame(), nullptr);
    }
    // The default shows that Cancel stored no height.
    EXPECT_EQ(stored("Dlgs\\TextSettings", "lfHeight"), -12345);
    // A text frame edited: OK replaces it but stores no settings.
    TextObjectRecord record;
    record.color = RGB(0, 0, 200);
    record.font.lfHeight = 30;
    record.font.lfWeight = 400;
    std::strncpy(record.font.lfFaceName, "Liberation Sans", sizeof record.font.lfFaceName - 1);
    record.text = std::string("Edit me");
    FrameInfo info{};
    info.textObject = &record;
    // The image is drawn from the record, and info's width and height go to the frame below.
    const short image = CreateTextImage(&info);
    ASSERT_NE(image, 0);
    // The frame keeps left 7 and delay 33, both checked after OK.
    CObjFrame edited(static_cast<std::uint16_t>(image), info.width, info.height, 7, 9, 33, 2, 0u,
                     "name", "", &record, nullptr, nullptr, nullptr, 0);
    edited.marked = 1;
    edited.alphaValue = 40; // a transparency level over the whole frame
    // Edit mode works on this frame rather than building a new one.
    CDlgTextSettings dialog(nullptr, 0, RECT{0, 0, 0, 0}, CDlgTextSettings::kEdit, &edited);
    showDialog(dialog);
    EXPECT_EQ(dialog.kit().controlAs<QLineEdit>(CDlgTextSettings::kText)->text(), "Edit me");
    EXPECT_EQ(fieldValue(dialog.kit(), CDlgTextSettings::kLeft), 7);
    typeText(dialog, "Edited");
    click(dialog.kit(), IDOK);
    ASSERT_NE(dialog.GetTextFrame(), nullptr);
    EXPECT_EQ(dialog.GetTextFrame()->text->text.value_or(""), "Edited");
    // OK keeps delay, mark and name from the edited frame while the text changes.
    EXPECT_EQ(dialog.GetTextFrame()->delay, 33);
    EXPECT_EQ(dialog.GetTextFrame()->marked, 1);
    EXPECT_EQ(dialog.GetTextFrame()->name, "name");
    // The level stays, on a picture brought to 8 bits.
    EXPECT_EQ(dialog.GetTextFrame()->alphaValue, 40);
    EXPECT_EQ(KPXbpp(static_cast<KpxHandle>(dialog.GetTextFrame()->GetImage())), 8);
    // Editing stores no settings, so the height stays at the default.
    EXPECT_EQ(stored("Dlgs\\TextSettings", "lfHeight"), -12345);
}

TEST_F(TextDialogTest, BadRecordsOpenAndRefuseOkWithAMessage) {
    struct Case {
        const char* name;
        const char* text;
        int height;
        const char* face;
        double matrix[4];
    } cases[] = {
        {"empty text", "", 30, "Liberation Sans", {1, 0, 0, 1}},
        {"missing face", "abc", 30, "No Such Face 123", {1, 0, 0, 1}},
        {"zero height", "abc", 0, "Liberation Sans", {1, 0, 0, 1}},
        {"huge height", "abc", 100000, "Liberation Sans", {1, 0, 0, 1}},
        {"singular matrix", "abc", 30, "Liberation Sans", {0, 0, 0, 0}},
    };
    // Each record is one the dialog may fail to draw; either outcome passes, but OK must bring a
    // drawn image, and a refusal must keep the dialog shown with one message and no frame.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        TextObjectRecord record;
        record.font.lfHeight = c.height;
        std::strncpy(record.font.lfFaceName, c.face, sizeof record.font.lfFaceName - 1);
        record.text = std::string(c.text);
        std::copy(std::begin(c.matrix), std::end(c.matrix), std::begin(record.matrix));
        // Each frame is built on a blank 4 x 4, 8-bit image.
        CObjFrame edited(static_cast<std::uint16_t>(KPXCreateImage(4, 4, 8)), 4, 4, 0, 0, 10, 1, 0u,
                         "", "", &record, nullptr, nullptr, nullptr, 0);
        CDlgTextSettings dialog(nullptr, 0, RECT{0, 0, 0, 0}, CDlgTextSettings::kEdit, &edited);
        dialog.SetMessageSink(recordMessages());
        showDialog(dialog);
        click(dialog.kit(), IDOK);
        if (dialog.result() == QDialog::Accepted) {
            // Only what the dialog could draw is accepted.
            ASSERT_NE(dialog.GetTextFrame(), nullptr);
            EXPECT_NE(dialog.GetTextFrame()->GetImage(), 0);
        } else {
            EXPECT_TRUE(dialog.isVisible());
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(dialog.GetTextFrame(), nullptr);
            dialog.reject();
        }
    }
}

TEST_F(TextDialogTest, ACharacterTheSetLacksIsReportedAndTheRightSetStoresItsCodePage) {
    CDlgTextSettings dialog(nullptr, 0, RECT{0, 0, 0, 0}, CDlgTextSettings::kNew, nullptr);
    dialog.SetMessageSink(recordMessages());
    showDialog(dialog);
    // Character set 0 cannot hold the Cyrillic letters, so OK is refused.
    chooseCharset(dialog, 0);
    typeText(dialog, QString::fromUtf8("Мир"));
    click(dialog.kit(), IDOK);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(messages.size(), 1u);
    // The message names a letter the set lacks.
    EXPECT_TRUE(messages[0].contains(QString::fromUtf8("М")));
    // With 204 chosen, the same text is accepted.
    chooseCharset(dialog, 204);
    click(dialog.kit(), IDOK);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_NE(dialog.GetTextFrame(), nullptr);
    // Windows-1251: М = 0xCC, и = 0xE8, р = 0xF0.
    EXPECT_EQ(dialog.GetTextFrame()->text->text.value_or(""), std::string("\xCC\xE8\xF0"));
    EXPECT_EQ(dialog.GetTextFrame()->text->font.lfCharSet, 204);
    // Decoding with the same set gives back the typed text.
    EXPECT_EQ(DecodeText("\xCC\xE8\xF0", 204), QString::fromUtf8("Мир"));
}

TEST_F(TextDialogTest, MovingTheTextInThePreviewSetsThePosition) {
    CDlgTextSettings dialog(nullptr, 0, RECT{0, 0, 0, 0}, CDlgTextSettings::kNew, nullptr);
    showDialog(dialog);
    // The preview reports the text moved to (12, 20), and the position fields follow.
    emit dialog.Preview()->moved(true, 12, 20);
    EXPECT_EQ(fieldValue(dialog.kit(), CDlgTextSettings::kLeft), 12);
    EXPECT_EQ(fieldValue(dialog.kit(), CDlgTextSettings::kTop), 20);
    click(dialog.kit(), IDOK);
    ASSERT_NE(dialog.GetTextFrame(), nullptr);
    // OK carries the position into the frame.
    EXPECT_EQ(dialog.GetTextFrame()->left, 12);
    EXPECT_EQ(dialog.GetTextFrame()->top, 20);
}

TEST_F(TextDialogTest, ATextFrameSurvivesASaveAndReadsInGiflib) {
    CDlgTextSettings dialog(nullptr, 0, RECT{0, 0, 0, 0}, CDlgTextSettings::kNew, nullptr);
    showDialog(dialog);
    typeText(dialog, "Saved");
    click(dialog.kit(), IDOK);
    std::unique_ptr<CObjFrame> made = dialog.TakeTextFrame();
    ASSERT_NE(made, nullptr);
    // Copied before the frame is inserted, for comparing after the reload.
    const TextObjectRecord record = made->text;
    const int width = made->width;
    const int height = made->height;
    // The current flags are cleared so frame 4 alone is current and the insert lands after it.
    ClearCurrentFlags();
    SetCurrentFrame(4);
    FrameList incoming;
    incoming.push_back(*made);
    // One frame is inserted, making six.
    ASSERT_EQ(InsertFramesAfterCurrent(incoming), 1);
    const std::string path = files.file("text.gif");
    // Saved and reopened through the document, so the text must come back from the file.
    ASSERT_TRUE(doc->OnSaveDocument(path.c_str()));
    ASSERT_TRUE(doc->OpenDocumentFile(path.c_str()));
    ASSERT_EQ(animation().RealFrameCount(), 6);
    // The inserted frame is the last of the six.
    const CObjFrame& back = frameAt(5);
    ASSERT_EQ(back.hasText, 1);
    EXPECT_EQ(back.text->text, record.text);
    EXPECT_EQ(back.text->font.lfHeight, record.font.lfHeight);
    EXPECT_STREQ(back.text->font.lfFaceName, record.font.lfFaceName);
    EXPECT_EQ(back.text->color, record.color);
    EXPECT_EQ(back.width, width);
    EXPECT_EQ(back.height, height);
    int error = 0;
    // giflib reads the saved file apart from the program's own reader and must find all six
    // images.
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->ImageCount, 6);
    DGifCloseFile(gif, &error);
}

} // namespace
