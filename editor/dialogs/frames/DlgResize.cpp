/*
 * Runs the resize dialog for one frame. Width and height fields are tied through a
 * ProportionalSize helper to a picture and a keep-proportions checkbox, using the frame's aspect
 * ratio. Antialiasing applies only to vector frames and the four interpolation choices only to
 * other frames. The chosen options persist in the dialog's settings section. On OK,
 * FrameResizeCopy builds a new frame into result_; if it yields nothing, a message is shown and
 * the dialog stays open.
 */
#include "DlgResize.h"

#include "FrameDialogRules.h"
#include "FrameResize.h"
#include "Kfm5ResourceIds.h"
#include "ProportionalSize.h"
#include "ResourceAccess.h"
#include "SmallControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kfm::dialogs {

CDlgResize::CDlgResize(QWidget* parent, const CObjFrame& frame)
    : ResourceDialog(parent, kfm5res::IDD_RESIZE, kfm::ui::GetResourceHandle(), "Dlgs\\Resize"),
      frame_(frame) {
    width_ = AddNumberField(kit(), kWidth, kWidthSpin, kMinSide, kMaxSide, 4);
    height_ = AddNumberField(kit(), kHeight, kHeightSpin, kMinSide, kMaxSide, 4);
    proportions_ = AddCheck(kit(), kProportions);
    antialias_ = AddCheck(kit(), kAntialias);
    auto* picture = kit().add(kPicture, ProportionsPicture(this));
    interpolation_ = new QButtonGroup(this);
    auto* resampling = new QGroupBox(kit().text(kfm5res::IDS_LABEL_INTERPOLATION), this);
    auto* resamplingRows = new QVBoxLayout(resampling);
    int index = 0;
    // Button ids 0 to 3 follow this order, so the stored Interpolation value and checkedId map
    // straight onto the resize call.
    for (const int id : {kNearest, kLinear, kCubic, kArea}) {
        QRadioButton* radio = AddRadio(kit(), id);
        interpolation_->addButton(radio, index++);
        resamplingRows->addWidget(radio);
    }

    auto* fields = new QFormLayout;
    fields->addRow(AddLabel(kit(), kfm5res::IDS_LABEL_WIDTH, width_.edit), width_.row);
    fields->addRow(AddLabel(kit(), kfm5res::IDS_LABEL_HEIGHT, height_.edit), height_.row);
    auto* rows = new QVBoxLayout(this);
    rows->addLayout(fields);
    rows->addWidget(picture);
    rows->addWidget(proportions_);
    rows->addWidget(antialias_);
    rows->addWidget(resampling);
    AddOkCancel(*this, rows);

    const bool vector = frame_.hasVector != 0;
    // A vector frame keeps its drawing's proportions; a damaged record with an empty size takes
    // the frame's own.
    const double ratio = vector ? AspectRatio(frame_.vector->width, frame_.vector->height,
                                              frame_.width, frame_.height)
                                : AspectRatio(frame_.width, frame_.height, 1, 1);
    proportions_->setChecked(kit().readInt("Proportions", 1, 0, 1) != 0);
    antialias_->setChecked(kit().readInt("Antialising", 1, 0, 1) != 0);
    const int chosen = kit().readInt("Interpolation", 0, 0, 3);
    // button() returns null for an id with no button, so an unknown value leaves every radio
    // unchecked.
    if (QAbstractButton* radio = interpolation_->button(chosen))
        radio->setChecked(true);
    // Sides outside kMinSide..kMaxSide are clamped for display, so a frame that is too large opens
    // at the largest side allowed.
    width_.Show(std::clamp(frame_.width, kMinSide, kMaxSide));
    height_.Show(std::clamp(frame_.height, kMinSide, kMaxSide));
    // Built after both fields show their starting values, so the helper starts from the frame's
    // own size.
    size_ = new ProportionalSize(this, width_, height_, proportions_, picture, ratio);
    size_->ShowPicture();
    size_->FollowWidth();
    // Vector frames use only antialiasing and raster frames use only interpolation; the other
    // group is disabled.
    antialias_->setEnabled(vector);
    resampling->setEnabled(!vector);
    for (QAbstractButton* radio : interpolation_->buttons())
        radio->setEnabled(!vector);
}

CDlgResize::~CDlgResize() = default;

void CDlgResize::accept() {
    // The options are written before the resize is tried, so they are kept even if it fails.
    kit().writeInt("Proportions", proportions_->isChecked());
    kit().writeInt("Antialising", antialias_->isChecked());
    // checkedId is -1 when no radio is checked; that case falls back to 0, the first choice.
    kit().writeInt("Interpolation", std::max(interpolation_->checkedId(), 0));
    auto made = std::make_unique<CObjFrame>();
    if (!kfm::model::FrameResizeCopy(frame_, width_.Value(), height_.Value(),
                                     std::max(interpolation_->checkedId(), 0),
                                     antialias_->isChecked(), *made)) {
        // result_ stays empty and the dialog stays open, so the user can change the size.
        message_(this, kit().text(kfm5res::IDS_EMPTY_RESULT));
        return;
    }
    result_ = std::move(made);
    ResourceDialog::accept();
}

} // namespace kfm::dialogs
