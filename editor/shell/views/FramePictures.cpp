/*
 * Turns a frame's images, held as image handles, into premultiplied Qt pictures, then draws them
 * onto layers and into strip thumbnails. FramePicture chooses how a frame becomes a picture,
 * depending on graded blending, an alpha image or plain transparency. DrawFrame puts the picture
 * on a layer; graded frames are blended against what already lies beneath them there.
 * MakeThumbnail scales the picture into a thumbnail box according to a ThumbnailStyle.
 * FramePictureCache keeps thumbnails under a signature of the frame fields they depend on, evicts
 * the least recently used entries past a byte limit, and holds the frames' images while their
 * entries live.
 */
#include "FramePictures.h"

#include "Bitra5Qt.h"
#include "FrameTransparency.h"
#include "GradedPicture.h"
#include "ImageUtilities.h"
#include "StripGeometry.h"

#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace kfm::ui {

using kfm::shell::FitPictureInThumbnail;
using kfm::shell::FitScreenInThumbnail;
using kfm::shell::ScaleFrameIntoScreen;

namespace {

QColor toColor(COLORREF c) {
    // Only the red, green and blue bytes of the COLORREF are used.
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

QRect toQRect(const RECT& r) {
    return QRect(static_cast<int>(r.left), static_cast<int>(r.top),
                 static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top));
}

// Converts in place where Qt can (32-bit pictures), instead of into a second copy.
QImage premultiplied(QImage picture) {
    // A null image stays null. Converting an rvalue lets Qt reuse the buffer for 32-bit inputs.
    return picture.isNull()
               ? picture
               : std::move(picture).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Lets the background through where an alpha image of the picture's size says so: a set bit of
// a 1-bit image, or the value of an 8-bit one (255 fully transparent, 0 opaque).
void applyAlphaImage(QImage& picture, KpxHandle alphaImage) {
    const QImage mask = KpxImageToQImage(alphaImage, false);
    // A mask whose size differs from the picture's, or whose depth is neither 1 nor 8, leaves the
    // picture unchanged.
    if (mask.size() != picture.size() || (mask.depth() != 1 && mask.depth() != 8))
        return;
    std::vector<std::uint8_t> opacity(static_cast<std::size_t>(mask.width()));
    for (int y = 0; y < mask.height(); ++y) {
        KpxMaskRowOpacity(mask, y, mask.width(), opacity.data());
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < mask.width(); ++x) {
            const int alpha = opacity[x];
            // Pixels with opacity 255 keep their original value; the others get that opacity as
            // their alpha and are premultiplied.
            if (alpha == 255)
                continue;
            const QRgb c = line[x];
            line[x] = qPremultiply(qRgba(qRed(c), qGreen(c), qBlue(c), alpha));
        }
    }
}

// A 24-bit image of what lies under the frame's place in the layer, over the background colour
// where the layer lets it through, as a save composes the frame over the animation before it.
ScopedImage underneath(const QImage& layer, QRect place, COLORREF background) {
    // An empty ScopedImage is returned when the image cannot be created or has no bits.
    ScopedImage under(KPXCreateImage(place.width(), place.height(), 24));
    std::uint8_t* bits = under.get() ? KPXGetBits(under.get()) : nullptr;
    if (!bits)
        return ScopedImage();
    const int stride = KPXGetScanBytes(under.get());
    const QRgb fill = qRgb(GetRValue(background), GetGValue(background), GetBValue(background));
    for (int y = 0; y < place.height(); ++y) {
        // Stored rows are bottom-up, blue first.
        std::uint8_t* out = bits + static_cast<std::size_t>(place.height() - 1 - y) * stride;
        const int layerY = place.top() + y;
        for (int x = 0; x < place.width(); ++x, out += 3) {
            const int layerX = place.left() + x;
            QRgb c = fill;
            // Points outside the layer keep the background colour.
            if (layer.rect().contains(layerX, layerY)) {
                const QRgb p = reinterpret_cast<const QRgb*>(layer.constScanLine(layerY))[layerX];
                const int a = qAlpha(p);
                // Layer pixels are premultiplied, so the background adds only its share. With a =
                // 128, a premultiplied red of 100 over a background red of 200 gives 100 + 200 *
                // 127 / 255 = 199.
                const auto over = [&](int premultipliedChannel, int backgroundChannel) {
                    return premultipliedChannel + backgroundChannel * (255 - a) / 255;
                };
                c = a == 255 ? p
                             : qRgb(over(qRed(p), qRed(fill)), over(qGreen(p), qGreen(fill)),
                                    over(qBlue(p), qBlue(fill)));
            }
            out[0] = static_cast<std::uint8_t>(qBlue(c));
            out[1] = static_cast<std::uint8_t>(qGreen(c));
            out[2] = static_cast<std::uint8_t>(qRed(c));
        }
    }
    return under;
}

// Frames with vectors or soft alpha take the alpha-image path only when they also have a mask
// image.
bool drawnThroughAlpha(const CObjFrame& frame) {
    return (frame.hasVector || frame.softAlpha) && frame.GetMaskImage();
}

QImage overColour(const QImage& picture, COLORREF colour) {
    QImage out(picture.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(toColor(colour));
    QPainter painter(&out);
    painter.drawImage(0, 0, picture);
    return out;
}

// The colour of the palette entry at the frame's transparent index (text frames drawn without
// transparency show it where they are transparent).
COLORREF transparentColour(const CObjFrame& frame, KpxHandle image) {
    // The palette index is the low byte of transparency. A result of -1 falls back to white.
    const COLORREF c = KPXGetColorFromPalette(image, static_cast<int>(frame.transparency & 0xFF));
    return c == static_cast<COLORREF>(-1) ? 0xFFFFFF : c;
}

void drawScaled(QImage& target, const QRect& into, const QImage& picture) {
    if (picture.isNull() || into.isEmpty())
        return;
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(into, picture);
}

} // namespace

QImage PictureOfImage(KpxHandle image) {
    return premultiplied(KpxImageToQImage(image, false));
}

// Opaque uses the image as it is. Graded frames use GradedPicture. Frames without an alpha image
// use the library's own transparency conversion. The rest get their alpha image applied on top.
QImage FramePicture(const CObjFrame& frame, Transparency transparency) {
    const auto image = static_cast<KpxHandle>(frame.GetDisplayImage());
    if (!image)
        return {};
    if (transparency == Transparency::Opaque)
        return PictureOfImage(image);
    if (kfm::model::blendsInGrades(frame))
        return GradedPicture(image);
    if (!drawnThroughAlpha(frame))
        return premultiplied(KpxImageToQImage(image, true));
    QImage picture = PictureOfImage(image);
    if (!picture.isNull())
        applyAlphaImage(picture, static_cast<KpxHandle>(frame.GetMaskImage()));
    return picture;
}

void DrawFrame(QImage& layer, QPoint at, const CObjFrame& frame, const QImage& picture,
               COLORREF background) {
    const QRect place(at, picture.size());
    const auto image = static_cast<KpxHandle>(frame.GetDisplayImage());
    // A plain draw is used unless the frame blends in grades and the picture has the display
    // image's size; otherwise the picture is blended over what the layer already holds.
    if (!kfm::model::blendsInGrades(frame) || !image ||
        picture.size() != QSize(KPXWidth(image), KPXHeight(image))) {
        QPainter(&layer).drawImage(at, picture);
        return;
    }
    const ScopedImage blended = underneath(layer, place, background);
    // If blending fails, nothing is drawn.
    if (!blended.get() || !kfm::model::blendPictureOnto(blended.get(), image))
        return;
    // The blended pixels replace the layer's where the frame shows; the others stay.
    const QImage result = PictureOfImage(blended.get());
    const QRect inside = place.intersected(layer.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto* shows = reinterpret_cast<const QRgb*>(picture.constScanLine(y - place.top()));
        const auto* from = reinterpret_cast<const QRgb*>(result.constScanLine(y - place.top()));
        auto* to = reinterpret_cast<QRgb*>(layer.scanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qAlpha(shows[x - place.left()]) != 0)
                to[x] = from[x - place.left()];
    }
}

Thumbnail MakeThumbnail(const CObjFrame& frame, const ThumbnailStyle& style) {
    const RECT box{0, 0, style.thumbnail.width(), style.thumbnail.height()};
    // Text frames always take the transparent path, so their transparent pixels can be filled with
    // the palette colour below.
    QImage picture = FramePicture(frame, style.transparent || frame.hasText ? Transparency::Through
                                                                            : Transparency::Opaque);
    if (kfm::model::blendsInGrades(frame) && !picture.isNull()) {
        // Blended as the save blends it, over the colour the thumbnail shows beneath it.
        const COLORREF beneath =
            style.transparent
                ? style.background
                : transparentColour(frame, static_cast<KpxHandle>(frame.GetDisplayImage()));
        QImage blended(picture.size(), QImage::Format_ARGB32_Premultiplied);
        blended.fill(toColor(beneath));
        DrawFrame(blended, QPoint(0, 0), frame, picture, beneath);
        picture = std::move(blended);
    } else if (!style.transparent && frame.hasText && !picture.isNull())
        picture = overColour(
            picture, transparentColour(frame, static_cast<KpxHandle>(frame.GetDisplayImage())));
    // With withPosition, the animation screen is fitted into the box and the frame is scaled to
    // its place inside it. Otherwise the picture alone is fitted into the box.
    const RECT placed = style.withPosition
                            ? FitScreenInThumbnail(box, style.screenWidth, style.screenHeight)
                            : FitPictureInThumbnail(box, picture.width(), picture.height());
    const QRect area = toQRect(placed);
    Thumbnail thumbnail;
    thumbnail.offset = area.topLeft();
    // An empty area gives a thumbnail with only its offset and a null image.
    if (area.isEmpty())
        return thumbnail;
    thumbnail.image = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    thumbnail.image.fill(toColor(style.background));
    QRect into(QPoint(0, 0), area.size());
    if (style.withPosition) {
        const RECT frameRect = ScaleFrameIntoScreen(
            RECT{0, 0, area.width(), area.height()}, style.screenWidth, style.screenHeight,
            frame.left, frame.top, frame.width, frame.height);
        into = toQRect(frameRect);
    }
    drawScaled(thumbnail.image, into, picture);
    // Drawn over an opaque fill, every pixel is opaque: as RGB32 the strip copies it instead of
    // blending it.
    thumbnail.image.reinterpretAsFormat(QImage::Format_RGB32);
    return thumbnail;
}

// ---------------------------------------------------------------- cache

FramePictureCache::FramePictureCache(std::size_t byteLimit) : limit_(byteLimit) {}

FramePictureCache::~FramePictureCache() {
    Clear();
}

// Any change to one of these fields gives a new key, so an edited frame gets a new thumbnail. The
// old entry is left for KeepOnly or for eviction.
FramePictureCache::Signature FramePictureCache::SignatureOf(const CObjFrame& f) {
    Signature s;
    s.id = f.GetID();
    s.image = f.GetImage();
    s.display = f.GetDisplayImage();
    s.mask = f.GetMaskImage();
    s.left = f.left;
    s.top = f.top;
    s.width = f.width;
    s.height = f.height;
    s.transparency = f.transparency;
    s.hasText = f.hasText;
    s.hasVector = f.hasVector;
    s.softAlpha = f.softAlpha;
    s.alphaValue = f.alphaValue;
    return s;
}

const Thumbnail& FramePictureCache::Get(const CObjFrame& frame, const Maker& make) {
    const Signature key = SignatureOf(frame);
    if (auto it = entries_.find(key); it != entries_.end()) {
        // A hit moves the entry to the front of ages_, the most recently used end.
        ages_.splice(ages_.begin(), ages_, it->second.age);
        return it->second.picture;
    }
    Entry entry;
    entry.picture = make(frame);
    ++made_;
    // Holding the images keeps their handles from being given to other images while the
    // picture made from them is kept.
    for (const std::uint16_t handle : {key.image, key.display, key.mask})
        if (handle && std::find(entry.held.begin(), entry.held.end(), handle) == entry.held.end() &&
            KPXCreateImageFrom(static_cast<KpxHandle>(handle), 1))
            entry.held.push_back(handle);
    ages_.push_front(key);
    entry.age = ages_.begin();
    bytes_ += static_cast<std::size_t>(entry.picture.image.sizeInBytes());
    auto [it, inserted] = entries_.emplace(key, std::move(entry));
    // The oldest entries are evicted while the limit is exceeded, but never the only entry or the
    // one just made, so a single thumbnail larger than the limit is still kept.
    while (bytes_ > limit_ && entries_.size() > 1 && ages_.back() != key)
        evict(entries_.find(ages_.back()));
    return it->second.picture;
}

void FramePictureCache::KeepOnly(const std::list<CObjFrame>& frames) {
    std::set<Signature> live;
    for (const CObjFrame& f : frames)
        live.insert(SignatureOf(f));
    for (auto it = entries_.begin(); it != entries_.end();) {
        // next is taken before evict, because erasing invalidates it.
        const auto next = std::next(it);
        if (!live.contains(it->first))
            evict(it);
        it = next;
    }
}

void FramePictureCache::Clear() {
    while (!entries_.empty())
        evict(entries_.begin());
}

void FramePictureCache::evict(std::map<Signature, Entry>::iterator it) {
    bytes_ -= static_cast<std::size_t>(it->second.picture.image.sizeInBytes());
    // Deletes each image taken in Get, so the entry's bytes and held images leave together.
    for (const std::uint16_t handle : it->second.held)
        KPXDeleteImage(static_cast<KpxHandle>(handle));
    ages_.erase(it->second.age);
    entries_.erase(it);
}

} // namespace kfm::ui
