#pragma once
// The pages of the process's memory: asking the system for those of a block about to be
// written, and the heap's growth in huge pages.
//
// A page a process touches for the first time costs it a fault; a load of many small frames, or
// an optimisation of them, touches hundreds of new pages, and on a virtual machine those faults
// can outweigh the work. Where the system offers transparent huge pages, the heap takes its
// memory in pages of 2 MiB as the platform library loads: its top part (where new blocks are cut)
// then starts on a huge-page boundary and grows in large steps that are marked for huge pages,
// and blocks of up to 32 MiB come from the heap, as the allocator's own thresholds would have
// them once the first such block was freed. Where the system offers no huge pages, the heap is
// left as it is and its top pages are asked for as it grows; under a sanitizer's allocator,
// which has its own ways with memory, neither is done.

#include <cstddef>

#include "types/Export.h"

namespace kfm::memory {

inline constexpr std::size_t kSmallPageBytes = 4096;
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// True when the heap grows in huge pages (see above).
KFM_PLATFORM_API bool heapInHugePages();

// Asks the system for the whole pages of a block that is about to be written whole, in one go,
// where it would otherwise fault them in one at a time at the first write of each (pages the
// block already has cost only a look): for pixels, and other buffers, that are filled at once.
// Systems without the request leave it to the writes.
KFM_PLATFORM_API void populateForWriting(void* memory, std::size_t bytes);

// Marks the huge pages that lie whole inside the block for huge pages, which the system then
// gives it where it offers them: for a large block that is written soon, a few page faults
// instead of thousands.
KFM_PLATFORM_API void markWholeHugePages(void* memory, std::size_t bytes);

// Readies the heap's top part for the blocks cut from it, after a block was taken there (a small
// section, a frame's record): where the heap grows in huge pages, a growth since the last call
// is marked for them; elsewhere, when the block lies in the top part of the heap, the pages up to
// its end (the break) that were not asked for before are asked for in one go, so that a load of
// many small frames takes its memory a heap's growth at a time.
KFM_PLATFORM_API void prepareHeapTop(const void* block);

} // namespace kfm::memory
