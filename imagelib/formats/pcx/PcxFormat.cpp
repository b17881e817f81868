/*
 * Reads and writes PCX pictures. readHeader parses the fixed header into a PcxHeader and marks it
 * damaged or truncated; paletteOf picks the colours from the trailing, header or standard palette.
 * decodeLines run-length decodes each line of all planes and converts it to indices or blue,
 * green, red for a RowSink, and dataReach bounds how many pixels a byte count can give. encodePcx
 * writes the header, each row's planes run-length encoded, and a trailing 256-colour palette for
 * 5- to 8-bit pictures.
 */
#include "PcxFormat.h"

#include <algorithm>
#include <cstring>

#include "ByteReader.h"
#include "ByteWriter.h"
#include "PackedRows.h"

namespace kpx::pcx {

namespace {

// A byte at or above 0xC0 marks a run whose count is its low six bits, so a run is at most 63.
constexpr std::uint8_t kRunFlag = 0xC0;
constexpr int kLongestRun = 63;

// Used as the 16-colour palette of version 3 files.
constexpr std::uint8_t kStandardPalette[16][3] = {
    {0, 0, 0},     {0, 0, 128},     {0, 128, 0},     {0, 128, 128},  {128, 0, 0}, {128, 0, 128},
    {128, 128, 0}, {128, 128, 128}, {192, 192, 192}, {0, 0, 255},    {0, 255, 0}, {0, 255, 255},
    {255, 0, 0},   {255, 0, 255},   {255, 255, 0},   {255, 255, 255}};

// The depth of the picture by bits per plane and planes; 0 when no PCX has it.
int depthOf(std::uint8_t bits, std::uint8_t planes) {
    // Eight bits with three planes gives 24, with one plane 8; one bit with 1 to 4 planes gives
    // that many bits, e.g. four planes give 4; 2 or 4 bits in one plane give the bits; anything
    // else gives 0.
    if (bits == 8)
        return planes == 3 ? 24 : planes == 1 ? 8 : 0;
    if (bits == 1)
        return planes >= 1 && planes <= 4 ? planes : 0;
    if ((bits == 2 || bits == 4) && planes == 1)
        return bits;
    return 0;
}

bool isPlanar(const PcxHeader& h) {
    return h.bitsPerPlane == 1 && h.planes > 1;
}

// Bytes one plane's line needs for the width.
std::size_t neededBytesPerLine(const PcxHeader& h) {
    // Bits per pixel within one plane: 8 for 24-bit, 1 for planar, else the depth. A width of 10
    // at 4 bits needs (40 + 7) / 8 = 5 bytes.
    const int bitsPerPixel = h.depth == 24 ? 8 : isPlanar(h) ? 1 : h.depth;
    return (static_cast<std::size_t>(h.width) * static_cast<std::size_t>(bitsPerPixel) + 7) / 8;
}

// Each plane gives one bit of every index (the planes of a planar picture are 2 to 4), eight
// pixels at a time.
void planarToIndices(std::span<const std::uint8_t> line, const PcxHeader& h,
                     std::span<std::uint8_t> out) {
    // The output is cleared because each plane ORs its bit in.
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    const std::size_t whole = out.size() / 8;
    for (int plane = 0; plane < h.planes; ++plane) {
        const std::uint8_t* bits = line.data() + static_cast<std::size_t>(plane) * h.bytesPerLine;
        for (std::size_t b = 0; b < whole; ++b) {
            std::uint8_t* eight = out.data() + b * 8;
            wordAsEightBytes(eightBytesAsWord(eight) | (eightBitsAsWord(bits[b]) << plane), eight);
        }
        // Leftover pixels read bit 7 - x % 8 of byte x / 8, e.g. pixel 9 reads bit 6 of byte 1,
        // and set bit plane of the index.
        for (std::size_t x = whole * 8; x < out.size(); ++x)
            if ((bits[x / 8] >> (7 - x % 8)) & 1)
                out[x] = static_cast<std::uint8_t>(out[x] | (1 << plane));
    }
}

// The line holds red, green and blue planes one after another, each bytesPerLine long; out gets
// them per pixel as blue, green, red.
void planesToBgr(std::span<const std::uint8_t> line, std::size_t bytesPerLine,
                 std::span<std::uint8_t> out) {
    const std::size_t width = out.size() / 3;
    const std::uint8_t* red = line.data();
    const std::uint8_t* green = red + bytesPerLine;
    const std::uint8_t* blue = green + bytesPerLine;
    for (std::size_t x = 0; x < width; ++x) {
        out[3 * x] = blue[x];
        out[3 * x + 1] = green[x];
        out[3 * x + 2] = red[x];
    }
}

void packedToIndices(std::span<const std::uint8_t> line, int bits, std::span<std::uint8_t> out) {
    // One and four bits go through unpackRow; two bits use the loop.
    if (bits == 1 || bits == 4) {
        unpackRow(line.data(), bits, out);
        return;
    }
    const int perByte = 8 / bits;
    const auto mask = static_cast<std::uint8_t>((1 << bits) - 1);
    for (std::size_t x = 0; x < out.size(); ++x) {
        // At two bits, four pixels share a byte with mask 3: pixel 0 takes shift 6, pixel 3 shift
        // 0.
        const int shift = 8 - bits * (static_cast<int>(x % perByte) + 1);
        out[x] = static_cast<std::uint8_t>((line[x / perByte] >> shift) & mask);
    }
}

void convertLine(std::span<const std::uint8_t> line, const PcxHeader& h,
                 std::span<std::uint8_t> out) {
    if (h.depth == 24)
        planesToBgr(line, h.bytesPerLine, out);
    else if (isPlanar(h))
        planarToIndices(line, h, out);
    else if (h.depth == 8)
        std::copy_n(line.begin(), out.size(), out.begin());
    else
        packedToIndices(line, h.depth, out);
}

// One run-length line of exactly line.size() bytes; the rest of a run that crosses the end is
// dropped.
bool decodeLine(ByteReader& in, std::span<std::uint8_t> line) {
    std::size_t at = 0;
    // A byte below 0xC0 is a literal; a run marker is followed by its value byte, and running out
    // of data at either byte fails the line.
    while (at < line.size()) {
        const std::uint8_t byte = in.u8();
        if (in.truncated())
            return false;
        if (byte < kRunFlag) {
            line[at++] = byte;
            continue;
        }
        const std::uint8_t value = in.u8();
        if (in.truncated())
            return false;
        // A run is cut at the line's end: with 10 bytes, at 8, a run of 5 fills 2 and drops 3. A
        // count of 0 adds nothing.
        const std::size_t count = std::min<std::size_t>(byte & 0x3F, line.size() - at);
        std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(at), count, value);
        at += count;
    }
    return true;
}

void writeHeader(ByteWriter& w, const Picture& p, int planes, int bitsPerPlane,
                 std::uint16_t bytesPerLine, bool trueColour) {
    // The version is 2 up to 4 bits, else 5; the window is 0, 0 to width - 1, height - 1.
    w.u8(kManufacturer);
    w.u8(p.bits <= 4 ? 2 : 5);
    w.u8(1); // run-length encoding
    w.u8(static_cast<std::uint8_t>(bitsPerPlane));
    w.u16le(0);
    w.u16le(0);
    w.u16le(static_cast<std::uint16_t>(p.width - 1));
    w.u16le(static_cast<std::uint16_t>(p.height - 1));
    w.zeros(4); // resolutions
    for (int i = 0; i < 16; ++i) {
        // Only the first 2^bits entries come from the picture's palette, e.g. 2 bits fill 4 and
        // zero the other 12; true colour or no palette zeroes all 16.
        if (trueColour || !p.palette || i >= (1 << std::min(p.bits, 8)))
            w.zeros(3);
        else
            w.bytes(p.palette[i]);
    }
    w.u8(0);
    w.u8(static_cast<std::uint8_t>(planes));
    w.u16le(bytesPerLine);
    w.u16le(1); // palette info
    // The bytes written so far come to 70, so this pads the header out to kHeaderBytes.
    w.zeros(kHeaderBytes - 70);
}

} // namespace

// The truncation check runs once after every field is read, and the skip leaves the reader at
// kHeaderBytes, since 68 bytes come before it.
HeaderResult readHeader(std::span<const std::uint8_t> data) {
    HeaderResult result;
    PcxHeader& h = result.header;
    ByteReader in(data);
    const std::uint8_t manufacturer = in.u8();
    h.version = in.u8();
    in.skip(1); // encoding
    h.bitsPerPlane = in.u8();
    const std::uint16_t xmin = in.u16le();
    const std::uint16_t ymin = in.u16le();
    const std::uint16_t xmax = in.u16le();
    const std::uint16_t ymax = in.u16le();
    in.skip(4);
    const auto palette = in.bytes(48);
    in.skip(1);
    h.planes = in.u8();
    h.bytesPerLine = in.u16le();
    in.skip(kHeaderBytes - 68);
    if (in.truncated()) {
        // A short header counts as truncated when it starts like a PCX or is empty, otherwise as
        // damaged.
        result.status = manufacturer == kManufacturer || data.empty() ? CodecStatus::Truncated
                                                                      : CodecStatus::Damaged;
        return result;
    }
    std::memcpy(h.headerPalette, palette.data(), sizeof h.headerPalette);
    // Bounds are inclusive: xmin 0 and xmax 639 give 640, and a maximum below its minimum gives a
    // size of 0 or less.
    h.width = xmax - xmin + 1;
    h.height = ymax - ymin + 1;
    h.depth = depthOf(h.bitsPerPlane, h.planes);
    // bytesPerLine must cover the width, so a stored line is never shorter than a converted row
    // needs.
    if (manufacturer != kManufacturer || h.width <= 0 || h.height <= 0 || h.depth == 0 ||
        h.bytesPerLine < neededBytesPerLine(h))
        result.status = CodecStatus::Damaged;
    return result;
}

void paletteOf(const PcxHeader& h, std::span<const std::uint8_t> tail,
               std::uint8_t (&palette)[256][3]) {
    // The palette is zeroed first; one-bit pictures are black and white, with entry 1 white.
    std::memset(palette, 0, sizeof palette);
    if (h.depth == 1) {
        std::fill_n(&palette[1][0], 3, std::uint8_t{255});
        return;
    }
    // Eight-bit files of version 5 or later take the palette from their last kTrailingPaletteBytes
    // bytes when it carries the marker; otherwise 16 entries come from the standard palette for
    // version 3 or from the header.
    if (h.depth == 8 && h.version >= 5 && tail.size() >= kTrailingPaletteBytes &&
        trailingPalette(tail.last(kTrailingPaletteBytes), palette))
        return;
    std::memcpy(palette, h.version == 3 ? kStandardPalette : h.headerPalette,
                sizeof kStandardPalette);
}

bool trailingPalette(std::span<const std::uint8_t> afterLines, std::uint8_t (&palette)[256][3]) {
    ByteReader in(afterLines);
    // The marker must be followed by 768 colour bytes; too few give an empty span and no palette.
    if (in.u8() != kPaletteMarker)
        return false;
    const auto colours = in.bytes(768);
    if (colours.empty())
        return false;
    std::memcpy(palette, colours.data(), 768);
    return true;
}

bool isTrueColour(const PcxHeader& h) {
    return h.depth == 24;
}

std::size_t lineBytes(const PcxHeader& h) {
    // One decoded line holds all planes, e.g. three planes of 640 bytes give 1920.
    return static_cast<std::size_t>(h.planes) * h.bytesPerLine;
}

DecodeResult decodeLines(std::span<const std::uint8_t> data, const PcxHeader& h, RowSink& sink) {
    const std::size_t rowBytes = static_cast<std::size_t>(h.width) * (isTrueColour(h) ? 3 : 1);
    // Rows are width bytes, or width × 3 for true colour; a smaller sink buffer fails before any
    // data is read, with 0 bytes used.
    if (sink.rowBuffer().size() < rowBytes)
        return {CodecStatus::OutOfMemory, 0};
    std::vector<std::uint8_t> line(lineBytes(h));
    ByteReader in(data);
    for (int row = 0; row < h.height; ++row) {
        // A short line stops decoding and reports how far the data was read.
        if (!decodeLine(in, line))
            return {CodecStatus::Truncated, in.position()};
        convertLine(line, h, sink.rowBuffer(row).first(rowBytes));
        if (!sink.rowDone(row))
            return {CodecStatus::Stopped, in.position()};
    }
    return {CodecStatus::Ok, in.position()};
}

std::uint64_t dataReach(std::uint64_t bytes, const PcxHeader& h) {
    const std::uint64_t line = lineBytes(h);
    if (line == 0)
        return 0;
    // Two bytes of data give at most 63 line bytes, so 1000 bytes with 80-byte lines and width 640
    // reach 500 × 63 / 80 = 393 lines, 251,520 pixels; dividing in this order keeps the bound low.
    return bytes / 2 * kLongestRun / line * static_cast<std::uint64_t>(h.width);
}

void encodeLine(std::span<const std::uint8_t> line, std::vector<std::uint8_t>& out) {
    const std::size_t n = line.size();
    // same(a) holds when byte a has a successor equal to it.
    const auto same = [&](std::size_t a) { return a + 1 < n && line[a] == line[a + 1]; };
    std::size_t s = 0;
    while (s < n) {
        if (same(s)) {
            // The run's count stops where a byte differs from the one after it, so a run of
            // equal bytes is written one shorter and its last byte on its own.
            std::size_t k = 0;
            // For AAAB, k reaches 2 where same(2) fails, so C2 A is written and the third A and
            // the B follow as literals.
            while (s + k < n && k < kLongestRun) {
                ++k;
                if (!same(s + k))
                    break;
            }
            out.push_back(static_cast<std::uint8_t>(kRunFlag | k));
            out.push_back(line[s]);
            s += k;
            continue;
        }
        // A literal at or above 0xC0 would read as a run marker, so it is written as a run of one.
        if (line[s] >= kRunFlag)
            out.push_back(kRunFlag | 1);
        out.push_back(line[s]);
        ++s;
    }
}

CodecStatus encodePcx(const Picture& p, RowSource& rows, ByteSink& sink) {
    std::vector<std::uint8_t>& out = sink.bytes();
    // Width and height are limited to 65535 because the header stores each less one in 16 bits.
    if (p.width <= 0 || p.height <= 0 || p.width > 65535 || p.height > 65535)
        return CodecStatus::Unsupported;
    // More than 8 bits is true colour and needs 24- or 32-bit rows; indexed pictures need rows of
    // at most 8 bits and a palette.
    const bool trueColour = p.bits > 8;
    if (trueColour && p.rowDepth != 24 && p.rowDepth != 32)
        return CodecStatus::Unsupported;
    if (!trueColour && (p.rowDepth > 8 || !p.palette))
        return CodecStatus::Unsupported;
    // Two to four bits are written as that many one-bit planes; one bit is a single one-bit plane
    // and 5 to 8 bits a single byte per pixel. A width of 10 at 4 bits needs (10 + 7) / 8 = 2
    // bytes a plane.
    const bool planar = p.bits >= 2 && p.bits <= 4;
    const int planes = trueColour ? 3 : planar ? p.bits : 1;
    const auto width = static_cast<std::size_t>(p.width);
    const std::size_t bytesPerLine = p.bits <= 4 ? (width + 7) / 8 : width;
    ByteWriter w(out);
    writeHeader(w, p, planes, p.bits <= 4 ? 1 : 8, static_cast<std::uint16_t>(bytesPerLine),
                trueColour);
    std::vector<std::uint8_t> indices(width);
    std::vector<std::uint8_t> line(bytesPerLine);
    for (int y = 0; y < p.height; ++y) {
        const std::span<const std::uint8_t> row = rows.row(y);
        // A row shorter than its DIB size ends the write as stopped.
        if (row.size() < dibRowBytes(p.width, p.rowDepth))
            return CodecStatus::Stopped;
        if (trueColour) {
            const std::size_t step = p.rowDepth / 8;
            // Byte 2 of each pixel is written first, then 1, then 0, matching the red, green, blue
            // plane order planesToBgr reads back.
            for (int channel = 2; channel >= 0; --channel) {
                for (std::size_t x = 0; x < width; ++x)
                    line[x] = row[x * step + static_cast<std::size_t>(channel)];
                encodeLine(line, out);
            }
        } else if (planar) {
            unpackRow(row.data(), p.rowDepth, indices);
            for (int plane = 0; plane < planes; ++plane) {
                std::fill(line.begin(), line.end(), std::uint8_t{0});
                // Plane p holds bit p of each index, the first pixel in a byte's top bit.
                for (std::size_t x = 0; x < width; ++x)
                    if ((indices[x] >> plane) & 1)
                        line[x / 8] = static_cast<std::uint8_t>(line[x / 8] | (0x80 >> (x % 8)));
                encodeLine(line, out);
            }
        } else {
            encodeLine(row.first(bytesPerLine), out);
        }
        // The sink is flushed after every row; a failed flush stops the write.
        if (!sink.flush())
            return CodecStatus::Stopped;
    }
    // The marker and 768 palette bytes go after the lines only for 5 to 8 bits, whose header says
    // version 5, where paletteOf looks for them.
    if (p.bits >= 5 && p.bits <= 8) {
        w.u8(kPaletteMarker);
        for (int i = 0; i < 256; ++i)
            w.bytes(p.palette[i]);
    }
    return CodecStatus::Ok;
}

} // namespace kpx::pcx
