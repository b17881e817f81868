/*
 * Changes one palette index to another in a 1-, 4- or 8-bit image, or swaps the two.
 * KPXChangeIndexToIndex checks the depth and the pair of indices, then, under a write hold of the
 * image's word, rewrites every row's pixels with changeIndexInRow and then the colour table with
 * changeIndexInTable. Once the hold ends, the DIB section's copy of the table is refilled.
 */
#include "IndexChange.h"

#include "ImageCreation.h"
#include "ImageTable.h"
#include "PixelAccess.h"
#include "PixelConversion.h"

#include <utility>

namespace {

bool isPaletteDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8;
}

} // namespace

// Both indices must lie in 0..tableSize-1 and must differ: with 16 colours, 3→15 passes, while
// 3→16 and 3→3 fail.
bool kpx::isValidIndexChange(const IndexChange& change, int tableSize) {
    return change.from != change.to && change.from >= 0 && change.to >= 0 &&
           change.from < tableSize && change.to < tableSize;
}

void kpx::changeIndexInRow(std::uint8_t* row, std::int32_t width, int bitsPerPixel,
                           const IndexChange& change) {
    for (std::int32_t x = 0; x < width; ++x) {
        const int index = indexAt(row, x, bitsPerPixel);
        // The else keeps a pixel just set to `to` from being set back during a swap, because each
        // pixel is read once.
        if (index == change.from)
            setIndexAt(row, x, bitsPerPixel, change.to);
        else if (change.swap && index == change.to)
            setIndexAt(row, x, bitsPerPixel, change.from);
    }
}

void kpx::changeIndexInTable(RGBQUAD* colours, const IndexChange& change) {
    // The colour is saved before it is overwritten. Without swap, both indices end up with to's
    // colour.
    const RGBQUAD former = colours[change.from];
    colours[change.from] = colours[change.to];
    if (change.swap)
        colours[change.to] = former;
}

int KPXChangeIndexToIndex(KpxHandle image, int from, int to, int swap) {
    if (!image)
        return 0;
    const kpx::IndexChange change{from, to, swap != 0};
    {
        // The scope ends this write hold before KPXFillDIBColorTable runs on the same handle.
        kpx::ImageLock record(image, kKpxWrite);
        if (!record || !isPaletteDepth(record->bitCount()) ||
            !kpx::isValidIndexChange(change, static_cast<int>(record->colorCount())))
            return 0;
        for (std::int32_t y = 0; y < record->height(); ++y)
            kpx::changeIndexInRow(kpx::pictureRow(*record.get(), y), record->width(),
                                  record->bitCount(), change);
        kpx::changeIndexInTable(record->writableColors(), change);
    }
    // The DIB section keeps its own copy of the table.
    KPXFillDIBColorTable(image);
    return 1;
}
