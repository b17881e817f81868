#pragma once
// The heap a piece of work takes at its peak, for tests that hold a load to a bound: while a
// HeapPeak lives, every allocation of the program (the libraries' among them) is counted, and
// bytes() gives the most that was held at once beyond what was held when it started (blocks
// from before that are freed meanwhile count against it, so the figure never overstates the
// work's own peak) and allocations() how many blocks were allocated. Linked as an object into a
// test program it counts that program's heap: through the sanitizer's allocator hooks in the
// sanitizer build, else by standing in for the C library's allocation functions (which still do
// the allocating).

#include <cstdint>

namespace kfm::test {

class HeapPeak {
public:
    HeapPeak();
    ~HeapPeak();
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;

    // The peak so far, in bytes.
    std::int64_t bytes() const;
    // The blocks allocated so far (a reallocation counts as one), for tests that bound the
    // number of things a piece of work makes rather than the bytes it holds.
    std::int64_t allocations() const;
};

} // namespace kfm::test
