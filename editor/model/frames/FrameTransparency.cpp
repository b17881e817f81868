/*
 * Reads and writes the transparency the image library keeps for each image, and the transparency
 * level a frame can carry. SetFrameTransparencyLevel works on a copy of the frame's picture and
 * takes one of three paths. removeLevel puts the frame's own transparency back. applyFirstLevel
 * moves that transparency into the frame's mask image and attaches a raised version of it. A later
 * level raises the kept mask again. RaiseTransparency does the raising pixel by pixel, and the
 * frame's transparency word records whether a palette index was set aside.
 */
#include "FrameTransparency.h"

#include <algorithm>

#include "ImageUtilities.h"

namespace kfm::model {

bool hasTransparentIndex(const CObjFrame& f) {
    return (f.transparency & kIndexFlag) != 0;
}

int transparentIndex(const CObjFrame& f) {
    return static_cast<int>(f.transparency & 0xFF);
}

KpxHandle explicitTransparencyOf(KpxHandle image) {
    return image ? KPXGetImageTransparentImageEx(image) : 0;
}

void attachExplicit(KpxHandle image, KpxHandle alpha) {
    KPXSetImageTransparentEx(image, alpha);
}

KpxHandle greyOfMask(KpxHandle mask) {
    ScopedImage grey(CreateSolidImage(KPXWidth(mask), KPXHeight(mask), 0));
    if (!grey.get() || !KPXImageFillByColor(grey.get(), mask, 255))
        return 0;
    return grey.release();
}

bool blendsInGrades(const CObjFrame& f) {
    return f.hasText && explicitTransparencyOf(static_cast<KpxHandle>(f.GetDisplayImage()));
}

bool blendPictureOnto(KpxHandle canvas, KpxHandle picture) {
    BITMAPINFO* info = KPXGetBitmapInfoHeader(canvas);
    std::uint8_t* bits = KPXGetBits(canvas);
    if (!info || !bits || KPXbpp(canvas) != 24)
        return false;
    return KPXStretchBltTransparent(0, &info->bmiHeader, bits, 0, 0, KPXWidth(canvas),
                                    KPXHeight(canvas), picture, 1, 0, 0, 0, 0) != 0;
}

KpxHandle pictureOverColour(const CObjFrame& f, COLORREF colour) {
    const auto picture = static_cast<KpxHandle>(f.GetDisplayImage());
    if (!picture)
        return 0;
    ScopedImage canvas(KPXCreateImage(KPXWidth(picture), KPXHeight(picture), 24));
    if (!canvas.get() || !IPLImageFillByColor(canvas.get(), 0, colour))
        return 0;
    blendPictureOnto(canvas.get(), picture);
    return canvas.release();
}

} // namespace kfm::model

using kfm::model::attachExplicit;
using kfm::model::explicitTransparencyOf;
using kfm::model::greyOfMask;
using kfm::model::hasTransparentIndex;
using kfm::model::kIndexFlag;
using kfm::model::kRememberedIndexFlag;
using kfm::model::kRememberedIndexMask;
using kfm::model::transparentIndex;

void SetImageTransparent(short image, int index) {
    // The index sits in the field a colour entry uses for blue, with the mode field 1;
    // GetImageTransparentIndex reads it back from there.
    const KpxTransparentEntry entry{0, 0, index, 0, 1, 0, 0};
    KPXSetImageTransparent(image, &entry, 1);
}

void SetImageTransparent(short image, unsigned long colour) {
    const KpxTransparentEntry entry{
        GetRValue(colour), GetGValue(colour), GetBValue(colour), 0, 0, 0, 0};
    KPXSetImageTransparent(image, &entry, 1);
}

int GetImageTransparentIndex(short image) {
    int count = 0;
    const KpxTransparentEntry* entries = KPXGetImageTransparentData(image, &count);
    if (!entries || count < 1 || entries[0].mode != 1)
        return -1;
    return entries[0].blue;
}

int GetImagePalette(short image, PALETTEENTRY* out) {
    // The caller's array needs room for biClrUsed entries.
    const BITMAPINFO* info = image ? KPXGetBitmapInfoHeader(image) : nullptr;
    if (!info || !out)
        return 0;
    for (DWORD i = 0; i < info->bmiHeader.biClrUsed; ++i)
        out[i] = PALETTEENTRY{info->bmiColors[i].rgbRed, info->bmiColors[i].rgbGreen,
                              info->bmiColors[i].rgbBlue, 0};
    return 1;
}

namespace {

int levelByte(int percent) {
    // Rounds to the nearest byte: 50 gives 128, 1 gives 3, 100 gives 255.
    return static_cast<int>(percent * 2.55 + 0.5);
}

void removeLevel(CObjFrame& f, KpxHandle image) {
    const bool keepsDepth = KPXbpp(image) != 8 || f.hasText;
    // The mask is detached here; every path below either attaches it to the picture or deletes it.
    const KpxHandle mask = static_cast<KpxHandle>(f.SetMaskImage(0));
    if (keepsDepth && !f.hasControl) {
        // The frame's own transparency comes back; a level that had none to keep goes.
        if (mask)
            attachExplicit(image, mask);
        else if (!f.softAlpha && !f.hasVector && !f.hasText)
            attachExplicit(image, 0);
        return;
    }
    // A palette index set aside by applyFirstLevel is restored: a word of 12 + 0x10000 becomes 12
    // + kIndexFlag, the graded mask is deleted, and index 12 becomes the picture's transparency
    // entry again.
    const std::uint32_t remembered = f.transparency & kRememberedIndexMask;
    if (remembered) {
        if (mask)
            KPXDeleteImage(mask);
        attachExplicit(image, 0);
        f.transparency = (f.transparency & 0xFF) + kIndexFlag;
        SetImageTransparent(static_cast<short>(image), transparentIndex(f));
        return;
    }
    // A graded palette frame gets its own transparency back rather than none.
    attachExplicit(image, mask);
}

void applyFirstLevel(CObjFrame& f, KpxHandle image, int k) {
    const KpxHandle own = explicitTransparencyOf(image);
    // Index transparency becomes a grey mask. The library's 1-bit transparent image, or an opaque
    // (0) grey when there is none, becomes the frame's mask. The index entry is then cleared, and
    // the word keeps the index in its low byte with kRememberedIndexFlag set, which removeLevel
    // finds through kRememberedIndexMask.
    if (hasTransparentIndex(f) && !f.hasText && !f.softAlpha) {
        ScopedImage mask(KPXGetImageTransparentImage(image));
        const KpxHandle grey = mask.get() ? greyOfMask(mask.get())
                                          : CreateSolidImage(KPXWidth(image), KPXHeight(image), 0);
        if (const std::uint16_t old = f.SetMaskImage(static_cast<std::uint16_t>(grey)))
            KPXDeleteImage(old);
        KPXSetImageTransparent(image, nullptr, 0);
        f.transparency = (f.transparency & 0xFF) + kRememberedIndexFlag;
        attachExplicit(image,
                       static_cast<KpxHandle>(RaiseTransparency(static_cast<short>(grey), k)));
        return;
    }
    if (!own) {
        // Nothing of its own to keep: the level alone.
        attachExplicit(image, CreateSolidImage(KPXWidth(image), KPXHeight(image), k));
        return;
    }
    // A copy of the explicit transparency becomes the mask, so the picture's attached one can be
    // replaced by the raised version while the original stays kept.
    const KpxHandle copy = KPXCreateImageFrom(own, 0);
    if (const std::uint16_t old = f.SetMaskImage(static_cast<std::uint16_t>(copy)))
        KPXDeleteImage(old);
    attachExplicit(image, static_cast<KpxHandle>(RaiseTransparency(static_cast<short>(copy), k)));
}

} // namespace

short RaiseTransparency(short grey, int k) {
    const auto source = static_cast<KpxHandle>(grey);
    if (!source || KPXbpp(source) != 8)
        return 0;
    const int width = KPXWidth(source);
    const int height = KPXHeight(source);
    const KpxHandle raised = CreateSolidImage(width, height, 0);
    if (!raised)
        return 0;
    const std::uint8_t* in = KPXGetBits(source);
    std::uint8_t* out = KPXGetBits(raised);
    const int inStride = KPXGetScanBytes(source);
    const int outStride = KPXGetScanBytes(raised);
    // Each byte is raised toward 255 in proportion to k: with k 128, 0 becomes 128, 100 becomes
    // 100 + 155 * 128 / 255 = 177, and 255 stays 255.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int v = in[static_cast<std::size_t>(y) * inStride + x];
            out[static_cast<std::size_t>(y) * outStride + x] =
                static_cast<std::uint8_t>(v + ((255 - v) * k) / 255);
        }
    return static_cast<short>(raised);
}

void SetFrameTransparencyLevel(CObjFrame* frame, int percent) {
    if (!frame || !frame->GetImage())
        return;
    CObjFrame& f = *frame;
    // Percent is clamped first; only 0 maps to k 0 and so removes the level.
    percent = std::clamp(percent, 0, 100);
    const int k = levelByte(percent);
    // The steps work on a copy: the history's snapshots share the base image.
    const KpxHandle image = KPXCreateImageFrom(static_cast<KpxHandle>(f.GetImage()), 0);
    if (!image)
        return;
    if (k == 0) {
        removeLevel(f, image);
        f.alphaValue = 0;
    } else if (f.alphaValue < 1 || !f.GetMaskImage()) {
        applyFirstLevel(f, image, k);
        f.alphaValue = percent;
    } else {
        attachExplicit(image, static_cast<KpxHandle>(
                                  RaiseTransparency(static_cast<short>(f.GetMaskImage()), k)));
        f.alphaValue = percent;
    }
    // The copy becomes the base image; the old one is released.
    if (const std::uint16_t old = f.SetImage(static_cast<std::uint16_t>(image)))
        KPXDeleteImage(static_cast<KpxHandle>(old));
}
