/*
 * Renders an enhanced metafile into a 24-bit image that carries a graded transparency image.
 * RenderMetafileImage checks the size, then plays the metafile twice, onto grey 128 and onto grey
 * 192, with one decode budget shared by both plays. If there is an angle, it warps both plays onto
 * grey twins of the turned size. It then finishes either plainly, with a 0/255 mask of untouched
 * pixels, or supersampled, averaging 4 x 4 blocks through a 1-bit mask. A pixel counts as
 * untouched only when it still shows its play's background in both plays. MetafileRenderCost works
 * out the same sizes before anything is drawn.
 */
#include "VectorRender.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Geometry.h"
#include "ImageUtilities.h"
#include "gdi/DeviceContext.h"
#include "metafile/EmfPlayer.h"
#include "metafile/EnhMetafile.h"

namespace {

// Subpixels per output pixel along each side. Four gives 16 per pixel, which
// coverageTransparency's 0..16 range and untouchedInRow's four-bit nibbles both rely on.
constexpr int kSupersampling = 4;
// Work images beyond these are refused before anything is allocated: library sizes are 16-bit,
// and two plays of 2^26 pixels already take 384 MB.
constexpr int kLargestWorkSide = 16000;
constexpr std::int64_t kLargestWorkPixels = std::int64_t{1} << 26;

// The sides are 64-bit, so the product cannot overflow. For example, 8192 x 8192 is exactly 2^26
// and passes, while 16000 x 16000 is within both side limits but fails on pixels.
bool workSizeAllowed(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= kLargestWorkSide && height <= kLargestWorkSide &&
           width * height <= kLargestWorkPixels;
}

bool hasDepth(KpxHandle image, int depth) {
    return image && KPXbpp(image) == depth;
}

bool sameSize(KpxHandle a, KpxHandle b) {
    return KPXWidth(a) == KPXWidth(b) && KPXHeight(a) == KPXHeight(b);
}

// An image's rows, looked up once: each library call takes the image's lock.
struct Rows {
    // Rows are reached through the stride, not width times bytes per pixel, so any row padding is
    // stepped over. The size_t cast keeps row * stride from overflowing int.
    explicit Rows(KpxHandle image) : bits(KPXGetBits(image)), stride(KPXGetScanBytes(image)) {}
    std::uint8_t* operator[](int row) const {
        return bits + static_cast<std::size_t>(row) * stride;
    }
    std::uint8_t* bits;
    int stride;
};

// A 24-bit image with every byte set to the grey level.
ScopedImage makeGreyImage(int width, int height, std::uint8_t level) {
    // The memset spans stride times height, so padding bytes are set as well. Equal B, G and R
    // bytes give the grey, and a failed creation returns an empty handle.
    ScopedImage image(KPXCreateImage(width, height, 24));
    if (image.get())
        std::memset(KPXGetBits(image.get()), level,
                    static_cast<std::size_t>(KPXGetScanBytes(image.get())) * height);
    return image;
}

// Pixel bytes are in B, G, R order, so byte 0 is compared with the colour's blue and byte 2 with
// its red.
bool rgbIs(const std::uint8_t* pixel, COLORREF colour) {
    return pixel[0] == GetBValue(colour) && pixel[1] == GetGValue(colour) &&
           pixel[2] == GetRValue(colour);
}

// Calls mark(row, x) for each pixel where a has colourA and b has colourB.
template <typename Mark>
void forEachColorPair(KpxHandle a, KpxHandle b, COLORREF colourA, COLORREF colourB, Mark mark) {
    // The size is taken from a alone, so callers must first ensure that b matches, which
    // colourPairInputs checks.
    const int width = KPXWidth(a);
    const int height = KPXHeight(a);
    const Rows rowsA(a);
    const Rows rowsB(b);
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* pa = rowsA[row];
        const std::uint8_t* pb = rowsB[row];
        for (int x = 0; x < width; ++x)
            if (rgbIs(pa + 3 * x, colourA) && rgbIs(pb + 3 * x, colourB))
                mark(row, x);
    }
}

bool colourPairInputs(KpxHandle a, KpxHandle b) {
    return hasDepth(a, 24) && hasDepth(b, 24) && sameSize(a, b);
}

// A null metafile plays nothing but still returns true, so its images keep their grey and come out
// fully transparent. Only a failed DC gives false. The previous bitmap is selected back before the
// DC is deleted.
bool playInto(HENHMETAFILE metafile, KpxHandle image, const RECT& playRect,
              kfm::metafile::EmfPixelBudget& budget) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return false;
    const HBITMAP previous = SelectBitmap(dc, KPXGetBitmap(image));
    if (metafile)
        kfm::metafile::playEnhMetaFileWithin(dc, metafile, &playRect, budget);
    SelectBitmap(dc, previous);
    DeleteDC(dc);
    return true;
}

struct Plays {
    ScopedImage first{};  // on grey 128
    ScopedImage second{}; // on grey 192
};

// The pixels that the bitmaps and brushes of both plays of a metafile share.
kfm::metafile::EmfPixelBudget budgetOfPlays(HENHMETAFILE metafile) {
    // The budget is proportional to the metafile's size; a null metafile gives a budget of 0.
    return kfm::metafile::EmfPixelBudget(metafile ? metafile->size() : 0);
}

// Both plays into width x height images; empty images when one cannot be made. The plays share
// one budget for what their bitmaps and brushes decode.
Plays playTwice(HENHMETAFILE metafile, int width, int height, const RECT& playRect) {
    // The same budget object is passed to both plays, so the second play can use only what the
    // first left. If either image or either play fails, an empty pair is returned.
    Plays plays{makeGreyImage(width, height, 0x80), makeGreyImage(width, height, 0xC0)};
    kfm::metafile::EmfPixelBudget budget = budgetOfPlays(metafile);
    if (!plays.first.get() || !plays.second.get() ||
        !playInto(metafile, plays.first.get(), playRect, budget) ||
        !playInto(metafile, plays.second.get(), playRect, budget))
        return {};
    return plays;
}

// Whether what the bitmaps and brushes of both plays decode fits the budget they share.
bool bitmapsFitBothPlays(HENHMETAFILE metafile) {
    if (!metafile)
        return true;
    // Each play decodes at most onePlay, and the two together must fit the shared budget. For
    // example, with 1000 left, a onePlay of up to 500 passes.
    const std::int64_t onePlay = kfm::metafile::emfDecodedPixelsAtMost(metafile->bytes());
    return onePlay <= budgetOfPlays(metafile).left() / 2;
}

int roundUpToFour(int value) {
    // For example, 5 becomes 8 and 8 stays 8.
    return (value + 3) / 4 * 4;
}

// Warps one play onto a grey twin of the rotated size; the uncovered corners keep the grey.
ScopedImage warpOntoGrey(KpxHandle played, std::uint8_t level, int width, int height,
                         const std::array<POINT, 4>& corners, int interpolation) {
    // The target's grey matches its play's background, so corners the warp leaves uncovered count
    // as untouched and end up transparent.
    ScopedImage target = makeGreyImage(width, height, level);
    if (!target.get())
        return target;
    double quad[4][2];
    for (std::size_t i = 0; i < 4; ++i) {
        quad[i][0] = corners[i].x;
        quad[i][1] = corners[i].y;
    }
    // If the warp fails, the target is freed and an empty image is returned.
    if (!IPLWarpPerspectiveQ(played, target.get(), 0, quad, interpolation))
        target.reset(0);
    return target;
}

// Turns both plays by the angle; false when the turned size is refused or a warp fails.
bool rotatePlays(Plays& plays, int angle, int interpolation) {
    // The corners belong to the unturned size. The turned size is rounded up to a multiple of
    // four, so that with anti-aliasing finishSupersampled's division by four is exact; otherwise
    // DownsampleSupersampled's four-times size check would fail. The plays are replaced only once
    // both warps have succeeded.
    const int width = KPXWidth(plays.first.get());
    const int height = KPXHeight(plays.first.get());
    const auto corners = GetRotatedCorners(static_cast<float>(angle), width, height);
    int turnedWidth = width;
    int turnedHeight = height;
    GetRotatedSize(static_cast<float>(angle), turnedWidth, turnedHeight);
    turnedWidth = roundUpToFour(turnedWidth);
    turnedHeight = roundUpToFour(turnedHeight);
    if (!workSizeAllowed(turnedWidth, turnedHeight))
        return false;
    ScopedImage first =
        warpOntoGrey(plays.first.get(), 0x80, turnedWidth, turnedHeight, corners, interpolation);
    ScopedImage second =
        warpOntoGrey(plays.second.get(), 0xC0, turnedWidth, turnedHeight, corners, interpolation);
    if (!first.get() || !second.get())
        return false;
    plays.first = std::move(first);
    plays.second = std::move(second);
    return true;
}

// Full-size result: the first play with untouched pixels transparent.
KpxHandle finishPlain(Plays& plays) {
    // The mask is 0 where both plays kept their backgrounds and 255 elsewhere. IPLNot inverts it
    // in place, so untouched pixels become 255 (transparent) and drawn pixels become 0 (opaque).
    ScopedImage mask(CreateColorPairMask4(plays.first.get(), plays.second.get(),
                                          kVectorFirstBackground, kVectorSecondBackground));
    if (!mask.get() || !IPLNot(mask.get(), mask.get()))
        return 0;
    KPXSetImageTransparentEx(plays.first.get(), mask.release());
    return plays.first.release();
}

// Anti-aliased result: the plays averaged down by the supersampling factor.
KpxHandle finishSupersampled(Plays& plays) {
    // The played size is a multiple of four either way: at angle 0 it is four times the rectangle,
    // and after a turn it has been rounded up.
    const int width = KPXWidth(plays.first.get()) / kSupersampling;
    const int height = KPXHeight(plays.first.get()) / kSupersampling;
    ScopedImage target(KPXCreateImage(width, height, 24));
    ScopedImage mask(CreateColorPairMask(plays.first.get(), plays.second.get(),
                                         kVectorFirstBackground, kVectorSecondBackground));
    // The transparency image starts solid 0; DownsampleSupersampled then writes every one of its
    // pixels.
    ScopedImage transparency(CreateSolidImage(width, height, 0));
    if (!target.get() || !mask.get() || !transparency.get() ||
        !DownsampleSupersampled(plays.first.get(), mask.get(), target.get(), transparency.get()))
        return 0;
    KPXSetImageTransparentEx(target.get(), transparency.release());
    return target.release();
}

// Transparency of a block from its number of untouched subpixels (0..16).
std::uint8_t coverageTransparency(int untouched) {
    // Each untouched subpixel adds 16. For example, 15 untouched gives 240, while 16 untouched
    // maps to 255 because 256 does not fit in a byte; 0 untouched gives 0, which is opaque.
    return untouched >= 16 ? 255 : static_cast<std::uint8_t>(untouched * 16);
}

// The set bits of the four mask bits of output pixel x in one mask row.
int untouchedInRow(const std::uint8_t* maskRow, int x) {
    // One mask byte holds eight subpixels, which is two output pixels of four each, most
    // significant bit first. An even x takes the high nibble. For example, x = 3 reads byte 1, low
    // nibble.
    const std::uint8_t byte = maskRow[x / 2];
    return std::popcount(static_cast<unsigned>(x % 2 == 0 ? byte >> 4 : byte & 0x0F));
}

// Only touched subpixels are summed, so the background grey never tints the edges. For example, 12
// touched and 4 untouched gives transparency 64 and the average of the 12 colours. A 32-bit sum
// easily holds 16 x 255.
void downsampleRow(const Rows& source, const Rows& mask, const Rows& target,
                   const Rows& transparency, int width, int row) {
    std::uint8_t* out = target[row];
    std::uint8_t* alpha = transparency[row];
    for (int x = 0; x < width; ++x) {
        int untouched = 0;
        std::uint32_t sum[3] = {0, 0, 0};
        std::uint32_t count = 0;
        for (int sub = 0; sub < kSupersampling; ++sub) {
            const int sourceRow = row * kSupersampling + sub;
            const std::uint8_t* maskRow = mask[sourceRow];
            const std::uint8_t* in = source[sourceRow];
            untouched += untouchedInRow(maskRow, x);
            for (int k = 0; k < kSupersampling; ++k) {
                const int sx = x * kSupersampling + k;
                if (maskRow[sx / 8] & (0x80 >> (sx % 8)))
                    continue;
                for (int c = 0; c < 3; ++c)
                    sum[c] += in[3 * sx + c];
                ++count;
            }
        }
        alpha[x] = coverageTransparency(untouched);
        if (count)
            for (int c = 0; c < 3; ++c)
                out[3 * x + c] = static_cast<std::uint8_t>(sum[c] / count);
    }
}

} // namespace

// The mask is cleared to 0 first because matches only ever set bits. The memset covers stride
// times height.
short CreateColorPairMask(KpxHandle a, KpxHandle b, COLORREF colourA, COLORREF colourB) {
    if (!colourPairInputs(a, b))
        return 0;
    ScopedImage mask(KPXCreateImage(KPXWidth(a), KPXHeight(a), 1));
    if (!mask.get())
        return 0;
    std::memset(KPXGetBits(mask.get()), 0,
                static_cast<std::size_t>(KPXGetScanBytes(mask.get())) * KPXHeight(a));
    const Rows rows(mask.get());
    forEachColorPair(a, b, colourA, colourB, [&](int row, int x) {
        rows[row][x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    });
    return mask.release();
}

short CreateColorPairMask4(KpxHandle a, KpxHandle b, COLORREF colourA, COLORREF colourB) {
    if (!colourPairInputs(a, b))
        return 0;
    // The mask starts at 255 everywhere, and only matching pixels are set to 0.
    ScopedImage mask(CreateSolidImage(KPXWidth(a), KPXHeight(a), 255));
    if (!mask.get())
        return 0;
    const Rows rows(mask.get());
    forEachColorPair(a, b, colourA, colourB, [&](int row, int x) { rows[row][x] = 0; });
    return mask.release();
}

int DownsampleSupersampled(KpxHandle source, KpxHandle mask, KpxHandle target,
                           KpxHandle transparency) {
    // Every depth and size is checked before anything is written, so a refused call leaves target
    // and transparency untouched.
    if (!hasDepth(source, 24) || !hasDepth(mask, 1) || !hasDepth(target, 24) ||
        !hasDepth(transparency, 8) || !sameSize(source, mask) || !sameSize(target, transparency) ||
        KPXWidth(source) != kSupersampling * KPXWidth(target) ||
        KPXHeight(source) != kSupersampling * KPXHeight(target))
        return 0;
    const Rows sourceRows(source), maskRows(mask), targetRows(target), alphaRows(transparency);
    const int width = KPXWidth(target);
    const int height = KPXHeight(target);
    for (int row = 0; row < height; ++row)
        downsampleRow(sourceRows, maskRows, targetRows, alphaRows, width, row);
    return 1;
}

// The play sides are clamped to kLargestReckonedSide, which keeps the products from overflowing
// and turns negative sizes into 0. While warping, the two plays and the two turned plays exist
// together. For example, 100 x 50 with anti-aliasing at angle 0 gives plays of 400 x 200, working
// 160000, and kept 100 x 50.
RenderCost MetafileRenderCost(std::int64_t width, std::int64_t height, int angle, int antialias,
                              HENHMETAFILE metafile) {
    const std::int64_t scale = antialias ? kSupersampling : 1;
    // Both plays, and both turned plays beside them while they are warped.
    const std::int64_t playWidth = std::clamp<std::int64_t>(width * scale, 0, kLargestReckonedSide);
    const std::int64_t playHeight =
        std::clamp<std::int64_t>(height * scale, 0, kLargestReckonedSide);
    std::int64_t keptWidth = playWidth;
    std::int64_t keptHeight = playHeight;
    std::int64_t working = 2 * playWidth * playHeight;
    if (angle != 0) {
        int turnedWidth = static_cast<int>(playWidth);
        int turnedHeight = static_cast<int>(playHeight);
        GetRotatedSize(static_cast<float>(angle), turnedWidth, turnedHeight);
        keptWidth = std::max(turnedWidth, 0);
        keptHeight = std::max(turnedHeight, 0);
        working += 2 * keptWidth * keptHeight;
    }
    // The maximum makes the cost exceed any limit, so a caller comparing against its budget
    // refuses the drawing.
    if (!bitmapsFitBothPlays(metafile))
        working = std::numeric_limits<std::int64_t>::max();
    return {keptWidth / scale * (keptHeight / scale), working};
}

bool MetafileSizeRenderable(std::int64_t width, std::int64_t height, int antialias) {
    const int scale = antialias ? kSupersampling : 1;
    return workSizeAllowed(width * scale, height * scale);
}

short RenderMetafileImage(HENHMETAFILE metafile, RECT rect, int angle, int interpolation,
                          int mirrored, int antialias) {
    // The rectangle is inclusive, and the sides are worked out in 64 bits. For example, left 0 and
    // right 99 gives 100.
    const std::int64_t w = std::int64_t{rect.right} - rect.left + 1;
    const std::int64_t h = std::int64_t{rect.bottom} - rect.top + 1;
    const int scale = antialias ? kSupersampling : 1;
    if (!MetafileSizeRenderable(w, h, antialias))
        return 0;
    const int width = static_cast<int>(w * scale);
    const int height = static_cast<int>(h * scale);
    // The picture fills the whole work image, at four times the size it fills every subpixel.
    const RECT playRect{0, 0, width - 1, height - 1};
    Plays plays = playTwice(metafile, width, height, playRect);
    // playTwice returns both images or neither, so checking the first is enough.
    if (!plays.first.get())
        return 0;
    // When mirrored, the turn uses the negated angle, and only the finished image is flipped
    // afterwards.
    if (mirrored)
        angle = -angle;
    if (angle != 0 && !rotatePlays(plays, angle, interpolation))
        return 0;
    const KpxHandle result = antialias ? finishSupersampled(plays) : finishPlain(plays);
    if (result && mirrored)
        KPXFlipImage(result, 1);
    return result;
}
