/*
 * Provides the JPEG entry points: info and load from a file path at an offset, and loading from a
 * caller's stream callbacks. The path entries read the header through the module's Reader, reject
 * pictures larger than a bound derived from the stored bytes, and fill the codec context; load
 * then decodes rows into a RowPacker after checking the context made by the info request. The
 * stream entry answers the fields the request's flags ask for and, when asked, decodes bottom-up
 * into a new image. Stream failures are thrown as BitraException and caught in KpxLoadJpegStream,
 * which deletes any image, rewinds the stream and sets the last error.
 */
#include "JpegReader.h"

#include "Bitra5ResourceIds.h"
#include "CodecIo.h"
#include "CodecPictures.h"
#include "ImageCreation.h"
#include "ImageTable.h"
#include "JpegModule.h"
#include "LibraryShared.h"
#include "RowPacker.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace {

namespace jpeg = kpx::jpeg;

constexpr std::int32_t kJpegFormat = 90;
constexpr unsigned kDescriptionJpeg = bitra5res::IDS_DESCRIPTION_FIRST + 29; // 8160
// A JPEG byte can stand for many pixels (runs of empty blocks); this bounds how many bytes of
// picture one byte of file may make.
constexpr std::uint64_t kJpegExpansion = 4096;

// Fewer than three components count as 8-bit grey; three or four count as 24, since four-component
// rows are turned into blue, green, red.
int depthOf(const jpeg::JpegHeader& header) {
    return header.components < 3 ? 8 : 24;
}

// dataSize is left 0 and grey pictures get an 8-bit grey ramp. Colour spaces 1 to 5 pick
// description kDescriptionJpeg + space, e.g. 3 gives the base plus 3; any other value, such as 0,
// falls back to the base text.
void describe(KpxCodecContext& context, const jpeg::JpegHeader& header, std::int64_t fileSize,
              std::int32_t offset) {
    context.fileSize = kpx::reportedFileSize(fileSize, offset);
    context.width = static_cast<std::int16_t>(header.width);
    context.height = static_cast<std::int16_t>(header.height);
    context.bitsPerPixel = static_cast<std::int16_t>(depthOf(header));
    context.dataSize = 0;
    context.frameCount = 1;
    if (depthOf(header) == 8)
        kpx::setGreyRamp(context, 8);
    const int space = static_cast<int>(header.colourSpace);
    const unsigned id = space >= 1 && space <= 5 ? kDescriptionJpeg + space : kDescriptionJpeg;
    kpx::setDescriptionText(context, id);
}

// Reads the header from the file's offset on; kKpxOk, or the result that ends the request.
KpxResult readHeaderOf(const kpx::InputFile& input, std::int32_t offset,
                       jpeg::module::Reader& reader, jpeg::JpegHeader& header) {
    // An invalid file is never read; it and a failed header both give kKpxCannotOpen.
    if (!input.valid() || !reader.readHeader(header))
        return kKpxCannotOpen;
    // Stored bytes are the length after the offset; times kJpegExpansion they bound the picture's
    // bytes, e.g. 1000 stored bytes allow 4,096,000.
    const auto stored = static_cast<std::uint64_t>(input.length() - offset);
    return kpx::pictureFits(header.width, header.height, depthOf(header), stored * kJpegExpansion)
               ? kKpxOk
               : kKpxBadData;
}

// Decodes the rows into the row packer: grey rows as indices, colour rows as blue, green,
// red (CMYK turned into colour).
KpxResult decodeRows(jpeg::module::Reader& reader, const jpeg::JpegOutput& output,
                     kpx::RowPacker& packer) {
    // The scratch row is only needed for four components (width × 4 bytes); other rows decode
    // straight into the packer's buffer.
    std::vector<std::uint8_t> cmyk(output.components == 4 ? std::size_t{output.width} * 4 : 0);
    for (std::uint32_t y = 0; y < output.height; ++y) {
        const std::span<std::uint8_t> row = packer.rowBuffer();
        if (!reader.readRow(output.components == 4 ? cmyk.data() : row.data()))
            return kKpxCannotOpen;
        if (output.components == 4)
            jpeg::module::cmykToBgr(cmyk.data(), output.width, row.data());
        // A row the packer refuses ends the load as kKpxStopped, while a row the decoder cannot
        // give ends it as kKpxCannotOpen.
        if (!packer.storeRow(static_cast<int>(y)))
            return kKpxStopped;
    }
    // The decoder's finish decides the result once every row is stored.
    return reader.finish() ? kKpxOk : kKpxCannotOpen;
}

// ---- The stream reader

// The caller's callback stream as the decoder's byte source.
class CallbackSource final : public kpx::ByteInput {
public:
    explicit CallbackSource(KpxStreamCallbacks* stream) : stream_(stream) {}
    std::size_t read(std::span<std::uint8_t> out) override {
        // Without a read callback the source reports end of data.
        if (!stream_->read)
            return 0;
        const std::uint32_t count =
            stream_->read(stream_, out.data(), static_cast<std::uint32_t>(out.size()));
        // The count is clamped in case the callback reports more bytes than were asked for.
        return std::min<std::size_t>(count, out.size());
    }
    bool skip(std::uint64_t count) override {
        // Skipping needs a seek callback and a count that fits its 32-bit offset; it seeks
        // relative to the current position and succeeds only when seek returns 0.
        return stream_->seek && count <= INT32_MAX &&
               stream_->seek(stream_, static_cast<std::int32_t>(count), SEEK_CUR) == 0;
    }

private:
    KpxStreamCallbacks* stream_;
};

// Every stream failure leaves through this throw and is caught in KpxLoadJpegStream.
[[noreturn]] void fail(BitraError code) {
    throw BitraException(code);
}

// A library failure of the stream reader: not a JPEG at all, or unusable data.
[[noreturn]] void failFrom(const jpeg::module::Reader& reader) {
    // The decoder's message code tells a stream that is no JPEG at all from a JPEG that cannot be
    // used.
    fail(reader.messageCode() == jpeg::module::messageNotJpeg() ? kBitraNotRecognised
                                                                : kBitraUnusable);
}

// An image that is deleted unless it is handed out.
class PendingImage {
public:
    // A handle of 0 means no image; release swaps in 0, so the destructor deletes only images that
    // were never handed out.
    explicit PendingImage(KpxHandle image) : image_(image) {}
    ~PendingImage() {
        if (image_)
            KPXDeleteImage(image_);
    }
    PendingImage(const PendingImage&) = delete;
    PendingImage& operator=(const PendingImage&) = delete;
    KpxHandle get() const { return image_; }
    KpxHandle release() { return std::exchange(image_, 0); }

private:
    KpxHandle image_;
};

void setGreyColours(KpxHandle image) {
    // When the image cannot be locked the colours are left as they are.
    const kpx::ImageLock record(image, kKpxWrite);
    if (!record)
        return;
    RGBQUAD* colours = record->writableColors();
    // Entry i is the grey (i, i, i), for all 256 indices.
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<BYTE>(i);
        colours[i] = RGBQUAD{v, v, v, 0};
    }
}

// Decodes the rows straight into the image: the top row into the last stored row.
void decodeIntoImage(jpeg::module::Reader& reader, const jpeg::JpegOutput& output, KpxHandle image,
                     KpxStreamProgress progress, void* user) {
    // A lock failure counts as out of memory.
    const kpx::ImageLock record(image, kKpxWrite);
    if (!record)
        fail(kBitraOutOfMemory);
    const std::size_t rowBytes = record->rowBytes();
    std::vector<std::uint8_t> cmyk(output.components == 4 ? std::size_t{output.width} * 4 : 0);
    const auto total = static_cast<int>(output.height);
    for (int y = 0; y < total; ++y) {
        // Stored rows run bottom-up: with a height of 3, decoded row 0 goes to stored row 2 and
        // row 2 to stored row 0.
        std::uint8_t* row = record->bits + static_cast<std::size_t>(total - 1 - y) * rowBytes;
        if (!reader.readRow(output.components == 4 ? cmyk.data() : row))
            failFrom(reader);
        if (output.components == 4)
            jpeg::module::cmykToBgr(cmyk.data(), output.width, row);
        // Progress gets the rows done and the total; any nonzero return cancels as kBitraUnusable.
        // The final (total, total) call after the loop has its return ignored.
        if (progress && progress(y + 1, total, user) != 0)
            fail(kBitraUnusable);
    }
    if (progress)
        progress(total, total, user);
    if (!reader.finish())
        failFrom(reader);
}

// The bytes from the stream's position to its end (the position stays); 0 when the stream
// cannot tell.
std::uint64_t bytesLeft(KpxStreamCallbacks* stream) {
    // Both tell and seek are needed; a negative position or a failed seek to the end gives 0.
    if (!stream->tell || !stream->seek)
        return 0;
    const std::int32_t here = stream->tell(stream);
    if (here < 0 || stream->seek(stream, 0, SEEK_END) != 0)
        return 0;
    const std::int32_t end = stream->tell(stream);
    // The position is put back before returning, e.g. here 100 and end 1100 return 1000 with the
    // stream at 100 again.
    stream->seek(stream, here, SEEK_SET);
    return end > here ? static_cast<std::uint64_t>(end - here) : 0;
}

KpxHandle decodeStream(jpeg::module::Reader& reader, const jpeg::JpegHeader& header,
                       std::uint64_t streamBytes, int scaleDenominator, KpxStreamProgress progress,
                       void* user) {
    if (!kpx::pictureFits(header.width, header.height, depthOf(header),
                          streamBytes * kJpegExpansion))
        fail(kBitraUnusable);
    jpeg::JpegOutput output;
    // Decoding uses the float DCT and the caller's scale, asking for colour output unless the data
    // is YCCK.
    const jpeg::JpegDecodeOptions options{.floatDct = true,
                                          .scaleDenominator = scaleDenominator,
                                          .space = jpeg::OutputSpace::ColourUnlessYcck};
    if (!reader.start(options, output))
        failFrom(reader);
    // Only one, three or four output components can become an image.
    if (output.components != 1 && output.components != 3 && output.components != 4)
        fail(kBitraUnsupportedColorSpace);
    const int depth = output.components == 1 ? 8 : 24;
    PendingImage image(KPXCreateImageFast(static_cast<int>(output.width),
                                          static_cast<int>(output.height), depth, 0));
    if (!image.get())
        fail(kBitraOutOfMemory);
    // The grey colours are set before the rows decode, and KPXFillDIBColorTable runs on the image
    // only after they are all in.
    if (depth == 8)
        setGreyColours(image.get());
    decodeIntoImage(reader, output, image.get(), progress, user);
    if (depth == 8)
        KPXFillDIBColorTable(image.get());
    return image.release();
}

std::int32_t readStream(KpxStreamCallbacks* stream, KpxStreamImageRequest& request,
                        KpxStreamProgress progress, void* user) {
    // The target size and flags are saved before the request is zeroed; only the flags are put
    // back, so each other field starts at zero.
    const std::int32_t targetWidth = request.width;
    const std::int32_t targetHeight = request.height;
    const std::uint32_t flags = request.flags;
    request = KpxStreamImageRequest{};
    request.flags = flags;
    // The length is measured before the decoder reads anything, so it counts from the stream's
    // starting position.
    const std::uint64_t streamBytes = bytesLeft(stream);
    CallbackSource source(stream);
    jpeg::module::Reader reader(source);
    jpeg::JpegHeader header;
    if (!reader.readHeader(header))
        failFrom(reader);
    // Flag 1 asks for the format id, 2 for size and depth, 4 for the frame count and 8 for the
    // image itself. Depth 8 is reported only for a grey colour space.
    if (flags & 1)
        request.formatId = kJpegFormat;
    if (flags & 2) {
        request.width = static_cast<std::int32_t>(header.width);
        request.height = static_cast<std::int32_t>(header.height);
        request.bitsPerPixel = header.colourSpace == jpeg::ColourSpace::Grey ? 8 : 24;
    }
    if (flags & 4)
        request.frameCount = 1;
    // Without flag 8 only the header is read and no image is made.
    if (!(flags & 8))
        return kBitraNoError;
    // With the fit-size flag the decoder scales down towards the target; otherwise it decodes at
    // full size.
    const int scale =
        (flags & kKpxRequestFitSize)
            ? KpxJpegPreviewScale(header.width, header.height, targetWidth, targetHeight)
            : 1;
    request.image = decodeStream(reader, header, streamBytes, scale, progress, user);
    // Lost data is reported through extra while the image is still returned.
    request.extra = reader.lostData() ? kKpxRequestDataIncomplete : 0;
    return kBitraNoError;
}

} // namespace

KpxResult KpxJpegGetInfo(KpxCodecContext* context, const char* path, std::int32_t offset,
                         KpxTransparentEntry*, std::int32_t*) {
    if (!context || !path)
        return kKpxCannotOpen;
    const kpx::InputFile input(path, offset);
    kpx::FileByteInput source(input.get());
    jpeg::module::Reader reader(source);
    jpeg::JpegHeader header;
    const KpxResult opened = readHeaderOf(input, offset, reader, header);
    // The stated size is set before the result is checked, so it is set even when the header or
    // the size bound fails.
    kpx::setStatedSize(*context, header.width, header.height);
    if (opened != kKpxOk)
        return opened;
    describe(*context, header, input.length(), offset);
    return kKpxOk;
}

KpxResult KpxJpegLoad(KpxCodecContext* context, const char* path, std::int32_t offset,
                      KpxProgressProc progress, KpxTransparentEntry*, std::int32_t*) {
    if (!context || !path)
        return kKpxCannotOpen;
    const kpx::InputFile input(path, offset);
    kpx::FileByteInput source(input.get());
    jpeg::module::Reader reader(source);
    jpeg::JpegHeader header;
    const KpxResult opened = readHeaderOf(input, offset, reader, header);
    if (opened != kKpxOk)
        return opened;
    jpeg::JpegOutput output;
    // Load decodes with default options, unlike the stream path.
    if (!reader.start({}, output))
        return kKpxCannotOpen;
    // The image was made from the info request: a file that changed since is not loaded.
    const int depth = output.components == 1 ? 8 : 24;
    if (output.width != static_cast<std::uint32_t>(context->width) ||
        output.height != static_cast<std::uint32_t>(context->height) ||
        KpxNormalizeBitCount(context->bitsPerPixel) != depth)
        return kKpxBadData;
    // Grey rows go to the packer as indices, colour rows as blue, green, red.
    kpx::RowPacker packer(*context, progress,
                          depth == 8 ? kpx::RowPacker::Source::Indices
                                     : kpx::RowPacker::Source::Bgr);
    const KpxResult result = decodeRows(reader, output, packer);
    // A file cut short or damaged still loads, the rest filled in by the decoder.
    context->dataIncomplete = reader.lostData() ? 1 : 0;
    return result;
}

// A missing or non-positive target keeps full size.
int KpxJpegPreviewScale(std::uint32_t width, std::uint32_t height, std::int32_t targetWidth,
                        std::int32_t targetHeight) {
    if (targetWidth <= 0 || targetHeight <= 0)
        return 1;
    // The smaller axis ratio picks the largest of 8, 4, 2 that it exceeds: 1600×1200 into 300×300
    // gives ratios 5.33 and 4, min 4, so 2.
    const double ratio = std::min(static_cast<double>(width) / targetWidth,
                                  static_cast<double>(height) / targetHeight);
    if (ratio > 8)
        return 8;
    if (ratio > 4)
        return 4;
    return ratio > 2 ? 2 : 1;
}

std::int32_t KpxLoadJpegStream(KpxStreamCallbacks* stream, KpxStreamImageRequest* request,
                               KpxStreamProgress progress, void* user) {
    // A request with no flags asks for nothing and counts as a bad argument, reported both as the
    // result and as the last error.
    if (!stream || !request || request->flags == 0) {
        kpx::setLastError(kBitraBadArgument);
        return kBitraBadArgument;
    }
    // The start is kept to rewind to when no image comes out; without tell it is 0.
    const std::int32_t start = stream->tell ? stream->tell(stream) : 0;
    std::int32_t error = kBitraNoError;
    try {
        error = readStream(stream, *request, progress, user);
    } catch (const BitraException& e) {
        error = e.code();
    } catch (...) {
        // Any exception other than BitraException gives error code 4.
        error = 4;
    }
    // An error never returns with an image: any image still in the request is deleted.
    if (error != kBitraNoError && request->image) {
        KPXDeleteImage(request->image);
        request->image = 0;
    }
    // The stream is rewound whenever no image came out, including header-only requests that
    // succeeded.
    if (!request->image && stream->seek)
        stream->seek(stream, start, SEEK_SET);
    // The last error is set on success too, to kBitraNoError.
    kpx::setLastError(error);
    return error;
}
