#pragma once
// Files of the formats the editor reads whose headers state a picture larger than the editor
// holds, with next to no picture data behind them: FLIC animations and stills of each format
// whose reader takes sizes past 32767 pixels a side.

#include "FlicTestFiles.h"

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kfm::test {

struct OversizedFile {
    const char* name;
    std::string bytes;
    int width; // the size the header states
    int height;
};

namespace oversized {

inline void put(std::string& out, std::uint32_t value, int bytes, bool bigEndian = false) {
    for (int i = 0; i < bytes; ++i) {
        const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

inline std::string flic(std::uint16_t magic, std::uint16_t width, std::uint16_t height) {
    const flic_test::Bytes bytes =
        flic_test::header({.magic = magic, .width = width, .height = height});
    return std::string(bytes.begin(), bytes.end());
}

inline std::string pngChunk(const std::string& type, const std::string& data) {
    std::string out;
    put(out, static_cast<std::uint32_t>(data.size()), 4, true);
    const std::string body = type + data;
    out += body;
    const auto crc =
        ::crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    put(out, static_cast<std::uint32_t>(crc), 4, true);
    return out;
}

// 8-bit grey, with an empty image data chunk.
inline std::string png(std::uint32_t width, std::uint32_t height) {
    std::string header;
    put(header, width, 4, true);
    put(header, height, 4, true);
    header += std::string("\x08\x00\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
           pngChunk("IEND", "");
}

// 24 bits, uncompressed, headers only.
inline std::string bmp(std::int32_t width, std::int32_t height) {
    std::string out = "BM";
    put(out, 54, 4);
    put(out, 0, 4);
    put(out, 54, 4);
    put(out, 40, 4);
    put(out, static_cast<std::uint32_t>(width), 4);
    put(out, static_cast<std::uint32_t>(height), 4);
    put(out, 1, 2);
    put(out, 24, 2);
    out.append(24, '\0');
    return out;
}

// 8 bits, one plane, header only.
inline std::string pcx(std::uint16_t width, std::uint16_t height) {
    std::string out("\x0a\x05\x01\x08", 4);
    put(out, 0, 4);
    put(out, width - 1u, 2);
    put(out, height - 1u, 2);
    out.resize(65, '\0');
    out += '\x01';
    put(out, width + (width & 1u), 2);
    out.resize(128, '\0');
    return out;
}

// Uncompressed 24 bits, header only.
inline std::string tga(std::uint16_t width, std::uint16_t height) {
    std::string out("\x00\x00\x02", 3);
    out.append(9, '\0');
    put(out, width, 2);
    put(out, height, 2);
    out += std::string("\x18\x00", 2);
    return out;
}

// Baseline grey: start, frame header and scan header, without tables or data.
inline std::string jpeg(std::uint16_t width, std::uint16_t height) {
    std::string out("\xff\xd8\xff\xc0\x00\x0b\x08", 7);
    put(out, height, 2, true);
    put(out, width, 2, true);
    out += std::string("\x01\x01\x11\x00", 4);
    out += std::string("\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00", 10);
    out += std::string("\xff\xd9", 2);
    return out;
}

// 8-bit grey in one uncompressed strip that the file does not hold.
inline std::string tiff(std::uint32_t width, std::uint32_t height) {
    std::string out("II*\0", 4);
    put(out, 8, 4);
    const std::uint32_t entries[][3] = {
        {256, 4, width}, {257, 4, height}, {258, 3, 8},      {259, 3, 1},
        {262, 3, 1},     {273, 4, 200},    {278, 4, height}, {279, 4, width * height},
    };
    put(out, std::size(entries), 2);
    for (const auto& entry : entries) {
        put(out, entry[0], 2);
        put(out, entry[1], 2);
        put(out, 1, 4);
        put(out, entry[2], 4);
    }
    put(out, 0, 4);
    out.resize(208, '\0');
    return out;
}

} // namespace oversized

// One file per format, each stating a size the editor cannot hold.
inline std::vector<OversizedFile> oversizedFiles() {
    using namespace oversized;
    return {
        {"huge.flc", flic(0xAF12, 40000, 40000), 40000, 40000},
        {"wide.fli", flic(0xAF11, 33000, 100), 33000, 100},
        {"wide.png", png(40000, 2), 40000, 2},
        {"tall.bmp", bmp(2, 40000), 2, 40000},
        {"wide.pcx", pcx(40000, 2), 40000, 2},
        {"wide.tga", tga(40000, 2), 40000, 2},
        {"wide.jpg", jpeg(40000, 2), 40000, 2},
        {"wide.tif", tiff(40000, 2), 40000, 2},
        // Within the sides the library holds, but far more pixels than the editor holds.
        {"large.png", png(20000, 20000), 20000, 20000},
    };
}

} // namespace kfm::test
