/*
 * Paints a toolbar's buttons itself while the bar is flat, and otherwise leaves all painting to
 * QToolBar. An event filter on each button swallows the button's own Paint events, and the bar's
 * paintEvent draws the face, the gripper, the etched separators and the raised, sunken or flat
 * buttons in colours taken from the palette. The same filter and mouseMoveEvent track the hot
 * button, and a timer clears it once the pointer has left the bar. At each stage of a paint an
 * optional owner callback can draw as well or draw instead. Button pictures are cached per icon
 * and size, and CMainToolBar adds a router-driven context menu.
 */
#include "ToolBarEx.h"

#include "CommandRouter.h"
#include "Kfm5ResourceIds.h"
#include "ResourceWidgets.h"

#include <QActionEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QToolButton>

namespace kfm::ui {

namespace {

// Leaves room for the double gripper: the bars and 4 (horizontal) or 6 (vertical) pixels.
class GripperStyle : public QProxyStyle {
public:
    // Only the handle extent is changed, to the gripper width plus the offset for the bar's
    // direction: 8 + 4 = 12 pixels horizontal, 8 + 6 = 14 vertical. A widget that is not a
    // QToolBar counts as horizontal.
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_ToolBarHandleExtent) {
            const auto* bar = qobject_cast<const QToolBar*>(widget);
            const bool vertical = bar && bar->orientation() == Qt::Vertical;
            return CToolBarEx::kGripperWidth +
                   (vertical ? CToolBarEx::kVerticalOffset : CToolBarEx::kHorizontalOffset);
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// A 3-D rectangle's edge: topLeft colour on the top and left, bottomRight on the others.
void draw3dRect(QPainter& painter, const QRect& r, const QColor& topLeft,
                const QColor& bottomRight) {
    // The top row stops one pixel short and the left column one pixel short, so the bottomRight
    // colour owns the top-right, bottom-left and bottom-right corners; on a 3x3 rect the top row
    // is 2 pixels and the right column 3.
    painter.fillRect(r.left(), r.top(), r.width() - 1, 1, topLeft);
    painter.fillRect(r.left(), r.top(), 1, r.height() - 1, topLeft);
    painter.fillRect(r.right(), r.top(), 1, r.height(), bottomRight);
    painter.fillRect(r.left(), r.bottom(), r.width(), 1, bottomRight);
}

// One colour on all four edges; painted in the face colour it wipes out any edge drawn earlier.
void drawFrame(QPainter& painter, const QRect& r, const QColor& colour) {
    draw3dRect(painter, r, colour, colour);
}

// Icons changed over the bar's life leave their pictures behind: past this many the pictures
// are made again.
constexpr std::size_t kMostPictures = 256;

// Rendered at device pixel ratio 1.0, so the image is laid out in the bar's own pixel units.
QImage iconImage(const QAction* action, const QSize& size, QIcon::Mode mode) {
    return action->icon().pixmap(size, 1.0, mode).toImage();
}

} // namespace

// The proxy style is owned by the bar through style_, so it lives as long as the bar. Mouse
// tracking lets mouseMoveEvent run with no button held, which clearing the hot button between
// buttons depends on.
CToolBarEx::CToolBarEx(const QString& title, QWidget* parent, UINT barId)
    : QToolBar(title, parent), barId_(barId), style_(std::make_unique<GripperStyle>()) {
    setStyle(style_.get());
    setMouseTracking(true);
    colours_ = ColoursFrom(palette());
    hotTimer_.setInterval(kHotTimerMilliseconds);
    connect(&hotTimer_, &QTimer::timeout, this, &CToolBarEx::onHotTimer);
}

CToolBarEx::~CToolBarEx() {
    // The buttons go with the base class; they must not reach the filter of a bar half gone.
    for (QAction* action : actions())
        if (QWidget* button = widgetForAction(action))
            button->removeEventFilter(this);
}

// When Midlight equals the button face, a checked button would show no lighter background, so the
// highlight is used for light instead.
ToolBarColours CToolBarEx::ColoursFrom(const QPalette& palette) {
    ToolBarColours colours;
    colours.face = palette.color(QPalette::Button);
    colours.highlight = palette.color(QPalette::Light);
    colours.shadow = palette.color(QPalette::Dark);
    const QColor light = palette.color(QPalette::Midlight);
    colours.light = light == colours.face ? colours.highlight : light;
    return colours;
}

QImage CToolBarEx::EmbossDisabled(const QImage& picture, const QColor& face,
                                  const QColor& highlight, const QColor& shadow) {
    // Converting to ARGB32 makes pixel() return a real alpha for every source format.
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    QImage result(source.width() + 1, source.height() + 1, QImage::Format_ARGB32);
    result.fill(Qt::transparent);
    const QRgb faceRgb = face.rgb() | 0xFF000000u;
    const QRgb highlightRgb = highlight.rgb() | 0xFF000000u;
    // A pixel counts when its alpha is at least 128 and its opaque colour is neither the face nor
    // the highlight. Comparing with alpha forced to full lets a half-transparent face pixel still
    // match the face.
    auto marked = [&](int x, int y) {
        const QRgb pixel = source.pixel(x, y);
        if (qAlpha(pixel) < 128)
            return false;
        const QRgb opaque = pixel | 0xFF000000u;
        return opaque != faceRgb && opaque != highlightRgb;
    };
    // Example: a 16x16 picture gives a 17x17 result. A marked pixel at (2,3) puts highlight at
    // (3,4) here.
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            if (marked(x, y))
                result.setPixel(x + 1, y + 1, highlightRgb);
    // The shadow pass runs second, so where a shadow pixel lands on an earlier highlight pixel,
    // the shadow wins.
    const QRgb shadowRgb = shadow.rgb() | 0xFF000000u;
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            if (marked(x, y))
                result.setPixel(x, y, shadowRgb);
    return result;
}

// Repaints the whole bar because the painting path changes. The filters stay on the buttons, and
// eventFilter passes events straight on while not flat.
void CToolBarEx::SetFlat(bool flat) {
    flat_ = flat;
    update();
}

// Linear search through actions(); it gives -1 for any object that is not a button of this bar.
int CToolBarEx::indexOfWidget(const QObject* widget) const {
    const QList<QAction*> all = actions();
    for (int i = 0; i < all.size(); ++i)
        if (widgetForAction(all[i]) == widget)
            return i;
    return -1;
}

// The icon's cache key changes when the icon is replaced, so comparing keys detects a new picture.
CToolBarEx::ButtonState CToolBarEx::stateOf(const QAction* action) const {
    return {action->isEnabled(), action->isChecked(), action->isVisible(),
            action->icon().cacheKey()};
}

// Out-of-range indices, including -1, are ignored, so callers can pass "no hot button" freely. A
// button's geometry is in bar coordinates, so only its own area is repainted.
void CToolBarEx::invalidateButton(int index) {
    const QList<QAction*> all = actions();
    if (index < 0 || index >= all.size())
        return;
    if (QWidget* button = widgetForAction(all[index]))
        update(button->geometry());
}

// Repaints both the button losing hot and the one gaining it. Restarting the timer keeps the 250
// ms check running while tracking goes on.
void CToolBarEx::setHot(int index) {
    if (index == hot_)
        return;
    const int old = hot_;
    hot_ = index;
    invalidateButton(old);
    invalidateButton(hot_);
    hotTimer_.start();
}

// While the visible bar still contains the pointer, the hot button stays; otherwise it is
// repainted, cleared, and the timer stops until the next setHot.
void CToolBarEx::onHotTimer() {
    if (isVisible() && rect().contains(mapFromGlobal(QCursor::pos())))
        return;
    invalidateButton(hot_);
    hot_ = -1;
    hotTimer_.stop();
}

// Takes a snapshot of each action's state, runs the update, and repaints only the buttons whose
// state changed. Example: if only button 2 becomes checked, only button 2 repaints. Indices are
// compared position by position up to the shorter list. When not flat, the base toolbar repaints
// its own buttons, so the update simply runs.
void CToolBarEx::OnUpdateCmdUI(const std::function<void()>& update) {
    if (!flat_) {
        update();
        return;
    }
    const QList<QAction*> all = actions();
    std::vector<ButtonState> before;
    before.reserve(static_cast<std::size_t>(all.size()));
    for (const QAction* action : all)
        before.push_back(stateOf(action));
    update();
    const QList<QAction*> after = actions();
    for (int i = 0; i < after.size() && i < all.size(); ++i) {
        const ButtonState now = stateOf(after[i]);
        const ButtonState& was = before[static_cast<std::size_t>(i)];
        if (now.enabled != was.enabled || now.checked != was.checked ||
            now.visible != was.visible || now.icon != was.icon)
            invalidateButton(i);
    }
}

void CToolBarEx::actionEvent(QActionEvent* event) {
    // The base class must run first so that widgetForAction already returns the new button.
    QToolBar::actionEvent(event);
    if (event->type() == QEvent::ActionAdded)
        if (QWidget* button = widgetForAction(event->action())) {
            button->installEventFilter(this);
            // Without mouse tracking, the button would send MouseMove to the filter only while a
            // mouse button is held.
            button->setMouseTracking(true);
        }
}

void CToolBarEx::changeEvent(QEvent* event) {
    // The system colours changed: the four colours again, by the same rule.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        colours_ = ColoursFrom(palette());
        // Cached pictures, the embossed ones above all, were made in the old colours, so they are
        // dropped and remade on the next paint.
        pictures_.clear();
        update();
    }
    QToolBar::changeEvent(event);
}

void CToolBarEx::mouseMoveEvent(QMouseEvent* event) {
    // Between the buttons no button is hot.
    if (flat_)
        setHot(-1);
    QToolBar::mouseMoveEvent(event);
}

bool CToolBarEx::eventFilter(QObject* watched, QEvent* event) {
    if (!flat_)
        return QToolBar::eventFilter(watched, event);
    switch (event->type()) {
    // The buttons' own paint is suppressed; the bar's paintEvent draws them in its area.
    case QEvent::Paint:
        // The bar paints its buttons itself, under them.
        return true;
    case QEvent::Enter:
    case QEvent::MouseMove:
    case QEvent::HoverEnter:
    case QEvent::HoverMove: {
        const int index = indexOfWidget(watched);
        const QList<QAction*> all = actions();
        // Separators and disabled buttons never become hot; the pointer over them clears the hot
        // button.
        const bool usable = index >= 0 && !all[index]->isSeparator() && all[index]->isEnabled();
        setHot(usable ? index : -1);
        break;
    }
    default:
        break;
    }
    return QToolBar::eventFilter(watched, event);
}

// The order is face fill, gripper, owner pre-paint, buttons, owner post-paint. The pre-paint
// answer decides whether each button gets item callbacks and whether post-paint is sent. Buttons
// outside the dirty rect are skipped, which keeps invalidateButton's small updates cheap.
void CToolBarEx::paintEvent(QPaintEvent* event) {
    if (!flat_) {
        QToolBar::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.fillRect(event->rect(), colours_.face);
    // The gripper is drawn only on a movable bar that is docked.
    if (isMovable() && !isFloating())
        drawGripper(painter);

    ToolBarCustomDraw pre;
    pre.drawStage = CDDS_PREPAINT;
    pre.painter = &painter;
    pre.barId = barId_;
    const LRESULT answer = owner_ ? owner_(pre) : CDRF_DODEFAULT;

    for (QAction* action : actions()) {
        QWidget* button = widgetForAction(action);
        if (!button || !button->isVisible())
            continue;
        if (!event->rect().intersects(button->geometry()))
            continue;
        if (action->isSeparator()) {
            drawSeparator(painter, button->geometry());
            continue;
        }
        drawButton(painter, action, button, answer);
    }

    if (owner_ && (answer & CDRF_NOTIFYPOSTPAINT)) {
        // The post-paint copy keeps the pre-paint painter and bar id and changes only the stage.
        ToolBarCustomDraw post = pre;
        post.drawStage = CDDS_POSTPAINT;
        owner_(post);
    }
}

// Example: on a horizontal bar 26 pixels high the bars are at x = 2 and x = 5, from y = 4, each 3
// wide and 18 tall.
void CToolBarEx::drawGripper(QPainter& painter) const {
    // Two raised bars, 3 pixels thick, inset 4 pixels from the bar's edges.
    constexpr int kInset = 4;
    constexpr int kStart = 2;
    for (const int step : {0, 3}) {
        const QRect bar = orientation() == Qt::Horizontal
                              ? QRect(kStart + step, kInset, 3, height() - 2 * kInset)
                              : QRect(kInset, kStart + step, width() - 2 * kInset, 3);
        draw3dRect(painter, bar, colours_.highlight, colours_.shadow);
    }
}

// A separator is etched only when it is under 9 pixels across in the bar's direction; a wider one
// keeps just the face fill. Example: at width 6 the centre is left + 2, so the shadow goes at left
// + 1 and the highlight at left + 2.
void CToolBarEx::drawSeparator(QPainter& painter, const QRect& r) const {
    constexpr int kEtchedUpTo = 9;
    if (orientation() == Qt::Horizontal && r.width() < kEtchedUpTo) {
        const int x = r.center().x();
        painter.fillRect(x - 1, r.top(), 1, r.height(), colours_.shadow);
        painter.fillRect(x, r.top(), 1, r.height(), colours_.highlight);
    } else if (orientation() == Qt::Vertical && r.height() < kEtchedUpTo) {
        const int y = r.center().y();
        painter.fillRect(r.left(), y - 1, r.width(), 1, colours_.shadow);
        painter.fillRect(r.left(), y, r.width(), 1, colours_.highlight);
    }
}

void CToolBarEx::drawButton(QPainter& painter, QAction* action, QWidget* widget,
                            LRESULT paintAnswer) {
    const QRect r = widget->geometry();
    const auto* toolButton = qobject_cast<QToolButton*>(widget);
    // A button counts as down when its action is checked or the tool button is being pressed.
    const bool down = action->isChecked() || (toolButton && toolButton->isDown());
    const bool enabled = action->isEnabled();
    // The hot button is matched by index in actions(), the same index that setHot stores.
    const bool hot = actions().indexOf(action) == hot_;

    ToolBarCustomDraw item;
    item.painter = &painter;
    item.barId = barId_;
    item.itemSpec = CommandRouter::IdOf(action);
    item.rect = r;
    item.itemState = (enabled ? 0 : CDIS_DISABLED) | (down ? CDIS_CHECKED : 0);
    LRESULT itemAnswer = CDRF_DODEFAULT;
    // Item callbacks happen only when the pre-paint answer asked for them with
    // CDRF_NOTIFYITEMDRAW.
    if (owner_ && (paintAnswer & CDRF_NOTIFYITEMDRAW)) {
        item.drawStage = CDDS_ITEMPREPAINT;
        itemAnswer = owner_(item);
    }

    // CDRF_SKIPDEFAULT skips only the bar's own drawing; the item post-paint below is still sent
    // when asked for.
    if (!(itemAnswer & CDRF_SKIPDEFAULT)) {
        // A checked button under the pointer gets the plain face; only a checked button without
        // hot shows the light face.
        painter.fillRect(r, down && !hot ? colours_.light : colours_.face);
        // Down buttons are sunken, and without hot a one-pixel face ring sits inside the edge.
        // Enabled hot buttons are raised, other enabled buttons stay flat, and disabled ones get
        // no edge.
        if (down) {
            draw3dRect(painter, r, colours_.shadow, colours_.highlight);
            if (!hot)
                drawFrame(painter, r.adjusted(1, 1, -1, -1), colours_.face);
        } else if (enabled && hot) {
            draw3dRect(painter, r, colours_.highlight, colours_.shadow);
        } else if (enabled) {
            drawFrame(painter, r, colours_.face);
        }
        const QSize picture = iconSize();
        // With texts under the pictures the pictures start at a fixed top offset.
        const bool withText =
            toolButtonStyle() == Qt::ToolButtonTextUnderIcon && !action->iconText().isEmpty();
        // Without text the picture is centred vertically: a 22-pixel button with a 16-pixel
        // picture gives top = 3.
        const int top = withText ? kTextPictureTop : (r.height() - picture.height()) / 2;
        // Down buttons shift their picture and text one pixel right and down.
        const QPoint shift = down ? QPoint(1, 1) : QPoint(0, 0);
        const QPoint place = r.topLeft() + QPoint((r.width() - picture.width()) / 2, top) + shift;
        if (withText) {
            const QRect line(r.left(), r.top() + top + picture.height(), r.width(),
                             r.height() - top - picture.height());
            painter.setPen(palette().color(enabled ? QPalette::Active : QPalette::Disabled,
                                           QPalette::ButtonText));
            painter.drawText(line.translated(shift),
                             Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                             action->iconText());
        }
        if (!action->icon().isNull()) {
            ButtonPictures& pictures = picturesOf(action, picture);
            painter.drawImage(place, pictures.normal);
            // A disabled button that is down uses the icon's own Disabled mode. Otherwise it uses
            // the embossed picture, which is made once and then kept in the cache entry.
            if (!enabled) {
                if (down) {
                    painter.drawImage(place, iconImage(action, picture, QIcon::Disabled));
                } else {
                    if (pictures.embossed.isNull())
                        pictures.embossed = EmbossDisabled(pictures.normal, colours_.face,
                                                           colours_.highlight, colours_.shadow);
                    painter.drawImage(place, pictures.embossed);
                }
            }
        }
    }

    if (owner_ && (itemAnswer & CDRF_NOTIFYPOSTPAINT)) {
        item.drawStage = CDDS_ITEMPOSTPAINT;
        owner_(item);
    }
}

// Looks up by icon cache key, width and height. Once 256 entries exist, the whole cache is emptied
// before the new one goes in. The returned reference stays valid until the next clear.
CToolBarEx::ButtonPictures& CToolBarEx::picturesOf(const QAction* action, const QSize& size) {
    const PictureKey key{action->icon().cacheKey(), size.width(), size.height()};
    if (const auto found = pictures_.find(key); found != pictures_.end())
        return found->second;
    if (pictures_.size() >= kMostPictures)
        pictures_.clear();
    return pictures_[key] = ButtonPictures{iconImage(action, size, QIcon::Normal), {}};
}

// The router is held by reference, so it must outlive the bar.
CMainToolBar::CMainToolBar(const QString& title, QWidget* parent, UINT barId, CommandRouter& router)
    : CToolBarEx(title, parent, barId), router_(router) {}

CMainToolBar::~CMainToolBar() = default;

void CMainToolBar::contextMenuEvent(QContextMenuEvent* event) {
    // Its commands go to the main window's router, like the View menu's.
    menu_ = LoadCommandMenu(kfm5res::kToolbarMenu, 0, router_, window());
    if (menu_) {
        router_.UpdateMenu(menu_.get());
        menu_->exec(event->globalPos());
    }
    menu_.reset();
    // The event is accepted even when loading fails, so it does not reach the parent.
    event->accept();
}

} // namespace kfm::ui
