/*
 * Registers the frame commands and handles the two that work straight on the current frame:
 * mirroring and the palette change. The palette change lets its dialog edit a copy of the current
 * frame, checks that every frame to be changed can take a copy of its picture, and then applies
 * the change inside one undo step.
 */
#include "FrameCommands.h"

#include "AnimationData.h"
#include "DlgPaletteImage.h"
#include "FrameRoom.h"
#include "FrameTransforms.h"
#include "Kfm5ResourceIds.h"
#include "MainFrame.h"
#include "PaletteChange.h"
#include "UndoHistory.h"

namespace kfm::ui {

using namespace kfm5res;

void FrameCommands::RouteCommands(CommandRouter& router) {
    // The dialog-based frame commands are registered through routeWaiting, not with a handler of
    // this class.
    routeWaiting(router, {ID_FRAME_NEW, ID_FRAME_NEW_TEXT, ID_FRAME_ROTATE, ID_FRAME_RESIZE,
                          ID_FRAME_ADJUST_DELAYS, ID_FRAME_TWEEN});
    // The flag goes to MirrorCurrentFrameStep: 1 for horizontal, 2 for vertical.
    route(router, {ID_FRAME_MIRROR_HORIZONTAL}, [this](UINT) { mirror(1); });
    route(router, {ID_FRAME_MIRROR_VERTICAL}, [this](UINT) { mirror(2); });
    route(router, {ID_FRAME_PALETTE}, [this](UINT) { palette(); });
}

void FrameCommands::mirror(int flags) {
    // Views are refreshed only when the mirror step reports that it did something.
    if (g_pAnimationData && MirrorCurrentFrameStep(flags))
        RefreshAfterEdit(kRepaintStrip | kCanvas | kAnimationPage);
}

void FrameCommands::palette() {
    CObjFrame* current = g_pAnimationData ? GetCurrentFrame() : nullptr;
    if (!current || !current->GetImage())
        return;
    // The dialog edits a copy; the change is carried to the frames afterwards.
    CObjFrame copy(*current);
    kfm::dialogs::CDlgPaletteImage dialog(&frame_, &copy,
                                          kfm::dialogs::CDlgPaletteImage::kModePaletteColour);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // An apply selection of 0 limits the change to the current frame.
    const bool currentOnly = dialog.GetApplySelection() == 0;
    // Each changed frame takes a copy of its picture: the change goes to every frame or none.
    if (!ImagesFit(CountPaletteChangeTargets(currentOnly)))
        return;
    CUndoHistory& undo = TheUndoHistory();
    undo.BeginStep(kUndoKindPalette);
    if (ApplyPaletteChange(static_cast<KpxHandle>(current->GetImage()),
                           static_cast<KpxHandle>(copy.GetImage()), dialog.GetApplyMethod(),
                           currentOnly) < 0) {
        // On a negative result the open step is cancelled, and the strip and canvas are still
        // rebuilt so they show the frames as they stand.
        undo.CancelStep();
        ReportCreationUndone();
        RefreshAfterEdit(kRebuildStrip | kCanvas | kFramePage);
        return;
    }
    // On success, EndStep's answer decides whether anything is refreshed.
    if (undo.EndStep(0))
        RefreshAfterEdit(kRebuildStrip | kCanvas | kFramePage);
}

} // namespace kfm::ui
