/*
 * Shared plumbing for the command groups: routing helpers that pair each handler with an update
 * handler, and the refresh that follows an edit. Routed commands are enabled and checked by the
 * command rules, applied to a UI snapshot of the frame taken anew at each update. Waiting commands
 * get a null handler and an update that always disables them.
 */
#include "CommandHandler.h"

#include "AnimationData.h"
#include "CommandRules.h"
#include "MainFrame.h"
#include "ResourceAccess.h"
#include "sheet/GIFSheet.h"
#include "views/AnimationView.h"
#include "views/MainPanes.h"

namespace kfm::ui {

CommandRouter::UpdateHandler CommandHandler::rules() {
    // The snapshot is taken on each call, so the state matches the moment the item is updated.
    return [this](CmdUI& ui) {
        const kfm::shell::CommandState state =
            kfm::shell::QueryCommandState(ui.id, frame_.UiSnapshot());
        ui.Enable(state.enabled);
        ui.SetCheck(state.checked);
    };
}

void CommandHandler::route(CommandRouter& router, std::initializer_list<UINT> ids,
                           CommandRouter::Handler handler) {
    // Each id gets its own copy of the handler and its own rules closure.
    for (const UINT id : ids)
        router.Route(id, handler, rules());
}

void CommandHandler::routeRange(CommandRouter& router, UINT first, UINT last,
                                CommandRouter::Handler handler) {
    router.Route(first, last, std::move(handler), rules());
}

void CommandHandler::routeWaiting(CommandRouter& router, std::initializer_list<UINT> ids) {
    for (const UINT id : ids)
        router.Route(id, nullptr, [](CmdUI& ui) { ui.Enable(false); });
}

void CommandHandler::routeWaitingRange(CommandRouter& router, UINT first, UINT last) {
    router.Route(first, last, nullptr, [](CmdUI& ui) { ui.Enable(false); });
}

void CommandHandler::ShowWhyNothingChanged(UINT textId) {
    frame_.Status().ShowNote(ResourceString(textId));
}

void CommandHandler::RefreshAfterEdit(unsigned what) {
    // The frame count is recounted first, so every refresh below sees the current count.
    if (g_pAnimationData)
        g_pAnimationData->UpdateFrameCount();
    MainPanes& panes = frame_.Panes();
    // An elastic size follows the frames before anything shows it: a new size shows in the
    // strip's thumbnails and on the animation page too.
    if ((what & kCanvas) && panes.Sheet() && panes.Sheet()->FitElasticSize())
        what |= kRebuildStrip | kAnimationPage;
    if (CAnimationView* strip = panes.Strip()) {
        // A rebuild already redraws the items, so the plain repaint runs only without it.
        if (what & kRebuildStrip)
            strip->RefreshItems();
        else if (what & kRepaintStrip)
            strip->viewport()->update();
        // The selection and focus marks are synced on every call, even when no strip bit is set.
        strip->SyncSelection();
        strip->SyncFocus();
    }
    if (CGIFSheet* sheet = panes.Sheet()) {
        if (what & kAnimationPage)
            sheet->UpdateAnimationPage();
        // When both bits are set, the selection's common values win over the current frame.
        if (what & kFramePageCommon)
            sheet->UpdateFramePageFromSelection();
        else if (what & kFramePage)
            sheet->UpdateFramePage(GetCurrentFrame());
        if (what & kFrameControls)
            sheet->UpdateFrameControls(1, GetSelFramesCount(), IsAnyFrame24Bit());
        if (what & kOptimiserControls)
            sheet->UpdateOptimizeState();
    }
    if (what & kCanvas)
        panes.RedrawViews(true, false);
}

} // namespace kfm::ui
