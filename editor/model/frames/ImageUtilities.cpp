/*
 * Builds and inspects library images for the frame code. CreateSolidImage makes the 8-bit grey
 * images that serve elsewhere as masks and alpha, and GetHighestGreyLevel and CreateThresholdMask
 * read such images back. Drawing goes through a memory device context that holds the target's
 * bitmap. TransparentIndicesOf tells whether a palette picture's transparency can be worked out
 * from its indices alone.
 */
#include "ImageUtilities.h"

#include "Bitra5.h"

#include "gdi/DeviceContext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

int FileExists(const char* path) {
    if (!path || !*path)
        return 0;
    // Existence is tested by opening the file for reading, so a file that exists but cannot be
    // read counts as absent.
    std::FILE* file = std::fopen(path, "r");
    if (!file)
        return 0;
    std::fclose(file);
    return 1;
}

KpxHandle CreateSolidImage(int width, int height, int index) {
    if (index < 0 || index > 255)
        return 0;
    const KpxHandle image = KPXCreateImage(width, height, 8);
    if (!image)
        return 0;
    BITMAPINFO* info = KPXGetBitmapInfoHeader(image);
    std::uint8_t* bits = KPXGetBits(image);
    if (!info || !bits) {
        KPXDeleteImage(image);
        return 0;
    }
    RGBQUAD* colors = info->bmiColors; // 256 entries behind the header
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<BYTE>(i);
        colors[i] = RGBQUAD{level, level, level, 0};
    }
    const auto rowBytes = static_cast<std::size_t>(KPXGetScanBytes(image));
    // The fill covers whole rows, padding included, since row bytes can exceed the width.
    std::memset(bits, index, rowBytes * static_cast<std::size_t>(KPXHeight(image)));
    KPXFillDIBColorTable(image);
    return image;
}

void DrawImageStretched(KpxHandle source, KpxHandle target, int left, int top, int right,
                        int bottom) {
    HBITMAP bitmap = KPXGetBitmap(target);
    if (!source || !bitmap)
        return;
    // The target's bitmap is selected into a memory DC so the library can draw into it; the
    // previous bitmap goes back in before the DC is deleted, as GDI requires.
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return;
    HBITMAP previous = SelectBitmap(dc, bitmap);
    KPXStretchBlt(dc, left, top, right, bottom, source, left, top, right, bottom, 2, SRCCOPY);
    SelectBitmap(dc, previous);
    DeleteDC(dc);
}

void DrawImageInRect(KpxHandle source, KpxHandle target, int x, int y) {
    DrawImageStretched(source, target, x, y, x + KPXWidth(source), y + KPXHeight(source));
}

KpxHandle CreateThresholdMask(KpxHandle image, int level) {
    if (KPXbpp(image) != 8)
        return 0;
    const KpxHandle levels = KPXCreateImage(KPXWidth(image), KPXHeight(image), 8);
    if (!levels)
        return 0;
    // Pixel values at or above the level become 255 (white), the others 0 (black); the 1-bit
    // conversion then marks the white ones.
    KpxHandle mask = 0;
    if (IPLThreshold(image, levels, level))
        mask = KPXColorConvert(levels, 1, 0, kKpxPaletteFixed, 0, nullptr, nullptr);
    // The intermediate 8-bit image is deleted whether or not the threshold or the conversion
    // succeeded.
    KPXDeleteImage(levels);
    return mask;
}

int GetHighestGreyLevel(KpxHandle image) {
    KpxIndexHistogramEntry histogram[256] = {};
    int useTransparency = 0;
    const int entries = KPXGenerateHistogramIndexImage(image, histogram, &useTransparency);
    int highest = 0;
    // Entry 0 is skipped and the largest red among the used entries wins; on a grey palette,
    // pixels at level 200 and below give 200.
    for (int i = 1; i < entries && i < 256; ++i)
        if (histogram[i].count > 0 && histogram[i].red > highest)
            highest = histogram[i].red;
    return highest;
}

std::optional<std::array<bool, 256>> TransparentIndicesOf(KpxHandle image) {
    constexpr int kIndexEntry = 1; // the mode of a transparency entry that names an index
    if (KPXbpp(image) != 8 || KPXGetImageRotateAngle(image) != 0 ||
        KPXGetImageTransparentImageEx(image))
        return std::nullopt;
    std::array<bool, 256> listed{};
    int count = 0;
    const KpxTransparentEntry* entries = KPXGetImageTransparentData(image, &count);
    // The list is read up to kKpxMaxTransparentEntries; any colour entry gives up at once, and
    // indices outside 0..255 are ignored.
    for (int i = 0; entries && i < std::min(count, kKpxMaxTransparentEntries); ++i) {
        if (entries[i].mode != kIndexEntry)
            return std::nullopt;
        if (entries[i].blue >= 0 && entries[i].blue < 256)
            listed[static_cast<std::size_t>(entries[i].blue)] = true;
    }
    return listed;
}
