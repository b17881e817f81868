#pragma once
// Image handles, image records and the per-image permission word.
//
// One recursive lock (the image-table lock) guards the handle table, the record list and every
// record's links, reference count and permission word. Image functions reach a record only
// through KpxLockImage / KpxUnlockImage.

#include "Bitra5Testing.h"
#include "ImageRecord.h"

#include <optional>

// The highest handle given out; every handle 1..kKpxHighestHandle is found through its slot of
// the handle table.
constexpr int kKpxHighestHandle = kKpxMostImages;

namespace kpx {

// Bytes of pixel memory the record's header describes (biSizeImage), never more than the bitmap
// really holds: a caller may have changed the header through KPXGetBitmapInfoHeader.
std::size_t pixelBytes(const KpxImageRecord& record);
// True when the record has pixels and every row its header describes lies inside them.
bool hasWholePixels(const KpxImageRecord* record);

// True when the record's image has one reference only (read under the table lock).
bool hasSingleReference(const KpxImageRecord& record);

// A number that changes whenever a frame link is written or an image that belongs to a chain is
// freed: a position found in a chain still holds while the number stays the same. Never 0.
std::uint64_t chainLinksVersion();
void noteChainLinksChanged();

// The record's checksum: the stored one, or one computed now and stored. Another thread may
// clear the stored value at any time (KpxInvalidateChecksum), so callers compare the value
// returned here rather than reading the record again. A record without pixels keeps its stored
// value.
std::uint32_t currentChecksum(KpxImageRecord* record);

// A new image that has the bitmap, its BITMAPINFO block and pixels from the start, made under
// one hold of the table lock; 0 when no handle is free or memory is short (the caller still owns
// the bitmap then). With heldForWriting the image comes with its word taken for writing by the
// caller (*heldForWriting is its record, for an ImageLock to adopt).
// With shared colours, info holds the header only and the record's colour table is the shared
// one (see KpxImageRecord::sharedColors); infoSize is that of the whole block all the same.
KpxHandle newImageWithBitmap(HBITMAP bitmap, KpxInfoBlock info, std::int32_t infoSize,
                             std::uint8_t* bits, KpxImageRecord** heldForWriting = nullptr,
                             KpxSharedColors sharedColors = {});

// What the plain accessors read of an image: its size, depth, row bytes, pixel memory and
// BITMAPINFO block.
struct ImageFacts {
    HBITMAP bitmap = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitCount = 0;
    std::uint32_t rowBytes = 0;
    std::uint32_t sizeImage = 0;
    std::uint8_t* bits = nullptr;
    BITMAPINFO* info = nullptr; // for writing only
};
// What a caller of imageFacts does with the image: reads the facts; may write the pixels it is
// given (the stored checksum goes); or may write the pixels and the BITMAPINFO block (the record
// takes a colour table of its own as well).
enum class FactsUse { Read, WritePixels, WriteInfo };
// The facts of an image read as a reader under its word reads them, in one hold of the table
// lock when no writer holds the word (a reader's hold would change nothing another thread can
// see); else it waits for the word as KpxLockImage does. WriteInfo on an image that shares its
// colour table waits for its readers as well, as a writer. None for an unknown handle.
std::optional<ImageFacts> imageFacts(std::int32_t id, FactsUse use = FactsUse::Read);

// Holds a permission word for its lifetime: the usual lock, work, unlock of image functions.
class ImageLock {
public:
    ImageLock(std::int32_t id, std::int32_t mode) : record_(KpxLockImage(id, mode)) {}
    // Takes over a word the caller already holds (see newImageWithBitmap).
    struct Adopt {};
    ImageLock(Adopt, KpxImageRecord* held) : record_(held) {}
    ~ImageLock() {
        if (record_)
            KpxUnlockImage(record_, 0);
    }
    ImageLock(const ImageLock&) = delete;
    ImageLock& operator=(const ImageLock&) = delete;

    KpxImageRecord* get() const { return record_; }
    KpxImageRecord* operator->() const { return record_; }
    explicit operator bool() const { return record_ != nullptr; }
    // Gives up the word before the end of the scope.
    void unlock() {
        if (record_)
            KpxUnlockImage(record_, 0);
        record_ = nullptr;
    }

private:
    KpxImageRecord* record_;
};

// A second image beside one already locked: when both handles name the same image its record
// is shared (locking it again would wait on its own word), else the second image gets its own
// lock.
class SecondImageLock {
public:
    SecondImageLock(const ImageLock& first, std::int32_t firstId, std::int32_t secondId,
                    std::int32_t mode)
        : own_(secondId == firstId ? 0 : secondId, mode),
          record_(secondId == firstId ? first.get() : own_.get()) {}

    KpxImageRecord* get() const { return record_; }
    KpxImageRecord* operator->() const { return record_; }
    explicit operator bool() const { return record_ != nullptr; }

private:
    ImageLock own_;
    KpxImageRecord* record_;
};
} // namespace kpx
