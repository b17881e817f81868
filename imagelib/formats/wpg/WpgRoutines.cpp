/*
 * WordPerfect graphics reading and writing over one shared codec context. Info and load both scan
 * the records with scanRecords and check the scan against the default decode limits. Info stores
 * the size, depth, data size and palette in the context, and load must come after it, since load
 * refuses a scan that no longer agrees with those stored values. Saving fetches rows from the
 * context, encodes them with encodeWpg and writes the bytes.
 */
#include "WpgRoutines.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "CodecDescriptions.h"
#include "CodecIo.h"
#include "DecodeLimits.h"
#include "FetchRowSource.h"
#include "PackerRowSink.h"
#include "RowCallbacks.h"
#include "WpgFormat.h"

namespace {

using kpx::CodecStatus;
using namespace kpx::wpg;

// Two bytes of row data give at most 255 bytes of rows (80 n: n bytes 0xFF). A repeat of rows
// counts for no more than its two bytes could give that way, so a few kilobytes of repeats never
// vouch for a huge picture.
bool withinLimits(const WpgScan& scan) {
    const kpx::DecodeLimits& limits = kpx::kDefaultDecodeLimits;
    const auto width = static_cast<std::uint64_t>(scan.width);
    const auto height = static_cast<std::uint64_t>(scan.height);
    const auto depth = static_cast<std::uint64_t>(scan.depth);
    const std::uint64_t reachBytes = kpx::runLengthReach(scan.rowsEnd - scan.rowsStart, 255);
    // Bits the data can reach, divided by the depth, give the pixels it could fill: 255 reach
    // bytes at depth 4 give 510 pixels.
    return kpx::withinSize(limits, width, height) &&
           kpx::dataCanFill(limits, width, height, depth, reachBytes * 8 / depth);
}

KpxResult info(KpxCodecContext& c, std::span<const std::uint8_t> data, std::int32_t fileSize) {
    kpx::setDescriptionText(c, kpx::description::kWordPerfect);
    c.fileSize = fileSize;
    // Cleared first, so a scan that fails leaves no size from an earlier file in the context.
    c.width = 0;
    c.height = 0;
    c.bitsPerPixel = 0;
    const WpgScan scan = scanRecords(data);
    // The stated size is recorded even when the limits then refuse the picture, so callers can
    // still learn the size the file claims.
    if (scan.status == CodecStatus::Ok)
        kpx::setStatedSize(c, scan.width, scan.height);
    if (scan.status != CodecStatus::Ok || !withinLimits(scan))
        return kKpxBadData;
    kpx::setPictureSize(c, scan.width, scan.height, scan.depth);
    c.dataSize = kpx::planarDataSize(scan.width, scan.height, scan.depth);
    std::memcpy(c.palette, scan.palette, sizeof c.palette);
    return kKpxOk;
}

KpxResult load(KpxCodecContext& c, std::span<const std::uint8_t> data, KpxProgressProc progress) {
    const WpgScan scan = scanRecords(data);
    if (scan.status != CodecStatus::Ok)
        return kKpxBadData;
    // Rescanning guards against a file that changed between info and load.
    if (scan.width != c.width || scan.height != c.height || scan.depth != c.bitsPerPixel ||
        !withinLimits(scan))
        return kKpxBadData;
    std::memcpy(c.palette, scan.palette, sizeof c.palette);
    kpx::RowPacker packer(c, progress, kpx::RowPacker::Source::Indices);
    kpx::PackerRowSink sink(packer);
    return kpx::toLoadResult(decodeRows(data, scan, sink));
}

} // namespace

KpxResult KpxWpgGetInfo(KpxCodecContext* context, const char* path, std::int32_t offset,
                        KpxTransparentEntry*, std::int32_t*) {
    return kpx::infoOfWholeFile(context, path, offset, info);
}

KpxResult KpxWpgLoad(KpxCodecContext* context, const char* path, std::int32_t offset,
                     KpxProgressProc progress, KpxTransparentEntry*, std::int32_t*) {
    return kpx::loadOfWholeFile(context, path, offset, progress, load);
}

KpxResult KpxWpgSave(KpxCodecContext* context, const char* path, KpxProgressProc progress,
                     const KpxTransparentEntry*, std::int32_t) {
    // A null context or path fails before any row is fetched.
    if (!context || !path)
        return kKpxCannotCreate;
    kpx::FetchRowSource rows(*context, progress);
    const Picture picture{context->width, context->height, context->bitsPerPixel, rows.depth(),
                          context->palette};
    // The whole file is encoded into a byte buffer, which encodeThenWrite then writes to the path.
    return kpx::encodeThenWrite(
        path, [&](std::vector<std::uint8_t>& bytes) { return encodeWpg(picture, rows, bytes); });
}
