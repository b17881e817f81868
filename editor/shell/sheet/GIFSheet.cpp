/*
 * Shows the four animation pages as tabs of a scroll area and passes the document's changes to
 * them, the canvas and the strip. The constructor builds the pages, restores the tab from
 * TabPosition and measures the area every page needs. Most methods do nothing without an animation
 * record. Changes made by the sheet run under a ChangeSourceScope, so page handlers that act only
 * on the user's changes ignore them.
 */
#include "GIFSheet.h"

#include "AnimationView.h"
#include "AppSettings.h"
#include "ImageView.h"
#include "MainPanes.h"
#include "PageAnimation.h"
#include "PageFrame.h"
#include "PageOptimize.h"
#include "PageOption.h"
#include "SheetEdits.h"
#include "SplitterSizes.h"

#include <QScrollBar>
#include <QTabWidget>

#include <algorithm>
#include <vector>

namespace kfm::ui {

namespace rules = kfm::shell;

CGIFSheet::CGIFSheet(MainPanes& panes, QWidget* parent)
    : QScrollArea(parent), panes_(panes), tabs_(new QTabWidget) {
    setObjectName(QStringLiteral("PropertySheet"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Each page gets the sheet, through which it reaches the panes and the other pages.
    option_ = new CPageOption(*this);
    optimize_ = new CPageOptimize(*this);
    animation_ = new CPageAnimation(*this);
    frame_ = new CPageFrame(*this);
    // Added in the order of their tab index.
    for (QWidget* page : std::initializer_list<QWidget*>{option_, optimize_, animation_, frame_})
        tabs_->addTab(page, page->windowTitle());
    setWidget(tabs_);
    // A damaged TabPosition is clamped: 7 opens the frame page (3) and -2 the options page.
    // Without a record the animation page opens.
    tabs_->setCurrentIndex(g_pAnimationData ? std::clamp(g_pAnimationData->TabPosition, 0, 3)
                                            : kAnimationPage);
    // The settings are written at exit, possibly before the sheet goes: the record follows
    // every change of the tab.
    connect(tabs_, &QTabWidget::currentChanged, this, [](int index) {
        if (g_pAnimationData)
            g_pAnimationData->TabPosition = index;
    });
    // The area is the largest width and the largest height among the pages' hints. Pages of
    // 300x400 and 280x420 give 300x420.
    QSize area;
    for (int i = 0; i < tabs_->count(); ++i)
        area = area.expandedTo(tabs_->widget(i)->sizeHint());
    // Every tab's caption shows: the area is at least as wide as the row of tabs.
    const QSize tabRow = tabs_->tabBar()->sizeHint();
    area.setWidth(std::max(area.width(), tabRow.width()));
    // A margin of 6 plus the tab row's height: 300x420 with a 320x24 row gives 326x450.
    pageArea_ = area + QSize(6, tabRow.height() + 6);
}

CGIFSheet::~CGIFSheet() {
    if (g_pAnimationData)
        g_pAnimationData->TabPosition = tabs_->currentIndex();
}

QSize CGIFSheet::sizeHint() const {
    // The vertical scroll bar's width is added, so a shown bar does not narrow the pages.
    return pageArea_ + QSize(verticalScrollBar()->sizeHint().width(), 0);
}

void CGIFSheet::OnInitialUpdate(bool opened) {
    if (!g_pAnimationData)
        return;
    const rules::ChangeSourceScope source(rules::kChangeSourceFirstUpdate);
    // A new document fits the size, clears the measured sizes and turns the run off. An opened
    // file whose size was measured turns the run on and checks the edge locks. An opened file that
    // could not be measured only clears the sizes.
    if (!opened) {
        FitViews(1);
        UpdateAnimationPage();
        optimize_->ResetSizes();
        SetOptimizeAvailable(0);
    } else if (optimize_->MeasureOpened()) {
        SetOptimizeAvailable(1);
        rules::CheckEdgeLocksOnOpening();
        UpdateAnimationPage();
        UpdateEdgeState();
        // A width or height of 0 read from the file is replaced by the size fitted to the frames.
        if (g_pAnimationData->AnimationWidth == 0 || g_pAnimationData->AnimationHeight == 0) {
            FitViews(1);
            UpdateAnimationPage();
        }
    } else {
        optimize_->ResetSizes();
        UpdateAnimationPage();
    }
    UpdateFramePageFromSelection();
}

void CGIFSheet::UpdateAnimationPage() {
    option_->Refresh();
    animation_->Refresh();
}

void CGIFSheet::UpdateFramePage(CObjFrame* frame) {
    frame_->ShowFrame(frame);
}

void CGIFSheet::UpdateFramePageMulti(std::span<const int> selected, CObjFrame* current) {
    frame_->ShowFrames(selected, current);
}

void CGIFSheet::UpdateFramePageFromSelection() {
    if (!g_pAnimationData)
        return;
    const int count = GetSelFramesCount();
    const std::vector<int> selected = GetSelFramesArray();
    // An empty selection asks RealFrameAt about -1.
    const bool realSelected = rules::RealFrameAt(selected.empty() ? -1 : selected.front());
    UpdateFrameControls(realSelected ? 1 : 0, count, IsAnyFrame24Bit());
    // With one frame or none selected, the single-frame view shows the current frame.
    if (count <= 1)
        UpdateFramePage(GetCurrentFrame());
    else
        UpdateFramePageMulti(selected, GetCurrentFrame());
}

void CGIFSheet::RefreshPage(int page) {
    if (page == 1)
        animation_->UpdateEnabling();
    else if (page == 2)
        frame_->RefreshEnabling();
}

void CGIFSheet::UpdateFrameControls(int enable, int count, int any24) {
    frame_->SetControlsEnabled(enable != 0, count, any24 != 0);
}

void CGIFSheet::UpdateEdgeState() {
    animation_->SetEdgeState(rules::ComputeEdgeMarks());
}

void CGIFSheet::UpdateOptionPages() {
    option_->Refresh();
    optimize_->ResetToDefaults();
}

bool CGIFSheet::FitElasticSize() {
    // FitAnimationSize runs only with the elastic size on; false also when it left the size
    // unchanged.
    if (!g_pAnimationData || !g_pAnimationData->AnimationStateElasticSize ||
        !rules::FitAnimationSize())
        return false;
    if (CImageView* canvas = panes_.Canvas())
        canvas->RecalcCanvas();
    if (rules::IsScaledThumbnailId(panes_.ThumbnailId()))
        panes_.RefreshThumbnails();
    return true;
}

void CGIFSheet::RedrawViews(int strip, int) {
    if (!g_pAnimationData)
        return;
    const bool sized = FitElasticSize();
    if (CImageView* canvas = panes_.Canvas())
        canvas->RefreshCanvas();
    // A new size with scaled thumbnails rebuilds the strip whatever strip and
    // OptionsThumbDispWithPos say.
    if (sized && rules::IsScaledThumbnailId(panes_.ThumbnailId())) {
        if (panes_.Strip())
            panes_.Strip()->RefreshItems();
        return;
    }
    if (!rules::g_AppSettings.OptionsThumbDispWithPos || !strip || !panes_.Strip())
        return;
    // A new size needs every item rebuilt; otherwise only the selected items are redrawn.
    if (sized)
        panes_.Strip()->RefreshItems();
    else
        panes_.Strip()->RedrawSelectedItems();
}

void CGIFSheet::FitViews(int force) {
    if (!g_pAnimationData)
        return;
    // Whether the size changed is not used: the canvas is recalculated and redrawn in every case.
    if (force || g_pAnimationData->AnimationStateElasticSize)
        rules::FitAnimationSize();
    if (CImageView* canvas = panes_.Canvas()) {
        canvas->RecalcCanvas();
        canvas->RefreshCanvas();
    }
    if (rules::g_AppSettings.OptionsThumbDispWithPos && panes_.Strip())
        panes_.Strip()->RefreshItems();
}

void CGIFSheet::CropAnimationToFrames() {
    // Nothing is redrawn when the crop changed nothing.
    if (!rules::CropAnimationToFrames())
        return;
    if (CImageView* canvas = panes_.Canvas()) {
        canvas->RecalcCanvas();
        canvas->RefreshCanvas();
    }
    if (panes_.Strip())
        panes_.Strip()->RefreshItems();
}

void CGIFSheet::SetFramesProperty(std::span<const int> selected, int value, const std::string* text,
                                  int flags) {
    rules::SetFramesProperty(selected, value, text, flags);
}

void CGIFSheet::SetSelFramesPosition(int x, int y) {
    const rules::ChangeSourceScope source(rules::kChangeSourceUpdate);
    if (frame_->LockedChecked())
        return;
    // Moving to the position the fields already show changes nothing and does not reach the
    // frames.
    if (x == frame_->LeftField().Value() && y == frame_->TopField().Value())
        return;
    const std::vector<int> selected = GetSelFramesArray();
    // Left and top are set as two separate property changes over the same selection.
    rules::SetFramesProperty(selected, x, nullptr, rules::kPropertyLeft);
    rules::SetFramesProperty(selected, y, nullptr, rules::kPropertyTop);
    frame_->SetPosition(x, y);
}

void CGIFSheet::SetFramePosition(int x, int y) {
    frame_->SetPosition(x, y);
}

int CGIFSheet::GetFramePageValue(int what) const {
    switch (what) {
    case 1:
        return frame_->LeftField().Value();
    case 2:
        return frame_->TopField().Value();
    case 512:
        return frame_->LockedChecked() ? 1 : 0;
    default:
        return -1;
    }
}

void CGIFSheet::EnablePages(int enable) {
    option_->EnableControls(enable != 0);
    optimize_->EnableControls(enable != 0);
    animation_->EnableControls(enable != 0);
    frame_->EnableControls(enable != 0);
}

void CGIFSheet::SetOptimizeAvailable(int available) {
    optimize_->SetRunEnabled(available != 0);
}

void CGIFSheet::UpdateOptimizeState() {
    // The run is available only when the animation has at least one real frame.
    SetOptimizeAvailable(g_pAnimationData && g_pAnimationData->RealFrameCount() >= 1);
}

} // namespace kfm::ui
