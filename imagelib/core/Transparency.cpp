/*
 * Builds and caches 1-bit transparency masks for images from their lists of transparent entries,
 * and stores those lists. KPXSetImageTransparent stores a list, drawn from a per-thread cache of
 * recent lists, and drops any cached mask. KPXGetImageTransparentImage then has cacheMaskFromList
 * build the mask with KPXCreateMaskImageFrom, which marks colour and index entries pixel by pixel
 * and ORs in flood-filled regions. The result is made from the first present of the cached mask,
 * the explicit transparency image and, for a turned image, the rotated outline. Record locks are
 * released before calls that lock the same image again.
 */
#include "Transparency.h"

#include "FloodFill.h"
#include "ImageCreation.h"
#include "ImageLinks.h"
#include "ImageRotation.h"
#include "ImageTable.h"
#include "PixelAccess.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

namespace {

// The channel values within `spread` of `centre`, cut to 0..255.
struct ChannelRange {
    // For example, centre 250 with spread 10 gives 240..255, and centre 3 with spread 10 gives
    // 0..13.
    ChannelRange(int centre, int spread)
        : lo(std::max(0, centre - spread)), hi(std::min(255, centre + spread)) {}
    bool contains(int value) const { return value >= lo && value <= hi; }
    int lo;
    int hi;
};

// Marks the pixels of one colour or index entry in the mask (bits are only ever set).
void markEntry(const KpxImageRecord& image, KpxImageRecord& mask, const KpxTransparentEntry& e) {
    const int bpp = image.bitCount();
    const bool palette = bpp == 1 || bpp == 4 || bpp == 8;
    // Index entries are used only for 1-, 4- and 8-bit images, and colour entries only there and
    // at 24 bits; at any other depth the mask is left unchanged.
    if (e.mode == kKpxTransparentIndex && !palette)
        return;
    if (e.mode == kKpxTransparentColor && !palette && bpp != 24)
        return;
    // Palette images decide per colour-table entry once.
    std::array<bool, 256> hit{};
    if (palette) {
        for (std::uint32_t i = 0; i < image.colorCount() && i < hit.size(); ++i)
            hit[i] = e.mode == kKpxTransparentIndex ? static_cast<std::int32_t>(i) == e.blue
                                                    : kpx::withinTolerance(e, image.colors()[i]);
        // An index inside the pixel range but past the colour table, say 7 in a 4-bit image with 5
        // colours, still has to match pixels, so it is set outside the table loop.
        if (e.mode == kKpxTransparentIndex && e.blue >= 0 && e.blue < (1 << bpp))
            hit[static_cast<std::size_t>(e.blue)] = true;
    }
    for (std::int32_t y = 0; y < image.height(); ++y) {
        const std::uint8_t* in = kpx::pictureRow(image, y);
        std::uint8_t* out = kpx::pictureRow(mask, y);
        for (std::int32_t x = 0; x < image.width(); ++x) {
            bool on = false;
            if (palette) {
                // Palette pixels are looked up in hit, so the tolerance test runs once per table
                // entry instead of once per pixel.
                on = hit[static_cast<std::size_t>(kpx::indexAt(in, x, bpp))];
            } else {
                RGBQUAD c{};
                kpx::colorAt(image, in, x, &c);
                on = kpx::withinTolerance(e, c);
            }
            if (on)
                kpx::setMaskBit(out, x, true);
        }
    }
}

// OR-s the bytes of one 1-bit image into another of the same size.
void orMaskInto(KpxImageRecord& target, const KpxImageRecord& source) {
    // Only bytes holding pixels are touched: a width of 10 gives (10 + 7) / 8 = 2 bytes, and row
    // padding is left alone.
    const std::size_t used = (static_cast<std::size_t>(target.width()) + 7) / 8;
    for (std::int32_t y = 0; y < target.height(); ++y) {
        std::uint8_t* out = kpx::pictureRow(target, y);
        const std::uint8_t* in = kpx::pictureRow(source, y);
        for (std::size_t i = 0; i < used; ++i)
            out[i] |= in[i];
    }
}

// The count is compared first, so memcmp reads entries only when both lists have the same length;
// entries are compared byte by byte.
bool sameEntries(const KpxImageRecord& record, const KpxTransparentEntry* entries, int count) {
    return record.transparencyCount == count &&
           std::memcmp(record.transparency.data(), entries,
                       sizeof(KpxTransparentEntry) * static_cast<std::size_t>(count)) == 0;
}

} // namespace

KpxTransparencyList kpx::sharedTransparencyList(const KpxTransparentEntry* entries, int count) {
    // The last lists made: frames converted one after another often take turns between a few
    // lists (each frame's transparent index its own), which one kept list would make anew each
    // time. The oldest makes room for a new one.
    struct KeptList {
        KpxTransparencyList list;
        // An unused slot holds -1, which no positive count matches, so empty slots are never
        // returned.
        int count = -1;
    };
    constexpr std::size_t kKeptLists = 16;
    // Each thread has its own slots and its own replacement position, so threads never share them.
    thread_local std::array<KeptList, kKeptLists> kept;
    thread_local std::size_t oldest = 0;
    const auto bytes = sizeof(KpxTransparentEntry) * static_cast<std::size_t>(count);
    // Only the first count entries are compared; a match returns the kept list instead of making a
    // new one.
    for (const KeptList& k : kept)
        if (k.count == count && std::memcmp(k.list.data(), entries, bytes) == 0)
            return k.list;
    KpxTransparencyList made;
    std::copy_n(entries, count, made.writable().begin());
    // Slots are replaced in turn: after 16 new lists the first slot is reused, however recently it
    // was matched.
    kept[oldest] = {made, count};
    oldest = (oldest + 1) % kKeptLists;
    return made;
}

bool kpx::hasTransparency(const KpxImageRecord& record) {
    // Rotation is not counted here; KPXIsImageTransparent checks it separately.
    return record.transparencyCount > 0 || record.maskImage || record.explicitTransparency;
}

bool kpx::listedIndicesOnly(const KpxImageRecord& record, std::array<bool, 256>* indices) {
    const int bpp = record.bitCount();
    // A cached mask or an explicit image may mark pixels the list does not, so only a bare list on
    // a palette image qualifies.
    if (record.transparencyCount <= 0 || record.maskImage || record.explicitTransparency ||
        (bpp != 1 && bpp != 4 && bpp != 8))
        return false;
    const auto count = std::min(record.transparencyCount, kKpxMaxTransparentEntries);
    const auto entries = std::span(record.transparency).first(static_cast<std::size_t>(count));
    if (!std::all_of(entries.begin(), entries.end(),
                     [](const KpxTransparentEntry& e) { return e.mode == kKpxTransparentIndex; }))
        return false;
    // With no array, the caller only learns whether every entry is an index entry.
    if (!indices)
        return true;
    // A pixel's index is below 1 << bpp: entries outside 0..255 mark none (see markEntry).
    indices->fill(false);
    for (const KpxTransparentEntry& e : entries)
        if (e.blue >= 0 && e.blue < static_cast<std::int32_t>(indices->size()))
            (*indices)[static_cast<std::size_t>(e.blue)] = true;
    return true;
}

void kpx::cacheMaskFromList(KpxHandle image) {
    std::array<KpxTransparentEntry, kKpxMaxTransparentEntries> entries{};
    int count = 0;
    {
        // The read lock is held only while the list is copied, because KPXCreateMaskImageFrom
        // locks the image itself.
        kpx::ImageLock record(image, kKpxRead);
        if (!record || record->transparencyCount <= 0 || record->maskImage)
            return;
        std::copy_n(record->transparency.begin(), entries.size(), entries.begin());
        count = record->transparencyCount;
    }
    KpxHandle mask = KPXCreateMaskImageFrom(image, entries.data(), count);
    if (!mask)
        return;
    {
        kpx::ImageLock record(image, kKpxWrite);
        // The mask was built without a lock, so another caller may have stored one in the
        // meantime; that mask is kept and the new one is deleted below. Setting mask to 0 gives
        // ownership to the record.
        if (record && !record->maskImage) {
            record->maskImage = mask;
            mask = 0;
        }
    }
    if (mask)
        KPXDeleteImage(mask);
}

int KPXSetImageTransparent(KpxHandle image, const KpxTransparentEntry* entries, int count) {
    if (!image)
        return 0;
    kpx::ImageLock record(image, kKpxWrite);
    if (!record)
        return 0;
    count = std::min(count, kKpxMaxTransparentEntries);
    // A null entries pointer clears the list whatever count is, and clearing reports success.
    if (count == 0 || !entries) {
        kpx::deleteLinkedImage(record->maskImage);
        record->transparency.clear();
        record->transparencyCount = 0;
        return 1;
    }
    if (count < 0)
        return 0;
    // The cached mask was built from the old list, so it is dropped even when the list is
    // unchanged; the next KPXGetImageTransparentImage rebuilds it.
    kpx::deleteLinkedImage(record->maskImage);
    // An unchanged list keeps its stored copy instead of going through the shared cache.
    if (!sameEntries(*record.get(), entries, count)) {
        record->transparency = kpx::sharedTransparencyList(entries, count);
        record->transparencyCount = count;
    }
    return 1;
}

KpxTransparentEntry* KPXGetImageTransparentData(KpxHandle image, int* count) {
    if (count)
        *count = 0;
    kpx::ImageLock record(image, kKpxRead);
    if (!record || record->transparencyCount <= 0)
        return nullptr;
    if (count)
        *count = record->transparencyCount;
    // The pointer refers to the record's stored list, and nothing is copied for the caller.
    return const_cast<KpxTransparentEntry*>(record->transparency.data());
}

int KPXIsImageTransparent(KpxHandle image) {
    kpx::ImageLock record(image, kKpxRead);
    if (!record)
        return 0;
    // A rotated image counts as transparent because its rotated copy leaves its corners uncovered.
    return kpx::hasTransparency(*record.get()) || record->rotateAngle != 0 ? 1 : 0;
}

KpxHandle KPXCreateMaskImageFrom(KpxHandle image, const KpxTransparentEntry* entries, int count) {
    if (!image || !entries || count <= 0)
        return 0;
    count = std::min(count, kKpxMaxTransparentEntries);
    std::vector<KpxTransparentEntry> regions;
    KpxHandle mask = 0;
    {
        kpx::ImageLock source(image, kKpxRead);
        if (!kpx::hasPixels(source.get()))
            return 0;
        mask = KPXCreateImage(source->width(), source->height(), 1);
        kpx::ImageLock target(mask, kKpxWrite);
        if (!kpx::hasPixels(target.get())) {
            target.unlock();
            KPXDeleteImage(mask);
            return 0;
        }
        // Colour and index entries are marked while the source is locked; region entries are only
        // collected, and entries of any other mode are ignored.
        for (int i = 0; i < count; ++i) {
            if (entries[i].mode == kKpxTransparentRegion)
                regions.push_back(entries[i]);
            else if (entries[i].mode == kKpxTransparentColor ||
                     entries[i].mode == kKpxTransparentIndex)
                markEntry(*source.get(), *target.get(), entries[i]);
        }
        // The mask takes the source's angle, so KPXGetImageTransparentImage later rotates it as a
        // mask.
        target->rotateAngle = source->rotateAngle;
    }
    // Regions are filled after the source's lock is given up, since the fill takes its own.
    for (const KpxTransparentEntry& region : regions) {
        const KpxHandle filled = KPXFloodFillMask(image, &region);
        if (!filled)
            continue;
        {
            kpx::ImageLock target(mask, kKpxWrite);
            kpx::ImageLock part(filled, kKpxRead);
            // A fill result of a different size is skipped, so orMaskInto never reads past a row
            // of it.
            if (target && part && part->width() == target->width() &&
                part->height() == target->height())
                orMaskInto(*target.get(), *part.get());
        }
        // Each fill result is deleted whether or not it was merged; the returned mask belongs to
        // the caller.
        KPXDeleteImage(filled);
    }
    return mask;
}

KpxHandle KPXGetImageTransparentImage(KpxHandle image) {
    if (!image)
        return 0;
    // If the image has no mask yet, one is built from the list and stored first, so the handle
    // read below matches the current list.
    kpx::cacheMaskFromList(image);
    std::int32_t mask = 0;
    std::int32_t explicitImage = 0;
    std::int32_t angle = 0;
    {
        kpx::ImageLock record(image, kKpxRead);
        if (!record)
            return 0;
        mask = record->maskImage;
        explicitImage = record->explicitTransparency;
        angle = record->rotateAngle;
    }
    // Without rotation, the cached mask takes precedence over the explicit image, and the third
    // slot is empty.
    if (angle == 0)
        return KPXCreateMaskCombine(static_cast<KpxHandle>(mask),
                                    static_cast<KpxHandle>(explicitImage), 0);
    // A turned image is composed as its rotated copy: its masks are rotated alike (their uncovered
    // corners transparent), and without any it is the outline of the rotated copy, which is built
    // here when it is missing. A cached mask carries the image's angle too, so it is rotated as a
    // mask rather than asked for a rotated copy of its own.
    KPXGetImageRotateImage(image);
    const auto rotated = [angle](std::int32_t handle) {
        return handle ? kpx::rotatedMaskOf(static_cast<KpxHandle>(handle), angle) : KpxHandle{0};
    };
    // The rotated outline comes last, so it is used only when the image has neither a mask nor an
    // explicit image.
    return KPXCreateMaskCombine(rotated(mask), rotated(explicitImage),
                                KPXGetImageRotateImageMask(image, angle));
}

KpxHandle KPXCreateMaskCombine(KpxHandle a, KpxHandle b, KpxHandle c) {
    // Only the first non-zero handle in the order a, b, c is used: a = 0 and b = 5 give an image
    // made from 5, and c is ignored.
    const KpxHandle first = a ? a : (b ? b : c);
    return first ? KPXCreateImageFrom(first, 1) : 0;
}

KpxHandle KPXCreateTranspCombine(KpxHandle a, KpxHandle b, KpxHandle c) {
    return KPXCreateMaskCombine(a, b, c);
}

KpxHandle KPXCreateMaskCombineEx(KpxHandle a, KpxHandle b) {
    if (!a || !b)
        return 0;
    kpx::ImageLock ra(a, kKpxRead);
    kpx::ImageLock rb(b, kKpxRead);
    // Both inputs must be non-empty 1-bit images of equal size, so the byte-wise OR lines up row
    // for row.
    if (!kpx::hasPixels(ra.get()) || !kpx::hasPixels(rb.get()) || ra->bitCount() != 1 ||
        rb->bitCount() != 1 || ra->width() != rb->width() || ra->height() != rb->height())
        return 0;
    const KpxHandle result = KPXCreateImage(ra->width(), ra->height(), 1);
    kpx::ImageLock target(result, kKpxWrite);
    if (!kpx::hasPixels(target.get())) {
        target.unlock();
        KPXDeleteImage(result);
        return 0;
    }
    // A pixel set in either input is set in the result.
    orMaskInto(*target.get(), *ra.get());
    orMaskInto(*target.get(), *rb.get());
    return result;
}

int KPXMaskFillByColor(KpxHandle image, KpxHandle mask, COLORREF colour, COLORREF tolerance,
                       int set) {
    // One handle would need both a read lock and a write lock on the same record, so it is
    // refused.
    if (!image || !mask || image == mask)
        return 0;
    kpx::ImageLock source(image, kKpxRead);
    kpx::ImageLock target(mask, kKpxWrite);
    if (!kpx::hasPixels(source.get()) || !kpx::hasPixels(target.get()) || target->bitCount() != 1 ||
        target->width() != source->width() || target->height() != source->height())
        return 0;
    // Each tolerance channel is the spread for the matching colour channel: red 200 with tolerance
    // red 10 accepts red 190..210.
    const ChannelRange red(GetRValue(colour), GetRValue(tolerance));
    const ChannelRange green(GetGValue(colour), GetGValue(tolerance));
    const ChannelRange blue(GetBValue(colour), GetBValue(tolerance));
    const auto inRange = [&](const RGBQUAD& c) {
        return red.contains(c.rgbRed) && green.contains(c.rgbGreen) && blue.contains(c.rgbBlue);
    };
    const int bpp = source->bitCount();
    const bool palette = bpp == 1 || bpp == 4 || bpp == 8;
    // Other depths leave the mask unmarked but still report success.
    if (!palette && bpp != 24)
        return 1;
    std::array<bool, 256> hit{};
    // Pixel indices past the colour table stay false and never match.
    for (std::uint32_t i = 0; palette && i < source->colorCount() && i < hit.size(); ++i)
        hit[i] = inRange(source->colors()[i]);
    for (std::int32_t y = 0; y < source->height(); ++y) {
        const std::uint8_t* in = kpx::pictureRow(*source.get(), y);
        std::uint8_t* out = kpx::pictureRow(*target.get(), y);
        for (std::int32_t x = 0; x < source->width(); ++x) {
            RGBQUAD c{};
            const bool on = palette ? hit[static_cast<std::size_t>(kpx::indexAt(in, x, bpp))]
                                    : (kpx::colorAt(*source.get(), in, x, &c), inRange(c));
            if (on)
                kpx::setMaskBit(out, x, set != 0);
        }
    }
    return 1;
}
