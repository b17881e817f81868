/*
 * Paints each item of the frame strip in a fixed order: the base fill, the thumbnail (taken from
 * the shared picture cache, or only its frame lines when there is none), the numbered label, the
 * drop indicator on the drop row, and a dotted focus frame. Item geometry comes from
 * LayoutStripItem, which works in RECTs with exclusive right and bottom edges; toQRect and toRect
 * convert between those and Qt's inclusive QRects. A label is either copied from a LabelPictures
 * picture or drawn in place, and both ways give the same pixels. The delegate only reads
 * StripPaintState, through a reference whose owner keeps it current; the in-place editor is placed
 * from the same layout.
 */
#include "FrameStripDelegate.h"

#include "DisplayHelpers.h"
#include "FrameStripModel.h"
#include "ResourceAccess.h"
#include "ShellServices.h"

#include <QLineEdit>
#include <QPainter>
#include <QPolygon>

namespace kfm::ui {

namespace {

// Lengths in pixels of the drop triangle's two legs, one along the item's left edge and one along
// its top or bottom edge.
constexpr int kBeforeLegs = 21;
constexpr int kAfterLegs = 22;

// RECT right and bottom lie one past the last pixel, while QRect's lie on it; RECT{0,0,10,5}
// becomes the QRect from (0,0) to (9,4), which is 10 by 5 pixels. toRect reverses this exactly.
QRect toQRect(const RECT& r) {
    return QRect(QPoint(static_cast<int>(r.left), static_cast<int>(r.top)),
                 QPoint(static_cast<int>(r.right) - 1, static_cast<int>(r.bottom) - 1));
}

RECT toRect(const QRect& r) {
    return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

// A label cut to a width with "..." (at most one character a pixel is ever measured).
QString cutToWidth(const QString& text, const QFontMetrics& metrics, int width) {
    // A width of zero or less leaves no room at all, so the label is empty.
    if (width <= 0)
        return {};
    // A text that cannot reach the width even in its widest characters needs no measuring.
    if (static_cast<qint64>(text.size()) * metrics.maxWidth() < width)
        return text;
    // Only the first width+1 characters are converted to code page 1252 bytes for
    // ShortenTextToWidth. The measurer turns each candidate back into a QString so that its width
    // is the font's own advance.
    std::string bytes = ToCodePage1252(text.left(width + 1));
    ShortenTextToWidth(
        [&metrics](std::string_view s) {
            return metrics.horizontalAdvance(FromCodePage1252(std::string(s)));
        },
        bytes, width);
    return FromCodePage1252(bytes);
}

// The drop arrow with its two picture entries in the given colours.
QImage recoloured(QImage marker, const QColor& background, const QColor& arrow) {
    // Images that are not 8-bit indexed with at least 16 colour entries are returned unchanged.
    // Otherwise entry 0 takes the second argument and entry 15 the third, in the order the caller
    // passes them.
    if (marker.format() != QImage::Format_Indexed8 || marker.colorCount() < 16)
        return marker;
    marker.setColor(0, background.rgb());
    marker.setColor(15, arrow.rgb());
    return marker;
}

// The one-pixel lines along the inside of a rectangle, as a one-pixel pen draws the rectangle
// one pixel smaller; four fills cost far less than the stroke.
void drawFrameLines(QPainter& painter, const QRect& r, const QColor& colour) {
    // At two pixels or less in either direction, the side lines would have a height of zero or
    // less, so the whole rectangle is filled.
    if (r.width() <= 2 || r.height() <= 2) {
        painter.fillRect(r, colour);
        return;
    }
    // The top and bottom rows span the full width, and the sides skip the corner pixels already
    // drawn. For a 10×6 rectangle that is two 10×1 fills and two 1×4 fills.
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), colour);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colour);
    painter.fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), colour);
    painter.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), colour);
}

// Where a label's text is drawn inside the label.
QRect labelTextRect(const QRect& label) {
    // The 5-pixel left inset is shared by LabelPictures::Get and by the in-place drawing, so both
    // put the text at the same place.
    return label.adjusted(5, 0, 0, 0);
}

// When this many pictures are held, Get clears them all at once instead of dropping them one by
// one.
constexpr int kMostLabelPictures = 512;

// Whether the painter draws 1:1 onto device pixels, shifted by whole pixels at most.
bool drawsWholePixels(const QPainter& painter) {
    // Label pictures are raw device pixels. A scaled painter, or one shifted by a fraction of a
    // pixel, would resample them and they would no longer match text drawn in place.
    const QTransform transform = painter.deviceTransform();
    return painter.device()->devicePixelRatio() == 1.0 &&
           transform.type() <= QTransform::TxTranslate &&
           transform.dx() == static_cast<int>(transform.dx()) &&
           transform.dy() == static_cast<int>(transform.dy());
}

} // namespace

// Hashes exactly the fields that Key's equality compares, so equal keys always hash equally.
size_t qHash(const LabelPictures::Key& key, size_t seed) {
    return qHashMulti(seed, key.text, key.size.width(), key.size.height(), key.background,
                      key.foreground);
}

const QImage& LabelPictures::Get(const QString& text, const QSize& size, const QFont& font,
                                 const QColor& background, const QColor& foreground) {
    // The font is not part of the key, so a change of font discards every picture and records the
    // new font. Reaching kMostLabelPictures clears them as well.
    if (!(font == font_) || pictures_.size() >= kMostLabelPictures) {
        pictures_.clear();
        font_ = font;
    }
    // Colours are reduced to rgb() with no alpha, which suits the caller: it uses pictures only
    // over opaque fills.
    Key key{text, size, background.rgb(), foreground.rgb()};
    if (const auto it = pictures_.constFind(key); it != pictures_.constEnd())
        return *it;
    // An opaque picture filled with the background, with the text drawn using the same rectangle,
    // alignment, font and pen as paintLabel's in-place path.
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(background);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(foreground);
    painter.drawText(labelTextRect(QRect(QPoint(0, 0), size)), Qt::AlignLeft | Qt::AlignVCenter,
                     text);
    painter.end();
    // The reference points into the hash. The caller uses it at once, before the next Get can
    // clear or grow the hash.
    return *pictures_.insert(std::move(key), std::move(picture));
}

QString StripLabelPrefix(const StripPaintState& state, int number) {
    // The number is formatted into labelPrefixFormat as a string argument, and the code page 1252
    // result is turned into a QString.
    return FromCodePage1252(FormatText(state.labelPrefixFormat, {std::to_string(number)}));
}

QString StripLabelText(const StripPaintState& state, int row, const QString& label) {
    // A row with no frame, or whose frame has no image, shows the placeholder label without a
    // number. Other rows are numbered from 1, so row 0 gets the prefix for 1.
    const CObjFrame* frame = FrameStripModel::FrameAt(row);
    if (!frame || !frame->GetImage())
        return state.placeholderLabel;
    return StripLabelPrefix(state, row + 1) + label;
}

QRect StripLabelEditorRect(const StripPaintState& state, const QRect& item) {
    // The editor's left offset uses the width of the prefix for number 1, whatever row is being
    // edited.
    const auto layout = kfm::shell::LayoutStripItem(toRect(item), state.textHeight);
    const int prefix = QFontMetrics(state.font).horizontalAdvance(StripLabelPrefix(state, 1));
    return toQRect(kfm::shell::LabelEditorRect(layout, prefix));
}

FrameStripDelegate::FrameStripDelegate(const StripPaintState& state, QObject* parent)
    : QStyledItemDelegate(parent), state_(state) {}

QSize FrameStripDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // Every row is given the same size, taken from the paint state.
    return QSize(static_cast<int>(state_.rowSize.cx), static_cast<int>(state_.rowSize.cy));
}

void FrameStripDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    // save() and restore() keep the font, pen and brush changes made here from reaching the view's
    // later painting. The items are drawn in order, each over the one before.
    const auto layout = kfm::shell::LayoutStripItem(toRect(option.rect), state_.textHeight);
    painter->save();
    painter->setFont(state_.font);
    painter->fillRect(option.rect, option.palette.base());
    paintThumbnail(*painter, option, toQRect(layout.area), toQRect(layout.thumbnail), index.row());
    paintLabel(*painter, option, toQRect(layout.label), index);
    if (index.row() == state_.dropItem)
        paintDropIndicator(*painter, option);
    if (option.state & QStyle::State_HasFocus) {
        // A dotted frame as focus rectangles are drawn (the style's own costs a paint's worth).
        painter->setPen(QPen(option.palette.text().color(), 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        // A 1-pixel pen's drawRect covers one pixel more to the right and below. A 100×50 item
        // therefore gets dots from (1,1) to (98,48), one pixel inside each of its edges.
        painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
    }
    painter->restore();
}

void FrameStripDelegate::paintThumbnail(QPainter& painter, const QStyleOptionViewItem& option,
                                        const QRect& area, const QRect& thumbnail, int row) const {
    const CObjFrame* frame = FrameStripModel::FrameAt(row);
    const bool selected = option.state & QStyle::State_Selected;
    const QColor line =
        selected ? option.palette.highlight().color() : option.palette.text().color();
    // Without position the frame appears alone, over the button colour that fills the thumbnail
    // area.
    if (!state_.style.withPosition)
        painter.fillRect(thumbnail, option.palette.button());
    // No frame, no display image or no cache: only the lines around the item's area are drawn.
    if (!frame || !frame->GetDisplayImage() || !state_.thumbnails) {
        drawFrameLines(painter, area, line);
        return;
    }
    // The style is copied into a local for the lambda to capture. The maker runs only when the
    // cache has no current picture for this frame.
    const ThumbnailStyle style = state_.style;
    const Thumbnail& picture = state_.thumbnails->Get(
        *frame, [&style](const CObjFrame& f) { return MakeThumbnail(f, style); });
    // The cached offset places the picture inside the thumbnail area.
    const QRect placed(thumbnail.topLeft() + picture.offset, picture.image.size());
    painter.drawImage(placed.topLeft(), picture.image);
    // With position, the lines hug the picture one pixel outside it; without it, they surround the
    // whole area.
    drawFrameLines(painter, state_.style.withPosition ? placed.adjusted(-1, -1, 1, 1) : area, line);
}

void FrameStripDelegate::paintLabel(QPainter& painter, const QStyleOptionViewItem& option,
                                    const QRect& label, const QModelIndex& index) const {
    const bool selected = option.state & QStyle::State_Selected;
    const QBrush& background = selected ? option.palette.highlight() : option.palette.base();
    const QColor foreground =
        selected ? option.palette.highlightedText().color() : option.palette.text().color();
    const QFontMetrics metrics(state_.font);
    // The text is cut before either drawing path, so a cached picture and an in-place label show
    // the same string.
    const QString text = cutToWidth(StripLabelText(state_, index.row(), index.data().toString()),
                                    metrics, label.width() - 4);
    // The pictures hold device pixels of an unscaled painter on an opaque fill.
    const bool pictured = background.style() == Qt::SolidPattern && background.isOpaque() &&
                          !label.isEmpty() && drawsWholePixels(painter);
    // The key holds the cut text and the label's size, so a width change that cuts the text
    // differently makes a new picture.
    if (pictured) {
        painter.drawImage(label.topLeft(), labels_.Get(text, label.size(), state_.font,
                                                       background.color(), foreground));
        return;
    }
    // The same fill, pen, rectangle and alignment that LabelPictures::Get uses in its picture.
    painter.fillRect(label, background);
    painter.setPen(foreground);
    painter.drawText(labelTextRect(label), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void FrameStripDelegate::paintDropIndicator(QPainter& painter,
                                            const QStyleOptionViewItem& option) const {
    const QRect r = option.rect;
    const QColor highlight = option.palette.highlight().color();
    // Before: the triangle sits in the top-left corner with its leg going down. After: it sits in
    // the bottom-left corner with its leg going up. For an item from (0,0) to (99,49), after gives
    // the points (0,49), (22,49) and (0,27).
    const bool before = state_.dropMode == kfm::shell::kDropBefore;
    const int legs = before ? kBeforeLegs : kAfterLegs;
    const QPoint corner = before ? r.topLeft() : r.bottomLeft();
    const int dy = before ? legs : -legs;
    const QPolygon triangle({corner, corner + QPoint(legs, 0), corner + QPoint(0, dy)});
    painter.setPen(Qt::NoPen);
    painter.setBrush(highlight);
    painter.drawPolygon(triangle);
    // The black line joins the ends of the two legs, drawing the triangle's long side.
    painter.setPen(Qt::black);
    painter.drawLine(corner + QPoint(legs, 0), corner + QPoint(0, dy));
    const QImage marker = recoloured(before ? state_.markerBefore : state_.markerAfter, highlight,
                                     option.palette.base().color());
    // Without a marker image only the triangle is drawn.
    if (marker.isNull())
        return;
    // Before: the marker starts one pixel right of and below the corner. After: its bottom row
    // lies on the corner's row; with the corner at y 49 and a marker 8 high, it covers rows 42 to
    // 49.
    const QPoint at =
        before ? corner + QPoint(1, 1) : QPoint(corner.x() + 1, corner.y() - marker.height() + 1);
    painter.drawImage(at, marker);
}

QWidget* FrameStripDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex&) const {
    // The editor has no frame and uses the labels' font, so editing looks like the label it
    // replaces.
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setFont(state_.font);
    editor->setObjectName(QStringLiteral("StripLabelEditor"));
    return editor;
}

void FrameStripDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex&) const {
    // The same rectangle StripLabelEditorRect gives other callers for this item.
    editor->setGeometry(StripLabelEditorRect(state_, option.rect));
}

} // namespace kfm::ui
