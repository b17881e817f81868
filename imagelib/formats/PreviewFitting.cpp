/*
 * Fits a picture into a box with its proportions kept and returns a new 24-bit image. Pictures
 * above 8 bits, or small ones, are converted to 24 bits and area-averaged. Larger palette pictures
 * are drawn into the target by StretchDIBits through a memory DC.
 */
#include "PreviewFitting.h"

#include "ImageCreation.h"
#include "ImageTable.h"

#include "gdi/DeviceContext.h"
#include "gdi/DibSection.h"

#include <cmath>
#include <cstdint>

namespace {

// Below this many bytes of 24-bit pixels a source is resampled with area averaging; larger
// palette pictures are stretched by the platform, which needs no 24-bit copy of them.
constexpr std::int64_t kLargestAveragedBytes = 0x800001;

struct FittedSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The box's height (or width) and the other side in proportion, truncated.
FittedSize fitInto(std::int32_t width, std::int32_t height, int boxWidth, int boxHeight) {
    const double sx = static_cast<double>(boxWidth) / width;
    const double sy = static_cast<double>(boxHeight) / height;
    // The smaller factor decides the size. For example, 400x200 into 100x100 has sx 0.25 and sy
    // 0.5, so the result is 100 by trunc(200 x 0.25) = 50.
    if (sx >= sy)
        return {static_cast<std::int64_t>(std::trunc(width * sy)), boxHeight};
    return {boxWidth, static_cast<std::int64_t>(std::trunc(height * sx))};
}

bool averageResample(KpxHandle source, int depth, KpxHandle target) {
    const kpx::ScopedImage converted(
        depth == 24
            ? 0
            : KPXColorConvert(source, 24, kKpxDitherNone, kKpxPaletteFixed, 0, nullptr, nullptr));
    // When the conversion fails, the resize is not tried.
    if (depth != 24 && !converted)
        return false;
    const KpxHandle from = depth == 24 ? source : converted.get();
    return IPLResize(from, target, KPXWidth(target), KPXHeight(target), kKpxIplSuper) != 0;
}

bool platformStretch(KpxHandle source, KpxHandle target) {
    kpx::ImageLock from(source, kKpxRead);
    if (!kpx::hasWholePixels(from.get()))
        return false;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return false;
    HBITMAP previous = SelectBitmap(dc, KPXGetBitmap(target));
    const bool drawn =
        previous && StretchDIBits(dc, 0, 0, KPXWidth(target), KPXHeight(target), 0, 0,
                                  from->width(), from->height(), from->bits,
                                  KpxInfoView(*from.get()).get(), DIB_RGB_COLORS, SRCCOPY) != 0;
    // The previous bitmap goes back into the DC before the DC is deleted, so the target's bitmap
    // is not left selected in it.
    if (previous)
        SelectBitmap(dc, previous);
    DeleteDC(dc);
    return drawn;
}

} // namespace

KpxHandle BitraNormalizePreviewSize(KpxHandle image, int boxWidth, int boxHeight,
                                    int deleteSource) {
    // With deleteSource set, the source is freed on every return except the one that hands it back
    // unchanged.
    kpx::ScopedImage dropped(deleteSource ? image : 0);
    std::int32_t width = 0, height = 0, depth = 0;
    {
        kpx::ImageLock source(image, kKpxRead);
        if (!kpx::hasWholePixels(source.get()))
            return 0;
        width = source->width();
        height = source->height();
        depth = source->bitCount();
    }
    const FittedSize size = fitInto(width, height, boxWidth, boxHeight);
    // A box of zero or negative size, or a picture so thin that one side truncates to 0, gives no
    // image.
    if (size.width <= 0 || size.height <= 0)
        return 0;
    kpx::ScopedImage fitted(
        kpx::isImageSize(size.width, size.height)
            ? KPXCreateImage(static_cast<int>(size.width), static_cast<int>(size.height), 24)
            : 0);
    if (!fitted) {
        // Nothing to fit into: the picture as it is.
        dropped.release();
        return image;
    }
    // An 8-bit 4000x3000 picture needs 36,000,000 bytes at 24 bits, which is past the limit, so it
    // takes the platform stretch.
    const bool averaged =
        depth > 8 || static_cast<std::int64_t>(width) * height * 3 < kLargestAveragedBytes;
    const bool done = averaged ? averageResample(image, depth, fitted.get())
                               : platformStretch(image, fitted.get());
    return done ? fitted.release() : 0;
}
