/*
 * Holds EMF bytes behind the Win32-style metafile handle functions, the handle being a pointer to
 * an EnhMetafile. SetEnhMetaFileBits copies the caller's bytes into a new object and keeps it only
 * when the header check passes. CopyEnhMetaFileA's copies share the byte vector through the shared
 * pointer, so DeleteEnhMetaFile frees one handle without touching another. playEnhMetaFileWithin
 * turns the inclusive RECT into a target rectangle and runs playEmf inside the DC's painter
 * against the budget given; PlayEnhMetaFile makes a fresh budget from the metafile's size on each
 * call.
 */
#include "EnhMetafile.h"

#include "EmfPlayer.h"
#include "gdi/DeviceContext.h"

#include <QPainter>

#include <cstring>
#include <new>

namespace kfm::metafile {

EnhMetafile::EnhMetafile(std::vector<std::uint8_t> bytes)
    : bytes_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {}

bool EnhMetafile::hasValidHeader() const {
    // EMR_HEADER: type 1 at offset 0, record size at 4, signature " EMF" at offset 40.
    const auto& b = *bytes_;
    // Fewer than 88 bytes cannot hold the fixed header record, so both reads below stay inside the
    // vector.
    if (b.size() < 88)
        return false;
    std::uint32_t type = 0;
    std::uint32_t signature = 0;
    std::memcpy(&type, b.data(), 4);
    std::memcpy(&signature, b.data() + 40, 4);
    return type == 1 && signature == 0x464D4520u;
}

} // namespace kfm::metafile

using kfm::metafile::EnhMetafile;

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) {
    if (!data || size == 0)
        return nullptr;
    // With nothrow new a failed allocation gives null, which skips the check and is returned as
    // null.
    auto* metafile = new (std::nothrow) EnhMetafile(std::vector<std::uint8_t>(data, data + size));
    if (metafile && !metafile->hasValidHeader()) {
        delete metafile;
        return nullptr;
    }
    return metafile;
}

UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE* data) {
    if (!metafile)
        return 0;
    const UINT n = static_cast<UINT>(metafile->size());
    // A null buffer asks only for the size; a buffer smaller than the stream gets nothing copied
    // and 0.
    if (data) {
        if (size < n)
            return 0;
        std::memcpy(data, metafile->bytes().data(), n);
    }
    return n;
}

HENHMETAFILE CopyEnhMetaFileA(HENHMETAFILE metafile, const char* path) {
    if (!metafile || path)
        return nullptr;
    // The copy constructor copies the shared pointer, so both handles share one byte vector.
    return new (std::nothrow) EnhMetafile(*metafile);
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile) {
    if (!metafile)
        return FALSE;
    delete metafile;
    return TRUE;
}

BOOL kfm::metafile::playEnhMetaFileWithin(HDC dc, HENHMETAFILE metafile, const RECT* rect,
                                          EmfPixelBudget& budget) {
    if (!dc || !metafile || !rect || rect->right < rect->left || rect->bottom < rect->top)
        return FALSE;
    // Both corners are inclusive, so (0,0)-(99,49) targets 100 x 50; the sums are done in double
    // so they cannot overflow int.
    const QRectF target(rect->left, rect->top, double(rect->right) - rect->left + 1,
                        double(rect->bottom) - rect->top + 1);
    auto status = EmfPlayStatus::NotEmf;
    const bool drawn = kfm::gdi::paintOnDC(dc, [&](QPainter& painter) {
        status = playEmf(metafile->bytes(), painter, target, &budget).status;
    });
    return drawn && status == EmfPlayStatus::Ok;
}

BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect) {
    // A null metafile gets an empty budget, and playEnhMetaFileWithin then returns FALSE for the
    // null handle.
    kfm::metafile::EmfPixelBudget budget(metafile ? metafile->size() : 0);
    return kfm::metafile::playEnhMetaFileWithin(dc, metafile, rect, budget);
}
