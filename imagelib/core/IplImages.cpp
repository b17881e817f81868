/*
 * Helpers for handing images to routines that read plain pixel buffers. describe accepts depths 1,
 * 8 and 24 and reports the size, row length and bits. WorkingSource converts a source of any other
 * depth to a 24-bit copy and then describes its handle(). createLike makes a result image of the
 * same size, 1-bit or 24-bit, and TemporaryImage deletes the handle it owns unless release hands
 * it out.
 */
#include "IplImages.h"

#include "ImageTable.h"
#include "PixelAccess.h"

#include <cstdint>
#include <cstring>

namespace kpx::ipl {

std::optional<Image> describe(KpxHandle image) {
    if (!image)
        return std::nullopt;
    ImageLock record(image, kKpxRead);
    if (!hasPixels(record.get()))
        return std::nullopt;
    Image description;
    switch (record->bitCount()) {
    case 1:
        description.channels = 1;
        description.bitsPerChannel = 1;
        break;
    case 8:
        description.channels = 1;
        description.bitsPerChannel = 8;
        break;
    case 24:
        description.channels = 3;
        description.bitsPerChannel = 8;
        break;
    default:
        return std::nullopt;
    }
    description.width = record->width();
    description.height = record->height();
    description.rowBytes = record->rowBytes();
    description.data = record->bits;
    description.bottomUp = true;
    // Rejects empty sizes and buffers shorter than rowBytes times height, so a reader of data
    // stays inside the pixels.
    if (description.width <= 0 || description.height <= 0 ||
        pixelBytes(*record.get()) < description.rowBytes * description.height)
        return std::nullopt;
    return description;
}

// Call after writing pixels through a description, so the image's stored checksum is invalidated.
void pixelsChanged(KpxHandle image) {
    ImageLock record(image, kKpxRead);
    if (record)
        KpxInvalidateChecksum(record.get());
}

TemporaryImage::~TemporaryImage() {
    if (handle_)
        KPXDeleteImage(handle_);
}

KpxHandle TemporaryImage::release() {
    const KpxHandle handle = handle_;
    handle_ = 0;
    return handle;
}

namespace {

bool needsCopy(KpxHandle source) {
    const int depth = source ? KPXbpp(source) : 0;
    // Depth 0 stands for no source; depths 1 and 24 are used as they are, and any other depth is
    // converted.
    return depth != 0 && depth != 1 && depth != 24;
}

} // namespace

WorkingSource::WorkingSource(KpxHandle source)
    : source_(source),
      copy_(needsCopy(source) ? KPXColorConvert(source, 24, 0, 1, 0, nullptr, nullptr) : 0) {
    // If the conversion failed, image_ stays empty, and createLike then returns 0.
    if (needsCopy(source) && !copy_.get())
        return;
    image_ = describe(handle());
}

KpxHandle createLike(const WorkingSource& source) {
    if (!source.image())
        return 0;
    const Image& image = *source.image();
    // A 1-bit source gives a 1-bit result; every other source works in 24 bits.
    const int depth = image.bitsPerChannel == 1 ? 1 : 24;
    const KpxHandle created = KPXCreateImage(image.width, image.height, depth);
    if (created && depth == 1) {
        ImageLock from(source.handle(), kKpxRead);
        ImageLock to(created, kKpxWrite);
        // A 1-bit image's palette has two entries, and they are copied so the result uses the same
        // two colours.
        if (from && to)
            std::memcpy(to->writableColors(), from->colors(), 2 * sizeof(RGBQUAD));
        to.unlock();
        from.unlock();
        KPXFillDIBColorTable(created);
    }
    return created;
}

kfm::ipl::Rect toRect(const RECT& rect) {
    // Differences of extreme values would not fit an int: such rectangles become empty.
    const std::int64_t width = std::int64_t{rect.right} - rect.left;
    const std::int64_t height = std::int64_t{rect.bottom} - rect.top;
    if (width > INT32_MAX || height > INT32_MAX)
        return {rect.left, rect.top, 0, 0};
    return {rect.left, rect.top, static_cast<int>(width), static_cast<int>(height)};
}

} // namespace kpx::ipl
