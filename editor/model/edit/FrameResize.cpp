/*
 * Makes a resized copy of a frame. A vector frame is rendered anew at the target size with its
 * angle and mirror. A picture frame is resampled: an 8-bit picture becomes 24-bit for any
 * interpolation but nearest, and its transparency travels as a separate 8-bit plane that is
 * resized alongside. FrameResizeCopy clamps the request, builds the copy, swaps the new image in
 * and clears the rendered image; out is written only when it returns true.
 */
#include "FrameResize.h"

#include "FrameTransparency.h"
#include "ImageUtilities.h"
#include "VectorRender.h"

#include <algorithm>

namespace kfm::model {

namespace {

// Each side is clamped to 1..9999: a requested width of 0 gives 1, and 12000 gives 9999.
constexpr int kMaxSide = 9999;

// The vector drawing rendered at the size, with the frame's angle and mirror.
KpxHandle renderedVector(const CObjFrame& f, int width, int height, bool antialias) {
    // The rectangle is inclusive, so 0..width-1 spans width pixels.
    const RECT rect{0, 0, width - 1, height - 1};
    return static_cast<KpxHandle>(RenderMetafileImage(f.vector->metafile.get(), rect,
                                                      f.GetVectorAngle(), f.vector->interpolation,
                                                      f.IsVectorMirrored(), antialias ? 1 : 0));
}

// An 8-bit plane resampled like the picture.
KpxHandle resizedPlane(KpxHandle plane, int width, int height, int interpolation) {
    // Returns 0 when the blank target cannot be made or the resize fails; the target is released
    // to the caller only on success.
    ScopedImage out(CreateSolidImage(width, height, 0));
    if (!out.get() || !IPLResize(plane, out.get(), width, height, interpolation))
        return 0;
    return out.release();
}

// An empty image means failure. softAlpha marks an attached alpha plane; keepsIndex marks an 8-bit
// result that was given the frame's transparent index.
struct Resampled {
    ScopedImage image;
    bool softAlpha = false;
    bool keepsIndex = false;
};

Resampled resampledPicture(const CObjFrame& f, KpxHandle source, int width, int height,
                           int interpolation) {
    Resampled result;
    ScopedImage converted;
    KpxHandle picture = source;
    ScopedImage plane; // 255 transparent
    // An explicit transparency plane of the source comes first; the mask below is used only when
    // there is none.
    if (const KpxHandle own = explicitTransparencyOf(source))
        plane.reset(KPXCreateImageFrom(own, 0));
    // Nearest keeps the source's 8 bits; any other interpolation resamples a 24-bit copy, so a
    // transparent index is turned into a plane.
    if (interpolation != kResampleNearest && KPXbpp(source) == 8) {
        converted.reset(KPXColorConvert(source, 24, 0, 0, 0, nullptr, nullptr));
        if (!converted.get())
            return result;
        picture = converted.get();
        if (!plane.get() && KPXIsImageTransparent(source)) {
            const ScopedImage mask(KPXGetImageTransparentImage(source));
            if (mask.get())
                plane.reset(KPXbpp(mask.get()) == 1 ? greyOfMask(mask.get())
                                                    : KPXCreateImageFrom(mask.get(), 0));
        }
    }
    const int depth = KPXbpp(picture);
    ScopedImage target(KPXCreateImage(width, height, depth));
    if (!target.get())
        return result;
    // The 8-bit target takes the source's 256-entry palette before resizing, so each index keeps
    // its colour.
    if (depth == 8) {
        std::copy_n(KPXGetBitmapInfoHeader(picture)->bmiColors, 256,
                    KPXGetBitmapInfoHeader(target.get())->bmiColors);
        KPXFillDIBColorTable(target.get());
    }
    if (!IPLResize(picture, target.get(), width, height, interpolation))
        return result;
    // Depth 8 is reached only with nearest on an 8-bit source, so the transparent index still
    // names the same colour.
    if (depth == 8 && hasTransparentIndex(f)) {
        SetImageTransparent(static_cast<short>(target.get()), transparentIndex(f));
        result.keepsIndex = true;
    }
    // A failed plane resize fails the whole copy, so transparency is never dropped.
    if (plane.get()) {
        const KpxHandle resized = resizedPlane(plane.get(), width, height, interpolation);
        if (!resized)
            return result;
        attachExplicit(target.get(), resized);
        result.softAlpha = true;
    }
    result.image = std::move(target);
    return result;
}

} // namespace

bool FrameResizeCopy(const CObjFrame& frame, int width, int height, int interpolation,
                     bool antialias, CObjFrame& out) {
    const auto source = static_cast<KpxHandle>(frame.GetImage());
    if (!source)
        return false;
    width = std::clamp(width, 1, kMaxSide);
    height = std::clamp(height, 1, kMaxSide);
    // An interpolation outside the known range falls back to nearest.
    if (interpolation < kResampleNearest || interpolation > kResampleArea)
        interpolation = kResampleNearest;
    CObjFrame copy(frame);
    if (frame.hasVector) {
        ScopedImage image(renderedVector(frame, width, height, antialias));
        if (!image.get())
            return false;
        // The vector record takes the requested size and antialias flag, while the pixel size is
        // read from the rendered image.
        copy.vector->width = width;
        copy.vector->height = height;
        copy.vector->antialias = antialias ? 1 : 0;
        copy.width = KPXWidth(image.get());
        copy.height = KPXHeight(image.get());
        // SetImage returns the handle it replaced, and that handle is deleted here.
        if (const std::uint16_t old = copy.SetImage(static_cast<std::uint16_t>(image.release())))
            KPXDeleteImage(static_cast<KpxHandle>(old));
    } else {
        Resampled resampled = resampledPicture(frame, source, width, height, interpolation);
        if (!resampled.image.get())
            return false;
        // An 8-bit result that kept the index leaves transparency as copied; another 8-bit result
        // takes the frame's value; a 24-bit result gets 0.
        if (KPXbpp(resampled.image.get()) != 8 || !resampled.keepsIndex)
            copy.transparency = KPXbpp(resampled.image.get()) == 8 ? frame.transparency : 0;
        copy.softAlpha = resampled.softAlpha ? 1 : 0;
        copy.width = width;
        copy.height = height;
        if (const std::uint16_t old =
                copy.SetImage(static_cast<std::uint16_t>(resampled.image.release())))
            KPXDeleteImage(static_cast<KpxHandle>(old));
    }
    // The rendered image is cleared and its handle deleted.
    if (const std::uint16_t rendered = copy.SetRenderedImage(0))
        KPXDeleteImage(static_cast<KpxHandle>(rendered));
    copy.PutFrameInfo(0);
    out = copy;
    return true;
}

} // namespace kfm::model
