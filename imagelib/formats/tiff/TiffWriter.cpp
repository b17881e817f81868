/*
 * Saves a picture as TIFF. The path is created or truncated, the context's rows go through the
 * module's encoder, and then the descriptor is closed. A file that was not written whole is
 * removed.
 */
#include "TiffWriter.h"

#include "EncoderRows.h"
#include "TiffModule.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

using kpx::CodecStatus;

// Depths above 8 are written as 24. Up to 8, the palette's first 2^depth entries go along, so
// depth 4 sends 16.
kpx::tiff::TiffEncodeOptions optionsFor(const KpxCodecContext& context, int depth) {
    kpx::tiff::TiffEncodeOptions options;
    options.width = static_cast<std::uint32_t>(std::max<int>(context.width, 0));
    options.height = static_cast<std::uint32_t>(std::max<int>(context.height, 0));
    options.depth = depth <= 8 ? depth : 24;
    options.saveOption = context.saveOption;
    options.jpegQuality = context.saveOption2;
    if (depth <= 8)
        for (int i = 0; i < (1 << depth); ++i)
            options.palette.push_back(
                {context.palette[i][0], context.palette[i][1], context.palette[i][2]});
    return options;
}

// Stopped and out-of-memory keep their meaning; any other failure becomes a write error.
KpxResult resultOf(CodecStatus status) {
    switch (status) {
    case CodecStatus::Ok:
        return kKpxOk;
    case CodecStatus::Stopped:
        return kKpxStopped;
    case CodecStatus::OutOfMemory:
        return kKpxOutOfMemory;
    default:
        return kKpxWriteError;
    }
}

KpxResult writeTiff(int fd, const char* path, const KpxCodecContext& context,
                    KpxProgressProc progress) {
    kpx::EncoderRows rows(context, progress, kpx::EncoderRows::Form::PackedOrBgr);
    const int depth = rows.depth();
    // Only 1, 4, 8, 24 and 32-bit rows are written.
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32)
        return kKpxWriteError;
    // The module closes this File when writeTiff returns, before KpxTiffSave closes the
    // descriptor.
    const kpx::tiff::module::File file = kpx::tiff::module::writeToDescriptor(fd, path);
    if (!file)
        return kKpxCannotCreate;
    const KpxResult result =
        resultOf(kpx::tiff::module::encode(file->handle(), optionsFor(context, depth), rows));
    if (result != kKpxOk)
        return result;
    // Finishing runs only after a successful encode, and a failure to finish is a write error.
    return kpx::tiff::module::finish(*file) ? kKpxOk : kKpxWriteError;
}

} // namespace

KpxResult KpxTiffSave(KpxCodecContext* context, const char* path, KpxProgressProc progress,
                      const KpxTransparentEntry*, std::int32_t) {
    if (!context || !path)
        return kKpxCannotCreate;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return kKpxCannotCreate;
    KpxResult result = writeTiff(fd, path, *context, progress);
    // A failed close turns a success into a write error but does not replace an earlier failure.
    if (::close(fd) != 0 && result == kKpxOk)
        result = kKpxWriteError;
    // A file that was not written whole does not stay.
    if (result != kKpxOk)
        std::remove(path);
    return result;
}
