// Writes the Photo CD packs with 4Base and 16Base residuals that the tests compare with a peer
// decoder's reading (tests/data/pcd/make-residual-expected.sh runs it):
//   photocd_fixture_writer <folder>  ->  <folder>/4base.pcd, <folder>/16base.pcd
// The pictures repeat across the width and down the rows, so the packs and the peer's output
// compress well.

#include "PhotoCdPacks.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using kfm::test::residualCodes;
using kfm::test::ResidualLayer;
using kfm::test::YccSample;

// Luma residuals, the extremes last so that they take the longest codes and clamp.
const std::vector<int> kLumaResiduals = {0,  1, -1, 2, -2, 3,  -3,  4,  -4,  5,  -5,  6,   -6,  7,
                                         -7, 8, -8, 9, -9, 10, -10, 11, -11, 12, -12, 127, -128};
// The chroma tables order the same residuals otherwise, so a mixed-up table reads wrong values.
const std::vector<int> kChroma1Residuals = {0,  -1, 1,  -2, 2,  -3, 3,   -4, 4,   -5, 5,   -6, 6,
                                            -7, 7,  -8, 8,  -9, 9,  -10, 10, -11, 11, -12, 12};
const std::vector<int> kChroma2Residuals = {0, 2,  -2, 1,  -1, 4,   -4, 3,  -3, 6,   -6, 5,  -5,
                                            8, -8, 7,  -7, 10, -10, 9,  -9, 12, -12, 11, -11};

// Base repeats every 24 columns and 20 rows, so the residuals' pictures repeat too.
YccSample basePattern(int resolution, int x, int y) {
    if (resolution != 3)
        return {static_cast<std::uint8_t>(40 + (x + y) % 100), 120, 120};
    const int cx = x / 2 % 12;
    const int cy = y / 2 % 10;
    return {static_cast<std::uint8_t>(50 + (x % 24 * 5 + y % 20 * 3) % 61 + x % 24 / 6 * 9),
            static_cast<std::uint8_t>(70 + (cx * 7 + cy * 3) % 50),
            static_cast<std::uint8_t>(60 + (cx * 3 + cy * 11) % 90)};
}

// Two thirds of the samples have no change; the rest run through the table.
int periodic(const std::vector<int>& residuals, int phase) {
    const int k = phase % 53;
    return k < 35 ? 0 : residuals[static_cast<std::size_t>(k - 35 + phase / 53) % residuals.size()];
}

ResidualLayer fourBase() {
    return {
        {residualCodes(kLumaResiduals)},
        // Luma only; rows 100 to 103 have no record and keep the interpolated picture.
        [](int plane, int row) { return plane == 0 && (row < 100 || row > 103); },
        [](int, int x, int row) { return periodic(kLumaResiduals, x % 48 * 7 + row % 40 * 13); }};
}

ResidualLayer sixteenBase() {
    return {{residualCodes(kLumaResiduals), residualCodes(kChroma1Residuals),
             residualCodes(kChroma2Residuals)},
            [](int plane, int row) {
                if (plane == 0)
                    return row % 3 == 0;
                return plane == 2 ? row / 2 % 4 != 3 : row / 2 % 5 != 2;
            },
            [](int plane, int x, int row) {
                if (plane == 0)
                    return periodic(kLumaResiduals, x % 96 * 11 + row % 80 * 5);
                return periodic(plane == 2 ? kChroma1Residuals : kChroma2Residuals,
                                x % 48 * 5 + row % 80 * 3 + plane);
            }};
}

bool write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: photocd_fixture_writer <folder>\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    // Attributes: 4Base (bit 2) or 16Base (bit 3) held, landscape.
    const bool written =
        write(folder / "4base.pcd", kfm::test::makePhotoCdPackWithResiduals(
                                        0x04, basePattern, fourBase(), std::nullopt)) &&
        write(folder / "16base.pcd", kfm::test::makePhotoCdPackWithResiduals(
                                         0x08, basePattern, fourBase(), sixteenBase(), 700));
    if (!written)
        std::fprintf(stderr, "cannot write to %s\n", argv[1]);
    return written ? 0 : 1;
}
