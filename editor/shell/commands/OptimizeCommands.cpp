#include "OptimizeCommands.h"

#include "AnimationData.h"
#include "Bitra5.h"
#include "FrameTransforms.h"
#include "Kfm5ResourceIds.h"
#include "Optimizer.h"
#include "PaletteRender.h"
#include "ShellServices.h"
#include "UndoHistory.h"

namespace kfm::ui {

using namespace kfm5res;

namespace {

// The common values of several selected frames, or the one selected frame.
constexpr unsigned kFramesShown =
    CommandHandler::kFramePageCommon | CommandHandler::kCanvas | CommandHandler::kRebuildStrip;

// Whether a selected picture frame with a transparent colour is kept from cropping by its
// disposal: restored to the background, its whole rectangle is cleared when it goes.
bool AnySelectedFrameRestoredToBackground() {
    for (const CObjFrame& f : g_pAnimationData->frames)
        if (f.selected && IsKeptFromCropByDisposal(f))
            return true;
    return false;
}

} // namespace

void OptimizeCommands::RouteCommands(CommandRouter& router) {
    route(router, {ID_FRAME_CROP}, [this](UINT) { crop(); });
    route(router, {ID_FRAME_OBJECTS_TO_IMAGES}, [this](UINT) { objectsToImages(); });
    route(router, {ID_FRAME_MERGE}, [this](UINT) { merge(); });
    route(router, {ID_FRAME_RENDER_STATES}, [this](UINT) { renderStates(); });
}

void OptimizeCommands::crop() {
    if (!g_pAnimationData)
        return;
    WaitCursor wait;
    CUndoHistory& undo = TheUndoHistory();
    undo.BeginStep(kUndoKindCrop);
    CropFramesToOptimalRect(0);
    if (undo.EndStep(0))
        RefreshAfterEdit(kRebuildStrip | kCanvas | kFramePage);
    else
        ShowWhyNothingChanged(AnySelectedFrameRestoredToBackground()
                                  ? IDS_STATUS_CROP_RESTORED_FRAMES
                                  : IDS_STATUS_CROP_NO_BORDER);
}

void OptimizeCommands::objectsToImages() {
    if (!g_pAnimationData)
        return;
    WaitCursor wait;
    if (ConvertObjectsToImagesStep())
        RefreshAfterEdit(kFramesShown | kFrameControls);
    else
        ShowWhyNothingChanged(IDS_STATUS_NO_OBJECTS);
}

void OptimizeCommands::merge() {
    if (!g_pAnimationData)
        return;
    WaitCursor wait;
    if (MergeSelectedFrames(&g_pAnimationData->frames) != 1)
        return;
    // The merged frame is the selection: one frame where there were several.
    RefreshAfterEdit(kRebuildStrip | kCanvas | kOptimiserControls | kAnimationPage |
                     kFramePageCommon);
}

void OptimizeCommands::renderStates() {
    if (!g_pAnimationData)
        return;
    WaitCursor wait;
    CUndoHistory& undo = TheUndoHistory();
    undo.BeginStep(kUndoKindRenderStates);
    const int result = RenderAnimationStates(&g_pAnimationData->frames, GetLastSelFrameIndex());
    // A run that was refused or stopped has said why (or was cancelled) and changed nothing.
    if (undo.EndStep(0))
        RefreshAfterEdit(kFramesShown);
    else if (result == 1)
        ShowWhyNothingChanged(IDS_STATUS_STATES_SHOWN_ALREADY);
}

} // namespace kfm::ui
