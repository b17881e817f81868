// The texture dialog and its gradient control offscreen: the seed and its lock under a fixed
// clock, presets listed, chosen and reloaded, the advanced part, range checks, the files it
// saves, and the colour ramp edited with the mouse. Screenshots go to test-artifacts/.

#include "BackgroundDlg.h"
#include "PatinaTestSupport.h"
#include "PresetFile.h"
#include "Random.h"
#include "TestSupport.h"

#include "resources/ResourceLibrary.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace kfm::patina {
namespace {

using test::answerModal;
using test::control;

// The plug-in's own texts: the module of Patina.kfp, loaded for them.
HINSTANCE pluginTexts() {
    // The handle is static, so the plug-in file is opened at most once per test process and stays
    // loaded for every dialog made afterwards. When dlopen fails the function returns nullptr, and
    // the dialog then gets no module for its texts.
    static void* handle =
        dlopen((std::string(KFM_PLUGIN_DIR) + "/Patina.kfp").c_str(), RTLD_NOW | RTLD_LOCAL);
    // The address of the exported KFMRunPlugin lies inside the loaded plug-in, so moduleOfAddress
    // can turn it into the module handle the dialog reads its texts from.
    return handle ? kfm::resources::moduleOfAddress(dlsym(handle, "KFMRunPlugin")) : nullptr;
}

// A clock that moves on by one second at every reading.
std::int64_t ticking() {
    // The counter is static and shared by every test in the process. The first reading gives 1001,
    // the next 1002, and so on, so no two readings are ever equal. That is what makes each
    // unlocked redraw get a new seed.
    static std::int64_t seconds = 1000;
    return ++seconds;
}

class BackgroundDlgTest : public ::testing::Test {
protected:
    // The clock is swapped in before makeDialog runs. Seeds then come from ticking and not from
    // the real time, so two redraws never fall within the same second.
    void SetUp() override { kfm::noise::SetNoiseClock(&ticking); }
    // The hook is reset after each test, so no dialog made outside this fixture reads the ticking
    // clock.
    void TearDown() override { kfm::noise::SetNoiseClock(nullptr); }

    // The dialog is built on this folder, and the preset files the tests write go into it. Because
    // the fixture is made anew for each test, the folder starts empty every time.
    QString folder() const { return QString::fromStdString(presets_.path().string()); }
    std::unique_ptr<CBackgroundDlg> makeDialog() {
        auto dialog = std::make_unique<CBackgroundDlg>(nullptr, pluginTexts(), folder());
        // The dialog must be shown: isVisible() stays false for any child of a hidden window, and
        // the preview needs exposure before it paints.
        dialog->show();
        return dialog;
    }

    // gtest creates a new fixture object per test, so every test gets its own temporary preset
    // folder.
    kfm::test::TempDir presets_;
};

TEST_F(BackgroundDlgTest, OpensWithItsStartSettings) {
    const auto dialog = makeDialog();
    // The title, tooltip and radio text are Czech because they come from the plug-in module loaded
    // by pluginTexts. If that module did not load, these checks fail first.
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Generátor podkladů"));
    EXPECT_EQ(dialog->Settings().family, 0u);
    EXPECT_EQ(dialog->Settings().variant, 4);
    EXPECT_EQ(dialog->Settings().d, (std::array<double, 4>{1.0, 4.0, 0, 0}));
    EXPECT_EQ(dialog->Settings().rowsPer256, 8);
    EXPECT_EQ(dialog->Settings().bricksPer256, 4);
    EXPECT_EQ(dialog->Settings().colourSpeed, 511);
    // Two samples of the start ramp: entry 1 has each byte equal to 1 and entry 255 is white.
    EXPECT_EQ(dialog->Gradient().Colours()[255], 0xFFFFFFu);
    EXPECT_EQ(dialog->Gradient().Colours()[1], 0x010101u);
    const struct {
        int id;
        int min;
        int max;
        int value;
    } sliders[] = {{1025, 1, 12, 1}, {1002, 8192, 262144, 65536}, {1021, 31, 1023, 511}};
    for (const auto& s : sliders) {
        auto* slider = control<QSlider>(*dialog, s.id);
        ASSERT_NE(slider, nullptr) << s.id;
        EXPECT_EQ(slider->minimum(), s.min);
        EXPECT_EQ(slider->maximum(), s.max);
        EXPECT_EQ(slider->value(), s.value);
    }
    auto* lock = control<QToolButton>(*dialog, 1046);
    EXPECT_EQ(lock->toolTip(), QString::fromUtf8("Uzamknout číslo podkladu."));
    // A null icon would mean the lock's picture was not found.
    EXPECT_FALSE(lock->icon().isNull());
    EXPECT_EQ(control<QRadioButton>(*dialog, 1050)->text(), QString::fromUtf8("Kameny"));
}

// Catches the picture the preview paints while the texture is being composed.
class WaitWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the first Paint is kept, so the picture recorded is the one shown while composing,
        // not the finished texture. The cast assumes the filter sits on a CTexturePreview.
        // Returning false lets the paint go ahead as usual.
        if (event->type() == QEvent::Paint && pictures.empty())
            pictures.push_back(static_cast<CTexturePreview*>(watched)->picture());
        return false;
    }
    std::vector<QImage> pictures;
};

TEST_F(BackgroundDlgTest, ThePreviewSaysPleaseWaitWhileItComposes) {
    const auto dialog = makeDialog();
    auto* preview = control<CTexturePreview>(*dialog, 1001);
    ASSERT_NE(preview, nullptr);
    // The window has to be exposed before the filter is installed. Otherwise the first paint
    // caught could be the initial exposure paint rather than the waiting picture.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    WaitWatcher watcher;
    preview->installEventFilter(&watcher);
    // No event loop runs between the click and the next assertion. The waiting picture must
    // therefore be painted during the click itself, before composing starts.
    QTest::mouseClick(control<QPushButton>(*dialog, 1000), Qt::LeftButton);
    ASSERT_FALSE(watcher.pictures.empty());
    const QImage& waiting = watcher.pictures.front();
    // White (smoothed) text on the black start picture, its baseline at (85, 120).
    int white = 0;
    // This scans a band 23 rows high (y 100 to 122) and 115 columns wide (x 85 to 199) around the
    // text's baseline, counting bright pixels. More than 20 means some text was drawn.
    for (int y = 100; y <= 122; ++y)
        for (int x = 85; x < 200; ++x)
            white += qGray(waiting.pixel(x, y)) > 200;
    EXPECT_GT(white, 20);
    waiting.save(QString::fromStdString(test::artifact("patina-wait.png")));
    int elsewhere = 0;
    // Rows 0 to 89 must stay pure black across all 256 columns, so nothing but the text changed
    // the start picture.
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 256; ++x)
            elsewhere += waiting.pixel(x, y) != qRgb(0, 0, 0);
    EXPECT_EQ(elsewhere, 0);
    EXPECT_NE(dialog->PreviewPicture(), waiting) << "then the texture replaces it";
}

TEST_F(BackgroundDlgTest, SlidersStoreAsTheyMoveAndTheUnusedControlsAreKept) {
    const auto dialog = makeDialog();
    // Slider values reach the settings as soon as they are set, without a redraw.
    control<QSlider>(*dialog, 1025)->setValue(7);
    EXPECT_EQ(dialog->Settings().zoom, 7);
    control<QSlider>(*dialog, 1021)->setValue(100);
    EXPECT_EQ(dialog->Settings().colourSpeed, 100);
    control<QSlider>(*dialog, 1002)->setValue(9000);
    EXPECT_EQ(dialog->Extras().modulationSpeed, 9000);

    // Spin boxes, the check box and the combo box are only read when Redraw is clicked, which is
    // why the click comes before the Extras checks.
    control<QSpinBox>(*dialog, 1009)->setValue(5);
    control<QSpinBox>(*dialog, 1038)->setValue(3);
    control<QCheckBox>(*dialog, 1036)->setChecked(true);
    control<QComboBox>(*dialog, 1064)->setCurrentIndex(2);
    QTest::mouseClick(control<QPushButton>(*dialog, 1000), Qt::LeftButton);
    EXPECT_EQ(dialog->Extras().complexity, 5);
    EXPECT_EQ(dialog->Extras().generator, 3);
    EXPECT_TRUE(dialog->Extras().signedNoise);
    EXPECT_EQ(dialog->Extras().kind, 2);
    EXPECT_EQ(control<QComboBox>(*dialog, 1064)->itemText(4), "Other (noise)");
}

TEST_F(BackgroundDlgTest, TheLockKeepsTheSeedAndMinusOneDisablesIt) {
    const auto dialog = makeDialog();
    auto* redraw = control<QPushButton>(*dialog, 1000);
    auto* seed = control<QLineEdit>(*dialog, 1032);
    auto* lock = control<QToolButton>(*dialog, 1046);

    QStringList seeds;
    std::vector<QImage> pictures;
    // Each unlocked redraw reads the ticking clock, so each draws with a new seed. Only pictures 1
    // and 2 are compared below.
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(redraw, Qt::LeftButton);
        seeds << seed->text();
        pictures.push_back(dialog->PreviewPicture());
    }
    EXPECT_NE(seeds[0], seeds[1]) << "each redraw without the lock has a new seed";
    EXPECT_NE(seeds[1], seeds[2]);
    EXPECT_NE(pictures[1], pictures[2]);

    // With the lock checked, the seed shown stays the same, and the same seed has to give the
    // identical picture.
    QTest::mouseClick(lock, Qt::LeftButton);
    ASSERT_TRUE(lock->isChecked());
    QTest::mouseClick(redraw, Qt::LeftButton);
    EXPECT_EQ(seed->text(), seeds[2]);
    EXPECT_EQ(dialog->PreviewPicture(), pictures[2]) << "the same picture again";

    // A seed of -1 disables the lock button, and any other seed enables it again. The lock is
    // still checked, so the redraw keeps 77.
    seed->setText(QStringLiteral("-1"));
    EXPECT_FALSE(lock->isEnabled());
    seed->setText(QStringLiteral("77"));
    EXPECT_TRUE(lock->isEnabled());
    QTest::mouseClick(redraw, Qt::LeftButton);
    EXPECT_EQ(seed->text(), QStringLiteral("77"));
    dialog->grab().save(QString::fromStdString(test::artifact("patina-dialog.png")));
}

TEST_F(BackgroundDlgTest, OutOfRangeNumbersAreRefusedWithAMessage) {
    const auto dialog = makeDialog();
    QTest::mouseClick(control<QPushButton>(*dialog, 1000), Qt::LeftButton);
    const QImage before = dialog->PreviewPicture();
    const struct {
        int id;
        const char* text;
    } cases[] = {{1032, "40000"}, {1032, "-2"}, {1032, "abc"}, {1055, "101"}, {1056, "-1"}};
    for (const auto& c : cases) {
        auto* edit = control<QLineEdit>(*dialog, c.id);
        const QString good = edit->text();
        edit->setText(QString::fromLatin1(c.text));
        QString message;
        // The answer is set up before the click because the message box is modal and would
        // otherwise block the click.
        answerModal<QMessageBox>([&](QMessageBox& box) {
            message = box.text();
            box.accept();
        });
        QTest::mouseClick(control<QPushButton>(*dialog, 1000), Qt::LeftButton);
        EXPECT_TRUE(message.startsWith(QString::fromUtf8("Zadejte celé číslo od"))) << c.text;
        EXPECT_EQ(dialog->PreviewPicture(), before) << "nothing redrawn for " << c.text;
        // The good text is restored so that the next case has only one bad field.
        edit->setText(good);
    }
}

TEST_F(BackgroundDlgTest, PresetsAreListedChosenAndReloaded) {
    const auto dialog = makeDialog();
    auto* list = control<QListWidget>(*dialog, 1018);
    EXPECT_EQ(list->count(), 0) << "an empty folder gives an empty list";

    // A preset of family 1 with a red ramp, saved through the dialog's own path.
    TextureSettings clouds;
    // The checks below show where these numbers land: family 1 and d[0] 90 from SetTexture, the
    // stones radio and check box 1061 from SetPattern, and zoom 5 and colour speed 400 from
    // SetColouring.
    SetTexture(clouds, 1, 0, 90, 0.97, 0, 0);
    SetPattern(clouds, 2, true, 8, 4);
    SetColouring(clouds, 3, 5, 400, 2);
    GradientRamp red;
    red.SetGradient(0x000080, 0x0000FF, 0, -1);
    ASSERT_TRUE(SavePreset(folder() + "/Mraky.ptn", clouds, red));
    ASSERT_TRUE(SavePreset(folder() + "/Jiné.ptn", TextureSettings{}, GradientRamp{}));
    // The files were written after the dialog was made, so the list has to be filled again. Items
    // are listed by file name without the .ptn extension.
    dialog->FillPresetList();
    ASSERT_EQ(list->count(), 2);

    const QImage before = dialog->PreviewPicture();
    list->setCurrentItem(list->findItems("Mraky", Qt::MatchExactly).front());
    EXPECT_EQ(dialog->Settings().family, 1u);
    EXPECT_EQ(dialog->Settings().d[0], 90);
    EXPECT_TRUE(control<QRadioButton>(*dialog, 1050)->isChecked()) << "stones";
    EXPECT_TRUE(control<QCheckBox>(*dialog, 1061)->isChecked());
    EXPECT_EQ(control<QSlider>(*dialog, 1025)->value(), 5);
    EXPECT_EQ(control<QSlider>(*dialog, 1021)->value(), 400);
    EXPECT_EQ(dialog->Gradient().Colours()[255], 0x0000FFu);
    EXPECT_NE(dialog->PreviewPicture(), before) << "the preset redraws the preview";
    const QImage chosen = dialog->PreviewPicture();

    // Space released over the list loads the preset again (the clock gives a new seed).
    control<QSlider>(*dialog, 1025)->setValue(2);
    list->setFocus();
    // Releasing Space reloads the chosen preset, so the zoom of 2 set just before goes back to the
    // preset's 5.
    QTest::keyRelease(list, Qt::Key_Space);
    EXPECT_EQ(control<QSlider>(*dialog, 1025)->value(), 5);

    // A file that disappeared loads nothing and says nothing.
    QFile::remove(folder() + "/Jiné.ptn");
    list->setCurrentItem(list->findItems(QString::fromUtf8("Jiné"), Qt::MatchExactly).front());
    // The family stays at 1 from Mraky, so the missing file changed no settings.
    EXPECT_EQ(dialog->Settings().family, 1u);

    // Saving a preset refills the list.
    ASSERT_TRUE(dialog->SavePresetTo(folder() + "/Nový.ptn"));
    // The count is still 2: Jiné was removed and Nový was added, leaving Mraky and Nový.
    EXPECT_EQ(list->count(), 2);
    EXPECT_FALSE(list->findItems(QString::fromUtf8("Nový"), Qt::MatchExactly).isEmpty());
    (void)chosen;
}

TEST_F(BackgroundDlgTest, TheAdvancedPartOpensAndCloses) {
    const auto dialog = makeDialog();
    auto* button = control<QPushButton>(*dialog, 1066);
    auto* advanced = control<QWidget>(*dialog, 1003);
    const int narrow = dialog->width();
    EXPECT_FALSE(advanced->isVisible());
    EXPECT_EQ(button->text(), QString::fromUtf8("&Rozšířené >>"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(advanced->isVisible());
    EXPECT_EQ(button->text(), QString::fromUtf8("&Rozšířené <<"));
    // This lower bound allows for only half the difference between the wide and narrow widths, so
    // it does not depend on the exact window frame.
    EXPECT_GE(dialog->width(),
              narrow + (CBackgroundDlg::kWideWidth - CBackgroundDlg::kNarrowWidth) / 2);
    dialog->grab().save(QString::fromStdString(test::artifact("patina-dialog-advanced.png")));
    control<QCheckBox>(*dialog, 1020)->click();
    EXPECT_FALSE(advanced->isVisible()) << "Check1 toggles it too";
    EXPECT_EQ(button->text(), QString::fromUtf8("&Rozšířené >>"));
    // Closing the advanced part must bring the width back exactly.
    EXPECT_EQ(dialog->width(), narrow);
}

TEST_F(BackgroundDlgTest, SavesThePreviewAsABitmapOrNamesTheFailingStep) {
    const auto dialog = makeDialog();
    QTest::mouseClick(control<QPushButton>(*dialog, 1000), Qt::LeftButton);
    const QString path = folder() + "/preview.bmp";
    ASSERT_TRUE(dialog->SaveBitmapTo(path));
    const QImage saved(path);
    // Both images are converted to RGB32 so that a different pixel format from the BMP loader does
    // not count as a difference.
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32),
              dialog->PreviewPicture().convertToFormat(QImage::Format_RGB32));

    QString message;
    answerModal<QMessageBox>([&](QMessageBox& box) {
        message = box.text();
        box.accept();
    });
    EXPECT_FALSE(dialog->SaveBitmapTo("/nonexistent/folder/x.bmp"));
    // When saving fails, the message names the step that failed, here CreateFile for a folder that
    // does not exist.
    EXPECT_EQ(message, "CreateFile");
}

// Types the name into the file dialog and confirms it, as a user does: a name chosen with
// selectFile() is dropped when the dialog's folder finishes loading after it.
void typeFileName(QFileDialog& files, const QString& path) {
    auto* name = files.findChild<QLineEdit*>("fileNameEdit");
    // Without the name field, the dialog is rejected so the modal loop ends instead of hanging the
    // test.
    if (!name) {
        ADD_FAILURE() << "no name field";
        files.reject();
        return;
    }
    name->setText(path);
    // Return confirms the name the same way a user would.
    QTest::keyClick(name, Qt::Key_Return);
}

TEST_F(BackgroundDlgTest, TheSaveButtonsAskForFilesWithTheirExtensions) {
    const auto dialog = makeDialog();
    QTest::mouseClick(control<QPushButton>(*dialog, 1000), Qt::LeftButton);
    QString startFolder;
    answerModal<QFileDialog>([&](QFileDialog& files) {
        startFolder = files.directory().absolutePath();
        // The name is typed without an extension. The dialog has to add .ptn here and .bmp for the
        // picture below.
        typeFileName(files, folder() + "/Moje");
    });
    QTest::mouseClick(control<QPushButton>(*dialog, 1019), Qt::LeftButton);
    EXPECT_EQ(startFolder, QDir(folder()).absolutePath()) << "presets start in their folder";
    EXPECT_TRUE(QFile::exists(folder() + "/Moje.ptn"));
    // The folder was empty, so the new preset is the only item in the list.
    EXPECT_EQ(control<QListWidget>(*dialog, 1018)->count(), 1);

    answerModal<QFileDialog>(
        [&](QFileDialog& files) { typeFileName(files, folder() + "/picture"); });
    QTest::mouseClick(control<QPushButton>(*dialog, 1013), Qt::LeftButton);
    EXPECT_FALSE(QImage(folder() + "/picture.bmp").isNull());
}

TEST_F(BackgroundDlgTest, TheFrameRepeatsThePreview) {
    const auto dialog = makeDialog();
    QTest::mouseClick(control<QPushButton>(*dialog, 1000), Qt::LeftButton);
    // BuildResult is given the preview's size of 256 by 256. The result is freed with
    // FreePluginResult at the end.
    PluginResult* result = dialog->BuildResult(256, 256, nullptr);
    ASSERT_NE(result, nullptr);
    const PluginFrame& frame = result->frames[0];
    const QImage preview = dialog->PreviewPicture();
    const auto* bits = static_cast<const std::uint8_t*>(frame.image.bmBits);
    int differing = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Each row starts at a multiple of bmWidthBytes and holds 3 bytes per pixel in blue,
            // green, red order. For example, pixel (2, 1) starts at bits + bmWidthBytes + 6, and
            // p[2] is its red byte.
            const std::uint8_t* p = bits + y * frame.image.bmWidthBytes + 3 * x;
            differing += qRgb(p[2], p[1], p[0]) != preview.pixel(x, y);
        }
    EXPECT_EQ(differing, 0);
    FreePluginResult(result);
}

// The gradient control driven with the mouse.
class GradientCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // At 256 pixels wide, a ramp position of 0 to 255 maps almost one pixel per step, which is
        // what the position formulas below rely on.
        ctrl_.resize(256, 24);
        ctrl_.show();
    }
    QPoint at(int position) const { return ctrl_.MarkerCentre(position); }

    CGradientCtrl ctrl_;
};

TEST_F(GradientCtrlTest, DragsAnInnerMarkerAndIgnoresADragBackToItsStart) {
    // This ramp has one inner marker, Markers()[1], which the drag below picks up at position 127.
    ctrl_.SetGradient(0x000000, 0xFFFFFF, 0x0000FF, 0.5f);
    QSignalSpy changed(&ctrl_, &CGradientCtrl::changed);
    const QPoint start = at(127);
    QTest::mousePress(&ctrl_, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(&ctrl_, start + QPoint(40, 0));
    QTest::mouseRelease(&ctrl_, Qt::LeftButton, Qt::NoModifier, start + QPoint(40, 0));
    EXPECT_EQ(changed.count(), 1);
    // A pixel x becomes position x * 255 / 256. For example, a centre at 127 dragged to 167 gives
    // 167 * 255 / 256 = 166.
    EXPECT_EQ(ctrl_.Ramp().Markers()[1].position, (start.x() + 40) * 255 / 256);

    const QPoint now = at(ctrl_.Ramp().Markers()[1].position);
    QTest::mousePress(&ctrl_, Qt::LeftButton, Qt::NoModifier, now);
    QTest::mouseMove(&ctrl_, now + QPoint(-30, 0));
    // The release lands where the press began, even though the mouse moved in between, so no
    // changed signal is sent.
    QTest::mouseRelease(&ctrl_, Qt::LeftButton, Qt::NoModifier, now);
    EXPECT_EQ(changed.count(), 1) << "a drag that ends where it began does not notify";

    // The ends cannot be dragged, and a drag stops at its neighbours' squares.
    QTest::mousePress(&ctrl_, Qt::LeftButton, Qt::NoModifier, at(0));
    QTest::mouseRelease(&ctrl_, Qt::LeftButton, Qt::NoModifier, at(0) + QPoint(50, 0));
    EXPECT_EQ(ctrl_.Ramp().Markers()[0].position, 0);
    QTest::mousePress(&ctrl_, Qt::LeftButton, Qt::NoModifier, now);
    // Releasing far to the right clamps the inner marker to half a marker square before the right
    // edge. The drag stops at the end marker's square and never passes it.
    QTest::mouseRelease(&ctrl_, Qt::LeftButton, Qt::NoModifier, QPoint(400, 10));
    EXPECT_EQ(ctrl_.Ramp().Markers()[1].position,
              (256 - CGradientCtrl::kMarkerSize / 2) * 255 / 256);
}

TEST_F(GradientCtrlTest, DoubleClicksAddAndRecolourRightClicksDelete) {
    QSignalSpy changed(&ctrl_, &CGradientCtrl::changed);
    QStringList customs;
    answerModal<QColorDialog>([&](QColorDialog& dialog) {
        for (int i = 0; i < 16; ++i)
            customs << QColorDialog::customColor(i).name();
        dialog.setCurrentColor(QColor(0, 0, 255));
        dialog.accept();
    });
    // Double-clicking where no marker is adds one at 100 * 255 / 256 = 99. The colour picked,
    // QColor(0, 0, 255), is stored as 0xFF0000, with blue in the high byte.
    QTest::mouseDClick(&ctrl_, Qt::LeftButton, Qt::NoModifier, QPoint(100, 12));
    ASSERT_EQ(ctrl_.Ramp().Markers().size(), 3u);
    EXPECT_EQ(ctrl_.Ramp().Markers()[1], (GradientMarker{100 * 255 / 256, 0xFF0000}));
    EXPECT_EQ(changed.count(), 1);
    // 9876177 is 0x96B2D1: red 0xD1, green 0xB2, blue 0x96.
    EXPECT_EQ(customs.value(0), "#d1b296");

    answerModal<QColorDialog>([](QColorDialog& dialog) {
        dialog.setCurrentColor(QColor(0, 255, 0));
        dialog.accept();
    });
    // A double-click on an existing marker recolours it instead of adding a new one. QColor(0,
    // 255, 0) becomes 0x00FF00.
    QTest::mouseDClick(&ctrl_, Qt::LeftButton, Qt::NoModifier, at(255));
    EXPECT_EQ(ctrl_.Ramp().Markers()[2].colour, 0x00FF00u) << "the end marker is recoloured";
    EXPECT_EQ(changed.count(), 2);

    answerModal<QColorDialog>([](QColorDialog& dialog) { dialog.reject(); });
    QTest::mouseDClick(&ctrl_, Qt::LeftButton, Qt::NoModifier, QPoint(200, 12));
    EXPECT_EQ(ctrl_.Ramp().Markers().size(), 3u) << "cancelled";
    EXPECT_EQ(changed.count(), 2);

    QTest::mouseClick(&ctrl_, Qt::RightButton, Qt::NoModifier, at(0));
    EXPECT_EQ(ctrl_.Ramp().Markers().size(), 3u) << "the ends stay";
    // A right-click on an inner marker removes it, and the changed count rises to 3.
    QTest::mouseClick(&ctrl_, Qt::RightButton, Qt::NoModifier,
                      at(ctrl_.Ramp().Markers()[1].position));
    EXPECT_EQ(ctrl_.Ramp().Markers().size(), 2u);
    EXPECT_EQ(changed.count(), 3);
    ctrl_.grab().save(QString::fromStdString(test::artifact("patina-gradient.png")));
}

// The custom colours the user sets in one dialog are offered by the control's next one, even
// after another dialog of the program changed Qt's shared set; a new control starts anew.
TEST_F(GradientCtrlTest, KeepsTheUsersCustomColoursForItsNextDialogs) {
    const auto customsOf = [] {
        QStringList customs;
        for (int i = 0; i < 16; ++i)
            customs << QColorDialog::customColor(i).name();
        return customs;
    };
    answerModal<QColorDialog>([](QColorDialog& dialog) {
        // Changing a custom colour counts even when the dialog is cancelled. QColor(0x12, 0x34,
        // 0x56) is kept as 0x563412, in the same byte order as marker colours.
        QColorDialog::setCustomColor(3, QColor(0x12, 0x34, 0x56));
        dialog.reject();
    });
    QTest::mouseDClick(&ctrl_, Qt::LeftButton, Qt::NoModifier, QPoint(100, 12));
    EXPECT_EQ(ctrl_.CustomColours()[3], 0x563412u) << "kept from a cancelled dialog";
    EXPECT_EQ(ctrl_.CustomColours()[0], CGradientCtrl::kCustomColours[0]);

    // The shared slot is overwritten here, so the next dialog's #123456 shows that the control put
    // back its own set.
    QColorDialog::setCustomColor(3, QColor(Qt::white)); // another dialog of the program
    QStringList second;
    answerModal<QColorDialog>([&](QColorDialog& dialog) {
        second = customsOf();
        QColorDialog::setCustomColor(15, QColor(0xAB, 0xCD, 0xEF));
        dialog.setCurrentColor(QColor(0, 0, 255));
        dialog.accept();
    });
    QTest::mouseDClick(&ctrl_, Qt::LeftButton, Qt::NoModifier, QPoint(100, 12));
    EXPECT_EQ(second.value(3), "#123456");
    EXPECT_EQ(second.value(0), "#d1b296");
    QStringList third;
    answerModal<QColorDialog>([&](QColorDialog& dialog) {
        third = customsOf();
        dialog.reject();
    });
    // The third dialog is reached through the recolouring path and still offers slot 15, which was
    // set in the second dialog.
    QTest::mouseDClick(&ctrl_, Qt::LeftButton, Qt::NoModifier, at(0));
    EXPECT_EQ(third.value(3), "#123456");
    EXPECT_EQ(third.value(15), "#abcdef");

    CGradientCtrl fresh;
    // A new control starts from kCustomColours, so the kept colours belong to each control and are
    // not shared between them.
    EXPECT_EQ(fresh.CustomColours(), CGradientCtrl::kCustomColours);
}

TEST_F(GradientCtrlTest, SerializeRoundTripsAndRefusesDamagedMarkers) {
    GradientRamp ramp;
    ramp.SetGradient(0x102030, 0x405060, 0, -1);
    // The inner marker makes three markers, so the stream carries more than the two ends.
    ramp.InsertMarker(76, 0x708090);
    ctrl_.SetRamp(ramp);
    LittleEndianWriter out;
    ctrl_.Serialize(out);
    CGradientCtrl other;
    LittleEndianReader in(out.data());
    ASSERT_TRUE(other.Serialize(in));
    EXPECT_EQ(other.Ramp().Markers(), ctrl_.Ramp().Markers());
    EXPECT_EQ(other.Colours(), ctrl_.Colours());

    const std::vector<std::uint8_t> damaged(out.data().begin(), out.data().end() - 2);
    LittleEndianReader cut(damaged);
    // With the last two bytes cut off, the read fails. other still holds the markers from its
    // first read, so a failed read leaves the ramp unchanged.
    EXPECT_FALSE(other.Serialize(cut));
    EXPECT_EQ(other.Ramp().Markers(), ctrl_.Ramp().Markers());
}

TEST_F(GradientCtrlTest, ASixtyFifthMarkerOpensNoDialog) {
    GradientRamp full;
    // The inner markers sit at positions 4, 7, and so on up to 187. With the two ends, the ramp
    // then holds the 64 markers the size check below expects.
    for (int i = 0; i < kMaxMarkers - 2; ++i)
        full.InsertMarker(4 + i * 3, 0x808080);
    ctrl_.SetRamp(full);
    bool dialogShown = false;
    QTimer watch;
    // A modal dialog would block the double-click inside its own event loop. This timer fires in
    // that loop and rejects any dialog, so a wrongly opened dialog is recorded instead of hanging
    // the test.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialogShown = true;
            dialog->reject();
        }
    });
    watch.start(10);
    QSignalSpy changed(&ctrl_, &CGradientCtrl::changed);
    // x 250 lies past the last inner marker at 187, so without the limit this double-click would
    // add a marker.
    QTest::mouseDClick(&ctrl_, Qt::LeftButton, Qt::NoModifier, QPoint(250, 2));
    // The 50 ms wait gives the 10 ms timer several chances to see a dialog.
    QTest::qWait(50);
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(ctrl_.Ramp().Markers().size(), 64u);
}

} // namespace
} // namespace kfm::patina
