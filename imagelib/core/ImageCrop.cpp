/*
 * Cuts a rectangle out of an image into a new image with the same depth and colour table, and can
 * carry the source's transparency along. KPXCropImage clamps the rectangle into the picture, makes
 * the target with createImageLike and copies each row's span through copyPixelSpan. That copy
 * shifts packed pixels bit by bit and copies wider ones byte by byte. KPXCropImageEx crops first,
 * then moves region seeds by the clamped corner and crops the explicit transparency image the same
 * way.
 */
#include "ImageCrop.h"

#include "ImageCreation.h"
#include "ImageTable.h"
#include "PixelAccess.h"
#include "Transparency.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Packed rows: the bits of the span shifted to the start of the target, byte by byte; the
// source byte after the span's last one counts as 0.
void copyPackedSpan(const std::uint8_t* source, std::int32_t first, std::int32_t count,
                    int bitsPerPixel, std::uint8_t* target) {
    const std::size_t firstBit = static_cast<std::size_t>(first) * bitsPerPixel;
    const std::size_t bits = static_cast<std::size_t>(count) * bitsPerPixel;
    // lastByte is the last source byte, counted from source, that holds bits of the span. Example:
    // 4 bpp, first 3, count 2 give firstBit 12, bits 8, lastByte 2 and shift 4, so the one target
    // byte is the low nibble of byte 1 followed by the high nibble of byte 2.
    const std::size_t lastByte = (firstBit + bits - 1) / 8;
    const std::uint8_t* in = source + firstBit / 8;
    const unsigned shift = firstBit % 8;
    const std::size_t targetBytes = (bits + 7) / 8;
    for (std::size_t k = 0; k < targetBytes; ++k) {
        const std::size_t at = firstBit / 8 + k;
        const unsigned high = static_cast<unsigned>(in[k]) << shift;
        // The following byte is read only while it still lies within the span, so no byte past
        // lastByte is touched.
        const unsigned low = shift && at + 1 <= lastByte ? in[k + 1] >> (8 - shift) : 0;
        target[k] = static_cast<std::uint8_t>(high | low);
    }
    // Keeps only the top tail bits of the last target byte: tail 3 gives 0x1FE0, which is 0xE0
    // after the cast.
    if (const unsigned tail = bits % 8)
        target[targetBytes - 1] &= static_cast<std::uint8_t>(0xFF00u >> tail);
}

// The transparency that a crop carries with it: the list (its region seeds moved by the crop's
// corner, so each names the same pixel) and the explicit transparency image cropped alike.
void carryTransparency(KpxHandle source, KpxHandle crop, const kpx::CropRect& r) {
    // Both locks end with the block, before KPXCropImage locks the explicit image and before it is
    // set on the crop.
    std::int32_t explicitImage = 0;
    {
        kpx::ImageLock from(source, kKpxRead);
        kpx::ImageLock to(crop, kKpxWrite);
        if (!from || !to)
            return;
        to->transparency = from->transparency;
        to->transparencyCount = from->transparencyCount;
        const auto isRegion = [](const KpxTransparentEntry& e) {
            return e.mode == kKpxTransparentRegion;
        };
        // writable() is reached only when some entry is a region, so a list without one stays
        // exactly as copied.
        if (std::any_of(to->transparency.begin(), to->transparency.end(), isRegion))
            for (KpxTransparentEntry& e : to->transparency.writable())
                if (isRegion(e)) {
                    e.seedX -= r.left;
                    e.seedY -= r.top;
                }
        explicitImage = from->explicitTransparency;
    }
    if (!explicitImage)
        return;
    const KpxHandle croppedExplicit =
        KPXCropImage(static_cast<KpxHandle>(explicitImage), r.left, r.top, r.right, r.bottom);
    // The cropped explicit image is deleted only when setting it on the crop fails.
    if (croppedExplicit && !KPXSetImageTransparentEx(crop, croppedExplicit))
        KPXDeleteImage(croppedExplicit);
}

} // namespace

kpx::CropRect kpx::clampCropRect(std::int32_t left, std::int32_t top, std::int32_t right,
                                 std::int32_t bottom, std::int32_t width, std::int32_t height) {
    // Swapping first lets the corners come in any order. Each edge is then clamped into 0..size-1,
    // so left 50 and right 10 on a 30-wide image give left 10 and right 29.
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    return CropRect{std::clamp(left, 0, width - 1), std::clamp(top, 0, height - 1),
                    std::clamp(right, 0, width - 1), std::clamp(bottom, 0, height - 1)};
}

void kpx::copyPixelSpan(const std::uint8_t* source, std::int32_t first, std::int32_t count,
                        int bitsPerPixel, std::uint8_t* target) {
    if (count <= 0)
        return;
    // Depths below 8 bits pack several pixels into a byte, so a span may start in the middle of
    // one.
    if (bitsPerPixel < 8) {
        copyPackedSpan(source, first, count, bitsPerPixel, target);
        return;
    }
    const std::size_t bytes = static_cast<std::size_t>(bitsPerPixel / 8);
    std::memcpy(target, source + static_cast<std::size_t>(first) * bytes,
                static_cast<std::size_t>(count) * bytes);
}

KpxHandle KPXCropImage(KpxHandle image, int left, int top, int right, int bottom) {
    if (!image)
        return 0;
    kpx::ImageLock source(image, kKpxRead);
    if (!kpx::hasWholePixels(source.get()))
        return 0;
    const int bpp = source->bitCount();
    // Any other bit count returns 0 before an image is made.
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return 0;
    const kpx::CropRect r =
        kpx::clampCropRect(left, top, right, bottom, source->width(), source->height());
    // The source read lock stays held while the target is made and filled.
    const KpxHandle result = kpx::createImageLike(*source.get(), r.width(), r.height());
    if (!result)
        return 0;
    kpx::ImageLock target(result, kKpxWrite);
    for (std::int32_t y = 0; y < r.height(); ++y)
        kpx::copyPixelSpan(kpx::pictureRow(*source.get(), r.top + y), r.left, r.width(), bpp,
                           kpx::pictureRow(*target.get(), y));
    return result;
}

KpxHandle KPXCropImageEx(KpxHandle image, int left, int top, int right, int bottom,
                         int withTransparency) {
    const KpxHandle crop = KPXCropImage(image, left, top, right, bottom);
    if (!crop || !withTransparency)
        return crop;
    int width = 0, height = 0;
    {
        // A failed lock here returns the crop without its transparency.
        kpx::ImageLock source(image, kKpxRead);
        if (!source)
            return crop;
        width = source->width();
        height = source->height();
    }
    // The same arguments and size give the same clamped rectangle KPXCropImage cut, so seeds move
    // by that rectangle's corner.
    carryTransparency(image, crop, kpx::clampCropRect(left, top, right, bottom, width, height));
    return crop;
}
