#include "DibSection.h"

#include "memory/MemoryPages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kfm::gdi {

namespace {

std::uint32_t tableSize(const BITMAPINFOHEADER& h) {
    if (h.biBitCount > 8)
        return 0;
    const std::uint32_t full = 1u << h.biBitCount;
    return (h.biClrUsed != 0 && h.biClrUsed < full) ? h.biClrUsed : full;
}

using kfm::memory::kHugePageBytes;
using kfm::memory::markWholeHugePages;
using kfm::memory::populateForWriting;

// Large sections are filled row by row soon after they are made: in huge pages, where the
// system gives them, that costs a few page faults instead of thousands.
void preferHugePages(void* memory, std::size_t bytes) {
    if (bytes >= 4 * kHugePageBytes)
        markWholeHugePages(memory, bytes);
}

// A block of pixels apart from its section. Zeroed pixels come from calloc, whose fresh memory
// needs no writing. Below a huge page, a block gets its pages at once, zeroed or not: nearly every
// picture is written whole soon after it is made (a picture being loaded, a screen filled, a
// picture converted). From a huge page up the block starts on one, and the huge pages that
// unwritten pixels fill whole are asked for; the rest after the last stays in small pages, so no
// memory is taken beyond the pixels.
std::uint8_t* allocatePixelsApart(std::uint64_t bytes, PixelFill fill) {
    const auto size = static_cast<std::size_t>(bytes);
    if (fill == 0) {
        auto* zeroed = static_cast<std::uint8_t*>(std::calloc(size, 1));
        if (zeroed && size < kHugePageBytes)
            populateForWriting(zeroed, size);
        else if (zeroed)
            preferHugePages(zeroed, size);
        return zeroed;
    }
    if (size < kHugePageBytes) {
        auto* pixels = static_cast<std::uint8_t*>(std::malloc(size));
        if (pixels)
            populateForWriting(pixels, size);
        return pixels;
    }
    void* aligned = nullptr;
    if (::posix_memalign(&aligned, kHugePageBytes, size) != 0)
        return nullptr;
    markWholeHugePages(aligned, size);
    return static_cast<std::uint8_t*>(aligned);
}

// Pixel blocks from this size up are a block of their own (allocatePixelsApart); smaller ones,
// like those of the many tiny frames of an animation, share the section's allocation.
constexpr std::uint64_t kPixelsApartFrom = std::uint64_t{64} << 10;

// The parts of a section's allocation start on 8 bytes, as the record (and the BITMAPINFO
// block handed out) need: tiny frames fit in a smaller block than at 16.
constexpr std::size_t alignedTo8(std::size_t n) {
    return (n + 7) & ~std::size_t{7};
}

// The pixel bytes of a section with this header; 0 when the header is unusable.
std::uint64_t sectionPixelBytes(const BITMAPINFOHEADER& h) {
    const int bpp = h.biBitCount;
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1)
        return 0;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return 0;
    const std::uint64_t height =
        h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
    const std::uint64_t bytes = static_cast<std::uint64_t>(dibRowBytes(h.biWidth, bpp)) * height;
    return bytes > (std::uint64_t{1} << 34) ? 0 : bytes;
}

// Where the parts of a section's allocation lie, from its start.
struct SectionLayout {
    std::size_t table;
    std::size_t info;
    std::size_t pixels;
    std::size_t total;
};

SectionLayout layoutOf(std::uint32_t colorCount, std::size_t infoBytes, std::uint64_t pixelBytes,
                       bool pixelsApart) {
    SectionLayout l{};
    l.table = alignedTo8(sizeof(DibSection));
    l.info = alignedTo8(l.table + colorCount * sizeof(RGBQUAD));
    l.pixels = alignedTo8(l.info + infoBytes);
    l.total = l.pixels + (pixelsApart ? 0 : static_cast<std::size_t>(pixelBytes));
    return l;
}

void fillColorTable(DibSection& section, const BITMAPINFO& info) {
    if (info.bmiHeader.biCompression == BI_BITFIELDS) {
        std::memcpy(section.bitfields, info.bmiColors, sizeof(section.bitfields));
        std::memset(section.colors, 0, section.colorCount * sizeof(RGBQUAD));
    } else {
        std::memcpy(section.colors, info.bmiColors, section.colorCount * sizeof(RGBQUAD));
    }
}

// Gives the section its pixels, every byte `fill` (or as they come, unwritten): in its own
// allocation at `inside`, or a block apart. A block apart of zeros is written by no one; one of
// another byte is written once.
bool attachPixels(DibSection& section, std::uint8_t* inside, std::uint64_t bytes, PixelFill fill) {
    if (section.pixelsApart) {
        section.pixels = allocatePixelsApart(bytes, fill);
        if (!section.pixels)
            return false;
        if (fill && *fill != 0)
            std::memset(section.pixels, *fill, bytes);
    } else {
        section.pixels = inside;
        if (fill)
            std::memset(inside, *fill, bytes);
    }
    section.pixelBytes = bytes;
    return true;
}

// A section for header h with its pixel bytes all `fill` (or unwritten) and room for infoBytes
// more (*infoRoom); its colour table is the shared one when given, else room left to the
// caller. Null when the header is unusable or memory is short.
DibSection* allocateSection(const BITMAPINFOHEADER& h, std::size_t infoBytes,
                            std::uint8_t** infoRoom, PixelFill fill,
                            const SharedColors& shared = {}) {
    const std::uint64_t bytes = sectionPixelBytes(h);
    if (bytes == 0)
        return nullptr;
    const std::uint32_t colorCount = tableSize(h);
    const bool apart = bytes >= kPixelsApartFrom;
    const bool ownTable = !shared || colorCount == 0;
    const SectionLayout layout = layoutOf(ownTable ? colorCount : 0, infoBytes, bytes, apart);
    auto* block = static_cast<std::uint8_t*>(std::malloc(layout.total));
    if (!block)
        return nullptr;
    kfm::memory::prepareHeapTop(block);
    auto* section = new (block) DibSection;
    section->header = h;
    section->header.biSizeImage = static_cast<DWORD>(bytes);
    section->colorCount = colorCount;
    section->colors = reinterpret_cast<RGBQUAD*>(block + layout.table);
    if (!ownTable) {
        section->sharedColors = shared;
        section->colors = const_cast<RGBQUAD*>(shared.get());
    }
    section->pixelsApart = apart;
    if (!attachPixels(*section, block + layout.pixels, bytes, fill)) {
        section->~DibSection();
        std::free(block);
        return nullptr;
    }
    *infoRoom = block + layout.info;
    return section;
}

// Gives a section that shares its colours a table of its own with the same colours.
bool ownColors(DibSection& section) {
    auto* own = static_cast<RGBQUAD*>(std::malloc(section.colorCount * sizeof(RGBQUAD)));
    if (!own)
        return false;
    std::memcpy(own, section.colors, section.colorCount * sizeof(RGBQUAD));
    section.colors = own;
    section.colorsApart = true;
    section.sharedColors.reset();
    return true;
}

// An image's BITMAPINFO block of infoBytes: the header, then the masks or zeros.
void writeInfoBlock(std::uint8_t* block, std::size_t infoBytes, const BITMAPINFOHEADER& header,
                    const DWORD* masks) {
    const std::size_t headerBytes = std::min(infoBytes, sizeof header);
    std::memcpy(block, &header, headerBytes);
    std::size_t done = headerBytes;
    if (masks) {
        const std::size_t maskBytes = std::min(infoBytes - done, 3 * sizeof(DWORD));
        std::memcpy(block + done, masks, maskBytes);
        done += maskBytes;
    }
    std::memset(block + done, 0, infoBytes - done);
}

} // namespace

HBITMAP createDibSectionWithInfo(const BITMAPINFOHEADER& header, const DWORD* masks,
                                 std::size_t infoBytes, void** bits, std::uint8_t** infoBlock,
                                 PixelFill fill, const SharedColors& shared) {
    if (bits)
        *bits = nullptr;
    if (infoBlock)
        *infoBlock = nullptr;
    std::uint8_t* room = nullptr;
    DibSection* section = allocateSection(header, infoBytes, &room, fill, shared);
    if (!section)
        return nullptr;
    if (masks)
        std::memcpy(section->bitfields, masks, sizeof(section->bitfields));
    if (!section->sharedColors)
        std::memset(section->colors, 0, section->colorCount * sizeof(RGBQUAD));
    writeInfoBlock(room, infoBytes, header, masks);
    if (infoBlock)
        *infoBlock = room;
    if (bits)
        *bits = section->pixels;
    return section;
}

SharedColors makeSharedColors(const RGBQUAD* colors, std::uint32_t count) {
    std::shared_ptr<RGBQUAD[]> table(new (std::nothrow) RGBQUAD[count]);
    if (table)
        std::memcpy(table.get(), colors, count * sizeof(RGBQUAD));
    return table;
}

bool shareDibColorTable(HBITMAP bitmap, const SharedColors& shared) {
    if (!bitmap || !shared || bitmap->colorCount == 0)
        return false;
    if (bitmap->colorsApart)
        std::free(bitmap->colors);
    bitmap->colorsApart = false;
    bitmap->sharedColors = shared;
    bitmap->colors = const_cast<RGBQUAD*>(shared.get());
    return true;
}

} // namespace kfm::gdi

using kfm::gdi::DibSection;

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD) {
    if (bits)
        *bits = nullptr;
    if (!info)
        return nullptr;
    std::uint8_t* unused = nullptr;
    DibSection* section =
        kfm::gdi::allocateSection(info->bmiHeader, 0, &unused, kfm::gdi::PixelFill{0});
    if (!section)
        return nullptr;
    kfm::gdi::fillColorTable(*section, *info);
    if (bits)
        *bits = section->pixels;
    return section;
}

BOOL DeleteBitmap(HBITMAP bitmap) {
    if (!bitmap)
        return FALSE;
    if (bitmap->pixelsApart)
        std::free(bitmap->pixels);
    if (bitmap->colorsApart)
        std::free(bitmap->colors);
    bitmap->~DibSection();
    std::free(bitmap);
    return TRUE;
}

int GetDibSectionInfo(HBITMAP bitmap, DIBSECTION* out) {
    if (!bitmap || !out)
        return 0;
    DIBSECTION ds{};
    const BITMAPINFOHEADER& h = bitmap->header;
    ds.dsBm.bmType = 0;
    ds.dsBm.bmWidth = h.biWidth;
    ds.dsBm.bmHeight = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    ds.dsBm.bmWidthBytes = static_cast<LONG>(kfm::gdi::dibRowBytes(h.biWidth, h.biBitCount));
    ds.dsBm.bmPlanes = 1;
    ds.dsBm.bmBitsPixel = h.biBitCount;
    ds.dsBm.bmBits = bitmap->pixels;
    ds.dsBmih = h;
    std::memcpy(ds.dsBitfields, bitmap->bitfields, sizeof(ds.dsBitfields));
    *out = ds;
    return static_cast<int>(sizeof(DIBSECTION));
}

UINT GetDIBColorTable(HBITMAP bitmap, UINT start, UINT count, RGBQUAD* colors) {
    if (!bitmap || !colors || start >= bitmap->colorCount)
        return 0;
    const UINT n = std::min(count, bitmap->colorCount - start);
    std::memcpy(colors, bitmap->colors + start, n * sizeof(RGBQUAD));
    return n;
}

UINT SetDIBColorTable(HBITMAP bitmap, UINT start, UINT count, const RGBQUAD* colors) {
    if (!bitmap || !colors || start >= bitmap->colorCount)
        return 0;
    const UINT n = std::min(count, bitmap->colorCount - start);
    // A shared table given its own colours stays shared; other colours need a table of its own.
    if (bitmap->sharedColors) {
        if (std::memcmp(bitmap->colors + start, colors, n * sizeof(RGBQUAD)) == 0)
            return n;
        if (!kfm::gdi::ownColors(*bitmap))
            return 0;
    }
    std::memcpy(bitmap->colors + start, colors, n * sizeof(RGBQUAD));
    return n;
}

namespace {

// Reads one pixel of a 16-, 24- or 32-bit row as 8-bit blue, green, red.
void readDeepPixel(const DibSection& s, const std::uint8_t* row, LONG x, BYTE* bgr) {
    switch (s.header.biBitCount) {
    case 16: {
        const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
        DWORD rMask = 0x7C00, gMask = 0x03E0, bMask = 0x001F;
        if (s.header.biCompression == BI_BITFIELDS) {
            rMask = s.bitfields[0];
            gMask = s.bitfields[1];
            bMask = s.bitfields[2];
        }
        auto expand = [v](DWORD mask) -> BYTE {
            if (!mask)
                return 0;
            int shift = 0;
            while (!((mask >> shift) & 1))
                ++shift;
            int bits = 0;
            while ((mask >> (shift + bits)) & 1)
                ++bits;
            const unsigned value = (v & mask) >> shift;
            const unsigned max = (1u << bits) - 1;
            return static_cast<BYTE>((value * 255 + max / 2) / max);
        };
        bgr[0] = expand(bMask);
        bgr[1] = expand(gMask);
        bgr[2] = expand(rMask);
        break;
    }
    case 24:
        bgr[0] = row[3 * x];
        bgr[1] = row[3 * x + 1];
        bgr[2] = row[3 * x + 2];
        break;
    default:
        bgr[0] = row[4 * x];
        bgr[1] = row[4 * x + 1];
        bgr[2] = row[4 * x + 2];
        break;
    }
}

} // namespace

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT) {
    if (!bitmap || !info || !bits)
        return 0;
    const DibSection& s = *bitmap;
    BITMAPINFOHEADER& target = info->bmiHeader;
    const LONG width = s.header.biWidth;
    const LONG height = s.header.biHeight < 0 ? -s.header.biHeight : s.header.biHeight;
    if (target.biWidth != width || start >= static_cast<UINT>(height))
        return 0;
    const UINT rows = std::min<UINT>(lines, static_cast<UINT>(height) - start);
    const int srcBpp = s.header.biBitCount;
    const int dstBpp = target.biBitCount;
    const std::uint32_t srcRow = kfm::gdi::dibRowBytes(width, srcBpp);
    const std::uint32_t dstRow = kfm::gdi::dibRowBytes(width, dstBpp);
    auto* out = static_cast<std::uint8_t*>(bits);
    const std::uint8_t* in = s.pixels;

    if (srcBpp == dstBpp) {
        for (UINT r = 0; r < rows; ++r)
            std::memcpy(out + static_cast<std::size_t>(r) * dstRow,
                        in + static_cast<std::size_t>(start + r) * srcRow,
                        std::min(srcRow, dstRow));
        if (srcBpp <= 8)
            std::memcpy(info->bmiColors, s.colors, s.colorCount * sizeof(RGBQUAD));
        if (srcBpp == 16 && s.header.biCompression == BI_BITFIELDS)
            std::memcpy(info->bmiColors, s.bitfields, sizeof s.bitfields);
        return static_cast<int>(rows);
    }
    if (srcBpp < 16 || (dstBpp != 24 && dstBpp != 32))
        return 0;
    const int dstBytes = dstBpp / 8;
    for (UINT r = 0; r < rows; ++r) {
        const std::uint8_t* srcLine = in + static_cast<std::size_t>(start + r) * srcRow;
        std::uint8_t* dstLine = out + static_cast<std::size_t>(r) * dstRow;
        for (LONG x = 0; x < width; ++x) {
            BYTE bgr[3];
            readDeepPixel(s, srcLine, x, bgr);
            std::memcpy(dstLine + static_cast<std::size_t>(x) * dstBytes, bgr, 3);
            if (dstBytes == 4)
                dstLine[4 * x + 3] = 0;
        }
    }
    return static_cast<int>(rows);
}
