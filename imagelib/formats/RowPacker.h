#pragma once
// Takes the rows a decoder produces (one 8-bit index a pixel, or 24-bit blue-green-red, or 32-bit
// blue-green-red-alpha), packs them to the image's row layout and stores them through the codec
// context's store-row callback.
// It counts the rows for the progress function and gives the rows the data never reached the
// fill value, so a decoder only produces rows.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "CodecContext.h"

namespace kpx {

class RowPacker {
public:
    enum class Source { Indices, Bgr, Bgra };

    // Rows of context.width pixels, context.height rows. Index rows are packed to the depth of
    // context.bitsPerPixel (1, 4 or 8 after rounding up); rows not reached take fillIndex.
    // Blue-green-red(-alpha) rows are stored as 24-bit (32-bit) rows; rows not reached are black.
    RowPacker(const KpxCodecContext& context, KpxProgressProc progress, Source source,
              std::uint8_t fillIndex = 0);
    RowPacker(const RowPacker&) = delete;
    RowPacker& operator=(const RowPacker&) = delete;

    // Memory for the next decoded row: width bytes of indices, or 3 (4) x width bytes.
    std::span<std::uint8_t> rowBuffer() { return {decoded_, decodedBytes_}; }
    // Memory for decoded row `row` (counted from the top): the image's own row where the
    // library's store takes the indices as they are (8 bits a pixel into an 8-bit image), so
    // that the row is not copied; else the row buffer.
    std::span<std::uint8_t> rowBuffer(int row) { return inPlace_ ? placedRow(row) : rowBuffer(); }

    // Packs the row buffer and stores it as picture row `row` (counted from the top). False when
    // the store asks to stop.
    bool storeRow(int row);

    // Stores a row of indices already packed at `depth` bits (1, 4 or 8, as in a DIB row) as
    // picture row `row`. Rows of the image's own depth pass as they are; others are unpacked into
    // the row buffer and packed again.
    bool storePackedRow(std::span<const std::uint8_t> packed, int depth, int row);

    // Stores the fill for every row not stored yet; false when the store asks to stop.
    bool fillMissingRows();

    int rowsStored() const { return rowsStored_; }

private:
    std::span<std::uint8_t> placedRow(int row);
    bool countRow(int row);
    std::uint8_t* finishedRow();
    void pack();
    bool copyPacked(std::span<const std::uint8_t> packed);

    KpxRowFunction storeRow_;
    KpxProgressProc progress_;
    Source source_;
    int depth_;
    std::uint8_t fillIndex_;
    std::size_t decodedBytes_;
    // The decoded row (with room for the padding of a stored row), the packed row and a flag a
    // row for the rows stored, one block: on the stack for small pictures (an animation of tiny
    // frames makes one packer a frame), else on the heap.
    static constexpr std::size_t kInlineBytes = 1024;
    std::array<std::uint8_t, kInlineBytes> inline_;
    std::unique_ptr<std::uint8_t[]> heap_;
    std::uint8_t* decoded_;
    std::size_t decodedCapacity_;
    std::uint8_t* packed_;
    std::size_t packedBytes_;
    std::uint8_t* stored_;
    // Whether rows are decoded into the image's own rows (of storedBytes_ each), and the one
    // handed out last with its index.
    bool inPlace_;
    std::size_t storedBytes_;
    std::uint8_t* placedRow_ = nullptr;
    int placedIndex_ = -1;
    std::size_t rows_;
    std::size_t distinctRowsStored_ = 0;
    int rowsStored_ = 0;
};

} // namespace kpx
