#include "FrameDifference.h"

#include "PixelAccess.h"

#include "ColorMatching.h"
#include "ImageCreation.h"
#include "ImageTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// The first pair (i, j), i < j, of table entries that become equal after the fewest low-bit
// elimination rounds. False for tables of fewer than two entries.
bool closestPair(const RGBQUAD* colors, int count, int* first, int* second) {
    std::vector<std::int32_t> values(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        values[i] = kpx::colourValue(colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue);
    for (int round = 0; round <= kpx::kEliminationRounds; ++round) {
        const std::int32_t mask = kpx::eliminationMask(round);
        for (int i = 0; i < count; ++i)
            for (int j = i + 1; j < count; ++j)
                if ((values[i] & mask) == (values[j] & mask)) {
                    *first = i;
                    *second = j;
                    return true;
                }
    }
    return false;
}

std::uint8_t* rowFromTop(const KpxImageRecord& record, int y) {
    return record.bits + static_cast<std::size_t>(record.height() - 1 - y) * record.rowBytes();
}

// The indices the pixels of an 8-bit frame use. Four tables take turns, so that a run of one
// index does not make each store wait for the one before.
std::array<bool, 256> usedIndices(const KpxImageRecord& frame) {
    std::array<std::array<bool, 256>, 4> used{};
    const int w = frame.width();
    for (int y = 0; y < frame.height(); ++y) {
        const std::uint8_t* row = rowFromTop(frame, y);
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            used[0][row[x]] = true;
            used[1][row[x + 1]] = true;
            used[2][row[x + 2]] = true;
            used[3][row[x + 3]] = true;
        }
        for (; x < w; ++x)
            used[0][row[x]] = true;
    }
    for (int i = 0; i < 256; ++i)
        used[0][i] = used[0][i] || used[1][i] || used[2][i] || used[3][i];
    return used[0];
}

// The index that will mark unchanged pixels: the single index-mode transparency entry, else the
// lowest index no pixel uses, else the lower of the two closest entries after merging them.
int chooseUniqueIndex(KpxImageRecord& frame) {
    const int count = static_cast<int>(frame.colorCount());
    if (frame.transparencyCount == 1 && frame.transparency[0].mode == 1 &&
        frame.transparency[0].blue >= 0 && frame.transparency[0].blue < count)
        return frame.transparency[0].blue;
    const int w = frame.width();
    const std::array<bool, 256> used = usedIndices(frame);
    for (int i = 0; i < count; ++i)
        if (!used[i])
            return i;
    int i = 0;
    int j = 0;
    if (!closestPair(frame.colors(), count, &i, &j))
        return -1;
    for (int y = 0; y < frame.height(); ++y) {
        std::uint8_t* row = rowFromTop(frame, y);
        for (int x = 0; x < w; ++x)
            if (row[x] == i)
                row[x] = static_cast<std::uint8_t>(j);
    }
    return i;
}

// A colour no palette entry has: the highest cell of the 8 x 8 x 8 grid of colour cells that no
// entry falls in; black when every cell is taken.
RGBQUAD unusedColour(const RGBQUAD* colors, int count) {
    std::array<bool, 512> marked{};
    for (int i = 0; i < count; ++i)
        marked[(colors[i].rgbRed >> 5) * 64 + (colors[i].rgbGreen >> 5) * 8 +
               (colors[i].rgbBlue >> 5)] = true;
    for (int c = 511; c >= 0; --c)
        if (!marked[c])
            return {static_cast<BYTE>((c & 7) << 5), static_cast<BYTE>(((c >> 3) & 7) << 5),
                    static_cast<BYTE>((c >> 6) << 5), 0};
    return {0, 0, 0, 0};
}

bool sameColour(const RGBQUAD& a, const std::uint8_t* bgr) {
    return a.rgbBlue == bgr[0] && a.rgbGreen == bgr[1] && a.rgbRed == bgr[2];
}

// A value no packed pixel colour has.
constexpr std::uint32_t kNoPixel = 0xFF000000;

std::uint32_t packedColour(const RGBQUAD& c) {
    return c.rgbBlue | (std::uint32_t{c.rgbGreen} << 8) | (std::uint32_t{c.rgbRed} << 16);
}

void fillUnchanged(KpxImageRecord& frame, const KpxImageRecord& previous, int left, int top,
                   int u) {
    const int count = static_cast<int>(frame.colorCount());
    const int previousCount = static_cast<int>(previous.colorCount());
    const bool previousTrueColour = previous.bitCount() == 24;
    // Held apart: the pixel stores below could otherwise make every field be read again.
    const int width = frame.width();
    const int height = frame.height();
    const RGBQUAD* const colors = frame.colors();
    const RGBQUAD* const previousColors = previous.colors();
    if (previousTrueColour) {
        // Each entry's blue, green and red in one value, to compare with a true-colour pixel's;
        // u and the indices past the table match no pixel.
        std::array<std::uint32_t, 256> packed{};
        packed.fill(kNoPixel);
        for (int p = 0; p < std::min(count, 256); ++p)
            packed[static_cast<std::size_t>(p)] = packedColour(colors[p]);
        packed[static_cast<std::size_t>(u)] = kNoPixel;
        // A pixel but a row's last reads its blue, green and red in one 4-byte load, which
        // takes the next pixel's blue too; that byte is masked off.
        static_assert(std::endian::native == std::endian::little);
        for (int k = 0; k < height; ++k) {
            std::uint8_t* row = rowFromTop(frame, k);
            const std::uint8_t* bgr = rowFromTop(previous, top + k) + 3 * left;
            const auto mark = [&](int i, std::uint32_t shown) {
                row[i] = packed[row[i]] == shown ? static_cast<std::uint8_t>(u) : row[i];
            };
            int i = 0;
            for (; i + 1 < width; ++i, bgr += 3) {
                std::uint32_t four;
                std::memcpy(&four, bgr, sizeof four);
                mark(i, four & 0xFFFFFF);
            }
            if (i < width)
                mark(i, bgr[0] | (std::uint32_t{bgr[1]} << 8) | (std::uint32_t{bgr[2]} << 16));
        }
        return;
    }
    for (int k = 0; k < height; ++k) {
        std::uint8_t* row = rowFromTop(frame, k);
        const std::uint8_t* under = rowFromTop(previous, top + k);
        for (int i = 0; i < width; ++i) {
            const int p = row[i];
            if (p == u || p >= count)
                continue;
            const int q = under[left + i];
            if (q >= previousCount)
                continue;
            const RGBQUAD& c = previousColors[q];
            const std::uint8_t bgr[3] = {c.rgbBlue, c.rgbGreen, c.rgbRed};
            if (sameColour(colors[p], bgr))
                row[i] = static_cast<std::uint8_t>(u);
        }
    }
}

int compareAndFill(KpxHandle frameHandle, KpxHandle previousHandle, int x, int y) {
    if (!frameHandle || !previousHandle || x < 0 || y < 0)
        return -1;
    std::optional<kpx::ImageLock> previousLock;
    if (previousHandle != frameHandle)
        previousLock.emplace(previousHandle, kKpxRead);
    kpx::ImageLock frameLock(frameHandle, kKpxWrite);
    KpxImageRecord* frame = frameLock.get();
    const KpxImageRecord* previous = previousLock ? previousLock->get() : frame;
    if (!frame || !previous || !frame->bits || !previous->bits || frame->bitCount() != 8 ||
        (previous->bitCount() != 24 && previous->bitCount() != 8))
        return -1;
    if (x + frame->width() > previous->width() || y + frame->height() > previous->height())
        return -1;
    const int u = chooseUniqueIndex(*frame);
    if (u < 0)
        return -1;
    if (frame->transparencyCount != 1)
        frame->writableColors()[u] =
            unusedColour(frame->colors(), static_cast<int>(frame->colorCount()));
    fillUnchanged(*frame, *previous, x, y, u);
    return u;
}

std::uint8_t fillerPattern(int bpp, int index) {
    if (bpp == 8)
        return static_cast<std::uint8_t>(index);
    if (bpp == 4)
        return static_cast<std::uint8_t>(index * 17);
    return index == 1 ? 0xFF : 0x00;
}

// Sets the bits after the last pixel of every row to the pattern, so that whole rows can be
// compared with a pattern row.
void fillRowEnds(KpxImageRecord& image, std::uint8_t pattern) {
    const std::size_t usedBits = static_cast<std::size_t>(image.width()) * image.bitCount();
    const std::size_t rowBytes = image.rowBytes();
    const std::size_t fullBytes = usedBits / 8;
    const int partialBits = static_cast<int>(usedBits % 8);
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* row = image.bits + y * rowBytes;
        std::size_t from = fullBytes;
        if (partialBits) {
            const std::uint8_t keep = static_cast<std::uint8_t>(0xFF00 >> partialBits);
            row[from] = static_cast<std::uint8_t>((row[from] & keep) | (pattern & ~keep));
            ++from;
        }
        std::memset(row + from, pattern, rowBytes - from);
    }
}

} // namespace

int KPXCompareImagesAndFillByUniqueColor(KpxHandle frame, KpxHandle previous, int x, int y) {
    const int u = compareAndFill(frame, previous, x, y);
    if (u >= 0)
        KPXFillDIBColorTable(frame);
    return u;
}

int KPXGetOptimalRect(RECT* rect, KpxHandle imageHandle, int index) {
    if (!rect)
        return 0;
    *rect = RECT{0, 0, 0, 0};
    if (!imageHandle)
        return 0;
    kpx::ImageLock lock(imageHandle, kKpxWrite);
    KpxImageRecord* image = lock.get();
    if (!image || !image->bits)
        return 0;
    const int w = image->width();
    const int h = image->height();
    *rect = RECT{0, 0, w - 1, h - 1};
    const int bpp = image->bitCount();
    // Deeper images, and indices the depth cannot hold, keep the whole image.
    if ((bpp != 8 && bpp != 4 && bpp != 1) || index < 0 || index >= (1 << bpp))
        return 0;
    const std::uint8_t pattern = fillerPattern(bpp, index);
    fillRowEnds(*image, pattern);
    const std::size_t rowBytes = image->rowBytes();
    const std::vector<std::uint8_t> patternRow(rowBytes, pattern);
    auto rowIsIndex = [&](int memoryRow) {
        return std::memcmp(image->bits + memoryRow * rowBytes, patternRow.data(), rowBytes) == 0;
    };
    // The bottom of the picture is the first row in memory.
    int first = 0;
    while (first < h && rowIsIndex(first)) {
        ++first;
        --rect->bottom;
    }
    if (first == h)
        return 1;
    for (int last = h - 1; last > first && rowIsIndex(last); --last)
        ++rect->top;
    // The columns from the first to the last that hold another index in some row: found row by
    // row, along the rows as they lie in memory.
    int left = w - 1;
    int right = 0;
    for (int y = first; y < h - rect->top; ++y) {
        const std::uint8_t* row = image->bits + y * rowBytes;
        if (bpp == 8) {
            left = static_cast<int>(
                std::find_if(row, row + left, [&](std::uint8_t v) { return v != index; }) - row);
            int x = w - 1;
            while (x > right && row[x] == index)
                --x;
            right = std::max(right, x);
            continue;
        }
        int x = 0;
        while (x < left && kpx::indexAt(row, x, bpp) == index)
            ++x;
        left = std::min(left, x);
        x = w - 1;
        while (x > right && kpx::indexAt(row, x, bpp) == index)
            --x;
        right = std::max(right, x);
    }
    rect->left = left;
    rect->right = right;
    return 0;
}
