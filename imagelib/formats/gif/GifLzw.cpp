#include "GifLzw.h"

#include "memory/MemoryPages.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace kpx::gif {

static_assert(std::endian::native == std::endian::little,
              "the bit reader loads little-endian words");

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeWidth = 12;

constexpr std::array<int, 4> kPassStart = {0, 4, 2, 1};
constexpr std::array<int, 4> kPassStep = {8, 8, 4, 2};

// The bits read ahead of the codes, least-significant bit first.
struct BitBuffer {
    std::uint64_t bits = 0;
    int count = 0;
};

// Reads codes least-significant bit first from a chain of data sub-blocks, which arrives in
// pieces (one piece when it is in memory; a sub-block may span two pieces). The chain ends at a
// zero length byte or at the end of the last piece; a sub-block announcing more bytes than
// remain yields the bytes that are there.
// The one reader of the library that does not go through ByteReader: decoding speed rests on its
// fast path, which loads eight bytes at a time from inside a sub-block; every load is bounded by
// the sub-block's own remaining length and by the piece's end. The decoder keeps the bit buffer
// in its own variables and calls topUp only when it runs short, so the loop over the codes
// works in registers.
class SubBlockBitReader {
public:
    explicit SubBlockBitReader(ByteChunks& pieces) : pieces_(pieces) {}

    // Fills the buffer to more than 56 bits, or with what is left of the chain.
    [[gnu::noinline]] BitBuffer topUp(BitBuffer b) {
        while (b.count <= 56) {
            if (blockLeft_ == 0 && !openBlock())
                return b;
            if (blockLeft_ >= 8 && b.count < 56) {
                std::uint64_t word;
                std::memcpy(&word, p_, sizeof word); // all 8 bytes lie inside this sub-block
                const int n = (63 - b.count) >> 3;
                b.bits |= (word & ((std::uint64_t{1} << (8 * n)) - 1)) << b.count;
                p_ += n;
                blockLeft_ -= static_cast<std::size_t>(n);
                b.count += 8 * n;
            } else {
                b.bits |= std::uint64_t{*p_++} << b.count;
                b.count += 8;
                --blockLeft_;
            }
        }
        return b;
    }

private:
    // Starts the next run of bytes to read: the rest of a sub-block that went on past the end of
    // the last piece, or the next sub-block. blockLeft_ counts the bytes of the run that lie in
    // the current piece; the rest of the sub-block waits in blockRest_.
    bool openBlock() {
        if (ended_)
            return false;
        if (blockRest_ == 0) {
            if (p_ == end_ && !nextPiece())
                return end();
            blockRest_ = *p_++;
            if (blockRest_ == 0)
                return end();
        }
        if (p_ == end_ && !nextPiece())
            return end();
        blockLeft_ = std::min(blockRest_, static_cast<std::size_t>(end_ - p_));
        blockRest_ -= blockLeft_;
        return true;
    }

    bool end() {
        ended_ = true;
        return false;
    }

    [[gnu::noinline]] bool nextPiece() {
        const std::span<const std::uint8_t> piece = pieces_.next();
        p_ = piece.data();
        end_ = piece.data() + piece.size();
        return !piece.empty();
    }

    ByteChunks& pieces_;
    const std::uint8_t* p_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    std::size_t blockLeft_ = 0;
    std::size_t blockRest_ = 0;
    bool ended_ = false;
};

// A coder's tables, taken from those the thread keeps for the next image and given back to them
// afterwards: a load or save of many small frames would otherwise allocate (and fault in) tens
// of KiB for every frame. A coder started while another runs on the thread gets tables of its
// own. Empty when they cannot be allocated.
template <typename Tables> class ThreadTables {
public:
    ThreadTables() : tables_(std::move(kept())), reused_(tables_ != nullptr) {
        if (!tables_)
            tables_.reset(new (std::nothrow) Tables);
        // Tables that allocate parts of their own tell whether they got them.
        if constexpr (requires(const Tables& t) { t.usable(); })
            if (tables_ && !tables_->usable())
                tables_.reset();
    }
    ~ThreadTables() {
        if (tables_ && !kept())
            kept() = std::move(tables_);
    }
    ThreadTables(const ThreadTables&) = delete;
    ThreadTables& operator=(const ThreadTables&) = delete;

    Tables* get() const { return tables_.get(); }
    Tables* operator->() const { return tables_.get(); }
    explicit operator bool() const { return tables_ != nullptr; }
    // Whether the tables served an image before (and hold what it left).
    bool reused() const { return reused_; }

private:
    static std::unique_ptr<Tables>& kept() {
        thread_local std::unique_ptr<Tables> tables;
        return tables;
    }

    std::unique_ptr<Tables> tables_;
    bool reused_;
};

// The decoder's string table. A string is kept as its last one to eight bytes (its tail, in one
// word, first byte lowest) and the code of the string before that tail, whose length is a
// multiple of eight: writing a string then takes one step along the prefix links for every
// eight bytes rather than for every byte, and strings of up to eight bytes take none.
struct DecoderTables {
    std::array<std::uint64_t, kMaxCodes> tail;
    std::array<std::uint16_t, kMaxCodes> prefix;
    std::array<std::uint16_t, kMaxCodes> length;
    std::array<std::uint8_t, kMaxCodes> first;
    std::array<std::uint8_t, kMaxCodes> stack;
    // The root entries below this code hold their single pixels; string entries overwrite the
    // roots from clear + 2 up. Tables that serve many small images set up only the roots an
    // image's code size needs and an earlier image overwrote.
    int rootsReady = 0;

    // Makes the codes 0..clear - 1 the single pixels, and records that codes from clear + 2
    // up will be overwritten by the image.
    void prepareRoots(int clear) {
        for (int c = rootsReady; c < clear; ++c) {
            const auto i = static_cast<std::size_t>(c);
            tail[i] = static_cast<std::uint64_t>(c);
            prefix[i] = 0;
            length[i] = 1;
            first[i] = static_cast<std::uint8_t>(c);
        }
        rootsReady = clear;
    }

    // Makes entry n the string of code `old` followed by one byte.
    void add(std::size_t n, std::size_t old, std::uint8_t byte) {
        const std::size_t oldLength = length[old];
        const std::size_t inTail = tailBytes(oldLength);
        if (inTail < 8) {
            tail[n] = tail[old] | (std::uint64_t{byte} << (8 * inTail));
            prefix[n] = prefix[old];
        } else {
            tail[n] = byte;
            prefix[n] = static_cast<std::uint16_t>(old);
        }
        first[n] = first[old];
        length[n] = static_cast<std::uint16_t>(oldLength + 1);
    }

    // Writes the string of code, len bytes (its length), to out[0..len).
    void write(std::size_t code, std::size_t len, std::uint8_t* out) const {
        const std::size_t inTail = tailBytes(len);
        std::uint8_t* end = out + len - inTail;
        storeBytes(end, tail[code], inTail);
        for (std::size_t c = code; end != out;) {
            c = prefix[c];
            end -= 8;
            std::memcpy(end, &tail[c], 8);
        }
    }

    // The bytes of a string of len bytes that its tail holds: 1..8.
    static std::size_t tailBytes(std::size_t len) { return ((len - 1) & 7) + 1; }

    // Stores the low n bytes (1..8) of word at out, as two stores that may overlap.
    static void storeBytes(std::uint8_t* out, std::uint64_t word, std::size_t n) {
        if (n == 1) {
            *out = static_cast<std::uint8_t>(word);
        } else if (n >= 4) {
            const auto low = static_cast<std::uint32_t>(word);
            const auto high = static_cast<std::uint32_t>(word >> (8 * (n - 4)));
            std::memcpy(out, &low, 4);
            std::memcpy(out + n - 4, &high, 4);
        } else if (n >= 2) {
            const auto low = static_cast<std::uint16_t>(word);
            const auto high = static_cast<std::uint16_t>(word >> (8 * (n - 2)));
            std::memcpy(out, &low, 2);
            std::memcpy(out + n - 2, &high, 2);
        }
    }
};

// Places decoded strings into the sink's rows in file order.
class RowWriter {
public:
    RowWriter(LzwRowSink& sink, int width, int height, RowOrder order)
        : sink_(sink), width_(width), rows_(height, order) {
        if (width <= 0 || height <= 0)
            rows_ = RowSequence(0, order);
    }

    // Opens the first row; false when the sink refuses it.
    bool start() { return rows_.done() || openRow(); }
    bool discarding() const { return rows_.done(); }
    std::size_t left() const { return rowLeft_; }
    std::uint8_t* cursor() const { return cursor_; }
    int rowsDone() const { return rowsDone_; }
    // Takes over the place in the open row that the caller reached writing on its own.
    void moveTo(std::uint8_t* cursor, std::size_t left) {
        cursor_ = cursor;
        rowLeft_ = left;
    }

    // Accounts for n bytes written at the cursor; false when the sink asked to stop.
    bool advance(std::size_t n) {
        cursor_ += n;
        rowLeft_ -= n;
        return rowLeft_ != 0 || finishRow();
    }

    // Copies bytes across rows; false when the sink asked to stop.
    bool write(const std::uint8_t* src, std::size_t n) {
        while (n != 0 && !discarding()) {
            const std::size_t chunk = std::min(n, rowLeft_);
            std::memcpy(cursor_, src, chunk);
            src += chunk;
            n -= chunk;
            if (!advance(chunk))
                return false;
        }
        return true;
    }

private:
    bool openRow() {
        const std::span<std::uint8_t> row = sink_.rowBuffer(rows_.row());
        if (row.size() < static_cast<std::size_t>(width_))
            return false;
        cursor_ = row.data();
        rowLeft_ = static_cast<std::size_t>(width_);
        return true;
    }

    bool finishRow() {
        if (!sink_.rowDone(rows_.row()))
            return false;
        ++rowsDone_;
        rows_.advance();
        return rows_.done() || openRow();
    }

    LzwRowSink& sink_;
    int width_;
    RowSequence rows_;
    std::uint8_t* cursor_ = nullptr;
    std::size_t rowLeft_ = 0;
    int rowsDone_ = 0;
};

class BufferSink final : public LzwRowSink {
public:
    BufferSink(std::span<std::uint8_t> pixels, int width) : pixels_(pixels), width_(width) {}
    std::span<std::uint8_t> rowBuffer(int row) override {
        const std::size_t offset = static_cast<std::size_t>(row) * static_cast<std::size_t>(width_);
        if (offset + static_cast<std::size_t>(width_) > pixels_.size())
            return {};
        return pixels_.subspan(offset, static_cast<std::size_t>(width_));
    }
    bool rowDone(int) override { return true; }

private:
    std::span<std::uint8_t> pixels_;
    int width_;
};

class BufferSource final : public LzwRowSource {
public:
    BufferSource(std::span<const std::uint8_t> pixels, int width)
        : pixels_(pixels), width_(width) {}
    std::span<const std::uint8_t> row(int row) override {
        const std::size_t offset = static_cast<std::size_t>(row) * static_cast<std::size_t>(width_);
        if (offset + static_cast<std::size_t>(width_) > pixels_.size())
            return {};
        return pixels_.subspan(offset, static_cast<std::size_t>(width_));
    }

private:
    std::span<const std::uint8_t> pixels_;
    int width_;
};

// Appends the encoder's bytes to a vector.
class VectorByteSink final : public LzwByteSink {
public:
    explicit VectorByteSink(std::vector<std::uint8_t>& out) : out_(out) {}
    void write(std::span<const std::uint8_t> bytes) override {
        out_.insert(out_.end(), bytes.begin(), bytes.end());
    }

private:
    std::vector<std::uint8_t>& out_;
};

// Packs codes least-significant bit first into 255-byte sub-blocks, each handed to the sink with
// its length byte as it fills. The codes gather in a 64-bit word that goes out four bytes at a
// time.
class CodeWriter {
public:
    explicit CodeWriter(LzwByteSink& out) : out_(out) {}

    void put(std::uint32_t code, int width) {
        acc_ |= std::uint64_t{code} << nbits_;
        nbits_ += width;
        if (nbits_ >= 32)
            emitWord();
    }

    // Writes the bits still held, the last sub-block and the terminator.
    void finish() {
        while (nbits_ > 0) {
            emitByte(static_cast<std::uint8_t>(acc_));
            acc_ >>= 8;
            nbits_ -= 8;
        }
        acc_ = 0;
        nbits_ = 0;
        if (used_ != 0)
            flushBlock();
        constexpr std::uint8_t terminator = 0;
        out_.write(std::span(&terminator, 1));
    }

private:
    // The sub-block's bytes follow its length byte at block_[0].
    static constexpr std::size_t kBlockBytes = 255;

    void emitWord() {
        if (used_ + 4 <= kBlockBytes) {
            const auto word = static_cast<std::uint32_t>(acc_);
            for (int i = 0; i < 4; ++i)
                block_[1 + used_ + static_cast<std::size_t>(i)] =
                    static_cast<std::uint8_t>(word >> (8 * i));
            used_ += 4;
            if (used_ == kBlockBytes)
                flushBlock();
        } else {
            for (int i = 0; i < 4; ++i)
                emitByte(static_cast<std::uint8_t>(acc_ >> (8 * i)));
        }
        acc_ >>= 32;
        nbits_ -= 32;
    }

    void emitByte(std::uint8_t byte) {
        block_[1 + used_++] = byte;
        if (used_ == kBlockBytes)
            flushBlock();
    }

    void flushBlock() {
        block_[0] = static_cast<std::uint8_t>(used_);
        out_.write(std::span(block_.data(), 1 + used_));
        used_ = 0;
    }

    LzwByteSink& out_;
    std::array<std::uint8_t, 1 + kBlockBytes> block_{};
    std::size_t used_ = 0;
    std::uint64_t acc_ = 0;
    int nbits_ = 0;
};

// The encoder's string table: open addressing over (prefix code, pixel) keys. Entries carry a
// generation stamp so that a reset only bumps the generation.
// Besides, every prefix code keeps a shortcut to the child it led to last, with that child's
// pixel and the generation: long repeating runs follow the same children again and again, and
// the shortcut finds them with one load, where the hash needs a multiplication and its probes
// on top, all waiting for the code found one pixel before.
class EncoderTable {
public:
    static constexpr int kBits = 13;
    static constexpr std::uint32_t kSize = 1u << kBits;
    static constexpr std::uint32_t kMask = kSize - 1;

    // The arrays come zeroed from calloc: zero is generation 0's stamp, and memory the system
    // hands out zeroed is not written, so that a page the coder never reaches (most of them for a
    // small frame) is never touched.
    EncoderTable() : arrays_(static_cast<Arrays*>(std::calloc(1, sizeof(Arrays)))) {}
    // False when the arrays could not be allocated.
    bool usable() const { return arrays_ != nullptr; }

    void reset() {
        if (++generation_ == (1u << 12)) {
            clearStamps();
            generation_ = 1;
        }
    }

    // The generation placed above a pixel (pixelStamp() | pixel), as the shortcuts compare it;
    // it changes with reset.
    std::uint32_t pixelStamp() const { return generation_ << 8; }

    // Follows the shortcuts from prefix along the pixels from p for as long as they lead on,
    // leaving in prefix the code reached; the pixel where they stopped (end when they lead all
    // the way). stamp is pixelStamp().
    const std::uint8_t* followShortcuts(const std::uint8_t* p, const std::uint8_t* end,
                                        std::uint32_t stamp, std::uint32_t& prefix) const {
        const std::uint32_t* const shortcuts = arrays_->shortcuts.data();
        std::uint32_t code = prefix;
        for (; p != end; ++p) {
            const std::uint32_t entry = shortcuts[code];
            if ((entry >> kCodeBits) != (stamp | *p))
                break;
            code = entry & kCodeMask;
        }
        prefix = code;
        return p;
    }

    void setShortcut(std::uint32_t prefix, std::uint32_t stampedPixel, std::uint32_t child) {
        arrays_->shortcuts[prefix] = (stampedPixel << kCodeBits) | child;
    }

    // The slot of key (20 bits), found or empty; `found` tells which.
    std::uint32_t find(std::uint32_t key, bool& found) const {
        const std::uint32_t stamped = key | (generation_ << 20);
        std::uint32_t h = (key * 2654435761u) >> (32 - kBits);
        for (;;) {
            const std::uint32_t entry = arrays_->keys[h];
            if (entry == stamped) {
                found = true;
                return h;
            }
            if ((entry >> 20) != generation_) {
                found = false;
                return h;
            }
            h = (h + 1) & kMask;
        }
    }

    std::uint16_t code(std::uint32_t slot) const { return arrays_->codes[slot]; }
    void store(std::uint32_t slot, std::uint32_t key, std::uint16_t code) {
        arrays_->keys[slot] = key | (generation_ << 20);
        arrays_->codes[slot] = code;
    }

private:
    static constexpr int kCodeBits = 12;
    static constexpr std::uint32_t kCodeMask = (1u << kCodeBits) - 1;

    // Stamps of generation 0, which no reset hands out: nothing is found or followed.
    void clearStamps() {
        arrays_->keys.fill(0);
        arrays_->shortcuts.fill(0);
    }

    struct Arrays {
        std::array<std::uint32_t, kSize> keys;
        std::array<std::uint16_t, kSize> codes;
        // Per prefix code: generation (12 bits), pixel (8 bits), child code (12 bits).
        std::array<std::uint32_t, kMaxCodes> shortcuts;
    };
    struct FreeArrays {
        void operator()(Arrays* arrays) const { std::free(arrays); }
    };
    std::unique_ptr<Arrays, FreeArrays> arrays_;
    std::uint32_t generation_ = 1;
};

} // namespace

RowSequence::RowSequence(int height, RowOrder order)
    : height_(height), interlaced_(order == RowOrder::Interlaced), row_(height > 0 ? 0 : -1) {}

void RowSequence::advance() {
    if (row_ < 0)
        return;
    if (!interlaced_) {
        row_ = row_ + 1 < height_ ? row_ + 1 : -1;
        return;
    }
    row_ += kPassStep[static_cast<std::size_t>(pass_)];
    while (row_ >= height_) {
        if (++pass_ == 4) {
            row_ = -1;
            return;
        }
        row_ = kPassStart[static_cast<std::size_t>(pass_)];
    }
}

LzwDecodeResult decodeLzw(std::span<const std::uint8_t> subBlocks, int minimumCodeSize, int width,
                          int height, RowOrder order, LzwRowSink& sink) {
    SpanChunks pieces(subBlocks);
    return decodeLzw(pieces, minimumCodeSize, width, height, order, sink);
}

LzwDecodeResult decodeLzw(ByteChunks& subBlocks, int minimumCodeSize, int width, int height,
                          RowOrder order, LzwRowSink& sink) {
    // Code sizes up to 11 keep the first codes within the format's 12 bits; above 8 the roots
    // past 255 are no pixel an index byte can hold.
    if (minimumCodeSize < 1 || minimumCodeSize > kMaxCodeWidth - 1)
        return {CodecStatus::Damaged, 0};
    const ThreadTables<DecoderTables> tables;
    if (!tables)
        return {CodecStatus::OutOfMemory, 0};
    // A large picture fills the whole table again and again: a thread's new tables get their
    // pages at once then.
    constexpr std::uint64_t kPixelsFillingTheTables = std::uint64_t{1} << 16;
    if (!tables.reused() && static_cast<std::uint64_t>(std::max(width, 0)) * std::max(height, 0) >=
                                kPixelsFillingTheTables)
        kfm::memory::populateForWriting(tables.get(), sizeof(DecoderTables));
    auto& length = tables->length;
    auto& first = tables->first;

    const int clear = 1 << minimumCodeSize;
    const int end = clear + 1;
    const auto rootsPastAByte = static_cast<unsigned>(std::max(clear - 256, 0));
    tables->prepareRoots(clear);
    int next = clear + 2;
    int codeWidth = minimumCodeSize + 1;
    int limit = 1 << codeWidth;
    int old = -1;

    RowWriter rows(sink, width, height, order);
    auto result = [&rows](CodecStatus status) { return LzwDecodeResult{status, rows.rowsDone()}; };
    if (!rows.start())
        return result(CodecStatus::Stopped);
    // The free part of the open row, kept here while strings end inside it and handed back to
    // the writer when one reaches the row's end (or rows are done: then nothing is left).
    std::uint8_t* cursor = rows.cursor();
    std::size_t left = rows.left();

    SubBlockBitReader reader(subBlocks);
    BitBuffer bits;
    for (;;) {
        if (bits.count < codeWidth) {
            bits = reader.topUp(bits);
            if (bits.count < codeWidth)
                return result(CodecStatus::Damaged);
        }
        const auto code = static_cast<int>(bits.bits & ((1u << codeWidth) - 1));
        bits.bits >>= codeWidth;
        bits.count -= codeWidth;
        if (code == clear) {
            next = clear + 2;
            codeWidth = minimumCodeSize + 1;
            limit = 1 << codeWidth;
            old = -1;
            continue;
        }
        if (code == end)
            return result(CodecStatus::Ok);

        std::uint8_t firstByte;
        if (static_cast<unsigned>(code - 256) < rootsPastAByte) {
            return result(CodecStatus::Damaged);
        } else if (code < next) {
            firstByte = first[static_cast<std::size_t>(code)];
        } else if (code == next && old >= 0) {
            firstByte = first[static_cast<std::size_t>(old)];
        } else {
            return result(CodecStatus::Damaged);
        }
        if (old >= 0 && next < kMaxCodes) {
            tables->add(static_cast<std::size_t>(next), static_cast<std::size_t>(old), firstByte);
            ++next;
        }
        // Codes widen once the next free code no longer fits. With a minimum code size of 1 the
        // first free code (4) is already past 2 bits, so the code after the first is 3 bits wide.
        if (next >= limit && codeWidth < kMaxCodeWidth) {
            ++codeWidth;
            limit <<= 1;
        }
        old = code;

        // Every prefix link of a code leads to an entry eight bytes shorter (entries are made
        // from shorter ones only), so writing exactly `len` bytes stays inside the table.
        const auto c = static_cast<std::size_t>(code);
        const std::size_t len = length[c];
        if (len < left) {
            tables->write(c, len, cursor);
            cursor += len;
            left -= len;
            continue;
        }
        rows.moveTo(cursor, left);
        if (rows.discarding())
            continue;
        if (len == left) {
            tables->write(c, len, cursor);
            if (!rows.advance(len))
                return result(CodecStatus::Stopped);
        } else {
            std::uint8_t* const begin = tables->stack.data();
            tables->write(c, len, begin);
            if (!rows.write(begin, len))
                return result(CodecStatus::Stopped);
        }
        cursor = rows.cursor();
        left = rows.left();
    }
}

LzwDecodeResult decodeLzwImage(std::span<const std::uint8_t> subBlocks, int minimumCodeSize,
                               int width, int height, RowOrder order,
                               std::span<std::uint8_t> pixels) {
    BufferSink sink(pixels, width);
    return decodeLzw(subBlocks, minimumCodeSize, width, height, order, sink);
}

CodecStatus encodeLzw(LzwRowSource& source, int width, int height, int minimumCodeSize,
                      RowOrder order, LzwByteSink& out) {
    if (minimumCodeSize == 1)
        minimumCodeSize = 2;
    if (minimumCodeSize < 2 || minimumCodeSize > 8 || width < 0 || height < 0)
        return CodecStatus::Unsupported;
    const ThreadTables<EncoderTable> table;
    if (!table)
        return CodecStatus::OutOfMemory;
    if (table.reused())
        table->reset();

    const std::uint32_t clear = 1u << minimumCodeSize;
    const std::uint32_t end = clear + 1;
    int codeWidth = minimumCodeSize + 1;
    std::uint32_t next = clear + 2;

    const auto codeSizeByte = static_cast<std::uint8_t>(minimumCodeSize);
    out.write(std::span(&codeSizeByte, 1));
    CodeWriter writer(out);
    writer.put(clear, codeWidth);

    bool havePrefix = false;
    std::uint32_t prefix = 0;
    std::uint32_t stamp = table->pixelStamp();
    if (width > 0) {
        for (RowSequence rows(height, order); !rows.done(); rows.advance()) {
            const std::span<const std::uint8_t> row = source.row(rows.row());
            if (row.size() < static_cast<std::size_t>(width))
                return CodecStatus::Stopped;
            const std::uint8_t* p = row.data();
            const std::uint8_t* const rowEnd = p + width;
            if (!havePrefix) {
                prefix = *p++;
                if (prefix >= clear)
                    return CodecStatus::Unsupported;
                havePrefix = true;
            }
            for (; (p = table->followShortcuts(p, rowEnd, stamp, prefix)) != rowEnd; ++p) {
                // A pixel the code size cannot carry is never in the table: it is refused below,
                // where every string ends that the table does not know.
                const std::uint32_t k = *p;
                const std::uint32_t stampedPixel = stamp | k;
                const std::uint32_t key = (prefix << 8) | k;
                bool found;
                const std::uint32_t slot = table->find(key, found);
                if (found) {
                    table->setShortcut(prefix, stampedPixel, table->code(slot));
                    prefix = table->code(slot);
                    continue;
                }
                if (k >= clear)
                    return CodecStatus::Unsupported;
                writer.put(prefix, codeWidth);
                prefix = k;
                if (next == kMaxCodes - 1) {
                    // The table holds codes up to 4094: start over. Clearing here rather than
                    // right after storing 4094 lets that last entry serve one more match.
                    writer.put(clear, codeWidth);
                    codeWidth = minimumCodeSize + 1;
                    next = clear + 2;
                    table->reset();
                    stamp = table->pixelStamp();
                    continue;
                }
                table->store(slot, key, static_cast<std::uint16_t>(next));
                table->setShortcut(key >> 8, stampedPixel, next);
                if (next == (1u << codeWidth))
                    ++codeWidth;
                ++next;
            }
        }
    }
    if (havePrefix) {
        writer.put(prefix, codeWidth);
        // The decoder adds an entry for this last code; it widens its codes when that entry
        // fills the current width, so the end code must follow at the wider width too.
        if (next == (1u << codeWidth) && codeWidth < kMaxCodeWidth)
            ++codeWidth;
    }
    writer.put(end, codeWidth);
    writer.finish();
    return CodecStatus::Ok;
}

CodecStatus encodeLzw(LzwRowSource& source, int width, int height, int minimumCodeSize,
                      RowOrder order, std::vector<std::uint8_t>& out) {
    VectorByteSink sink(out);
    return encodeLzw(source, width, height, minimumCodeSize, order, sink);
}

CodecStatus encodeLzwImage(std::span<const std::uint8_t> pixels, int width, int height,
                           int minimumCodeSize, RowOrder order, std::vector<std::uint8_t>& out) {
    BufferSource source(pixels, width);
    return encodeLzw(source, width, height, minimumCodeSize, order, out);
}

} // namespace kpx::gif
