#include "MemoryPages.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

namespace kfm::memory {

namespace {

// Pages are asked for, and the heap marked, where glibc's allocator hands out the memory; the
// sanitizers' allocators have their own ways with it, so there the writes fault the pages in.
// (GCC tells a sanitizer build by a macro, Clang by a feature.)
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KFM_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KFM_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(MADV_POPULATE_WRITE) && defined(MADV_HUGEPAGE) && !defined(KFM_SANITIZER_ALLOCATOR)
constexpr bool kMayAdvise = true;
#else
constexpr bool kMayAdvise = false;
#endif

// The heap grows by this much beyond what a growth needs, so that the huge pages of the part
// marked for them lie inside it whole and a growth (a new part to mark) is rare.
constexpr int kHeapGrowthPad = 32 << 20;
// Blocks up to this size come from the heap; larger ones are mapped apart.
constexpr int kLargestHeapBlock = 32 << 20;
// The heap's free top is handed back to the system once it passes this.
constexpr int kHeapTrimFrom = 64 << 20;
// The least of the heap's top part that is set aside below the first huge-page boundary (see
// setAsideUpTo): a smaller block might be cut from freed memory elsewhere.
constexpr std::uintptr_t kLeastSetAside = 64 << 10;

constexpr std::uintptr_t pageStartOf(std::uintptr_t address) {
    return address & ~std::uintptr_t{kSmallPageBytes - 1};
}

constexpr std::uintptr_t hugePageAbove(std::uintptr_t address) {
    return (address + kHugePageBytes - 1) & ~std::uintptr_t{kHugePageBytes - 1};
}

void askForPages(std::uintptr_t from, std::uintptr_t end) {
    if constexpr (kMayAdvise)
        ::madvise(reinterpret_cast<void*>(from), end - from, MADV_POPULATE_WRITE);
}

void markRangeForHugePages(std::uintptr_t from, std::uintptr_t end) {
    if constexpr (kMayAdvise)
        ::madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
}

std::uintptr_t heapBreak() {
    return reinterpret_cast<std::uintptr_t>(::sbrk(0));
}

// Where the heap's free top part starts: it ends at the break.
std::uintptr_t heapTopStart() {
    return heapBreak() - mallinfo2().keepcost;
}

// True when the system gives huge pages to memory marked for them.
bool systemOffersHugePages() {
    std::FILE* setting = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!setting)
        return false;
    char modes[128] = {};
    const std::size_t read = std::fread(modes, 1, sizeof modes - 1, setting);
    std::fclose(setting);
    const std::string_view shown(modes, read);
    return shown.find("[always]") != std::string_view::npos ||
           shown.find("[madvise]") != std::string_view::npos;
}

// Grows the heap now, by more than its free top part holds: with the pad it then reaches past
// the next huge-page boundary.
void growHeap() {
    void* volatile growth = std::malloc(mallinfo2().keepcost + kSmallPageBytes);
    std::free(growth);
}

struct HeapState {
    bool inHugePages = false;
    std::atomic<std::uintptr_t> markedTo{0}; // the break when the heap was last marked
    std::atomic<std::uintptr_t> populatedTo{0};
    void* setAside = nullptr; // see setAsideUpTo; kept for the process's life
};

HeapState& heap() {
    static HeapState state;
    return state;
}

// Takes the heap's top part below `boundary` for good, so that the blocks cut from it next start
// on the boundary. The block is never written: its pages stay with the system.
void setAsideUpTo(std::uintptr_t boundary) {
    // A block of n bytes takes a chunk of n and its size word, which then ends on the boundary.
    heap().setAside = std::malloc(boundary - heapTopStart() - sizeof(std::size_t));
}

// Marks the heap's growth since the last mark for huge pages. After the heap shrank, the next
// growth is marked from where it starts.
void markHeapGrowth() {
    HeapState& state = heap();
    const std::uintptr_t end = heapBreak();
    const std::uintptr_t from = state.markedTo.load(std::memory_order_relaxed);
    if (end != from) {
        if (end > from)
            markRangeForHugePages(from, end);
        state.markedTo.store(end, std::memory_order_relaxed);
    }
}

bool setUpHeapInHugePages() {
    if (!kMayAdvise || !systemOffersHugePages())
        return false;
    if (mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock) != 1 ||
        mallopt(M_TRIM_THRESHOLD, kHeapTrimFrom) != 1 || mallopt(M_TOP_PAD, kHeapGrowthPad) != 1)
        return false;
    growHeap();
    const std::uintptr_t boundary = hugePageAbove(heapTopStart() + kLeastSetAside);
    if (boundary >= heapBreak())
        return false;
    // Marked before the set-aside block is cut, whose writing of the top part's size word is the
    // first touch of the boundary's huge page.
    HeapState& state = heap();
    state.markedTo.store(boundary, std::memory_order_relaxed);
    markHeapGrowth();
    setAsideUpTo(boundary);
    state.inHugePages = true;
    return true;
}

// The heap is set up as the platform library loads, before a program's own work allocates.
[[maybe_unused]] const bool heapSetUp = setUpHeapInHugePages();

} // namespace

bool heapInHugePages() {
    return heap().inHugePages;
}

void populateForWriting(void* memory, std::size_t bytes) {
    if (!kMayAdvise)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = pageStartOf(start + kSmallPageBytes - 1);
    const std::uintptr_t end = pageStartOf(start + bytes);
    if (end <= first)
        return;
    // Memory the process had before (a block freed and handed out again) has its pages: asking
    // for them would only cost a look at each. Its first page tells.
    unsigned char resident = 0;
    if (::mincore(reinterpret_cast<void*>(first), kSmallPageBytes, &resident) == 0 &&
        (resident & 1))
        return;
    askForPages(first, end);
}

void markWholeHugePages(void* memory, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = hugePageAbove(start);
    const std::uintptr_t end = (start + bytes) & ~std::uintptr_t{kHugePageBytes - 1};
    if (end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

void prepareHeapTop(const void* block) {
    if (!kMayAdvise)
        return;
    if (heapInHugePages()) {
        markHeapGrowth();
        return;
    }
    // How far below the break a block counts as lying in the heap's top part.
    constexpr std::uintptr_t kHeapTopReach = std::uintptr_t{1} << 20;
    const std::uintptr_t end = heapBreak();
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    if (at >= end || end - at > kHeapTopReach)
        return;
    std::atomic<std::uintptr_t>& populatedTo = heap().populatedTo;
    const std::uintptr_t from =
        std::max(pageStartOf(at), populatedTo.load(std::memory_order_relaxed));
    if (from >= end)
        return;
    askForPages(from, end);
    populatedTo.store(end, std::memory_order_relaxed);
}

} // namespace kfm::memory
