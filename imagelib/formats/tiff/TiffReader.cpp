/*
 * Reads TIFF files for the library's info and load requests, reaching the codec through the
 * module. openTiff opens the path, hands the descriptor and offset to the module and reads the
 * layout. It then turns down a picture larger than the stored bytes could decode to. The info
 * request fills the context from that layout. The load request checks that the context still
 * matches the file, then decodes into a StoreSink, which passes each row to the context's
 * store-row callback and progress procedure.
 */
#include "TiffReader.h"

#include "Bitra5ResourceIds.h"
#include "CodecIo.h"
#include "CodecPictures.h"
#include "RowCallbacks.h"
#include "TiffModule.h"
#include "debug/DebugOutput.h"
#include "types/FileDescriptor.h"

#include <tiffio.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using bitra5res::IDS_DESCRIPTION_FIRST;
using kpx::CodecStatus;

// Description strings by compression, and the words the photometric interpretation appends.
constexpr std::pair<int, unsigned> kCompressionTexts[] = {
    {COMPRESSION_NONE, IDS_DESCRIPTION_FIRST + 1},
    {COMPRESSION_CCITTRLE, IDS_DESCRIPTION_FIRST + 6},
    {COMPRESSION_CCITTFAX3, IDS_DESCRIPTION_FIRST + 7},
    {COMPRESSION_CCITTFAX4, IDS_DESCRIPTION_FIRST + 8},
    {COMPRESSION_LZW, IDS_DESCRIPTION_FIRST + 0},
    {COMPRESSION_OJPEG, IDS_DESCRIPTION_FIRST + 9},
    {COMPRESSION_JPEG, IDS_DESCRIPTION_FIRST + 10},
    {COMPRESSION_NEXT, IDS_DESCRIPTION_FIRST + 11},
    {COMPRESSION_CCITTRLEW, IDS_DESCRIPTION_FIRST + 12},
    {COMPRESSION_PACKBITS, IDS_DESCRIPTION_FIRST + 13},
    {COMPRESSION_THUNDERSCAN, IDS_DESCRIPTION_FIRST + 14},
    {COMPRESSION_PIXARFILM, IDS_DESCRIPTION_FIRST + 15},
    {COMPRESSION_PIXARLOG, IDS_DESCRIPTION_FIRST + 16},
    {COMPRESSION_DEFLATE, IDS_DESCRIPTION_FIRST + 17},
    {COMPRESSION_JBIG, IDS_DESCRIPTION_FIRST + 18},
};
// A code found in neither table adds nothing to the description.
constexpr std::pair<int, unsigned> kPhotometricTexts[] = {
    {PHOTOMETRIC_MASK, IDS_DESCRIPTION_FIRST + 19},
    {PHOTOMETRIC_SEPARATED, IDS_DESCRIPTION_FIRST + 20},
    {PHOTOMETRIC_YCBCR, IDS_DESCRIPTION_FIRST + 21},
    {PHOTOMETRIC_CIELAB, IDS_DESCRIPTION_FIRST + 22},
};

// How far compressed strips may expand: at most this many decoded bytes per stored byte.
std::uint64_t expansionOf(int compression) {
    // Codes not listed, LZW and deflate among them, take 4096.
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 128;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
        return std::uint64_t{1} << 17;
    default:
        return 4096;
    }
}

template <std::size_t N>
std::string lookUpText(const std::pair<int, unsigned> (&table)[N], int key) {
    // The search is linear and the first match wins; an absent key gives an empty string.
    for (const auto& [value, id] : table)
        if (value == key)
            return kpx::libraryText(id);
    return {};
}

using Descriptor = kfm::FileDescriptor;

// Members are destroyed in reverse order, so the module's File is closed before the descriptor
// under it.
struct OpenTiff {
    std::unique_ptr<Descriptor> descriptor;
    kpx::tiff::module::File file{nullptr, nullptr};
    kpx::tiff::TiffLayout layout;
    std::int64_t length = 0;
};

KpxResult openTiff(const char* path, std::int32_t offset, OpenTiff& tiff) {
    if (offset < 0)
        return kKpxCannotOpen;
    // A failed open still leaves a descriptor object, and the next check turns down its negative
    // value.
    tiff.descriptor = std::make_unique<Descriptor>(::open(path, O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (tiff.descriptor->get() < 0 || ::fstat(tiff.descriptor->get(), &status) != 0)
        return kKpxCannotOpen;
    // This is the whole file's length, offset included; the stored-size bound below subtracts the
    // offset.
    tiff.length = status.st_size;
    tiff.file = kpx::tiff::module::readFromDescriptor(tiff.descriptor->get(),
                                                      static_cast<std::uint64_t>(offset), path);
    // A null File covers both a file the codec cannot open and a module that could not be opened.
    if (!tiff.file)
        return kKpxBadData;
    const CodecStatus layoutRead = kpx::tiff::module::readLayout(tiff.file->handle(), tiff.layout);
    if (layoutRead != CodecStatus::Ok)
        return kKpxBadData;
    const kpx::tiff::TiffLayout& layout = tiff.layout;
    // Strip sizes are what the file claims (libtiff puts the whole picture's size in place of a
    // bogus count): no more bytes are stored than the file holds.
    const std::uint64_t stored = std::min<std::uint64_t>(
        layout.storedBytes,
        static_cast<std::uint64_t>(std::max<std::int64_t>(tiff.length - offset, 0)));
    // Take a 10,000-byte file read from offset 2,000 whose strips claim 50,000 bytes: stored is
    // 8,000, and with PackBits the reach is 8,000 × 128 = 1,024,000 decoded bytes.
    const std::uint64_t reach = stored * expansionOf(layout.compression);
    return kpx::pictureFits(layout.width, layout.height, layout.depth, reach) ? kKpxOk
                                                                              : kKpxBadData;
}

void describe(KpxCodecContext& context, const OpenTiff& tiff, std::int32_t offset) {
    const kpx::tiff::TiffLayout& layout = tiff.layout;
    context.fileSize = kpx::reportedFileSize(tiff.length, offset);
    context.frameCount = 1;
    // Only a separated photometric interpretation sets the alpha flag.
    context.flags = layout.photometric == PHOTOMETRIC_SEPARATED ? kKpxFlagHasAlpha : 0;
    context.width = static_cast<std::int16_t>(layout.width);
    context.height = static_cast<std::int16_t>(layout.height);
    context.bitsPerPixel = static_cast<std::int16_t>(layout.depth);
    const std::int64_t rowBytes = kpx::tiff::module::scanlineSize(tiff.file->handle());
    // Row bytes times height, capped at INT32_MAX: 1,000 rows of 3,000 bytes give 3,000,000.
    context.dataSize =
        static_cast<std::int32_t>(std::min<std::int64_t>(rowBytes * layout.height, INT32_MAX));
    // The palette's colours are flattened into consecutive component bytes, each colour in its own
    // order.
    std::vector<std::uint8_t> triplets;
    for (const auto& c : layout.colours)
        triplets.insert(triplets.end(), c.begin(), c.end());
    kpx::setContextPalette(context, triplets);
    // Compression words come first, then the photometric ones; either may be empty.
    const std::string text = lookUpText(kCompressionTexts, layout.compression) +
                             lookUpText(kPhotometricTexts, layout.photometric);
    kpx::setDescription(context, text.c_str());
}

// Hands the decoder's rows to the store-row callback, in a row of the image's layout.
class StoreSink final : public kpx::RowSink {
public:
    StoreSink(const KpxCodecContext& context, KpxProgressProc progress, std::size_t pictureRow)
        : context_(context), progress_(progress),
          row_(std::max<std::size_t>(KpxGetRowLayout().rowBytes, pictureRow)) {}
    std::span<std::uint8_t> rowBuffer() override { return row_; }
    bool rowDone(int row) override {
        if (progress_)
            progress_();
        // Progress is reported before the store. Without a callback, or when the callback returns
        // nonzero, the row is reported as failed.
        return context_.storeRow && context_.storeRow(row_.data(), row) == 0;
    }

private:
    const KpxCodecContext& context_;
    KpxProgressProc progress_;
    std::vector<std::uint8_t> row_;
};

// The load's failure: a line in the debug sink, and the read-error code whatever the cause
// (a stop asked by the row callback included), as callers of this routine expect.
KpxResult loadFailure(const char* path, CodecStatus status) {
    kfm::debug::printf("KPX32: the TIFF file %s was not loaded\n", path);
    return status == CodecStatus::OutOfMemory ? kKpxOutOfMemory : kKpxReadError;
}

} // namespace

KpxResult KpxTiffGetInfo(KpxCodecContext* context, const char* path, std::int32_t offset,
                         KpxTransparentEntry*, std::int32_t*) {
    if (!context || !path)
        return kKpxCannotOpen;
    OpenTiff tiff;
    const KpxResult opened = openTiff(path, offset, tiff);
    // The stated size is set before the open result is checked, so a file turned down for its size
    // still reports the width and height it states.
    kpx::setStatedSize(*context, tiff.layout.width, tiff.layout.height);
    if (opened != kKpxOk)
        return opened;
    describe(*context, tiff, offset);
    return kKpxOk;
}

KpxResult KpxTiffLoad(KpxCodecContext* context, const char* path, std::int32_t offset,
                      KpxProgressProc progress, KpxTransparentEntry*, std::int32_t*) {
    if (!context || !path)
        return kKpxCannotOpen;
    OpenTiff tiff;
    const KpxResult opened = openTiff(path, offset, tiff);
    if (opened != kKpxOk)
        return opened;
    const kpx::tiff::TiffLayout& layout = tiff.layout;
    // The image was made from the info request: a file that changed since is not loaded.
    if (context->width != static_cast<std::int64_t>(layout.width) ||
        context->height != static_cast<std::int64_t>(layout.height) ||
        KpxNormalizeBitCount(context->bitsPerPixel) != layout.depth)
        return kKpxBadData;
    // Row bytes are three per pixel for 24-bit rows; other depths are bits rounded up to whole
    // bytes, so 10 pixels at 4 bits give (40 + 7) / 8 = 5.
    StoreSink sink(*context, progress,
                   layout.depth == 24 ? std::size_t{layout.width} * 3
                                      : (std::size_t{layout.width} * layout.depth + 7) / 8);
    const CodecStatus status = kpx::tiff::module::decode(tiff.file->handle(), layout, sink);
    // Any decode failure goes through loadFailure, which logs the path.
    return status == CodecStatus::Ok ? kKpxOk : loadFailure(path, status);
}
