/*
 * A QLabel subclass that tracks three states. It is hot while the pointer is over it, armed once
 * pressed or focused, and visited after an open succeeds. These states and the style bits choose
 * the text colour in paintEvent through ColourFor. The style bits also decide the cursor, the
 * underline, whether the link resizes itself to its text, and whether a press or a release opens
 * the link. Opening goes through the desktop's openUrl, whose answer arrives later in a callback.
 */
#include "HyperLink.h"

#include "Kfm5ResourceIds.h"
#include "ShellServices.h"
#include "shell/Desktop.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace kfm::ui {

namespace {

QColor qColourOf(COLORREF colour) {
    // COLORREF keeps red in its low byte, so NormalColour 0xFF0000 unpacks to QColor(0, 0, 255).
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// True when a layout of the parent places the widget (then the layout applies the size).
bool placedByLayout(const QWidget& widget) {
    const QWidget* parent = widget.parentWidget();
    // A widget with no parent, or one whose parent has no layout, counts as not placed.
    return parent && parent->layout() && parent->layout()->indexOf(&widget) >= 0;
}

// A mailto: link opens the mail program, not a browser.
bool isMailAddress(const QString& url) {
    return url.trimmed().startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

} // namespace

// The constructor applies the default style's underline and hand cursor. While no URL is set, the
// tooltip shows the text itself.
CHyperLink::CHyperLink(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    // A static text starts at its top left corner.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
    QFont linkFont = font();
    linkFont.setUnderline((style_ & StyleUnderline) != 0);
    setFont(linkFont);
    applyCursor();
    setToolTip(GetUrl());
}

QString CHyperLink::GetUrl() const {
    // Without a stored URL, the text serves as the address.
    return url_.isEmpty() ? text() : url_;
}

void CHyperLink::SetUrl(const QString& url) {
    url_ = url;
    // An empty text is replaced by the URL so the link has something to draw.
    if (text().isEmpty())
        setText(url_);
    sizeToText();
    setToolTip(GetUrl());
}

int CHyperLink::SetLinkStyle(DWORD remove, DWORD add, bool redraw) {
    // Masks that overlap are refused: remove 1 with add 3 share bit 1, so 0 is returned and the
    // style is unchanged.
    if (remove & add)
        return 0;
    // For example, style 21 (bits 1, 4 and 16) with remove 1 and add 2 becomes (21 & ~1) | 2,
    // which is 22.
    style_ = (style_ & ~remove) | add;
    applyCursor();
    if (redraw) {
        // The font is only rebuilt when either mask touches the underline bit. SetLinkFont then
        // also resizes the link and repaints it.
        if ((remove | add) & StyleUnderline) {
            QFont linkFont = font();
            linkFont.setUnderline((style_ & StyleUnderline) != 0);
            SetLinkFont(linkFont);
        }
        if (add & StyleSizeToText)
            sizeToText();
        if (remove & StyleHoverColour)
            update();
    }
    return 1;
}

void CHyperLink::SetLinkFont(const QFont& linkFont) {
    setFont(linkFont);
    sizeToText();
    update();
}

void CHyperLink::OpenLink(bool redraw) {
    // The answer comes once the desktop's helper has ended; a link closed before hears nothing.
    kfm::shell::openUrl(GetUrl().toStdString(), this, [this, redraw](bool opened) {
        // On failure the message is chosen by whether the address starts with mailto:, and
        // visited_ stays false.
        if (!opened) {
            MessageBeep(MB_ICONEXCLAMATION);
            ShellMessageBox(isMailAddress(GetUrl()) ? kfm5res::IDS_MAIL_LINK_OPEN_FAILED
                                                    : kfm5res::IDS_LINK_OPEN_FAILED,
                            MB_ICONEXCLAMATION_);
            return;
        }
        // Only a confirmed open marks the link visited.
        visited_ = true;
        if (redraw)
            update();
    });
}

COLORREF CHyperLink::ColourFor(DWORD style, bool hot, bool armed, bool visited) {
    // Hover wins over armed, and armed wins over visited. ColourFor(DefaultStyle, true, true,
    // false) returns ArmedColour, because DefaultStyle lacks the hover bit.
    if (hot && (style & StyleHoverColour))
        return HoverColour;
    if (armed && !(style & StyleNoArmedColour))
        return ArmedColour;
    return visited ? VisitedColour : NormalColour;
}

COLORREF CHyperLink::CurrentColour() const {
    return ColourFor(style_, hot_, armed_, visited_);
}

QRect CHyperLink::RectForText(const QRect& window, const QSize& client, const QSize& text,
                              Qt::Alignment alignment) {
    // Traced example: window (10,20) sized 104x24, client 100x20, text 60x16, aligned left and
    // top. The border is 4x4; right becomes 70 and bottom 36, giving QRect(10,20,64,20). With
    // AlignVCenter instead, spare is (20-16)/2 = 2, so top is 22 and bottom 38.
    const QSize border = window.size() - client;
    int left = window.left();
    int top = window.top();
    int right = left + client.width();
    int bottom = top + client.height();
    if (alignment & Qt::AlignVCenter) {
        const int spare = (bottom - top - text.height()) / 2;
        top += spare;
        bottom -= spare;
    } else {
        bottom = top + text.height();
    }
    if (alignment & Qt::AlignHCenter) {
        const int spare = (right - left - text.width()) / 2;
        left += spare;
        right -= spare;
    } else if (alignment & Qt::AlignRight) {
        left = right - text.width();
    } else {
        right = left + text.width();
    }
    return QRect(left, top, right - left + border.width(), bottom - top + border.height());
}

const QCursor& CHyperLink::HandCursor() {
    // A function-local static, built on first use and shared by every link.
    static const QCursor hand(Qt::PointingHandCursor);
    return hand;
}

QSize CHyperLink::textExtent() const {
    return QFontMetrics(font()).size(Qt::TextSingleLine, text());
}

QSize CHyperLink::sizeHint() const {
    if (!(style_ & StyleSizeToText))
        return QLabel::sizeHint();
    // The hint is the text's extent plus the frame margins, which are the widget size minus its
    // contents rectangle.
    return textExtent() + (size() - contentsRect().size());
}

void CHyperLink::sizeToText() {
    if (!(style_ & StyleSizeToText))
        return;
    // updateGeometry lets a parent layout pick up the new hint. Only a link that no layout places
    // sets its own geometry.
    updateGeometry();
    if (!placedByLayout(*this))
        setGeometry(RectForText(geometry(), contentsRect().size(), textExtent(), alignment()));
}

void CHyperLink::applyCursor() {
    if (style_ & StyleNoHandCursor)
        unsetCursor();
    else
        setCursor(HandCursor());
}

void CHyperLink::setHot(bool hot) {
    if (hot_ == hot)
        return;
    hot_ = hot;
    // While hot the link holds the mouse, so it learns when the pointer leaves it.
    if (hot_ && isVisible())
        grabMouse();
    else if (!hot_ && QWidget::mouseGrabber() == this)
        releaseMouse();
    update();
}

void CHyperLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    painter.setPen(qColourOf(CurrentColour()));
    painter.setFont(font());
    // The text is drawn here, on one line and in the state's colour, instead of by QLabel's own
    // text painting.
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, text());
}

void CHyperLink::mouseMoveEvent(QMouseEvent* event) {
    // The first move marks the link hot. While hot, the grab keeps delivering moves, so a move
    // outside the rectangle clears the hot state.
    if (!hot_)
        setHot(true);
    else if (!rect().contains(event->position().toPoint()))
        setHot(false);
    QLabel::mouseMoveEvent(event);
}

void CHyperLink::leaveEvent(QEvent* event) {
    setHot(false);
    QLabel::leaveEvent(event);
}

void CHyperLink::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    // Focus is taken before an open on press, and the link is armed either way.
    if (style_ & StyleFocusOnClick)
        setFocus(Qt::MouseFocusReason);
    if (style_ & StyleOpenOnPress)
        OpenLink(true);
    armed_ = true;
    update();
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event) {
    // A release opens the link only when a left press armed it, the style does not open on press,
    // and the pointer is still inside. Any other release goes to QLabel.
    if (event->button() == Qt::LeftButton && armed_ && !(style_ & StyleOpenOnPress) &&
        rect().contains(event->position().toPoint())) {
        OpenLink(true);
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void CHyperLink::keyPressEvent(QKeyEvent* event) {
    // Space opens the link whether or not it is armed.
    if (event->key() == Qt::Key_Space) {
        OpenLink(true);
        return;
    }
    QLabel::keyPressEvent(event);
}

void CHyperLink::focusInEvent(QFocusEvent* event) {
    // A focused link is armed, so it draws in the armed colour unless style 64 is set. Losing
    // focus disarms it and clears hot.
    armed_ = true;
    update();
    QLabel::focusInEvent(event);
}

void CHyperLink::focusOutEvent(QFocusEvent* event) {
    armed_ = false;
    setHot(false);
    update();
    QLabel::focusOutEvent(event);
}

void CHyperLink::hideEvent(QHideEvent* event) {
    // Clearing hot on hide releases the grab if this link holds it.
    setHot(false);
    QLabel::hideEvent(event);
}

} // namespace kfm::ui
