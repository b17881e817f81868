/*
 * Handles the align, frame-move and duplicate commands. Each handler runs a step on the global
 * animation data, then refreshes what that step changed and scrolls the strip to the frames it
 * touched. Nothing happens while there is no animation data.
 */
#include "ArrangeCommands.h"

#include "AnimationData.h"
#include "FrameAlignment.h"
#include "FrameOrder.h"
#include "Kfm5ResourceIds.h"
#include "MainFrame.h"
#include "views/AnimationView.h"
#include "views/MainPanes.h"

#include <algorithm>

namespace kfm::ui {

using namespace kfm5res;

// The mode number AlignFramesStep takes, 1 to 8; any other id gives 0, which align treats as no
// command.
int AlignModeForCommand(UINT id) {
    switch (id) {
    case ID_ALIGN_LEFT:
        return 1;
    case ID_ALIGN_TOP:
        return 2;
    case ID_ALIGN_RIGHT:
        return 3;
    case ID_ALIGN_BOTTOM:
        return 4;
    case ID_ALIGN_CENTRE_HORIZONTAL:
        return 5;
    case ID_ALIGN_CENTRE_VERTICAL:
        return 6;
    case ID_ALIGN_SPACE_ACROSS:
        return 7;
    case ID_ALIGN_SPACE_DOWN:
        return 8;
    default:
        return 0;
    }
}

void ArrangeCommands::RouteCommands(CommandRouter& router) {
    // All align commands share one range starting at ID_ALIGN_BOTTOM; an id in it that the switch
    // lacks maps to mode 0 and does nothing.
    routeRange(router, ID_ALIGN_BOTTOM, ID_ALIGN_SPACE_DOWN, [this](UINT id) { align(id); });
    route(router, {ID_FRAME_MOVE_EARLIER}, [this](UINT) { move(true); });
    route(router, {ID_FRAME_MOVE_LATER}, [this](UINT) { move(false); });
    route(router, {ID_FRAME_DUPLICATE}, [this](UINT) { duplicate(); });
}

void ArrangeCommands::align(UINT id) {
    const int mode = AlignModeForCommand(id);
    if (!mode || !g_pAnimationData)
        return;
    // An undone alignment refreshes the same views as an alignment, except the animation page.
    switch (AlignFramesStep(mode)) {
    case AlignOutcome::NothingMoved:
        ShowWhyNothingChanged(IDS_STATUS_ALREADY_ALIGNED);
        return;
    case AlignOutcome::Aligned:
        RefreshAfterEdit(kRepaintStrip | kCanvas | kAnimationPage | kFramePageCommon);
        return;
    case AlignOutcome::Undone:
        RefreshAfterEdit(kRepaintStrip | kCanvas | kFramePageCommon);
        return;
    }
}

void ArrangeCommands::move(bool earlier) {
    if (!g_pAnimationData)
        return;
    // Read before the move, while the selection is still in its old place. Moving earlier then
    // shows the frame before the old first one, clamped at 0: first 5 shows 4, first 0 shows 0.
    const int first = GetFirstSelFrameIndex();
    if (!MoveSelectedFramesStep(earlier))
        return;
    RefreshAfterEdit(kRebuildStrip | kCanvas | kFramePageCommon);
    // The strip shows where the selection went.
    const int shown = earlier ? std::max(first - 1, 0) : GetLastSelFrameIndex();
    if (CAnimationView* strip = frame_.Panes().Strip())
        strip->EnsureItemVisible(shown, 0);
}

void ArrangeCommands::duplicate() {
    if (!g_pAnimationData || !CopyFramesListStep())
        return;
    // The copies are the new selection.
    RefreshAfterEdit(kRebuildStrip | kCanvas | kFramePageCommon | kAnimationPage |
                     kOptimiserControls);
    // The strip scrolls to the current frame after the copies are made.
    if (CAnimationView* strip = frame_.Panes().Strip())
        strip->EnsureItemVisible(GetCurrentFrameIndex(), 0);
}

} // namespace kfm::ui
