/*
 * Converts pictures between the editor's image library and PluginFrame records, in both
 * directions. Going out, MakePluginCopy reduces a picture to 8 bits and carries its transparency
 * as an 8-bit image, and PackPluginFrame allocates the record's buffers and copies the rows,
 * palette, transparent index and that transparency into it. Coming back, UnpackPluginFrame first
 * vets the record with checkRecord, so that every later read stays within the sizes the record
 * declares. It then builds a 24-bit image, copies or palette-expands the pixels, and attaches a
 * transparency chosen by mask depth. Library images store rows bottom up and records store them
 * top down, so every row copy between the two goes through imageRow to flip the order.
 */
#include "PluginFrames.h"

#include "PaletteRender.h"
#include "SizeLimits.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace kfm::plugins {

namespace {

// Upper bound for a returned frame's delay in UnpackPluginFrame, which clamps into 0..65535.
constexpr int kLargestDelay = 65535;
// The value written for a fully transparent pixel in 8-bit transparency images. It is also the
// base for turning a record's 8-bit mask around (255 - value).
constexpr int kFullyTransparent = 255;

// Row length of `bits` per pixel, padded to 4 bytes.
long long paddedRow(int width, int bits) {
    // Works in long long so that width * bits cannot overflow int. Example: width 10 at 24 bits
    // gives (240 + 31) / 32 * 4 = 32 bytes; at 1 bit it gives (10 + 31) / 32 * 4 = 4 bytes.
    return (static_cast<long long>(width) * bits + 31) / 32 * 4;
}

// Bytes the pixels of one row fill.
long long pixelBytes(int width, int bits) {
    // Unpadded bytes, used as the least row length a record may declare. Example: width 10 at 1
    // bit gives (10 + 7) / 8 = 2; at 24 bits it gives 30.
    return (static_cast<long long>(width) * bits + 7) / 8;
}

// The record's row length: its own, or computed when it gives 0.
long long rowLengthOf(const BITMAP& bitmap, int width, int bits) {
    return bitmap.bmWidthBytes == 0 ? paddedRow(width, bits) : bitmap.bmWidthBytes;
}

// Row y of a library image counted from the top (its rows are stored bottom up).
std::uint8_t* imageRow(std::uint8_t* bits, int rowBytes, int height, int y) {
    // Flips the row order. Example: for height 4, y = 0 reaches stored row 3 and y = 3 reaches
    // stored row 0.
    return bits + static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(rowBytes);
}

// Record rows are top down, so row y starts y row lengths past bmBits with no flip; `row` must
// come from rowLengthOf for the same record.
const std::uint8_t* recordRow(const BITMAP& bitmap, long long row, int y) {
    return static_cast<const std::uint8_t*>(bitmap.bmBits) + static_cast<std::size_t>(row) * y;
}

// An 8-bit transparency image (grey palette) of the same size with 255 where the 1- or 8-bit
// transparency image is fully transparent.
ScopedImage eightBitTransparency(KpxHandle transparency) {
    const int depth = KPXbpp(transparency);
    const int width = KPXWidth(transparency);
    const int height = KPXHeight(transparency);
    // Any other depth yields an empty ScopedImage, so the caller attaches nothing.
    if (depth != 1 && depth != 8)
        return ScopedImage();
    ScopedImage out(CreateSolidImage(width, height, 0));
    const std::uint8_t* in = KPXGetBits(transparency);
    std::uint8_t* bits = out.get() ? KPXGetBits(out.get()) : nullptr;
    // Covers both a failed creation and a source without pixels.
    if (!in || !bits)
        return ScopedImage();
    const int inRow = KPXGetScanBytes(transparency);
    const int outRow = KPXGetScanBytes(out.get());
    // Both images keep the library's stored order, so rows are copied index for index without
    // imageRow.
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source = in + static_cast<std::size_t>(y) * inRow;
        std::uint8_t* target = bits + static_cast<std::size_t>(y) * outRow;
        if (depth == 8) {
            std::memcpy(target, source, static_cast<std::size_t>(width));
            continue;
        }
        // Bit 7 of byte 0 is pixel 0. Example: x = 9 reads byte 1, shifted right by 6; a set bit
        // becomes 255.
        for (int x = 0; x < width; ++x)
            target[x] = (source[x / 8] >> (7 - x % 8)) & 1 ? kFullyTransparent : 0;
    }
    return out;
}

bool validSize(int width, int height) {
    // Checked before anything else, so the products of sizes computed later stay bounded by
    // kLargestSide.
    return width >= 1 && width <= kLargestSide && height >= 1 && height <= kLargestSide;
}

// Whether the record's mask can be read for a picture of width x height.
bool maskReadable(const BITMAP& mask, int width, int height) {
    // Uses the mask's own depth for the row length. The mask may be larger than the picture; only
    // its top-left width x height part is read later.
    const int bits = mask.bmBitsPixel;
    return mask.bmWidth >= width && mask.bmHeight >= height &&
           rowLengthOf(mask, width, bits) >= pixelBytes(width, bits);
}

// Order matters: size first, then depth, then the pixel buffer and its row length, then the
// palette, then the mask. A mask with null bits or a depth other than 1 or 8 is not rejected; it
// is ignored, matching maskBitsOf and attachTransparency.
ReturnedFrame::Status checkRecord(const PluginFrame& r) {
    using Status = ReturnedFrame::Status;
    const int width = r.image.bmWidth;
    const int height = r.image.bmHeight;
    const int bits = r.image.bmBitsPixel;
    if (!validSize(width, height))
        return Status::Unreadable;
    if (bits != 8 && bits != 24)
        return Status::UnsupportedDepth;
    // A declared row length shorter than the pixels it must hold would make every row read run
    // into the next.
    if (!r.image.bmBits || rowLengthOf(r.image, width, bits) < pixelBytes(width, bits))
        return Status::Unreadable;
    if (bits == 8 && !r.palette)
        return Status::Unreadable;
    const bool hasMask = r.mask.bmBits && (r.mask.bmBitsPixel == 1 || r.mask.bmBitsPixel == 8);
    if (hasMask && !maskReadable(r.mask, width, height))
        return Status::Unreadable;
    return Status::Ok;
}

// Requires a record that checkRecord passed. 24-bit rows are copied byte for byte; 8-bit rows are
// expanded through the palette into blue, green, red byte order, three bytes per pixel.
void copyPixels(const PluginFrame& r, KpxHandle image) {
    const int width = r.image.bmWidth;
    const int height = r.image.bmHeight;
    const long long row = rowLengthOf(r.image, width, r.image.bmBitsPixel);
    std::uint8_t* bits = KPXGetBits(image);
    const int rowBytes = KPXGetScanBytes(image);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source = recordRow(r.image, row, y);
        std::uint8_t* target = imageRow(bits, rowBytes, height, y);
        if (r.image.bmBitsPixel == 24) {
            std::memcpy(target, source, static_cast<std::size_t>(width) * 3);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const PALETTEENTRY& c = r.palette[source[x]];
            target[3 * x] = c.peBlue;
            target[3 * x + 1] = c.peGreen;
            target[3 * x + 2] = c.peRed;
        }
    }
}

// The transparency image of an 8-bit mask (the record's 255 is opaque).
ScopedImage alphaFromMask(const PluginFrame& r) {
    // Each value is turned around into the library's sense. Example: the record's 255 (opaque)
    // becomes 0, 0 becomes 255, and 200 becomes 55.
    const int width = r.image.bmWidth;
    const int height = r.image.bmHeight;
    ScopedImage alpha(CreateSolidImage(width, height, 0));
    // An empty image returned here makes attach fail, and UnpackPluginFrame then reports NoImage.
    if (!alpha.get())
        return alpha;
    const long long row = rowLengthOf(r.mask, width, 8);
    std::uint8_t* bits = KPXGetBits(alpha.get());
    const int rowBytes = KPXGetScanBytes(alpha.get());
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source = recordRow(r.mask, row, y);
        std::uint8_t* target = imageRow(bits, rowBytes, height, y);
        for (int x = 0; x < width; ++x)
            target[x] = static_cast<std::uint8_t>(kFullyTransparent - source[x]);
    }
    return alpha;
}

// The transparency mask of a 1-bit mask: its rows, inverted (the record's 1 is opaque).
ScopedImage maskFromBits(const PluginFrame& r) {
    // Copies only the bytes the picture's pixels fill in each row, flipped into stored order, then
    // inverts the whole mask so that the record's set bits (opaque) come out clear.
    const int width = r.image.bmWidth;
    const int height = r.image.bmHeight;
    ScopedImage mask(KPXCreateImage(width, height, 1));
    std::uint8_t* bits = mask.get() ? KPXGetBits(mask.get()) : nullptr;
    if (!bits)
        return ScopedImage();
    const long long row = rowLengthOf(r.mask, width, 1);
    const int rowBytes = KPXGetScanBytes(mask.get());
    for (int y = 0; y < height; ++y)
        std::memcpy(imageRow(bits, rowBytes, height, y), recordRow(r.mask, row, y),
                    static_cast<std::size_t>(pixelBytes(width, 1)));
    KPXInvert(mask.get());
    return mask;
}

// The transparency image of an 8-bit record without mask: 255 where the pixel is the
// transparent index, 0 elsewhere (all 0 for -1).
ScopedImage alphaFromIndex(const PluginFrame& r) {
    // With a negative index, the image created below is still returned all 0, so an 8-bit record
    // always gets a transparency image attached.
    const int width = r.image.bmWidth;
    const int height = r.image.bmHeight;
    ScopedImage alpha(CreateSolidImage(width, height, 0));
    if (!alpha.get() || r.transparentIndex < 0)
        return alpha;
    const long long row = rowLengthOf(r.image, width, 8);
    std::uint8_t* bits = KPXGetBits(alpha.get());
    const int rowBytes = KPXGetScanBytes(alpha.get());
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source = recordRow(r.image, row, y);
        std::uint8_t* target = imageRow(bits, rowBytes, height, y);
        for (int x = 0; x < width; ++x)
            if (source[x] == r.transparentIndex)
                target[x] = kFullyTransparent;
    }
    return alpha;
}

// Hands the transparency to the image with setter; the image owns it when that succeeds.
bool attach(KpxHandle image, ScopedImage transparency, int (*setter)(KpxHandle, KpxHandle)) {
    // An empty transparency or a refusing setter returns false while the local ScopedImage still
    // holds the image. The ownership is released only after the setter accepted it, so it passes
    // exactly once.
    if (!transparency.get() || !setter(image, transparency.get()))
        return false;
    transparency.release();
    return true;
}

int maskBitsOf(const PluginFrame& r) {
    // A mask depth counts only when the mask has pixels; 0 stands for no mask.
    return r.mask.bmBits ? r.mask.bmBitsPixel : 0;
}

// Whether the record gives its picture a transparency image.
bool wantsTransparency(const PluginFrame& r) {
    // Must name the same cases attachTransparency handles. UnpackPluginFrame fails a frame whose
    // wanted transparency was not attached, and ReturnedFrameImages counts a second image from
    // this answer.
    const int maskBits = maskBitsOf(r);
    return maskBits == 8 || maskBits == 1 || r.image.bmBitsPixel == 8;
}

// Gives the image the record's transparency; true when one was attached.
bool attachTransparency(const PluginFrame& r, KpxHandle image) {
    // Priority: an 8-bit mask, then a 1-bit mask, then the transparent index of an 8-bit picture.
    // A 24-bit record without a usable mask gets none.
    const int maskBits = maskBitsOf(r);
    if (maskBits == 8)
        return attach(image, alphaFromMask(r), KPXSetImageTransparentEx);
    if (maskBits == 1)
        return attach(image, maskFromBits(r), KPXSetImageTransparentMask);
    if (r.image.bmBitsPixel != 8)
        return false;
    return attach(image, alphaFromIndex(r), KPXSetImageTransparentEx);
}

} // namespace

ScopedImage MakePluginCopy(KpxHandle picture) {
    // A null picture gives an empty copy rather than a call into the library.
    if (!picture)
        return ScopedImage();
    ScopedImage copy(KPXCreateImage(KPXWidth(picture), KPXHeight(picture), 8));
    if (!copy.get())
        return copy;
    // Done before the colour conversion, so that the copy's palette entry 0 already carries the
    // transparent colour and is marked transparent when the pixels are mapped.
    if (const int index = GetImageTransparentIndex(picture); index >= 0) {
        if (const COLORREF colour = KPXGetColorFromPalette(picture, index);
            colour != static_cast<COLORREF>(-1))
            KPXSetColorToPalette(copy.get(), 0, colour);
        SetImageTransparent(static_cast<short>(copy.get()), 0);
    }
    // A failed conversion discards the partly made copy.
    if (!KPXFineColorConvert(copy.get(), picture, 0, 256, 0, 0, nullptr, 0))
        return ScopedImage();
    // When the transparency cannot be attached, the copy is still returned, without it.
    if (const KpxHandle transparency = KPXGetImageTransparentImageEx(picture))
        attach(copy.get(), eightBitTransparency(transparency), KPXSetImageTransparentEx);
    return copy;
}

bool PackPluginFrame(KpxHandle image8, PluginFrame& out) {
    std::uint8_t* bits = image8 ? KPXGetBits(image8) : nullptr;
    const BITMAPINFO* info = image8 ? KPXGetBitmapInfoHeader(image8) : nullptr;
    // Only an 8-bit image with pixels and a header can be packed.
    if (!bits || !info || KPXbpp(image8) != 8)
        return false;
    const int width = KPXWidth(image8);
    const int height = KPXHeight(image8);
    const KpxHandle transparency = KPXGetImageTransparentImageEx(image8);
    // Only an 8-bit transparency image becomes a mask; anything else packs the frame without one.
    const int maskBits = transparency && KPXbpp(transparency) == 8 ? 8 : 0;
    // Reset, so that no mask fields from an earlier use of `out` survive into this record.
    out.mask = BITMAP{};
    if (AllocPluginFrame(&out, width, height, 8, maskBits) != 1)
        return false;
    out.disposal = 0;
    out.delay = kPluginDefaultDelay;
    out.transparentIndex = -1;

    const int rowBytes = KPXGetScanBytes(image8);
    // Each record row takes width bytes (one per pixel) at the record's own bmWidthBytes stride,
    // flipped from the image's stored order.
    for (int y = 0; y < height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(out.image.bmBits) +
                        static_cast<std::size_t>(out.image.bmWidthBytes) * y,
                    imageRow(bits, rowBytes, height, y), static_cast<std::size_t>(width));

    // A header announcing more than 256 colours is cut to 256. With biClrUsed 0, nothing is copied
    // and all 256 entries stay zero.
    const DWORD colours = std::min<DWORD>(info->bmiHeader.biClrUsed, 256);
    std::fill_n(out.palette, 256, PALETTEENTRY{0, 0, 0, 0});
    for (DWORD i = 0; i < colours; ++i)
        out.palette[i] = PALETTEENTRY{info->bmiColors[i].rgbRed, info->bmiColors[i].rgbGreen,
                                      info->bmiColors[i].rgbBlue, 0};
    if (const int index = GetImageTransparentIndex(static_cast<short>(image8)); index >= 0)
        out.transparentIndex = index & 0xFF;

    if (maskBits == 8) {
        const std::uint8_t* alpha = KPXGetBits(transparency);
        const int alphaRow = KPXGetScanBytes(transparency);
        // Returning here leaves the buffers already allocated in `out`; the caller must still free
        // them (PluginRunner's InputRecords does).
        if (!alpha)
            return false;
        for (int y = 0; y < height; ++y)
            std::memcpy(static_cast<std::uint8_t*>(out.mask.bmBits) +
                            static_cast<std::size_t>(out.mask.bmWidthBytes) * y,
                        imageRow(const_cast<std::uint8_t*>(alpha), alphaRow, height, y),
                        static_cast<std::size_t>(width));
    }
    return true;
}

ReturnedFrame UnpackPluginFrame(const PluginFrame& record) {
    ReturnedFrame out;
    // Every later step relies on the checks made here; a failing record returns with its status
    // and no image.
    out.status = checkRecord(record);
    if (out.status != ReturnedFrame::Status::Ok)
        return out;
    out.width = record.image.bmWidth;
    out.height = record.image.bmHeight;
    out.image.reset(KPXCreateImage(out.width, out.height, 24));
    // An image without pixel memory is treated like one that could not be made.
    if (!out.image.get() || !KPXGetBits(out.image.get())) {
        out.status = ReturnedFrame::Status::NoImage;
        out.image.reset(0);
        return out;
    }
    copyPixels(record, out.image.get());
    out.graded = attachTransparency(record, out.image.get());
    // A frame whose transparency was wanted but could not be made is dropped whole, not shown
    // opaque.
    if (wantsTransparency(record) && !out.graded) {
        out.status = ReturnedFrame::Status::NoImage;
        out.image.reset(0);
        return out;
    }
    out.left = HeldPosition(record.left);
    out.top = HeldPosition(record.top);
    // Example: a delay of 70000 becomes 65535, and -5 becomes 0.
    out.delay = std::clamp(record.delay, 0, kLargestDelay);
    // Example: a disposal of 5 or -1 becomes 0.
    out.disposal = record.disposal < 0 || record.disposal > 3 ? 0 : record.disposal;
    return out;
}

int ReturnedFrameImages(const PluginFrame& record) {
    // An upper bound used before any picture is made. Example: an 8-bit record gives 2, and a
    // 24-bit record without a usable mask gives 1.
    return wantsTransparency(record) ? 2 : 1;
}

int InsertReturnedFrame(FrameList& frames, int position, ReturnedFrame&& returned) {
    // Clears the selection and current marks of every existing node, the placeholder included.
    for (CObjFrame& f : frames) {
        f.selected = 0;
        f.current = 0;
    }
    const int size = static_cast<int>(frames.size());
    auto at = frames.end();
    int index = size;
    // Example with 4 frames plus the placeholder (size 5): position 1 inserts at index 2;
    // positions 3, 4, -1 and 9 all insert at index 4, in front of the placeholder. In an empty
    // list the frame is appended at index 0.
    if (size > 0 && position >= 0 && position < size - 1) {
        // After the node at position.
        at = std::next(frames.begin(), position + 1);
        index = position + 1;
    } else if (size > 0) {
        // Before the placeholder.
        at = std::prev(frames.end());
        index = size - 1;
    }
    // emplace inserts before `at`; the picture's ownership moves into the new frame, and the
    // graded flag is passed as 1 or 0.
    const auto inserted = frames.emplace(
        at, static_cast<std::uint16_t>(returned.image.release()), returned.width, returned.height,
        returned.left, returned.top, returned.delay, returned.disposal, 0u, nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr, returned.graded ? 1 : 0);
    inserted->selected = 1;
    inserted->current = 1;
    return index;
}

} // namespace kfm::plugins
