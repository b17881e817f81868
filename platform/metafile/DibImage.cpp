#include "DibImage.h"

#include "types/Win32Types.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kfm::metafile {

namespace {

constexpr std::size_t kInfoHeaderSize = 40;

std::atomic<std::uint64_t> g_decodedPixels{0};

std::uint32_t u32At(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

std::uint16_t u16At(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

void putU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

bool usableSize(std::int32_t width, std::int32_t height) {
    return width > 0 && height != 0 && height != INT32_MIN &&
           std::int64_t{width} * std::abs(std::int64_t{height}) <= kMaxDibPixels;
}

std::int64_t areaOf(const QRect& rect) {
    return rect.isEmpty() ? 0 : std::int64_t{rect.width()} * rect.height();
}

void countDecoded(std::int64_t pixels) {
    g_decodedPixels.fetch_add(static_cast<std::uint64_t>(pixels), std::memory_order_relaxed);
}

// Qt's BMP reader decodes every depth and compression the blits use, given a file header.
QImage decodeThroughBmpReader(std::span<const std::uint8_t> info,
                              std::span<const std::uint8_t> bits) {
    const std::uint64_t total = 14 + std::uint64_t{info.size()} + bits.size();
    if (total > UINT32_MAX)
        return {};
    const auto dataOffset = static_cast<std::uint32_t>(14 + info.size());
    const auto size32 = static_cast<std::uint32_t>(total);
    QByteArray file;
    file.reserve(static_cast<qsizetype>(total));
    file.append("BM", 2);
    file.append(reinterpret_cast<const char*>(&size32), 4);
    file.append(4, '\0');
    file.append(reinterpret_cast<const char*>(&dataOffset), 4);
    file.append(reinterpret_cast<const char*>(info.data()), static_cast<qsizetype>(info.size()));
    file.append(reinterpret_cast<const char*>(bits.data()), static_cast<qsizetype>(bits.size()));
    const QImage image = QImage::fromData(file, "BMP");
    if (image.isNull())
        return image;
    // Painting an indexed picture looks its pixels up in its colour table unchecked, and a
    // file's pixels may lie past its table; the conversion gives those a colour of their own.
    // Blits ignore alpha bytes: the reader's ARGB32 pictures keep their colours as they are.
    return image.convertToFormat(QImage::Format_RGB32);
}

// The header with another size: width, signed height and the size of the bits.
std::vector<std::uint8_t> resizedInfo(std::span<const std::uint8_t> info, int width, int height,
                                      std::size_t bitsSize) {
    std::vector<std::uint8_t> resized(info.begin(), info.end());
    putU32(resized, 4, static_cast<std::uint32_t>(width));
    putU32(resized, 8, static_cast<std::uint32_t>(height));
    putU32(resized, 20, static_cast<std::uint32_t>(bitsSize));
    return resized;
}

// The header of a run-length coded picture as that of an uncompressed one of a byte a pixel,
// with its colour table, of the given size.
std::vector<std::uint8_t> expandedInfo(std::span<const std::uint8_t> info, int width, int height,
                                       bool fourBits) {
    std::vector<std::uint8_t> expanded = resizedInfo(info, width, height, 0);
    const std::uint32_t colours = u32At(info, 32);
    expanded[14] = 8;
    expanded[15] = 0;
    putU32(expanded, 16, BI_RGB);
    putU32(expanded, 32, colours ? colours : (fourBits ? 16 : 256));
    return expanded;
}

// Walks run-length coded pixels (8 or 4 bits, rows from the bottom), calling put(x, y, index)
// for each pixel a run gives inside width x height (y counted from the bottom). Runs cut short
// by the bits' end end the walk.
template <typename Put>
void walkRunLengths(std::span<const std::uint8_t> bits, std::int32_t width, std::int32_t height,
                    bool fourBits, Put put) {
    std::int64_t x = 0, y = 0;
    // The pixels of a run of count that lie inside the row; the run moves x past all of them.
    const auto inside = [&](unsigned count) {
        return x < width ? unsigned(std::min<std::int64_t>(count, width - x)) : 0u;
    };
    const auto pixelOf = [&](std::uint8_t byte, unsigned k) {
        return fourBits ? std::uint8_t(k % 2 ? byte & 0x0F : byte >> 4) : byte;
    };
    std::size_t i = 0;
    while (i + 1 < bits.size() && y < height) {
        const std::uint8_t count = bits[i], value = bits[i + 1];
        i += 2;
        if (count > 0) {
            for (unsigned k = 0, n = inside(count); k < n; ++k)
                put(x + k, y, pixelOf(value, k));
            x += count;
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
            for (unsigned k = 0, n = inside(value); k < n; ++k)
                put(x + k, y, fourBits ? pixelOf(bits[i + k / 2], k) : bits[i + k]);
            x += value;
            i += (bytes + 1) & ~std::size_t{1};
        }
    }
}

bool uncompressedDepth(std::uint16_t bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
           bitCount == 32;
}

} // namespace

DibPicture::DibPicture(const DibBytes& dib, DibAlpha alpha, std::uint32_t bandRows) : dib_(dib) {
    std::int32_t width = 0, height = 0;
    if (!dibSize(dib.info, width, height) || u32At(dib.info, 0) < kInfoHeaderSize ||
        bandRows > INT32_MAX)
        return;
    if (bandRows != 0)
        height = height > 0 ? std::int32_t(bandRows) : -std::int32_t(bandRows);
    if (!usableSize(width, height))
        return;
    width_ = width;
    rows_ = std::abs(height);
    bottomUp_ = height > 0;
    bitCount_ = u16At(dib.info, 14);
    const std::uint32_t compression = u32At(dib.info, 16);
    if (alpha == DibAlpha::Premultiplied && bitCount_ == 32 && compression == BI_RGB) {
        stride_ = std::size_t(width_) * 4;
        if (dib.bits.size() / stride_ < std::size_t(rows_))
            return;
        format_ = Format::Premultiplied;
        held_ = rect();
    } else if ((compression == BI_RGB || compression == BI_BITFIELDS) &&
               uncompressedDepth(bitCount_)) {
        // A row the bits hold in part is held, its end zero bytes.
        stride_ = (std::size_t(width_) * bitCount_ + 31) / 32 * 4;
        const int stored =
            int(std::min<std::size_t>(rows_, (dib.bits.size() + stride_ - 1) / stride_));
        format_ = Format::Uncompressed;
        held_ = QRect(0, bottomUp_ ? rows_ - stored : 0, width_, stored);
    } else if (((compression == BI_RLE8 && bitCount_ == 8) ||
                (compression == BI_RLE4 && bitCount_ == 4)) &&
               bottomUp_) { // coded pictures are stored from the bottom
        std::int64_t highest = -1;
        walkRunLengths(
            dib.bits, width_, rows_, bitCount_ == 4,
            [&](std::int64_t, std::int64_t y, std::uint8_t) { highest = std::max(highest, y); });
        format_ = Format::RunLengths;
        held_ = QRect(0, rows_ - 1 - int(highest), width_, int(highest) + 1);
    }
}

QRect DibPicture::decodedRect(const QRect& part) const {
    QRect decoded = part & rect() & held_;
    if (decoded.isEmpty())
        return {};
    // Pictures of less than a byte a pixel are cut at whole bytes.
    if (format_ == Format::Uncompressed && bitCount_ < 8) {
        const int perByte = 8 / bitCount_;
        decoded.setLeft(decoded.left() / perByte * perByte);
    }
    return decoded;
}

std::int64_t DibPicture::cost(const QRect& part) const {
    return usable() ? areaOf(decodedRect(part)) : 0;
}

DibPart DibPicture::decode(const QRect& part) const {
    DibPart decoded;
    if (!usable())
        return decoded;
    decoded.part = part & rect();
    const QRect made = decodedRect(decoded.part);
    if (!made.isEmpty()) {
        const QImage image = format_ == Format::Premultiplied ? decodePremultiplied(made)
                             : format_ == Format::RunLengths  ? decodeRunLengths(made)
                                                              : decodeUncompressed(made);
        countDecoded(areaOf(made));
        if (!image.isNull()) {
            decoded.held = decoded.part & held_;
            decoded.pixels =
                decoded.held == made ? image : image.copy(decoded.held.translated(-made.topLeft()));
        }
    }
    if (decoded.held != decoded.part)
        decoded.fill = zeroColour();
    return decoded;
}

// The rows of the rectangle (its left at a whole byte) copied out of the stored ones into a
// picture of their own; the bytes past the bits are zero.
QImage DibPicture::decodeUncompressed(const QRect& rect) const {
    const std::size_t firstByte = std::size_t(rect.left()) * bitCount_ / 8;
    const std::size_t rowBytes = (std::size_t(rect.width()) * bitCount_ + 7) / 8;
    const std::size_t stride = (std::size_t(rect.width()) * bitCount_ + 31) / 32 * 4;
    std::vector<std::uint8_t> rows(stride * std::size_t(rect.height()), 0);
    // Bottom-up pictures store their last row first.
    const std::size_t firstStored = std::size_t(bottomUp_ ? rows_ - 1 - rect.bottom() : rect.top());
    for (std::size_t k = 0; k < std::size_t(rect.height()); ++k) {
        const std::size_t from = (firstStored + k) * stride_ + firstByte;
        if (from >= dib_.bits.size())
            break;
        std::memcpy(rows.data() + k * stride, dib_.bits.data() + from,
                    std::min(rowBytes, dib_.bits.size() - from));
    }
    const auto info = resizedInfo(dib_.info, rect.width(),
                                  bottomUp_ ? rect.height() : -rect.height(), rows.size());
    return decodeThroughBmpReader(info, rows);
}

// The runs expanded into the rectangle's pixels, a byte an index, rows from the bottom; pixels
// the runs leave out are index 0, as are the bytes that pad each row.
QImage DibPicture::decodeRunLengths(const QRect& rect) const {
    const std::size_t stride = (std::size_t(rect.width()) + 3) & ~std::size_t{3};
    std::vector<std::uint8_t> rows(stride * std::size_t(rect.height()), 0);
    const std::int64_t lowest = rows_ - 1 - rect.bottom(); // counted from the bottom
    const bool fourBits = bitCount_ == 4;
    walkRunLengths(
        dib_.bits, width_, rows_, fourBits,
        [&](std::int64_t x, std::int64_t y, std::uint8_t index) {
            if (x >= rect.left() && x <= rect.right() && y >= lowest && y < lowest + rect.height())
                rows[std::size_t(y - lowest) * stride + std::size_t(x - rect.left())] = index;
        });
    return decodeThroughBmpReader(expandedInfo(dib_.info, rect.width(), rect.height(), fourBits),
                                  rows);
}

// 32-bit rows of blue, green, red and alpha bytes, the colours multiplied by the alpha.
QImage DibPicture::decodePremultiplied(const QRect& rect) const {
    QImage image(rect.width(), rect.height(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    for (int r = 0; r < rect.height(); ++r) {
        const int row = rect.top() + r;
        const std::size_t stored = std::size_t(bottomUp_ ? rows_ - 1 - row : row);
        const std::uint8_t* in = dib_.bits.data() + stored * stride_ + std::size_t(rect.left()) * 4;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(r));
        for (int x = 0; x < rect.width(); ++x, in += 4) {
            const std::uint8_t a = in[3];
            out[x] = qRgba(std::min(in[2], a), std::min(in[1], a), std::min(in[0], a), a);
        }
    }
    return image;
}

// What zero bytes give: a picture of one pixel of them, read as the picture's are.
QColor DibPicture::zeroColour() const {
    if (format_ == Format::Premultiplied)
        return {};
    const std::array<std::uint8_t, 4> zeros{};
    const auto info = format_ == Format::RunLengths ? expandedInfo(dib_.info, 1, 1, bitCount_ == 4)
                                                    : resizedInfo(dib_.info, 1, 1, zeros.size());
    const QImage one = decodeThroughBmpReader(info, zeros);
    countDecoded(1);
    return one.isNull() ? QColor() : QColor(one.pixel(0, 0));
}

std::uint64_t decodedDibPixels() {
    return g_decodedPixels.load(std::memory_order_relaxed);
}

bool dibSize(std::span<const std::uint8_t> info, std::int32_t& width, std::int32_t& height) {
    if (info.size() < kInfoHeaderSize)
        return false;
    width = static_cast<std::int32_t>(u32At(info, 4));
    height = static_cast<std::int32_t>(u32At(info, 8));
    return true;
}

} // namespace kfm::metafile
