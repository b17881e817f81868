#include "EmfPlayer.h"

#include "EmfClip.h"
#include "EmfObjects.h"
#include "GradientFill.h"
#include "MonoPattern.h"
#include "PixelRegion.h"
#include "RectRegion.h"
#include "RegionRecords.h"

#include <QBrush>
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <variant>
#include <vector>

namespace kfm::metafile {

namespace {

// Record types the player knows.
enum : std::uint32_t {
    EMR_HEADER = 1,
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_SETBRUSHORGEX = 13,
    EMR_EOF = 14,
    EMR_SETPIXELV = 15,
    EMR_SETMAPPERFLAGS = 16,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETROP2 = 20,
    EMR_SETSTRETCHBLTMODE = 21,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_OFFSETCLIPRGN = 26,
    EMR_MOVETOEX = 27,
    EMR_SETMETARGN = 28,
    EMR_EXCLUDECLIPRECT = 29,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SCALEVIEWPORTEXTEX = 31,
    EMR_SCALEWINDOWEXTEX = 32,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ARC = 45,
    EMR_CHORD = 46,
    EMR_PIE = 47,
    EMR_LINETO = 54,
    EMR_ARCTO = 55,
    EMR_SETARCDIRECTION = 57,
    EMR_SETMITERLIMIT = 58,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64,
    EMR_SELECTCLIPPATH = 67,
    EMR_ABORTPATH = 68,
    EMR_GDICOMMENT = 70,
    EMR_FILLRGN = 71,
    EMR_FRAMERGN = 72,
    EMR_INVERTRGN = 73,
    EMR_PAINTRGN = 74,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_SETDIBITSTODEVICE = 80,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_CREATEMONOBRUSH = 93,
    EMR_CREATEDIBPATTERNBRUSHPT = 94,
    EMR_EXTCREATEPEN = 95,
    EMR_SMALLTEXTOUT = 108,
    EMR_ALPHABLEND = 114,
    EMR_SETLAYOUT = 115,
    EMR_GRADIENTFILL = 118,
};

constexpr std::uint32_t kEmfSignature = 0x464D4520u; // " EMF"
constexpr std::size_t kHeaderMinimum = 88;
constexpr int kMaxSavedStates = 1024;
constexpr std::uint32_t kStockObjectBit = 0x80000000u;
// What the clips of one play, saved states included, may hold together: a clip of the device's
// pixels holds at most a span for every two pixels, and saved states share what they do not
// change, so only a file that changes many saved clips of a large device reaches it.
constexpr std::size_t kClipMemoryBudget = std::size_t{64} << 20;

std::atomic<std::size_t> g_clipBytesPeak{0};

using namespace detail;

// The device context state that SaveDC keeps.
struct DcState {
    int mapMode = 1;
    QPointF windowOrg{0, 0}, viewportOrg{0, 0};
    QSizeF windowExt{1, 1}, viewportExt{1, 1};
    QTransform world;
    PenObject pen{QPen(Qt::black, 0), false};
    BrushObject brush{QBrush(Qt::white), false};
    FontObject font;
    QColor textColor = Qt::black;
    QColor bkColor = Qt::white;
    bool opaqueBackground = true;
    std::uint32_t textAlign = 0;
    bool arcsClockwise = false;
    bool rightToLeft = false; // the layout mirrors the picture left to right
    std::uint32_t rop2 = 13;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    QPointF current{0, 0};
    QPointF brushOrigin{0, 0};   // device pixels
    std::optional<EmfClip> clip; // device coordinates
    std::optional<EmfClip> meta; // the meta region, device coordinates: what clip is within
};

// The drawing of a bitmap record (a blit or a DIB drawn to the device); nothing for other records.
std::optional<BitmapRecord> readBitmapRecord(const Record& rec) {
    switch (rec.type()) {
    case EMR_STRETCHDIBITS:
        return readStretchDib(rec);
    case EMR_SETDIBITSTODEVICE:
        return readSetDibits(rec);
    case EMR_BITBLT:
        return readBlit(rec, BlitKind::Bit);
    case EMR_STRETCHBLT:
        return readBlit(rec, BlitKind::Stretch);
    case EMR_ALPHABLEND:
        return readBlit(rec, BlitKind::Alpha);
    default:
        return std::nullopt;
    }
}

// The pixels (32 bits each) inside a frame of one pixel that repeats their edges; nothing for
// no pixels.
QImage framedByEdges(const QImage& pixels) {
    const QImage inner =
        pixels.depth() == 32 ? pixels : pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage framed(inner.width() + 2, inner.height() + 2, inner.format());
    if (inner.isNull() || framed.isNull())
        return {};
    const int width = inner.width();
    for (int y = 0; y < framed.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(
            inner.constScanLine(std::clamp(y - 1, 0, inner.height() - 1)));
        auto* out = reinterpret_cast<QRgb*>(framed.scanLine(y));
        out[0] = in[0];
        std::copy(in, in + width, out + 1);
        out[width + 1] = in[width - 1];
    }
    return framed;
}

// The string of a text record: UTF-16 code units, or Latin-1 bytes.
QString stringOf(std::span<const std::uint8_t> bytes, bool wide) {
    if (!wide)
        return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(bytes.size()));
    QString string;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        string.append(QChar(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8))));
    return string;
}

class Player {
public:
    Player(QPainter& painter, const EmfHeaderInfo& header, const QRectF& target,
           EmfPixelBudget& budget)
        : painter_(painter), header_(header), target_(target), budget_(budget),
          objects_(std::min<std::uint32_t>(header.handleCount, 65536)) {
        const QRectF frame = header.framePixels();
        deviceToTarget_ = QTransform::fromTranslate(-frame.left(), -frame.top()) *
                          QTransform::fromScale(target.width() / frame.width(),
                                                target.height() / frame.height()) *
                          QTransform::fromTranslate(target.left(), target.top());
        baseTransform_ = painter.transform();
        whole_.addRect(baseTransform_.mapRect(target.adjusted(-1, -1, 1, 1)));
        if (const QPaintDevice* device = painter.device())
            device_ = QSize(device->width(), device->height());
    }
    ~Player() {
        std::size_t peak = g_clipBytesPeak.load();
        while (peak < clipMemoryPeak_ &&
               !g_clipBytesPeak.compare_exchange_weak(peak, clipMemoryPeak_)) {
        }
    }

    // Returns false when the record is too short for its fields; -1 when it is unknown.
    int play(const Record& rec);
    // Bitmap and brush records left out as their pixels were beyond the budget.
    std::size_t beyondBudget() const { return beyondBudget_; }
    std::int64_t decodedPixels() const { return decodedPixels_; }

private:
    QTransform pageTransform() const;
    QTransform logicalToPainter() const {
        return state_.world * pageTransform() * layoutMirror() * deviceToTarget_ * baseTransform_;
    }
    // The right-to-left layout's mirror of the picture frame, device pixels.
    QTransform layoutMirror() const;
    // The target's pixels on the painter's device, the most that a record drawn pixel by pixel
    // (a gradient's triangle, a region's frame) covers.
    QRect deviceBounds() const;
    // Hands the clip to the painter when it changed since it last did, or when what draws next
    // may reach device pixels outside the part of a clip of pixels it was handed last (a clip
    // of pixels is handed over only within the pixels the draw reaches: the painter's cost of
    // a clip grows with the rectangles it is given).
    void applyClip(const QRect& reach = QRect());
    // The device pixels that a path drawn with the selected pen may reach.
    QRect reachOf(const QPainterPath& path, bool stroke) const;
    // The device pixels within a rectangle of logical units, and a pixel around.
    QRect reachOf(const QRectF& logical) const;
    // The device pixels within a rectangle of device coordinates, and a pixel around; all of
    // them when it is not finite.
    QRect reachWithin(const QRectF& device) const;
    // Draws with the selected pen and the given brush (the selected one without).
    void drawPath(const QPainterPath& path, bool fill, bool stroke,
                  const BrushObject* brush = nullptr);
    bool useRop(); // false when the mode draws nothing
    // A brush as the painter fills with it: a pattern keeps to device pixels.
    QBrush paintBrush(const BrushObject& brush) const;
    // A monochrome pattern in the text and background colours (the last one made is kept).
    QBrush monoBrush(const BrushObject& brush) const;
    void addOrDraw(const QPainterPath& path, bool fill, bool stroke);

    bool polyPoints(const Record& rec, bool wide, int kind);
    bool polyPoly(const Record& rec, bool wide, bool closed);
    bool rectShape(const Record& rec, int kind);
    bool arcShape(const Record& rec, int kind);
    bool text(const Record& rec, bool wide);
    bool smallText(const Record& rec);
    // Draws the string at the reference point (logical units) as the text records do.
    void drawString(const QPointF& reference, const QString& string);
    bool createFont(const Record& rec);
    GdiObject objectNamed(std::uint32_t index);
    bool selectObject(const Record& rec);
    std::optional<QPainterPath> regionAt(const Record& rec, std::uint64_t offset,
                                         std::uint32_t size) const;
    bool clipRegion(const Record& rec);
    bool fillRegion(const Record& rec);
    bool frameRegion(const Record& rec);
    bool invertRegion(const Record& rec);
    bool paintRegion(const Record& rec);
    bool gradientFill(const Record& rec);
    bool createMonoBrush(const Record& rec);
    bool setPixel(const Record& rec);
    // Scales the extent by the record's fractions in the modes that have extents.
    bool scaleExtent(const Record& rec, QSizeF& extent);
    bool createPatternBrush(const Record& rec);
    GdiObject patternBrushOf(const DibBytes& dib);
    bool bitmapRecord(const BitmapRecord& record);
    void drawDib(const BitmapRecord& record);
    std::optional<QRectF> shownArea() const;
    QRect visiblePart(const PartMapping& mapping, const QRect& picture, const QRectF& shown) const;
    // Takes the pixels of a decode from the budget; false, the record left out, beyond it.
    bool takePixels(std::int64_t pixels);
    void fillWithRop(const QRectF& dest, const Rop& rop);
    bool restoreDc(const Record& rec);
    bool modifyWorld(const Record& rec, bool set);
    void combineClip(const QPainterPath& shape, int mode);
    void clipChangedNow();
    bool offsetClip(const Record& rec);
    void setMetaRegion();
    QPointF readPoint(const Record& rec, std::uint64_t offset, bool wide) const {
        return wide ? QPointF(rec.i32At(offset), rec.i32At(offset + 4))
                    : QPointF(rec.i16At(offset), rec.i16At(offset + 2));
    }
    QRectF readRect(const Record& rec, std::uint64_t offset) const {
        const QPointF a(rec.i32At(offset), rec.i32At(offset + 4));
        const QPointF b(rec.i32At(offset + 8), rec.i32At(offset + 12));
        return QRectF(a, b).normalized();
    }
    GdiObject* objectAt(std::uint32_t index) {
        return index < objects_.size() ? &objects_[index] : nullptr;
    }

    QPainter& painter_;
    EmfHeaderInfo header_;
    QRectF target_;
    EmfPixelBudget& budget_;
    std::size_t beyondBudget_ = 0;
    std::int64_t decodedPixels_ = 0;
    QTransform deviceToTarget_;
    QTransform baseTransform_;
    ClipMemory clipMemory_{kClipMemoryBudget}; // outlives the clips of state_ and saved_
    DcState state_;
    std::vector<DcState> saved_;
    QPainterPath whole_; // the clip before a record sets one: the target, a pixel around it
    QSize device_;       // of the painter, whose pixels bound a clip
    bool clipChanged_ = false;
    QRect clipReach_; // the device pixels the painter's clip was set for; null for all
    std::size_t clipMemoryPeak_ = 0;
    std::vector<GdiObject> objects_;
    std::optional<QPainterPath> path_; // open path bracket, logical coordinates
    bool pathDone_ = false;
    QPainterPath closedPath_;
    struct MonoBrushMade {
        qint64 pattern = 0;
        QRgb text = 0, background = 0;
        QBrush brush;
    };
    mutable std::optional<MonoBrushMade> monoBrushMade_;
};

QRect Player::deviceBounds() const {
    QRect bounds = baseTransform_.mapRect(target_).toAlignedRect();
    const QPaintDevice* device = painter_.device();
    if (device && device->width() > 0 && device->height() > 0)
        bounds &= QRect(0, 0, device->width(), device->height());
    return bounds;
}

QTransform Player::layoutMirror() const {
    if (!state_.rightToLeft)
        return {};
    const QRectF frame = header_.framePixels();
    return QTransform(-1, 0, 0, 1, 2 * frame.left() + frame.width(), 0);
}

QTransform Player::pageTransform() const {
    const DcState& s = state_;
    double sx = 1, sy = 1;
    const double pxPerMmX = header_.deviceMm.width() > 0
                                ? double(header_.devicePixels.width()) / header_.deviceMm.width()
                                : 1;
    const double pxPerMmY = header_.deviceMm.height() > 0
                                ? double(header_.devicePixels.height()) / header_.deviceMm.height()
                                : 1;
    // Millimetres per logical unit of the fixed modes.
    static constexpr double kUnitMm[] = {0, 0, 0.1, 0.01, 0.254, 0.0254, 25.4 / 1440};
    switch (s.mapMode) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        sx = kUnitMm[s.mapMode] * pxPerMmX;
        sy = -kUnitMm[s.mapMode] * pxPerMmY;
        break;
    case 7:
    case 8: {
        const double wx = s.windowExt.width() != 0 ? s.windowExt.width() : 1;
        const double wy = s.windowExt.height() != 0 ? s.windowExt.height() : 1;
        sx = s.viewportExt.width() / wx;
        sy = s.viewportExt.height() / wy;
        if (s.mapMode == 7) {
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    }
    default:
        break;
    }
    return QTransform::fromTranslate(-s.windowOrg.x(), -s.windowOrg.y()) *
           QTransform::fromScale(sx, sy) *
           QTransform::fromTranslate(s.viewportOrg.x(), s.viewportOrg.y());
}

// The painter's clip costs what the clip's rectangles do, so it is set once before what draws
// next, not on every change: a run of clip records then costs what their region holds.
void Player::applyClip(const QRect& reach) {
    const QRect wanted = reach.isNull() ? QRect(QPoint(0, 0), device_) : reach;
    if (!clipChanged_ && (clipReach_.isNull() || clipReach_.contains(wanted)))
        return;
    clipChanged_ = false;
    clipReach_ = QRect();
    const std::optional<EmfClip>& clip = state_.clip ? state_.clip : state_.meta;
    if (!clip) {
        painter_.setClipping(false);
        return;
    }
    painter_.setTransform(QTransform());
    if (state_.clip && state_.meta) {
        EmfClip within = *state_.clip;
        within.combine(*state_.meta, 1);
        clipReach_ = within.clip(painter_, wanted);
    } else {
        clipReach_ = clip->clip(painter_, wanted);
    }
}

QRect Player::reachWithin(const QRectF& device) const {
    const QRect whole(QPoint(0, 0), device_);
    const bool finite = std::isfinite(device.left()) && std::isfinite(device.top()) &&
                        std::isfinite(device.right()) && std::isfinite(device.bottom());
    if (!finite || std::abs(device.left()) > 1e7 || std::abs(device.top()) > 1e7 ||
        device.width() > 1e7 || device.height() > 1e7)
        return whole;
    return device.toAlignedRect().adjusted(-1, -1, 1, 1) & whole;
}

QRect Player::reachOf(const QRectF& logical) const {
    QPainterPath path;
    path.addRect(logical);
    return reachOf(path, false);
}

QRect Player::reachOf(const QPainterPath& path, bool stroke) const {
    const QTransform toDevice = logicalToPainter();
    const QRectF bounds = toDevice.map(path).controlPointRect();
    double pad = 2;
    if (stroke && state_.pen.pen.style() != Qt::NoPen) {
        const QPen& pen = state_.pen.pen;
        const double scale = std::max(std::abs(toDevice.m11()) + std::abs(toDevice.m21()),
                                      std::abs(toDevice.m12()) + std::abs(toDevice.m22()));
        pad += (std::max(pen.widthF(), 1.0) * std::max(pen.miterLimit(), 1.0) + 1) *
               std::max(scale, 1.0);
    }
    if (!std::isfinite(bounds.left()) || !std::isfinite(bounds.right()) ||
        !std::isfinite(bounds.top()) || !std::isfinite(bounds.bottom()) || !std::isfinite(pad) ||
        bounds.width() > 1e7 || bounds.height() > 1e7 || std::abs(bounds.left()) > 1e7 ||
        std::abs(bounds.top()) > 1e7)
        return QRect(QPoint(0, 0), device_);
    return bounds.adjusted(-pad, -pad, pad, pad).toAlignedRect() & QRect(QPoint(0, 0), device_);
}

void Player::clipChangedNow() {
    clipChanged_ = true;
    clipMemoryPeak_ = std::max(clipMemoryPeak_, clipMemory_.used());
}

void Player::combineClip(const QPainterPath& shape, int mode) {
    if (!state_.clip)
        state_.clip.emplace(whole_, device_, clipMemory_);
    state_.clip->combine(shape, mode);
    clipChangedNow();
}

// The offset is in logical units; the clip moves by what they come to on the device.
bool Player::offsetClip(const Record& rec) {
    if (!rec.has(8, 8))
        return false;
    if (!state_.clip)
        return true; // no clip: nothing to move
    const QTransform toDevice = logicalToPainter();
    state_.clip->offset(toDevice.map(QPointF(rec.i32At(8), rec.i32At(12))) -
                        toDevice.map(QPointF(0, 0)));
    clipChangedNow();
    return true;
}

// The clip goes into the meta region (within the one before) and is reset: later clips stay
// within it.
void Player::setMetaRegion() {
    if (!state_.clip)
        return;
    if (state_.meta)
        state_.meta->combine(*state_.clip, 1);
    else
        state_.meta = state_.clip;
    state_.clip.reset();
    clipChangedNow();
}

bool Player::useRop() {
    using CM = QPainter::CompositionMode;
    switch (state_.rop2) {
    case 11:
        return false; // R2_NOP
    case 6:
        painter_.setCompositionMode(CM::RasterOp_NotDestination);
        break;
    case 7:
        painter_.setCompositionMode(CM::RasterOp_SourceXorDestination);
        break;
    case 9:
        painter_.setCompositionMode(CM::RasterOp_SourceAndDestination);
        break;
    case 15:
        painter_.setCompositionMode(CM::RasterOp_SourceOrDestination);
        break;
    case 4:
        painter_.setCompositionMode(CM::RasterOp_NotSource);
        break;
    default:
        painter_.setCompositionMode(CM::CompositionMode_SourceOver);
        break;
    }
    return true;
}

QBrush Player::paintBrush(const BrushObject& brush) const {
    if (!brush.pattern)
        return brush.brush;
    QBrush tiled = brush.mono ? monoBrush(brush) : brush.brush;
    tiled.setTransform(QTransform::fromTranslate(state_.brushOrigin.x(), state_.brushOrigin.y()) *
                       painter_.transform().inverted());
    return tiled;
}

// Each colouring of a pattern takes its pixels from the budget, as its decoding did, so that a run
// of colour changes costs what the metafile's bytes allow; beyond it the brush fills nothing.
QBrush Player::monoBrush(const BrushObject& brush) const {
    const QImage pattern = brush.brush.textureImage();
    const QRgb text = state_.textColor.rgb(), background = state_.bkColor.rgb();
    const MonoBrushMade* made = monoBrushMade_ ? &*monoBrushMade_ : nullptr;
    if (made && made->pattern == pattern.cacheKey() && made->text == text &&
        made->background == background)
        return made->brush;
    if (!budget_.take(std::int64_t{pattern.width()} * pattern.height()))
        return QBrush(Qt::NoBrush);
    QImage coloured = pattern;
    coloured.setColorTable({text, background});
    monoBrushMade_ = MonoBrushMade{pattern.cacheKey(), text, background, QBrush(coloured)};
    return monoBrushMade_->brush;
}

void Player::drawPath(const QPainterPath& path, bool fill, bool stroke, const BrushObject* with) {
    applyClip(reachOf(path, stroke));
    if (!useRop())
        return;
    painter_.setTransform(logicalToPainter());
    const BrushObject& fillBrush = with ? *with : state_.brush;
    QPen pen = stroke ? state_.pen.pen : QPen(Qt::NoPen);
    QBrush brush = fill ? paintBrush(fillBrush) : QBrush(Qt::NoBrush);
    if (state_.rop2 == 1 || state_.rop2 == 16) { // R2_BLACK, R2_WHITE
        const QColor c = state_.rop2 == 1 ? Qt::black : Qt::white;
        pen.setColor(c);
        if (brush.style() != Qt::NoBrush)
            brush = QBrush(c);
    }
    painter_.setBackgroundMode(state_.opaqueBackground ? Qt::OpaqueMode : Qt::TransparentMode);
    painter_.setBackground(state_.bkColor);
    QPainterPath filled = path;
    filled.setFillRule(state_.fillRule);
    painter_.setPen(pen);
    painter_.setBrush(brush);
    painter_.drawPath(filled);
}

void Player::addOrDraw(const QPainterPath& path, bool fill, bool stroke) {
    if (path_) {
        path_->addPath(path);
        return;
    }
    drawPath(path, fill, stroke);
}

// kind: 0 polyline, 1 polygon, 2 polybezier, 3 polylineto, 4 polybezierto
bool Player::polyPoints(const Record& rec, bool wide, int kind) {
    const auto count = rec.u32(24);
    const std::uint64_t pointSize = wide ? 8 : 4;
    if (!count || !rec.has(28, std::uint64_t{*count} * pointSize))
        return false;
    std::vector<QPointF> points;
    points.reserve(*count);
    for (std::uint32_t i = 0; i < *count; ++i)
        points.push_back(readPoint(rec, 28 + i * pointSize, wide));
    if (points.empty())
        return true;
    const bool continues = kind == 3 || kind == 4;
    QPainterPath path;
    std::size_t first = 0;
    if (continues) {
        path.moveTo(state_.current);
    } else {
        path.moveTo(points[0]);
        first = 1;
    }
    if (kind == 2 || kind == 4) {
        for (std::size_t i = first; i + 2 < points.size(); i += 3)
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
    } else {
        for (std::size_t i = first; i < points.size(); ++i)
            path.lineTo(points[i]);
    }
    if (kind == 1)
        path.closeSubpath();
    if (continues) {
        state_.current = points.back();
        if (path_) {
            // Continue the open figure of the path bracket.
            if (path_->elementCount() == 0)
                path_->moveTo(path.elementAt(0));
            path_->connectPath(path);
            return true;
        }
    }
    addOrDraw(path, kind == 1, true);
    return true;
}

bool Player::polyPoly(const Record& rec, bool wide, bool closed) {
    const auto polys = rec.u32(24);
    const auto total = rec.u32(28);
    const std::uint64_t pointSize = wide ? 8 : 4;
    if (!polys || !total || !rec.has(32, std::uint64_t{*polys} * 4))
        return false;
    const std::uint64_t pointsAt = 32 + std::uint64_t{*polys} * 4;
    if (!rec.has(pointsAt, std::uint64_t{*total} * pointSize))
        return false;
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < *polys; ++i)
        sum += *rec.u32(32 + i * 4);
    if (sum != *total)
        return false;
    QPainterPath path;
    std::uint64_t at = pointsAt;
    for (std::uint32_t i = 0; i < *polys; ++i) {
        const std::uint32_t n = *rec.u32(32 + i * 4);
        for (std::uint32_t k = 0; k < n; ++k, at += pointSize) {
            const QPointF p = readPoint(rec, at, wide);
            k == 0 ? path.moveTo(p) : path.lineTo(p);
        }
        if (closed && n > 0)
            path.closeSubpath();
    }
    addOrDraw(path, closed, true);
    return true;
}

// kind: 0 rectangle, 1 ellipse, 2 round rectangle
bool Player::rectShape(const Record& rec, int kind) {
    if (!rec.has(8, kind == 2 ? 24 : 16))
        return false;
    // The right and bottom edges are exclusive for filled shapes.
    const QRectF r = readRect(rec, 8).adjusted(0, 0, -1, -1);
    QPainterPath path;
    if (kind == 0)
        path.addRect(r);
    else if (kind == 1)
        path.addEllipse(r);
    else
        path.addRoundedRect(r, rec.i32At(24) / 2.0, rec.i32At(28) / 2.0);
    addOrDraw(path, true, true);
    return true;
}

// kind: 0 arc, 1 chord, 2 pie, 3 arcto
bool Player::arcShape(const Record& rec, int kind) {
    if (!rec.has(8, 32))
        return false;
    const QRectF r = readRect(rec, 8);
    if (r.width() <= 0 || r.height() <= 0)
        return true;
    const QPointF c = r.center();
    const QPointF start(rec.i32At(24), rec.i32At(28));
    const QPointF end(rec.i32At(32), rec.i32At(36));
    // Angles as QPainterPath counts them (counter-clockwise with y down); GDI draws counter-
    // clockwise from start to end by default.
    auto angleOf = [&](QPointF p) {
        return std::atan2(-(p.y() - c.y()) / r.height(), (p.x() - c.x()) / r.width()) * 180 / M_PI;
    };
    const double a0 = angleOf(start);
    double sweep = angleOf(end) - a0;
    // From start to end the way the arc direction goes; the whole ellipse when they meet.
    if (state_.arcsClockwise && sweep >= 0)
        sweep -= 360;
    else if (!state_.arcsClockwise && sweep <= 0)
        sweep += 360;
    QPainterPath path;
    if (kind == 2) {
        path.moveTo(c);
        path.arcTo(r, a0, sweep);
        path.closeSubpath();
    } else if (kind == 3) {
        path.moveTo(state_.current);
        path.arcTo(r, a0, sweep);
        state_.current = path.currentPosition();
    } else {
        path.arcMoveTo(r, a0);
        path.arcTo(r, a0, sweep);
        if (kind == 1)
            path.closeSubpath();
    }
    addOrDraw(path, kind == 1 || kind == 2, true);
    return true;
}

bool Player::createFont(const Record& rec) {
    if (!rec.has(8, 96))
        return false;
    FontObject font;
    font.height = rec.i32At(12);
    font.escapement = rec.i32At(20);
    font.weight = rec.i32At(28);
    const auto flags = rec.slice(32, 3);
    font.italic = flags[0] != 0;
    font.underline = flags[1] != 0;
    font.strikeOut = flags[2] != 0;
    const auto face = rec.slice(40, 64);
    for (std::size_t i = 0; i + 1 < face.size(); i += 2) {
        const char16_t ch = static_cast<char16_t>(face[i] | (face[i + 1] << 8));
        if (ch == 0)
            break;
        font.face.append(QChar(ch));
    }
    if (GdiObject* slot = objectAt(*rec.u32(8)))
        *slot = font;
    return true;
}

bool Player::text(const Record& rec, bool wide) {
    if (!rec.has(36, 40))
        return false;
    const QPointF reference(rec.i32At(36), rec.i32At(40));
    const std::uint32_t chars = *rec.u32(44);
    const std::uint32_t offString = *rec.u32(48);
    if (!rec.has(offString, std::uint64_t{chars} * (wide ? 2 : 1)))
        return false;
    drawString(reference,
               stringOf(rec.slice(offString, std::uint64_t{chars} * (wide ? 2 : 1)), wide));
    return true;
}

void Player::drawString(const QPointF& reference, const QString& string) {
    if (!useRop())
        return;
    const QTransform toPainter = logicalToPainter();
    const bool updateCp = state_.textAlign & 1;
    const QPointF origin = toPainter.map(updateCp ? state_.current : reference);
    const FontObject& f = state_.font;
    // In double: a record's height or escapement may be INT32_MIN, whose negation has no int.
    const double logicalHeight = f.height != 0 ? std::abs(static_cast<double>(f.height)) : 12;
    const QLineF heightLine = toPainter.map(QLineF(QPointF(0, 0), QPointF(0, logicalHeight)));
    QFont font(f.face.isEmpty() ? QStringLiteral("Sans") : f.face);
    // A positive height is the cell height; the character height is about 80% of it.
    const double pixels = heightLine.length() * (f.height > 0 ? 0.8 : 1.0);
    font.setPixelSize(std::clamp(static_cast<int>(std::lround(pixels)), 1, 4096));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight == 0 ? 400 : f.weight, 1, 1000)));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    painter_.setTransform(QTransform::fromTranslate(origin.x(), origin.y()));
    if (f.escapement != 0)
        painter_.rotate((state_.rightToLeft ? 1 : -1) * static_cast<double>(f.escapement) / 10.0);
    painter_.setFont(font);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(string);
    double x = 0;
    std::uint32_t horizontal = state_.textAlign & 6;
    // Mirrored, the string runs from the point to the left, its glyphs as they are.
    if (state_.rightToLeft && horizontal != 6)
        horizontal ^= 2;
    if (horizontal == 2)
        x = -width;
    else if (horizontal == 6)
        x = -width / 2;
    double y = metrics.ascent(); // TA_TOP
    const std::uint32_t vertical = state_.textAlign & 24;
    if (vertical == 8)
        y = -metrics.descent();
    else if (vertical == 24)
        y = 0;
    // The clip is handed over for the string's box and an em around it, where any glyph's
    // overhang, underline or strike-out falls.
    const QTransform toText = painter_.transform();
    const double em = font.pixelSize() + 2.0;
    applyClip(reachWithin(toText.mapRect(
        QRectF(x, y - metrics.ascent(), width, metrics.height()).adjusted(-em, -em, em, em))));
    painter_.setTransform(toText);
    if (state_.opaqueBackground)
        painter_.fillRect(QRectF(x, y - metrics.ascent(), width, metrics.height()), state_.bkColor);
    painter_.setPen(state_.textColor);
    painter_.drawText(QPointF(x, y), string);
    if (updateCp) {
        const double end = state_.rightToLeft ? x : x + width;
        state_.current = toPainter.inverted().map(painter_.transform().map(QPointF(end, 0)));
    }
}

// EMR_SMALLTEXTOUT: the reference point, the count of characters, the options (ETO_NO_RECT
// leaves out the rectangle before the string, ETO_SMALL_CHARS gives one byte a character),
// the graphics mode and scales, the rectangle, the string.
bool Player::smallText(const Record& rec) {
    constexpr std::uint32_t kNoRect = 0x100, kSmallChars = 0x200;
    if (!rec.has(8, 28))
        return false;
    const QPointF reference(rec.i32At(8), rec.i32At(12));
    const std::uint32_t chars = *rec.u32(16);
    const std::uint32_t options = *rec.u32(20);
    const std::uint64_t stringAt = (options & kNoRect) ? 36 : 52;
    const bool wide = !(options & kSmallChars);
    const std::uint64_t length = std::uint64_t{chars} * (wide ? 2 : 1);
    if (!rec.has(stringAt, length))
        return false;
    drawString(reference, stringOf(rec.slice(stringAt, length), wide));
    return true;
}

GdiObject Player::objectNamed(std::uint32_t index) {
    if (index & kStockObjectBit)
        return stockObject(index & ~kStockObjectBit);
    const GdiObject* slot = objectAt(index);
    return slot ? *slot : GdiObject{};
}

bool Player::selectObject(const Record& rec) {
    const auto index = rec.u32(8);
    if (!index)
        return false;
    const GdiObject object = objectNamed(*index);
    if (const auto* pen = std::get_if<PenObject>(&object))
        state_.pen = *pen;
    else if (const auto* brush = std::get_if<BrushObject>(&object))
        state_.brush = *brush;
    else if (const auto* font = std::get_if<FontObject>(&object))
        state_.font = *font;
    return true;
}

// RGNDATA at offset, size bytes long: a header of 32 bytes (its rectangle count at 8), then
// the rectangles, right and bottom edges excluded.
std::optional<QPainterPath> Player::regionAt(const Record& rec, std::uint64_t offset,
                                             std::uint32_t size) const {
    if (size < 32 || !rec.has(offset, size))
        return std::nullopt;
    const std::uint32_t count = *rec.u32(offset + 8);
    if (std::uint64_t{count} * 16 > size - 32)
        return std::nullopt;
    QPainterPath region;
    region.setFillRule(Qt::WindingFill);
    for (std::uint32_t i = 0; i < count; ++i)
        region.addRect(readRect(rec, offset + 32 + std::uint64_t{i} * 16));
    return region;
}

// The region is in device units.
bool Player::clipRegion(const Record& rec) {
    const auto cb = rec.u32(8);
    const auto mode = rec.u32(12);
    if (!cb || !mode)
        return false;
    if (*cb == 0) {
        if (*mode == 5) {
            state_.clip.reset();
            clipChangedNow();
        }
        return true;
    }
    const QTransform toDevice = deviceToTarget_ * baseTransform_;
    if (toDevice.type() > QTransform::TxScale) {
        const auto region = regionAt(rec, 16, *cb);
        if (!region)
            return false;
        combineClip(toDevice.map(*region), static_cast<int>(*mode));
        return true;
    }
    // Along the axes the rectangles stay rectangles: their corners are mapped as a path's
    // points would be, without making the path.
    if (*cb < 32 || !rec.has(16, *cb))
        return false;
    const std::uint32_t count = *rec.u32(16 + 8);
    if (std::uint64_t{count} * 16 > *cb - 32)
        return false;
    std::vector<Box> boxes;
    boxes.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const QRectF r = readRect(rec, 16 + 32 + std::uint64_t{i} * 16);
        const QPointF a = toDevice.map(r.topLeft()), b = toDevice.map(r.bottomRight());
        const Box box{std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
                      std::max(a.y(), b.y())};
        if (!box.isEmpty())
            boxes.push_back(box);
    }
    if (!state_.clip)
        state_.clip.emplace(whole_, device_, clipMemory_);
    state_.clip->combine(boxes, static_cast<int>(*mode));
    clipChangedNow();
    return true;
}

// The region is in logical units; it is filled with the brush the record names.
bool Player::fillRegion(const Record& rec) {
    if (!rec.has(8, 24))
        return false;
    const auto region = regionAt(rec, 32, *rec.u32(24));
    if (!region)
        return false;
    const GdiObject object = objectNamed(*rec.u32(28));
    if (const auto* brush = std::get_if<BrushObject>(&object); brush && !brush->null)
        drawPath(*region, true, false, brush);
    return true;
}

// EMR_FRAMERGN: the region (logical units) framed with the brush the record names, the frame
// as wide and high as its stroke size. The frame is found in device pixels, which a mapping that
// turns the picture does not keep apart from the region's edges: there it is not drawn.
bool Player::frameRegion(const Record& rec) {
    if (!rec.has(8, 32))
        return false;
    const auto boxes = regionBoxes(rec, 40, *rec.u32(24));
    if (!boxes)
        return false;
    const GdiObject object = objectNamed(*rec.u32(28));
    const auto* brush = std::get_if<BrushObject>(&object);
    const QTransform toDevice = logicalToPainter();
    bool invertible = false;
    const QTransform back = toDevice.inverted(&invertible);
    if (!brush || brush->null || toDevice.isRotating() || !invertible)
        return true;
    std::vector<QRectF> onDevice;
    onDevice.reserve(boxes->size());
    for (const Box& box : *boxes)
        onDevice.push_back(
            toDevice.mapRect(QRectF(QPointF(box.left, box.top), QPointF(box.right, box.bottom))));
    const double width = rec.i32At(32) * toDevice.m11();
    const double height = rec.i32At(36) * toDevice.m22();
    forEachFrameBand(onDevice, width, height, deviceBounds(), [&](const std::vector<QRect>& runs) {
        QPainterPath path;
        for (const QRect& run : runs)
            path.addRect(run);
        drawPath(back.map(path), true, false, brush);
    });
    return true;
}

// EMR_INVERTRGN: the colours of the region (logical units) turned to their inverse.
bool Player::invertRegion(const Record& rec) {
    if (!rec.has(8, 20))
        return false;
    const auto boxes = regionBoxes(rec, 28, *rec.u32(24));
    if (!boxes)
        return false;
    applyClip();
    painter_.setTransform(logicalToPainter());
    painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter_.fillPath(pathOfBoxes(*boxes), Qt::white);
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

// EMR_PAINTRGN: the region (logical units) filled with the selected brush.
bool Player::paintRegion(const Record& rec) {
    if (!rec.has(8, 20))
        return false;
    const auto boxes = regionBoxes(rec, 28, *rec.u32(24));
    if (!boxes)
        return false;
    if (!state_.brush.null)
        drawPath(pathOfBoxes(*boxes), true, false);
    return true;
}

bool Player::gradientFill(const Record& rec) {
    const auto fill = readGradientFill(rec);
    if (!fill)
        return false;
    applyClip();
    drawGradientFill(painter_, *fill, logicalToPainter(), deviceBounds());
    return true;
}

// The brush of a monochrome DIB takes the text and background colours when it draws; any other
// DIB makes a pattern brush of its own colours.
bool Player::createMonoBrush(const Record& rec) {
    const auto brush = readPatternBrush(rec);
    if (!brush)
        return false;
    GdiObject* slot = objectAt(brush->slot);
    if (!slot)
        return true;
    const auto mono = MonoPattern::of(brush->dib, *rec.u32(12));
    if (!mono) {
        *slot = patternBrushOf(brush->dib);
        return true;
    }
    *slot = GdiObject{};
    if (takePixels(mono->cost()))
        *slot = BrushObject{QBrush(mono->decode()), false, true, true};
    return true;
}

// EMR_SETPIXELV: the device pixel at the point takes the colour, whatever the mix mode.
bool Player::setPixel(const Record& rec) {
    if (!rec.has(8, 12))
        return false;
    const QPointF at = logicalToPainter().map(QPointF(rec.i32At(8), rec.i32At(12)));
    if (!std::isfinite(at.x()) || !std::isfinite(at.y()))
        return true;
    applyClip(QRectF(std::floor(at.x()), std::floor(at.y()), 1, 1)
                  .toAlignedRect()
                  .adjusted(-1, -1, 1, 1) &
              QRect(QPoint(0, 0), device_));
    painter_.setTransform(QTransform());
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.fillRect(QRectF(std::floor(at.x()), std::floor(at.y()), 1, 1),
                      colorFrom(*rec.u32(16)));
    return true;
}

// The numerators and denominators of x and y; GDI refuses a zero among them and keeps an extent
// of at least 1, in whole units.
bool Player::scaleExtent(const Record& rec, QSizeF& extent) {
    if (!rec.has(8, 16))
        return false;
    const double xNum = rec.i32At(8), xDenom = rec.i32At(12);
    const double yNum = rec.i32At(16), yDenom = rec.i32At(20);
    if ((state_.mapMode != 7 && state_.mapMode != 8) || !xNum || !xDenom || !yNum || !yDenom)
        return true;
    const auto scaled = [](double value, double num, double denom) {
        const double v = std::trunc(value * num / denom);
        return v == 0 ? 1.0 : std::clamp(v, double(INT32_MIN), double(INT32_MAX));
    };
    extent = QSizeF(scaled(extent.width(), xNum, xDenom), scaled(extent.height(), yNum, yDenom));
    return true;
}

bool Player::createPatternBrush(const Record& rec) {
    const auto brush = readPatternBrush(rec);
    if (!brush)
        return false;
    if (GdiObject* slot = objectAt(brush->slot))
        *slot = patternBrushOf(brush->dib);
    return true;
}

// The brush tiles the rows its DIB's bits give, at the size they give; without any it is the
// colour of zero bytes.
GdiObject Player::patternBrushOf(const DibBytes& dib) {
    const DibPicture picture(dib, DibAlpha::Ignored);
    if (!picture.usable())
        return {};
    const QRect tile = picture.held().isEmpty() ? picture.rect() : picture.held();
    if (!takePixels(picture.cost(tile)))
        return {};
    const DibPart decoded = picture.decode(tile);
    if (!decoded.pixels.isNull())
        return BrushObject{QBrush(decoded.pixels), false, true};
    if (decoded.fill.isValid())
        return BrushObject{QBrush(decoded.fill), false, false};
    return {};
}

bool Player::takePixels(std::int64_t pixels) {
    if (!budget_.take(pixels)) {
        ++beyondBudget_;
        return false;
    }
    decodedPixels_ += pixels;
    return true;
}

bool Player::bitmapRecord(const BitmapRecord& record) {
    switch (record.kind) {
    case BitmapRecord::Kind::Malformed:
        return false;
    case BitmapRecord::Kind::Nothing:
        return true;
    case BitmapRecord::Kind::Fill:
        applyClip(reachOf(record.dest));
        painter_.setTransform(logicalToPainter());
        fillWithRop(record.dest, record.fill);
        return true;
    case BitmapRecord::Kind::Draw:
        applyClip(reachOf(record.dest));
        painter_.setTransform(logicalToPainter());
        drawDib(record);
        return true;
    }
    return true;
}

// The part of the picture that the source names and that lands in the shown area, with a pixel
// to spare around it.
QRect Player::visiblePart(const PartMapping& mapping, const QRect& picture,
                          const QRectF& shown) const {
    const QRect part = mapping.partOf(picture);
    if (part.isEmpty())
        return part;
    const QRectF sourceShown =
        mapping.sourceOf(shown).adjusted(-1, -1, 1, 1).intersected(QRectF(picture));
    if (sourceShown.isEmpty())
        return {};
    return part & sourceShown.toAlignedRect();
}

// The logical area that the device shows (the painter's transform set); nothing when the
// transform takes the plane onto a line or a point, where no area shows.
std::optional<QRectF> Player::shownArea() const {
    bool invertible = false;
    const QTransform back = painter_.transform().inverted(&invertible);
    const QPaintDevice* device = painter_.device();
    if (!invertible || !device)
        return std::nullopt;
    return back.mapRect(QRectF(0, 0, device->width(), device->height()));
}

// Only the part of the source inside the picture is drawn, onto the matching part of the
// destination; of that only what the device shows is decoded, and only the shown area is filled.
// A rectangle given right to left or bottom to top mirrors the picture. The pixels are a brush
// that tiles them, framed by copies of their edges: Qt's scaled image drawing reads rows and
// columns outside the image when the target is mirrored and rounds to a pixel or less, while a
// tiled brush wraps every sample into the tile, and the frame gives a sample that rounding puts
// just past an edge that edge's colour. The pixels the bits do not give are one colour.
void Player::drawDib(const BitmapRecord& record) {
    const DibPicture picture(record.dib, record.alpha, record.bandRows);
    const std::optional<QRectF> shown = shownArea();
    if (!picture.usable() || !shown)
        return; // nothing usable to draw, or nowhere to draw it; the picture goes on
    const PartMapping mapping(record.dest, record.sourceIn(picture.rect()));
    const QRect part = visiblePart(mapping, picture.rect(), *shown);
    if (part.isEmpty() || !takePixels(picture.cost(part)))
        return;
    const DibPart decoded = picture.decode(part);
    painter_.setCompositionMode(record.mode);
    painter_.setOpacity(record.opacity);
    if (const QImage framed = framedByEdges(decoded.pixels); !framed.isNull()) {
        QBrush pixels(framed);
        pixels.setTransform(QTransform::fromTranslate(-1, -1) * mapping.placing(decoded.held));
        painter_.fillRect(mapping.destOf(decoded.held) & *shown, pixels);
    }
    if (decoded.fill.isValid()) {
        // The rows of the part above and below those the bits give.
        const QRect& held = decoded.held;
        const QRect& all = decoded.part;
        const QRect above = held.isEmpty()
                                ? all
                                : QRect(all.left(), all.top(), all.width(), held.top() - all.top());
        const QRect below = held.isEmpty() ? QRect()
                                           : QRect(all.left(), held.bottom() + 1, all.width(),
                                                   all.bottom() - held.bottom());
        for (const QRect& rest : {above, below})
            if (!rest.isEmpty())
                painter_.fillRect(mapping.destOf(rest) & *shown, decoded.fill);
    }
    painter_.setOpacity(1.0);
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// The operations without a bitmap: a fill with the brush or a constant, or a change of what is
// there.
void Player::fillWithRop(const QRectF& dest, const Rop& rop) {
    if (rop.kind == RopKind::Nothing || (rop.kind == RopKind::Pattern && state_.brush.null))
        return;
    painter_.setCompositionMode(rop.mode);
    if (rop.kind == RopKind::Pattern)
        painter_.fillRect(dest, paintBrush(state_.brush));
    else
        painter_.fillRect(dest, rop.fill);
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

bool Player::restoreDc(const Record& rec) {
    const auto which = rec.i32(8);
    if (!which)
        return false;
    const std::int64_t depth = static_cast<std::int64_t>(saved_.size());
    const std::int64_t level = *which < 0 ? depth + *which : std::int64_t{*which} - 1;
    if (level < 0 || level >= depth)
        return true; // GDI ignores a restore past the saved states
    state_ = saved_[static_cast<std::size_t>(level)];
    saved_.resize(static_cast<std::size_t>(level));
    clipChanged_ = true;
    return true;
}

bool Player::modifyWorld(const Record& rec, bool set) {
    if (!rec.has(8, set ? 24 : 28))
        return false;
    const QTransform x(rec.f32At(8), rec.f32At(12), rec.f32At(16), rec.f32At(20), rec.f32At(24),
                       rec.f32At(28));
    const std::uint32_t mode = set ? 4 : *rec.u32(32);
    switch (mode) {
    case 1:
        state_.world = QTransform();
        break;
    case 2:
        state_.world = x * state_.world;
        break;
    case 3:
        state_.world = state_.world * x;
        break;
    case 4:
        state_.world = x;
        break;
    default:
        break;
    }
    return true;
}

int Player::play(const Record& rec) {
    auto pointAt8 = [&](QPointF& into) {
        if (!rec.has(8, 8))
            return false;
        into = QPointF(rec.i32At(8), rec.i32At(12));
        return true;
    };
    auto sizeAt8 = [&](QSizeF& into) {
        if (!rec.has(8, 8))
            return false;
        into = QSizeF(rec.i32At(8), rec.i32At(12));
        return true;
    };
    auto valueAt8 = [&](auto apply) {
        const auto v = rec.u32(8);
        if (!v)
            return false;
        apply(*v);
        return true;
    };
    switch (rec.type()) {
    case EMR_HEADER:
    case EMR_EOF:
    case EMR_GDICOMMENT:
    case EMR_SETMAPPERFLAGS:
    case EMR_SETSTRETCHBLTMODE:
    case EMR_SETMITERLIMIT:
        return true;
    case EMR_SETMAPMODE:
        return valueAt8([&](std::uint32_t v) {
            if (v >= 1 && v <= 8)
                state_.mapMode = static_cast<int>(v);
        });
    case EMR_SETWINDOWEXTEX:
        return sizeAt8(state_.windowExt);
    case EMR_SETWINDOWORGEX:
        return pointAt8(state_.windowOrg);
    case EMR_SETVIEWPORTEXTEX:
        return sizeAt8(state_.viewportExt);
    case EMR_SETVIEWPORTORGEX:
        return pointAt8(state_.viewportOrg);
    case EMR_SETBRUSHORGEX:
        return pointAt8(state_.brushOrigin);
    case EMR_SETBKMODE:
        return valueAt8([&](std::uint32_t v) { state_.opaqueBackground = v == 2; });
    case EMR_SETPOLYFILLMODE:
        return valueAt8(
            [&](std::uint32_t v) { state_.fillRule = v == 2 ? Qt::WindingFill : Qt::OddEvenFill; });
    case EMR_SETROP2:
        return valueAt8([&](std::uint32_t v) { state_.rop2 = v; });
    case EMR_SETTEXTALIGN:
        return valueAt8([&](std::uint32_t v) { state_.textAlign = v; });
    case EMR_SETTEXTCOLOR:
        return valueAt8([&](std::uint32_t v) { state_.textColor = colorFrom(v); });
    case EMR_SETBKCOLOR:
        return valueAt8([&](std::uint32_t v) { state_.bkColor = colorFrom(v); });
    case EMR_MOVETOEX:
        if (!pointAt8(state_.current))
            return false;
        if (path_)
            path_->moveTo(state_.current);
        return true;
    case EMR_LINETO: {
        QPointF to;
        if (!pointAt8(to))
            return false;
        if (path_) {
            if (path_->elementCount() == 0)
                path_->moveTo(state_.current);
            path_->lineTo(to);
        } else {
            QPainterPath line(state_.current);
            line.lineTo(to);
            drawPath(line, false, true);
        }
        state_.current = to;
        return true;
    }
    case EMR_SAVEDC:
        if (saved_.size() < kMaxSavedStates)
            saved_.push_back(state_);
        return true;
    case EMR_RESTOREDC:
        return restoreDc(rec);
    case EMR_SETWORLDTRANSFORM:
        return modifyWorld(rec, true);
    case EMR_MODIFYWORLDTRANSFORM:
        return modifyWorld(rec, false);
    case EMR_SELECTOBJECT:
        return selectObject(rec);
    case EMR_DELETEOBJECT:
        return valueAt8([&](std::uint32_t v) {
            if (GdiObject* slot = objectAt(v))
                *slot = std::monostate{};
        });
    case EMR_CREATEPEN:
        if (!rec.has(8, 20))
            return false;
        if (GdiObject* slot = objectAt(*rec.u32(8)))
            *slot = PenObject{penFor(*rec.u32(12), rec.i32At(16), colorFrom(*rec.u32(24))),
                              (*rec.u32(12) & 0xF) == 5};
        return true;
    case EMR_EXTCREATEPEN:
        if (!rec.has(8, 44))
            return false;
        if (GdiObject* slot = objectAt(*rec.u32(8))) {
            const std::uint32_t style = *rec.u32(28);
            // A geometric pen's width is in logical units; a cosmetic one is one pixel.
            const double width = (style & 0x10000) ? rec.i32At(32) : 0;
            *slot = PenObject{penFor(style, width, colorFrom(*rec.u32(40))), (style & 0xF) == 5};
        }
        return true;
    case EMR_CREATEBRUSHINDIRECT:
        if (!rec.has(8, 16))
            return false;
        if (GdiObject* slot = objectAt(*rec.u32(8)))
            *slot = brushFor(*rec.u32(12), colorFrom(*rec.u32(16)), *rec.u32(20));
        return true;
    case EMR_EXTCREATEFONTINDIRECTW:
        return createFont(rec);
    case EMR_POLYLINE:
        return polyPoints(rec, true, 0);
    case EMR_POLYGON:
        return polyPoints(rec, true, 1);
    case EMR_POLYBEZIER:
        return polyPoints(rec, true, 2);
    case EMR_POLYLINETO:
        return polyPoints(rec, true, 3);
    case EMR_POLYBEZIERTO:
        return polyPoints(rec, true, 4);
    case EMR_POLYLINE16:
        return polyPoints(rec, false, 0);
    case EMR_POLYGON16:
        return polyPoints(rec, false, 1);
    case EMR_POLYBEZIER16:
        return polyPoints(rec, false, 2);
    case EMR_POLYLINETO16:
        return polyPoints(rec, false, 3);
    case EMR_POLYBEZIERTO16:
        return polyPoints(rec, false, 4);
    case EMR_POLYPOLYLINE:
        return polyPoly(rec, true, false);
    case EMR_POLYPOLYGON:
        return polyPoly(rec, true, true);
    case EMR_POLYPOLYLINE16:
        return polyPoly(rec, false, false);
    case EMR_POLYPOLYGON16:
        return polyPoly(rec, false, true);
    case EMR_RECTANGLE:
        return rectShape(rec, 0);
    case EMR_ELLIPSE:
        return rectShape(rec, 1);
    case EMR_ROUNDRECT:
        return rectShape(rec, 2);
    case EMR_ARC:
        return arcShape(rec, 0);
    case EMR_CHORD:
        return arcShape(rec, 1);
    case EMR_PIE:
        return arcShape(rec, 2);
    case EMR_ARCTO:
        return arcShape(rec, 3);
    case EMR_BEGINPATH:
        path_ = QPainterPath();
        return true;
    case EMR_ENDPATH:
        if (path_)
            closedPath_ = *path_;
        path_.reset();
        return true;
    case EMR_ABORTPATH:
        path_.reset();
        closedPath_ = QPainterPath();
        return true;
    case EMR_CLOSEFIGURE:
        if (path_)
            path_->closeSubpath();
        return true;
    case EMR_FILLPATH:
    case EMR_STROKEPATH:
    case EMR_STROKEANDFILLPATH:
        drawPath(closedPath_, rec.type() != EMR_STROKEPATH, rec.type() != EMR_FILLPATH);
        closedPath_ = QPainterPath();
        return true;
    case EMR_SELECTCLIPPATH:
        return valueAt8([&](std::uint32_t mode) {
            combineClip(logicalToPainter().map(closedPath_), static_cast<int>(mode));
            closedPath_ = QPainterPath();
        });
    case EMR_INTERSECTCLIPRECT:
    case EMR_EXCLUDECLIPRECT: {
        if (!rec.has(8, 16))
            return false;
        QPainterPath shape;
        shape.addRect(readRect(rec, 8));
        combineClip(logicalToPainter().map(shape), rec.type() == EMR_INTERSECTCLIPRECT ? 1 : 4);
        return true;
    }
    case EMR_EXTSELECTCLIPRGN:
        return clipRegion(rec);
    case EMR_OFFSETCLIPRGN:
        return offsetClip(rec);
    case EMR_SETMETARGN:
        setMetaRegion();
        return true;
    case EMR_FILLRGN:
        return fillRegion(rec);
    case EMR_FRAMERGN:
        return frameRegion(rec);
    case EMR_INVERTRGN:
        return invertRegion(rec);
    case EMR_PAINTRGN:
        return paintRegion(rec);
    case EMR_GRADIENTFILL:
        return gradientFill(rec);
    case EMR_CREATEMONOBRUSH:
        return createMonoBrush(rec);
    case EMR_SETPIXELV:
        return setPixel(rec);
    case EMR_SCALEVIEWPORTEXTEX:
        return scaleExtent(rec, state_.viewportExt);
    case EMR_SCALEWINDOWEXTEX:
        return scaleExtent(rec, state_.windowExt);
    case EMR_SETARCDIRECTION:
        return valueAt8([&](std::uint32_t v) { state_.arcsClockwise = v == 2; });
    case EMR_SMALLTEXTOUT:
        return smallText(rec);
    case EMR_SETLAYOUT:
        return valueAt8([&](std::uint32_t v) { state_.rightToLeft = v & 1; });
    case EMR_CREATEDIBPATTERNBRUSHPT:
        return createPatternBrush(rec);
    case EMR_STRETCHDIBITS:
    case EMR_SETDIBITSTODEVICE:
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_ALPHABLEND:
        return bitmapRecord(*readBitmapRecord(rec));
    case EMR_EXTTEXTOUTW:
        return text(rec, true);
    case EMR_EXTTEXTOUTA:
        return text(rec, false);
    default:
        return -1;
    }
}

// Calls visit for each record up to EMR_EOF; false when the chain of records breaks off (a size
// of 0, past the end or not a multiple of 4).
template <typename Visit> bool forEachRecord(std::span<const std::uint8_t> bytes, Visit visit) {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const Record head(bytes.subspan(offset));
        const auto size = head.u32(4);
        if (!size || *size < 8 || *size % 4 != 0 || *size > bytes.size() - offset)
            return false;
        const Record rec(bytes.subspan(offset, *size));
        visit(rec);
        offset += *size;
        if (rec.type() == EMR_EOF)
            break;
    }
    return true;
}

// What a bitmap record decodes at most: the part of its picture that its source names, where
// the bits give it (the player decodes no more, as it keeps to what the device shows).
std::int64_t pixelsDecodedAtMost(const BitmapRecord& record) {
    if (record.kind != BitmapRecord::Kind::Draw)
        return 0;
    const DibPicture picture(record.dib, record.alpha, record.bandRows);
    const PartMapping mapping(record.dest, record.sourceIn(picture.rect()));
    return picture.cost(mapping.partOf(picture.rect()));
}

std::int64_t pixelsDecodedAtMost(const Record& rec) {
    if (rec.type() == EMR_CREATEMONOBRUSH) {
        if (const auto brush = readPatternBrush(rec))
            if (const auto mono = MonoPattern::of(brush->dib, *rec.u32(12)))
                return mono->cost();
    }
    if (rec.type() == EMR_CREATEDIBPATTERNBRUSHPT || rec.type() == EMR_CREATEMONOBRUSH) {
        if (const auto brush = readPatternBrush(rec)) {
            const DibPicture picture(brush->dib, DibAlpha::Ignored);
            return picture.cost(picture.held());
        }
        return 0;
    }
    const std::optional<BitmapRecord> bitmap = readBitmapRecord(rec);
    return bitmap ? pixelsDecodedAtMost(*bitmap) : 0;
}

} // namespace

QRectF EmfHeaderInfo::framePixels() const {
    if (deviceMm.width() > 0 && deviceMm.height() > 0 && frame.width() > 0 && frame.height() > 0) {
        const double sx = devicePixels.width() / (deviceMm.width() * 100.0);
        const double sy = devicePixels.height() / (deviceMm.height() * 100.0);
        return QRectF(frame.left() * sx, frame.top() * sy, frame.width() * sx, frame.height() * sy);
    }
    return QRectF(bounds);
}

std::optional<EmfHeaderInfo> readEmfHeader(std::span<const std::uint8_t> bytes) {
    const Record rec(bytes);
    if (!rec.has(0, kHeaderMinimum) || rec.type() != EMR_HEADER || *rec.u32(40) != kEmfSignature)
        return std::nullopt;
    const std::uint32_t size = *rec.u32(4);
    if (size < kHeaderMinimum || size > bytes.size() || size % 4 != 0)
        return std::nullopt;
    auto rect = [&](std::uint64_t at) {
        // Inclusive rectangles, either way round; a side past 31 bits is refused before any
        // size is formed in 32 bits.
        const std::int64_t l = rec.i32At(at), t = rec.i32At(at + 4);
        const std::int64_t r = rec.i32At(at + 8), b = rec.i32At(at + 12);
        const auto fits = [](std::int64_t from, std::int64_t to) {
            return (to >= from ? to - from : from - to) + 1 <= INT32_MAX;
        };
        if (!fits(l, r) || !fits(t, b))
            return QRect();
        return QRect(QPoint(int(l), int(t)), QPoint(int(r), int(b)));
    };
    EmfHeaderInfo info;
    info.bounds = rect(8);
    info.frame = rect(24);
    info.recordCount = *rec.u32(52);
    info.handleCount = *rec.u32(56) & 0xFFFF;
    info.devicePixels = QSize(rec.i32At(72), rec.i32At(76));
    info.deviceMm = QSize(rec.i32At(80), rec.i32At(84));
    if (info.framePixels().isEmpty())
        return std::nullopt;
    return info;
}

EmfPixelBudget::EmfPixelBudget(std::size_t metafileBytes)
    : left_(kEmfPixelAllowance +
            std::int64_t(std::min<std::size_t>(metafileBytes, std::size_t{1} << 40)) *
                kEmfPixelsPerByte) {}

bool EmfPixelBudget::take(std::int64_t pixels) {
    if (pixels < 0 || pixels > left_) {
        refused_ = true;
        return false;
    }
    left_ -= pixels;
    return true;
}

EmfPlayResult playEmf(std::span<const std::uint8_t> bytes, QPainter& painter, const QRectF& target,
                      EmfPixelBudget* budget) {
    EmfPlayResult result;
    const auto header = readEmfHeader(bytes);
    if (!header || target.isEmpty() || !target.isValid())
        return result;
    EmfPixelBudget own(bytes.size());
    painter.save();
    Player player(painter, *header, target, budget ? *budget : own);
    const bool whole = forEachRecord(bytes, [&](const Record& rec) {
        const int played = player.play(rec);
        if (played < 0)
            ++result.skipped;
        else if (played == 0)
            ++result.malformed;
        else
            ++result.played;
    });
    result.status = whole ? EmfPlayStatus::Ok : EmfPlayStatus::Damaged;
    result.beyondBudget = player.beyondBudget();
    result.decodedPixels = player.decodedPixels();
    painter.restore();
    return result;
}

std::int64_t emfDecodedPixelsAtMost(std::span<const std::uint8_t> bytes) {
    std::int64_t pixels = 0;
    if (readEmfHeader(bytes))
        forEachRecord(bytes, [&](const Record& rec) { pixels += pixelsDecodedAtMost(rec); });
    return pixels;
}

std::uint64_t emfPixelsDecoded() {
    return decodedDibPixels();
}

std::uint64_t emfClipSpansWalked() {
    return rectRegionSpansWalked() + pixelRegionSpansWalked();
}

std::size_t emfClipBytesPeak() {
    return g_clipBytesPeak.exchange(0);
}

} // namespace kfm::metafile
