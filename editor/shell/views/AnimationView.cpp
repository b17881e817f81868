/*
 * Shows the animation's frames as a vertical strip of thumbnails and keeps it in step with the
 * global animation data in both directions. RefreshItems reads the thumbnail settings, then
 * resyncs the model, the selection and the current item from the frame list. The selectionChanged
 * and currentChanged overrides write the user's changes back to the frames and post one coalesced
 * refresh message that tells the host. The syncing_ flag keeps changes the view makes itself from
 * being written back. The view also handles label editing, dragging frames out and in (with a
 * right-button menu), auto scrolling while dragging, and printing.
 */
#include "AnimationView.h"

#include "AppSettings.h"
#include "CommandRouter.h"
#include "FrameRoom.h"
#include "FrameTransfer.h"
#include "Kfm5ResourceIds.h"
#include "PopupMenu.h"
#include "ProgramState.h"
#include "ResourceAccess.h"
#include "ResourceWidgets.h"
#include "StripEdits.h"
#include "StripPrinter.h"
#include "ViewHost.h"
#include "resources/ResourceTable.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace kfm::ui {

using namespace kfm5res;
using kfm::shell::DropEffect;

namespace {

// A thumbnail is a few kilobytes; the cache keeps the thumbnails of very long animations.
constexpr std::size_t kThumbnailCacheBytes = 256u << 20;
// Adding or removing this many rows at once happens with updates switched off.
constexpr int kLockedUpdateRows = 5;
// Milliseconds between auto-scroll steps while a drag rests where DragScrollDirection asks for
// scrolling.
constexpr int kAutoScrollPause = 150;

// Returns a null QImage when the resource is missing or does not load as PNG, so the painting code
// can receive a null marker.
QImage loadMarker(UINT id) {
    QImage marker;
    const QByteArray data = ResourceData(RT_BITMAP, id);
    if (!data.isEmpty())
        marker.loadFromData(data, "PNG");
    return marker;
}

// Every effect other than Move maps to CopyAction.
Qt::DropAction toAction(DropEffect effect) {
    return effect == DropEffect::Move ? Qt::MoveAction : Qt::CopyAction;
}

} // namespace

// The delegate draws from paint_, and the constructor fills paint_ before the model is set, so the
// first layout already has its font, labels and markers.
CAnimationView::CAnimationView(ViewHost& host, CGIFAnimDoc* document, QWidget* parent)
    : QListView(parent), host_(host), document_(document), model_(this),
      thumbnails_(kThumbnailCacheBytes), delegate_(paint_, this) {
    setObjectName(QStringLiteral("FrameStrip"));
    paint_.thumbnails = &thumbnails_;
    paint_.font = QApplication::font();
    paint_.labelPrefixFormat = ResourceText(IDS_FRAME_LABEL_PREFIX);
    paint_.placeholderLabel = ResourceString(IDS_FRAME_LABEL_PLACEHOLDER);
    loadMarkers();
    setModel(&model_);
    setItemDelegate(&delegate_);
    setFrameShape(QFrame::Box);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    // Clicks on a selected item go through the edit override below, which decides whether the
    // click landed on the label.
    setEditTriggers(QAbstractItemView::SelectedClicked);
    setDragEnabled(true);
    setAcceptDrops(true);
    // Qt's drop indicator and auto scroll are switched off because the strip draws its own markers
    // from paint_.dropItem and paint_.dropMode and scrolls whole rows with autoScroll_.
    setDropIndicatorShown(false);
    setAutoScroll(false);
    // The menu is opened from mouseReleaseEvent instead, so that a right press followed by a move
    // can become a drag.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackgroundRole(QPalette::Base);
    autoScroll_.setInterval(kAutoScrollPause);
    connect(&autoScroll_, &QTimer::timeout, this, [this] { autoScrollStep(); });
    RefreshItems();
}

CAnimationView::~CAnimationView() = default;

void CAnimationView::loadMarkers() {
    paint_.markerAfter = loadMarker(IDB_DROP_AFTER);
    paint_.markerBefore = loadMarker(IDB_DROP_BEFORE);
}

// The row size comes from the thumbnail settings and the font height. Cached thumbnails fit only
// one style, so the cache is cleared only when the new style differs from the old one.
void CAnimationView::readSettings() {
    const auto& s = kfm::shell::g_AppSettings;
    paint_.textHeight = QFontMetrics(paint_.font).height();
    paint_.rowSize =
        kfm::shell::StripRowSize(s.ThumbnailWidth, s.ThumbnailHeight, paint_.textHeight);
    const auto layout = kfm::shell::LayoutStripItem(
        RECT{0, 0, paint_.rowSize.cx, paint_.rowSize.cy}, paint_.textHeight);
    ThumbnailStyle style;
    style.thumbnail = QSize(static_cast<int>(layout.thumbnail.right - layout.thumbnail.left),
                            static_cast<int>(layout.thumbnail.bottom - layout.thumbnail.top));
    // Without an animation, the screen size keeps the ThumbnailStyle defaults.
    if (g_pAnimationData) {
        style.screenWidth = g_pAnimationData->AnimationWidth;
        style.screenHeight = g_pAnimationData->AnimationHeight;
    }
    style.withPosition = s.OptionsThumbDispWithPos != 0;
    style.transparent = s.OptionsThumbDispTransp != 0;
    style.background = g_Settings.animBkColor;
    if (!(style == paint_.style))
        thumbnails_.Clear();
    paint_.style = style;
}

// The int argument is ignored. readSettings runs before syncItems and doItemsLayout so that the
// layout uses the current row size.
void CAnimationView::RefreshItems(int) {
    host_.UpdateScaledThumbnailSize();
    readSettings();
    syncItems();
    doItemsLayout();
    // The view scrolls to the first selected frame only when the animation has at least one real
    // frame.
    if (g_pAnimationData && g_pAnimationData->RealFrameCount() >= 1)
        if (const int first = GetFirstSelFrameIndex(); first >= 0)
            EnsureItemVisible(first, 0);
    viewport()->update();
}

void CAnimationView::RedrawSelectedItems() {
    if (!g_pAnimationData)
        return;
    for (const int index : GetSelFramesArray())
        if (index >= 0 && index < model_.rowCount())
            viewport()->update(visualRect(model_.index(index)));
}

void CAnimationView::syncItems() {
    // When the row count changes by kLockedUpdateRows or more (for example from 2 rows to 10),
    // updates are switched off so the rows are not repainted one at a time.
    const int change = std::abs(FrameStripModel::NodeCount() - model_.rowCount());
    const bool lock = change >= kLockedUpdateRows;
    if (lock)
        setUpdatesEnabled(false);
    model_.SyncItems();
    if (g_pAnimationData)
        thumbnails_.KeepOnly(g_pAnimationData->frames);
    SyncSelection();
    SyncFocus();
    if (lock)
        setUpdatesEnabled(true);
}

// The view selection is rebuilt from each frame's selected flag, and the row is the frame's
// position in the list. Frames beyond the model's row count are skipped. syncing_ stops
// selectionChanged from writing the result back and posting a refresh.
void CAnimationView::SyncSelection() {
    if (!g_pAnimationData || !selectionModel())
        return;
    QItemSelection selection;
    int row = 0;
    for (const CObjFrame& frame : g_pAnimationData->frames) {
        if (frame.selected && row < model_.rowCount())
            selection.select(model_.index(row), model_.index(row));
        ++row;
    }
    syncing_ = true;
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
}

void CAnimationView::SyncFocus() {
    if (!g_pAnimationData || !selectionModel())
        return;
    const int current = GetCurrentFrameIndex();
    syncing_ = true;
    if (current >= 0 && current < model_.rowCount())
        selectionModel()->setCurrentIndex(model_.index(current), QItemSelectionModel::NoUpdate);
    else
        selectionModel()->clearCurrentIndex();
    syncing_ = false;
}

// With partialOk nonzero, an item that is even partly inside the viewport is left where it is.
// Otherwise scrollTo brings the whole item into view.
void CAnimationView::EnsureItemVisible(int index, int partialOk) {
    if (index < 0 || index >= model_.rowCount())
        return;
    const QModelIndex item = model_.index(index);
    if (partialOk && viewport()->rect().intersects(visualRect(item)))
        return;
    scrollTo(item, QAbstractItemView::EnsureVisible);
}

// ---------------------------------------------------------------- selection

void CAnimationView::selectionChanged(const QItemSelection& selected,
                                      const QItemSelection& deselected) {
    QListView::selectionChanged(selected, deselected);
    if (syncing_ || !g_pAnimationData)
        return;
    // The host is told once through postRefresh, however many selection signals a click or range
    // selection causes.
    postRefresh();
    std::vector<int> cleared;
    std::vector<int> set;
    for (const QModelIndex& index : deselected.indexes())
        cleared.push_back(index.row());
    for (const QModelIndex& index : selected.indexes())
        set.push_back(index.row());
    // Both lists are sorted for binary_search. Deselection is applied before selection, so a row
    // in both lists ends up selected.
    std::sort(cleared.begin(), cleared.end());
    std::sort(set.begin(), set.end());
    // One walk over the list, however many rows a click changed.
    int row = 0;
    for (CObjFrame& frame : g_pAnimationData->frames) {
        if (std::binary_search(cleared.begin(), cleared.end(), row))
            frame.selected = 0;
        if (std::binary_search(set.begin(), set.end(), row))
            frame.selected = 1;
        ++row;
    }
}

void CAnimationView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    if (syncing_ || !g_pAnimationData || !current.isValid())
        return;
    postRefresh();
    // The animation's current frame follows the row the user moved to.
    SetCurrentFrame(current.row());
}

// refreshPending_ is set while a WM_STRIP_REFRESH is queued, so further calls add nothing. A click
// that deselects three rows, selects one and moves the current item therefore posts a single
// message.
void CAnimationView::postRefresh() {
    if (refreshPending_)
        return;
    refreshPending_ = true;
    PostMessageTo(this, WM_STRIP_REFRESH, 0, 0);
}

// Posted messages other than WM_STRIP_REFRESH are ignored, and the result is always 0.
LRESULT CAnimationView::WindowProc(UINT message, WPARAM, LPARAM) {
    if (message == WM_STRIP_REFRESH)
        onCoalescedRefresh();
    return 0;
}

bool CAnimationView::event(QEvent* event) {
    // DispatchPostedMessage turns a message posted by PostMessageTo back into a WindowProc call;
    // every other event goes to QListView.
    if (DispatchPostedMessage(event, *this))
        return true;
    return QListView::event(event);
}

void CAnimationView::onCoalescedRefresh() {
    // The flag is cleared first, so a change made while the host handles this refresh posts a new
    // one. refreshCount_ counts every handled refresh, but the host is told only when at least one
    // frame is selected.
    refreshPending_ = false;
    ++refreshCount_;
    if (GetSelFramesCount() == 0)
        return;
    host_.SelectionChanged();
}

// Runs after a drag or drop has changed the frame list, and ends by telling the host that the
// frames changed.
void CAnimationView::afterFramesChanged() {
    RefreshItems();
    SyncSelection();
    SyncFocus();
    host_.FramesChanged();
}

// ---------------------------------------------------------------- mouse and keys

int CAnimationView::itemAt(const QPoint& point) const {
    // Returns -1 when no item lies under the point.
    return indexAt(point).row();
}

void CAnimationView::mousePressEvent(QMouseEvent* event) {
    // The press point is kept for every button; startDrag and the right-button drag use it to find
    // the item the drag began on, not the item now under the mouse.
    pressPoint_ = event->position().toPoint();
    // A right press that moves starts a drag; one that is released shows the menu.
    if (event->button() == Qt::RightButton)
        rightButtonDown_ = true;
    QListView::mousePressEvent(event);
}

void CAnimationView::mouseMoveEvent(QMouseEvent* event) {
    if (rightButtonDown_ && (event->buttons() & Qt::RightButton) &&
        (event->position().toPoint() - pressPoint_).manhattanLength() >=
            QApplication::startDragDistance()) {
        // Clearing the flag keeps the later right release from also opening the menu.
        rightButtonDown_ = false;
        StartFrameDrag(itemAt(pressPoint_), Qt::RightButton);
        return;
    }
    QListView::mouseMoveEvent(event);
}

void CAnimationView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // The menu opens only when the press did not become a drag. The base release runs first,
        // so the selection is settled before the menu's commands act on it.
        const bool menu = rightButtonDown_;
        rightButtonDown_ = false;
        QListView::mouseReleaseEvent(event);
        if (menu)
            showContextMenu(event->globalPosition().toPoint());
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void CAnimationView::mouseDoubleClickEvent(QMouseEvent* event) {
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        host_.ExecuteCommand(ID_FRAME_EDIT_OBJECT);
}

void CAnimationView::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter opens the frame unless a label is being edited or Shift or Ctrl is held. The key is
    // still passed to QListView afterwards.
    if (enter && state() != QAbstractItemView::EditingState &&
        !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
        host_.ExecuteCommand(ID_FRAME_EDIT_OBJECT);
    QListView::keyPressEvent(event);
}

void CAnimationView::showContextMenu(const QPoint& at) {
    std::unique_ptr<QMenu> menu = LoadCommandMenu(kStripMenu, 0, host_.Router(), window());
    // When kStripMenu cannot be loaded, no menu is shown.
    if (menu)
        menu->exec(at);
}

// ---------------------------------------------------------------- label editing

bool CAnimationView::labelEditAllowed(const QModelIndex& index) const {
    // A label can be edited only when no edit is open, exactly one frame is selected, and that
    // frame is selected and has an image.
    if (editing_ || GetSelFramesCount() != 1 || !index.isValid())
        return false;
    const CObjFrame* frame = FrameStripModel::FrameAt(index.row());
    return frame && frame->selected && frame->GetImage();
}

bool CAnimationView::insideLabelEditor(const QModelIndex& index, const QPoint& point) const {
    return StripLabelEditorRect(paint_, visualRect(index)).contains(point);
}

bool CAnimationView::EditLabel() {
    const int first = GetFirstSelFrameIndex();
    if (first < 0 || first >= model_.rowCount())
        return false;
    // editByCommand_ lets the edit override accept this AllEditTriggers call; it is reset whether
    // or not an editor opened.
    editByCommand_ = true;
    const bool started = edit(model_.index(first), AllEditTriggers, nullptr);
    editByCommand_ = false;
    return started;
}

// There are three paths. While an editor is open, calls pass straight through. A SelectedClicked
// click records whether it hit the label of an editable frame. Qt's delayed edit then comes back
// with AllEditTriggers, which is accepted only after such a click or from EditLabel.
bool CAnimationView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (state() == QAbstractItemView::EditingState)
        return QListView::edit(index, trigger, event);
    if (trigger == SelectedClicked) {
        // A click on the selected frame's label starts an edit after the double-click time;
        // a click on its number or thumbnail only selects.
        const auto* mouse = dynamic_cast<QMouseEvent*>(event);
        clickEditPending_ = mouse && labelEditAllowed(index) &&
                            insideLabelEditor(index, mouse->position().toPoint());
        return clickEditPending_ && QListView::edit(index, trigger, event);
    }
    if (trigger != AllEditTriggers || !(editByCommand_ || clickEditPending_))
        return false;
    clickEditPending_ = false;
    if (!labelEditAllowed(index))
        return false;
    // The flag and the host's state are set before the editor opens and are undone if QListView
    // refuses to open it.
    editing_ = true;
    host_.SetLabelEditing(true);
    if (QListView::edit(index, trigger, event))
        return true;
    editing_ = false;
    host_.SetLabelEditing(false);
    return false;
}

void CAnimationView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QListView::closeEditor(editor, hint);
    // Only an edit that this view started resets the flag and tells the host.
    if (!editing_)
        return;
    editing_ = false;
    host_.SetLabelEditing(false);
}

// ---------------------------------------------------------------- dragging out

void CAnimationView::startDrag(Qt::DropActions) {
    // Qt's left-button drag is routed to StartFrameDrag, using the item under the press point.
    StartFrameDrag(itemAt(pressPoint_), Qt::LeftButton);
}

void CAnimationView::StartFrameDrag(int sourceItem, Qt::MouseButton) {
    if (!g_pAnimationData || editing_)
        return;
    // An empty frame list clears the frame marks and starts no drag.
    FrameList frames = kfm::shell::TakeDragFrames();
    if (frames.empty()) {
        ClearFramesMark();
        return;
    }
    // While the drag runs, these fields let dropEvent recognise this view's own drag; droppedHere_
    // records whether that drag landed back here.
    dragSourceItem_ = sourceItem;
    dragFromThisView_ = true;
    droppedHere_ = false;
    auto data = std::make_unique<FramesMimeData>(this, std::move(frames));
    const Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction;
    Qt::DropAction result = Qt::IgnoreAction;
    if (dragRunner_) {
        // dragRunner_ can run the drag in place of QDrag; its result is used in the same way.
        result = dragRunner_(data.get(), allowed);
    } else {
        auto* drag = new QDrag(this);
        // QDrag takes ownership of the mime data, so the unique_ptr releases it.
        drag->setMimeData(data.release());
        result = drag->exec(allowed, Qt::CopyAction);
    }
    dragFromThisView_ = false;
    // FinishDragFrames is told that frames moved away only for a Move that landed somewhere else.
    // Any accepted action refreshes the strip.
    const bool movedElsewhere = result == Qt::MoveAction && !droppedHere_;
    kfm::shell::FinishDragFrames(movedElsewhere);
    if (result != Qt::IgnoreAction)
        afterFramesChanged();
    dragSourceItem_ = -1;
    droppedHere_ = false;
}

// ---------------------------------------------------------------- dropping in

void CAnimationView::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData() || !OffersFrames(*event->mimeData()) || editing_) {
        event->ignore();
        return;
    }
    // rightButtonDrag_ starts false for each drag and is set in dragMoveEvent while the right
    // button is held.
    rightButtonDrag_ = false;
    clearDropTarget();
    event->acceptProposedAction();
}

void CAnimationView::dragMoveEvent(QDragMoveEvent* event) {
    const QMimeData* data = event->mimeData();
    // An empty strip refuses the drag, because trackDropTarget needs at least one row.
    if (!data || !OffersFrames(*data) || editing_ || model_.rowCount() == 0) {
        event->ignore();
        return;
    }
    if (event->buttons() & Qt::RightButton)
        rightButtonDrag_ = true;
    dragPoint_ = event->position().toPoint();
    scrollDirection_ = kfm::shell::DragScrollDirection(dragPoint_.y(), viewport()->height());
    // A nonzero direction scrolls one step at once and then every kAutoScrollPause milliseconds; a
    // zero direction stops the timer.
    if (scrollDirection_ != 0 && !autoScroll_.isActive()) {
        autoScrollStep();
        autoScroll_.start();
    } else if (scrollDirection_ == 0) {
        autoScroll_.stop();
    }
    trackDropTarget();
    const DropEffect effect = kfm::shell::ProposedDropEffect(
        IsDragFrom(*data, this), event->modifiers() & Qt::ShiftModifier,
        event->modifiers() & Qt::ControlModifier);
    event->setDropAction(toAction(effect));
    event->accept();
}

void CAnimationView::trackDropTarget() {
    // Beyond the last item the drop goes to the last one, the placeholder.
    const int count = model_.rowCount();
    // With 10 rows, the last of them the placeholder, a point below every row gives -1 and becomes
    // 9. DropModeFor then picks the mode from the point's offset within that item's rect.
    int item = itemAt(dragPoint_);
    if (item < 0)
        item = count - 1;
    const QRect rect = visualRect(model_.index(item));
    setDropTarget(item,
                  kfm::shell::DropModeFor(item, count, dragPoint_.y() - rect.top(), rect.height()));
}

void CAnimationView::dragLeaveEvent(QDragLeaveEvent* event) {
    autoScroll_.stop();
    clearDropTarget();
    event->accept();
}

void CAnimationView::autoScrollStep() {
    if (scrollDirection_ == 0) {
        autoScroll_.stop();
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    // Each step scrolls by one row height in the direction's sign.
    bar->setValue(bar->value() + scrollDirection_ * static_cast<int>(paint_.rowSize.cy));
    // The items moved under the resting mouse.
    trackDropTarget();
    viewport()->update();
}

// The menu's default action is the proposed effect. Choosing anything else, or dismissing the
// menu, gives nullopt. If the menu cannot be loaded, the proposed effect is used without asking.
std::optional<DropEffect> CAnimationView::chooseDropEffect(const QPoint& at, DropEffect proposed) {
    std::unique_ptr<QMenu> menu = LoadPopupMenu(kDropMenu, 0, window());
    if (!menu)
        return proposed;
    menu->setDefaultAction(
        FindMenuCommand(*menu, proposed == DropEffect::Move ? ID_DROP_MOVE : ID_DROP_COPY));
    const QAction* chosen = menu->exec(at, menu->defaultAction());
    switch (MenuCommandOf(chosen)) {
    case ID_DROP_MOVE:
        return DropEffect::Move;
    case ID_DROP_COPY:
        return DropEffect::Copy;
    default:
        return std::nullopt;
    }
}

void CAnimationView::dropEvent(QDropEvent* event) {
    autoScroll_.stop();
    const QMimeData* data = event->mimeData();
    // The target is read before clearDropTarget resets it to -1 and kDropAfter.
    const int item = paint_.dropItem;
    const int mode = paint_.dropMode;
    clearDropTarget();
    if (!data || item < 0) {
        event->ignore();
        return;
    }
    const bool fromThisView = IsDragFrom(*data, this);
    DropEffect effect =
        kfm::shell::ProposedDropEffect(fromThisView, event->modifiers() & Qt::ShiftModifier,
                                       event->modifiers() & Qt::ControlModifier);
    if (rightButtonDrag_) {
        rightButtonDrag_ = false;
        const std::optional<DropEffect> chosen =
            chooseDropEffect(mapToGlobal(event->position().toPoint()), effect);
        if (!chosen) {
            event->ignore();
            return;
        }
        effect = *chosen;
    }
    // Moving this view's own drag onto the item it started from is refused, and the frames stay as
    // they were.
    if (effect == DropEffect::Move && fromThisView && item == dragSourceItem_) {
        event->ignore();
        return;
    }
    FrameList incoming = FramesFromDrop(*data, document_);
    if (incoming.empty()) {
        event->ignore();
        return;
    }
    // Frames of this program's own drag share their pictures until a save gives each its own:
    // a copy of them must leave room for that.
    if (qobject_cast<const FramesMimeData*>(data) &&
        !(effect == DropEffect::Move && fromThisView) &&
        !ImagesFit(static_cast<int>(incoming.size()))) {
        event->ignore();
        return;
    }
    kfm::shell::FrameDrop drop;
    drop.targetItem = item;
    drop.mode = mode;
    drop.effect = effect;
    drop.fromThisView = fromThisView;
    drop.dragSourceItem = dragSourceItem_;
    kfm::shell::DropFrames(std::move(incoming), drop);
    // The drop action tells the drag source which effect was done; for this view's own drag,
    // StartFrameDrag gets it back as its result.
    event->setDropAction(toAction(effect));
    event->accept();
    // A drag from this strip refreshes when its own side ends.
    if (fromThisView)
        droppedHere_ = true;
    else
        afterFramesChanged();
}

// Only the old and new target rows are repainted, and nothing is repainted when neither the item
// nor the mode changed. An item of -1 means no target.
void CAnimationView::setDropTarget(int item, int mode) {
    if (item == paint_.dropItem && mode == paint_.dropMode)
        return;
    const int old = paint_.dropItem;
    paint_.dropItem = item;
    paint_.dropMode = mode;
    for (const int row : {old, item})
        if (row >= 0 && row < model_.rowCount())
            viewport()->update(visualRect(model_.index(row)));
}

void CAnimationView::clearDropTarget() {
    setDropTarget(-1, kfm::shell::kDropAfter);
}

// ---------------------------------------------------------------- printing

void CAnimationView::Print() {
    StripPrinter printer(*this);
    printer.Run();
}

// Prints onto the given printer and returns what StripPrinter::PrintTo returns.
int CAnimationView::PrintTo(QPrinter& target) {
    StripPrinter printer(*this);
    return printer.PrintTo(target);
}

} // namespace kfm::ui
