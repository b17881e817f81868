#pragma once
// The reader of compound files (OLE structured storage): the header, the allocation tables, the
// directory and the bytes of the streams, read from any source of bytes. Every chain of sectors is
// followed step by step with a set of the sectors it has met, every sibling tree is walked with a
// stack of its own on the heap, and every count is bounded by the sectors the file has and by the
// fixed limits below. The tables are read only as far as the chains asked for need them, so that
// the heap held stays within a small multiple of the bytes read, whatever the header states.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kpx {

// The most directory entries a compound file read as a drawing may have. A drawing keeps its
// header, its preview and its own streams, a thousand or so at the very most; 4096 entries (512
// KiB of directory) leave room for that several times over.
inline constexpr std::uint32_t kMaxCompoundDirectoryEntries = 4096;

// Reads count bytes at a position of the compound file; false when the file has not that many
// there.
using CompoundReader = std::function<bool(std::uint64_t position, void* buffer, std::size_t count)>;

// A reader of a compound file held in memory; the bytes must outlive it.
CompoundReader compoundReaderOf(std::span<const std::uint8_t> bytes);

// One entry of the directory: a storage, a stream or the root storage (whose stream holds the
// small streams' sectors). Links to siblings and child are entry indexes, kNoCompoundEntry for
// none.
inline constexpr std::uint32_t kNoCompoundEntry = 0xFFFFFFFFu;
struct CompoundEntry {
    enum Type : std::uint8_t { Unused = 0, Storage = 1, Stream = 2, Root = 5 };
    // The name's UTF-16 units, at most 31, kept in the entry itself.
    std::u16string_view name() const { return {units.data(), length}; }
    std::array<char16_t, 31> units{};
    std::uint8_t length = 0;
    Type type = Unused;
    std::uint32_t left = kNoCompoundEntry;
    std::uint32_t right = kNoCompoundEntry;
    std::uint32_t child = kNoCompoundEntry;
    std::uint32_t start = 0;
    std::uint64_t size = 0;
};

class CompoundTables;

// A compound file's directory, and reads of its streams through the big or the small-block table.
// Not for two threads at once: the tables read so far are kept for the next reads.
class CompoundDirectory {
public:
    static constexpr std::uint32_t kRoot = 0;

    // The directory of the compound file of `size` bytes that `read` gives; null when its header
    // is not one this reader takes (sectors of 512 or 4096 bytes, small sectors of 64), when its
    // tables are stated larger than its sectors can hold or its list of table sectors cannot name
    // them all, or when its directory's chain cannot be followed to its end, holds more than
    // maxEntries entries or does not start with the root.
    static std::unique_ptr<CompoundDirectory> read(CompoundReader read, std::uint64_t size,
                                                   std::uint32_t maxEntries);
    ~CompoundDirectory();
    CompoundDirectory(const CompoundDirectory&) = delete;
    CompoundDirectory& operator=(const CompoundDirectory&) = delete;

    std::size_t entryCount() const { return entries_.size(); }
    const CompoundEntry& entry(std::uint32_t index) const { return entries_.at(index); }

    // The storages and streams of a storage's sibling tree in the tree's order; nullopt when the
    // tree links an entry past the directory or one it has met before.
    std::optional<std::vector<std::uint32_t>> children(std::uint32_t storage) const;
    // The child of a storage of this (ASCII) name, compared without regard to ASCII case as
    // structured storage compares names; nullopt when there is none or the tree is damaged.
    std::optional<std::uint32_t> child(std::uint32_t storage, std::string_view name) const;

    // Reads count bytes of a stream from position; false when the stream is not that long, or
    // its sectors cannot be followed or read there.
    bool readStream(std::uint32_t stream, std::uint64_t position, void* buffer, std::size_t count);

    // The sectors (of either size) read so far, tables and directory among them.
    std::uint64_t sectorsRead() const;

private:
    CompoundDirectory(std::unique_ptr<CompoundTables> tables, std::vector<CompoundEntry> entries);
    std::unique_ptr<CompoundTables> tables_;
    std::vector<CompoundEntry> entries_;
};

// A name of the directory in UTF-8.
std::string compoundNameUtf8(std::u16string_view name);

} // namespace kpx
