#include "DibImage.h"

#include "types/Win32Types.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kfm::metafile {

namespace {

constexpr std::size_t kInfoHeaderSize = 40;

std::uint32_t u32At(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

std::uint16_t u16At(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

bool usableSize(std::int32_t width, std::int32_t height) {
    return width > 0 && height != 0 && height != INT32_MIN &&
           std::int64_t{width} * std::abs(std::int64_t{height}) <= kMaxDibPixels;
}

// Qt's BMP reader decodes every depth and compression the blits use, given a file header.
QImage decodeThroughBmpReader(const DibBytes& dib) {
    const std::uint64_t total = 14 + std::uint64_t{dib.info.size()} + dib.bits.size();
    if (total > UINT32_MAX)
        return {};
    const auto dataOffset = static_cast<std::uint32_t>(14 + dib.info.size());
    const auto size32 = static_cast<std::uint32_t>(total);
    QByteArray file;
    file.reserve(static_cast<qsizetype>(total));
    file.append("BM", 2);
    file.append(reinterpret_cast<const char*>(&size32), 4);
    file.append(4, '\0');
    file.append(reinterpret_cast<const char*>(&dataOffset), 4);
    file.append(reinterpret_cast<const char*>(dib.info.data()),
                static_cast<qsizetype>(dib.info.size()));
    file.append(reinterpret_cast<const char*>(dib.bits.data()),
                static_cast<qsizetype>(dib.bits.size()));
    const QImage image = QImage::fromData(file, "BMP");
    if (image.isNull())
        return image;
    // Painting an indexed picture looks its pixels up in its colour table unchecked, and a
    // file's pixels may lie past its table; the conversion gives those a colour of their own.
    // Blits ignore alpha bytes: the reader's ARGB32 pictures keep their colours as they are.
    return image.convertToFormat(QImage::Format_RGB32);
}

void putU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

// Qt's reader leaves the rows it cannot read unset: every row is handed to it, those past the
// bits black (index 0).
QImage decodeUncompressed(const DibBytes& dib, std::int32_t width, std::int32_t height,
                          std::uint16_t bitCount) {
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32)
        return {};
    const std::uint64_t stride = (std::uint64_t(width) * bitCount + 31) / 32 * 4;
    const std::uint64_t size = stride * std::uint64_t(std::abs(std::int64_t{height}));
    if (dib.bits.size() >= size)
        return decodeThroughBmpReader(dib);
    std::vector<std::uint8_t> rows(dib.bits.begin(), dib.bits.end());
    rows.resize(size, 0);
    return decodeThroughBmpReader(DibBytes{dib.info, rows});
}

// Run-length coded pixels (8 or 4 bits, rows from the bottom) expanded to a byte an index, in
// rows of `stride` bytes; pixels the runs leave out are index 0, as are those of runs cut short
// by the bits' end, and so are the bytes that pad each row.
std::vector<std::uint8_t> expandRunLengths(std::span<const std::uint8_t> bits, std::int32_t width,
                                           std::int32_t height, std::size_t stride, bool fourBits) {
    std::vector<std::uint8_t> rows(stride * std::size_t(height), 0);
    std::int64_t x = 0, y = 0;
    const auto put = [&](std::uint8_t index) {
        if (x >= 0 && x < width && y < height)
            rows[std::size_t(y) * stride + std::size_t(x)] = index;
        ++x;
    };
    const auto pixelOf = [&](std::uint8_t byte, unsigned k) {
        return fourBits ? std::uint8_t(k % 2 ? byte & 0x0F : byte >> 4) : byte;
    };
    std::size_t i = 0;
    while (i + 1 < bits.size() && y < height) {
        const std::uint8_t count = bits[i], value = bits[i + 1];
        i += 2;
        if (count > 0) {
            for (unsigned k = 0; k < count; ++k)
                put(pixelOf(value, k));
        } else if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of picture
            break;
        } else if (value == 2) { // move right and up
            if (i + 1 >= bits.size())
                break;
            x += bits[i];
            y += bits[i + 1];
            i += 2;
        } else { // value pixels as they are, padded to a word
            const std::size_t bytes = fourBits ? (value + 1u) / 2 : value;
            if (bytes > bits.size() - i)
                break;
            for (unsigned k = 0; k < value; ++k)
                put(fourBits ? pixelOf(bits[i + k / 2], k) : bits[i + k]);
            i += (bytes + 1) & ~std::size_t{1};
        }
    }
    return rows;
}

// A run-length coded picture as an uncompressed one of a byte a pixel, with its colour table.
QImage decodeRunLengths(const DibBytes& dib, std::int32_t width, std::int32_t height,
                        bool fourBits) {
    if (height < 0) // coded pictures are stored from the bottom
        return {};
    const std::size_t stride = (std::size_t(width) + 3) & ~std::size_t{3};
    const std::vector<std::uint8_t> rows =
        expandRunLengths(dib.bits, width, height, stride, fourBits);
    std::vector<std::uint8_t> info(dib.info.begin(), dib.info.end());
    const std::uint32_t colours = u32At(dib.info, 32);
    info[14] = 8;
    info[15] = 0;
    putU32(info, 16, BI_RGB);
    putU32(info, 20, 0);
    putU32(info, 32, colours ? colours : (fourBits ? 16 : 256));
    return decodeThroughBmpReader(DibBytes{info, rows});
}

// 32-bit rows of blue, green, red and alpha bytes, the colours multiplied by the alpha.
QImage decodePremultiplied(const DibBytes& dib, std::int32_t width, std::int32_t height) {
    const std::size_t rows = static_cast<std::size_t>(std::abs(std::int64_t{height}));
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    if (dib.bits.size() / stride < rows)
        return {};
    QImage image(width, static_cast<int>(rows), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    for (std::size_t r = 0; r < rows; ++r) {
        // Rows are stored bottom-up unless the height is negative.
        const std::size_t stored = height > 0 ? rows - 1 - r : r;
        const std::uint8_t* in = dib.bits.data() + stored * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(r)));
        for (std::int32_t x = 0; x < width; ++x, in += 4) {
            const std::uint8_t a = in[3];
            out[x] = qRgba(std::min(in[2], a), std::min(in[1], a), std::min(in[0], a), a);
        }
    }
    return image;
}

} // namespace

bool dibSize(std::span<const std::uint8_t> info, std::int32_t& width, std::int32_t& height) {
    if (info.size() < kInfoHeaderSize)
        return false;
    width = static_cast<std::int32_t>(u32At(info, 4));
    height = static_cast<std::int32_t>(u32At(info, 8));
    return true;
}

QImage decodeDib(const DibBytes& dib, DibAlpha alpha) {
    std::int32_t width = 0, height = 0;
    if (!dibSize(dib.info, width, height) || u32At(dib.info, 0) < kInfoHeaderSize ||
        !usableSize(width, height))
        return {};
    const std::uint16_t bitCount = u16At(dib.info, 14);
    const std::uint32_t compression = u32At(dib.info, 16);
    if (alpha == DibAlpha::Premultiplied && bitCount == 32 && compression == BI_RGB)
        return decodePremultiplied(dib, width, height);
    if (compression == BI_RGB || compression == BI_BITFIELDS)
        return decodeUncompressed(dib, width, height, bitCount);
    if ((compression == BI_RLE8 && bitCount == 8) || (compression == BI_RLE4 && bitCount == 4))
        return decodeRunLengths(dib, width, height, compression == BI_RLE4);
    return {}; // pictures of other formats inside a DIB are not drawn
}

} // namespace kfm::metafile
