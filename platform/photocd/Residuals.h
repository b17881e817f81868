#pragma once
// The resolutions above Base (4Base and 16Base) are stored as differences: each is the next lower
// resolution's planes doubled in width and height by interpolation, plus Huffman-coded residuals.
//
// A residual component starts with its Huffman tables (one for 4Base, used for luma only; luma,
// chroma 1 and chroma 2 for 16Base), each a byte with the number of entries less one and four
// bytes an entry: the code's length less one, the code left-aligned in 16 big-endian bits and the
// residual as a signed byte. The residuals start at the first sector after the tables, as
// records: a sync word (23 one bits, then a zero), a 16-bit header (the plane in the top two
// bits: 0 luma, 2 chroma 1, 3 chroma 2; then the picture row in 13 bits, chroma rows counted as
// luma rows) and one code for each sample of that row, with no padding between records. A header
// whose row lies past the picture ends the component.

#include <cstdint>
#include <functional>
#include <vector>

#include "PackSource.h"

namespace kfm::photocd {

// A picture in Photo YCC, landscape: luma at full size, the two chroma planes at half the width
// and height; rows top-down without padding.
struct YccPlanes {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> luma;
    std::vector<std::uint8_t> chroma1;
    std::vector<std::uint8_t> chroma2;
};

// The planes at twice the width and height: each stored sample is kept, a new one between two
// is their rounded mean, one between four the rounded mean of the four, and the last column and
// row repeat their neighbour.
YccPlanes doubled(const YccPlanes& planes);

// Where a residual component lies.
struct ResidualComponent {
    std::uint64_t tableOffset = 0;
    int tableCount = 1;
    Size size; // of the resolution it makes
};

// Makes the planes the residuals add to (the resolution below, doubled).
using LowerPlanes = std::function<Status(YccPlanes&)>;

// Reads the component's tables and records, then has `lower` make the planes (of the
// component's size) and adds the residuals to them, clamping each sample to 0..255. On success
// `end` is the offset of the first byte after the sync word that ends the component. A damaged
// table, a code the tables do not hold or a record for a plane without a table is BadData; a source
// that ends before the ending record is Truncated.
Status addResiduals(const ByteSource& source, const ResidualComponent& component,
                    const LowerPlanes& lower, YccPlanes& planes, std::uint64_t& end);

// Finds where the component ends without decoding it: past its tables, then from sync word to
// sync word up to the ending record (the codes never make a sync word). On success `end` is
// where addResiduals would end the component; a source that ends before the ending record's
// header is Truncated.
Status findResidualsEnd(const ByteSource& source, const ResidualComponent& component,
                        std::uint64_t& end);

} // namespace kfm::photocd
