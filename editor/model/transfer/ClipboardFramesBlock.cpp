/*
 * Turns selected frames into the private clipboard block and back into frames. The block is a run
 * of entries ended by a zero byte; each entry is a header of 32-bit little-endian values, a magic
 * word and the byte size of every part, then the parts in fixed order: base DIB, frame record,
 * name, comment, text record and text, control record and its two strings, vector record and
 * metafile bits, transparency DIB, alpha pair and mask DIB. A part that is absent has size 0.
 * Reading checks every header against the bytes left before making any image, and counts the
 * images the whole block needs before reading it.
 */
#include "ClipboardFramesBlock.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "FrameRoom.h"
#include "Kfm5ResourceIds.h"
#include "ObjectRecordBytes.h"
#include "PaletteRender.h"
#include "ShellServices.h"
#include "memory/GlobalMemory.h"
#include "metafile/EnhMetafile.h"

#include <array>
#include <cstring>
#include <string>

namespace {

using kfm::model::FramesEntryField;
namespace records = kfm::records;

// The alpha pair is the frame's alpha value as a signed 32-bit value followed by a zero 32-bit
// word.
constexpr std::uint32_t kAlphaPairSize = 8;
constexpr std::uint32_t kBitmapInfoHeaderSize = 40;
constexpr int kFieldCount = static_cast<int>(FramesEntryField::Count);

// One 32-bit value per FramesEntryField, indexed by the field, read and written in the array's
// order.
struct EntryHeader {
    std::array<std::uint32_t, kFieldCount> values{};
    std::uint32_t& operator[](FramesEntryField f) { return values[static_cast<int>(f)]; }
    std::uint32_t operator[](FramesEntryField f) const { return values[static_cast<int>(f)]; }
};

// One reference to a library image, dropped unless released.
class ImageRef {
public:
    explicit ImageRef(KpxHandle image = 0) : image_(image) {}
    ImageRef(const ImageRef&) = delete;
    ImageRef& operator=(const ImageRef&) = delete;
    ~ImageRef() {
        if (image_)
            KPXDeleteImage(image_);
    }
    KpxHandle get() const { return image_; }
    // After release the destructor no longer deletes the image; the caller has handed it to a new
    // owner.
    KpxHandle release() {
        const KpxHandle image = image_;
        image_ = 0;
        return image;
    }

private:
    KpxHandle image_;
};

// A stored length counts the terminating zero: "abc" gives 4. An absent text gives 0, which the
// reader treats as no text.
std::uint32_t textSize(const std::optional<std::string>& text) {
    return text ? static_cast<std::uint32_t>(text->size() + 1) : 0;
}

// The sizes must match exactly what appendEntry then writes, since readers validate and skip by
// them. A text object counts only with a text, a control only with a first string, a vector only
// with a metafile; name and comment always take at least their zero byte.
EntryHeader headerOf(const CObjFrame& frame) {
    using F = FramesEntryField;
    EntryHeader h;
    const auto base = static_cast<KpxHandle>(frame.GetImage());
    h[F::Magic] = kfm::model::kFramesEntryMagic;
    h[F::DibSize] = kfm::model::PackedDibSize(base);
    h[F::FrameRecordSize] = kfm::model::kFramesEntryFrameRecordSize;
    if (frame.hasText && frame.text->text) {
        h[F::TextRecordSize] = records::kTextObjectRecordSize;
        h[F::TextLength] = textSize(frame.text->text);
    }
    if (frame.hasControl && frame.control->text) {
        h[F::ControlRecordSize] = records::kControlObjectRecordSize;
        h[F::ControlString1Length] = textSize(frame.control->text);
        h[F::ControlString2Length] = textSize(frame.control->caption);
    }
    if (frame.hasVector && frame.vector->metafile) {
        h[F::VectorRecordSize] = records::kVectorObjectRecordSize;
        // GetEnhMetaFileBits with no buffer returns the size the bits need.
        h[F::MetafileSize] = GetEnhMetaFileBits(frame.vector->metafile.get(), 0, nullptr);
    }
    h[F::NameLength] = static_cast<std::uint32_t>(frame.name.size() + 1);
    h[F::CommentLength] = static_cast<std::uint32_t>(frame.comment.size() + 1);
    h[F::TransparencyDibSize] = kfm::model::PackedDibSize(KPXGetImageTransparentImageEx(base));
    // Only a positive alpha value adds the alpha pair and the mask picture.
    if (frame.alphaValue > 0) {
        h[F::AlphaPairSize] = kAlphaPairSize;
        h[F::AlphaDibSize] =
            kfm::model::PackedDibSize(static_cast<KpxHandle>(frame.GetMaskImage()));
    }
    return h;
}

// Appends the library's packed DIB of the image, padded with zeros to the declared size; false
// when the library gives none or a larger one.
bool appendPackedDib(KpxHandle image, std::uint32_t declared, kpx::ByteWriter& out) {
    // A declared size of 0 writes nothing. PackedDibSize counts a full colour table, so the
    // library's block may be shorter; it is padded with zeros so that exactly the declared bytes
    // follow. The block from KPXGetGlobalBlock is freed here in every case.
    if (declared == 0)
        return true;
    const HGLOBAL block = KPXGetGlobalBlock(image);
    if (!block)
        return false;
    const std::size_t size = GlobalSize(block);
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(block));
    const bool fits = bytes && size <= declared;
    if (fits) {
        out.bytes(std::span(bytes, size));
        out.zeros(declared - size);
    }
    if (bytes)
        GlobalUnlock(block);
    GlobalFree(block);
    return fits;
}

void appendText(const std::optional<std::string>& text, kpx::ByteWriter& out) {
    if (!text)
        return;
    out.text(*text);
    out.u8(0);
}

// Fourteen four-byte values; the width and height written here are skipped on reading, and
// disposal is normalised first.
void appendFrameRecord(const CObjFrame& frame, kpx::ByteWriter& out) {
    const auto base = static_cast<KpxHandle>(frame.GetImage());
    out.i32le(KPXWidth(base));
    out.i32le(KPXHeight(base));
    out.i32le(frame.left);
    out.i32le(frame.top);
    out.i32le(frame.delay);
    out.i32le(CObjFrame::NormalizeDisposal(frame.disposal));
    out.u32le(frame.transparency);
    out.zeros(6 * 4); // name, comment and the four object pointers travel apart
    out.i32le(frame.softAlpha);
}

bool appendEntry(const CObjFrame& frame, kpx::ByteWriter& out) {
    using F = FramesEntryField;
    const EntryHeader h = headerOf(frame);
    // The header comes first, then the parts in the order readEntry takes them.
    for (const std::uint32_t value : h.values)
        out.u32le(value);
    const auto base = static_cast<KpxHandle>(frame.GetImage());
    // A DIB the library cannot give, or one larger than declared, fails the entry;
    // WriteClipboardFramesBlock then drops the whole block, partial bytes included.
    if (!appendPackedDib(base, h[F::DibSize], out))
        return false;
    appendFrameRecord(frame, out);
    appendText(frame.name, out);
    appendText(frame.comment, out);
    if (h[F::TextRecordSize]) {
        out.bytes(records::writeTextObjectRecord(frame.text));
        appendText(frame.text->text, out);
    }
    if (h[F::ControlRecordSize]) {
        out.bytes(records::writeControlObjectRecord(frame.control));
        appendText(frame.control->text, out);
        appendText(frame.control->caption, out);
    }
    if (h[F::VectorRecordSize]) {
        out.bytes(records::writeVectorObjectRecord(frame.vector));
        // The bits are fetched again into a buffer of the size the header recorded.
        std::vector<std::uint8_t> bits(h[F::MetafileSize]);
        GetEnhMetaFileBits(frame.vector->metafile.get(), h[F::MetafileSize], bits.data());
        out.bytes(bits);
    }
    if (!appendPackedDib(KPXGetImageTransparentImageEx(base), h[F::TransparencyDibSize], out))
        return false;
    if (h[F::AlphaPairSize]) {
        out.i32le(frame.alphaValue);
        out.u32le(0);
        if (!appendPackedDib(static_cast<KpxHandle>(frame.GetMaskImage()), h[F::AlphaDibSize], out))
            return false;
    }
    return true;
}

// --- Reading

// A record block is either absent or exactly the record's size, and present exactly when the
// data that goes with it is.
bool recordSizeFits(std::uint32_t recordSize, std::size_t expected, bool hasData) {
    // Example: TextRecordSize must equal the text record's size when TextLength is above 0, and be
    // 0 when it is 0.
    return hasData ? recordSize == expected : recordSize == 0;
}

// Whether the header's sizes describe an entry this program writes and fit in what is left.
bool headerAddsUp(const EntryHeader& h, std::size_t remaining) {
    using F = FramesEntryField;
    // A base DIB at least as large as its info header, a frame record of the fixed size, and a
    // name and comment of at least their zero byte.
    if (h[F::Magic] != kfm::model::kFramesEntryMagic || h[F::DibSize] < kBitmapInfoHeaderSize ||
        h[F::FrameRecordSize] != kfm::model::kFramesEntryFrameRecordSize || h[F::NameLength] == 0 ||
        h[F::CommentLength] == 0)
        return false;
    // Each object record must go with its data, and a second control string without a first is
    // refused.
    if (!recordSizeFits(h[F::TextRecordSize], records::kTextObjectRecordSize,
                        h[F::TextLength] > 0) ||
        !recordSizeFits(h[F::ControlRecordSize], records::kControlObjectRecordSize,
                        h[F::ControlString1Length] > 0) ||
        (h[F::ControlString1Length] == 0 && h[F::ControlString2Length] != 0) ||
        !recordSizeFits(h[F::VectorRecordSize], records::kVectorObjectRecordSize,
                        h[F::MetafileSize] > 0))
        return false;
    // The alpha pair is either absent or exactly 8 bytes, and a mask picture needs the pair.
    if ((h[F::AlphaPairSize] != 0 && h[F::AlphaPairSize] != kAlphaPairSize) ||
        (h[F::AlphaPairSize] == 0 && h[F::AlphaDibSize] != 0))
        return false;
    // Every field after index 0 is a byte count of a part, so the sum is the entry's body; summing
    // 32-bit values in 64 bits cannot wrap, so huge sizes are refused instead of folding into a
    // small total.
    std::uint64_t total = 0;
    for (int i = 1; i < kFieldCount; ++i)
        total += h.values[i];
    return total <= remaining;
}

// A text of the block: its bytes up to the first zero; nothing when its last byte is no zero.
std::optional<std::string> readText(kpx::ByteReader& in, std::uint32_t length) {
    // A length of 0 gives no text, so a present text always takes at least one byte. An embedded
    // zero ends the string early: bytes "ab\0c\0" give "ab".
    const auto bytes = in.bytes(length);
    if (bytes.empty() || bytes.back() != 0)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(bytes.data()));
}

// Whether the bytes are a packed DIB as the library writes them: an uncompressed picture of a
// depth the library keeps, whose header, colour table and rows take the bytes' size. The picture
// the library makes from it is then never larger than a few times the block.
bool isPackedDibOfItsSize(std::span<const std::uint8_t> dib) {
    kpx::ByteReader in(dib);
    const std::uint32_t headerSize = in.u32le();
    const std::int32_t width = in.i32le();
    const std::int32_t height = in.i32le();
    const std::uint16_t planes = in.u16le();
    const std::uint16_t bpp = in.u16le();
    const std::uint32_t compression = in.u32le();
    // Only a 40-byte info header with one plane, no compression and a positive, bottom-up size of
    // at most 32767 on each side passes.
    if (in.truncated() || headerSize != kBitmapInfoHeaderSize || planes != 1 || compression != 0 ||
        width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return false;
    // Rows are padded to whole 32-bit words: width 10 at 24 bpp gives (240 + 31) / 32 * 4 = 32
    // bytes, height 5 then 160 pixel bytes. The size must cover header and pixels and may add at
    // most a full colour table (4 << bpp bytes up to 8 bpp, none above), so that picture needs
    // exactly 200 bytes.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bpp + 31) / 32 * 4;
    const std::uint64_t pixels = rowBytes * static_cast<std::uint64_t>(height);
    const std::uint64_t table = bpp <= 8 ? 4u << bpp : 0;
    return dib.size() >= kBitmapInfoHeaderSize + pixels &&
           dib.size() <= kBitmapInfoHeaderSize + table + pixels;
}

// A new image from a packed DIB of the block; 0 when the bytes make none.
KpxHandle imageFromPackedDib(std::span<const std::uint8_t> dib) {
    if (!isPackedDibOfItsSize(dib))
        return 0;
    // The bytes are copied into a fresh movable block for KPXCreateImageFromGlobal, and that block
    // is freed here whether or not an image was made.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, dib.size());
    auto* bytes = block ? static_cast<std::uint8_t*>(GlobalLock(block)) : nullptr;
    KpxHandle image = 0;
    if (bytes) {
        std::memcpy(bytes, dib.data(), dib.size());
        GlobalUnlock(block);
        image = KPXCreateImageFromGlobal(block);
    }
    if (block)
        GlobalFree(block);
    return image;
}

struct FrameRecord {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t delay = 0;
    std::int32_t disposal = 1;
    std::uint32_t transparency = 0;
    std::int32_t softAlpha = 0;
};

FrameRecord readFrameRecord(std::span<const std::uint8_t> bytes) {
    kpx::ByteReader in(bytes);
    FrameRecord r;
    in.skip(8); // width and height: the picture's own size counts
    r.left = in.i32le();
    r.top = in.i32le();
    r.delay = in.i32le();
    r.disposal = in.i32le();
    r.transparency = in.u32le();
    // The six zero words written in place of name, comment and object pointers.
    in.skip(6 * 4);
    r.softAlpha = in.i32le();
    return r;
}

// Reads one entry whose header adds up and appends its frame; false when a part of it cannot be
// made (nothing is appended then).
bool readEntry(const EntryHeader& h, kpx::ByteReader& in, FrameList& list) {
    using F = FramesEntryField;
    // Parts are read in the writer's order. Each early return drops the images made so far through
    // ImageRef and leaves the list untouched; the reader then stands inside the entry, and the
    // caller stops reading.
    ImageRef base(imageFromPackedDib(in.bytes(h[F::DibSize])));
    if (!base.get())
        return false;
    FrameRecord record = readFrameRecord(in.bytes(h[F::FrameRecordSize]));
    const auto name = readText(in, h[F::NameLength]);
    const auto comment = readText(in, h[F::CommentLength]);
    if (!name || !comment)
        return false;

    std::optional<TextObjectRecord> text;
    if (h[F::TextLength] > 0) {
        text = records::readTextObjectRecord(in.bytes(h[F::TextRecordSize]));
        // The record is read first; its text is then set from the string that follows it.
        text->text = readText(in, h[F::TextLength]);
        if (!text->text)
            return false;
    }
    std::optional<ControlObjectRecord> control;
    if (h[F::ControlString1Length] > 0) {
        control = records::readControlObjectRecord(in.bytes(h[F::ControlRecordSize]));
        control->text = readText(in, h[F::ControlString1Length]);
        if (!control->text)
            return false;
        // The caption is optional: a length of 0 leaves it absent.
        if (h[F::ControlString2Length] > 0) {
            control->caption = readText(in, h[F::ControlString2Length]);
            if (!control->caption)
                return false;
        }
    }
    std::optional<VectorObjectRecord> vector;
    if (h[F::MetafileSize] > 0) {
        vector = records::readVectorObjectRecord(in.bytes(h[F::VectorRecordSize]));
        const auto bits = in.bytes(h[F::MetafileSize]);
        // The metafile is rebuilt from its bits; bits that make no metafile fail the entry.
        vector->metafile.reset(SetEnhMetaFileBits(static_cast<UINT>(bits.size()), bits.data()));
        if (!vector->metafile)
            return false;
    }
    if (h[F::TransparencyDibSize] > 0) {
        ImageRef transparency(imageFromPackedDib(in.bytes(h[F::TransparencyDibSize])));
        if (!transparency.get() || !KPXSetImageTransparentEx(base.get(), transparency.get()))
            return false;
        transparency.release(); // the base image owns it now
        // A frame with a transparency picture and neither a text nor a vector object is read with
        // softAlpha 1, whatever its record held.
        if (h[F::TextLength] == 0 && h[F::MetafileSize] == 0)
            record.softAlpha = 1;
    }
    std::int32_t alphaValue = 0;
    if (h[F::AlphaPairSize] > 0) {
        // Only the first four bytes of the pair, the alpha value, are read.
        kpx::ByteReader pair(in.bytes(h[F::AlphaPairSize]));
        alphaValue = pair.i32le();
    }
    // The header rule that a mask needs the pair means any mask read here is attached to the frame
    // below.
    ImageRef mask(h[F::AlphaDibSize] > 0 ? imageFromPackedDib(in.bytes(h[F::AlphaDibSize])) : 0);
    if (h[F::AlphaDibSize] > 0 && !mask.get())
        return false;
    // A text frame gets its base image's transparent index from the low byte of the record's
    // transparency.
    if (text)
        SetImageTransparent(static_cast<short>(base.get()),
                            static_cast<int>(record.transparency & 0xFF));

    const int width = KPXWidth(base.get());
    const int height = KPXHeight(base.get());
    // The base image passes to the frame only here, once every part has been read.
    CObjFrame& frame = list.emplace_back(static_cast<std::uint16_t>(base.release()), width, height,
                                         record.left, record.top, record.delay, record.disposal,
                                         record.transparency, name->c_str(), comment->c_str(),
                                         text ? &*text : nullptr, control ? &*control : nullptr,
                                         vector ? &*vector : nullptr, nullptr, record.softAlpha);
    // A pair without a mask sets the alpha value and a mask handle of 0.
    if (h[F::AlphaPairSize] > 0) {
        frame.alphaValue = alphaValue;
        frame.SetMaskImage(static_cast<std::uint16_t>(mask.release()));
    }
    return true;
}

} // namespace

namespace kfm::model {

std::uint32_t PackedDibSize(KpxHandle image) {
    // No image gives 0, which the writer treats as a part not present. Otherwise the library's
    // image size, the 40-byte info header and a full colour table up to 8 bpp: 8 bpp adds 4 << 8 =
    // 1024 bytes, 4 bpp adds 64, 24 bpp none.
    if (!image)
        return 0;
    const int bpp = KPXbpp(image);
    const std::uint32_t table = bpp >= 1 && bpp <= 8 ? 4u << bpp : 0;
    return KPXSizeImage(image) + kBitmapInfoHeaderSize + table;
}

} // namespace kfm::model

std::optional<std::vector<std::uint8_t>>
WriteClipboardFramesBlock(std::span<const CObjFrame* const> frames) {
    std::vector<std::uint8_t> bytes;
    kpx::ByteWriter out(bytes);
    // A null frame, a frame without an image or an entry that cannot be written fails the whole
    // block; no partial block is returned.
    for (const CObjFrame* frame : frames)
        if (!frame || !frame->GetImage() || !appendEntry(*frame, out))
            return std::nullopt;
    out.u8(0);
    return bytes;
}

kfm::model::FramesBlockContents ReadClipboardFramesBytes(std::span<const std::uint8_t> bytes) {
    kfm::model::FramesBlockContents contents;
    contents.frames = std::make_unique<FrameList>();
    kpx::ByteReader in(bytes);
    // Entries are read up to the zero byte. A short header, a header that does not add up or an
    // entry that cannot be made stops reading with complete false, keeping the frames read before
    // it.
    while (in.peek() != 0) {
        if (in.remaining() < kfm::model::kFramesEntryHeaderSize) {
            contents.complete = false;
            break;
        }
        EntryHeader h;
        for (std::uint32_t& value : h.values)
            value = in.u32le();
        if (!headerAddsUp(h, in.remaining()) || !readEntry(h, in, *contents.frames)) {
            contents.complete = false;
            break;
        }
    }
    // A block that simply ends without its zero byte has still given every entry it holds.
    return contents;
}

int CountClipboardFramesImages(std::span<const std::uint8_t> bytes) {
    using F = FramesEntryField;
    int images = 0;
    kpx::ByteReader in(bytes);
    // Counts the images the block asks for without making any: one base image per entry and a
    // second for a mask. Each entry's parts are skipped by their header sizes; counting stops at
    // the end byte, a short header or the first header that does not add up.
    while (in.peek() != 0 && in.remaining() >= kfm::model::kFramesEntryHeaderSize) {
        EntryHeader h;
        for (std::uint32_t& value : h.values)
            value = in.u32le();
        if (!headerAddsUp(h, in.remaining()))
            break;
        images += h[F::AlphaDibSize] > 0 ? 2 : 1;
        for (int i = 1; i < kFieldCount; ++i)
            in.skip(h.values[i]);
    }
    return images;
}

HGLOBAL CreateClipboardFramesBlock() {
    if (!g_pAnimationData)
        return nullptr;
    std::vector<const CObjFrame*> marked;
    for (CObjFrame& frame : g_pAnimationData->frames) {
        // Every frame's mark is rewritten: only selected frames with an image are marked and
        // written, in list order; the clipboard commands clear the marks afterwards.
        frame.marked = frame.selected && frame.GetImage() ? 1 : 0;
        if (frame.marked)
            marked.push_back(&frame);
    }
    if (marked.empty())
        return nullptr;
    const auto bytes = WriteClipboardFramesBlock(marked);
    // One frame that cannot be written fails the whole copy, shown in an error box; a failed
    // allocation below returns null without a message.
    if (!bytes) {
        ShellMessageBox(kfm5res::IDS_CLIPBOARD_FRAMES_FAILED, MB_ICONHAND_);
        return nullptr;
    }
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, bytes->size());
    auto* memory = block ? static_cast<std::uint8_t*>(GlobalLock(block)) : nullptr;
    if (!memory) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    std::memcpy(memory, bytes->data(), bytes->size());
    GlobalUnlock(block);
    return block;
}

std::unique_ptr<FrameList> ReadClipboardFramesBlock(HGLOBAL block, bool* complete) {
    if (!block)
        return nullptr;
    const auto* memory = static_cast<const std::uint8_t*>(GlobalLock(block));
    if (!memory)
        return nullptr;
    // GlobalSize may exceed the bytes written; the zero end byte stops reading before any slack.
    const std::span bytes(memory, GlobalSize(block));
    // The image count is checked before any image is made; a block needing more than ImagesFit
    // allows is refused whole, leaving *complete as it was.
    if (!ImagesFit(CountClipboardFramesImages(bytes))) {
        GlobalUnlock(block);
        return nullptr;
    }
    auto contents = ReadClipboardFramesBytes(bytes);
    GlobalUnlock(block);
    // Stopped for want of an image, not for the block's bytes: nothing of it goes in.
    if (!contents.complete && FreeImageCount() == 0) {
        contents.frames.reset();
        ReportCreationUndone();
        return nullptr;
    }
    // complete may be null when the caller does not need it.
    if (complete)
        *complete = contents.complete;
    return std::move(contents.frames);
}
