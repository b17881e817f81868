/*
 * Answers questions about an image file by first finding its format number and then running that
 * format's info routine through dispatch. The calls fill an info record, report the size the file
 * states, or read the info from callback streams. The path-based calls hold a FileSession, so
 * finding the format and reading the info share one open file. A separate helper fits a width and
 * height into a box while keeping their proportions.
 */
#include "FileInfo.h"

#include "FileAccess.h"
#include "FormatDispatch.h"
#include "FormatId.h"
#include "FormatSniffing.h"
#include "RowCallbacks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Zeroes the record first, so every field not copied is 0 and the description, copied up to one
// byte short of its buffer, always ends in a zero byte.
void fillInfo(KpxFileInfo* info, std::int32_t id, const KpxCodecContext& context, int alphaAs32) {
    std::memset(info, 0, sizeof *info);
    info->formatId = id;
    std::strncpy(info->description, context.description, sizeof info->description - 1);
    info->width = context.width;
    info->height = context.height;
    info->bitsPerPixel = KpxNormalizeBitCount(context.bitsPerPixel);
    // 32 bits are reported only when flags is exactly kKpxFlagHasAlpha; any other flag set
    // alongside it prevents this.
    if (alphaAs32 && context.flags == kKpxFlagHasAlpha)
        info->bitsPerPixel = 32;
    info->fileSize = context.fileSize;
    info->dataSize = context.dataSize;
    // When the codec gave no data size, it is derived from the bytes per row times the height,
    // computed in 64 bits. A negative height counts as 0, and a product above 2147483647 is
    // clamped to that value.
    if (info->dataSize == 0) {
        const std::uint64_t size =
            static_cast<std::uint64_t>(KpxScanBytes(context.width, info->bitsPerPixel)) *
            static_cast<std::uint64_t>(context.height > 0 ? context.height : 0);
        info->dataSize = size > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                             ? std::numeric_limits<std::int32_t>::max()
                             : static_cast<std::int32_t>(size);
    }
    info->frameCount = context.frameCount;
    info->rotateAngle = context.rotateAngle;
}

} // namespace

namespace kpx {

// The defaults a codec's info step starts from: one frame, a delay of 100, a loop count of -1, no
// transparent colour, and reading of extensions off.
void prepareInfoContext(KpxCodecContext& context) {
    kpx::resetContext(context);
    context.frameCount = 1;
    context.delay = 100;
    context.loopCount = -1;
    context.transparentColor = kKpxNoTransparentColor;
    context.readExtensions = 0;
}

} // namespace kpx

// Returns 1 only when the codec succeeded and the width, height and bit count are all at least 1.
// Otherwise it returns 0, even if the codec reported success.
int KpxGetInfoFileCore(const char* path, std::int32_t offset, KpxFileInfo* info, int alphaAs32,
                       int photoCdResolution) {
    if (!path || !info)
        return 0;
    // Recognising the format and the info step read one open file.
    const kpx::FileSession session(path);
    KpxCodecContext context;
    kpx::prepareInfoContext(context);
    // 0 means no format recognised the file.
    const std::int32_t id = KPXGetFormatFileOffset(path, offset);
    if (id == 0)
        return 0;
    // The PhotoCd resolution reaches the codec through the context's disposal field, and only for
    // that format.
    if (id == formatNumber(FormatId::PhotoCd))
        context.disposal = static_cast<std::int16_t>(photoCdResolution);
    if (KpxGetInfoByFormat(&context, path, offset, id, nullptr, nullptr) != kKpxOk)
        return 0;
    fillInfo(info, id, context, alphaAs32);
    return info->width >= 1 && info->height >= 1 && info->bitsPerPixel >= 1 ? 1 : 0;
}

int KPXGetInfoFile(const char* path, KpxFileInfo* info) {
    return KpxGetInfoFileCore(path, 0, info, 0, -1);
}

// Differs from KPXGetInfoFile only in reporting 32 bits for pictures with alpha.
int KPXGetInfoFileEx(const char* path, KpxFileInfo* info) {
    return KpxGetInfoFileCore(path, 0, info, 1, -1);
}

int KPXGetInfoFileOffset(const char* path, std::int32_t offset, KpxFileInfo* info) {
    return KpxGetInfoFileCore(path, offset, info, 0, -1);
}

// Gives the size the file claims even for a picture the reader refuses, as long as both stated
// dimensions are nonzero.
int KPXGetStatedSizeFile(const char* path, std::int32_t* width, std::int32_t* height) {
    if (!path || !width || !height)
        return 0;
    const kpx::FileSession session(path);
    const std::int32_t id = KPXGetFormatFileOffset(path, 0);
    if (id == 0)
        return 0;
    KpxCodecContext context;
    kpx::prepareInfoContext(context);
    // The reader states the size before it refuses the picture: its result does not matter here.
    KpxGetInfoByFormat(&context, path, 0, id, nullptr, nullptr);
    if (context.statedWidth == 0 || context.statedHeight == 0)
        return 0;
    // Stated sizes are unsigned 32-bit values, so one such as 3000000000 is clamped to 2147483647
    // to fit the output.
    constexpr auto kLargest = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    *width = static_cast<std::int32_t>(std::min(context.statedWidth, kLargest));
    *height = static_cast<std::int32_t>(std::min(context.statedHeight, kLargest));
    return 1;
}

// Holds no session and, unlike the path calls, does not check the dimensions: a successful info
// step returns 1.
int KPXGetInfoFileStreamCB(KpxStreamCallbacks* stream, KpxFileInfo* info) {
    if (!stream || !info)
        return 0;
    std::int32_t id = 0;
    if (KpxSniffFormatStreamCB(&id, stream) == 0)
        return 0;
    KpxCodecContext context;
    kpx::prepareInfoContext(context);
    if (KpxGetInfoByFormatStreamCB(&context, stream, id, nullptr, nullptr) != kKpxOk)
        return 0;
    fillInfo(info, id, context, 0);
    return 1;
}

// Uses the larger of the two ratios, so the result fits inside the box, and a small picture is
// enlarged. Examples: 4000x3000 into 800x800 gives a scale of 5 and 800x600; 400x300 into the same
// box gives a scale of 0.5 and also 800x600.
int KPXNewSizeCalculateProp(int width, int height, int* boxWidth, int* boxHeight) {
    if (!boxWidth || !boxHeight || *boxWidth == 0 || *boxHeight == 0)
        return 0;
    const double scale =
        std::max(static_cast<double>(width) / *boxWidth, static_cast<double>(height) / *boxHeight);
    // A zero scale, reached when both width and height are 0, and an infinite or NaN scale all
    // return 0 with the box left unchanged.
    if (scale == 0.0 || !std::isfinite(scale))
        return 0;
    *boxWidth = static_cast<int>(width / scale + 0.5);
    *boxHeight = static_cast<int>(height / scale + 0.5);
    return 1;
}
