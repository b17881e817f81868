#pragma once
// Compound files (structured storage) for the tests, written with libgsf's writer: streams and
// storages at the top of the file, in the order given. Files this small use 512-byte sectors
// and a single sector of the allocation table; CompoundFileLayout finds the places the damage
// cases change.

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <cstdint>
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
