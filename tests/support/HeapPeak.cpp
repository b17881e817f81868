/*
 * Measures the heap a piece of work uses while a HeapPeak lives, by tracking live bytes, their
 * peak and the number of blocks allocated in shared atomic counters. Each allocation and free
 * reaches the added and removed helpers, either through the sanitizer's malloc and free hooks or
 * through replacements of the C allocation functions that forward to the C library's own. The
 * constructor resets the counters before it turns counting on, and the destructor turns it off.
 */
#include "HeapPeak.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KFM_HEAP_PEAK_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KFM_HEAP_PEAK_SANITIZER 1
#endif

#if defined(KFM_HEAP_PEAK_SANITIZER)
#include <sanitizer/allocator_interface.h>
#endif

namespace {

std::atomic<bool> counting{false};
// Starts at zero when counting starts, so it may go negative when blocks from before are freed.
std::atomic<std::int64_t> live{0};
std::atomic<std::int64_t> peak{0};
std::atomic<std::int64_t> allocated{0};

// On a failed exchange compare_exchange_weak reloads seen, so the loop ends once peak is at least
// now: with peak 100, now 150 stores 150 and now 80 leaves it alone.
void raisePeak(std::int64_t now) {
    std::int64_t seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}

void added(std::size_t bytes) {
    if (!counting.load(std::memory_order_relaxed))
        return;
    const auto n = static_cast<std::int64_t>(bytes);
    allocated.fetch_add(1, std::memory_order_relaxed);
    // fetch_add returns the old total, so adding n gives the new one: live 30 plus 20 yields 50.
    raisePeak(live.fetch_add(n, std::memory_order_relaxed) + n);
}

void removed(std::size_t bytes) {
    if (counting.load(std::memory_order_relaxed))
        live.fetch_sub(static_cast<std::int64_t>(bytes), std::memory_order_relaxed);
}

} // namespace

#if defined(KFM_HEAP_PEAK_SANITIZER)

namespace {

void onMalloc(const volatile void*, std::size_t size) {
    added(size);
}

void onFree(const volatile void* p) {
    // The free hook is not given a size, so the allocator is asked for the block's size before the
    // block goes.
    if (p && counting.load(std::memory_order_relaxed))
        removed(__sanitizer_get_allocated_size(const_cast<const void*>(p)));
}

void installHooks() {
    // A function-local static runs its initializer once, so later HeapPeaks do not install the
    // hooks again.
    static const bool installed = [] {
        __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
        return true;
    }();
    (void)installed;
}

} // namespace

#else

// The C library's own allocator, which the functions below hand every request to.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}

namespace {

void* counted(void* p) {
    // Usable size, not requested size, is counted so that free subtracts exactly what was added.
    if (p)
        added(malloc_usable_size(p));
    return p;
}

void installHooks() {}

} // namespace

// The stand-ins are the program's exports whatever the build hides: a library that allocates
// through one that no header declared before (posix_memalign, memalign, valloc) reaches it too.
#define KFM_STAND_IN __attribute__((visibility("default")))

extern "C" {

KFM_STAND_IN void* malloc(std::size_t size) noexcept {
    return counted(__libc_malloc(size));
}

KFM_STAND_IN void* calloc(std::size_t count, std::size_t size) noexcept {
    return counted(__libc_calloc(count, size));
}

KFM_STAND_IN void free(void* p) noexcept {
    if (p)
        removed(malloc_usable_size(p));
    __libc_free(p);
}

KFM_STAND_IN void* realloc(void* p, std::size_t size) noexcept {
    // The size is read before the call, because a successful realloc may free the old block.
    const std::size_t before = p ? malloc_usable_size(p) : 0;
    void* const moved = __libc_realloc(p, size);
    // A failed realloc with a nonzero size keeps the old block, so it stays counted.
    if (moved || size == 0)
        removed(before);
    return counted(moved);
}

KFM_STAND_IN void* reallocarray(void* p, std::size_t count, std::size_t size) noexcept {
    // Rejects products past SIZE_MAX: with size 16, any count above SIZE_MAX / 16 fails with
    // ENOMEM.
    if (size != 0 && count > static_cast<std::size_t>(-1) / size) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(p, count * size);
}

KFM_STAND_IN void* memalign(std::size_t alignment, std::size_t size) noexcept {
    return counted(__libc_memalign(alignment, size));
}

KFM_STAND_IN void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return counted(__libc_memalign(alignment, size));
}

KFM_STAND_IN int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    // Rejects alignments that are not a power-of-two multiple of the pointer size, such as 24.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* const p = __libc_memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = counted(p);
    return 0;
}

KFM_STAND_IN void* valloc(std::size_t size) noexcept {
    return counted(__libc_valloc(size));
}

KFM_STAND_IN void* pvalloc(std::size_t size) noexcept {
    return counted(__libc_pvalloc(size));
}

} // extern "C"

#undef KFM_STAND_IN

#endif

namespace kfm::test {

HeapPeak::HeapPeak() {
    installHooks();
    // Resets come before counting is enabled, so the stores themselves cannot be mixed with
    // counted events.
    live = 0;
    peak = 0;
    allocated = 0;
    counting = true;
}

HeapPeak::~HeapPeak() {
    counting = false;
}

std::int64_t HeapPeak::bytes() const {
    return peak.load();
}

std::int64_t HeapPeak::allocations() const {
    return allocated.load();
}

} // namespace kfm::test
