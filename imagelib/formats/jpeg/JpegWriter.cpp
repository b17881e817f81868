/*
 * Saves the context's picture as JPEG. EncoderRows supplies each row as grey or as blue, green,
 * red, chosen by the save option; the size, grey choice and clamped quality form the encoder
 * options. Rows go through the module's Writer to a file sink, and the sink's finish gives the
 * final result.
 */
#include "JpegWriter.h"

#include "CodecIo.h"
#include "CodecPictures.h"
#include "EncoderRows.h"
#include "JpegModule.h"

#include <algorithm>
#include <vector>

namespace {

namespace jpeg = kpx::jpeg;

// Quality from saveOption2 is clamped into 2 to 100, e.g. 0 becomes 2 and 150 becomes 100.
constexpr int kMinQuality = 2;
constexpr int kMaxQuality = 100;
constexpr std::int32_t kGreyOption = 1;

} // namespace

KpxResult KpxJpegSave(KpxCodecContext* context, const char* path, KpxProgressProc progress,
                      const KpxTransparentEntry*, std::int32_t) {
    if (!context || !path)
        return kKpxCannotOpen;
    // Save option 1 asks for a grey JPEG; any other value saves colour.
    const bool grey = context->saveOption == kGreyOption;
    kpx::EncoderRows rows(*context, progress,
                          grey ? kpx::EncoderRows::Form::Grey : kpx::EncoderRows::Form::Bgr);
    const int depth = rows.depth();
    // Only row depths 1, 4, 8, 24 and 32 are accepted.
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32)
        return kKpxWriteError;
    const jpeg::JpegEncodeOptions options{
        .width = static_cast<std::uint32_t>(std::max<int>(context->width, 0)),
        .height = static_cast<std::uint32_t>(std::max<int>(context->height, 0)),
        .grey = grey,
        .quality = std::clamp<int>(context->saveOption2, kMinQuality, kMaxQuality)};
    kpx::FileByteSink sink(path);
    if (!sink.opened())
        return kKpxCannotOpen;
    jpeg::module::Writer writer(sink);
    if (!writer.start(options))
        return kKpxWriteError;
    for (std::uint32_t y = 0; y < options.height; ++y) {
        const std::span<const std::uint8_t> row = rows.row(static_cast<int>(y));
        // An empty row from EncoderRows ends the save as kKpxStopped.
        if (row.empty())
            return kKpxStopped;
        if (!writer.writeRow(row.data()))
            return kKpxWriteError;
    }
    if (!writer.finish())
        return kKpxWriteError;
    // The file's own finish result is returned once the encoder has finished.
    return sink.finish();
}
