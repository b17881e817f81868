#pragma once
// What the Photo CD reader and the residual decoder share: the outcome of a read, a picture's
// size and the source of a pack's bytes.

#include <cstdint>
#include <span>

namespace kfm::photocd {

// A pack is made of sectors of this many bytes.
constexpr int kSectorBytes = 2048;

enum class Status {
    Ok,
    CannotOpen,   // the file cannot be read
    NotPhotoCd,   // no image pack signature
    Truncated,    // the pack ends before the picture's data
    NotAvailable, // the pack does not hold this resolution
    BadData,      // the Huffman-coded residuals are damaged
    OutOfMemory,
};

struct Size {
    int width = 0;
    int height = 0;
};

// Where the pack's bytes come from: a file or memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Fills the whole span from the offset; false when the source ends first.
    virtual bool read(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

} // namespace kfm::photocd
