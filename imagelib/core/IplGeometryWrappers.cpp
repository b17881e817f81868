// The IPL wrappers that move pixels: resizing, decimation, zoom, rotation, mirroring and the
// rectangle-to-quadrangle warp.

#include "IplImages.h"

#include "ipl/IplArithmetic.h"
#include "ipl/IplGeometry.h"

#include "ImageTable.h"
#include "PixelAccess.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using kpx::ipl::describe;
using kpx::ipl::guarded;
using kpx::ipl::Image;
using kpx::ipl::pixelsChanged;
using kpx::ipl::succeeded;
using kpx::ipl::TemporaryImage;

// Source and destination of one layout, or nothing.
struct Pair {
    Image src;
    Image dst;
};

// Unlike the filter wrappers, this needs only a shared layout. Source and destination may differ
// in size.
std::optional<Pair> describePair(KpxHandle src, KpxHandle dst) {
    auto from = describe(src);
    auto to = describe(dst);
    if (!from || !to || !kfm::ipl::sameLayout(*from, *to))
        return std::nullopt;
    return Pair{*from, *to};
}

// Runs one layer call on a source and a destination and marks the destination changed.
template <class Call> int intoDestination(KpxHandle src, KpxHandle dst, Call call) {
    return guarded(0, [&] {
        const auto pair = describePair(src, dst);
        if (!pair)
            return 0;
        // pixelsChanged runs on the destination whatever the call returned.
        const int result = succeeded(call(pair->src, pair->dst));
        pixelsChanged(dst);
        return result;
    });
}

// The smallest rectangle of whole pixels holding the quadrangle, cut to the image.
kfm::ipl::Rect boundingBox(const double quad[4][2], const Image& image) {
    // Example: x corners ranging from 2.5 to 10.2 on an image 8 wide give floor 2 and ceil 11,
    // which is cut to 8, so x is 2 and width is 6. A quadrangle wholly outside the image gives
    // width or height 0.
    double left = quad[0][0];
    double right = left;
    double top = quad[0][1];
    double bottom = top;
    for (int i = 1; i < 4; ++i) {
        left = std::min(left, quad[i][0]);
        right = std::max(right, quad[i][0]);
        top = std::min(top, quad[i][1]);
        bottom = std::max(bottom, quad[i][1]);
    }
    const double x0 = std::clamp(std::floor(left), 0.0, static_cast<double>(image.width));
    const double x1 = std::clamp(std::ceil(right), 0.0, static_cast<double>(image.width));
    const double y0 = std::clamp(std::floor(top), 0.0, static_cast<double>(image.height));
    const double y1 = std::clamp(std::ceil(bottom), 0.0, static_cast<double>(image.height));
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
            static_cast<int>(y1 - y0)};
}

// Rejects a quadrangle with any NaN or infinite coordinate before it reaches the bounding box or
// the warp.
bool finiteQuad(const double quad[4][2]) {
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(quad[i][0]) || !std::isfinite(quad[i][1]))
            return false;
    return true;
}

// The opacity of an image as a new 8-bit image of its size (255 opaque): 255 less the level of
// its transparency image (a set bit of a 1-bit image is level 255, an 8-bit image gives its
// values), or 255 everywhere without one.
KpxHandle opacityOf(KpxHandle transparency, int width, int height) {
    TemporaryImage opacity(KPXCreateImage(width, height, 8));
    if (!opacity.get())
        return 0;
    {
        kpx::ImageLock out(opacity.get(), kKpxWrite);
        // Transparency may be 0 or unreadable. Then `in` is empty, levels is false and every level
        // is 0, which becomes 255 after the subtraction below.
        kpx::ImageLock in(transparency, kKpxRead);
        if (!out)
            return 0;
        // A transparency image of another size or depth is treated as no transparency at all.
        const bool levels = in && kpx::hasPixels(in.get()) && in->width() == width &&
                            in->height() == height && (in->bitCount() == 1 || in->bitCount() == 8);
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = kpx::pictureRow(*out.get(), y);
            const std::uint8_t* from = levels ? kpx::pictureRow(*in.get(), y) : nullptr;
            for (int x = 0; x < width; ++x) {
                // A 1-bit index is 0 or 1, so a set bit is widened to 255. An 8-bit value is kept
                // as it is: 200 there becomes opacity 55 below.
                const int level = from ? kpx::indexAt(from, x, in->bitCount()) : 0;
                row[x] =
                    static_cast<std::uint8_t>(in && in->bitCount() == 1 && level ? 255 : level);
            }
        }
    }
    const auto plane = describe(opacity.get());
    // Subtracts every pixel from 255 in place, turning transparency levels into opacity.
    if (!plane || kfm::ipl::subtractS(*plane, *plane, 255, kfm::ipl::SubtractFrom::Value) !=
                      kfm::ipl::Status::Ok)
        return 0;
    return opacity.release();
}

// The warp of a transparent image, or through a mask: a and its opacity are warped into
// temporaries of the quadrangle's bounding box, which are then blended onto b.
int warpThroughAlpha(KpxHandle a, KpxHandle b, KpxHandle mask, KpxHandle transparency,
                     const Pair& pair, const double quad[4][2], int interpolation) {
    // The box is in destination coordinates. An empty box means nothing of the quadrangle lands on
    // b.
    const kfm::ipl::Rect box = boundingBox(quad, pair.dst);
    if (box.width <= 0 || box.height <= 0)
        return 0;
    double local[4][2];
    // Moves the quadrangle into the box's own coordinates so that the warps fill box-sized
    // temporaries. A corner at (12,30) with the box at (10,25) becomes (2,5).
    for (int i = 0; i < 4; ++i) {
        local[i][0] = quad[i][0] - box.x;
        local[i][1] = quad[i][1] - box.y;
    }
    // The warped colour takes b's depth so that the blend writes pixels of b's own layout.
    const int depth = KPXbpp(b);
    TemporaryImage warped(KPXCreateImage(box.width, box.height, depth));
    TemporaryImage warpedAlpha(KPXCreateImage(box.width, box.height, 8));
    // Opacity is made at source size and warped by the same quadrangle as the colour, so the two
    // stay aligned.
    TemporaryImage opacity(opacityOf(transparency, pair.src.width, pair.src.height));
    const auto colour = describe(warped.get());
    const auto alpha = describe(warpedAlpha.get());
    const auto plane = describe(opacity.get());
    // If any temporary could not be made or described, the call gives 0 and b is left untouched.
    if (!colour || !alpha || !plane)
        return 0;
    if (kfm::ipl::warpPerspectiveQ(pair.src, *colour, local, interpolation) !=
            kfm::ipl::Status::Ok ||
        kfm::ipl::warpPerspectiveQ(*plane, *alpha, local, interpolation) != kfm::ipl::Status::Ok)
        return 0;
    // The blend onto b is limited to the box, and the 1-bit mask, when given, is passed on.
    const RECT rect{box.x, box.y, box.x + box.width, box.y + box.height};
    return IPLTransparentBlt(warped.get(), b, warpedAlpha.get(), 0, mask, &rect);
}

} // namespace

int IPLResize(KpxHandle src, KpxHandle dst, int xDst, int xSrc, int yDst, int ySrc,
              int interpolation) {
    return intoDestination(src, dst, [&](const Image& from, const Image& to) {
        return kfm::ipl::resize(from, to, xDst, xSrc, yDst, ySrc, interpolation);
    });
}

// The source's own width and height are passed as xSrc and ySrc, so xDst and yDst are measured
// against the source size in pixels.
int IPLResize(KpxHandle src, KpxHandle dst, int xDst, int yDst, int interpolation) {
    return intoDestination(src, dst, [&](const Image& from, const Image& to) {
        return kfm::ipl::resize(from, to, xDst, from.width, yDst, from.height, interpolation);
    });
}

int IPLDecimate(KpxHandle src, KpxHandle dst, int xDen, int yDen, int interpolation) {
    return intoDestination(src, dst, [&](const Image& from, const Image& to) {
        // The destination's width and height are used as the numerators against xDen and yDen.
        return kfm::ipl::decimate(from, to, to.width, xDen, to.height, yDen, interpolation);
    });
}

int IPLDecimate2(KpxHandle src, KpxHandle dst, const RECT* rectInSrc, const RECT* rectInDst,
                 int interpolation) {
    if (!rectInSrc || !rectInDst)
        return 0;
    // The images are taken by value, so the ROIs are set on copies for this call only. An unusable
    // ROI returns BadArgument, which counts as failure.
    return intoDestination(src, dst, [&](Image from, Image to) {
        from.roi = kpx::ipl::toRect(*rectInSrc);
        to.roi = kpx::ipl::toRect(*rectInDst);
        if (!kfm::ipl::isUsable(from) || !kfm::ipl::isUsable(to))
            return kfm::ipl::Status::BadArgument;
        return kfm::ipl::decimate(from, to, to.roi->width, from.roi->width, to.roi->height,
                                  from.roi->height, interpolation);
    });
}

int IPLZoom(KpxHandle src, KpxHandle dst, int xDst, int xSrc, int yDst, int ySrc,
            int interpolation) {
    return intoDestination(src, dst, [&](const Image& from, const Image& to) {
        return kfm::ipl::zoom(from, to, xDst, xSrc, yDst, ySrc, interpolation);
    });
}

int IPLRotate(KpxHandle src, KpxHandle dst, double angle, double xShift, double yShift,
              int interpolation) {
    return intoDestination(src, dst, [&](const Image& from, const Image& to) {
        return kfm::ipl::rotate(from, to, angle, xShift, yShift, interpolation);
    });
}

int IPLRotateCenter(KpxHandle src, KpxHandle dst, double angle, double x, double y,
                    int interpolation) {
    double xShift = 0;
    double yShift = 0;
    // The shift that rotating about (x,y) needs is computed first, then passed to the plain
    // rotation.
    kfm::ipl::getRotateShift(x, y, angle, &xShift, &yShift);
    return IPLRotate(src, dst, angle, xShift, yShift, interpolation);
}

int IPLGetRotateShift(double x, double y, double angle, double* xShift, double* yShift) {
    // Either output pointer being null gives 0, and nothing is computed.
    if (!xShift || !yShift)
        return 0;
    kfm::ipl::getRotateShift(x, y, angle, xShift, yShift);
    return 1;
}

int IPLMirror(KpxHandle src, KpxHandle dst, int axis) {
    return intoDestination(src, dst, [&](const Image& from, const Image& to) {
        return kfm::ipl::mirror(from, to, axis);
    });
}

int IPLWarpPerspectiveQ(KpxHandle a, KpxHandle b, KpxHandle mask, const double quad[4][2],
                        int interpolation) {
    return guarded(0, [&] {
        const auto pair = describePair(a, b);
        if (!pair || !quad || !finiteQuad(quad) || !kfm::ipl::isInterpolation(interpolation))
            return 0;
        // A mask must be 1-bit.
        if (mask && KPXbpp(mask) != 1)
            return 0;
        // A transparency image is fetched only when a is transparent. The TemporaryImage holds it
        // for the rest of the call.
        const TemporaryImage transparency(KPXIsImageTransparent(a) ? KPXGetImageTransparentImage(a)
                                                                   : 0);
        // With neither a mask nor transparency, the warp writes straight into b.
        if (!mask && !transparency.get()) {
            const int result =
                succeeded(kfm::ipl::warpPerspectiveQ(pair->src, pair->dst, quad, interpolation));
            pixelsChanged(b);
            return result;
        }
        // Otherwise colour and opacity are warped apart and blended onto b.
        return warpThroughAlpha(a, b, mask, transparency.get(), *pair, quad, interpolation);
    });
}

int IPLWarpPerspectiveQOntoBackground(KpxHandle a, KpxHandle b, const double quad[4][2],
                                      int interpolation, int background, KpxColumns* rows) {
    return guarded(0, [&] {
        const auto pair = describePair(a, b);
        // rows must hold one entry per destination row. A transparent source is refused.
        if (!pair || !quad || !rows || !finiteQuad(quad) || KPXIsImageTransparent(a))
            return 0;
        // The layer writes its column spans here, one per destination row.
        std::vector<kfm::ipl::Columns> written(static_cast<std::size_t>(pair->dst.height));
        const int result = succeeded(kfm::ipl::warpPerspectiveQOntoBackground(
            pair->src, pair->dst, quad, interpolation, background, written.data()));
        pixelsChanged(b);
        // rows is written only when the warp succeeded, though b is marked changed either way.
        if (result)
            std::transform(written.begin(), written.end(), rows, [](const kfm::ipl::Columns& c) {
                return KpxColumns{c.first, c.last};
            });
        return result;
    });
}
