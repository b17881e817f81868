/*
 * Builds and reads the library's GIF application extensions. Each writer starts from
 * applicationHeader (introducer 0x21, label 0xFF, an 11-byte identifier), adds the object's fixed
 * record as the first sub-block, then its variable parts split into sub-blocks of at most 255
 * bytes, then a zero terminator. PendingItemsReader::application works the other way: it splits
 * the block into sub-blocks, reads the first as the record and turns the rest into text, caption,
 * metafile bits or NP-image arrays. A record from the older text block is widened by
 * convertOldTextRecord before it is read.
 */
#include "GifObjectBlocks.h"

#include <algorithm>
#include <cstring>

#include "ByteReader.h"
#include "ByteWriter.h"
#include "ObjectRecordBytes.h"
#include "metafile/EnhMetafile.h"

namespace kpx::gif {

namespace {

namespace rec = kfm::records;
using kpx::ByteReader;
using kpx::ByteWriter;

constexpr std::string_view kLoopId = "NETSCAPE2.0";
constexpr std::string_view kTitleId = "KFMTITLE4.0";
constexpr std::string_view kOldTextId = "KFMTEXTI4.0";
constexpr std::string_view kTextId = "KFMTEXTI5";
constexpr std::string_view kControlId = "KFMCTRLI5";
constexpr std::string_view kVectorId = "KFMVECTI5";
constexpr std::string_view kNpImageId = "KFMNPIMGI5";
// Fixed record size of "KFMTEXTI4.0"; convertOldTextRecord reads its input as 85 bytes.
constexpr std::size_t kOldTextRecordSize = 85;

// Appends a piece of text up to its first NUL, as the texts are NUL-terminated.
void appendText(std::string& text, std::span<const std::uint8_t> piece) {
    const auto end = std::find(piece.begin(), piece.end(), std::uint8_t{0});
    text.append(piece.begin(), end);
}

constexpr std::size_t kIdentifierSize = 11;

// Identifiers longer than 11 characters are cut to 11 and shorter ones are padded with zero bytes,
// so the header is always 14 bytes; "NETSCAPE2.0" has exactly 11 characters and gets no padding.
ByteVector applicationHeader(std::string_view identifier) {
    ByteVector out;
    ByteWriter w(out);
    w.u8(0x21);
    w.u8(0xFF);
    w.u8(kIdentifierSize);
    const std::string_view id = identifier.substr(0, kIdentifierSize);
    w.text(id);
    w.zeros(kIdentifierSize - id.size());
    return out;
}

// A record travels as the first sub-block of its block.
void appendRecord(ByteVector& out, std::span<const std::uint8_t> record) {
    // The record's size is written as a single length byte, so a record must fit in one sub-block.
    ByteWriter w(out);
    w.u8(static_cast<std::uint8_t>(record.size()));
    w.bytes(record);
}

std::string_view asText(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::unique_ptr<TextObjectRecord> readTextRecord(std::span<const std::uint8_t> first) {
    auto record = std::make_unique<TextObjectRecord>(rec::readTextObjectRecord(first));
    // The record's own text is dropped; application sets the text from the sub-blocks after the
    // record, and leaves it empty when there are none.
    record->text.reset();
    return record;
}

// Needs at least one sub-block, which application checks before calling. Arrays are read in their
// stored order, and each one takes whole sub-blocks until its byte count is reached. For example,
// a count of 300 takes sub-blocks of 255 and 45. If a sub-block would go past the count, the array
// is set with what it has so far and no later array is set.
std::unique_ptr<NPImageObjectRecord> readNpImage(const SubBlockList& subs) {
    const rec::StoredNPImageRecord stored = rec::readNPImageObjectRecord(subs.blocks[0]);
    auto record = std::make_unique<NPImageObjectRecord>(stored.record);
    std::size_t next = 1;
    for (const int index : stored.sizes.storedOrder()) {
        const std::uint64_t wanted = stored.sizes.byteCount(index);
        std::vector<std::uint8_t> bytes;
        bool damaged = false;
        while (bytes.size() < wanted && next < subs.blocks.size()) {
            const auto sub = subs.blocks[next++];
            if (bytes.size() + sub.size() > wanted) {
                damaged = true; // a sub-block would carry the array past its count
                break;
            }
            bytes.insert(bytes.end(), sub.begin(), sub.end());
        }
        rec::setNPImageArray(*record, index, bytes);
        if (damaged)
            break;
    }
    return record;
}

} // namespace

void PendingItemsReader::comment(std::string text) {
    const std::string piece(text.c_str()); // a comment ends at its first NUL
    // Comments before the same image are joined, so "a" then "b" gives "a|b".
    if (items.comment)
        *items.comment += kCommentSeparator + piece;
    else
        items.comment = piece;
}

bool PendingItemsReader::takesApplication(const std::array<char, 11>& id) const {
    return identifierIs(id, kTitleId) || identifierIs(id, kTextId) ||
           identifierIs(id, kOldTextId) || identifierIs(id, kControlId) ||
           identifierIs(id, kVectorId) || identifierIs(id, kNpImageId);
}

void PendingItemsReader::application(const ApplicationBlock& block) {
    const auto& id = block.identifier;
    const bool title = identifierIs(id, kTitleId);
    const bool text = identifierIs(id, kTextId) || identifierIs(id, kOldTextId);
    const bool control = identifierIs(id, kControlId);
    const bool vector = identifierIs(id, kVectorId);
    const bool npImage = identifierIs(id, kNpImageId);
    // A block of a known kind always clears its pending item first, even when extensions are not
    // read. A later block of the same kind therefore replaces an earlier one, and a skipped block
    // leaves nothing behind.
    if (title)
        items.title.reset();
    if (text)
        items.text.reset();
    if (control)
        items.control.reset();
    if (vector)
        items.vector.reset();
    if (npImage)
        items.npImage.reset();
    if (!readExtensions_ || !(title || text || control || vector || npImage))
        return;

    // A title has no record: all of its sub-blocks are joined, each cut at its first NUL.
    const SubBlockList subs = splitSubBlocks(block.subBlocks);
    if (title) {
        std::string joined;
        for (const auto& sub : subs.blocks)
            appendText(joined, sub);
        items.title = std::move(joined);
        return;
    }
    // The objects need their record in the first sub-block; a block without sub-blocks leaves the
    // item cleared.
    if (subs.blocks.empty())
        return;
    const auto rest = std::span(subs.blocks).subspan(1);
    if (text) {
        // The old record is first widened to the 148-byte layout that readTextRecord expects.
        if (identifierIs(id, kOldTextId)) {
            const auto converted = convertOldTextRecord(subs.blocks[0]);
            items.text = readTextRecord(converted);
        } else {
            items.text = readTextRecord(subs.blocks[0]);
        }
        if (!rest.empty()) {
            std::string joined;
            for (const auto& sub : rest)
                appendText(joined, sub);
            items.text->text = std::move(joined);
        }
    } else if (control) {
        items.control =
            std::make_unique<ControlObjectRecord>(rec::readControlObjectRecord(subs.blocks[0]));
        items.control->text.reset();
        items.control->caption.reset();
        // The first sub-block after the record is the control's text and every later one belongs
        // to the caption. This is why controlObjectBlock limits the first text to one sub-block.
        if (!rest.empty()) {
            items.control->text.emplace();
            appendText(*items.control->text, rest[0]);
        }
        if (rest.size() > 1) {
            items.control->caption.emplace();
            for (const auto& sub : rest.subspan(1))
                appendText(*items.control->caption, sub);
        }
    } else if (vector) {
        items.vector =
            std::make_unique<VectorObjectRecord>(rec::readVectorObjectRecord(subs.blocks[0]));
        // The sub-blocks after the record are joined into the metafile's bits. With none, the
        // metafile stays as readVectorObjectRecord left it.
        std::vector<std::uint8_t> bits;
        for (const auto& sub : rest)
            bits.insert(bits.end(), sub.begin(), sub.end());
        if (!bits.empty())
            items.vector->metafile.reset(
                SetEnhMetaFileBits(static_cast<UINT>(bits.size()), bits.data()));
    } else if (npImage) {
        items.npImage = readNpImage(subs);
    }
}

void appendSubBlocks(ByteVector& out, std::string_view bytes) {
    constexpr std::size_t kMaxSubBlock = 255;
    ByteWriter w(out);
    // For example, 600 bytes give sub-blocks of 255, 255 and 90 bytes, and empty input writes
    // nothing.
    for (std::size_t at = 0; at < bytes.size(); at += kMaxSubBlock) {
        const std::string_view piece = bytes.substr(at, kMaxSubBlock);
        w.u8(static_cast<std::uint8_t>(piece.size()));
        w.text(piece);
    }
}

ByteVector commentBlock(std::string_view text) {
    // An empty comment gives just 0x21 0xFE 0x00.
    ByteVector out = {0x21, 0xFE};
    appendSubBlocks(out, text);
    out.push_back(0);
    return out;
}

// Header, one 3-byte sub-block holding 1 and the little-endian count, then the terminator: 19
// bytes in all.
ByteVector loopBlock(std::uint16_t loopCount) {
    ByteVector out = applicationHeader(kLoopId);
    ByteWriter w(out);
    w.u8(3); // one sub-block: its id 1 and the count
    w.u8(1);
    w.u16le(loopCount);
    w.u8(0);
    return out;
}

ByteVector titleBlock(std::string_view title) {
    ByteVector out = applicationHeader(kTitleId);
    appendSubBlocks(out, title);
    out.push_back(0);
    return out;
}

ByteVector textObjectBlock(const TextObjectRecord& record) {
    ByteVector out = applicationHeader(kTextId);
    appendRecord(out, rec::writeTextObjectRecord(record));
    if (record.text)
        appendSubBlocks(out, *record.text);
    out.push_back(0);
    return out;
}

ByteVector controlObjectBlock(const ControlObjectRecord& record) {
    ByteVector out = applicationHeader(kControlId);
    appendRecord(out, rec::writeControlObjectRecord(record));
    auto appendText = [&out](std::string_view text) {
        // An empty text is written as a sub-block holding one zero byte rather than as no
        // sub-block. The reader then still finds the text in its place and keeps the caption
        // second, and cutting at the NUL gives it back as empty.
        if (text.empty())
            out.insert(out.end(), {0x01, 0x00});
        else
            appendSubBlocks(out, text);
    };
    // The reader gives the first text one sub-block: a longer one would spill into the second.
    const std::string_view first = record.text ? std::string_view(*record.text) : "";
    appendText(first.substr(0, kControlFirstTextMax));
    appendText(record.caption ? std::string_view(*record.caption) : "");
    out.push_back(0);
    return out;
}

std::optional<ByteVector> vectorObjectBlock(const VectorObjectRecord& record) {
    // The first call, with no buffer, returns the size, and zero means there are no bytes to
    // write. The second call must copy exactly that many.
    const UINT size = GetEnhMetaFileBits(record.metafile.get(), 0, nullptr);
    if (size == 0)
        return std::nullopt;
    std::vector<std::uint8_t> bits(size);
    if (GetEnhMetaFileBits(record.metafile.get(), size, bits.data()) != size)
        return std::nullopt;
    ByteVector out = applicationHeader(kVectorId);
    appendRecord(out, rec::writeVectorObjectRecord(record));
    appendSubBlocks(out, asText(bits));
    out.push_back(0);
    return out;
}

std::optional<ByteVector> npImageObjectBlock(const NPImageObjectRecord& record) {
    // Yields nothing when an array is too large for the record's counts.
    const auto bytes = rec::writeNPImageObjectRecord(record);
    if (!bytes)
        return std::nullopt;
    ByteVector out = applicationHeader(kNpImageId);
    appendRecord(out, *bytes);
    // Arrays are written in the same stored order that readNpImage reads them.
    for (const int index : rec::npImageArraySizes(record).storedOrder())
        appendSubBlocks(out, asText(rec::npImageArrayBytes(record, index)));
    out.push_back(0);
    return out;
}

// The old record: 0/2 position (16-bit), 4 colour, 8 shadow flag, 9 shadow colour, 13/15 shadow
// offsets (16-bit), 17 the four flag bytes, 21 LOGFONTA, 81 unused. The new record takes the
// positions and offsets widened to 32 bits; its matrix, interpolation and the rest stay zero.
std::array<std::uint8_t, 148> convertOldTextRecord(std::span<const std::uint8_t> oldBytes) {
    const auto old = kpx::zeroPadded<kOldTextRecordSize>(oldBytes);
    ByteReader in(old);
    const std::int16_t left = in.i16le();
    const std::int16_t top = in.i16le();
    const auto color = in.bytes(4);
    const std::uint8_t isShadow = in.u8();
    const auto shadowColor = in.bytes(4);
    const std::int16_t shadowX = in.i16le();
    const std::int16_t shadowY = in.i16le();
    const auto flags = in.bytes(4);
    const auto font = in.bytes(60);

    // New layout: 0 left, 4 top, 8 colour, 12 shadow colour, 16 and 20 shadow offsets, 24 flags,
    // 28 the 60-byte font, ending at 88.
    ByteVector out;
    ByteWriter w(out);
    w.i32le(left);
    w.i32le(top);
    w.bytes(color);
    w.bytes(shadowColor);
    w.i32le(shadowX);
    w.i32le(shadowY);
    w.bytes(flags);
    w.bytes(font);
    // Adds 36 zero bytes (88 to 124), so the shadow flag lands at 124; zeroPadded then fills bytes
    // 125 to 147.
    w.zeros(124 - w.size()); // matrix and interpolation
    w.u8(isShadow);
    return kpx::zeroPadded<148>(out); // the text pointer at 144 stays null
}

} // namespace kpx::gif
