#include "CompoundDirectory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace kpx {

namespace {

constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kHeaderListEntries = 109;          // table sectors the header itself lists
constexpr std::uint32_t kLastSectorNumber = 0xFFFFFFF9u; // the values above it are marks
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr unsigned kMiniShift = 6;
constexpr std::uint64_t kMiniSectorSize = std::uint64_t{1} << kMiniShift;
// A table of up to 2^21 entries (that of a 1 GiB file of 512-byte sectors) is taken whatever the
// file's size; a larger one only as far as the file's sectors need it.
constexpr std::uint64_t kTableEntriesAnyFileMayState = std::uint64_t{1} << 21;

std::uint32_t word(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::uint16_t half(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

std::uint64_t unitsOf(std::uint64_t bytes, std::uint64_t unit) {
    return bytes / unit + (bytes % unit != 0);
}

// The fields of the header this reader uses.
struct Header {
    unsigned version = 0;
    std::uint64_t sectorSize = 0;
    std::uint64_t perSector = 0; // words of a sector
    std::uint64_t tableSectors = 0;
    std::uint32_t directoryStart = 0;
    std::uint64_t miniCutoff = 0;
    std::uint32_t miniTableStart = 0;
    std::uint32_t listStart = 0;
    std::uint64_t listSectors = 0;
    std::array<std::uint32_t, kHeaderListEntries> listed{};

    // Where the sectors start: after the header, which takes 512 bytes or one sector.
    std::uint64_t firstSectorAt() const { return std::max<std::uint64_t>(kHeaderSize, sectorSize); }
    // The sectors of a file of this size after its header, the last one perhaps cut short.
    std::uint64_t sectorsOf(std::uint64_t size) const {
        return size > firstSectorAt() ? unitsOf(size - firstSectorAt(), sectorSize) : 0;
    }
};

std::optional<Header> parseHeader(const std::array<std::uint8_t, kHeaderSize>& bytes) {
    static constexpr std::array<std::uint8_t, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0,
                                                               0xA1, 0xB1, 0x1A, 0xE1};
    if (!std::equal(kSignature.begin(), kSignature.end(), bytes.begin()))
        return std::nullopt;
    const unsigned shift = half(&bytes[0x1E]);
    if ((shift != 9 && shift != 12) || half(&bytes[0x20]) != kMiniShift)
        return std::nullopt;
    Header h;
    h.version = half(&bytes[0x1A]);
    h.sectorSize = std::uint64_t{1} << shift;
    h.perSector = h.sectorSize / 4;
    h.tableSectors = word(&bytes[0x2C]);
    h.directoryStart = word(&bytes[0x30]);
    h.miniCutoff = word(&bytes[0x38]);
    h.miniTableStart = word(&bytes[0x3C]);
    h.listStart = word(&bytes[0x44]);
    h.listSectors = word(&bytes[0x48]);
    for (std::size_t i = 0; i < kHeaderListEntries; ++i)
        h.listed[i] = word(&bytes[0x4C + 4 * i]);
    return h;
}

// Whether the tables the header states fit the file: the allocation table no larger than the
// file's sectors need (or than any file may state), its list sectors no more than the file has,
// and every table sector named by the header or a list sector.
bool tablesFit(const Header& h, std::uint64_t fileSectors) {
    const std::uint64_t coverSectors = unitsOf(fileSectors, h.perSector);
    if (h.tableSectors > std::max(kTableEntriesAnyFileMayState / h.perSector, coverSectors))
        return false;
    if (h.listSectors > fileSectors)
        return false;
    return h.tableSectors <= kHeaderListEntries + h.listSectors * (h.perSector - 1);
}

CompoundEntry parseEntry(const std::uint8_t* at, unsigned version) {
    CompoundEntry e;
    // The stated length counts the name's terminating unit.
    const std::size_t units = std::min<std::size_t>(half(at + 0x40) / 2, 32);
    for (; e.length + std::size_t{1} < units; ++e.length)
        e.units[e.length] = static_cast<char16_t>(half(at + 2 * e.length));
    switch (at[0x42]) {
    case CompoundEntry::Storage:
    case CompoundEntry::Stream:
    case CompoundEntry::Root:
        e.type = static_cast<CompoundEntry::Type>(at[0x42]);
        break;
    default:
        e.type = CompoundEntry::Unused;
    }
    e.left = word(at + 0x44);
    e.right = word(at + 0x48);
    e.child = word(at + 0x4C);
    e.start = word(at + 0x74);
    // Files of version 3 may leave anything in the size's high word.
    e.size = word(at + 0x78);
    if (version >= 4)
        e.size |= std::uint64_t{word(at + 0x7C)} << 32;
    return e;
}

// The sectors a chain has met: a bit for each sector of the blocks of 1024 sectors it entered,
// so that the set takes a small part of the table sectors read to follow the chain.
class SeenSectors {
public:
    // False when the sector was met before.
    bool insert(std::uint32_t sector) {
        std::vector<bool>& block = blocks_[sector / kBlock];
        if (block.empty())
            block.resize(kBlock);
        if (block[sector % kBlock])
            return false;
        block[sector % kBlock] = true;
        return true;
    }

private:
    static constexpr std::uint32_t kBlock = 1024;
    std::unordered_map<std::uint32_t, std::vector<bool>> blocks_;
};

// A table of chains: the next sector of a chain after one of its sectors; nullopt where the
// table cannot be read there.
class ChainTable {
public:
    virtual ~ChainTable() = default;
    virtual std::optional<std::uint32_t> next(std::uint32_t sector) = 0;
};

// A chain of sectors, followed only as far as it is asked: the sectors found so far in order.
// It ends at the end mark; a link to a sector the chain has met, to a sector the file has not, or
// to any other mark is damage, and so is a step past the most sectors the chain may have.
class Chain {
public:
    Chain(std::uint32_t start, std::uint64_t mostSectors, std::uint64_t sectorCount)
        : start_(start), mostSectors_(mostSectors), sectorCount_(sectorCount) {}

    // The chain's sector of this index; nullopt past its end or at damage.
    std::optional<std::uint32_t> at(std::uint64_t index, ChainTable& table) {
        while (sectors_.size() <= index && !stopped_) {
            const std::optional<std::uint32_t> following =
                sectors_.empty() ? std::optional<std::uint32_t>(start_)
                                 : table.next(sectors_.back());
            stopped_ = true;
            if (!following)
                break;
            if (*following == kEndOfChain) {
                ended_ = true;
                break;
            }
            if (*following > kLastSectorNumber || *following >= sectorCount_ ||
                sectors_.size() >= mostSectors_ || !seen_.insert(*following))
                break;
            sectors_.push_back(*following);
            stopped_ = false;
        }
        if (index < sectors_.size())
            return sectors_[index];
        return std::nullopt;
    }
    // Whether the chain has been followed to its end mark.
    bool ended() const { return ended_; }
    // The sectors found so far.
    std::uint64_t size() const { return sectors_.size(); }

private:
    std::uint32_t start_;
    std::uint64_t mostSectors_;
    std::uint64_t sectorCount_;
    std::vector<std::uint32_t> sectors_;
    SeenSectors seen_;
    bool stopped_ = false;
    bool ended_ = false;
};

// The words of sectors read whole, by a key of the caller's.
using SectorWords = std::unordered_map<std::uint64_t, std::vector<std::uint32_t>>;

} // namespace

// The tables of a compound file as far as they have been read, the chains of its streams as far
// as they have been followed, and the reads of its sectors.
class CompoundTables : public ChainTable {
public:
    CompoundTables(CompoundReader read, const Header& header, std::uint64_t size)
        : read_(std::move(read)), h_(header), size_(size), fileSectors_(header.sectorsOf(size)),
          sectorBytes_(static_cast<std::size_t>(header.sectorSize)) {}

    std::uint64_t fileSectors() const { return fileSectors_; }
    const Header& header() const { return h_; }
    std::uint64_t sectorsRead() const { return sectorsRead_; }

    // The allocation table's entry of a sector: the next sector of its chain.
    std::optional<std::uint32_t> next(std::uint32_t sector) override {
        const std::vector<std::uint32_t>* words = tableSector(sector / h_.perSector);
        if (!words)
            return std::nullopt;
        return (*words)[sector % h_.perSector];
    }

    // A whole sector of the file.
    bool readSector(std::uint32_t sector, void* buffer) {
        return readPart(sector, 0, buffer, static_cast<std::size_t>(h_.sectorSize));
    }

    bool readPart(std::uint32_t sector, std::uint64_t offset, void* buffer, std::size_t count) {
        ++sectorsRead_;
        return sector < fileSectors_ &&
               read_(h_.firstSectorAt() + std::uint64_t{sector} * h_.sectorSize + offset, buffer,
                     count);
    }

    // Reads count bytes of a stream from position through the chain of its sectors; the small
    // streams' sectors lie in the root's stream.
    bool readStream(std::uint32_t index, const CompoundEntry& stream, const CompoundEntry& root,
                    std::uint64_t position, void* buffer, std::size_t count) {
        const bool small = stream.size < h_.miniCutoff;
        if (small && !startMiniStream(root))
            return false;
        const std::uint64_t unit = small ? kMiniSectorSize : h_.sectorSize;
        Chain& chain = chainOf(index, stream, small);
        ChainTable& table = small ? static_cast<ChainTable&>(*miniTable_) : *this;
        auto* out = static_cast<std::uint8_t*>(buffer);
        while (count > 0) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(unit - position % unit, count));
            const std::optional<std::uint32_t> sector = chain.at(position / unit, table);
            if (!sector || !(small ? readMini(*sector, position % unit, out, n)
                                   : readPart(*sector, position % unit, out, n)))
                return false;
            out += n;
            position += n;
            count -= n;
        }
        return true;
    }

private:
    // The small-block table: the next small sector of a chain, read from the table's own chain of
    // sectors.
    class MiniTable : public ChainTable {
    public:
        MiniTable(CompoundTables& tables, std::uint64_t miniSectors)
            : tables_(tables),
              chain_(tables.h_.miniTableStart, unitsOf(miniSectors, tables.h_.perSector),
                     tables.fileSectors_) {}
        std::optional<std::uint32_t> next(std::uint32_t sector) override {
            const std::uint64_t index = sector / tables_.h_.perSector;
            const std::vector<std::uint32_t>* words =
                tables_.wordsOf(sectors_, index, [&] { return chain_.at(index, tables_); });
            if (!words)
                return std::nullopt;
            return (*words)[sector % tables_.h_.perSector];
        }

    private:
        CompoundTables& tables_;
        Chain chain_;
        SectorWords sectors_;
    };

    // The words of the sector of this key, read once where locate() finds it.
    template <typename Locate>
    const std::vector<std::uint32_t>* wordsOf(SectorWords& cache, std::uint64_t key,
                                              Locate locate) {
        if (const auto found = cache.find(key); found != cache.end())
            return &found->second;
        const std::optional<std::uint32_t> sector = locate();
        if (!sector)
            return nullptr;
        if (!readSector(*sector, sectorBytes_.data()))
            return nullptr;
        std::vector<std::uint32_t> words(static_cast<std::size_t>(h_.perSector));
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] = word(&sectorBytes_[4 * i]);
        return &cache.emplace(key, std::move(words)).first->second;
    }

    // The allocation table's sector of this index.
    const std::vector<std::uint32_t>* tableSector(std::uint64_t index) {
        if (index >= h_.tableSectors)
            return nullptr;
        return wordsOf(tableSectors_, index, [&] { return tableSectorAt(index); });
    }

    // Where the allocation table's sector of this index lies: in the header's list for the first
    // 109, then in the list sectors, each of which names one sector fewer than it holds words and
    // the next list sector in its last.
    std::optional<std::uint32_t> tableSectorAt(std::uint64_t index) {
        const std::optional<std::uint32_t> sector =
            index < kHeaderListEntries ? std::optional<std::uint32_t>(h_.listed[index])
                                       : listedTableSector(index - kHeaderListEntries);
        if (!sector || *sector >= fileSectors_ || *sector > kLastSectorNumber)
            return std::nullopt;
        return sector;
    }

    std::optional<std::uint32_t> listedTableSector(std::uint64_t index) {
        const std::uint64_t perList = h_.perSector - 1;
        if (index / perList >= h_.listSectors)
            return std::nullopt;
        while (listed_.size() <= index) {
            const std::uint32_t sector = listed_.empty() ? h_.listStart : nextList_;
            if (sector >= fileSectors_ || sector > kLastSectorNumber ||
                !listsSeen_.insert(sector) || !readSector(sector, sectorBytes_.data()))
                return std::nullopt;
            for (std::size_t i = 0; i < perList; ++i)
                listed_.push_back(word(&sectorBytes_[4 * i]));
            nextList_ = word(&sectorBytes_[4 * perList]);
        }
        return listed_[index];
    }

    // The root's stream, which holds the small sectors, and the small-block table; false when the
    // root states more bytes than the file has.
    bool startMiniStream(const CompoundEntry& root) {
        if (miniTable_)
            return true;
        if (root.size > size_)
            return false;
        const std::uint64_t miniSectors = unitsOf(root.size, kMiniSectorSize);
        miniStream_ =
            std::make_unique<Chain>(root.start, unitsOf(root.size, h_.sectorSize), fileSectors_);
        miniSectors_ = miniSectors;
        miniTable_ = std::make_unique<MiniTable>(*this, miniSectors);
        return true;
    }

    bool readMini(std::uint32_t miniSector, std::uint64_t offset, void* buffer, std::size_t count) {
        if (miniSector >= miniSectors_)
            return false;
        const std::uint64_t at = std::uint64_t{miniSector} * kMiniSectorSize + offset;
        const std::optional<std::uint32_t> sector = miniStream_->at(at / h_.sectorSize, *this);
        return sector && readPart(*sector, at % h_.sectorSize, buffer, count);
    }

    Chain& chainOf(std::uint32_t index, const CompoundEntry& stream, bool small) {
        if (const auto found = streams_.find(index); found != streams_.end())
            return found->second;
        const std::uint64_t unit = small ? kMiniSectorSize : h_.sectorSize;
        return streams_
            .emplace(index, Chain(stream.start, unitsOf(stream.size, unit),
                                  small ? miniSectors_ : fileSectors_))
            .first->second;
    }

    CompoundReader read_;
    Header h_;
    std::uint64_t size_;
    std::uint64_t fileSectors_;
    std::uint64_t sectorsRead_ = 0;
    SectorWords tableSectors_;
    std::vector<std::uint32_t> listed_; // the table sectors the list sectors read so far name
    std::uint32_t nextList_ = 0;
    SeenSectors listsSeen_;
    std::vector<std::uint8_t> sectorBytes_;
    std::unique_ptr<Chain> miniStream_;
    std::uint64_t miniSectors_ = 0;
    std::unique_ptr<MiniTable> miniTable_;
    std::unordered_map<std::uint32_t, Chain> streams_;
};

CompoundReader compoundReaderOf(std::span<const std::uint8_t> bytes) {
    return [bytes](std::uint64_t position, void* buffer, std::size_t count) {
        if (position > bytes.size() || count > bytes.size() - position)
            return false;
        std::memcpy(buffer, bytes.data() + position, count);
        return true;
    };
}

std::unique_ptr<CompoundDirectory> CompoundDirectory::read(CompoundReader read, std::uint64_t size,
                                                           std::uint32_t maxEntries) {
    std::array<std::uint8_t, kHeaderSize> headerBytes{};
    if (!read || size < kHeaderSize || !read(0, headerBytes.data(), headerBytes.size()))
        return nullptr;
    const std::optional<Header> header = parseHeader(headerBytes);
    if (!header || !tablesFit(*header, header->sectorsOf(size)))
        return nullptr;
    auto tables = std::make_unique<CompoundTables>(std::move(read), *header, size);

    // The directory's sectors, up to the end of their chain: at most those of maxEntries entries.
    // The chain is followed to its end before any entry is read.
    const std::uint64_t perSector = header->sectorSize / kEntrySize;
    const std::uint64_t mostSectors = std::max<std::uint64_t>(maxEntries / perSector, 1);
    Chain chain(header->directoryStart, mostSectors, tables->fileSectors());
    chain.at(mostSectors, *tables);
    if (!chain.ended() || chain.size() == 0)
        return nullptr;
    std::vector<CompoundEntry> entries;
    entries.reserve(static_cast<std::size_t>(chain.size() * perSector));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(header->sectorSize));
    for (std::uint64_t i = 0; i < chain.size(); ++i) {
        if (!tables->readSector(*chain.at(i, *tables), bytes.data()))
            return nullptr;
        for (std::size_t e = 0; e < perSector; ++e)
            entries.push_back(parseEntry(&bytes[e * kEntrySize], header->version));
    }
    if (entries.size() > maxEntries || entries[kRoot].type != CompoundEntry::Root)
        return nullptr;
    return std::unique_ptr<CompoundDirectory>(
        new CompoundDirectory(std::move(tables), std::move(entries)));
}

CompoundDirectory::CompoundDirectory(std::unique_ptr<CompoundTables> tables,
                                     std::vector<CompoundEntry> entries)
    : tables_(std::move(tables)), entries_(std::move(entries)) {}

CompoundDirectory::~CompoundDirectory() = default;

std::optional<std::vector<std::uint32_t>> CompoundDirectory::children(std::uint32_t storage) const {
    if (storage >= entries_.size() || (entries_[storage].type != CompoundEntry::Storage &&
                                       entries_[storage].type != CompoundEntry::Root))
        return std::nullopt;
    std::vector<std::uint32_t> found;
    std::vector<bool> met(entries_.size());
    std::vector<std::uint32_t> stack;
    std::uint32_t node = entries_[storage].child;
    while (node != kNoCompoundEntry || !stack.empty()) {
        for (; node != kNoCompoundEntry; node = entries_[node].left) {
            if (node >= entries_.size() || met[node])
                return std::nullopt;
            met[node] = true;
            stack.push_back(node);
        }
        node = stack.back();
        stack.pop_back();
        if (entries_[node].type == CompoundEntry::Storage ||
            entries_[node].type == CompoundEntry::Stream)
            found.push_back(node);
        node = entries_[node].right;
    }
    return found;
}

std::optional<std::uint32_t> CompoundDirectory::child(std::uint32_t storage,
                                                      std::string_view name) const {
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; };
    const auto sameName = [&](std::u16string_view stored) {
        return stored.size() == name.size() &&
               std::equal(stored.begin(), stored.end(), name.begin(), [&](char16_t s, char n) {
                   return lower(s) == lower(static_cast<char16_t>(static_cast<unsigned char>(n)));
               });
    };
    const std::optional<std::vector<std::uint32_t>> found = children(storage);
    if (!found)
        return std::nullopt;
    for (const std::uint32_t index : *found)
        if (sameName(entries_[index].name()))
            return index;
    return std::nullopt;
}

bool CompoundDirectory::readStream(std::uint32_t stream, std::uint64_t position, void* buffer,
                                   std::size_t count) {
    if (stream >= entries_.size() || entries_[stream].type != CompoundEntry::Stream)
        return false;
    const CompoundEntry& e = entries_[stream];
    if (position > e.size || count > e.size - position)
        return false;
    if (count == 0)
        return true;
    return buffer && tables_->readStream(stream, e, entries_[kRoot], position, buffer, count);
}

std::uint64_t CompoundDirectory::sectorsRead() const {
    return tables_->sectorsRead();
}

std::string compoundNameUtf8(std::u16string_view name) {
    std::string utf8;
    for (std::size_t i = 0; i < name.size(); ++i) {
        std::uint32_t c = name[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
            name[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (name[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD; // a surrogate without its pair
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | c >> 6);
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | c >> 12);
            utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | c >> 18);
            utf8 += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

} // namespace kpx
