#pragma once
// Creating images in every depth, copies and references, accessors, comparison and deletion.

#include "Bitra5.h"
#include "Bitra5Testing.h"
#include "ImageRecord.h"

#include "gdi/DibSection.h"

#include <cstdint>
#include <utility>

// The special depth that asks for a 16-bit 5-6-5 image with bit-field masks.
constexpr int kKpxDepth565 = 16000;

namespace kpx {
// Whether width x height can be an image of the library: sizes are signed 16-bit values.
constexpr bool isImageSize(std::int64_t width, std::int64_t height) {
    return width >= 1 && height >= 1 && width <= INT16_MAX && height <= INT16_MAX;
}
// The depth to ask KPXCreateImage for so that a new image keeps the source's pixel layout.
int creationDepth(const KpxImageRecord& source);
// A new image of the given size with the source's depth and colour table (pushed into the DIB
// section). 0 when the size is no image size or the creation fails. The source stays locked by
// the caller.
KpxHandle createImageLike(const KpxImageRecord& source, std::int64_t width, std::int64_t height);
// What a loader's new image holds before the loader writes it: zeros, or whatever the memory
// held, for a loader that writes every byte of every row before it hands the image out.
enum class NewPixels { Zeroed, Unwritten };
// How a loader's new image starts: its pixels, and its section's colour table, a zeroed one of
// its own or a table it shares with other sections until its colours differ.
struct NewImageStart {
    NewPixels pixels = NewPixels::Zeroed;
    kfm::gdi::SharedColors colors;
};
// KPXCreateImageFast(width, height, depth, 0) for a loader: the image comes held for writing by
// the caller, *held its record (for an ImageLock to adopt), so that it is filled under the
// same hold it was made with. 0 when the creation fails.
KpxHandle createImageHeld(int width, int height, int depth, KpxImageRecord** held,
                          const NewImageStart& start = {});
// Pushes the record's colour table into its DIB section (KPXFillDIBColorTable for a record the
// caller holds for writing).
void fillDibColorTable(const KpxImageRecord& record);

// Deletes an image (drops one reference) at the end of a scope unless it is released first.
class ScopedImage {
public:
    explicit ScopedImage(KpxHandle image = 0) : image_(image) {}
    ~ScopedImage() {
        if (image_)
            KPXDeleteImage(image_);
    }
    ScopedImage(const ScopedImage&) = delete;
    ScopedImage& operator=(const ScopedImage&) = delete;
    ScopedImage(ScopedImage&& other) noexcept : image_(other.release()) {}
    ScopedImage& operator=(ScopedImage&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    KpxHandle get() const { return image_; }
    explicit operator bool() const { return image_ != 0; }
    KpxHandle release() { return std::exchange(image_, KpxHandle{0}); }
    void reset(KpxHandle image = 0) {
        if (image_ && image_ != image)
            KPXDeleteImage(image_);
        image_ = image;
    }

private:
    KpxHandle image_;
};
} // namespace kpx
