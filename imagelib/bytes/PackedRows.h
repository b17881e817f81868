#pragma once
// Rows of palette indices packed 1, 4 or 8 bits a pixel, the leftmost pixel in the most
// significant bits of its byte, in DIB rows padded to whole 32-bit words. Any depth other than
// 1 and 4 is read and written as one byte a pixel.

#include "gdi/DibSection.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kpx {

// Bytes of one DIB row of a width and depth.
using kfm::gdi::dibRowBytes;

// Palette index of pixel x of a row.
inline int indexAt(const std::uint8_t* row, std::int32_t x, int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    default:
        return row[x];
    }
}

// Sets pixel x to the low bits of index; the other pixels sharing its byte keep their values.
inline void setIndexAt(std::uint8_t* row, std::int32_t x, int bitsPerPixel, int index) {
    switch (bitsPerPixel) {
    case 1: {
        const auto bit = static_cast<std::uint8_t>(0x80u >> (x & 7));
        row[x >> 3] =
            static_cast<std::uint8_t>((index & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
        break;
    }
    case 4: {
        const int shift = (x & 1) ? 0 : 4;
        row[x >> 1] =
            static_cast<std::uint8_t>((row[x >> 1] & ~(15 << shift)) | ((index & 15) << shift));
        break;
    }
    default:
        row[x] = static_cast<std::uint8_t>(index);
    }
}

// A byte whose every pixel has the low bits of index.
inline std::uint8_t repeatedIndexByte(int bitsPerPixel, int index) {
    switch (bitsPerPixel) {
    case 1:
        return (index & 1) ? 0xFF : 0x00;
    case 4:
        return static_cast<std::uint8_t>((index & 15) * 0x11);
    default:
        return static_cast<std::uint8_t>(index);
    }
}

// Eight indices and a word of eight bytes, the first index in the lowest byte.
inline std::uint64_t eightBytesAsWord(const std::uint8_t* bytes) {
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, bytes, sizeof word);
    } else {
        for (int i = 0; i < 8; ++i)
            word |= std::uint64_t{bytes[i]} << (8 * i);
    }
    return word;
}

inline void wordAsEightBytes(std::uint64_t word, std::uint8_t* bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes, &word, sizeof word);
    } else {
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
    }
}

// The low bits of eight indices as one byte, the first in the most significant bit: one
// multiplication moves bit 0 of byte i to bit 63 - i, and no two products meet.
inline std::uint8_t packEightBits(const std::uint8_t* indices) {
    const std::uint64_t bits = eightBytesAsWord(indices) & 0x0101010101010101u;
    return static_cast<std::uint8_t>((bits * 0x8040201008040201u) >> 56);
}

// The low four bits of eight indices as four bytes, two pixels a byte, the first in the high
// nibble: each 16-bit lane of the word joins its pair, then the lanes close up.
inline void packEightNibbles(const std::uint8_t* indices, std::uint8_t* packed) {
    const std::uint64_t word = eightBytesAsWord(indices) & 0x0F0F0F0F0F0F0F0Fu;
    std::uint64_t pairs = ((word << 4) | (word >> 8)) & 0x00FF00FF00FF00FFu;
    pairs = (pairs | (pairs >> 8)) & 0x0000FFFF0000FFFFu;
    pairs = (pairs | (pairs >> 16)) & 0x00000000FFFFFFFFu;
    for (int i = 0; i < 4; ++i)
        packed[i] = static_cast<std::uint8_t>(pairs >> (8 * i));
}

// Eight indices as one byte of 1-bit pixels, each set where its index is not 0: the top bit of
// each byte of the word says whether the byte is not 0, shifted to bit 0 for packEightBits.
inline std::uint8_t packEightNonZero(const std::uint8_t* indices) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    const std::uint64_t word = eightBytesAsWord(indices);
    const std::uint64_t nonZero = (((word & kLow7) + kLow7) | word) & ~kLow7;
    return static_cast<std::uint8_t>(((nonZero >> 7) * 0x8040201008040201u) >> 56);
}

// The eight pixels of a 1-bit byte as a word of one byte each (0 or 1), the most significant bit
// in the lowest byte: byte i of the word keeps bit 7 - i, which the addition carries into its top
// bit.
inline std::uint64_t eightBitsAsWord(std::uint8_t byte) {
    const std::uint64_t spread = (byte * 0x0101010101010101u) & 0x0102040810204080u;
    return ((spread + 0x7F7F7F7F7F7F7F7Fu) >> 7) & 0x0101010101010101u;
}

// The eight pixels of a 1-bit byte as one index each (0 or 1), the most significant bit first.
inline void unpackEightBits(std::uint8_t byte, std::uint8_t* indices) {
    wordAsEightBytes(eightBitsAsWord(byte), indices);
}

// Packs one index a pixel (its low bits) into the first indices.size() pixels of row. Bytes
// after the last pixel, and the bits after it in its own byte, keep their values.
inline void packRow(std::span<const std::uint8_t> indices, std::uint8_t* row, int bitsPerPixel) {
    const std::size_t width = indices.size();
    if (bitsPerPixel == 1) {
        const std::size_t whole = width / 8;
        for (std::size_t b = 0; b < whole; ++b)
            row[b] = packEightBits(indices.data() + b * 8);
        for (std::size_t x = whole * 8; x < width; ++x)
            setIndexAt(row, static_cast<std::int32_t>(x), 1, indices[x]);
    } else if (bitsPerPixel == 4) {
        const std::size_t eights = width / 8;
        for (std::size_t b = 0; b < eights; ++b)
            packEightNibbles(indices.data() + b * 8, row + b * 4);
        const std::size_t pairs = width / 2;
        for (std::size_t b = eights * 4; b < pairs; ++b)
            row[b] =
                static_cast<std::uint8_t>(((indices[2 * b] & 15) << 4) | (indices[2 * b + 1] & 15));
        if (width & 1)
            setIndexAt(row, static_cast<std::int32_t>(width - 1), 4, indices[width - 1]);
    } else {
        std::copy(indices.begin(), indices.end(), row);
    }
}

// Packs one index a pixel at 1 bit as packRow does, but any index other than 0 sets its pixel.
inline void packNonZeroRow(std::span<const std::uint8_t> indices, std::uint8_t* row) {
    const std::size_t whole = indices.size() / 8;
    for (std::size_t b = 0; b < whole; ++b)
        row[b] = packEightNonZero(indices.data() + b * 8);
    for (std::size_t x = whole * 8; x < indices.size(); ++x)
        setIndexAt(row, static_cast<std::int32_t>(x), 1, indices[x] != 0 ? 1 : 0);
}

// Unpacks the first indices.size() pixels of row into one index a pixel.
inline void unpackRow(const std::uint8_t* row, int bitsPerPixel, std::span<std::uint8_t> indices) {
    const auto width = static_cast<std::int32_t>(indices.size());
    if (bitsPerPixel == 1) {
        const std::int32_t whole = width / 8;
        for (std::int32_t b = 0; b < whole; ++b)
            unpackEightBits(row[b], indices.data() + b * 8);
        for (std::int32_t x = whole * 8; x < width; ++x)
            indices[x] = static_cast<std::uint8_t>(indexAt(row, x, 1));
    } else if (bitsPerPixel == 4) {
        for (std::int32_t x = 0; x < width; ++x)
            indices[x] = static_cast<std::uint8_t>(indexAt(row, x, 4));
    } else {
        std::copy_n(row, indices.size(), indices.begin());
    }
}

// The highest of one index a pixel (0 for none), sixteen at a time where the processor has SSE2:
// a save looks over every pixel of every frame for it.
inline std::uint8_t highestIndex(std::span<const std::uint8_t> indices) {
    std::uint8_t highest = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    constexpr std::size_t kLanes = 16;
    if (indices.size() >= kLanes) {
        __m128i lanes = _mm_setzero_si128();
        for (; i + kLanes <= indices.size(); i += kLanes)
            lanes = _mm_max_epu8(
                lanes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices.data() + i)));
        // Folds the sixteen lanes into the lowest.
        lanes = _mm_max_epu8(lanes, _mm_srli_si128(lanes, 8));
        lanes = _mm_max_epu8(lanes, _mm_srli_si128(lanes, 4));
        lanes = _mm_max_epu8(lanes, _mm_srli_si128(lanes, 2));
        lanes = _mm_max_epu8(lanes, _mm_srli_si128(lanes, 1));
        highest = static_cast<std::uint8_t>(_mm_cvtsi128_si32(lanes));
    }
#endif
    for (; i < indices.size(); ++i)
        highest = std::max(highest, indices[i]);
    return highest;
}

} // namespace kpx
