// The Photo CD resolution dialog in its window, opened by the library's load of a pack that
// offers several resolutions: the user's choice of a resolution and depth reaches the loaded
// picture, Cancel keeps the default size, and loads on other threads never show it.

#include "PhotoCdResolutionDialog.h"

#include "Bitra5.h"
#include "Bitra5ResourceIds.h"
#include "PhotoCdPacks.h"
#include "TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

namespace res = bitra5res;
namespace pcd = kfm::photocd;
using kpx::dialogs::PhotoCdResolutionDialog;
using kpx::dialogs::PhotoCdResolutionHost;

// The program's widget application is registered by the effect dialogs' tests beside these.

template <class W> W* controlOf(QWidget* dialog, res::Id id) {
    return dialog->findChild<W*>(QStringLiteral("id%1").arg(id));
}

// A click on a radio button's indicator: its label takes clicks only over its text.
void clickRadio(QWidget* dialog, res::Id id) {
    auto* radio = controlOf<QRadioButton>(dialog, id);
    ASSERT_NE(radio, nullptr);
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
}

void saveDialogPicture(QWidget* widget, const char* name) {
    const QString folder = QStringLiteral(KFM_TEST_ARTIFACTS_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(widget->grab().save(folder + "/" + name + ".png"));
}

// A pack of a flat grey Base with a 4Base component, so it offers 192 x 128 to 1536 x 1024;
// the attributes' low bits turn it.
std::vector<std::uint8_t> packWithFourBase(std::uint8_t attributes = 0x04) {
    const std::vector<int> residuals = {0, 1, -1};
    const auto codes = kfm::test::residualCodes(residuals);
    const kfm::test::ResidualLayer fourBase{
        {codes, codes, codes},
        [](int plane, int row) { return plane == 0 && row < 4; },
        [](int, int x, int) { return x % 3 - 1; }};
    return kfm::test::makePhotoCdPackWithResiduals(
        attributes,
        [](int, int, int) {
            return kfm::test::YccSample{100, 156, 137};
        },
        fourBase, std::nullopt);
}

class PhotoCdResolutionWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kfm::test::writeFileBytes(path, packWithFourBase())); }

    // Loads the pack while `work` answers the dialog once it is open; the loaded picture.
    KpxHandle loadAnswering(const std::function<void(PhotoCdResolutionDialog&)>& work) {
        bool shown = false;
        // Owned here, so it never fires after the load when no dialog came up.
        QTimer answer;
        answer.setSingleShot(true);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog =
                qobject_cast<PhotoCdResolutionDialog*>(QApplication::activeModalWidget());
            shown = dialog != nullptr;
            if (dialog)
                work(*dialog);
        });
        answer.start(0);
        const KpxHandle image = KPXLoadImage(nullptr, path.c_str(), nullptr);
        EXPECT_TRUE(shown);
        return image;
    }

    kfm::test::TempDir dir;
    const std::string path = dir.file("four-base.pcd");
    const PhotoCdResolutionHost host;
};

TEST_F(PhotoCdResolutionWindow, TheChosenResolutionAndDepthAreLoaded) {
    struct Case {
        const char* name;
        int entry;
        res::Id depthButton;
        int width;
        int bits;
        const char* memory;
    } const cases[] = {
        {"pcd-resolution-4base", 3, res::IDC_PCD_DEPTH_24, 1536, 24,
         "Memory needed: 4 718 592 bytes"},
        {"pcd-resolution-grey", 0, res::IDC_PCD_DEPTH_GREY, 192, 8, "Memory needed: 24 576 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KpxHandle image = loadAnswering([&](PhotoCdResolutionDialog& dialog) {
            auto* sizes = controlOf<QComboBox>(&dialog, res::IDC_PCD_SIZES);
            ASSERT_NE(sizes, nullptr);
            EXPECT_FALSE(sizes->isEnabled());
            ASSERT_EQ(sizes->count(), 4);
            EXPECT_EQ(sizes->itemText(3), "1536 x 1024 pixels");
            EXPECT_EQ(controlOf<QLabel>(&dialog, res::IDC_PCD_MEMORY)->text(),
                      "Memory needed: 1 179 648 bytes");
            clickRadio(&dialog, res::IDC_PCD_CHOOSE);
            EXPECT_TRUE(sizes->isEnabled());
            sizes->setCurrentIndex(c.entry);
            clickRadio(&dialog, c.depthButton);
            EXPECT_EQ(controlOf<QLabel>(&dialog, res::IDC_PCD_MEMORY)->text(), c.memory);
            saveDialogPicture(&dialog, c.name);
            QTest::mouseClick(controlOf<QPushButton>(&dialog, IDOK), Qt::LeftButton);
        });
        ASSERT_NE(image, 0);
        EXPECT_EQ(KPXWidth(image), c.width);
        EXPECT_EQ(KPXHeight(image), c.width * 2 / 3);
        EXPECT_EQ(KPXbpp(image), c.bits);
        KPXDeleteImage(image);
    }
}

// The default choice shows the language library's text 8169 with the default size, turned for an
// upright picture.
TEST_F(PhotoCdResolutionWindow, TheDefaultChoiceNamesTheDefaultSize) {
    struct Case {
        const char* name;
        std::uint8_t attributes;
        const char* text;
    } const cases[] = {
        {"pcd-default-landscape", 0x04, "Default size (768 x 512 pixels)"},
        {"pcd-default-upright", 0x05, "Default size (512 x 768 pixels)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(kfm::test::writeFileBytes(path, packWithFourBase(c.attributes)));
        const KpxHandle image = loadAnswering([&](PhotoCdResolutionDialog& dialog) {
            EXPECT_EQ(dialog.kit().text(8169), "Default size (%d x %d pixels)");
            auto* byDefault = controlOf<QRadioButton>(&dialog, res::IDC_PCD_DEFAULT);
            ASSERT_NE(byDefault, nullptr);
            EXPECT_EQ(byDefault->text(), c.text);
            EXPECT_TRUE(byDefault->isChecked());
            saveDialogPicture(&dialog, c.name);
            QTest::mouseClick(controlOf<QPushButton>(&dialog, IDCANCEL), Qt::LeftButton);
        });
        KPXDeleteImage(image);
    }
}

TEST_F(PhotoCdResolutionWindow, CancelLoadsTheDefaultSize) {
    const KpxHandle image = loadAnswering([](PhotoCdResolutionDialog& dialog) {
        clickRadio(&dialog, res::IDC_PCD_CHOOSE);
        controlOf<QComboBox>(&dialog, res::IDC_PCD_SIZES)->setCurrentIndex(3);
        QTest::mouseClick(controlOf<QPushButton>(&dialog, IDCANCEL), Qt::LeftButton);
    });
    ASSERT_NE(image, 0);
    EXPECT_EQ(KPXWidth(image), 768);
    EXPECT_EQ(KPXHeight(image), 512);
    EXPECT_EQ(KPXbpp(image), 24);
    KPXDeleteImage(image);
}

// A preview loading on its own thread gets the default size without a window.
TEST_F(PhotoCdResolutionWindow, LoadsOnOtherThreadsShowNoDialog) {
    KpxHandle image = 0;
    std::thread loader([&] { image = KPXLoadImage(nullptr, path.c_str(), nullptr); });
    loader.join();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_NE(image, 0);
    EXPECT_EQ(KPXWidth(image), 768);
    KPXDeleteImage(image);
}

} // namespace
