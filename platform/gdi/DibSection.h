#pragma once
// Device-independent bitmaps: pixel memory with a BITMAPINFOHEADER, rows bottom-up and padded to
// 4 bytes. An HBITMAP names one of these objects.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include "types/Export.h"
#include "types/Win32Types.h"

namespace kfm::gdi {

// A colour table that sections share while their tables are the same, such as the frames of an
// animation in the file's one table: a section that is given other colours gets a table of its
// own then (copy on write), so a section's colours still change only through SetDIBColorTable.
// It holds at least the entries of every section that shares it.
using SharedColors = std::shared_ptr<const RGBQUAD[]>;

// A section is one allocation: this record, its colour table, an image's BITMAPINFO block
// (see createDibSectionWithInfo) and, for all but large sections, its pixels. Large pixel
// blocks come from calloc of their own: they arrive as zeroed pages from the system, so a new
// section is not written over once before its first use. Made by CreateDIBSection, freed by
// DeleteBitmap.
struct DibSection {
    BITMAPINFOHEADER header{};
    DWORD bitfields[3]{};
    std::uint32_t colorCount = 0;
    RGBQUAD* colors = nullptr; // colorCount entries; read only while they are sharedColors'
    SharedColors sharedColors; // the shared table `colors` lie in, if any
    std::uint8_t* pixels = nullptr;
    std::size_t pixelBytes = 0;
    bool colorsApart = false; // `colors` are a malloc block of their own (made from a shared one)
    bool pixelsApart = false; // the pixels are a calloc block of their own
};

// The value every pixel byte of a new section starts with, or none for a caller that writes
// every byte (padding included) before anything reads one: its pixels are not cleared first.
using PixelFill = std::optional<std::uint8_t>;
inline constexpr PixelFill kPixelsUnwritten = std::nullopt;

// Bytes of one row: width x bits rounded up to whole 32-bit words. Computed in 64 bits so wide
// images never wrap; 0 for a negative width or depth. Inline, since the image library asks for
// it at nearly every look at an image.
inline std::uint32_t dibRowBytes(std::int32_t width, std::int32_t bitsPerPixel) {
    if (width < 0 || bitsPerPixel < 0)
        return 0;
    const std::uint64_t bits = static_cast<std::uint64_t>(width) * bitsPerPixel;
    return static_cast<std::uint32_t>(((bits + 31) / 32) * 4);
}

// CreateDIBSection for a new image, whose colour table starts all zero, that also writes the
// image's BITMAPINFO block into the section's own allocation (*infoBlock, 8-byte aligned, valid
// until the section is deleted): the header, then the bit-field masks of a BI_BITFIELDS header
// (masks, three of them) or the zeroed colour table, infoBytes in all. An image then costs no
// allocation for its block, and each of its two tables is written once. Every pixel byte is
// `fill`, written once (or left to the caller, see PixelFill). With shared colours the section's
// table is that shared table rather than a zeroed one of its own.
KFM_PLATFORM_API HBITMAP createDibSectionWithInfo(const BITMAPINFOHEADER& header,
                                                  const DWORD* masks, std::size_t infoBytes,
                                                  void** bits, std::uint8_t** infoBlock,
                                                  PixelFill fill = 0,
                                                  const SharedColors& shared = {});

// A shared table of the given colours; null when memory is short.
KFM_PLATFORM_API SharedColors makeSharedColors(const RGBQUAD* colors, std::uint32_t count);

// Makes a palette section's colour table the shared one (of at least its colorCount entries),
// as SetDIBColorTable of those colours would, without a copy of its own; a table of its own made
// from a shared one is freed. False for a section without a table or for no table.
KFM_PLATFORM_API bool shareDibColorTable(HBITMAP bitmap, const SharedColors& shared);

} // namespace kfm::gdi

// Creates a DIB section from a header and colour table; *bits receives the zeroed pixel memory.
// Null when the header is unusable or memory is short.
extern "C" KFM_PLATFORM_API HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage,
                                                     void** bits, HANDLE section, DWORD offset);
extern "C" KFM_PLATFORM_API BOOL DeleteBitmap(HBITMAP bitmap);
// Fills a DIBSECTION (as GetObject with sizeof(DIBSECTION)); 0 for a null handle.
extern "C" KFM_PLATFORM_API int GetDibSectionInfo(HBITMAP bitmap, DIBSECTION* out);
// Reads and writes the colour table kept with the DIB section.
extern "C" KFM_PLATFORM_API UINT GetDIBColorTable(HBITMAP bitmap, UINT start, UINT count,
                                                  RGBQUAD* colors);
extern "C" KFM_PLATFORM_API UINT SetDIBColorTable(HBITMAP bitmap, UINT start, UINT count,
                                                  const RGBQUAD* colors);

constexpr UINT DIB_RGB_COLORS = 0;

// Copies rows of a DIB section into bits laid out as info describes (its width must match).
// Supports the same depth (with the colour table copied into info), and 16-, 24- and 32-bit
// sources into 24- or 32-bit targets. Returns the number of rows copied, 0 on failure.
extern "C" KFM_PLATFORM_API int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines,
                                          void* bits, BITMAPINFO* info, UINT usage);
