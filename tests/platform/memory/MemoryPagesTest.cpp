#include "memory/MemoryPages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using kfm::memory::heapInHugePages;
using kfm::memory::prepareHeapTop;

bool systemOffersHugePages() {
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::stringstream modes;
    modes << setting.rdbuf();
    return modes.str().find("[always]") != std::string::npos ||
           modes.str().find("[madvise]") != std::string::npos;
}

// (GCC tells a sanitizer build by a macro, Clang by a feature.)
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
constexpr bool kSanitizedBuild =
    __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool kSanitizedBuild = false;
#endif

// The flags the system keeps for the mapping that holds the address ("hg": marked for huge
// pages); empty when no mapping holds it.
std::string mappingFlagsAt(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool holds = false;
    while (std::getline(maps, line)) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &start, &end) == 2 &&
            line.find('-') < line.find(' ')) {
            holds = start <= at && at < end;
            continue;
        }
        if (holds && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return {};
}

bool markedForHugePages(const void* address) {
    return mappingFlagsAt(address).find(" hg") != std::string::npos;
}

struct FreeBlock {
    void operator()(void* block) const { std::free(block); }
};
using Block = std::unique_ptr<std::uint8_t, FreeBlock>;

// Blocks of `bytes` each, as many as `total` takes, every one followed by the heap's preparation
// as the section allocator does it.
std::vector<Block> heapBlocks(std::size_t bytes, std::size_t total) {
    std::vector<Block> blocks;
    for (std::size_t taken = 0; taken < total; taken += bytes) {
        blocks.emplace_back(static_cast<std::uint8_t*>(std::malloc(bytes)));
        prepareHeapTop(blocks.back().get());
    }
    return blocks;
}

} // namespace

// The heap takes huge pages wherever the system offers them to marked memory, except under a
// sanitizer's allocator; the set-up ran as the platform library loaded.
TEST(MemoryPages, HeapGrowsInHugePagesWhereTheSystemOffersThem) {
    EXPECT_EQ(heapInHugePages(), systemOffersHugePages() && !kSanitizedBuild);
}

// Blocks cut from the heap lie in memory marked for huge pages: those of the heap's first part,
// those past a growth beyond its pad, and those of a growth after the heap gave its free top
// back to the system and grew again. Blocks up to 32 MiB come from the heap, not from mappings
// of their own (which would fault their pages in afresh each time).
TEST(MemoryPages, HeapBlocksLieInMarkedMemoryAcrossGrowthAndTrim) {
    if (!heapInHugePages())
        GTEST_SKIP() << "the heap does not grow in huge pages here";
    const auto inHeap = [](const void* block) {
        return block < static_cast<const void*>(::sbrk(0));
    };
    const Block first(static_cast<std::uint8_t*>(std::malloc(64 << 10)));
    prepareHeapTop(first.get());
    EXPECT_TRUE(markedForHugePages(first.get()));

    constexpr std::size_t kBlockBytes = std::size_t{5} << 20;
    constexpr std::size_t kPastTheTrim = std::size_t{80} << 20;
    for (int round = 0; round < 2; ++round) {
        // The second round grows the heap again after the first gave its top back.
        std::vector<Block> blocks = heapBlocks(kBlockBytes, kPastTheTrim);
        for (const Block& block : blocks) {
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(inHeap(block.get())) << "round " << round;
            EXPECT_TRUE(markedForHugePages(block.get()) &&
                        markedForHugePages(block.get() + kBlockBytes - 1))
                << "round " << round << ": " << mappingFlagsAt(block.get());
        }
        const auto breakBefore = reinterpret_cast<std::uintptr_t>(::sbrk(0));
        blocks.clear();
        EXPECT_LT(reinterpret_cast<std::uintptr_t>(::sbrk(0)), breakBefore)
            << "freeing more than the trim threshold at the top gives it back";
    }
}
