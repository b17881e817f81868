/*
 * Runs the frame dialogs (tween, resize, rotate, delay adjustment, new frame, new text and text
 * editing) and turns each accepted result into one undo step on the global frame list. Resize,
 * rotate and text editing put the made frame in place of the current one with replaceFrameAt. New
 * frames and text go in after the current one. Tween and rotate open their undo step before the
 * dialog, so whatever the dialog does falls into it. Most commands then run DeleteEmptyFrames and
 * refresh the strip, canvas and sheet pages.
 */
#include "FrameDialogCommands.h"

#include "AnimationData.h"
#include "AppSettings.h"
#include "BlankFrame.h"
#include "DlgAdjustFrames.h"
#include "DlgNewFrame.h"
#include "DlgResize.h"
#include "DlgRotate.h"
#include "DlgTextSettings.h"
#include "DlgTween.h"
#include "EdgeLocks.h"
#include "FrameDialogRules.h"
#include "FrameInsertion.h"
#include "FrameTransparency.h"
#include "ImageUtilities.h"
#include "Kfm5ResourceIds.h"
#include "MainFrame.h"
#include "ObjectDialogBackground.h"
#include "ProgramState.h"
#include "ShellServices.h"
#include "UndoHistory.h"
#include "sheet/GIFSheet.h"
#include "views/MainPanes.h"

#include <iterator>

namespace kfm::ui {

using namespace kfm5res;
using kfm::dialogs::CDlgAdjustFrames;
using kfm::dialogs::CDlgNewFrame;
using kfm::dialogs::CDlgResize;
using kfm::dialogs::CDlgRotate;
using kfm::dialogs::CDlgTextSettings;
using kfm::dialogs::CDlgTween;
using kfm::dialogs::NewFrameValues;

namespace {

// The selected real frames' count.
int selectedRealFrames() {
    int count = 0;
    for (const CObjFrame& f : g_pAnimationData->frames)
        count += f.GetImage() && f.selected;
    return count;
}

// Puts the made frame in place of the real frame at index, keeping its selection marks.
void replaceFrameAt(int index, CObjFrame& made) {
    FrameList& frames = g_pAnimationData->frames;
    // The last entry of the list is never replaced: with 5 entries, indexes 0 to 3 are accepted
    // and 4 is refused.
    if (index < 0 || index + 1 >= static_cast<int>(frames.size()))
        return;
    CObjFrame& replaced = *std::next(frames.begin(), index);
    // The selection and current marks are copied onto the made frame, so the strip's selection
    // does not move.
    made.selected = replaced.selected;
    made.current = replaced.current;
    replaced = made;
}

} // namespace

void FrameDialogCommands::RouteCommands(CommandRouter& router) {
    route(router, {ID_FRAME_TWEEN}, [this](UINT) { tween(); });
    route(router, {ID_FRAME_RESIZE}, [this](UINT) { resize(); });
    route(router, {ID_FRAME_ROTATE}, [this](UINT) { rotate(); });
    route(router, {ID_FRAME_ADJUST_DELAYS}, [this](UINT) { adjustDelays(); });
    route(router, {ID_FRAME_NEW_TEXT}, [this](UINT) { newText(); });
    route(router, {ID_FRAME_NEW}, [this](UINT) { newFrame(); });
}

void FrameDialogCommands::refreshFrames() {
    // The frame page shows the selection as a click on it in the strip does: a new frame, text
    // or tween selects what it made, and the page's fields are enabled for it.
    RefreshAfterEdit(kRebuildStrip | kCanvas | kAnimationPage | kFramePageCommon |
                     kOptimiserControls);
}

void FrameDialogCommands::tween() {
    if (!g_pAnimationData || g_pAnimationData->RealFrameCount() < 1)
        return;
    // first and last are the selection's 1-based positions. With one frame selected at index 2,
    // first is 3 and last is raised from 3 to 4, so the dialog always gets two frames.
    const int first = GetFirstSelFrameIndex() + 1;
    int last = GetLastSelFrameIndex() + 1;
    if (last == first)
        ++last;
    CUndoHistory& undo = TheUndoHistory();
    // The step opens before the dialog because the dialog changes frames itself. It is closed and
    // the views refreshed even on Cancel.
    undo.BeginStep(kUndoKindTween);
    CDlgTween dialog(&frame_, first, last);
    if (dialog.exec() == QDialog::Accepted)
        DeleteEmptyFrames();
    undo.EndStep(0);
    refreshFrames();
}

void FrameDialogCommands::resize() {
    const CObjFrame* current = GetCurrentFrame();
    if (!g_pAnimationData || !current || !current->GetImage())
        return;
    // The index is taken before the dialog. The undo step opens only once a frame with an image
    // has come back.
    const int index = GetCurrentFrameIndex();
    CDlgResize dialog(&frame_, *current);
    if (dialog.exec() != QDialog::Accepted)
        return;
    std::unique_ptr<CObjFrame> made = dialog.TakeResultFrame();
    if (!made || !made->GetImage())
        return;
    CUndoHistory& undo = TheUndoHistory();
    undo.BeginStep(kUndoKindResize);
    replaceFrameAt(index, *made);
    DeleteEmptyFrames();
    undo.EndStep(0);
    refreshFrames();
}

void FrameDialogCommands::rotate() {
    const CObjFrame* current = GetCurrentFrame();
    if (!g_pAnimationData || !current || !current->GetImage())
        return;
    const int index = GetCurrentFrameIndex();
    const ObjectDialogBackground background = MakeObjectDialogBackground(frame_);
    CUndoHistory& undo = TheUndoHistory();
    // The step opens before the dialog and is closed whether or not a frame came back.
    undo.BeginStep(kUndoKindRotate);
    CDlgRotate dialog(&frame_, background.image.get(), background.rect, *current);
    std::unique_ptr<CObjFrame> made;
    if (dialog.exec() == QDialog::Accepted)
        made = dialog.TakeResultFrame();
    if (made && made->GetImage()) {
        replaceFrameAt(index, *made);
        DeleteEmptyFrames();
    }
    undo.EndStep(0);
    refreshFrames();
}

void FrameDialogCommands::adjustDelays() {
    if (!g_pAnimationData)
        return;
    // The dialog starts from the selected frames' total duration and their count.
    CDlgAdjustFrames dialog(&frame_, GetSelFramesDuration(), selectedRealFrames());
    if (dialog.exec() != QDialog::Accepted)
        return;
    CUndoHistory& undo = TheUndoHistory();
    undo.BeginStep(kUndoKindDelay);
    // Every delay stays within the frame page's range: a GIF keeps it in 16 bits.
    for (CObjFrame& f : g_pAnimationData->frames) {
        if (!f.GetImage() || !f.selected)
            continue;
        // Mode 0 changes each delay by an amount; any other mode changes it by a percentage.
        f.delay = dialog.GetMode() == 0
                      ? kfm::dialogs::DelayAfterAmount(f.delay, dialog.GetValue())
                      : kfm::dialogs::DelayAfterPercent(f.delay, dialog.GetPercent());
        f.PutFrameInfo(0);
    }
    undo.EndStep(0);
    // Only the sheet's frame page is updated, for the current frame.
    if (CGIFSheet* sheet = frame_.Panes().Sheet())
        sheet->UpdateFramePage(GetCurrentFrame());
}

void FrameDialogCommands::newFrame() {
    // Nothing is made while the preview plays.
    if (!g_pAnimationData || g_bPreviewPlaying)
        return;
    kfm::shell::AppSettings& settings = kfm::shell::g_AppSettings;
    NewFrameValues caller;
    caller.width = GetSelFramesWidth();
    caller.height = GetSelFramesHeight();
    // The caller's values come from the selection's size and, when the current frame has a
    // transparent index, from that index and its palette colour.
    if (const CObjFrame* current = GetCurrentFrame();
        current && current->GetImage() && kfm::model::hasTransparentIndex(*current)) {
        caller.index = kfm::model::transparentIndex(*current);
        caller.colour =
            KPXGetColorFromPalette(static_cast<KpxHandle>(current->GetImage()), caller.index);
        caller.transparent = true;
    }
    NewFrameValues custom{settings.NewFrameWidth, settings.NewFrameHeight,
                          static_cast<COLORREF>(settings.NewFrameColor),
                          settings.NewFrameColorIndex, settings.NewFrameTransparent != 0};
    CDlgNewFrame dialog(&frame_, caller, custom, settings.NewFrameActual);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const NewFrameValues chosen = dialog.Result();
    settings.NewFrameWidth = chosen.width;
    settings.NewFrameHeight = chosen.height;
    settings.NewFrameColor = static_cast<int>(chosen.colour);
    settings.NewFrameColorIndex = chosen.index;
    settings.NewFrameTransparent = chosen.transparent ? 1 : 0;
    // The choice is stored before the edge-lock check, so it is remembered even when the frame is
    // refused.
    settings.NewFrameActual = dialog.ResultSource();
    // The rectangle is inclusive: a width of 100 gives right = 99.
    const RECT rect{0, 0, chosen.width - 1, chosen.height - 1};
    if (!CheckEdgeLocks(&g_pAnimationData->frames, &rect))
        return;
    std::unique_ptr<CObjFrame> made = kfm::model::CreateBlankFrame(
        {chosen.width, chosen.height, chosen.colour, chosen.index, chosen.transparent});
    if (!made)
        return;
    CUndoHistory& undo = TheUndoHistory();
    undo.BeginStep(kUndoKindNewFrame);
    FrameList incoming;
    incoming.push_back(*made);
    InsertFramesAfterCurrent(incoming);
    undo.EndStep(0);
    refreshFrames();
}

void FrameDialogCommands::newText() {
    if (!g_pAnimationData || g_bPreviewPlaying)
        return;
    // The dialog gets the current view as its background for the preview.
    const ObjectDialogBackground background = MakeObjectDialogBackground(frame_);
    CDlgTextSettings dialog(&frame_, background.image.get(), background.rect,
                            CDlgTextSettings::kNew, nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return;
    std::unique_ptr<CObjFrame> made = dialog.TakeTextFrame();
    if (!made || !made->GetImage())
        return;
    CUndoHistory& undo = TheUndoHistory();
    undo.BeginStep(kUndoKindNewTextObject);
    FrameList incoming;
    incoming.push_back(*made);
    InsertFramesAfterCurrent(incoming);
    undo.EndStep(0);
    refreshFrames();
}

// Returns false only when the current frame is not a text frame. Once the dialog has been shown it
// returns true, even on Cancel, so the caller knows the request was handled.
bool EditTextFrame(CMainFrame& frame) {
    const CObjFrame* current = GetCurrentFrame();
    if (!g_pAnimationData || !current || !current->hasText)
        return false;
    const int index = GetCurrentFrameIndex();
    const ObjectDialogBackground background = MakeObjectDialogBackground(frame);
    CDlgTextSettings dialog(&frame, background.image.get(), background.rect,
                            CDlgTextSettings::kEdit, current);
    if (dialog.exec() != QDialog::Accepted)
        return true;
    std::unique_ptr<CObjFrame> made = dialog.TakeTextFrame();
    if (!made || !made->GetImage())
        return true;
    CUndoHistory& undo = TheUndoHistory();
    undo.BeginStep(kUndoKindEditObject);
    replaceFrameAt(index, *made);
    DeleteEmptyFrames();
    undo.EndStep(0);
    // The frame count is recounted before the strip, views, sheet pages and optimiser state are
    // refreshed.
    g_pAnimationData->UpdateFrameCount();
    ::shell().refreshStripView();
    ::shell().redrawViews(1, 1);
    if (CGIFSheet* sheet = frame.Panes().Sheet()) {
        sheet->UpdateFramePage(GetCurrentFrame());
        sheet->UpdateAnimationPage();
    }
    ::shell().updateOptimizeState();
    return true;
}

} // namespace kfm::ui
