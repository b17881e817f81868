#include "GifReader.h"
#include "Bitra5Testing.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <time.h>

#include "Bitra5ResourceIds.h"
#include "DecodeLimits.h"
#include "FileAccess.h"
#include "GifBlocks.h"
#include "GifLzw.h"
#include "GifObjectBlocks.h"
#include "LibraryShared.h"
#include "RowCallbacks.h"
#include "RowPacker.h"
#include "resources/ResourceLibrary.h"

namespace {

using kpx::CodecStatus;
using namespace kpx::gif;

// The scan of a GIF's data, never changed once made, so that opens of the same file share it.
struct GifScan {
    GifFileIndex index;
    // For each frame of the index, whether the file's budget lets it load (admittedFrames).
    std::vector<bool> admitted;
};

// A GIF file opened for reading and its scan. The source reads it through a window, so that
// the blocks of small frames that lie together cost one read of the file.
struct OpenedGif {
    std::shared_ptr<kpx::FileSource> source;
    std::uint64_t size = 0;
    std::shared_ptr<const GifScan> scan;
    // The file's table as one that the pictures of the frames without a table of their own
    // share in their sections.
    kfm::gdi::SharedColors globalColors;

    // The bytes from `from` up to `to`; fewer when the file ends before.
    std::vector<std::uint8_t> bytes(std::uint64_t from, std::uint64_t to) const {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(to > from ? to - from : 0));
        out.resize(source->read(from, out));
        return out;
    }
    const GifFileIndex& index() const { return scan->index; }
};

std::atomic<unsigned long> scans{0};

// The session key of the scan of the GIF data at an offset, written into a buffer on the stack:
// every frame of a multi-frame load looks the scan up twice.
class ScanKey {
public:
    explicit ScanKey(std::int32_t offset) {
        constexpr std::string_view prefix = "GIF scan at ";
        std::copy(prefix.begin(), prefix.end(), text_.begin());
        const auto end =
            std::to_chars(text_.data() + prefix.size(), text_.data() + text_.size(), offset);
        length_ = static_cast<std::size_t>(end.ptr - text_.data());
    }
    std::string_view view() const { return {text_.data(), length_}; }

private:
    std::array<char, 32> text_;
    std::size_t length_;
};

// Which frames of the scan the file's budget lets load, in file order: a damaged size field must
// not make a few bytes of file ask for a picture of a gigabyte, nor many frames of a few bytes
// each ask for gigabytes together. Whether a frame loads does not depend on which others were
// asked for, so a single frame of the file loads exactly when it would in a load of all.
std::vector<bool> admittedFrames(const GifFileIndex& index, const kpx::DecodeLimits& limits) {
    std::vector<bool> admitted;
    admitted.reserve(index.frames.size());
    kpx::FileBudget budget(limits);
    for (const FrameLocation& f : index.frames) {
        const int bits =
            KpxNormalizeBitCount(f.localTableBits != 0 ? f.localTableBits : index.bits);
        admitted.push_back(budget.take(f.width, f.height, static_cast<std::uint64_t>(bits),
                                       kpx::lzwReach(f.dataEnd - f.dataStart, f.minimumCodeSize)));
    }
    return admitted;
}

// A palette of red, green, blue as a shared table of blue, green, red, 0 entries.
kfm::gdi::SharedColors sharedTableOf(const std::array<std::uint8_t, 768>& palette) {
    std::array<RGBQUAD, 256> table;
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = RGBQUAD{palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0};
    return kfm::gdi::makeSharedColors(table.data(), static_cast<std::uint32_t>(table.size()));
}

// The scan of the GIF data at an offset of one state of a file.
struct StampedScan {
    kpx::FileStamp stamp;
    std::int32_t offset = 0;
    std::shared_ptr<const GifScan> scan;
};

// The scan of the GIF most recently scanned, for any thread: a program that asks for a file's
// information and then loads it (as the editor's open does), or shows a preview of it first,
// reads and scans it once. A scan serves only the same state of the same file; and a file
// changed less than two seconds before its scan may change again within a tick of a coarse
// file clock without its stamp telling, so its scan is not kept. Scans of very many frames are
// not kept either, so that what stays in memory after a load is small.
class RecentScan {
public:
    std::shared_ptr<const GifScan> find(const kpx::FileStamp& stamp, std::int32_t offset) {
        const std::lock_guard lock(mutex_);
        return last_.scan && last_.stamp == stamp && last_.offset == offset ? last_.scan : nullptr;
    }
    // scannedAt: the seconds of the wall clock when the scan began.
    void keep(const kpx::FileStamp& stamp, std::int32_t offset, std::int64_t scannedAt,
              std::shared_ptr<const GifScan> scan) {
        constexpr std::int64_t kCoarsestFileClock = 2;
        constexpr std::size_t kMostFramesKept = 10000;
        const std::int64_t changed = std::max(stamp.modifiedSeconds, stamp.changedSeconds);
        if (scannedAt - changed <= kCoarsestFileClock ||
            scan->index.frames.size() > kMostFramesKept)
            return;
        const std::lock_guard lock(mutex_);
        last_ = {stamp, offset, std::move(scan)};
    }

private:
    std::mutex mutex_;
    StampedScan last_;
};

RecentScan recentScan;

std::int64_t wallClockSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec);
}

// The scan of the GIF data at an offset of the source: the recent scan of the same state of the
// file, else made now.
std::shared_ptr<const GifScan> scanOf(kpx::FileSource& source, std::int32_t offset) {
    const auto stamp = source.file().stamp();
    if (stamp)
        if (auto known = recentScan.find(*stamp, offset))
            return known;
    const std::int64_t scannedAt = wallClockSeconds();
    auto scan = std::make_shared<GifScan>();
    scan->index = scanGif(source, {.offset = static_cast<std::size_t>(offset)});
    scan->admitted = admittedFrames(scan->index, kpx::kDefaultDecodeLimits);
    ++scans;
    if (stamp)
        recentScan.keep(*stamp, offset, scannedAt, scan);
    return scan;
}

// The file and its scan: those the calling thread's file session keeps, else opened and scanned
// now (and kept by the session when there is one). Null when the file cannot be opened.
std::shared_ptr<const OpenedGif> openGif(const char* path, std::int32_t offset) {
    kpx::FileSession* session = kpx::FileSession::of(path);
    if (session)
        if (auto kept = session->kept<OpenedGif>(ScanKey(offset).view()))
            return kept;
    auto source = kpx::openSource(path);
    if (!source)
        return nullptr;
    auto opened = std::make_shared<OpenedGif>();
    opened->size = source->size();
    opened->source = std::move(source);
    if (offset >= 0) {
        opened->scan = scanOf(*opened->source, offset);
    } else {
        auto damaged = std::make_shared<GifScan>();
        damaged->index.status = CodecStatus::Damaged;
        opened->scan = std::move(damaged);
        ++scans;
    }
    opened->globalColors = sharedTableOf(opened->index().palette);
    if (session)
        session->keep(ScanKey(offset).view(), opened);
    return opened;
}

// Runs work on the opened file; kKpxCannotOpen when the file cannot be opened.
template <typename Work> KpxResult withOpenGif(const char* path, std::int32_t offset, Work work) {
    const auto opened = openGif(path, offset);
    return opened ? work(*opened) : kKpxCannotOpen;
}

// The palette of a frame: the file's, or its local table read from the file.
std::array<std::uint8_t, 768> paletteOf(const OpenedGif& gif, const FrameLocation& f) {
    if (f.localTableBits == 0)
        return gif.index().palette;
    const auto table = gif.bytes(f.localTable, f.localTable + (std::size_t{3} << f.localTableBits));
    FrameLocation inTable = f;
    inTable.localTable = 0;
    return framePalette(table, gif.index(), inTable);
}

void setPalette(KpxCodecContext& context, const std::array<std::uint8_t, 768>& palette) {
    std::memcpy(context.palette, palette.data(), palette.size());
}

void appendResourceText(std::string& text, unsigned id) {
    char buffer[64] = {};
    LoadStringA(kpx::resourceInstance(), id, buffer, sizeof buffer);
    text += buffer;
}

// The file's description, then whether its first frame is interlaced and transparent.
std::string describeFirstFrame(const GifFileIndex& index, const FrameLocation& f) {
    std::string description = index.description;
    appendResourceText(description, f.interlaced() ? bitra5res::IDS_DESCRIPTION_INTERLACED
                                                   : bitra5res::IDS_DESCRIPTION_NOT_INTERLACED);
    if (f.control.transparent & kKpxTransparentIndexFlag &&
        f.control.transparent < kKpxNoTransparentColor)
        appendResourceText(description, bitra5res::IDS_DESCRIPTION_TRANSPARENT);
    return description;
}

bool screenWithinLimits(const GifFileIndex& index, const kpx::DecodeLimits& limits) {
    return kpx::withinSize(limits, index.screenWidth, index.screenHeight);
}

bool frameWithinLimits(const FrameLocation& f, const kpx::DecodeLimits& limits) {
    return kpx::withinFrame(limits, f.left, f.top, f.width, f.height);
}

// Fills the context from the scan, for the context's frame number.
KpxResult fillContextFromScan(KpxCodecContext& context, const OpenedGif& file,
                              const kpx::DecodeLimits& limits) {
    const GifFileIndex& index = file.index();
    context.fileSize = static_cast<std::int32_t>(std::min<std::uint64_t>(file.size, INT32_MAX));
    if (index.description.empty())
        return toResult(index.status);
    if (!screenWithinLimits(index, limits) || !kpx::withinFrameCount(limits, index.frames.size()))
        return kKpxBadData;
    // Only the first frame's description says more than the file's.
    std::string firstFrameDescription;
    context.screenWidth = static_cast<std::int16_t>(index.screenWidth);
    context.screenHeight = static_cast<std::int16_t>(index.screenHeight);
    context.width = context.screenWidth;
    context.height = context.screenHeight;
    context.backgroundIndex = index.background;
    context.bitsPerPixel = static_cast<std::int16_t>(index.bits);
    context.flags = 0;
    // The load packs every row whole and fills the rows the data misses (loadFrame).
    context.storesWholeRows = 1;
    setPalette(context, index.palette);
    const auto wanted = static_cast<std::size_t>(std::max<int>(context.frameNumber, 0));
    if (wanted < index.frames.size()) {
        const FrameLocation& f = index.frames[wanted];
        if (!frameWithinLimits(f, limits) || !file.scan->admitted[wanted])
            return kKpxBadData;
        context.left = static_cast<std::int16_t>(f.left);
        context.top = static_cast<std::int16_t>(f.top);
        context.width = static_cast<std::int16_t>(f.width);
        context.height = static_cast<std::int16_t>(f.height);
        context.flags = f.packed;
        if (f.localTableBits != 0) {
            setPalette(context, paletteOf(file, f));
            context.bitsPerPixel = static_cast<std::int16_t>(f.localTableBits);
        } else {
            context.sharedColors = file.globalColors;
        }
        const std::int64_t dataSize =
            std::int64_t{context.bitsPerPixel} * ((f.width + 7) / 8) * f.height;
        context.dataSize = static_cast<std::int32_t>(std::min<std::int64_t>(dataSize, INT32_MAX));
        context.delay = f.control.delay;
        context.transparentColor = f.control.transparent;
        context.disposal = f.control.disposal;
        if (wanted == 0) {
            context.loopCount = index.loopCountAtFirstImage;
            firstFrameDescription = describeFirstFrame(index, f);
        }
    }
    kpx::setDescription(context, firstFrameDescription.empty() ? index.description.c_str()
                                                               : firstFrameDescription.c_str());
    context.frameCount = static_cast<std::int16_t>(index.frames.size());
    // A scan that failed after the wanted image still serves it; the frames before a damaged
    // block stay loadable. Without the wanted image there is nothing to describe: reporting the
    // screen's size would have the loader make a picture of it for nothing.
    if (wanted >= index.frames.size())
        return index.status != CodecStatus::Ok ? toResult(index.status) : kKpxBadData;
    return kKpxOk;
}

// Visits the extension blocks from `from` up to `to`. The run before a frame is mostly just its
// graphic control block: short runs are read into a buffer on the stack; longer ones are read
// through the file's window, so that blocks the visitor does not take are never held.
void visitExtensionRun(const OpenedGif& file, std::uint64_t from, std::uint64_t to,
                       ExtensionVisitor& visitor) {
    constexpr std::size_t kShortRun = 64;
    if (to <= from)
        return;
    if (to - from > kShortRun) {
        kpx::OffsetSource run(*file.source, from, to - from);
        visitExtensions(run, 0, visitor);
        return;
    }
    std::array<std::uint8_t, kShortRun> run;
    const std::size_t read =
        file.source->read(from, std::span(run).first(static_cast<std::size_t>(to - from)));
    visitExtensions(std::span<const std::uint8_t>(run).first(read), 0, visitor);
}

// Hands the decoder's index rows to the row packer.
class PackerSink final : public LzwRowSink {
public:
    explicit PackerSink(kpx::RowPacker& packer) : packer_(packer) {}
    std::span<std::uint8_t> rowBuffer(int row) override { return packer_.rowBuffer(row); }
    bool rowDone(int row) override { return packer_.storeRow(row); }

private:
    kpx::RowPacker& packer_;
};

void moveItemsToContext(PendingItems& items, KpxCodecContext& context) {
    if (items.comment)
        context.frameName = std::move(items.comment);
    if (items.text)
        context.textObject = std::move(items.text);
    if (items.control)
        context.controlObject = std::move(items.control);
    if (items.vector)
        context.vectorObject = std::move(items.vector);
    if (items.npImage)
        context.npImageObject = std::move(items.npImage);
}

KpxResult loadFrame(KpxCodecContext& context, const OpenedGif& file, KpxProgressProc progress,
                    const kpx::DecodeLimits& limits) {
    const GifFileIndex& index = file.index();
    const auto wanted = static_cast<std::size_t>(std::max<int>(context.frameNumber, 0));
    // Without the wanted image there are no rows to hand out: that is no success.
    if (wanted >= index.frames.size())
        return index.status == CodecStatus::Ok ? kKpxBadData : toResult(index.status);
    const FrameLocation& f = index.frames[wanted];
    if (!frameWithinLimits(f, limits) || !screenWithinLimits(index, limits) ||
        !file.scan->admitted[wanted])
        return kKpxBadData;
    context.left = static_cast<std::int16_t>(f.left);
    context.top = static_cast<std::int16_t>(f.top);
    context.width = static_cast<std::int16_t>(f.width);
    context.height = static_cast<std::int16_t>(f.height);
    context.delay = f.control.delay;
    context.transparentColor = f.control.transparent;
    context.disposal = f.control.disposal;
    if (f.localTableBits != 0)
        context.bitsPerPixel = static_cast<std::int16_t>(f.localTableBits);
    // The flag word ends with the packed byte of the last image of the file.
    context.flags = index.lastImagePacked();

    // The extensions between the image before and this one, read from the file.
    PendingItemsReader pending(context.readExtensions != 0);
    visitExtensionRun(file, f.runStart, f.descriptor, pending);
    moveItemsToContext(pending.items, context);

    // Rows the data does not reach take the background index.
    kpx::RowPacker packer(context, progress, kpx::RowPacker::Source::Indices,
                          static_cast<std::uint8_t>(context.backgroundIndex));
    PackerSink sink(packer);
    // The image data arrives from the file a piece at a time.
    kpx::SourceChunks data(*file.source, f.dataStart, f.dataEnd);
    const LzwDecodeResult decoded =
        decodeLzw(data, f.minimumCodeSize, context.width, context.height,
                  f.interlaced() ? RowOrder::Interlaced : RowOrder::Sequential, sink);
    if (decoded.status == CodecStatus::Stopped || !packer.fillMissingRows())
        return toResult(CodecStatus::Stopped);
    // Damaged data still loads: the rows it did not reach were filled above.
    if (decoded.status == CodecStatus::OutOfMemory)
        return toResult(decoded.status);
    context.dataIncomplete = decoded.rowsDone < context.height ? 1 : 0;

    if (wanted == 0) {
        PendingItemsReader trailing(context.readExtensions != 0);
        visitExtensionRun(file, index.trailingRunStart, index.scanEnd, trailing);
        if (trailing.items.comment)
            context.animationComment = std::move(trailing.items.comment);
        if (trailing.items.title)
            context.frameTitle = std::move(trailing.items.title);
    }
    return kKpxOk;
}

void toBlockInfo(const BlockEntry& e, KpxGifBlockInfo& out) {
    out.kind = static_cast<std::int32_t>(e.kind);
    out.offset = e.offset;
    out.size = e.size;
    out.width = e.width;
    out.height = e.height;
    out.bits = e.bits;
    std::memcpy(out.text, e.text.data(), sizeof out.text);
}

} // namespace

unsigned long KpxGifFileReadCountForTest() {
    return scans.load();
}

KpxResult KpxScanGifBlocks(KpxCodecContext* context, const char* path, std::int32_t offset,
                           KpxGifBlockInfo* list, std::int32_t capacity, std::int32_t* count) {
    if (count)
        *count = 0;
    if (!context || !path)
        return kKpxCannotOpen;
    return withOpenGif(path, offset, [&](const OpenedGif& file) {
        const KpxResult result = fillContextFromScan(*context, file, kpx::kDefaultDecodeLimits);
        if (!list || capacity <= 0)
            return result;
        std::vector<BlockEntry> entries;
        scanGif(*file.source, {.offset = static_cast<std::size_t>(std::max(offset, 0)),
                               .list = &entries,
                               .listCapacity = static_cast<std::size_t>(capacity)});
        for (std::size_t i = 0; i < entries.size(); ++i)
            toBlockInfo(entries[i], list[i]);
        if (count)
            *count = static_cast<std::int32_t>(entries.size());
        return toResult(file.index().status);
    });
}

KpxResult KpxGifGetInfo(KpxCodecContext* context, const char* path, std::int32_t offset,
                        KpxTransparentEntry*, std::int32_t*) {
    return KpxScanGifBlocks(context, path, offset, nullptr, 0, nullptr);
}

KpxResult KpxGifLoadFrame(KpxCodecContext* context, const char* path, std::int32_t offset,
                          KpxProgressProc progress, KpxTransparentEntry*, std::int32_t*) {
    if (!context || !path)
        return kKpxCannotOpen;
    return withOpenGif(path, offset, [&](const OpenedGif& file) {
        return loadFrame(*context, file, progress, kpx::kDefaultDecodeLimits);
    });
}

int KPXGetGifDetails(const char* path, KpxGifBlockInfo* list, int capacity) {
    if (!path || !list || capacity <= 0)
        return 0;
    KpxCodecContext context;
    std::int32_t count = 0;
    if (KpxScanGifBlocks(&context, path, 0, list, capacity, &count) != kKpxOk)
        return 0;
    return count;
}
