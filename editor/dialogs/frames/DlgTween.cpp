/*
 * Builds the tween dialog and turns its answers into a request for TweenFrames. It has fields for
 * the first and second frame, the number of new frames and their delay, a choice of pictures to
 * tween, two check boxes and three placement radios. The constructor lays these out, clamps the
 * given frame numbers into the animation's range and loads the remembered settings. OK sends
 * Request() to TweenFrames, then either closes the dialog or shows a message and stays open.
 * done() saves the settings once, however the dialog closes.
 */
#include "DlgTween.h"

#include "AnimationData.h"
#include "FrameRoom.h"
#include "Kfm5ResourceIds.h"
#include "ProgramState.h"
#include "ResourceAccess.h"
#include "ShellServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace kfm::dialogs {

using kfm::model::TweenOutcome;
using kfm::model::TweenPlacement;

namespace {

constexpr int kMaxNewFrames = 999;
constexpr int kMaxDelay = 32000;

int realFrameCount() {
    // With no animation loaded, or a frame count of 0, this returns 1, so the frame fields still
    // get the valid range 1..1.
    return g_pAnimationData ? std::max(g_pAnimationData->RealFrameCount(), 1) : 1;
}

} // namespace

CDlgTween::CDlgTween(QWidget* parent, int first, int second)
    : ResourceDialog(parent, kfm5res::IDD_TWEEN, kfm::ui::GetResourceHandle(), "Dlgs\\Tween") {
    const int frames = realFrameCount();
    // The frame fields take every frame number the animation has.
    const int frameDigits = std::max(3, static_cast<int>(std::to_string(frames).size()));
    first_ = AddNumberField(kit(), kFirst, kFirstSpin, 1, frames, frameDigits);
    second_ = AddNumberField(kit(), kSecond, kSecondSpin, 1, frames, frameDigits);
    count_ = AddNumberField(kit(), kCount, kCountSpin, 1, kMaxNewFrames, 3);
    delay_ = AddNumberField(kit(), kDelay, kDelaySpin, 0, kMaxDelay, 5);
    pictures_ = kit().add(kPictures, new QComboBox(this));
    for (const UINT text : {kfm5res::IDS_TWEEN_PICTURES_BOTH, kfm5res::IDS_TWEEN_PICTURES_FIRST,
                            kfm5res::IDS_TWEEN_PICTURES_SECOND})
        pictures_->addItem(kit().text(text));
    position_ = AddCheck(kit(), kPosition);
    transparency_ = AddCheck(kit(), kTransparency);
    insert_ = AddRadio(kit(), kInsert);
    updateBetween_ = AddRadio(kit(), kUpdateBetween);
    updateSelected_ = AddRadio(kit(), kUpdateSelected);

    auto* fields = new QFormLayout;
    fields->addRow(AddLabel(kit(), kfm5res::IDS_LABEL_TWEEN_FIRST, first_.edit), first_.row);
    fields->addRow(AddLabel(kit(), kfm5res::IDS_LABEL_TWEEN_SECOND, second_.edit), second_.row);
    fields->addRow(AddLabel(kit(), kfm5res::IDS_LABEL_TWEEN_COUNT, count_.edit), count_.row);
    fields->addRow(AddLabel(kit(), kfm5res::IDS_LABEL_TWEEN_DELAY, delay_.edit), delay_.row);
    fields->addRow(AddLabel(kit(), kfm5res::IDS_LABEL_TWEEN_PICTURES, pictures_), pictures_);
    auto* placement = new QGroupBox(this);
    auto* placementRows = new QVBoxLayout(placement);
    placementRows->addWidget(insert_);
    placementRows->addWidget(updateBetween_);
    placementRows->addWidget(updateSelected_);
    auto* rows = new QVBoxLayout(this);
    rows->addLayout(fields);
    rows->addWidget(transparency_);
    rows->addWidget(position_);
    rows->addWidget(placement);
    AddOkCancel(*this, rows);

    // The frame fields are one-based, because Request subtracts 1. Clamping turns 0 into 1, and
    // turns 250 into 100 in a 100-frame animation.
    first_.Show(std::clamp(first, 1, frames));
    second_.Show(std::clamp(second, 1, frames));
    // Settings are read before enableByTransparency, so the enabled states match the remembered
    // transparency check.
    readSettings();
    enableByTransparency();
    // This is connected after the initial setChecked calls, so the explicit call above sets the
    // first state.
    connect(transparency_, &QCheckBox::toggled, this, &CDlgTween::enableByTransparency);
}

void CDlgTween::readSettings() {
    // Each read uses the same limits the constructor gave the matching field, so a stored value
    // cannot fall outside the field's range.
    count_.Show(kit().readInt("NumFrames", 5, 1, kMaxNewFrames));
    delay_.Show(kit().readInt("Delay", 50, 0, kMaxDelay));
    pictures_->setCurrentIndex(kit().readInt("FramesToTween", 0, 0, 2));
    position_->setChecked(kit().readInt("Position", 0, 0, 1) != 0);
    transparency_->setChecked(kit().readInt("Transparency", 1, 0, 1) != 0);
    // Exactly one radio ends up checked. UpdateIntermedFrames wins over UpdateSelFrames, and
    // insert is the fallback. InsertFrames, which writeSettings stores, is not read here.
    if (kit().readInt("UpdateIntermedFrames", 0, 0, 1))
        updateBetween_->setChecked(true);
    else if (kit().readInt("UpdateSelFrames", 0, 0, 1))
        updateSelected_->setChecked(true);
    else
        insert_->setChecked(true);
}

void CDlgTween::writeSettings() const {
    kit().writeInt("NumFrames", count_.Value());
    kit().writeInt("Delay", delay_.Value());
    kit().writeInt("FramesToTween", pictures_->currentIndex());
    // The check states are stored as 0 or 1, which fits the 0..1 range readSettings asks for.
    kit().writeInt("Position", position_->isChecked());
    kit().writeInt("Transparency", transparency_->isChecked());
    kit().writeInt("InsertFrames", insert_->isChecked());
    kit().writeInt("UpdateIntermedFrames", updateBetween_->isChecked());
    kit().writeInt("UpdateSelFrames", updateSelected_->isChecked());
}

// Unchecking transparency disables both the position check and OK. accept also refuses to act in
// that state.
void CDlgTween::enableByTransparency() {
    const bool on = transparency_->isChecked();
    position_->setEnabled(on);
    if (QWidget* ok = kit().control(IDOK))
        ok->setEnabled(on);
}

TweenPlacement CDlgTween::placement() const {
    if (updateBetween_->isChecked())
        return TweenPlacement::UpdateBetween;
    if (updateSelected_->isChecked())
        return TweenPlacement::UpdateSelected;
    return TweenPlacement::InsertAfterFirst;
}

kfm::model::TweenRequest CDlgTween::Request() const {
    kfm::model::TweenRequest request;
    // The fields show one-based frame numbers and the request takes zero-based indices: field
    // value 1 becomes index 0.
    request.first = first_.Value() - 1;
    request.second = second_.Value() - 1;
    request.count = count_.Value();
    request.delay = delay_.Value();
    request.pictures =
        static_cast<kfm::model::TweenPictures>(std::max(pictures_->currentIndex(), 0));
    request.travel = position_->isChecked();
    request.placement = placement();
    request.background = g_Settings.animBkColor;
    return request;
}

// With no animation, or with transparency unchecked, the dialog stays open and nothing is tweened.
void CDlgTween::accept() {
    if (!g_pAnimationData || !transparency_->isChecked())
        return;
    // Only Done and Cancelled close the dialog. Every other outcome shows a message and leaves the
    // values open to change.
    switch (kfm::model::TweenFrames(g_pAnimationData->frames, Request())) {
    case TweenOutcome::Done:
        ResourceDialog::accept();
        return;
    case TweenOutcome::Cancelled:
        ResourceDialog::reject();
        return;
    case TweenOutcome::SecondNotAfterFirst:
        message_(this, kit().text(kfm5res::IDS_TWEEN_ORDER));
        return;
    case TweenOutcome::NothingBetween:
        message_(this, kit().text(kfm5res::IDS_TWEEN_NOTHING_BETWEEN));
        return;
    case TweenOutcome::NothingSelected:
        message_(this, kit().text(kfm5res::IDS_TWEEN_NOTHING_SELECTED));
        return;
    case TweenOutcome::NoRoom:
        // The message gets two grouped numbers: the images the request needs, worked out again
        // from a fresh Request(), and the room the program has for images.
        message_(
            this,
            QString::fromStdString(FormatText(
                kit().text(kfm5res::IDS_FRAMES_DO_NOT_FIT).toStdString(),
                {GroupedNumber(kfm::model::TweenImagesNeeded(g_pAnimationData->frames, Request())),
                 GroupedNumber(RoomForImages())})));
        return;
    case TweenOutcome::Failed:
        // Out of images halfway (the room was taken by another thread's work), or a picture
        // too large for memory.
        message_(this, kit().text(FreeImageCount() == 0 ? kfm5res::IDS_FRAMES_CREATION_UNDONE
                                                        : kfm5res::IDS_EMPTY_RESULT));
        return;
    }
}

void CDlgTween::done(int result) {
    // Both accept and reject end here. The flag makes sure the settings are written only once,
    // even if done is called again.
    if (!settingsWritten_) {
        writeSettings();
        settingsWritten_ = true;
    }
    ResourceDialog::done(result);
}

} // namespace kfm::dialogs
