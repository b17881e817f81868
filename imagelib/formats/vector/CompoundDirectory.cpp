#include "CompoundDirectory.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <vector>

namespace kpx {

namespace {

constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kHeaderTableEntries = 109; // allocation table sectors the header lists
constexpr std::uint32_t kUnused = 0xFFFFFFFFu;
// libgsf keeps a bit for each entry of the allocation table on its stack while it follows a chain,
// and the table's sector list there too. A table of up to 2^21 entries (256 KiB of bits, the table
// of a 1 GiB file of 512-byte sectors) passes whatever the file's size; a larger one only as far
// as the file's sectors need it, where a table stated far past them would overflow the stack.
constexpr std::uint64_t kTableEntriesAnyFileMayState = std::uint64_t{1} << 21;

// The sectors of a file of this size after its header, the last one perhaps cut short.
std::uint64_t sectorsOf(std::uint64_t size, std::uint64_t sectorSize) {
    const std::uint64_t header = std::max<std::uint64_t>(kHeaderSize, sectorSize);
    return size > header ? (size - header + sectorSize - 1) / sectorSize : 0;
}

std::uint32_t word(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// The allocation table of a compound file as far as it is asked: the next sector of a chain, read
// from the table's sectors that the header and the chain of table-list (DIFAT) sectors name.
class AllocationTable {
public:
    AllocationTable(const CompoundReader& read, const std::array<std::uint8_t, kHeaderSize>& header)
        : read_(read), header_(header) {
        const unsigned shift = static_cast<unsigned>(header[0x1E] | header[0x1F] << 8);
        // libgsf reads sectors of 2^6 to 2^30 bytes and turns away any other file.
        valid_ = shift >= 6 && shift <= 30;
        sectorSize_ = valid_ ? std::uint64_t{1} << shift : 0;
        tableSectors_ = word(&header[0x2C]);
        listSectors_ = word(&header[0x48]);
        if (valid_)
            listChain_.push_back(word(&header[0x44]));
    }

    bool valid() const { return valid_; }
    std::uint64_t sectorSize() const { return sectorSize_; }
    // The entries of the table's sectors the header states.
    std::uint64_t entries() const { return tableSectors_ * (sectorSize_ / 4); }
    // The entries of the fewest whole table sectors that cover this many sectors.
    std::uint64_t entriesToCover(std::uint64_t sectors) const {
        const std::uint64_t perSector = sectorSize_ / 4;
        return (sectors + perSector - 1) / perSector * perSector;
    }

    // Whether the table has an entry for the sector (the marks that end a chain lie past it).
    bool covers(std::uint32_t sector) const { return sector / (sectorSize_ / 4) < tableSectors_; }

    // The sector after this one in its chain; nullopt where the table cannot be read.
    std::optional<std::uint32_t> next(std::uint32_t sector) {
        const std::uint64_t perSector = sectorSize_ / 4;
        const std::optional<std::uint32_t> tableSector = tableSectorAt(sector / perSector);
        if (!tableSector || *tableSector == kUnused)
            return std::nullopt;
        return wordAt(*tableSector, sector % perSector);
    }

private:
    // Where the table's sector of this index lies: in the header's list for the first 109, then
    // in the list sectors, each of which names one sector fewer than it holds words and the next
    // list sector in its last.
    std::optional<std::uint32_t> tableSectorAt(std::uint64_t index) {
        if (index < kHeaderTableEntries)
            return word(&header_[0x4C + 4 * index]);
        const std::uint64_t perList = sectorSize_ / 4 - 1;
        const std::uint64_t list = (index - kHeaderTableEntries) / perList;
        if (list >= listSectors_)
            return std::nullopt;
        while (listChain_.size() <= list) {
            const std::optional<std::uint32_t> following = wordAt(listChain_.back(), perList);
            if (!following)
                return std::nullopt;
            listChain_.push_back(*following);
        }
        return wordAt(listChain_[list], (index - kHeaderTableEntries) % perList);
    }

    // A word of a sector; the sectors follow the header, which takes 512 bytes or one sector.
    std::optional<std::uint32_t> wordAt(std::uint32_t sector, std::uint64_t index) const {
        const std::uint64_t position =
            std::max<std::uint64_t>(kHeaderSize, sectorSize_) + sector * sectorSize_ + 4 * index;
        std::array<std::uint8_t, 4> bytes{};
        if (!read_(position, bytes.data(), bytes.size()))
            return std::nullopt;
        return word(bytes.data());
    }

    const CompoundReader& read_;
    const std::array<std::uint8_t, kHeaderSize>& header_;
    bool valid_ = false;
    std::uint64_t sectorSize_ = 0;
    std::uint64_t tableSectors_ = 0;
    std::uint64_t listSectors_ = 0;
    std::vector<std::uint32_t> listChain_; // the list sectors found so far, in order
};

} // namespace

bool directoryAndTableFit(const CompoundReader& read, std::uint64_t size,
                          std::uint32_t maxEntries) {
    std::array<std::uint8_t, kHeaderSize> header{};
    if (!read(0, header.data(), header.size()))
        return true;
    AllocationTable table(read, header);
    if (!table.valid())
        return true;
    if (table.entries() > std::max(kTableEntriesAnyFileMayState,
                                   table.entriesToCover(sectorsOf(size, table.sectorSize()))))
        return false;
    // The directory's sectors up to the first that would take it past maxEntries entries; the
    // walk ends where libgsf's does, at a sector it has met already or one past the table.
    const std::uint64_t maxSectors = std::uint64_t{maxEntries} * kEntrySize / table.sectorSize();
    std::set<std::uint32_t> met;
    std::optional<std::uint32_t> sector = word(&header[0x30]);
    while (sector && table.covers(*sector) && met.insert(*sector).second) {
        if (met.size() > maxSectors)
            return false;
        sector = table.next(*sector);
    }
    return true;
}

} // namespace kpx
