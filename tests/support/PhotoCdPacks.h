#pragma once
// Photo CD image packs the tests write themselves: the signature sector, the attributes byte
// (orientation in bits 0-1, highest resolution in bits 2-3) and the three plain resolutions
// stored as pairs of rows (Y, Y, C1, C2), each filled from a function of the landscape pixel;
// and the tests' own encoder of 4Base and 16Base residual components.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kfm::test {

struct YccSample {
    std::uint8_t y = 0;
    std::uint8_t c1 = 156; // no colour
    std::uint8_t c2 = 137;
};

// The sample of landscape pixel (x, y) at a resolution (1 Base/16, 2 Base/4, 3 Base); chroma is
// taken at even x and y.
using YccPattern = std::function<YccSample(int resolution, int x, int y)>;

constexpr std::size_t kPcdSector = 2048;
constexpr std::array<std::size_t, 4> kPcdPlainSector = {0, 4, 23, 96};
constexpr std::array<int, 4> kPcdWidth = {96, 192, 384, 768};
constexpr std::array<int, 4> kPcdHeight = {64, 128, 256, 512};

inline std::vector<std::uint8_t> makePhotoCdPack(std::uint8_t attributes, const YccPattern& pattern,
                                                 int lastResolution = 3) {
    const std::size_t end =
        kPcdPlainSector[lastResolution] * kPcdSector +
        std::size_t(kPcdWidth[lastResolution]) * kPcdHeight[lastResolution] * 3 / 2;
    std::vector<std::uint8_t> pack(end, 0);
    std::memcpy(pack.data() + kPcdSector, "PCD_IPI", 7);
    pack[0xE02] = attributes;
    for (int r = 1; r <= lastResolution; ++r) {
        const int w = kPcdWidth[r];
        std::uint8_t* block = pack.data() + kPcdPlainSector[r] * kPcdSector;
        for (int pair = 0; pair < kPcdHeight[r] / 2; ++pair, block += std::size_t(w) * 3) {
            for (int x = 0; x < w; ++x) {
                block[x] = pattern(r, x, 2 * pair).y;
                block[w + x] = pattern(r, x, 2 * pair + 1).y;
            }
            for (int x = 0; x < w / 2; ++x) {
                const YccSample chroma = pattern(r, 2 * x, 2 * pair);
                block[2 * w + x] = chroma.c1;
                block[2 * w + w / 2 + x] = chroma.c2;
            }
        }
    }
    return pack;
}

// One entry of a residual Huffman table.
struct ResidualCode {
    int residual = 0; // -128..127
    std::uint16_t bits = 0;
    int length = 0; // 1..16
};

// A Huffman table for the residuals in order of frequency: codes of 2, 4, 4, 5, 5 ... 16, 16
// bits, each ending with a zero bit, so no run of codes holds the 23 one bits of a sync word.
inline std::vector<ResidualCode> residualCodes(const std::vector<int>& residuals) {
    std::vector<ResidualCode> codes;
    int code = 0;
    int length = 0;
    for (std::size_t i = 0; i < residuals.size(); ++i) {
        const int next = i == 0 ? 1 : 3 + static_cast<int>(i - 1) / 2; // before the zero bit
        code = i == 0 ? 0 : (code + 1) << (next - length);
        length = next;
        codes.push_back({residuals[i], static_cast<std::uint16_t>(code << 1), length + 1});
    }
    return codes;
}

// What one resolution's residual component holds: its tables (one for 4Base; luma, chroma 1
// and chroma 2 for 16Base) and the residual of each sample of the rows that have a record.
// Planes: 0 luma, 2 chroma 1, 3 chroma 2; chroma rows are counted as luma rows (even only).
struct ResidualLayer {
    std::vector<std::vector<ResidualCode>> tables;
    std::function<bool(int plane, int row)> hasRecord;
    std::function<int(int plane, int x, int row)> residual; // a value the plane's table holds
};

// Writes bits most significant first.
class PcdBitWriter {
public:
    void put(std::uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            current_ = static_cast<std::uint8_t>(current_ << 1 | (value >> i & 1));
            if (++used_ == 8) {
                bytes_.push_back(current_);
                current_ = 0;
                used_ = 0;
            }
        }
    }
    std::size_t bitCount() const { return bytes_.size() * 8 + used_; }
    // The bytes, the last one filled up with zero bits.
    std::vector<std::uint8_t> finish() {
        while (used_ != 0)
            put(0, 1);
        return bytes_;
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint8_t current_ = 0;
    int used_ = 0;
};

inline std::vector<std::uint8_t> residualTableBytes(const std::vector<ResidualCode>& codes) {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(codes.size() - 1)};
    for (const ResidualCode& code : codes) {
        const auto aligned = static_cast<std::uint16_t>(code.bits << (16 - code.length));
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>(code.length - 1),
                                   static_cast<std::uint8_t>(aligned >> 8),
                                   static_cast<std::uint8_t>(aligned & 0xFF),
                                   static_cast<std::uint8_t>(code.residual)});
    }
    return bytes;
}

// The records of a component: for each row its luma record, then on even rows its chroma
// records, each a sync word, the header and a code per sample; then the ending record. Sets
// `syncEnd` to the bit just after the ending record's sync word.
inline std::vector<std::uint8_t> residualRecords(const ResidualLayer& layer, int width, int height,
                                                 std::size_t& syncEnd) {
    PcdBitWriter out;
    const auto record = [&](int plane, int row) {
        out.put(0xFFFFFE, 24);
        out.put(static_cast<std::uint32_t>(plane << 14 | row << 1), 16);
    };
    for (int row = 0; row < height; ++row)
        for (const int plane : {0, 2, 3}) {
            if ((plane != 0 && row % 2 != 0) || !layer.hasRecord(plane, row))
                continue;
            const auto& table = layer.tables.at(plane == 0 ? 0 : plane - 1);
            record(plane, row);
            for (int x = 0; x < (plane == 0 ? width : width / 2); ++x) {
                const int value = layer.residual(plane, x, row);
                const auto code = std::find_if(table.begin(), table.end(),
                                               [&](const auto& c) { return c.residual == value; });
                if (code == table.end())
                    throw std::invalid_argument("a residual the table does not hold");
                out.put(code->bits, code->length);
            }
        }
    out.put(0xFFFFFE, 24);
    syncEnd = out.bitCount();
    out.put(static_cast<std::uint32_t>(height << 1), 16);
    out.put(0, 32);
    return out.finish();
}

// Where a pack's residual components lie, as makePhotoCdPackWithResiduals wrote them.
struct PhotoCdResidualLayout {
    std::size_t fourBaseEnd = 0;       // the byte count that completes 4Base's ending header
    std::size_t sixteenBaseTables = 0; // where 16Base's tables start
    std::size_t sixteenBaseEnd = 0;    // the byte count that completes 16Base's ending header
};

// A pack with 4Base residuals, and 16Base ones when given, over the plain resolutions of
// makePhotoCdPack. 4Base's table is at sector 388 and its records start at sector 389 (after
// `lead` zero bytes, which a reader skips on its way to the first sync word); 16Base's tables
// are twelve sectors after the sector in which the byte after 4Base's ending sync word lies, and
// its records start at the next sector. `layout`, when given, says where the components lie.
inline std::vector<std::uint8_t>
makePhotoCdPackWithResiduals(std::uint8_t attributes, const YccPattern& pattern,
                             const ResidualLayer& fourBase,
                             const std::optional<ResidualLayer>& sixteenBase, std::size_t lead = 0,
                             PhotoCdResidualLayout* layout = nullptr) {
    PhotoCdResidualLayout where;
    // The ending record's 16-bit header follows its sync word.
    const auto headerEnd = [](std::size_t start, std::size_t syncEnd) {
        return start + (syncEnd + 16 + 7) / 8;
    };
    std::vector<std::uint8_t> pack = makePhotoCdPack(attributes, pattern);
    const auto append = [&](const std::vector<std::uint8_t>& bytes) {
        pack.insert(pack.end(), bytes.begin(), bytes.end());
    };
    const auto padTo = [&](std::size_t sector) { pack.resize(sector * kPcdSector, 0); };
    padTo(388);
    append(residualTableBytes(fourBase.tables.at(0)));
    padTo(389);
    pack.resize(pack.size() + lead, 0);
    std::size_t syncEnd = 0;
    const std::size_t start = pack.size();
    append(residualRecords(fourBase, 1536, 1024, syncEnd));
    where.fourBaseEnd = headerEnd(start, syncEnd);
    if (sixteenBase) {
        const std::size_t end = start + (syncEnd + 7) / 8;
        const std::size_t tableSector = (end + kPcdSector - 1) / kPcdSector + 12;
        padTo(tableSector);
        where.sixteenBaseTables = pack.size();
        for (const auto& table : sixteenBase->tables)
            append(residualTableBytes(table));
        padTo(tableSector + 1);
        const std::size_t sixteenBaseStart = pack.size();
        append(residualRecords(*sixteenBase, 3072, 2048, syncEnd));
        where.sixteenBaseEnd = headerEnd(sixteenBaseStart, syncEnd);
    }
    if (layout)
        *layout = where;
    // The last sector filled up.
    padTo((pack.size() + kPcdSector - 1) / kPcdSector);
    return pack;
}

} // namespace kfm::test
