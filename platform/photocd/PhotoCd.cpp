#include "PhotoCd.h"

#include "PerPixel.h"
#include "Residuals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace kfm::photocd {

namespace {

constexpr std::array<Size, kResolutionCount> kSizes = {
    {{96, 64}, {192, 128}, {384, 256}, {768, 512}, {1536, 1024}, {3072, 2048}, {6144, 4096}}};

// First sector of each plain resolution; the others are not stored plain.
constexpr std::array<int, kResolutionCount> kPlainSector = {0, 4, 23, 96, 0, 0, 0};
constexpr int k4Base = kBase + 1;
constexpr int k16Base = kBase + 2;
// 4Base's residuals: one Huffman table at this sector, the records from the next sector on.
constexpr std::uint64_t k4BaseTableSector = 388;
// 16Base's three tables (luma, chroma 1, chroma 2) lie this many sectors after the sector in
// which 4Base's residuals end.
constexpr std::uint64_t k16BaseTableGap = 12;

constexpr std::uint64_t kSignatureOffset = kSectorBytes;
constexpr char kSignature[] = "PCD_IPI";
constexpr std::uint64_t kAttributesOffset = 0xE02;
// Base/16, Base/4 and Base are in every pack; 4Base and 16Base only when the attributes say so.
constexpr unsigned kAlwaysHeld = (1u << kBase16) | (1u << kBase4) | (1u << kBase);

// The bytes of a file from a base offset on.
class FileSource final : public ByteSource {
public:
    FileSource(std::FILE* file, std::uint64_t base, std::uint64_t size)
        : file_(file), base_(base), size_(size) {}
    ~FileSource() override { std::fclose(file_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
        if (offset > size_ || out.size() > size_ - offset)
            return false;
        return std::fseek(file_, static_cast<long>(base_ + offset), SEEK_SET) == 0 &&
               std::fread(out.data(), 1, out.size(), file_) == out.size();
    }

private:
    std::FILE* file_;
    std::uint64_t base_;
    std::uint64_t size_;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
        if (offset > bytes_.size() || out.size() > bytes_.size() - offset)
            return false;
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
};

KFM_PER_PIXEL std::uint8_t clampByte(double value) {
    const long rounded = std::lround(value);
    return static_cast<std::uint8_t>(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
}

// Photo YCC to colour as Kodak defines it: R = L + C2, G = L - 0.194 C1 - 0.509 C2, B = L + C1,
// rounded and clamped to 0..255, with L = 1.3584 Y, C1 = 2.2179 (c1 - 156) and
// C2 = 1.8215 (c2 - 137). Red and blue depend on two samples each and are looked up whole.
struct YccTables {
    std::array<double, 256> luma{};
    std::array<double, 256> chroma1{};
    std::array<double, 256> chroma2{};
    std::array<std::uint8_t, 256> grey{};
    std::vector<std::uint8_t> red = std::vector<std::uint8_t>(256 * 256);  // [y << 8 | c2]
    std::vector<std::uint8_t> blue = std::vector<std::uint8_t>(256 * 256); // [y << 8 | c1]
    YccTables() {
        for (int i = 0; i < 256; ++i) {
            luma[i] = 1.3584 * i;
            chroma1[i] = 2.2179 * (i - 156);
            chroma2[i] = 1.8215 * (i - 137);
            grey[i] = clampByte(luma[i]);
        }
        for (int y = 0; y < 256; ++y)
            for (int c = 0; c < 256; ++c) {
                red[y << 8 | c] = clampByte(luma[y] + chroma2[c]);
                blue[y << 8 | c] = clampByte(luma[y] + chroma1[c]);
            }
    }
};

const YccTables& yccTables() {
    static const YccTables tables;
    return tables;
}

// The levels of the 3-3-2 palette's components, by component value.
struct PaletteLevels {
    std::array<std::uint8_t, 256> eight{};
    std::array<std::uint8_t, 256> four{};
    PaletteLevels() {
        for (int i = 0; i < 256; ++i) {
            eight[i] = static_cast<std::uint8_t>((i * 7 + 127) / 255);
            four[i] = static_cast<std::uint8_t>((i * 3 + 127) / 255);
        }
    }
};

const PaletteLevels& paletteLevels() {
    static const PaletteLevels levels;
    return levels;
}

// One row of samples: luma, and the chroma shared by each two pixels. The loops below stay
// plain, as they run for every pixel of pictures of up to 3072 x 2048.
struct YccRow {
    const std::uint8_t* luma;
    const std::uint8_t* chroma1;
    const std::uint8_t* chroma2;
    int width;
};

KFM_PER_PIXEL void greyRow(const YccRow& row, std::uint8_t* target) {
    const std::uint8_t* grey = yccTables().grey.data();
    for (int x = 0; x < row.width; ++x)
        target[x] = grey[row.luma[x]];
}

// Blue, green and red of each pixel, 3 bytes apart.
KFM_PER_PIXEL void colourRow(const YccRow& row, std::uint8_t* target) {
    const YccTables& t = yccTables();
    const double* luma = t.luma.data();
    const double* chroma1 = t.chroma1.data();
    const double* chroma2 = t.chroma2.data();
    const std::uint8_t* red = t.red.data();
    const std::uint8_t* blue = t.blue.data();
    for (int x = 0; x < row.width; ++x, target += 3) {
        const int y = row.luma[x];
        const int c1 = row.chroma1[x / 2];
        const int c2 = row.chroma2[x / 2];
        target[0] = blue[y << 8 | c1];
        target[1] = clampByte(luma[y] - 0.194 * chroma1[c1] - 0.509 * chroma2[c2]);
        target[2] = red[y << 8 | c2];
    }
}

// The index into the 3-3-2 palette of each pixel.
KFM_PER_PIXEL void paletteRow(const YccRow& row, std::uint8_t* target) {
    std::vector<std::uint8_t> colours(static_cast<std::size_t>(row.width) * 3);
    colourRow(row, colours.data());
    const PaletteLevels& levels = paletteLevels();
    const std::uint8_t* eight = levels.eight.data();
    const std::uint8_t* four = levels.four.data();
    const std::uint8_t* bgr = colours.data();
    for (int x = 0; x < row.width; ++x, bgr += 3)
        target[x] =
            static_cast<std::uint8_t>(eight[bgr[2]] << 5 | eight[bgr[1]] << 2 | four[bgr[0]]);
}

// Reads a plain resolution, stored as pairs of rows (Y, Y, C1, C2), into planes.
KFM_PER_PIXEL Status readPlain(const ByteSource& source, int resolution, YccPlanes& planes) {
    const Size size = landscapeSize(resolution);
    const auto w = static_cast<std::size_t>(size.width);
    const auto offset = static_cast<std::uint64_t>(kPlainSector[resolution]) * kSectorBytes;
    const std::size_t length = w * size.height * 3 / 2;
    if (source.size() < offset || source.size() - offset < length)
        return Status::Truncated;
    std::vector<std::uint8_t> stored(length);
    if (!source.read(offset, stored))
        return Status::Truncated;
    planes = {size.width, size.height, std::vector<std::uint8_t>(w * size.height),
              std::vector<std::uint8_t>(w * size.height / 4),
              std::vector<std::uint8_t>(w * size.height / 4)};
    for (int pair = 0; pair < size.height / 2; ++pair) {
        const auto block = stored.begin() + static_cast<std::ptrdiff_t>(pair * w * 3);
        std::copy_n(block, 2 * w, planes.luma.begin() + static_cast<std::ptrdiff_t>(pair * 2 * w));
        const auto chromaRow = static_cast<std::ptrdiff_t>(pair * w / 2);
        std::copy_n(block + 2 * w, w / 2, planes.chroma1.begin() + chromaRow);
        std::copy_n(block + 2 * w + w / 2, w / 2, planes.chroma2.begin() + chromaRow);
    }
    return Status::Ok;
}

ResidualComponent fourBaseComponent() {
    return {k4BaseTableSector * kSectorBytes, 1, kSizes[k4Base]};
}

std::uint64_t sixteenBaseTablesAfter(std::uint64_t fourBaseEnd) {
    const std::uint64_t endSector = (fourBaseEnd + kSectorBytes - 1) / kSectorBytes;
    return (endSector + k16BaseTableGap) * kSectorBytes;
}

ResidualComponent sixteenBaseComponent(std::uint64_t tableOffset) {
    return {tableOffset, 3, kSizes[k16Base]};
}

// Reads the planes of any resolution: the plain ones as stored, 4Base and 16Base as the
// resolution below doubled plus their residuals (16Base's component where the pack's opening
// found its tables). Each residual component is read whole before the picture below it is read
// and doubled.
Status readPlanes(const ByteSource& source, int resolution, std::uint64_t sixteenBaseTables,
                  YccPlanes& planes) {
    if (resolution <= kBase)
        return readPlain(source, resolution, planes);
    for (int level = k4Base; level <= resolution; ++level) {
        const auto doubledLower = [&](YccPlanes& higher) {
            if (level == k4Base)
                if (const Status status = readPlain(source, kBase, planes); status != Status::Ok)
                    return status;
            higher = doubled(planes);
            return Status::Ok;
        };
        YccPlanes higher;
        std::uint64_t end = 0;
        const ResidualComponent component =
            level == k4Base ? fourBaseComponent() : sixteenBaseComponent(sixteenBaseTables);
        if (const Status status = addResiduals(source, component, doubledLower, higher, end);
            status != Status::Ok)
            return status;
        planes = std::move(higher);
    }
    return Status::Ok;
}

// Where a landscape row goes among the turned picture's stored (bottom-up) rows, counter-
// clockwise quarter turns: the offset of its first pixel and the step from pixel to pixel.
struct RowPlacement {
    std::ptrdiff_t first;
    std::ptrdiff_t step;
};

RowPlacement placementOf(const Picture& out, int turns, int line, int bytes) {
    const std::ptrdiff_t rowBytes = out.rowBytes;
    const std::ptrdiff_t last = (turns % 2 == 1 ? out.height : out.width) - 1;
    switch (turns) {
    case 1:
        return {line * bytes, rowBytes};
    case 2:
        return {line * rowBytes + last * bytes, -bytes};
    case 3:
        return {last * rowBytes + (out.width - 1 - line) * bytes, -rowBytes};
    default:
        return {(out.height - 1 - line) * rowBytes, bytes};
    }
}

KFM_PER_PIXEL void placeRow(const std::uint8_t* row, int width, int bytes,
                            const RowPlacement& placement, std::uint8_t* pixels) {
    std::ptrdiff_t at = placement.first;
    if (bytes == 1) {
        for (int x = 0; x < width; ++x, at += placement.step)
            pixels[at] = row[x];
        return;
    }
    for (int x = 0; x < width; ++x, row += 3, at += placement.step) {
        pixels[at] = row[0];
        pixels[at + 1] = row[1];
        pixels[at + 2] = row[2];
    }
}

// Converts the planes to the output's pixels, turned and laid out as bottom-up padded rows.
void convertInto(const YccPlanes& planes, Output output, int turns, Picture& out) {
    const int bytes = output == Output::Colour24 ? 3 : 1;
    const bool sideways = turns % 2 == 1;
    out.width = sideways ? planes.height : planes.width;
    out.height = sideways ? planes.width : planes.height;
    out.bitsPerPixel = bytes * 8;
    out.rowBytes = static_cast<std::uint32_t>((out.width * bytes + 3) / 4 * 4);
    out.pixels.assign(static_cast<std::size_t>(out.rowBytes) * out.height, 0);
    const auto convertRow = output == Output::Grey8      ? greyRow
                            : output == Output::Palette8 ? paletteRow
                                                         : colourRow;
    const int w = planes.width;
    std::vector<std::uint8_t> converted(static_cast<std::size_t>(w) * bytes);
    for (int line = 0; line < planes.height; ++line) {
        const std::size_t chromaRow = static_cast<std::size_t>(line / 2) * (w / 2);
        const YccRow row{planes.luma.data() + static_cast<std::size_t>(line) * w,
                         planes.chroma1.data() + chromaRow, planes.chroma2.data() + chromaRow, w};
        const RowPlacement placement = placementOf(out, turns, line, bytes);
        if (placement.step == bytes) {
            convertRow(row, out.pixels.data() + placement.first);
            continue;
        }
        convertRow(row, converted.data());
        placeRow(converted.data(), w, bytes, placement, out.pixels.data());
    }
}

std::array<RGBQUAD, 256> greyColours() {
    std::array<RGBQUAD, 256> colours{};
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<BYTE>(i);
        colours[i] = RGBQUAD{v, v, v, 0};
    }
    return colours;
}

} // namespace

Size landscapeSize(int resolution) {
    if (resolution < 0 || resolution >= kResolutionCount)
        return {};
    return kSizes[resolution];
}

std::array<RGBQUAD, 256> palette332() {
    std::array<RGBQUAD, 256> colours{};
    for (int i = 0; i < 256; ++i)
        colours[i] = RGBQUAD{static_cast<BYTE>((i & 3) * 255 / 3),
                             static_cast<BYTE>(((i >> 2) & 7) * 255 / 7),
                             static_cast<BYTE>((i >> 5) * 255 / 7), 0};
    return colours;
}

ImagePack::ImagePack(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {}
ImagePack::~ImagePack() = default;

Status ImagePack::openFile(const std::string& path, std::int64_t offset,
                           std::unique_ptr<ImagePack>& out) {
    out.reset();
    std::FILE* file = offset >= 0 ? std::fopen(path.c_str(), "rb") : nullptr;
    if (!file)
        return Status::CannotOpen;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size < offset) {
        std::fclose(file);
        return Status::CannotOpen;
    }
    const auto base = static_cast<std::uint64_t>(offset);
    std::unique_ptr<ImagePack> pack(new ImagePack(
        std::make_unique<FileSource>(file, base, static_cast<std::uint64_t>(size) - base)));
    const Status status = pack->readHeader();
    if (status == Status::Ok)
        out = std::move(pack);
    return status;
}

Status ImagePack::openBytes(std::span<const std::uint8_t> bytes, std::unique_ptr<ImagePack>& out) {
    return openSource(std::make_unique<MemorySource>(bytes), out);
}

Status ImagePack::openSource(std::unique_ptr<ByteSource> source, std::unique_ptr<ImagePack>& out) {
    out.reset();
    std::unique_ptr<ImagePack> pack(new ImagePack(std::move(source)));
    const Status status = pack->readHeader();
    if (status == Status::Ok)
        out = std::move(pack);
    return status;
}

Status ImagePack::readHeader() {
    std::array<std::uint8_t, sizeof kSignature - 1> signature{};
    if (!source_->read(kSignatureOffset, signature) ||
        std::memcmp(signature.data(), kSignature, signature.size()) != 0)
        return Status::NotPhotoCd;
    std::array<std::uint8_t, 1> attributes{};
    if (!source_->read(kAttributesOffset, attributes))
        return Status::Truncated;
    quarterTurns_ = attributes[0] & 3;
    const int highest = (attributes[0] >> 2) & 3; // 0 Base, 1 4Base, 2 16Base
    available_ = kAlwaysHeld | heldResidualResolutions(highest);
    return Status::Ok;
}

// 4Base and 16Base, as far as the attributes name them and the pack holds their components up
// to the ending record: a pack cut short offers only what it can decode.
unsigned ImagePack::heldResidualResolutions(int highest) {
    std::uint64_t fourBaseEnd = 0;
    if (highest < 1 || findResidualsEnd(*source_, fourBaseComponent(), fourBaseEnd) != Status::Ok)
        return 0;
    sixteenBaseTables_ = sixteenBaseTablesAfter(fourBaseEnd);
    std::uint64_t sixteenBaseEnd = 0;
    if (highest < 2 || findResidualsEnd(*source_, sixteenBaseComponent(sixteenBaseTables_),
                                        sixteenBaseEnd) != Status::Ok)
        return 1u << k4Base;
    return 1u << k4Base | 1u << k16Base;
}

Size ImagePack::size(int resolution) const {
    const Size landscape = landscapeSize(resolution);
    return quarterTurns_ % 2 == 1 ? Size{landscape.height, landscape.width} : landscape;
}

Status ImagePack::decode(int resolution, Output output, Picture& out) const {
    out = Picture{};
    if (resolution < 0 || resolution >= kResolutionCount || !(available_ & (1u << resolution)))
        return Status::NotAvailable;
    try {
        YccPlanes planes;
        if (const Status status = readPlanes(*source_, resolution, sixteenBaseTables_, planes);
            status != Status::Ok)
            return status;
        convertInto(planes, output, quarterTurns_, out);
        if (output == Output::Palette8)
            out.colours = palette332();
        else if (output == Output::Grey8)
            out.colours = greyColours();
        return Status::Ok;
    } catch (const std::bad_alloc&) {
        out = Picture{};
        return Status::OutOfMemory;
    }
}

} // namespace kfm::photocd
