#include "Residuals.h"

#include "PerPixel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

namespace kfm::photocd {

namespace {

constexpr std::uint32_t kSyncWord = 0xFFFFFE; // 24 bits
constexpr int kSyncBits = 24;
constexpr int kHeaderBits = 16;
constexpr int kCodeBits = 16;
constexpr int kMaxTables = 3;

// Reads a source bit by bit, most significant bit first, through a window of its bytes. Past the
// end of the source it reads zero bits and says it is exhausted.
class BitReader {
public:
    BitReader(const ByteSource& source, std::uint64_t offset)
        : source_(source), size_(source.size()), bit_(offset * 8) {}

    // The next 32 bits, the first in the top bit.
    std::uint32_t peek32() {
        const std::uint64_t byte = bit_ / 8;
        cover(byte, 5);
        std::uint64_t word = 0;
        if (byte >= start_ && byte - start_ + 5 <= filled_) {
            const std::uint8_t* p = window_.data() + (byte - start_);
            word = std::uint64_t{p[0]} << 32 | std::uint64_t{p[1]} << 24 |
                   std::uint64_t{p[2]} << 16 | std::uint64_t{p[3]} << 8 | p[4];
        } else {
            for (int i = 0; i < 5; ++i)
                word = word << 8 | windowByte(byte + i);
        }
        return static_cast<std::uint32_t>(word >> (8 - bit_ % 8));
    }
    void skip(int bits) { bit_ += static_cast<std::uint64_t>(bits); }
    std::uint64_t bitPosition() const { return bit_; }
    // True when bits past the source's end have been read or skipped.
    bool exhausted() const { return bit_ > size_ * 8; }
    bool atSync() { return peek32() >> (32 - kSyncBits) == kSyncWord; }

    // Moves to the next sync word at or after the position; false when the source ends first.
    // A sync word covers the whole byte after the one it starts in, so only the bytes before
    // 0xFF bytes are searched bit by bit.
    bool seekSync() {
        while (bit_ + kSyncBits <= size_ * 8) {
            if (atSync())
                return true;
            const std::uint64_t next = bit_ / 8 + 1;
            if (byteAt(next) == 0xFF)
                ++bit_;
            else
                bit_ = (nextFullByte(next + 1) - 1) * 8;
        }
        return false;
    }

private:
    static constexpr std::size_t kWindowBytes = 64 * 1024;

    // Makes the window hold the bytes from `from` on, `count` of them or up to the source's end.
    void cover(std::uint64_t from, std::size_t count) {
        const std::uint64_t windowEnd = start_ + filled_;
        if (from < size_ && (from < start_ || (from + count > windowEnd && windowEnd < size_)))
            fill(from);
    }
    // A byte of the window; 0 outside it.
    std::uint8_t windowByte(std::uint64_t index) const {
        return index >= start_ && index - start_ < filled_ ? window_[index - start_] : 0;
    }
    std::uint8_t byteAt(std::uint64_t index) {
        cover(index, 1);
        return windowByte(index);
    }
    void fill(std::uint64_t from) {
        start_ = from;
        filled_ = static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, size_ - from));
        window_.resize(kWindowBytes);
        if (!source_.read(from, std::span(window_.data(), filled_)))
            filled_ = 0;
    }
    // The index of the first 0xFF byte at or after `from`, or the source's size.
    std::uint64_t nextFullByte(std::uint64_t from) {
        while (from < size_) {
            byteAt(from);
            if (!filled_)
                return size_;
            const std::uint8_t* begin = window_.data() + (from - start_);
            const std::size_t count = filled_ - static_cast<std::size_t>(from - start_);
            if (const void* found = std::memchr(begin, 0xFF, count))
                return from +
                       static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(found) - begin);
            from += count;
        }
        return size_;
    }

    const ByteSource& source_;
    const std::uint64_t size_;
    std::uint64_t bit_;
    std::vector<std::uint8_t> window_;
    std::uint64_t start_ = 0;
    std::size_t filled_ = 0;
};

// A Huffman table as a lookup on the next 16 bits.
class HuffmanTable {
public:
    struct Code {
        int length = 0; // 0: no code starts with these bits
        int residual = 0;
    };

    // Reads the table at the offset and moves the offset past it. A length over 16 bits, or a
    // code that begins with another, is BadData.
    Status read(const ByteSource& source, std::uint64_t& offset) {
        std::array<std::uint8_t, 1> count{};
        if (!source.read(offset, count))
            return Status::Truncated;
        std::vector<std::uint8_t> bytes((count[0] + 1) * 4);
        if (!source.read(offset + 1, bytes))
            return Status::Truncated;
        offset += 1 + bytes.size();
        std::vector<Entry> entries;
        for (std::size_t i = 0; i < bytes.size(); i += 4) {
            const int length = bytes[i] + 1;
            if (length > kCodeBits)
                return Status::BadData;
            const unsigned shift = static_cast<unsigned>(kCodeBits - length);
            const std::size_t code = static_cast<std::size_t>(bytes[i + 1] << 8 | bytes[i + 2]);
            entries.push_back({code >> shift << shift, std::size_t{1} << shift,
                               static_cast<std::uint8_t>(length), bytes[i + 3]});
        }
        if (!prefixFree(entries))
            return Status::BadData;
        lengths_.assign(std::size_t{1} << kCodeBits, 0);
        residuals_.assign(std::size_t{1} << kCodeBits, 0);
        for (const Entry& entry : entries) {
            std::fill_n(lengths_.begin() + entry.first, entry.span, entry.length);
            std::fill_n(residuals_.begin() + entry.first, entry.span, entry.residual);
        }
        return Status::Ok;
    }

    Code lookup(std::uint32_t nextBits) const {
        const std::size_t index = nextBits >> (32 - kCodeBits);
        return {lengths_[index], static_cast<std::int8_t>(residuals_[index])};
    }

private:
    // An entry as the range of 16-bit values that begin with its code.
    struct Entry {
        std::size_t first;
        std::size_t span;
        std::uint8_t length;
        std::uint8_t residual;
    };

    static bool prefixFree(std::vector<Entry>& entries) {
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.first < b.first; });
        for (std::size_t i = 1; i < entries.size(); ++i)
            if (entries[i - 1].first + entries[i - 1].span > entries[i].first)
                return false;
        return true;
    }

    std::vector<std::uint8_t> lengths_;
    std::vector<std::uint8_t> residuals_;
};

// One record: the plane and row it changes and where its residuals are kept.
struct Record {
    int plane; // 0 luma, 1 chroma 1, 2 chroma 2
    int row;   // of that plane
    std::size_t first;
    int count;
};

// A component's records, read whole before the picture they change is made, so that damaged
// data fails before that work.
struct Records {
    std::vector<Record> rows;
    std::vector<std::int8_t> residuals;
};

Status readRow(BitReader& reader, const HuffmanTable& table, int count,
               std::vector<std::int8_t>& residuals) {
    for (int i = 0; i < count; ++i) {
        const HuffmanTable::Code code = table.lookup(reader.peek32());
        if (!code.length)
            return reader.exhausted() ? Status::Truncated : Status::BadData;
        reader.skip(code.length);
        residuals.push_back(static_cast<std::int8_t>(code.residual));
    }
    return reader.exhausted() ? Status::Truncated : Status::Ok;
}

// The header of the record whose sync word the reader stands on.
struct RecordHeader {
    unsigned plane; // as stored: 0 luma, 2 chroma 1, 3 chroma 2
    int row;
    std::uint64_t afterSync; // the bit just after the sync word
};

// Reads the sync word and the header after it; false when the source ends first.
bool readRecordHeader(BitReader& reader, RecordHeader& header) {
    reader.skip(kSyncBits);
    const std::uint32_t bits = reader.peek32() >> (32 - kHeaderBits);
    header = {bits >> 14, static_cast<int>(bits >> 1 & 0x1FFF), reader.bitPosition()};
    reader.skip(kHeaderBits);
    return !reader.exhausted();
}

// The offset of the first byte after the ending record's sync word.
std::uint64_t endAfter(const RecordHeader& ending) {
    return (ending.afterSync + 7) / 8;
}

// The plane a header names (0 luma, 2 chroma 1, 3 chroma 2) as an index of the planes and of
// the tables; -1 for none.
int planeIndex(unsigned plane) {
    return plane == 0 ? 0 : plane >= 2 ? static_cast<int>(plane) - 1 : -1;
}

// Reads the records up to the ending one. A well-formed component changes each row of each
// plane at most once, so more samples than the picture holds is damaged data (and would
// otherwise let a file ask for memory out of all proportion to the picture).
Status readRecords(BitReader& reader, std::span<const HuffmanTable> tables, const Size& size,
                   Records& records, std::uint64_t& end) {
    const std::size_t samples = static_cast<std::size_t>(size.width) * size.height * 3 / 2;
    for (;;) {
        RecordHeader header{};
        if (!readRecordHeader(reader, header))
            return Status::Truncated;
        const int row = header.row;
        if (row >= size.height) {
            end = endAfter(header);
            return Status::Ok;
        }
        const int plane = planeIndex(header.plane);
        if (plane < 0 || plane >= static_cast<int>(tables.size()))
            return Status::BadData;
        const Record record{plane, plane == 0 ? row : row / 2, records.residuals.size(),
                            plane == 0 ? size.width : size.width / 2};
        if (records.residuals.size() + static_cast<std::size_t>(record.count) > samples)
            return Status::BadData;
        if (const Status status = readRow(reader, tables[plane], record.count, records.residuals);
            status != Status::Ok)
            return status;
        records.rows.push_back(record);
        // Well-formed data has the next sync word right here; damaged data may have bits
        // before it.
        if (!reader.atSync() && !reader.seekSync())
            return Status::Truncated;
    }
}

// Where the records of a component start: the first sector after its tables, which end at
// tablesEnd.
std::uint64_t recordsStart(std::uint64_t tablesEnd) {
    return (tablesEnd + kSectorBytes - 1) / kSectorBytes * kSectorBytes;
}

int tableCountOf(const ResidualComponent& component) {
    return std::clamp(component.tableCount, 1, kMaxTables);
}

KFM_PER_PIXEL void applyRecords(const Records& records, YccPlanes& planes) {
    const std::array<std::uint8_t*, 3> planeData = {planes.luma.data(), planes.chroma1.data(),
                                                    planes.chroma2.data()};
    for (const Record& record : records.rows) {
        std::uint8_t* row =
            planeData[record.plane] + static_cast<std::size_t>(record.row) * record.count;
        const std::int8_t* residual = records.residuals.data() + record.first;
        for (int x = 0; x < record.count; ++x)
            row[x] = static_cast<std::uint8_t>(std::clamp(row[x] + residual[x], 0, 255));
    }
}

// One row of the doubled plane from a row of samples and the row below it (the same row at the
// bottom): the samples with their means between them, or the means of the two rows.
KFM_PER_PIXEL void doubledRow(const std::uint8_t* row, const std::uint8_t* below, int width,
                              std::uint8_t* even, std::uint8_t* odd) {
    for (int x = 0; x + 1 < width; ++x, ++row, ++below, even += 2, odd += 2) {
        even[0] = row[0];
        even[1] = static_cast<std::uint8_t>((row[0] + row[1] + 1) >> 1);
        odd[0] = static_cast<std::uint8_t>((row[0] + below[0] + 1) >> 1);
        odd[1] = static_cast<std::uint8_t>((row[0] + row[1] + below[0] + below[1] + 2) >> 2);
    }
    // The last column repeats its neighbour.
    even[0] = even[1] = row[0];
    odd[0] = odd[1] = static_cast<std::uint8_t>((row[0] + below[0] + 1) >> 1);
}

std::vector<std::uint8_t> doubledPlane(const std::vector<std::uint8_t>& plane, int width,
                                       int height) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = plane.data() + static_cast<std::size_t>(y) * width;
        const std::uint8_t* below = y + 1 < height ? row + width : row;
        std::uint8_t* even = out.data() + static_cast<std::size_t>(2 * y) * 2 * width;
        doubledRow(row, below, width, even, even + 2 * width);
    }
    return out;
}

} // namespace

YccPlanes doubled(const YccPlanes& planes) {
    const int halfWidth = planes.width / 2;
    const int halfHeight = planes.height / 2;
    return {planes.width * 2, planes.height * 2,
            doubledPlane(planes.luma, planes.width, planes.height),
            doubledPlane(planes.chroma1, halfWidth, halfHeight),
            doubledPlane(planes.chroma2, halfWidth, halfHeight)};
}

Status addResiduals(const ByteSource& source, const ResidualComponent& component,
                    const LowerPlanes& lower, YccPlanes& planes, std::uint64_t& end) {
    std::vector<HuffmanTable> tables(static_cast<std::size_t>(tableCountOf(component)));
    std::uint64_t offset = component.tableOffset;
    for (HuffmanTable& table : tables)
        if (const Status status = table.read(source, offset); status != Status::Ok)
            return status;
    BitReader reader(source, recordsStart(offset));
    if (!reader.seekSync())
        return Status::Truncated;
    Records records;
    if (const Status status = readRecords(reader, tables, component.size, records, end);
        status != Status::Ok)
        return status;
    if (const Status status = lower(planes); status != Status::Ok)
        return status;
    if (planes.width != component.size.width || planes.height != component.size.height)
        return Status::BadData;
    applyRecords(records, planes);
    return Status::Ok;
}

Status findResidualsEnd(const ByteSource& source, const ResidualComponent& component,
                        std::uint64_t& end) {
    std::uint64_t offset = component.tableOffset;
    for (int i = 0; i < tableCountOf(component); ++i) {
        std::array<std::uint8_t, 1> count{};
        if (!source.read(offset, count))
            return Status::Truncated;
        offset += 1 + (std::uint64_t{count[0]} + 1) * 4;
    }
    if (offset > source.size())
        return Status::Truncated;
    BitReader reader(source, recordsStart(offset));
    while (reader.seekSync()) {
        RecordHeader header{};
        if (!readRecordHeader(reader, header))
            return Status::Truncated;
        if (header.row >= component.size.height) {
            end = endAfter(header);
            return Status::Ok;
        }
    }
    return Status::Truncated;
}

} // namespace kfm::photocd
