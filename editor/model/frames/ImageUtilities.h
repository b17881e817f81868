#pragma once
// Small file and image helpers over the image library that the frame model and the renderers
// share.

#include "Bitra5.h"

#include <array>
#include <optional>

// 0 for a null or empty path; otherwise 1 when the file can be opened for reading.
int FileExists(const char* path);

// A new 8-bit image with the grey palette (entry i = RGB(i, i, i)) filled with palette index
// `index`; 0 when the size is not valid, the index lies outside 0..255, or creation fails.
KpxHandle CreateSolidImage(int width, int height, int index);

// Draws source stretched into the rectangle (right and bottom exclusive) of target's pixels.
void DrawImageStretched(KpxHandle source, KpxHandle target, int left, int top, int right,
                        int bottom);
// Draws source at its own size with its upper left corner at (x, y) of target.
void DrawImageInRect(KpxHandle source, KpxHandle target, int x, int y);
// A 1-bit mask of an 8-bit image: bit 1 where the pixel's value reaches level; 0 for other
// depths. The caller deletes it.
KpxHandle CreateThresholdMask(KpxHandle image, int level);
// The largest red value among the palette entries 1..255 that pixels use: on the grey images of
// alpha and masks, the highest grey level present. 0 when none.
int GetHighestGreyLevel(KpxHandle image);

// The palette indices an 8-bit picture shows as transparent, when they alone decide it: the
// picture is not turned, has no explicit transparency image, and every entry of its
// transparency list names an index (every index false when it has no list). Its mask would mark
// exactly the pixels of these indices. None when the mask must be asked for.
std::optional<std::array<bool, 256>> TransparentIndicesOf(KpxHandle image);

// An image's size, depth, row bytes and pixels, read at once (all zero for an unknown handle);
// the pixels may be written, as those of KPXGetBits.
inline KpxPixelLayout PixelLayoutOf(KpxHandle image) {
    KpxPixelLayout layout;
    KPXGetPixelLayout(image, &layout, 1);
    return layout;
}

// The same for a caller that only reads the pixels, or the size alone: the image keeps its
// cached checksum.
inline KpxPixelLayout PixelLayoutToRead(KpxHandle image) {
    KpxPixelLayout layout;
    KPXGetPixelLayout(image, &layout, 0);
    return layout;
}

// Owns a library image and deletes it when it goes out of scope.
class ScopedImage {
public:
    explicit ScopedImage(KpxHandle image = 0) : image_(image) {}
    ScopedImage(ScopedImage&& other) noexcept : image_(other.release()) {}
    ScopedImage& operator=(ScopedImage&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    ScopedImage(const ScopedImage&) = delete;
    ScopedImage& operator=(const ScopedImage&) = delete;
    ~ScopedImage() { reset(0); }
    KpxHandle get() const { return image_; }
    KpxHandle release() {
        const KpxHandle image = image_;
        image_ = 0;
        return image;
    }
    void reset(KpxHandle image) {
        if (image_)
            KPXDeleteImage(image_);
        image_ = image;
    }

private:
    KpxHandle image_;
};
