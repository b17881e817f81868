#include "ImageTable.h"

#include "debug/DebugOutput.h"
#include "gdi/DibSection.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <utility>

namespace {

constexpr int kLockWaitSteps = 300;
constexpr auto kLockWaitStep = std::chrono::milliseconds(10);
// A slot for every handle, 0 included (it stays empty).
constexpr std::int32_t kSlotCount = kKpxHighestHandle + 1;

// The slots come zeroed from calloc, which takes a block this large straight from the system as
// zero pages and leaves them untouched: a process makes resident only the pages of the slots its
// handles reach, not all 256 KB of them at start-up.
struct FreeSlots {
    void operator()(KpxImageRecord** slots) const { std::free(slots); }
};
using SlotArray = std::unique_ptr<KpxImageRecord*[], FreeSlots>;

SlotArray zeroedSlots() {
    SlotArray slots(
        static_cast<KpxImageRecord**>(std::calloc(kSlotCount, sizeof(KpxImageRecord*))));
    if (!slots)
        throw std::bad_alloc();
    return slots;
}

// Which slots hold a record: a bit per slot, and a bit per word of those that is set while the
// word's slots are all taken, so that the first free slot from any point is found in a few
// words however many slots are taken.
class TakenSlots {
public:
    void set(std::int32_t slot, bool taken) {
        const auto word = static_cast<std::size_t>(slot) / 64;
        const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
        slots_[word] = taken ? slots_[word] | bit : slots_[word] & ~bit;
        const std::uint64_t wordBit = std::uint64_t{1} << (word % 64);
        fullWords_[word / 64] = slots_[word] == ~std::uint64_t{0}
                                    ? fullWords_[word / 64] | wordBit
                                    : fullWords_[word / 64] & ~wordBit;
    }
    void clear() {
        slots_.fill(0);
        fullWords_.fill(0);
    }
    // The first free slot at or after `from` (kSlotCount when there is none); `steps` counts the
    // words looked at.
    std::int32_t firstFreeFrom(std::int32_t from, unsigned long long& steps) const {
        const auto first = static_cast<std::size_t>(from) / 64;
        ++steps;
        if (const std::uint64_t free = ~slots_[first] & (~std::uint64_t{0} << (from % 64)))
            return slotOf(first, free);
        // The first word after `first` that is not full.
        for (std::size_t word = first + 1; word < slots_.size(); word = (word / 64 + 1) * 64) {
            ++steps;
            const std::uint64_t notFull =
                ~fullWords_[word / 64] & (~std::uint64_t{0} << (word % 64));
            if (notFull) {
                const std::size_t found =
                    word / 64 * 64 + static_cast<std::size_t>(std::countr_zero(notFull));
                ++steps;
                return slotOf(found, ~slots_[found]);
            }
        }
        return kSlotCount;
    }

private:
    static std::int32_t slotOf(std::size_t word, std::uint64_t freeBits) {
        return static_cast<std::int32_t>(word * 64 +
                                         static_cast<std::size_t>(std::countr_zero(freeBits)));
    }

    std::array<std::uint64_t, kSlotCount / 64> slots_{};
    std::array<std::uint64_t, kSlotCount / 64 / 64> fullWords_{};
};

struct ImageTable {
    std::recursive_mutex mutex;
    SlotArray slots = zeroedSlots();
    TakenSlots taken;
    // One past the highest slot ever stored: the slots from here on are still zero.
    std::int32_t slotsWrittenEnd = 0;
    std::int32_t lowestFreeHint = 0; // 0 = search from 1
    KpxImageRecord* head = nullptr;
    KpxImageRecord* tail = nullptr;
    int liveCount = 0;
    // Words of the taken slots looked at by the searches for a free handle.
    unsigned long long steps = 0;
};

ImageTable& table() {
    // Never destroyed: the library's unload still frees every image through it.
    static ImageTable* instance = new ImageTable;
    return *instance;
}

bool inTableRange(std::int32_t id) {
    return id >= 1 && id <= kKpxHighestHandle;
}

// Every record's id lies in 1..kKpxHighestHandle and its slot holds it.
KpxImageRecord* findLocked(std::int32_t id) {
    return inTableRange(id) ? table().slots[id] : nullptr;
}

void unlinkLocked(KpxImageRecord* record) {
    ImageTable& t = table();
    if (record->previous)
        record->previous->next = record->next;
    else
        t.head = record->next;
    if (record->next)
        record->next->previous = record->previous;
    else
        t.tail = record->previous;
    record->previous = record->next = nullptr;
}

// Frees what the record owns except its linked images; the caller unlinks the record.
void freeRecordContents(KpxImageRecord* record, bool deleteBitmap) {
    if (deleteBitmap && record->bitmap)
        DeleteBitmap(record->bitmap);
    record->bitmap = nullptr;
    record->bits = nullptr;
    record->info.reset();
    record->sharedColors.reset();
    record->name.reset();
    record->comment.reset();
    record->animationComment.reset();
    record->textObject.reset();
    record->controlObject.reset();
    record->vectorObject.reset();
    record->npImageObject.reset();
}

// Carries out the deletes asked for while the record was held; the caller holds the table lock
// and has just freed the word. The record may be freed by this.
void releaseDeferredDeletes(KpxImageRecord* record) {
    const std::int32_t pending = std::exchange(record->pendingDeletes, 0);
    const std::int32_t id = record->id;
    for (std::int32_t i = 0; i < pending; ++i)
        if (KpxReleaseImage(id, 1) == 0)
            break;
}

std::atomic<std::uint64_t>& linksVersion() {
    static std::atomic<std::uint64_t> version{1};
    return version;
}

// Whether freeing the record may change what a walk along some chain finds.
bool belongsToChain(const KpxImageRecord& record) {
    return record.nextFrame || record.firstFrame || record.frameOfAnimation;
}

} // namespace

std::uint64_t kpx::chainLinksVersion() {
    return linksVersion().load(std::memory_order_acquire);
}

void kpx::noteChainLinksChanged() {
    linksVersion().fetch_add(1, std::memory_order_acq_rel);
}

void KpxImageRecord::takeOwnColors() {
    KpxInfoBlock whole(new std::uint8_t[static_cast<std::size_t>(infoSize)]());
    copyInfoTo(whole.get());
    info = std::move(whole);
    sharedColors.reset();
}

void KpxImageRecord::copyInfoTo(std::uint8_t* out) const {
    const auto bytes = static_cast<std::size_t>(std::max(infoSize, 0));
    if (!sharedColors) {
        std::memcpy(out, info.get(), bytes);
        return;
    }
    // The header, then the shared table's entries; the block's entries past the table's are 0.
    const std::size_t headerBytes = std::min(bytes, sizeof(BITMAPINFOHEADER));
    std::memcpy(out, info.get(), headerBytes);
    const std::size_t tableBytes =
        std::min<std::size_t>(bytes - headerBytes, std::size_t{colorCount()} * sizeof(RGBQUAD));
    std::memcpy(out + headerBytes, sharedColors.get(), tableBytes);
    std::memset(out + headerBytes + tableBytes, 0, bytes - headerBytes - tableBytes);
}

std::uint32_t KpxImageRecord::rowBytes() const {
    return info ? kfm::gdi::dibRowBytes(width(), bitCount()) : 0;
}

std::size_t kpx::pixelBytes(const KpxImageRecord& record) {
    if (!record.info || !record.bits || !record.bitmap)
        return 0;
    return std::min<std::size_t>(record.header().biSizeImage, record.bitmap->pixelBytes);
}

bool kpx::hasWholePixels(const KpxImageRecord* record) {
    if (!record || record->width() <= 0 || record->height() <= 0)
        return false;
    const std::uint64_t needed = static_cast<std::uint64_t>(record->rowBytes()) *
                                 static_cast<std::uint64_t>(record->height());
    return needed <= pixelBytes(*record);
}

void KpxInitImageTable() {
    ImageTable& t = table();
    std::lock_guard lock(t.mutex);
    std::fill_n(t.slots.get(), t.slotsWrittenEnd, nullptr);
    t.taken.clear();
    t.lowestFreeHint = 0;
}

namespace {

// The steps below run with the table lock held, so that one lock covers a whole creation or
// release.
void storeSlotLocked(KpxImageRecord* record) {
    ImageTable& t = table();
    if (!record || record->id < 0 || record->id > kKpxHighestHandle)
        return;
    t.slots[record->id] = record;
    t.taken.set(record->id, true);
    t.slotsWrittenEnd = std::max(t.slotsWrittenEnd, record->id + 1);
    t.lowestFreeHint = record->id;
}

void freeSlotLocked(std::int32_t id) {
    ImageTable& t = table();
    if (!inTableRange(id))
        return;
    t.slots[id] = nullptr;
    t.taken.set(id, false);
    if (t.lowestFreeHint == 0 || t.lowestFreeHint > id)
        t.lowestFreeHint = id;
}

int findFreeHandleLocked(std::int32_t* id, KpxImageRecord** previous, KpxImageRecord** next) {
    ImageTable& t = table();
    // Every slot below the hint is taken: the first free slot from it is the lowest free handle.
    const std::int32_t candidate =
        t.taken.firstFreeFrom(t.lowestFreeHint == 0 ? 1 : t.lowestFreeHint, t.steps);
    if (candidate > kKpxHighestHandle)
        return 0;
    KpxImageRecord* before = candidate > 1 ? t.slots[candidate - 1] : nullptr;
    *id = candidate;
    *previous = before;
    *next = before ? before->next : t.head;
    return 1;
}

// A new record under a free handle, linked into the list and the table; null when no handle is
// free or memory is short.
KpxImageRecord* newRecordLocked() {
    ImageTable& t = table();
    std::int32_t id = 0;
    KpxImageRecord* previous = nullptr;
    KpxImageRecord* next = nullptr;
    if (!findFreeHandleLocked(&id, &previous, &next))
        return nullptr;
    auto* record = new (std::nothrow) KpxImageRecord;
    if (!record)
        return nullptr;
    record->id = id;
    record->previous = previous;
    record->next = next;
    if (previous)
        previous->next = record;
    else
        t.head = record;
    if (next)
        next->previous = record;
    else
        t.tail = record;
    storeSlotLocked(record);
    ++t.liveCount;
    return record;
}

} // namespace

void KpxStoreImageSlot(KpxImageRecord* record) {
    std::lock_guard lock(table().mutex);
    storeSlotLocked(record);
}

void KpxFreeImageSlot(std::int32_t id) {
    std::lock_guard lock(table().mutex);
    freeSlotLocked(id);
}

int KpxFindFreeHandle(std::int32_t* id, KpxImageRecord** previous, KpxImageRecord** next) {
    std::lock_guard lock(table().mutex);
    return findFreeHandleLocked(id, previous, next);
}

KpxHandle KpxNewImageHandle() {
    std::lock_guard lock(table().mutex);
    const KpxImageRecord* record = newRecordLocked();
    return record ? static_cast<KpxHandle>(record->id) : 0;
}

KpxHandle kpx::newImageWithBitmap(HBITMAP bitmap, KpxInfoBlock info, std::int32_t infoSize,
                                  std::uint8_t* bits, KpxImageRecord** heldForWriting,
                                  KpxSharedColors sharedColors) {
    std::lock_guard lock(table().mutex);
    KpxImageRecord* record = newRecordLocked();
    if (!record)
        return 0;
    record->bitmap = bitmap;
    record->infoSize = infoSize;
    record->info = std::move(info);
    record->sharedColors = std::move(sharedColors);
    record->bits = bits;
    if (heldForWriting) {
        record->permission = kKpxWrite;
        record->holders = 1;
        *heldForWriting = record;
    }
    return static_cast<KpxHandle>(record->id);
}

KpxImageRecord* KpxFindImage(std::int32_t id) {
    std::lock_guard lock(table().mutex);
    return findLocked(id);
}

namespace {

kpx::ImageFacts factsOf(KpxImageRecord& record, kpx::FactsUse use) {
    if (use != kpx::FactsUse::Read)
        record.checksum.store(0, std::memory_order_relaxed);
    kpx::ImageFacts facts;
    facts.bitmap = record.bitmap;
    facts.bits = record.bits;
    if (!record.info)
        return facts;
    facts.width = record.width();
    facts.height = record.height();
    facts.bitCount = record.bitCount();
    facts.rowBytes = record.rowBytes();
    facts.sizeImage = record.header().biSizeImage;
    // The caller may write the colour table: the record takes a table of its own.
    if (use == kpx::FactsUse::WriteInfo)
        facts.info = record.bitmapInfo();
    return facts;
}

} // namespace

std::optional<kpx::ImageFacts> kpx::imageFacts(std::int32_t id, FactsUse use) {
    {
        std::lock_guard lock(table().mutex);
        KpxImageRecord* record = findLocked(id);
        if (!record)
            return std::nullopt;
        // A record that takes a table of its own changes its block under readers' feet: that
        // waits for the image as a writer does.
        const bool changesBlock = use == FactsUse::WriteInfo && record->sharedColors;
        if (record->permission == kKpxFree || (record->permission == kKpxRead && !changesBlock))
            return factsOf(*record, use);
    }
    const ImageLock record(id, use == FactsUse::WriteInfo ? kKpxWrite : kKpxRead);
    if (!record)
        return std::nullopt;
    return factsOf(*record.get(), use);
}

KpxImageRecord* KpxLockImage(std::int32_t id, std::int32_t mode) {
    ImageTable& t = table();
    for (int waited = 0;; ++waited) {
        {
            std::lock_guard lock(t.mutex);
            KpxImageRecord* record = findLocked(id);
            if (!record)
                return nullptr;
            const bool sharedRead = record->permission == kKpxRead && mode == kKpxRead;
            if (record->permission == kKpxFree || sharedRead || waited >= kLockWaitSteps) {
                // After the wait the image is taken anyway (a stuck holder's later unlock then
                // clears the new owner's word).
                if (sharedRead) {
                    ++record->holders;
                } else {
                    record->permission = mode;
                    record->holders = 1;
                }
                if (mode == kKpxWrite)
                    record->checksum.store(0, std::memory_order_relaxed);
                return record;
            }
        }
        std::this_thread::sleep_for(kLockWaitStep);
    }
}

void KpxUnlockImage(KpxImageRecord* record, std::int32_t value) {
    if (!record)
        return;
    std::lock_guard lock(table().mutex);
    if (value != 0) {
        if (record->permission != 0)
            kfm::debug::printf("KPX32: PERMISSION!!! ->>> IOSetPermission, old no NULL\n");
        record->permission = value;
        record->holders = 1;
        return;
    }
    if (record->holders > 1) {
        --record->holders;
        return;
    }
    record->permission = kKpxFree;
    record->holders = 0;
    releaseDeferredDeletes(record);
}

std::int32_t KpxGetImagePermission(std::int32_t id, std::int32_t clear) {
    std::lock_guard lock(table().mutex);
    KpxImageRecord* record = findLocked(id);
    if (!record)
        return 0;
    const std::int32_t word = record->permission;
    if (clear) {
        record->permission = 0;
        record->holders = 0;
    }
    return word;
}

KpxImageRecord* KpxLockFirstFrame(KpxImageRecord* record, std::int32_t mode) {
    if (!record)
        return nullptr;
    std::int32_t first = 0;
    {
        std::lock_guard lock(table().mutex);
        first = record->firstFrame;
    }
    return KpxLockImage(first, mode);
}

std::int32_t KpxAddImageReference(KpxImageRecord* record) {
    if (!record)
        return 0;
    std::lock_guard lock(table().mutex);
    return ++record->referenceCount;
}

namespace {

// Drops one reference of the image as KpxReleaseImage does, except that the next frame of an
// image this frees is returned for the caller to release (0 for none). `remaining` is the count
// left (0 when the image was freed or refused).
std::int32_t releaseFrameLocked(std::int32_t id, std::int32_t deleteBitmap,
                                std::int32_t& remaining) {
    ImageTable& t = table();
    remaining = 0;
    KpxImageRecord* record = findLocked(id);
    if (!record)
        return 0;
    if (record->permission != 0) {
        kfm::debug::printf("KPX32: PERMISSION!!! ->>> IODelete\n");
        return 0;
    }
    const std::int32_t nextFrame = record->nextFrame;
    const std::int32_t mask = record->maskImage;
    const std::int32_t explicitImage = record->explicitTransparency;
    const std::int32_t derived = record->derivedImage;
    --record->referenceCount;

    if (record->referenceCount > 0) {
        // The image lives on, and so do the images linked to it. Only the explicit transparency
        // image gives back the reference that a new reference of this image took on it
        // (KPXCreateImageFrom); the next frame, mask and derived image hold no extra reference,
        // and dropping one would free frames and masks the living image still names.
        if (explicitImage && KpxReleaseImage(explicitImage, 1) == 0)
            record->explicitTransparency = 0;
        remaining = record->referenceCount;
        return 0;
    }

    const std::int32_t savedBackground = record->savedBackground;
    if (belongsToChain(*record))
        kpx::noteChainLinksChanged();
    freeRecordContents(record, deleteBitmap != 0);
    if (savedBackground)
        KpxReleaseImage(savedBackground, 1);
    freeSlotLocked(record->id);
    unlinkLocked(record);
    delete record;
    --t.liveCount;

    if (mask)
        KpxReleaseImage(mask, 1);
    if (explicitImage)
        KpxReleaseImage(explicitImage, 1);
    if (derived)
        KpxReleaseImage(derived, 1);
    return nextFrame;
}

} // namespace

std::int32_t KpxReleaseImage(std::int32_t id, std::int32_t deleteBitmap) {
    std::lock_guard lock(table().mutex);
    std::int32_t remaining = 0;
    std::int32_t nextFrame = releaseFrameLocked(id, deleteBitmap, remaining);
    // The frames of a freed chain one after another: a call deeper for each frame would run a
    // thread of a long chain out of stack.
    for (std::int32_t ignored = 0; nextFrame != 0;)
        nextFrame = releaseFrameLocked(nextFrame, 1, ignored);
    return remaining;
}

int KpxDeleteImageReference(std::int32_t id) {
    std::lock_guard lock(table().mutex);
    KpxImageRecord* record = findLocked(id);
    if (!record)
        return 0;
    if (record->permission != kKpxFree)
        ++record->pendingDeletes;
    else
        KpxReleaseImage(id, 1);
    return 1;
}

void KpxFreeAllImages() {
    ImageTable& t = table();
    std::lock_guard lock(t.mutex);
    int freed = 0;
    std::int32_t lastId = 0;
    while (KpxImageRecord* record = t.tail) {
        if (record->permission != 0)
            kfm::debug::printf("KPX32: PERMISSION!!! ->>> IODeleteAll\n");
        unlinkLocked(record);
        t.slots[record->id] = nullptr;
        t.taken.set(record->id, false);
        freeRecordContents(record, true);
        lastId = record->id;
        delete record;
        ++freed;
    }
    t.liveCount = 0;
    t.lowestFreeHint = 0;
    kpx::noteChainLinksChanged();
    kfm::debug::printf("KPX32: Free %d images ! [%d]\n", freed, lastId);
}

namespace {

bool hasChecksummedContents(const KpxImageRecord* record) {
    return record && record->info && record->bits && record->bitmap;
}

// The checksum of the record's pixels and colour table.
std::uint32_t computeChecksum(const KpxImageRecord* record) {
    const std::uint32_t rowBytes = record->rowBytes();
    const std::uint32_t words = rowBytes / 4;
    // Only whole rows that lie inside the pixel memory.
    const std::int32_t rows =
        rowBytes ? static_cast<std::int32_t>(std::min<std::size_t>(
                       std::max(record->height(), 0), record->bitmap->pixelBytes / rowBytes))
                 : 0;
    std::uint32_t sum = 0;
    for (std::int32_t r = 0; r < rows; ++r) {
        const std::uint8_t* row = record->bits + static_cast<std::size_t>(r) * rowBytes;
        std::uint32_t rowSum = 0;
        for (std::uint32_t k = 0; k < words; ++k) {
            const std::uint32_t word = static_cast<std::uint32_t>(row[4 * k]) |
                                       (static_cast<std::uint32_t>(row[4 * k + 1]) << 8) |
                                       (static_cast<std::uint32_t>(row[4 * k + 2]) << 16) |
                                       (static_cast<std::uint32_t>(row[4 * k + 3]) << 24);
            rowSum += word ^ (words - 1 - k);
        }
        sum += static_cast<std::uint32_t>(r) * rowSum;
    }
    if (record->bitCount() <= 8) {
        const std::uint32_t entries = 1u << record->bitCount();
        const RGBQUAD* colors = record->colors();
        for (std::uint32_t i = 0; i < entries && i < record->header().biClrUsed; ++i)
            sum += i * (3u * colors[i].rgbBlue + 2u * colors[i].rgbGreen + colors[i].rgbRed);
    }
    return sum;
}

} // namespace

std::uint32_t kpx::currentChecksum(KpxImageRecord* record) {
    if (!hasChecksummedContents(record))
        return record ? record->checksum.load() : 0;
    if (const std::uint32_t stored = record->checksum.load(); stored != 0)
        return stored;
    const std::uint32_t sum = computeChecksum(record);
    record->checksum = sum;
    return sum;
}

void KpxImageChecksum(KpxImageRecord* record) {
    if (hasChecksummedContents(record))
        record->checksum = computeChecksum(record);
}

void KpxInvalidateChecksum(KpxImageRecord* record) {
    if (!record)
        return;
    std::lock_guard lock(table().mutex);
    record->checksum = 0;
}

bool kpx::hasSingleReference(const KpxImageRecord& record) {
    std::lock_guard lock(table().mutex);
    return record.referenceCount == 1;
}

unsigned long long KpxImageTableStepCountForTest() {
    std::lock_guard lock(table().mutex);
    return table().steps;
}

int KpxLiveImageCount() {
    std::lock_guard lock(table().mutex);
    return table().liveCount;
}

int KPXGetFreeImageCount() {
    std::lock_guard lock(table().mutex);
    return kKpxHighestHandle - table().liveCount;
}
