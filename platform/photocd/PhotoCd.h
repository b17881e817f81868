#pragma once
// Reading Kodak Photo CD image packs: every resolution a pack holds, from Base/16 to 16Base,
// decoded to 24-bit colour, 8-bit colour with a 3-3-2 palette or 8-bit grey, turned as the
// pack's orientation says.
//
// A pack is made of 2048-byte sectors: sector 1 holds the "PCD_IPI" signature and, at byte
// 0x602 of the file's sector 1, the image pack attributes (bits 0-1 the orientation, bits 2-3
// the highest resolution held). Base/16, Base/4 and Base are stored plain at fixed sectors as
// pairs of rows: two rows of luma Y, then one row each of the chroma values C1 and C2 at half
// width. 4Base and 16Base follow as Huffman-coded residuals over the resolution below them
// (Residuals.h): 4Base's component at sector 388, 16Base's twelve sectors after the sector in
// which 4Base's ends.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "PackSource.h"
#include "types/Export.h"
#include "types/Win32Types.h"

namespace kfm::photocd {

// Resolution i stands for entry i of the size table: 96 x 64 up to 6144 x 4096.
constexpr int kResolutionCount = 7;
constexpr int kBase16 = 1;
constexpr int kBase4 = 2;
constexpr int kBase = 3;

enum class Output {
    Colour24, // blue, green, red
    Palette8, // indices into the 3-3-2 palette
    Grey8,    // luma, with a grey palette
};

// Landscape size of a resolution (0 x 0 for an index out of range).
KFM_PLATFORM_API Size landscapeSize(int resolution);

// The 256 colours of the 8-bit colour output: 3 bits red, 3 bits green, 2 bits blue.
KFM_PLATFORM_API std::array<RGBQUAD, 256> palette332();

// A decoded picture laid out as a packed DIB's pixels: rows bottom-up, padded to 4 bytes.
struct Picture {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::array<RGBQUAD, 256> colours{}; // for the 8-bit outputs
    std::uint32_t rowBytes = 0;
    std::vector<std::uint8_t> pixels;

    // Row `index` counted from the bottom, as stored.
    const std::uint8_t* storedRow(int index) const { return pixels.data() + index * rowBytes; }
};

class KFM_PLATFORM_API ImagePack {
public:
    // Opens the pack that starts at the offset of a file; the file is read only as far as a
    // picture needs.
    static Status openFile(const std::string& path, std::int64_t offset,
                           std::unique_ptr<ImagePack>& out);
    // Opens a pack held in memory; the bytes must outlive the pack.
    static Status openBytes(std::span<const std::uint8_t> bytes, std::unique_ptr<ImagePack>& out);
    // Opens a pack whose bytes come from the source.
    static Status openSource(std::unique_ptr<ByteSource> source, std::unique_ptr<ImagePack>& out);

    ~ImagePack();
    ImagePack(const ImagePack&) = delete;
    ImagePack& operator=(const ImagePack&) = delete;

    // Bit i set: the pack holds resolution i. 4Base and 16Base count only when the attributes
    // name them and the pack holds their residuals up to the end of each component.
    unsigned availableResolutions() const { return available_; }
    // Counter-clockwise quarter turns that bring the picture upright (0 to 3).
    int quarterTurns() const { return quarterTurns_; }
    // Size of a resolution as decoded, the orientation applied.
    Size size(int resolution) const;
    Status decode(int resolution, Output output, Picture& out) const;

private:
    explicit ImagePack(std::unique_ptr<ByteSource> source);
    Status readHeader();
    unsigned heldResidualResolutions(int highest);

    std::unique_ptr<ByteSource> source_;
    std::uint64_t sixteenBaseTables_ = 0; // where 16Base's tables lie, once 4Base's end is known
    unsigned available_ = 0;
    int quarterTurns_ = 0;
};

} // namespace kfm::photocd
