#include "DibImage.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kfm::metafile {

namespace {

constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0;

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
    QImage image = QImage::fromData(file, "BMP");
    if (image.isNull() || !image.hasAlphaChannel())
        return image;
    // Blits ignore alpha bytes: the colours stand as they are.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] |= 0xFF000000u;
    }
    return image.convertToFormat(QImage::Format_RGB32);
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
    if (alpha == DibAlpha::Premultiplied && bitCount == 32 && compression == kBiRgb)
        return decodePremultiplied(dib, width, height);
    return decodeThroughBmpReader(dib);
}

} // namespace kfm::metafile
