/*
 * Converts an image handle's pixels to another depth, makes 8-bit and 5-6-5 copies of 24-bit
 * images, tests whether a 24-bit image is one byte value throughout, and fills an image through a
 * 1-bit mask. KPXColorConvert settles the caller's choices with resolveRequest, creates a target
 * of the resolved depth, fills a kpx::ConversionPlan whose palette comes from workingPalette,
 * converts the pixels, then copies that palette into the target's colour table with
 * writeColorTable. A handle's lock is released before that handle goes to KPXFillDIBColorTable or
 * KPXDeleteImage.
 */
#include "ColorConversion.h"

#include "ImageCreation.h"
#include "ImageTable.h"

#include <new>

namespace {

// Entries of a colour table for a depth: 4 gives 16 and 8 gives 256; anything above 8 bits gives
// 0, which the callers take as having no palette to build.
int paletteSize(int depth) {
    return depth <= 8 ? 1 << depth : 0;
}

// Target depth, dither and palette choice of one conversion after the source has been seen.
struct Request {
    int depth = 24;
    int dither = 0;
    int paletteMode = 0;
    bool reserve = false;
    bool grey = false;
};

// Applies the depth rules; false for combinations the conversion does not define.
bool resolveRequest(int sourceBits, short depth, short dither, short paletteMode, int grey,
                    Request* out) {
    Request r;
    r.grey = grey != 0;
    // Grey output is always 8 bits, whatever depth was asked for.
    r.depth = r.grey ? 8 : KpxNormalizeDepth(depth);
    r.dither = dither;
    r.paletteMode = paletteMode;
    // A 32-bit source overrides the caller's choices: plain 24 bits, undithered and not grey.
    if (sourceBits == 32) {
        r.depth = 24;
        r.dither = 0;
        r.paletteMode = 0;
        r.grey = false;
    } else if (r.grey) {
        r.dither = 0;
        r.paletteMode = 0;
    }
    if (r.depth == 32)
        return false;
    // The reserve flag travels inside the palette mode argument, so it is split off before the
    // mode is checked.
    r.reserve = (r.paletteMode & kKpxPaletteReserveLast) != 0;
    r.paletteMode &= ~kKpxPaletteReserveLast;
    if (r.dither < kKpxDitherNone || r.dither > kKpxDitherBurkes)
        return false;
    if (r.paletteMode != kKpxPaletteFixed && r.paletteMode != kKpxPalettePopularity)
        return false;
    // Grey output had its mode cleared above, so its reserve flag is read again from the caller's
    // argument.
    if (r.grey)
        r.reserve = (paletteMode & kKpxPaletteReserveLast) != 0;
    // Above 8 bits there is no palette to dither to or to keep a slot in.
    if (paletteSize(r.depth) == 0) {
        r.dither = 0;
        r.reserve = false;
    }
    if (r.depth == 1)
        r.reserve = false;
    *out = r;
    return true;
}

// Builds count entries: a grey ramp with entry j equal to (j, j, j), a popularity palette counted
// from the source, the caller's first count entries, or the depth's default palette cut to count.
// With a reserved last slot count is one short, e.g. 255 at 8 bits, so the ramp ends at 254.
kpx::Palette workingPalette(const Request& r, const kpx::PixelSurface& source,
                            const PALETTEENTRY* callerPalette, int count,
                            KpxRowProgress& progress) {
    kpx::Palette palette(static_cast<std::size_t>(count));
    if (r.grey) {
        for (int j = 0; j < count; ++j)
            palette[j] = kpx::Rgb{static_cast<std::uint8_t>(j), static_cast<std::uint8_t>(j),
                                  static_cast<std::uint8_t>(j)};
    } else if (r.paletteMode == kKpxPalettePopularity) {
        palette =
            kpx::popularityPalette(source, r.depth, count, r.dither != 0, r.reserve, progress);
    } else if (callerPalette) {
        for (int j = 0; j < count; ++j)
            palette[j] =
                kpx::Rgb{callerPalette[j].peRed, callerPalette[j].peGreen, callerPalette[j].peBlue};
    } else {
        palette = kpx::defaultPalette(r.depth);
        palette.resize(static_cast<std::size_t>(count));
    }
    return palette;
}

void writeColorTable(KpxImageRecord& record, const kpx::Palette& palette) {
    // Copies only as many entries as both hold, turning red-green-blue into RGBQUAD's blue-first
    // order; a reserved last slot keeps what KPXCreateImage put there.
    for (std::size_t i = 0; i < palette.size() && i < record.colorCount(); ++i)
        record.writableColors()[i] = RGBQUAD{palette[i].blue, palette[i].green, palette[i].red, 0};
}

} // namespace

// Returns a new image, or 0 when the handle is null or unlockable, the request is rejected, or the
// target cannot be created or locked.
KpxHandle KPXColorConvert(KpxHandle image, short depth, short dither, short paletteMode, int grey,
                          const PALETTEENTRY* palette, KpxRowCallback progress) {
    if (!image)
        return 0;
    kpx::ImageLock source(image, kKpxRead);
    if (!source)
        return 0;
    Request request;
    if (!resolveRequest(source->bitCount(), depth, dither, paletteMode, grey, &request))
        return 0;
    const KpxHandle result = KPXCreateImage(source->width(), source->height(), request.depth);
    if (!result)
        return 0;
    kpx::ImageLock target(result, kKpxWrite);
    if (!target) {
        source.unlock();
        KPXDeleteImage(result);
        return 0;
    }

    KpxRowProgress counter;
    counter.callback = progress;
    const int fullSize = paletteSize(request.depth);
    // Building a popularity palette walks the source before the conversion walk, so the progress
    // counter is told of two passes.
    if (request.paletteMode == kKpxPalettePopularity && !request.grey && fullSize > 0)
        counter.passes = 2;
    // E.g. depth 8 with the reserve flag gives 255 working entries; depth 24 gives 0 and no
    // palette is built.
    const int count = fullSize - (request.reserve ? 1 : 0);

    try {
        const kpx::PixelSurface from = kpx::surfaceOf(*source.get());
        const kpx::PixelSurface to = kpx::surfaceOf(*target.get());
        kpx::ConversionPlan plan;
        plan.targetDepth = request.depth;
        plan.dither = request.dither;
        plan.grey = request.grey;
        plan.reserved = request.reserve;
        if (count > 0)
            plan.palette = workingPalette(request, from, palette, count, counter);
        kpx::convertPixels(from, to, plan, counter);
        writeColorTable(*target.get(), plan.palette);
    } catch (const std::bad_alloc&) {
        // Without working memory the image keeps the contents it was created with.
    }
    // Reached also after an allocation failure, so the result is always unlocked before
    // KPXFillDIBColorTable works on it.
    source.unlock();
    target.unlock();
    KPXFillDIBColorTable(result);
    return result;
}

// Accepts only a 24-bit source with header information; convert24to8Popular writes the palette
// straight into the target's colour table.
KpxHandle KPXCreateImage8from24(KpxHandle image) {
    kpx::ImageLock source(image, kKpxRead);
    if (!source || !source->info || source->bitCount() != 24)
        return 0;
    const KpxHandle result = KPXCreateImage(source->width(), source->height(), 8);
    if (!result)
        return 0;
    {
        kpx::ImageLock target(result, kKpxWrite);
        try {
            kpx::convert24to8Popular(kpx::surfaceOf(*source.get()), kpx::surfaceOf(*target.get()),
                                     target->writableColors());
        } catch (const std::bad_alloc&) {
            // The target is unlocked before deletion, and no image is returned.
            target.unlock();
            KPXDeleteImage(result);
            return 0;
        }
    }
    KPXFillDIBColorTable(result);
    return result;
}

KpxHandle KPXCreateImage16from24(KpxHandle image) {
    if (!image)
        return 0;
    kpx::ImageLock source(image, kKpxRead);
    if (!source || !source->info || source->bitCount() != 24)
        return 0;
    // The 5-6-5 target has no palette, so no colour table is filled afterwards.
    const KpxHandle result = KPXCreateImage(source->width(), source->height(), kKpxDepth565);
    if (!result)
        return 0;
    kpx::ImageLock target(result, kKpxWrite);
    kpx::convert24to565(kpx::surfaceOf(*source.get()), kpx::surfaceOf(*target.get()));
    return result;
}

int KPXIsImageBlank(KpxHandle image, int fill) {
    if (!image)
        return 0;
    kpx::ImageLock record(image, kKpxRead);
    if (!record || !record->info || record->bitCount() != 24)
        return 0;
    // Only the low byte of fill is compared, so 0x1FF tests for 0xFF.
    return kpx::isFilledWith(kpx::surfaceOf(*record.get()), static_cast<std::uint8_t>(fill & 0xFF))
               ? 1
               : 0;
}

int KPXIsPrintedColorWhite(HDC) {
    // Only raster printers can render white differently from a DIB's white, and no device
    // context of this platform is a raster printer: printing goes through Qt, which draws
    // direct and DIB colours alike.
    return 0;
}

int KPXImageFillByColor(KpxHandle image, KpxHandle mask, COLORREF colour) {
    if (!image || !mask)
        return 0;
    kpx::ImageLock target(image, kKpxWrite);
    if (!target)
        return 0;
    const kpx::SecondImageLock maskLock(target, image, mask, kKpxRead);
    KpxImageRecord* maskRecord = maskLock.get();
    // The mask must be 1-bit and exactly the target's size; otherwise nothing is filled and 0 is
    // returned.
    if (!maskRecord || maskRecord->bitCount() != 1 || maskRecord->width() != target->width() ||
        maskRecord->height() != target->height())
        return 0;
    return kpx::fillThroughMask(kpx::surfaceOf(*target.get()), kpx::surfaceOf(*maskRecord), colour)
               ? 1
               : 0;
}
