/*
 * The canvas pane: a scroll area showing the animation over a checkerboard or white background,
 * with the selected and always-shown frames composed from a cache of full-size pictures and the
 * selection outlined. Mouse drags and arrow keys move the selected frames, and each run of moves
 * is one undo step, opened by beginMove and closed by endMove. TogglePreview renders the frames
 * inside an undo step of their own and puts a player over the viewport. stopPreview reverses this:
 * it removes the player, splits and deletes the rendered images, and undoes that step. The global
 * g_bPreviewPlaying flag, not preview_ alone, decides whether painting, scrolling and editing are
 * suspended.
 */
#include "ImageView.h"

#include "AnimationData.h"
#include "AppSettings.h"
#include "CanvasGeometry.h"
#include "CommandRouter.h"
#include "DisplayHelpers.h"
#include "EdgeLocks.h"
#include "FrameChainBuild.h"
#include "FrameTransparency.h"
#include "Kfm5ResourceIds.h"
#include "PaletteRender.h"
#include "PreviewPlayer.h"
#include "ProgramState.h"
#include "ResourceWidgets.h"
#include "ShellServices.h"
#include "StripEdits.h"
#include "UndoHistory.h"
#include "ViewHost.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace kfm::ui {

using namespace kfm5res;
namespace rules = kfm::shell;

namespace {

// Full-size pictures of the frames the canvas shows (the selection and the frames shown
// always); moving frames only repaints.
constexpr std::size_t kPictureCacheBytes = 64u << 20;

// COLORREF keeps red, green and blue in its own byte order, so each channel is read out with its
// macro.
QColor toColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

QPoint toQPoint(POINT p) {
    return QPoint(static_cast<int>(p.x), static_cast<int>(p.y));
}

POINT toPoint(const QPoint& p) {
    return POINT{p.x(), p.y()};
}

// The animation's size, elastic-size flag and four edge locks, copied for computing move limits.
kfm::model::EdgeLockState edgeLocks() {
    const CAnimationData& a = *g_pAnimationData;
    return {a.AnimationWidth,          a.AnimationHeight,       a.AnimationStateElasticSize,
            a.AnimationStateLockLeft,  a.AnimationStateLockTop, a.AnimationStateLockRight,
            a.AnimationStateLockBottom};
}

// Left gives −1 and Right gives +1; every other key gives 0, which isArrow relies on.
int arrowDx(int key) {
    return key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
}

int arrowDy(int key) {
    return key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
}

bool isArrow(int key) {
    return arrowDx(key) != 0 || arrowDy(key) != 0;
}

} // namespace

CImageView::CImageView(ViewHost& host, QWidget* parent)
    : QAbstractScrollArea(parent), host_(host), pictures_(kPictureCacheBytes) {
    setObjectName(QStringLiteral("Canvas"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFrameShape(QFrame::Box);
    RecalcCanvas();
}

CImageView::~CImageView() {
    // A preview still up when the canvas is destroyed is stopped the same way StopPreview stops
    // it.
    if (preview_)
        stopPreview(false);
}

bool CImageView::previewRunning() const {
    // The global flag can be set while preview_ is empty: TogglePreview sets it on its failure
    // paths so that stopPreview runs its cleanup.
    return g_bPreviewPlaying != 0;
}

// ---------------------------------------------------------------- geometry

void CImageView::RecalcCanvas(int, int) {
    // A missing animation, or a width or height of 0, becomes 1 so that the background image is
    // never empty.
    const int width = g_pAnimationData ? std::max(g_pAnimationData->AnimationWidth, 1) : 1;
    const int height = g_pAnimationData ? std::max(g_pAnimationData->AnimationHeight, 1) : 1;
    zoomed_ = rules::ZoomedSize(width, height, zoom_);
    BackgroundLook look{width, height};
    const TransparencyGrid grid = GetTransparencyGrid();
    // Only a grid whose cells are at least one pixel sets the cell size and the two colours.
    if (grid.cell >= 1) {
        // The cells keep their size on the screen at any zoom.
        look.cell = rules::CheckerCellAtZoom(grid.cell, zoom_);
        look.first = toColor(grid.color1).rgb();
        look.second = toColor(grid.color2).rgb();
    }
    // The views ask again at start-up and after every change of the sheet; a background already
    // built for the same look is kept.
    if (background_.isNull() || !(look == backgroundLook_))
        buildBackground(look);
    // While a preview runs, the scroll range is left as the preview set it.
    if (!previewRunning())
        updateScrollRange();
}

void CImageView::buildBackground(const BackgroundLook& look) {
    // The look is stored first, so the next RecalcCanvas can compare against it even when the fill
    // below is plain white.
    backgroundLook_ = look;
    background_ = QImage(look.width, look.height, QImage::Format_ARGB32_Premultiplied);
    if (look.cell < 1 || background_.isNull()) {
        background_.fill(Qt::white);
        return;
    }
    // A row of cells begins with the first colour or with the second: both rows are made once
    // and every line is a copy of one of them.
    std::vector<QRgb> rows(2 * static_cast<std::size_t>(look.width));
    for (int x = 0; x < look.width; ++x) {
        // With a cell of 8, pixels 0 to 7 of the first row take the first colour and pixels 8 to
        // 15 the second; the second row is the same pattern inverted.
        const bool odd = (x / look.cell) & 1;
        rows[x] = odd ? look.second : look.first;
        rows[look.width + x] = odd ? look.first : look.second;
    }
    const std::size_t lineBytes = static_cast<std::size_t>(look.width) * sizeof(QRgb);
    for (int y = 0; y < look.height; ++y) {
        const QRgb* row = rows.data() + ((y / look.cell) & 1) * look.width;
        std::memcpy(background_.scanLine(y), row, lineBytes);
    }
}

void CImageView::updateScrollRange() {
    // The +2 makes room for the one-pixel border that paintEvent draws on each side of the zoomed
    // animation.
    QSize area(static_cast<int>(zoomed_.cx) + 2, static_cast<int>(zoomed_.cy) + 2);
    // The preview shows the animation at its own size, or fills the pane.
    if (preview_)
        area = fill_ ? QSize(0, 0) : background_.size() + QSize(2, 2);
    // An area that fits the pane without scroll bars needs none, whatever bars show now:
    // measured against a viewport narrowed by a bar, such an area could need the other bar,
    // and showing that one would free the first, over and over.
    QSize view = viewport()->size();
    const QSize most = maximumViewportSize();
    if (area.width() <= most.width() && area.height() <= most.height())
        view = most;
    // The range is the area minus the view, never below 0. For example, an area 802 wide in a view
    // 700 wide scrolls from 0 to 102.
    horizontalScrollBar()->setRange(0, std::max(area.width() - view.width(), 0));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setSingleStep(10);
    verticalScrollBar()->setRange(0, std::max(area.height() - view.height(), 0));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(10);
    showBarsTheRangesNeed();
}

// Qt shows or hides a scroll bar whose range changed only when its event loop next runs: the
// paint that follows a new canvas (a file opened, a zoom) would still show the bars of the canvas
// before, and the pane would be laid out and painted again a moment later. The bars are laid out
// at once instead.
void CImageView::showBarsTheRangesNeed() {
    const auto misplaced = [](const QScrollBar* bar) {
        return bar->isVisible() != (bar->maximum() > bar->minimum());
    };
    const bool asNeeded = horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
                          verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
    // layingOutBars_ stops the resize that follows from coming back in here.
    if (layingOutBars_ || !isVisible() || !asNeeded ||
        (!misplaced(horizontalScrollBar()) && !misplaced(verticalScrollBar())))
        return;
    // Setting a policy lays the bars and the viewport out again; the resize this sends comes
    // back here, and what it still finds is left to Qt's own turn.
    layingOutBars_ = true;
    // Setting the policy it already has is enough to lay the bars and the viewport out again.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layingOutBars_ = false;
}

void CImageView::RefreshCanvas() {
    if (previewRunning())
        return;
    updateScrollRange();
    viewport()->update();
}

POINT CImageView::ScrollPosition() const {
    return POINT{horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void CImageView::ScrollToPosition(POINT position) {
    // Negative positions become 0; QScrollBar itself clamps values above its maximum.
    horizontalScrollBar()->setValue(static_cast<int>(std::max<LONG>(position.x, 0)));
    verticalScrollBar()->setValue(static_cast<int>(std::max<LONG>(position.y, 0)));
}

POINT CImageView::AreaOrigin() const {
    const QSize view = viewport()->size();
    return rules::CanvasAreaOrigin(SIZE{view.width(), view.height()}, zoomed_, ScrollPosition());
}

void CImageView::Zoom(int mode) {
    // The new scroll is computed from the old zoom. RecalcCanvas sets the new range before
    // ScrollToPosition, so the value is not clamped to the old range.
    const POINT scroll = rules::ScrollAfterZoom(ScrollPosition(), zoom_, mode);
    zoom_ = rules::ZoomAfter(zoom_, mode);
    RecalcCanvas();
    viewport()->update();
    ScrollToPosition(scroll);
}

void CImageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The range is updated unless the flag is set with no player in this view.
    if (!previewRunning() || preview_)
        updateScrollRange();
    placePreview();
}

void CImageView::scrollContentsBy(int, int) {
    // The player sits in the viewport at minus the scroll position, so it has to move with every
    // scroll.
    placePreview();
    viewport()->update();
}

// ---------------------------------------------------------------- painting

void CImageView::recomputeSelection() {
    // With no animation, or nothing selected, the rectangle is empty: no outline is drawn and no
    // drag can start.
    RECT bounds{0, 0, 0, 0};
    if (g_pAnimationData && GetSelFramesCount() > 0)
        GetSelFramesBounds(bounds);
    selection_ = bounds;
}

QImage CImageView::composeShownFrames() {
    // Each paint starts from a fresh copy, so the background itself never holds frames.
    QImage shown = background_.copy();
    if (!g_pAnimationData)
        return shown;
    const auto blendsInGrades = [](const CObjFrame& f) {
        return (f.selected || rules::IsFrameAlwaysShown(f)) && kfm::model::blendsInGrades(f);
    };
    // With a frame that blends in grades the frames go onto a layer of their own: such a frame
    // is blended with the frames beneath it over the animation's background colour, as the save
    // blends it, never with the checkerboard.
    const bool layered = std::any_of(g_pAnimationData->frames.begin(),
                                     g_pAnimationData->frames.end(), blendsInGrades);
    // The layer starts transparent, so only the frames' own pixels reach the checkerboard when the
    // layer is drawn on.
    QImage layer;
    if (layered) {
        layer = QImage(shown.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
    }
    QImage& target = layered ? layer : shown;
    // The maker for cache misses. The offset is 0 because the canvas places each picture at its
    // frame's left and top.
    const auto picture = [](const CObjFrame& f) {
        return Thumbnail{FramePicture(f, Transparency::Through), QPoint(0, 0)};
    };
    // The frames shown always first, the selected ones over them.
    for (const bool selectedPass : {false, true})
        for (const CObjFrame& f : g_pAnimationData->frames) {
            // The first pass draws the unselected always-shown frames, the second every selected
            // frame. A selected frame that is also always shown is drawn only once, in the second
            // pass.
            const bool wanted =
                selectedPass ? f.selected != 0 : !f.selected && rules::IsFrameAlwaysShown(f);
            if (wanted && f.GetDisplayImage())
                DrawFrame(target, QPoint(f.left, f.top), f, pictures_.Get(f, picture).image,
                          g_Settings.animBkColor);
        }
    if (layered)
        QPainter(&shown).drawImage(0, 0, layer);
    return shown;
}

QRect CImageView::selectionOnScreen() const {
    // The selection is scaled by the zoom and shifted by the area origin plus one pixel for the
    // border.
    const RECT scaled = rules::ScaleSelection(selection_, zoom_);
    const QPoint origin = toQPoint(AreaOrigin()) + QPoint(1, 1);
    return QRect(origin + QPoint(static_cast<int>(scaled.left), static_cast<int>(scaled.top)),
                 QSize(static_cast<int>(scaled.right - scaled.left),
                       static_cast<int>(scaled.bottom - scaled.top)));
}

void CImageView::paintEvent(QPaintEvent* event) {
    // The player covers the pane while a preview runs.
    if (previewRunning())
        return;
    QPainter painter(viewport());
    const QRect area(toQPoint(AreaOrigin()),
                     QSize(static_cast<int>(zoomed_.cx) + 2, static_cast<int>(zoomed_.cy) + 2));
    // The pane around the animation area.
    const QRegion bands = QRegion(viewport()->rect()).subtracted(QRegion(area));
    // The viewport is marked as painting every pixel itself, so the bands outside the area are
    // filled each time to leave no stale pixels.
    for (const QRect& band : bands)
        painter.fillRect(band,
                         toColor(static_cast<COLORREF>(kfm::shell::g_AppSettings.ColorImageView)));
    // Recomputed on each paint, because frames can move through other views between paints.
    recomputeSelection();
    painter.setClipRect(event->rect());
    painter.setPen(palette().color(QPalette::WindowText));
    // Shrunk by one pixel so that the 1-pixel pen's rectangle lies exactly on the area's outer
    // edge.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    // The composed picture is stretched into the area inside the border, which is the zoomed size.
    painter.drawImage(area.adjusted(1, 1, -1, -1), composeShownFrames());
    const QRect selection = selectionOnScreen();
    if (kfm::shell::g_AppSettings.OptionsThumbDispFrame && !selection.isEmpty()) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // drawRect covers one extra pixel right and below. Widening the selection by one pixel at
        // the left and top therefore puts the dotted line one pixel outside it on all four sides.
        painter.drawRect(selection.adjusted(-1, -1, 0, 0));
    }
}

// ---------------------------------------------------------------- moving the selection

POINT CImageView::selectionPosition() const {
    return POINT{selection_.left, selection_.top};
}

bool CImageView::moveSelectionTo(POINT wanted) {
    if (!g_pAnimationData)
        return false;
    const POINT now = selectionPosition();
    // The limits depend on the selection's bounds, its position, the edge locks and the number of
    // real frames.
    const rules::MoveLimits limits =
        rules::ComputeMoveLimits(selection_, now, edgeLocks(), g_pAnimationData->RealFrameCount());
    const POINT target = rules::ClampToLimits(wanted, limits);
    // A target the limits clamp back onto the current position is not a move: nothing changes or
    // repaints.
    if (target.x == now.x && target.y == now.y)
        return false;
    if (!rules::MoveSelectedFramesTo(static_cast<int>(target.x), static_cast<int>(target.y)))
        return false;
    recomputeSelection();
    viewport()->update();
    return true;
}

void CImageView::beginMove() {
    // The start position is recorded so that endMove can tell whether the selection actually
    // moved.
    TheUndoHistory().BeginStep(kUndoKindMove);
    start_ = selectionPosition();
}

void CImageView::endMove() {
    const POINT now = selectionPosition();
    // A move that ended where it began leaves the step unchanged, and the history drops it.
    if (now.x != start_.x || now.y != start_.y)
        host_.SelectionMoved();
    // The step is always ended, pairing the BeginStep in beginMove.
    TheUndoHistory().EndStep(0);
}

void CImageView::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // A right click opens the context menu unless a preview is running.
    if (event->button() == Qt::RightButton) {
        if (!previewRunning())
            showContextMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton || previewRunning() || !g_pAnimationData)
        return;
    recomputeSelection();
    const QRect selection = selectionOnScreen();
    // A press outside the selection starts nothing, so a drag can only begin on the selection.
    if (selection.isEmpty() || !selection.contains(at))
        return;
    dragging_ = true;
    firstMove_ = true;
    // The grab offset, in screen pixels from the selection's corner, keeps the selection at the
    // same place under the pointer while dragging.
    grab_ = toPoint(at - selection.topLeft());
    start_ = selectionPosition();
}

void CImageView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (!dragging_) {
        updateCursor(at);
        return;
    }
    // The undo step opens on the first move, so a click without movement opens none. Release calls
    // endMove only when a move began.
    if (firstMove_) {
        firstMove_ = false;
        beginMove();
    }
    moveSelectionTo(rules::PositionFromMouse(toPoint(at), grab_, AreaOrigin(), zoom_));
}

void CImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_)
        return;
    dragging_ = false;
    if (!firstMove_)
        endMove();
}

void CImageView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        host_.ExecuteCommand(ID_FRAME_EDIT_OBJECT);
}

void CImageView::keyPressEvent(QKeyEvent* event) {
    if (!isArrow(event->key()) || previewRunning() || !g_pAnimationData) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    recomputeSelection();
    // Presses that auto-repeat while a key is held all go into the single step opened by the first
    // press.
    if (!keyRun_) {
        keyRun_ = true;
        beginMove();
    }
    // The step size depends on whether Shift is held.
    const int step = rules::KeyMoveStep(event->modifiers() & Qt::ShiftModifier);
    const POINT now = selectionPosition();
    moveSelectionTo(
        POINT{now.x + arrowDx(event->key()) * step, now.y + arrowDy(event->key()) * step});
}

void CImageView::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeated releases are ignored, so the step stays open until the key is really released.
    if (!isArrow(event->key()) || event->isAutoRepeat() || !keyRun_) {
        QAbstractScrollArea::keyReleaseEvent(event);
        return;
    }
    keyRun_ = false;
    endMove();
}

void CImageView::updateCursor(const QPoint& at) {
    // While the context menu is open the cursor stays an arrow.
    if (contextMenuShown_)
        return;
    const QRect selection = selectionOnScreen();
    // Only the visible part of the selection counts, since parts scrolled out of the viewport are
    // clipped away.
    const bool overSelection = !previewRunning() && !selection.isEmpty() &&
                               selection.intersected(viewport()->rect()).contains(at);
    viewport()->setCursor(overSelection ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

void CImageView::showContextMenu(const QPoint& globalPosition) {
    // With no menu loaded, nothing is shown.
    std::unique_ptr<QMenu> menu = LoadCommandMenu(kCanvasMenu, 0, host_.Router(), window());
    if (!menu)
        return;
    contextMenuShown_ = true;
    viewport()->setCursor(Qt::ArrowCursor);
    menu->exec(globalPosition);
    contextMenuShown_ = false;
}

// ---------------------------------------------------------------- preview

namespace {

class WaitCursor {
public:
    // Shows the wait cursor for the lifetime of the object, covering the rendering below.
    WaitCursor() { ::shell().setWaitCursor(true); }
    ~WaitCursor() { ::shell().setWaitCursor(false); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The preview inside the pane: no toolbar, the size the pane gives it.
constexpr unsigned kPreviewStyle = 0x03 | PreviewPlayer::NoToolbar | PreviewPlayer::NoResize;

} // namespace

void CImageView::TogglePreview() {
    if (previewRunning()) {
        stopPreview(true);
        return;
    }
    // Nothing to preview without at least one real frame.
    if (!g_pAnimationData || g_pAnimationData->RealFrameCount() < 1)
        return;
    // The other views stay disabled until stopPreview enables them again.
    host_.EnableViews(false);
    FrameList& frames = g_pAnimationData->frames;
    // Rendering runs inside an undo step of its own kind, which stopPreview recognises and undoes.
    TheUndoHistory().BeginStep(kUndoKindSaveAndPreview);
    int rendered = 0;
    {
        WaitCursor wait;
        ProgressBegin(IDS_CAPTION_RENDERING, CountObjectFrames(-1));
        rendered = RenderImagesFromFrames(&frames, IsEscapePressed, nullptr);
        ProgressEnd();
    }
    TheUndoHistory().EndStep(0);
    if (rendered == 2) {
        // Cancelled: everything the start did is taken back at once.
        g_bPreviewPlaying = 1;
        stopPreview(false);
        return;
    }
    PutAllFramesInfo(1);
    // A failed build is cleaned up the same way as a cancel.
    if (BuildFramesImage(frames, 1, 1) != 1) {
        g_bPreviewPlaying = 1;
        stopPreview(false);
        return;
    }
    // Restored when the preview is toggled off.
    savedScroll_ = ScrollPosition();
    preview_ = std::make_unique<PreviewPlayer>(kPreviewStyle, viewport());
    preview_->setObjectName(QStringLiteral("PlayANIMGIF"));
    const auto head = static_cast<KpxHandle>(frames.front().GetDisplayImage());
    preview_->SetFrames(head);
    preview_->TakeFrames(true);
    preview_->SetEndCommand(static_cast<int>(ID_PLAYER_PAUSE));
    preview_->SetStretch(fill_);
    preview_->SetBackground(g_Settings.animBkColor);
    preview_->SetNotify(this, WM_CANVAS_PREVIEW_FRAME);
    playing_ = true;
    // Once the flag is set, paintEvent returns early and the player alone fills the pane.
    g_bPreviewPlaying = 1;
    updateScrollRange();
    placePreview();
    preview_->show();
}

void CImageView::StopPreview() {
    stopPreview(false);
}

void CImageView::stopPreview(bool toggled) {
    if (!previewRunning())
        return;
    host_.EnableViews(true);
    if (toggled)
        host_.SelectionChanged();
    // The player is paused before it is destroyed.
    if (preview_) {
        preview_->Pause();
        preview_.reset();
    }
    if (g_pAnimationData) {
        // The joined image is split again and the rendered images deleted, before the undo below.
        SplitFramesImage(g_pAnimationData->frames, 1);
        DeleteRenderedImages(g_pAnimationData->frames);
    }
    g_bPreviewPlaying = 0;
    playing_ = false;
    // The undo runs only if the most recent step is still the preview's, which takes the rendering
    // back.
    if (TheUndoHistory().GetCurrentKind() == kUndoKindSaveAndPreview)
        TheUndoHistory().Undo();
    // Only a stop that is not the toggle clears these image objects from the frames.
    if (!toggled && g_pAnimationData)
        ClearNPImageObjects(g_pAnimationData->frames);
    updateScrollRange();
    // The scroll is restored after the range is recomputed, so it is not clamped to the preview's
    // range.
    if (toggled)
        ScrollToPosition(savedScroll_);
    viewport()->update();
}

void CImageView::placePreview() {
    if (!preview_)
        return;
    const QSize view = viewport()->size();
    // In fill mode the player covers the viewport exactly.
    if (fill_) {
        preview_->setGeometry(QRect(QPoint(0, 0), view));
        return;
    }
    const QSize area = background_.size() + QSize(2, 2);
    const POINT scroll = ScrollPosition();
    // Otherwise the player is the animation's size plus its border, shifted by the scroll, and at
    // least as large as the viewport.
    preview_->setGeometry(QRect(QPoint(static_cast<int>(-scroll.x), static_cast<int>(-scroll.y)),
                                area.expandedTo(view)));
}

void CImageView::OnPlayerCommand(UINT id) {
    if (!preview_)
        return;
    // Play, pause and fill return at once. Every other command first pauses the player and then
    // steps it.
    switch (id) {
    case ID_PLAYER_PLAY:
        playing_ = true;
        if (preview_->IsPaused())
            preview_->Play();
        return;
    case ID_PLAYER_PAUSE:
        playing_ = false;
        preview_->Pause();
        return;
    case ID_PLAYER_FILL:
        fill_ = !fill_;
        updateScrollRange();
        preview_->SetStretch(fill_);
        placePreview();
        // A paused player does not repaint by itself, so it is asked to after a change of stretch.
        if (preview_->IsPaused())
            preview_->update();
        return;
    default:
        break;
    }
    playing_ = false;
    preview_->Pause();
    switch (id) {
    case ID_PLAYER_FIRST:
        preview_->FirstFrame();
        break;
    case ID_PLAYER_PREVIOUS:
        preview_->PreviousFrame();
        break;
    case ID_PLAYER_NEXT:
        preview_->NextFrame();
        break;
    case ID_PLAYER_LAST:
        preview_->LastFrame();
        break;
    default:
        break;
    }
}

LRESULT CImageView::WindowProc(UINT message, WPARAM, LPARAM) {
    // Each notification of a new frame asks the router for an idle update. All messages return 0.
    if (message == WM_CANVAS_PREVIEW_FRAME)
        host_.Router().RequestIdleUpdate();
    return 0;
}

int CImageView::GetPreviewFrameCount() const {
    // 0 when no player exists.
    return preview_ ? preview_->FrameCount() : 0;
}

int CImageView::GetPreviewCurrentFrame() const {
    return preview_ ? preview_->CurrentFrame() : 0;
}

} // namespace kfm::ui
