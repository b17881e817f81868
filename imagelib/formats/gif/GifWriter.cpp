#include "GifWriter.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "ByteWriter.h"
#include "FileAccess.h"
#include "GifLzw.h"
#include "GifObjectBlocks.h"
#include "PackedRows.h"
#include "RowCallbacks.h"

namespace {

using kpx::ByteWriter;
using kpx::CodecStatus;
using namespace kpx::gif;

void append(ByteVector& out, const ByteVector& block) {
    ByteWriter(out).bytes(block);
}

void appendColorTable(ByteWriter& w, const KpxCodecContext& context, int tableBits) {
    for (int i = 0; i < (1 << tableBits); ++i)
        w.bytes(context.palette[i]);
}

// Sizes and positions are 16-bit fields; the context holds them as such.
void put16(ByteWriter& w, int v) {
    w.u16le(static_cast<std::uint16_t>(v));
}

bool isPaletteIndex(std::uint32_t transparent) {
    return transparent < kKpxNoTransparentColor && (transparent & kKpxTransparentIndexFlag);
}

void appendHeader(ByteVector& out, const KpxCodecContext& context, int tableBits) {
    ByteWriter w(out);
    w.text("GIF89a");
    put16(w, context.screenWidth);
    put16(w, context.screenHeight);
    w.u8(static_cast<std::uint8_t>(0x80 | (((context.bitsPerPixel - 1) & 7) << 4) |
                                   (tableBits - 1)));
    w.u8(static_cast<std::uint8_t>(context.backgroundIndex));
    w.u8(0); // aspect ratio
    appendColorTable(w, context, tableBits);
}

void appendGraphicControl(ByteVector& out, const KpxCodecContext& context) {
    const std::uint32_t transparent = context.transparentColor;
    const int packed = (isPaletteIndex(transparent) ? 1 : 0) | ((context.disposal & 7) << 2);
    ByteWriter w(out);
    w.u8(0x21);
    w.u8(0xF9);
    w.u8(4); // block size
    w.u8(static_cast<std::uint8_t>(packed));
    put16(w, context.delay);
    w.u8(isPaletteIndex(transparent) ? static_cast<std::uint8_t>(transparent >> 16) : 0);
    w.u8(0);
}

void appendDescriptor(ByteVector& out, const KpxCodecContext& context, int tableBits) {
    ByteWriter w(out);
    w.u8(0x2C);
    put16(w, context.left);
    put16(w, context.top);
    put16(w, context.width);
    put16(w, context.height);
    int packed = tableBits - 1;
    if (context.localTable)
        packed |= 0x80;
    if (context.saveOption & 0x80)
        packed |= 0x40;
    w.u8(static_cast<std::uint8_t>(packed));
    if (context.localTable)
        appendColorTable(w, context, tableBits);
}

// Fetches image rows through the context's callback and unpacks them to one index per pixel by
// the depth of the image's own rows (the code bits may be fewer).
// A source given the file's output stops the encoder as soon as a write to the file fails.
class FetchRowSource final : public LzwRowSource {
public:
    FetchRowSource(const KpxCodecContext& context, KpxProgressProc progress,
                   const kpx::BufferedAppend* output = nullptr)
        : fetchRow_(context.fetchRow), progress_(progress), output_(output),
          depth_(KpxGetRowLayout().depth),
          raw_(std::max<std::size_t>(KpxGetRowLayout().rowBytes,
                                     static_cast<std::size_t>(std::max<int>(context.width, 0))) +
               4),
          indices_(static_cast<std::size_t>(std::max<int>(context.width, 0))) {}

    std::span<const std::uint8_t> row(int index) override {
        if (progress_)
            progress_();
        if ((output_ && output_->failed()) || !fetchRow_ || fetchRow_(raw_.data(), index) != 0)
            return {};
        // Rows of one byte a pixel already hold the indices as fetched.
        if (depth_ == 8)
            return std::span<const std::uint8_t>(raw_).first(indices_.size());
        kpx::unpackRow(raw_.data(), depth_, indices_);
        return indices_;
    }

private:
    KpxRowFunction fetchRow_;
    KpxProgressProc progress_;
    const kpx::BufferedAppend* output_;
    int depth_;
    std::vector<std::uint8_t> raw_;
    std::vector<std::uint8_t> indices_;
};

// The colour table a frame writes (in bits) and the code size its data is encoded with.
struct FramePlan {
    int tableBits = 1;
    int codeSize = 2;
};

// The rows' highest index, from a look over every row up to the first that cannot be fetched
// (complete tells whether there was one); -1 before the first row.
int highestIndexOfTheRows(const KpxCodecContext& context, bool& complete) {
    FetchRowSource rows(context, nullptr);
    std::uint8_t highest = 0;
    for (int y = 0; y < context.height; ++y) {
        const std::span<const std::uint8_t> row = rows.row(y);
        if (row.size() < static_cast<std::size_t>(context.width)) {
            complete = false;
            return y == 0 ? -1 : highest;
        }
        highest = std::max(highest,
                           kpx::highestIndex(row.first(static_cast<std::size_t>(context.width))));
    }
    complete = true;
    return context.height > 0 ? highest : -1;
}

// Decides the frame's table and code size before anything is written. The table covers the
// palette's distinct entries, the entries the context asks for and every index the rows use; the
// data is encoded at the fewest bits that cover the table, and at least 2, the smallest GIF
// allows (as giflib and gifsicle write), so that a small table costs short codes even in an
// 8-bit image. The rows are looked over for their highest index only when their depth lets them
// hold an index past the table the context asks for.
CodecStatus planFrame(const KpxCodecContext& context, FramePlan& plan) {
    const int requested =
        colorTableBits(context.palette, context.bitsPerPixel, context.tableEntries);
    if (KpxGetRowLayout().depth <= requested || context.width <= 0) {
        plan = {requested, std::max(2, requested)};
        return CodecStatus::Ok;
    }
    bool complete = false;
    const int highest = highestIndexOfTheRows(context, complete);
    const int used = std::max<int>(highest + 1, context.tableEntries);
    const int tableBits = colorTableBits(context.palette, context.bitsPerPixel, used);
    plan = {tableBits, std::max(2, tableBits)};
    // An index past the image's depth fits no table.
    if (highest >= (1 << plan.codeSize))
        return CodecStatus::Unsupported;
    return complete ? CodecStatus::Ok : CodecStatus::Stopped;
}

// Hands the encoder's sub-blocks to the file's buffer as they fill.
class OutputByteSink final : public LzwByteSink {
public:
    explicit OutputByteSink(kpx::BufferedAppend& output) : output_(output) {}
    void write(std::span<const std::uint8_t> bytes) override { output_.write(bytes); }

private:
    kpx::BufferedAppend& output_;
};

// Encodes the frame's rows into the output at the planned code size.
KpxResult writeRows(const KpxCodecContext& context, KpxProgressProc progress, int codeSize,
                    kpx::BufferedAppend& output) {
    FetchRowSource rows(context, progress, &output);
    OutputByteSink sink(output);
    const RowOrder order =
        (context.saveOption & 0x80) ? RowOrder::Interlaced : RowOrder::Sequential;
    return toResult(encodeLzw(rows, context.width, context.height, codeSize, order, sink));
}

bool hasTitleText(const std::optional<std::string>& title) {
    return title && title->find_first_not_of('|') != std::string::npos;
}

// The blocks before the frame's image data, up to its descriptor and local table; a result code
// on failure.
KpxResult buildHead(const KpxCodecContext& context, int tableBits, ByteVector& out) {
    if (context.frameNumber == 0) {
        appendHeader(out, context, tableBits);
        if (context.loopCount != -1)
            append(out, loopBlock(static_cast<std::uint16_t>(context.loopCount)));
    }
    if (context.frameName && !context.frameName->empty())
        append(out, commentBlock(*context.frameName));
    if (context.textObject && context.textObject->text && !context.textObject->text->empty())
        append(out, textObjectBlock(*context.textObject));
    // A control object whose first or second text is missing is written with that text empty:
    // the library keeps such objects on its frames, so leaving them out would lose them.
    if (context.controlObject && (context.controlObject->text || context.controlObject->caption))
        append(out, controlObjectBlock(*context.controlObject));
    if (context.vectorObject && context.vectorObject->metafile) {
        const auto block = vectorObjectBlock(*context.vectorObject);
        if (!block)
            return kKpxWriteError;
        append(out, *block);
    }
    if (context.npImageObject &&
        (!context.npImageObject->pixels24.empty() || !context.npImageObject->pixels8.empty())) {
        const auto block = npImageObjectBlock(*context.npImageObject);
        if (!block)
            return kKpxWriteError;
        append(out, *block);
    }
    if (isPaletteIndex(context.transparentColor) || context.readExtensions == 1)
        appendGraphicControl(out, context);
    appendDescriptor(out, context, tableBits);
    return kKpxOk;
}

// The blocks after the frame's image data: the animation comment and title, and the trailer
// after the last frame.
ByteVector buildTail(const KpxCodecContext& context) {
    ByteVector out;
    if (context.animationComment && !context.animationComment->empty())
        append(out, commentBlock(*context.animationComment));
    if (hasTitleText(context.frameTitle))
        append(out, titleBlock(*context.frameTitle));
    if (context.flags == 0)
        ByteWriter(out).u8(0x3B); // trailer
    return out;
}

// Writes every block of the frame in order into the output, the image data as the encoder makes
// it; a result code on failure. Nothing is written before the table is known and the blocks
// before the data are built.
KpxResult writeFrame(const KpxCodecContext& context, KpxProgressProc progress,
                     kpx::BufferedAppend& output) {
    if (context.bitsPerPixel < 1 || context.bitsPerPixel > 8)
        return toResult(CodecStatus::Unsupported);
    FramePlan plan;
    const CodecStatus planned = planFrame(context, plan);
    if (planned != CodecStatus::Ok)
        return toResult(planned);
    // Room for the header, a full table and the usual blocks before the data.
    ByteVector head;
    head.reserve(1024);
    const KpxResult built = buildHead(context, plan.tableBits, head);
    if (built != kKpxOk)
        return built;
    output.write(head);
    const KpxResult encoded = writeRows(context, progress, plan.codeSize, output);
    if (encoded != kKpxOk)
        return encoded;
    output.write(buildTail(context));
    return kKpxOk;
}

} // namespace

namespace kpx::gif {

int colorTableBits(const std::uint8_t (&palette)[256][3], int bits, int usedEntries) {
    const int last = (1 << std::clamp(bits, 1, 8)) - 1;
    int c = last;
    while (c > 0 && std::equal(palette[c], palette[c] + 3, palette[0]))
        --c;
    c = std::max(c, std::min(usedEntries - 1, last));
    int tableBits = 1;
    while (tableBits < 8 && (1 << tableBits) <= c)
        ++tableBits;
    return tableBits;
}

} // namespace kpx::gif

KpxResult KpxGifSave(KpxCodecContext* context, const char* path, KpxProgressProc progress,
                     const KpxTransparentEntry*, std::int32_t) {
    if (!context || !path)
        return kKpxCannotCreate;
    // A frame of an animation goes after the frames before it, through the file the save keeps
    // open.
    kpx::BufferedAppend output(path);
    const KpxResult written = writeFrame(*context, progress, output);
    // A failed write stops the encoder; the file's failure is then the result.
    switch (written == kKpxOk ? output.finish() : output.state()) {
    case kpx::Appended::All:
        return written;
    case kpx::Appended::CannotOpen:
        return kKpxCannotCreate;
    case kpx::Appended::NotAll:
        break;
    }
    return kKpxWriteError;
}
