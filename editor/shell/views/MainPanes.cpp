/*
 * Builds the main window's panes and keeps them in step: an outer splitter holds the sheet and a
 * toggle splitter, which holds the frame strip (first) and the canvas (second). The constructor
 * reads the thumbnail id, the orientation and the stacked strip size from the registry, Create and
 * SetToggleBarSize apply them, and SaveLayout writes them back. Thumbnail sizes come from the
 * shell rules, which use the animation's size, the custom size and the strip's column width; the
 * result is stored in the global settings, and then the strip is refreshed. As the panes' host it
 * turns their notices into refreshes of the other panes and an idle update request to the frame's
 * router. Before Create every pane pointer is null, and most methods then do nothing.
 */
#include "MainPanes.h"

#include "AnimationData.h"
#include "AnimationView.h"
#include "AppSettings.h"
#include "FlimmerApp.h"
#include "GIFSheet.h"
#include "ImageView.h"
#include "Kfm5ResourceIds.h"
#include "MainFrame.h"
#include "PageFrame.h"
#include "StartupValues.h"
#include "registry/RegistryHelpers.h"

#include <algorithm>

namespace kfm::ui {

using namespace kfm5res;
namespace rules = kfm::shell;

namespace {

constexpr const char* kSettings = "Settings";

} // namespace

MainPanes::MainPanes(CMainFrame& frame, CFlimmerApp& app) : frame_(frame), app_(app) {
    // A missing value gives 80, and BoundedThumbnailId clamps whatever is stored to an id the
    // rules accept.
    thumbnailId_ = rules::BoundedThumbnailId(ReadRegInt(kSettings, "ThumbnailID", 80, 0, 0));
    stackedAtStart_ = ReadRegInt(kSettings, "ToggleBarIsHorizontal", 0, 0, 0) != 0;
    // -1 means no stacked size was saved yet; SetToggleBarSize then uses the side-by-side column
    // width in its place.
    toggleBarHorizontalSize_ = ReadRegInt(kSettings, "ToggleBarHorizontalSize", -1, 0, 0);
}

MainPanes::~MainPanes() = default;

void MainPanes::Create() {
    outer_ = new CFlatSplitterWnd(&frame_);
    sheet_ = new CGIFSheet(*this, outer_);
    toggleBar_ = new CToggleSplitterWnd(outer_);
    toggleBar_->SetStacked(stackedAtStart_);
    strip_ = new CAnimationView(*this, app_.Document(), toggleBar_);
    canvas_ = new CImageView(*this, toggleBar_);
    // The order fixes the indexes: the strip is pane 0 and the canvas pane 1, which the stretch
    // factors below depend on.
    toggleBar_->addWidget(strip_);
    toggleBar_->addWidget(canvas_);
    toggleBar_->stripBarReleased = [this](int x) { onStripBarReleased(x); };
    outer_->addWidget(sheet_);
    outer_->addWidget(toggleBar_);
    frame_.setCentralWidget(outer_);
    // The strip keeps its size when the window grows or shrinks; the canvas takes the change.
    toggleBar_->setStretchFactor(0, 0);
    toggleBar_->setStretchFactor(1, 1);
    // Index 1 is the toggle bar, so the sheet column also keeps its width and the strip and canvas
    // side takes the change.
    outer_->setStretchFactor(1, 1);
}

// Pane numbers are 1 for the sheet, 2 for the strip and 3 for the canvas; any other number gives
// null.
QWidget* MainPanes::GetPaneView(int n) const {
    switch (n) {
    case 1:
        return sheet_;
    case 2:
        return strip_;
    case 3:
        return canvas_;
    default:
        return nullptr;
    }
}

CGIFAnimDoc* MainPanes::Document() const {
    return app_.Document();
}

// ---------------------------------------------------------------- thumbnail sizes

int MainPanes::stripColumnWidth() const {
    if (!toggleBar_)
        return 0;
    // When stacked, the strip spans the whole toggle bar's width; side by side, its column is the
    // first pane's size.
    return toggleBar_->IsStacked() ? toggleBar_->width() : toggleBar_->FirstPaneSize();
}

SIZE MainPanes::CalcThumbnailSize(int id) const {
    // {-1, -1} marks that no size can be computed before Create.
    if (!strip_)
        return SIZE{-1, -1};
    rules::ThumbnailInputs in;
    // Without an animation the width and height stay at the ThumbnailInputs defaults.
    if (g_pAnimationData) {
        in.animationWidth = g_pAnimationData->AnimationWidth;
        in.animationHeight = g_pAnimationData->AnimationHeight;
    }
    in.customWidth = rules::g_AppSettings.ThumbnailCustomWidth;
    in.customHeight = rules::g_AppSettings.ThumbnailCustomHeight;
    in.stripColumnWidth = stripColumnWidth();
    in.toggleBarHorizontalSize = toggleBarHorizontalSize_;
    in.arrowWidth = CurrentPaneMetrics(strip_).arrowWidth;
    return rules::CalcThumbnailSize(id, in);
}

int MainPanes::SetThumbnailID(int id, bool force, bool fitColumn, bool refresh) {
    // An unchanged id is a no-op unless forced; before Create the old id is returned and the new
    // one is not stored.
    if ((!force && id == thumbnailId_) || !strip_)
        return thumbnailId_;
    thumbnailId_ = id;
    const SIZE size = CalcThumbnailSize(id);
    // The size goes into the global settings first, since FitStripColumn reads ThumbnailWidth from
    // there.
    rules::g_AppSettings.ThumbnailWidth = static_cast<int>(size.cx);
    rules::g_AppSettings.ThumbnailHeight = static_cast<int>(size.cy);
    if (refresh)
        strip_->RefreshItems();
    if (fitColumn)
        FitStripColumn();
    return thumbnailId_;
}

void MainPanes::RefreshThumbnails() {
    // Recomputes the size for the same id and fits the column but leaves the strip's rows alone;
    // OnDocumentChanged refreshes them itself afterwards.
    SetThumbnailID(thumbnailId_, true, true, false);
}

void MainPanes::UpdateScaledThumbnailSize() {
    if (!rules::IsScaledThumbnailId(thumbnailId_) || !g_pAnimationData)
        return;
    auto& s = rules::g_AppSettings;
    // Skips the recompute while the stored size already equals the animation's size.
    if (s.ThumbnailWidth == g_pAnimationData->AnimationWidth &&
        s.ThumbnailHeight == g_pAnimationData->AnimationHeight)
        return;
    const SIZE size = CalcThumbnailSize(thumbnailId_);
    s.ThumbnailWidth = static_cast<int>(size.cx);
    s.ThumbnailHeight = static_cast<int>(size.cy);
}

void MainPanes::FitStripColumn() {
    // Only the side-by-side layout has a column to fit.
    if (!toggleBar_ || toggleBar_->IsStacked())
        return;
    const PaneMetrics metrics = CurrentPaneMetrics(strip_);
    // A hidden sheet contributes neither its width nor the splitter gap.
    const int sheetWidth = sheet_ && sheet_->isVisible() ? sheet_->width() : 0;
    const int gap = sheet_ && sheet_->isVisible() ? outer_->GetSplitterGap() : 0;
    const int width = rules::FitStripColumnWidth(rules::g_AppSettings.ThumbnailWidth,
                                                 metrics.arrowWidth, frame_.width(), sheetWidth,
                                                 gap, metrics.frameWidth, metrics.borderWidth);
    toggleBar_->SetFirstPaneSize(width);
}

void MainPanes::FitScaledStripColumn() {
    if (rules::IsScaledThumbnailId(thumbnailId_))
        FitStripColumn();
}

void MainPanes::OnThumbnailCommand(UINT command) {
    // A zero id means the command has no thumbnail size and is ignored.
    if (const int id = rules::ThumbnailIdForCommand(command))
        SetThumbnailID(id, false, true, true);
}

void MainPanes::onStripBarReleased(int releaseX) {
    // Only the fit-strip mode follows the bar; the id stays the same, and only the stored size and
    // the rows change.
    if (thumbnailId_ != rules::kThumbnailFitStrip || !g_pAnimationData)
        return;
    const SIZE size = rules::ThumbnailForStripBar(
        releaseX, CurrentPaneMetrics(strip_).arrowWidth, toggleBar_->handleWidth(),
        g_pAnimationData->AnimationWidth, g_pAnimationData->AnimationHeight);
    rules::g_AppSettings.ThumbnailWidth = static_cast<int>(size.cx);
    rules::g_AppSettings.ThumbnailHeight = static_cast<int>(size.cy);
    strip_->RefreshItems();
}

// ---------------------------------------------------------------- layout

void MainPanes::OnOrientationCommand(UINT command) {
    if (!toggleBar_)
        return;
    toggleBar_->ToggleOrientation();
    // Only the strip toggle in fit-strip mode recomputes, because that size depends on the column
    // width the new orientation changes.
    if (command == ID_STRIP_TOGGLE && thumbnailId_ == rules::kThumbnailFitStrip)
        SetThumbnailID(rules::kThumbnailFitStrip, true, false, true);
}

void MainPanes::SetToggleBarSize() {
    if (!toggleBar_)
        return;
    // For example, a thumbnail width of 80 and an arrow width of 16 give a column of 110.
    const int column =
        rules::g_AppSettings.ThumbnailWidth + CurrentPaneMetrics(strip_).arrowWidth + 14;
    if (toggleBarHorizontalSize_ < 0)
        toggleBarHorizontalSize_ = column;
    toggleBar_->SetFirstPaneSize(toggleBar_->IsStacked() ? toggleBarHorizontalSize_ : column);
    // The sheet's column takes the width its pages need.
    if (sheet_ && outer_) {
        const int sheetWidth = sheet_->sizeHint().width();
        // std::max keeps the second pane at zero rather than negative when the outer splitter is
        // narrower than the sheet's hint.
        outer_->setSizes({sheetWidth, std::max(0, outer_->width() - sheetWidth)});
    }
}

void MainPanes::OnFrameResized() {
    if (!toggleBar_)
        return;
    // Stacked, the strip's width follows the window, so fit-strip thumbnails are recomputed on
    // each resize.
    if (toggleBar_->IsStacked() && thumbnailId_ == rules::kThumbnailFitStrip)
        SetThumbnailID(rules::kThumbnailFitStrip, true, false, true);
}

void MainPanes::SaveLayout() {
    if (!toggleBar_)
        return;
    // The strip pane's current size is saved here and read back as the stacked size when the panes
    // are next constructed.
    WriteRegInt(kSettings, "ToggleBarHorizontalSize", toggleBar_->GetStripPaneSize());
    WriteRegInt(kSettings, "ToggleBarIsHorizontal", toggleBar_->IsStacked() ? 1 : 0);
    WriteRegInt(kSettings, "ThumbnailID", thumbnailId_);
}

void MainPanes::OnDocumentChanged() {
    if (!strip_ || !g_pAnimationData)
        return;
    // A document starts with its first entry selected and current.
    if (GetSelFramesCount() == 0 && !g_pAnimationData->frames.empty()) {
        SelectFrame(0);
        SetCurrentFrame(0);
    }
    // Thumbnails are sized before the strip rebuilds its rows, and the canvas is recalculated
    // before it redraws.
    RefreshThumbnails();
    strip_->RefreshItems();
    canvas_->RecalcCanvas();
    canvas_->RefreshCanvas();
    sheet_->UpdateAnimationPage();
    sheet_->UpdateFramePageFromSelection();
}

void MainPanes::OnNewOrOpenedDocument(bool opened) {
    if (sheet_)
        sheet_->OnInitialUpdate(opened);
}

// ---------------------------------------------------------------- view host

CommandRouter& MainPanes::Router() {
    return frame_.Router();
}

void MainPanes::ExecuteCommand(UINT id) {
    frame_.Router().Execute(id);
}

void MainPanes::SetLabelEditing(bool editing) {
    // The idle update lets the router see the new editing flag.
    frame_.labelEditing = editing;
    frame_.Router().RequestIdleUpdate();
}

void MainPanes::SelectionChanged() {
    // A selection change redraws the canvas without recalculating it, unlike FramesChanged.
    if (canvas_)
        canvas_->RefreshCanvas();
    if (sheet_)
        sheet_->UpdateFramePageFromSelection();
    frame_.Router().RequestIdleUpdate();
}

void MainPanes::FramesChanged() {
    if (canvas_) {
        canvas_->RecalcCanvas();
        canvas_->RefreshCanvas();
    }
    if (sheet_) {
        sheet_->UpdateAnimationPage();
        sheet_->UpdateFramePageFromSelection();
        sheet_->UpdateOptimizeState();
    }
    frame_.Router().RequestIdleUpdate();
}

void MainPanes::SelectionMoved() {
    RedrawViews(true, true);
    if (sheet_) {
        sheet_->FramePage().ShowPositionOfSelection();
        // An elastic size can change the animation's size, so the whole animation page is updated;
        // otherwise only the edge state.
        if (g_pAnimationData && g_pAnimationData->AnimationStateElasticSize)
            sheet_->UpdateAnimationPage();
        else
            sheet_->UpdateEdgeState();
    }
    frame_.Router().RequestIdleUpdate();
}

void MainPanes::RedrawViews(bool canvas, bool strip) {
    // An elastic size follows the frames before anything is drawn; a new size shows in both.
    const bool sized = sheet_ && sheet_->FitElasticSize();
    if ((canvas || sized) && canvas_)
        canvas_->RefreshCanvas();
    // The strip rebuilds its rows: the animation's size may have changed its thumbnails.
    if ((strip || sized) && strip_)
        strip_->RefreshItems();
}

void MainPanes::EnableViews(bool enable) {
    if (strip_)
        strip_->setEnabled(enable);
    if (sheet_)
        sheet_->EnablePages(enable ? 1 : 0);
}

} // namespace kfm::ui
