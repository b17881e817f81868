#include "RowPacker.h"

#include <algorithm>
#include <utility>

#include "PackedRows.h"
#include "RowCallbacks.h"

namespace kpx {

namespace {

std::size_t nonNegative(int value) {
    return static_cast<std::size_t>(std::max(value, 0));
}

int packedDepth(const KpxCodecContext& context, RowPacker::Source source) {
    if (source == RowPacker::Source::Bgr)
        return 24;
    if (source == RowPacker::Source::Bgra)
        return 32;
    return std::min(KpxNormalizeBitCount(context.bitsPerPixel), 8);
}

// The byte after the last pixel of a row: set bits at 1 bit a pixel, else the fill index.
std::uint8_t paddingByte(int depth, std::uint8_t fillIndex) {
    if (depth == 1)
        return 0xFF;
    if (depth >= 24)
        return 0;
    return repeatedIndexByte(depth, fillIndex);
}

// Whether the rows a packer makes are decoded into the image's own rows: the library's store
// takes them, as 8-bit indices into 8-bit rows at least as long as the decoded ones. Short rows
// are copied, which costs less than finding their place.
bool decodesInPlace(const KpxCodecContext& context, RowPacker::Source source, int depth,
                    std::size_t decodedBytes) {
    constexpr std::size_t kShortestInPlace = 64;
    if (decodedBytes < kShortestInPlace || context.storeRow != &KpxStoreRow ||
        source != RowPacker::Source::Indices || depth != 8)
        return false;
    const KpxRowLayout layout = KpxGetRowLayout();
    return layout.depth == 8 && layout.bits && layout.rowBytes >= decodedBytes;
}

} // namespace

RowPacker::RowPacker(const KpxCodecContext& context, KpxProgressProc progress, Source source,
                     std::uint8_t fillIndex)
    : storeRow_(context.storeRow), progress_(progress), source_(source),
      depth_(packedDepth(context, source)), fillIndex_(fillIndex),
      decodedBytes_(nonNegative(context.width) *
                    static_cast<std::size_t>(depth_ >= 24 ? depth_ / 8 : 1)),
      decodedCapacity_(std::max<std::size_t>(decodedBytes_, KpxGetRowLayout().rowBytes)),
      packedBytes_(
          std::max<std::size_t>(KpxGetRowLayout().rowBytes, dibRowBytes(context.width, depth_))),
      inPlace_(decodesInPlace(context, source, depth_, decodedBytes_)),
      storedBytes_(inPlace_ ? KpxGetRowLayout().rowBytes : 0), rows_(nonNegative(context.height)) {
    const std::size_t total = decodedCapacity_ + packedBytes_ + rows_;
    std::uint8_t* block = inline_.data();
    if (total > inline_.size()) {
        heap_ = std::make_unique_for_overwrite<std::uint8_t[]>(total);
        block = heap_.get();
    }
    decoded_ = block;
    packed_ = decoded_ + decodedCapacity_;
    stored_ = packed_ + packedBytes_;
    std::fill_n(decoded_, decodedCapacity_ + packedBytes_, std::uint8_t{0});
    std::fill_n(stored_, rows_, std::uint8_t{0});
}

// The image's row `row` to decode into, or the row buffer where the image has no such row.
std::span<std::uint8_t> RowPacker::placedRow(int row) {
    placedRow_ = KpxStoreTarget(row);
    placedIndex_ = row;
    if (!placedRow_)
        return rowBuffer();
    return {placedRow_, decodedBytes_};
}

// Counts a row about to be stored; false for a row outside the picture.
bool RowPacker::countRow(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_)
        return false;
    if (progress_)
        progress_();
    std::uint8_t& stored = stored_[static_cast<std::size_t>(row)];
    distinctRowsStored_ += stored == 0 ? 1 : 0;
    stored = 1;
    ++rowsStored_;
    return true;
}

// The row buffer made ready to store: rows of whole bytes a pixel are stored from the decoded row
// itself, padded in place; others are packed.
std::uint8_t* RowPacker::finishedRow() {
    if (depth_ >= 8) {
        std::fill(decoded_ + decodedBytes_, decoded_ + decodedCapacity_,
                  paddingByte(depth_, fillIndex_));
        return decoded_;
    }
    pack();
    return packed_;
}

bool RowPacker::storeRow(int row) {
    if (!countRow(row))
        return false;
    // A row decoded in its place is padded there and stored from there (the store copies
    // nothing).
    if (placedRow_ && placedIndex_ == row) {
        std::uint8_t* const placed = std::exchange(placedRow_, nullptr);
        std::fill(placed + decodedBytes_, placed + storedBytes_, paddingByte(depth_, fillIndex_));
        return storeRow_(placed, row) == 0;
    }
    return !storeRow_ || storeRow_(finishedRow(), row) == 0;
}

bool RowPacker::storePackedRow(std::span<const std::uint8_t> packed, int depth, int row) {
    if (depth != depth_ || !copyPacked(packed)) {
        const std::span<std::uint8_t> indices = rowBuffer();
        if (depth <= 8)
            unpackRow(packed.data(), depth, indices);
        else
            std::copy_n(packed.begin(), std::min(indices.size(), packed.size()), indices.begin());
        return storeRow(row);
    }
    if (!countRow(row))
        return false;
    return !storeRow_ || storeRow_(packed_, row) == 0;
}

// Puts a row packed at the image's depth (below 8 bits) into the packed row as pack() would: the
// bits after the last pixel are padding. False when the row cannot be taken as it is.
bool RowPacker::copyPacked(std::span<const std::uint8_t> packed) {
    if (depth_ >= 8 || source_ != Source::Indices)
        return false;
    const std::size_t bits = decodedBytes_ * static_cast<std::size_t>(depth_);
    const std::size_t whole = bits / 8;
    const std::size_t rest = bits % 8;
    if (packed.size() < whole + (rest ? 1 : 0))
        return false;
    const std::uint8_t padding = paddingByte(depth_, fillIndex_);
    std::copy_n(packed.begin(), whole, packed_);
    std::fill(packed_ + whole, packed_ + packedBytes_, padding);
    if (rest) {
        const auto keep = static_cast<std::uint8_t>(0xFF00u >> rest);
        packed_[whole] = static_cast<std::uint8_t>((packed[whole] & keep) | (padding & ~keep));
    }
    return true;
}

bool RowPacker::fillMissingRows() {
    if (distinctRowsStored_ == rows_)
        return true;
    std::fill_n(decoded_, decodedCapacity_, source_ == Source::Indices ? fillIndex_ : 0);
    // Every missing row is the same fill: it is made ready once.
    std::uint8_t* const fill = finishedRow();
    for (std::size_t row = 0; row < rows_; ++row) {
        if (stored_[row])
            continue;
        if (!countRow(static_cast<int>(row)))
            return false;
        if (storeRow_ && storeRow_(fill, static_cast<int>(row)) != 0)
            return false;
    }
    return true;
}

void RowPacker::pack() {
    std::fill_n(packed_, packedBytes_, paddingByte(depth_, fillIndex_));
    // Any index but 0 sets the pixel of a 1-bit image: it has two colours.
    if (depth_ == 1)
        packNonZeroRow(rowBuffer(), packed_);
    else
        packRow(rowBuffer(), packed_, depth_);
}

} // namespace kpx
