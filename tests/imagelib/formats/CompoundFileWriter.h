#pragma once
// Compound files (structured storage) for the tests, written with libgsf's writer: streams and
// storages at the top of the file, in the order given; or written by hand for the shapes of
// directory that writer cannot make, or laid out sector by sector in sparse files
// (SparseCompoundFile) for shapes far larger than their data. Files this small use 512-byte sectors
// and a single sector of the allocation table; CompoundFileLayout finds the places the damage
// cases change.

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kfm::test {

struct StoredStream {
    std::string name;
    std::vector<std::uint8_t> bytes;
    bool isStorage = false; // an empty storage of that name instead of a stream
};

struct GObjectRelease {
    void operator()(void* object) const {
        if (object)
            g_object_unref(object);
    }
};

inline std::vector<std::uint8_t> compoundFile(const std::vector<StoredStream>& streams) {
    static std::once_flag started;
    std::call_once(started, gsf_init);
    const std::unique_ptr<GsfOutput, GObjectRelease> sink(gsf_output_memory_new());
    {
        const std::unique_ptr<GsfOutfile, GObjectRelease> root(gsf_outfile_msole_new(sink.get()));
        for (const StoredStream& s : streams) {
            const std::unique_ptr<GsfOutput, GObjectRelease> child(
                gsf_outfile_new_child(root.get(), s.name.c_str(), s.isStorage));
            if (!s.bytes.empty())
                gsf_output_write(child.get(), s.bytes.size(), s.bytes.data());
            gsf_output_close(child.get());
        }
        gsf_output_close(GSF_OUTPUT(root.get()));
    }
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.get()));
    return std::vector<std::uint8_t>(bytes, bytes + gsf_output_size(sink.get()));
}

// A directory entry of a compound file written sector by sector (handWrittenCompoundFile): a
// stream, a storage or the root, and the indexes of its left and right siblings and its child
// (kNoEntry for none).
constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;
struct HandEntry {
    enum Type : std::uint8_t { Storage = 1, Stream = 2, Root = 5 };
    std::string name;
    Type type = Stream;
    std::uint32_t left = kNoEntry;
    std::uint32_t right = kNoEntry;
    std::uint32_t child = kNoEntry;
    std::vector<std::uint8_t> bytes; // empty, or at least 4096 bytes: no small-stream sectors
};

// A compound file of version 3 (512-byte sectors) or 4 (4096-byte sectors) holding these entries,
// entry 0 being the root, written by hand as libgsf's writer cannot write every shape: the header,
// the allocation table's sectors, the sectors listing them past the header's 109, the streams'
// sectors and the directory's, in that order.
inline std::vector<std::uint8_t> handWrittenCompoundFile(const std::vector<HandEntry>& entries,
                                                         int version = 3) {
    constexpr std::uint32_t kEnd = 0xFFFFFFFEu, kTableMark = 0xFFFFFFFDu, kListMark = 0xFFFFFFFCu,
                            kFree = 0xFFFFFFFFu;
    const std::size_t sectorSize = version == 4 ? 4096 : 512;
    const std::size_t perSector = sectorSize / 4;
    const auto sectorsOf = [&](std::size_t bytes) { return (bytes + sectorSize - 1) / sectorSize; };
    std::size_t dataSectors = 0;
    for (const HandEntry& e : entries)
        dataSectors += sectorsOf(e.bytes.size());
    const std::size_t directorySectors = sectorsOf(entries.size() * 128);
    std::size_t tableSectors = 1, listSectors = 0;
    for (;;) {
        listSectors =
            tableSectors > 109 ? (tableSectors - 109 + perSector - 2) / (perSector - 1) : 0;
        if (tableSectors * perSector >= tableSectors + listSectors + dataSectors + directorySectors)
            break;
        ++tableSectors;
    }
    const std::size_t sectors = tableSectors + listSectors + dataSectors + directorySectors;
    std::vector<std::uint8_t> file((1 + sectors) * sectorSize, 0);
    const auto put = [&file](std::size_t at, std::uint32_t v, int bytes = 4) {
        for (int i = 0; i < bytes; ++i)
            file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    const auto sectorAt = [&](std::size_t sector) { return (sector + 1) * sectorSize; };
    std::vector<std::uint32_t> table(tableSectors * perSector, kFree);
    const auto chain = [&table](std::size_t first, std::size_t count) {
        for (std::size_t s = first; s < first + count; ++s)
            table[s] = s + 1 < first + count ? static_cast<std::uint32_t>(s + 1) : kEnd;
    };

    static constexpr std::uint8_t kSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(kSignature), std::end(kSignature), file.begin());
    put(0x18, 0x3E, 2);
    put(0x1A, static_cast<std::uint32_t>(version), 2);
    put(0x1C, 0xFFFE, 2);
    put(0x1E, version == 4 ? 12 : 9, 2);
    put(0x20, 6, 2);
    put(0x28, version == 4 ? static_cast<std::uint32_t>(directorySectors) : 0);
    put(0x2C, static_cast<std::uint32_t>(tableSectors));
    put(0x38, 4096);
    put(0x3C, kEnd);
    put(0x44, listSectors ? static_cast<std::uint32_t>(tableSectors) : kEnd);
    put(0x48, static_cast<std::uint32_t>(listSectors));
    for (std::size_t i = 0; i < 109; ++i)
        put(0x4C + 4 * i, i < tableSectors ? static_cast<std::uint32_t>(i) : kFree);
    for (std::size_t i = 0; i < tableSectors; ++i)
        table[i] = kTableMark;
    for (std::size_t l = 0; l < listSectors; ++l) {
        const std::size_t sector = tableSectors + l;
        table[sector] = kListMark;
        for (std::size_t i = 0; i + 1 < perSector; ++i) {
            const std::size_t named = 109 + l * (perSector - 1) + i;
            put(sectorAt(sector) + 4 * i,
                named < tableSectors ? static_cast<std::uint32_t>(named) : kFree);
        }
        put(sectorAt(sector) + 4 * (perSector - 1),
            l + 1 < listSectors ? static_cast<std::uint32_t>(sector + 1) : kEnd);
    }

    std::size_t next = tableSectors + listSectors;
    std::vector<std::uint32_t> starts;
    for (const HandEntry& e : entries) {
        const std::size_t count = sectorsOf(e.bytes.size());
        starts.push_back(count ? static_cast<std::uint32_t>(next) : kEnd);
        std::copy(e.bytes.begin(), e.bytes.end(),
                  file.begin() + static_cast<std::ptrdiff_t>(sectorAt(next)));
        chain(next, count);
        next += count;
    }
    put(0x30, static_cast<std::uint32_t>(next));
    chain(next, directorySectors);
    const std::size_t directoryAt = sectorAt(next);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const HandEntry& e = entries[i];
        const std::size_t at = directoryAt + 128 * i;
        for (std::size_t c = 0; c < e.name.size() && c < 31; ++c)
            put(at + 2 * c, static_cast<std::uint8_t>(e.name[c]), 2);
        put(at + 0x40,
            static_cast<std::uint32_t>(2 * (std::min<std::size_t>(e.name.size(), 31) + 1)), 2);
        file[at + 0x42] = e.type;
        file[at + 0x43] = 1; // black
        put(at + 0x44, e.left);
        put(at + 0x48, e.right);
        put(at + 0x4C, e.child);
        put(at + 0x74, starts[i]);
        put(at + 0x78, static_cast<std::uint32_t>(e.bytes.size()));
    }
    // The directory's unused entries name no siblings or child.
    for (std::size_t i = entries.size(); i < directorySectors * sectorSize / 128; ++i)
        for (const std::size_t link : {0x44, 0x48, 0x4C})
            put(directoryAt + 128 * i + link, kNoEntry);
    for (std::size_t s = 0; s < table.size(); ++s)
        put(sectorAt(s / perSector) + 4 * (s % perSector), table[s]);
    return file;
}

// A compound file of 512-byte sectors laid out sector by sector by a test, for shapes far larger
// than their data: the header and the sectors set are written where they lie, in a file made
// `size` bytes long with ftruncate, whose other sectors stay sparse (zeros).
class SparseCompoundFile {
public:
    static constexpr std::uint32_t kEnd = 0xFFFFFFFEu, kTableMark = 0xFFFFFFFDu,
                                   kFree = 0xFFFFFFFFu;
    struct Entry {
        std::string name;
        HandEntry::Type type = HandEntry::Stream;
        std::uint32_t start = kEnd;
        std::uint32_t size = 0;
        std::uint32_t left = kNoEntry, right = kNoEntry, child = kNoEntry;
    };

    SparseCompoundFile() : header_(512, 0) {
        static constexpr std::uint8_t kSignature[] = {0xD0, 0xCF, 0x11, 0xE0,
                                                      0xA1, 0xB1, 0x1A, 0xE1};
        std::copy(std::begin(kSignature), std::end(kSignature), header_.begin());
        setHeader(0x18, 0x3Eu | 3u << 16);  // minor 0x3E, version 3
        setHeader(0x1C, 0xFFFE | 9u << 16); // byte order, sector shift 9
        setHeader(0x20, 6);                 // small sectors of 64 bytes
        setHeader(0x38, 4096);
        setHeader(0x3C, kEnd);
        setHeader(0x44, kEnd);
        for (std::size_t i = 0; i < 109; ++i)
            setHeader(0x4C + 4 * i, kFree);
    }

    void setHeader(std::size_t at, std::uint32_t value) { put(header_, at, value); }
    // A word of a sector; the sector is made (free words) at its first word.
    void setWord(std::uint32_t sector, std::size_t index, std::uint32_t value) {
        put(sectorOf(sector, 0xFF), 4 * index, value);
    }
    void setBytes(std::uint32_t sector, const std::vector<std::uint8_t>& bytes) {
        std::copy(bytes.begin(), bytes.end(), sectorOf(sector, 0).begin());
    }
    // The allocation table's entries of a chain of consecutive sectors, in the table sectors
    // `tableAt` names by their index.
    template <typename TableAt>
    void chain(std::uint32_t first, std::uint32_t count, TableAt tableAt) {
        for (std::uint32_t s = first; s < first + count; ++s)
            setWord(tableAt(s / 128), s % 128, s + 1 < first + count ? s + 1 : kEnd);
    }
    // Four directory entries in a sector.
    void setEntries(std::uint32_t sector, const std::vector<Entry>& entries) {
        std::vector<std::uint8_t>& bytes = sectorOf(sector, 0);
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t at = 128 * i;
            for (const std::size_t link : {0x44, 0x48, 0x4C})
                put(bytes, at + link, kNoEntry);
            if (i >= entries.size())
                continue;
            const Entry& e = entries[i];
            for (std::size_t c = 0; c < e.name.size(); ++c)
                bytes[at + 2 * c] = static_cast<std::uint8_t>(e.name[c]);
            bytes[at + 0x40] = static_cast<std::uint8_t>(2 * (e.name.size() + 1));
            bytes[at + 0x42] = e.type;
            put(bytes, at + 0x44, e.left);
            put(bytes, at + 0x48, e.right);
            put(bytes, at + 0x4C, e.child);
            put(bytes, at + 0x74, e.start);
            put(bytes, at + 0x78, e.size);
        }
    }

    bool write(const std::string& path, std::uint64_t size) const {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return false;
        bool written = std::fwrite(header_.data(), 1, header_.size(), file) == header_.size();
        for (const auto& [sector, bytes] : sectors_)
            written = written &&
                      fseeko(file, static_cast<off_t>(512 + std::uint64_t{sector} * 512),
                             SEEK_SET) == 0 &&
                      std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        written = written && ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
        return std::fclose(file) == 0 && written;
    }

private:
    static void put(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes.at(at + static_cast<std::size_t>(i)) =
                static_cast<std::uint8_t>(value >> (8 * i));
    }
    std::vector<std::uint8_t>& sectorOf(std::uint32_t sector, std::uint8_t fill) {
        std::vector<std::uint8_t>& bytes = sectors_[sector];
        if (bytes.empty())
            bytes.assign(512, fill);
        return bytes;
    }
    std::vector<std::uint8_t> header_;
    std::map<std::uint32_t, std::vector<std::uint8_t>> sectors_;
};

// The places in a compound file of 512-byte sectors and one allocation table sector: the
// header's fields, the table's entries and the directory's entries.
class CompoundFileLayout {
public:
    explicit CompoundFileLayout(std::vector<std::uint8_t>& file) : file_(file) {}

    bool isSmallFile() const { return word(0x1E, 2) == 9 && word(0x2C) == 1; }
    std::uint32_t word(std::size_t at, int bytes = 4) const {
        std::uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | file_.at(at + static_cast<std::size_t>(i));
        return v;
    }
    void setWord(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file_.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(v >> (8 * i));
    }
    static std::size_t sectorAt(std::uint32_t sector) { return (std::size_t{sector} + 1) * 512; }

    // The allocation table's entry of a sector: the next sector of its chain.
    std::size_t fatEntry(std::uint32_t sector) const { return sectorAt(word(0x4C)) + 4 * sector; }
    std::uint32_t next(std::uint32_t sector) const { return word(fatEntry(sector)); }
    std::uint32_t lastOfChain(std::uint32_t sector) const {
        for (int steps = 0; steps < 128 && next(sector) < 0xFFFFFFF0u; ++steps)
            sector = next(sector);
        return sector;
    }
    std::uint32_t directoryStart() const { return word(0x30); }
    std::uint32_t miniFatStart() const { return word(0x3C); }

    // The directory entry (128 bytes) of this name; 0 when there is none.
    std::size_t entry(const std::string& name) const {
        std::uint32_t sector = directoryStart();
        for (int steps = 0; steps < 16 && sector < 0xFFFFFFF0u; ++steps) {
            for (std::size_t e = 0; e < 4; ++e) {
                const std::size_t at = sectorAt(sector) + 128 * e;
                if (word(at + 0x40, 2) == 2 * (name.size() + 1) && nameAt(at) == name)
                    return at;
            }
            sector = next(sector);
        }
        return 0;
    }
    // The index of a directory entry, as the tree's links name it.
    std::uint32_t indexOf(std::size_t entryAt) const {
        std::uint32_t sector = directoryStart();
        for (std::uint32_t n = 0; n < 16 && sector < 0xFFFFFFF0u; ++n) {
            if (entryAt >= sectorAt(sector) && entryAt < sectorAt(sector) + 512)
                return 4 * n + static_cast<std::uint32_t>((entryAt - sectorAt(sector)) / 128);
            sector = next(sector);
        }
        return 0xFFFFFFFFu;
    }
    static constexpr std::size_t kLeft = 0x44;
    static constexpr std::size_t kRight = 0x48;
    static constexpr std::size_t kChild = 0x4C;
    static constexpr std::size_t kStart = 0x74;
    static constexpr std::size_t kSize = 0x78;

private:
    std::string nameAt(std::size_t at) const {
        std::string name;
        for (std::size_t i = 0; i + 2 < word(at + 0x40, 2); i += 2)
            name += static_cast<char>(file_.at(at + i));
        return name;
    }
    std::vector<std::uint8_t>& file_;
};

} // namespace kfm::test
