#pragma once
// The sizes of a compound file's directory and allocation table, read from its header and table
// before libgsf is handed the file. libgsf reads the directory's tree recursively, one frame for
// each entry along the longest chain of siblings and children, and sorts every storage's children
// as it inserts them, so its depth grows with the entries and its time with their square; it also
// keeps a bit for each sector the table states on its stack. A file whose directory is larger
// than a drawing can need, or whose table states far more sectors than the file has, is turned
// away here instead.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kpx {

// The most directory entries a compound file read as a drawing may have. A drawing keeps its
// header, its preview and its own streams, a thousand or so at the very most; 4096 entries (512
// KiB of directory) leave room for that several times over, while libgsf's walk of them stays
// within about a megabyte of stack and a few million comparisons.
inline constexpr std::uint32_t kMaxCompoundDirectoryEntries = 4096;

// Reads count bytes at a position of the compound file; false when the file has not that many
// there.
using CompoundReader = std::function<bool(std::uint64_t position, void* buffer, std::size_t count)>;

// Whether libgsf may be handed the compound file of `size` bytes: its allocation table states no
// more sectors than the file's sectors need (or a table of a 1 GiB file at most), and its
// directory's chain of sectors, followed through that table as libgsf follows it (up to a sector
// met before or one the table does not cover), holds at most maxEntries entries. A file whose
// header or table cannot be read passes: libgsf turns it away itself.
bool directoryAndTableFit(const CompoundReader& read, std::uint64_t size, std::uint32_t maxEntries);

} // namespace kpx
