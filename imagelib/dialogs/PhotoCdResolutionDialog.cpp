/*
 * Shows the state of a Photo CD resolution choice and forwards every click to it. The upper pair
 * of radio buttons switches between the default size and choosing. The size list and the three
 * depth buttons feed the choice, and after each change the memory label is refreshed from
 * choice_.memoryText(). Each control's start state is set before its signal is connected, so
 * building the window sends nothing to the choice. PhotoCdResolutionHost registers itself with the
 * Photo CD code for its lifetime and runs this window modally when asked.
 */
#include "PhotoCdResolutionDialog.h"

#include "Bitra5.h"
#include "Bitra5ResourceIds.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>

namespace kpx::dialogs {

namespace res = bitra5res;
namespace pcd = kfm::photocd;

namespace {

// Ties one depth radio's control id and text id to the depth value given to the choice when that
// radio is checked.
struct DepthButton {
    res::Id control;
    res::Id text;
    int depth;
};

constexpr DepthButton kDepthButtons[] = {
    {res::IDC_PCD_DEPTH_24, res::IDS_PCD_DEPTH_24, pcd::kDepthColour24},
    {res::IDC_PCD_DEPTH_8, res::IDS_PCD_DEPTH_8, pcd::kDepthColour8},
    {res::IDC_PCD_DEPTH_GREY, res::IDS_PCD_DEPTH_GREY, pcd::kDepthGrey8},
};

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.c_str());
}

} // namespace

PhotoCdResolutionDialog::PhotoCdResolutionDialog(QWidget* owner, pcd::ResolutionDialog& choice)
    : ResourceDialog(owner, res::IDD_PCD_RESOLUTION, KpxGetResourceInstance()), choice_(choice) {
    kfm::ui::UseDialogStyle();
    buildControls();
    enableChoosing(false);
    // memory_ only exists once buildControls has run, so this call must stay after it;
    // enableChoosing(false) matches the default button that starts checked.
    showMemory();
}

void PhotoCdResolutionDialog::buildControls() {
    auto* column = new QVBoxLayout(this);
    auto* modes = new QButtonGroup(this);
    auto* byDefault = kit().add(static_cast<int>(res::IDC_PCD_DEFAULT),
                                new QRadioButton(fromUtf8(choice_.defaultText())));
    auto* choosing = kit().add(static_cast<int>(res::IDC_PCD_CHOOSE),
                               new QRadioButton(kit().text(res::IDS_PCD_CHOOSE)));
    modes->addButton(byDefault);
    modes->addButton(choosing);
    byDefault->setChecked(true);
    column->addWidget(byDefault);
    column->addWidget(choosing);
    // One handler serves both modes: the group unchecks choosing when the default is checked, and
    // toggled then fires with false.
    connect(choosing, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            choice_.chooseResolution();
        else
            choice_.chooseDefault();
        enableChoosing(on);
        showMemory();
    });

    auto* sizes = kit().add(static_cast<int>(res::IDC_PCD_SIZES), new QComboBox);
    for (const std::string& entry : choice_.entries())
        sizes->addItem(fromUtf8(entry));
    sizes->setCurrentIndex(choice_.selectedEntry());
    // The index is set before this connection, so filling the list does not reach selectEntry.
    connect(sizes, &QComboBox::currentIndexChanged, this, [this](int position) {
        choice_.selectEntry(position);
        showMemory();
    });
    column->addWidget(sizes);

    auto* colours = new QGroupBox(kit().text(res::IDS_PCD_COLOURS));
    auto* inside = new QVBoxLayout(colours);
    for (const DepthButton& button : kDepthButtons) {
        auto* radio =
            kit().add(static_cast<int>(button.control), new QRadioButton(kit().text(button.text)));
        radio->setChecked(button.depth == choice_.depth());
        inside->addWidget(radio);
        const int depth = button.depth;
        // Checking one depth unchecks its sibling radios, which also emit toggled; only the newly
        // checked one sets the depth.
        connect(radio, &QRadioButton::toggled, this, [this, depth](bool on) {
            if (!on)
                return;
            choice_.setDepth(depth);
            showMemory();
        });
    }
    column->addWidget(colours);

    memory_ = kit().add(static_cast<int>(res::IDC_PCD_MEMORY), new QLabel);
    column->addWidget(memory_);

    kfm::ui::AddOkCancel(*this, column, kit().text(res::IDS_EFFECT_OK),
                         kit().text(res::IDS_EFFECT_CANCEL));
}

// The size list and the depths only count while the user chooses a resolution.
void PhotoCdResolutionDialog::enableChoosing(bool choosing) {
    // Controls the kit does not find are skipped.
    for (const res::Id id :
         {res::IDC_PCD_SIZES, res::IDC_PCD_DEPTH_24, res::IDC_PCD_DEPTH_8, res::IDC_PCD_DEPTH_GREY})
        if (QWidget* control = kit().control(static_cast<int>(id)))
            control->setEnabled(choosing);
}

void PhotoCdResolutionDialog::showMemory() {
    memory_->setText(fromUtf8(choice_.memoryText()));
}

PhotoCdResolutionHost::PhotoCdResolutionHost() {
    pcd::setResolutionDialogHost(this);
}

PhotoCdResolutionHost::~PhotoCdResolutionHost() {
    pcd::setResolutionDialogHost(nullptr);
}

int PhotoCdResolutionHost::run(HWND, pcd::ResolutionDialog& dialog) {
    const auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application || QThread::currentThread() != application->thread())
        return IDCANCEL;
    // The owner handle goes unused; the active window, if there is one, parents the modal window,
    // and only Accepted maps to IDOK.
    PhotoCdResolutionDialog window(QApplication::activeWindow(), dialog);
    return window.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

} // namespace kpx::dialogs
