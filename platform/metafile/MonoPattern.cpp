/*
 * Decides whether a brush DIB is a monochrome pattern and turns its bits into a two-colour
 * Format_Mono image. of checks the header fields and the colour table, then works out how many
 * whole rows the bit data holds. decode copies only those rows, reversing a bottom-up picture so
 * row 0 is the top. The pattern holds the DibBytes it was made from, so decode can run after of
 * has returned.
 */
#include "MonoPattern.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kfm::metafile::detail {

namespace {

constexpr std::uint32_t kDibPalIndices = 2;
constexpr std::uint32_t kBiRgb = 0;

std::uint32_t u32At(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// Black, then white: what GDI takes for a monochrome DIB.
bool blackThenWhite(std::span<const std::uint8_t> info, std::uint32_t tableAt) {
    // tableAt is the header size, so the table starts right after the header; the first test keeps
    // the subtraction from wrapping, and two 4-byte entries must fit.
    if (tableAt > info.size() || info.size() - tableAt < 8)
        return false;
    // Black is an all-zero entry, white has blue, green and red at 0xFF with the reserved byte 0.
    return u32At(info, tableAt) == 0 && u32At(info, tableAt + 4) == 0x00FFFFFFu;
}

} // namespace

std::optional<MonoPattern> MonoPattern::of(const DibBytes& dib, std::uint32_t usage) {
    std::int32_t width = 0, height = 0;
    if (!dibSize(dib.info, width, height))
        return std::nullopt;
    std::uint16_t bitCount = 0;
    // Bit count at offset 14 of the info header, compression at 16.
    std::memcpy(&bitCount, dib.info.data() + 14, 2);
    const std::uint32_t headerSize = u32At(dib.info, 0);
    // Only uncompressed 1-bit pictures of positive width and non-zero height qualify; a positive
    // height is a bottom-up picture.
    if (bitCount != 1 || u32At(dib.info, 16) != kBiRgb || width <= 0 || height == 0 ||
        height == INT32_MIN)
        return std::nullopt;
    if (usage != kDibPalIndices && !blackThenWhite(dib.info, headerSize))
        return std::nullopt;
    const std::int64_t rows = std::abs(std::int64_t{height});
    if (std::int64_t{width} * rows > kMaxDibPixels)
        return std::nullopt;
    // Rows are padded to whole 32-bit words: width 33 gives (33 + 31) / 32 * 4 = 8 bytes.
    const std::size_t stride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
    // Only the rows the bits hold are decoded: 10 rows stated but 24 bytes of stride 8 give 3.
    const std::int64_t held = std::min<std::int64_t>(rows, dib.bits.size() / stride);
    // With no whole row the pattern is still one row, and a stride of 0 tells decode not to copy.
    return MonoPattern(dib, width, static_cast<int>(std::max<std::int64_t>(held, 1)), height > 0,
                       dib.bits.size() / stride > 0 ? stride : 0);
}

QImage MonoPattern::decode() const {
    QImage pattern(width_, rows_, QImage::Format_Mono);
    if (pattern.isNull())
        return {};
    pattern.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    pattern.fill(0);
    if (stride_ == 0)
        return pattern;
    // Never more than one line of the image takes.
    const std::size_t bytes = std::min<std::size_t>(stride_, pattern.bytesPerLine());
    for (int y = 0; y < rows_; ++y) {
        // Of a bottom-up picture, the bits give its lowest rows, the last of them first.
        const std::size_t stored = bottomUp_ ? rows_ - 1 - y : y;
        std::memcpy(pattern.scanLine(y), dib_.bits.data() + stored * stride_, bytes);
    }
    return pattern;
}

} // namespace kfm::metafile::detail
