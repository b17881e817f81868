/*
 * A widget that paints the 256-entry colour ramp held in ramp_ and edits its markers with the
 * mouse. A left press picks an inner marker and notes where it started in dragStart_. Mouse moves
 * and the release both go through dragTo, and the release emits changed() only when the marker
 * ended somewhere new. A right press deletes an inner marker, and a double click recolours a
 * marker or inserts one through chooseColour, which keeps customColours_ in step with
 * QColorDialog's program-wide custom colours. SetGradient, SetRamp and a successful read repaint
 * the control but never emit changed().
 */
#include "GradientCtrl.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace kfm::patina {

namespace {

// Colours are packed 0x00BBGGRR, with red in the low byte: 0x00112233 gives red 0x33, green 0x22
// and blue 0x11.
QColor toColour(std::uint32_t colour) {
    return QColor(static_cast<int>(colour & 255), static_cast<int>((colour >> 8) & 255),
                  static_cast<int>((colour >> 16) & 255));
}

// This is the inverse of toColour; the alpha channel is dropped.
std::uint32_t fromColour(const QColor& colour) {
    return static_cast<std::uint32_t>(colour.red()) |
           (static_cast<std::uint32_t>(colour.green()) << 8) |
           (static_cast<std::uint32_t>(colour.blue()) << 16);
}

} // namespace

CGradientCtrl::CGradientCtrl(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::ArrowCursor);
    // paintEvent draws a ramp column over every pixel of the clip rectangle, so Qt does not need
    // to erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CGradientCtrl::SetGradient(std::uint32_t c1, std::uint32_t c2, std::uint32_t c3, float t) {
    ramp_.SetGradient(c1, c2, c3, t);
    update();
}

void CGradientCtrl::SetRamp(const GradientRamp& ramp) {
    ramp_ = ramp;
    update();
}

void CGradientCtrl::Serialize(LittleEndianWriter& out) const {
    ramp_.Store(out);
}

// The control repaints only after a successful load.
bool CGradientCtrl::Serialize(LittleEndianReader& in) {
    if (!ramp_.Load(in))
        return false;
    update();
    return true;
}

QSize CGradientCtrl::sizeHint() const {
    return {256, 24};
}

QSize CGradientCtrl::minimumSizeHint() const {
    return {64, 16};
}

// This rounds up: a height of 24 gives 12 and a height of 25 gives 13.
int CGradientCtrl::MiddleLine() const {
    return (height() + 1) / 2;
}

// Positions 0..255 are spread over 0..width. On a width of 256, position 99 maps to x 99 and
// position 255 maps to x 256, which is the right edge.
QPoint CGradientCtrl::MarkerCentre(int position) const {
    return {width() * position / 255, MiddleLine()};
}

int CGradientCtrl::MarkerAt(QPoint point, bool innerOnly) const {
    const auto& markers = ramp_.Markers();
    const int count = static_cast<int>(markers.size());
    // With innerOnly set, indices 0 and count - 1 are skipped. Where squares overlap, the lowest
    // index wins.
    for (int i = innerOnly ? 1 : 0; i < (innerOnly ? count - 1 : count); ++i) {
        const QPoint centre = MarkerCentre(markers[static_cast<std::size_t>(i)].position);
        const QRect square(centre.x() - kMarkerSize / 2, centre.y() - kMarkerSize / 2, kMarkerSize,
                           kMarkerSize);
        if (square.contains(point))
            return i;
    }
    return -1;
}

// This is the inverse of MarkerCentre with truncating division, so the round trip can drift: on a
// width of 256, x 100 gives position 99, which maps back to x 99. A zero width gives 0.
int CGradientCtrl::positionAt(int x) const {
    return width() > 0 ? std::clamp(x * 255 / width(), 0, 255) : 0;
}

void CGradientCtrl::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect clip = event->rect();
    const auto& colours = ramp_.Ramp();
    for (int x = clip.left(); x <= clip.right(); ++x) {
        // This uses the same mapping as positionAt. max(width, 1) avoids dividing by zero, and min
        // keeps the index inside the 256 entries.
        const int entry = std::min(x * 255 / std::max(width(), 1), 255);
        painter.setPen(toColour(colours[static_cast<std::size_t>(entry)]));
        painter.drawLine(x, clip.top(), x, clip.bottom());
    }
    const auto& markers = ramp_.Markers();
    painter.setPen(Qt::black);
    // The joining lines run along the bottom edge of the squares and are drawn first, so the
    // squares cover their ends.
    for (std::size_t i = 0; i + 1 < markers.size(); ++i)
        painter.drawLine(MarkerCentre(markers[i].position) + QPoint(0, kMarkerSize / 2),
                         MarkerCentre(markers[i + 1].position) + QPoint(0, kMarkerSize / 2));
    for (const GradientMarker& m : markers) {
        const QPoint centre = MarkerCentre(m.position);
        painter.fillRect(centre.x() - kMarkerSize / 2, centre.y() - kMarkerSize / 2, kMarkerSize,
                         kMarkerSize, QColor(255, 0, 0));
    }
}

void CGradientCtrl::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // Only inner markers can be dragged, and dragged_ stays -1 on a miss.
        dragged_ = MarkerAt(at, true);
        if (dragged_ >= 0)
            dragStart_ = ramp_.Markers()[static_cast<std::size_t>(dragged_)].position;
        update();
    } else if (event->button() == Qt::RightButton) {
        const int inner = MarkerAt(at, true);
        // changed() is emitted only when the ramp actually removed the marker.
        if (inner >= 0 && ramp_.DeleteMarker(inner)) {
            update();
            emit changed();
        }
    }
}

void CGradientCtrl::dragTo(int x) {
    const auto& markers = ramp_.Markers();
    // dragged_ is an inner index, found by MarkerAt with innerOnly, so both i - 1 and i + 1 exist.
    const auto i = static_cast<std::size_t>(dragged_);
    // Between the right edge of the square before and the left edge of the one after.
    const int low = MarkerCentre(markers[i - 1].position).x() + kMarkerSize / 2;
    const int high = MarkerCentre(markers[i + 1].position).x() - kMarkerSize / 2;
    // When the neighbours sit so close that low > high, the marker stays at its current pixel.
    x = low <= high ? std::clamp(x, low, high) : MarkerCentre(markers[i].position).x();
    // Back at the pixel it started from, the marker keeps its position (pixels and positions
    // do not map one to one).
    ramp_.MoveMarker(dragged_, x == MarkerCentre(dragStart_).x() ? dragStart_ : positionAt(x));
    update();
}

void CGradientCtrl::mouseMoveEvent(QMouseEvent* event) {
    if (dragged_ >= 0)
        dragTo(event->position().toPoint().x());
}

void CGradientCtrl::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button during a drag leaves the drag running.
    if (dragged_ < 0 || event->button() != Qt::LeftButton)
        return;
    dragTo(event->position().toPoint().x());
    // The comparison is made after the final dragTo, so a drag that returns to its start emits
    // nothing.
    const bool moved = ramp_.Markers()[static_cast<std::size_t>(dragged_)].position != dragStart_;
    // The drag is cleared before changed() is emitted, so handlers never see a drag in progress.
    dragged_ = -1;
    if (moved)
        emit changed();
}

// Qt's custom colours are one set for the program: the control hands its own to the dialog and
// takes back what the user set there, whether the dialog was confirmed or not.
bool CGradientCtrl::chooseColour(std::uint32_t initial, std::uint32_t& chosen) {
    for (int i = 0; i < static_cast<int>(customColours_.size()); ++i)
        QColorDialog::setCustomColor(i, toColour(customColours_[static_cast<std::size_t>(i)]));
    QColorDialog dialog(toColour(initial), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    const int answer = dialog.exec();
    for (int i = 0; i < static_cast<int>(customColours_.size()); ++i)
        customColours_[static_cast<std::size_t>(i)] = fromColour(QColorDialog::customColor(i));
    if (answer != QDialog::Accepted)
        return false;
    chosen = fromColour(dialog.currentColor());
    return true;
}

void CGradientCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    // The end markers count here, so they can be recoloured even though they cannot be dragged or
    // deleted.
    const int marker = MarkerAt(at, false);
    std::uint32_t colour = 0;
    if (marker >= 0) {
        if (!chooseColour(ramp_.Markers()[static_cast<std::size_t>(marker)].colour, colour))
            return;
        ramp_.SetMarkerColour(marker, colour);
    } else {
        // The marker limit is checked before the dialog opens. A new marker's dialog starts at
        // black.
        if (static_cast<int>(ramp_.Markers().size()) >= kMaxMarkers || !chooseColour(0, colour))
            return;
        // The new marker's position comes from the clicked pixel through positionAt.
        ramp_.InsertMarker(positionAt(at.x()), colour);
    }
    update();
    emit changed();
}

} // namespace kfm::patina
