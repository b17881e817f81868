/*
 * Builds small GIF byte streams by hand for the codec tests. header() starts every file with the
 * signature, screen descriptor and a grey global table; descriptor, graphicControl and comment
 * then append blocks, and a caller ends the file with the 0x3B trailer. singleImageGif joins these
 * pieces around the library's LZW encoder. CodeStream packs codes of any width least-significant
 * bit first into data sub-blocks. TrackedCodes sits on top of it and follows the decoder's table
 * growth, so a hand-written list of codes gets the widths a decoder will read; fileWithChain wraps
 * such a chain into a file.
 */
#pragma once
// Small GIF files built by hand for the codec tests.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "GifLzw.h"

namespace kfm::test::gif {

using Bytes = std::vector<std::uint8_t>;

// Little-endian, low byte first: 300 becomes 0x2C, 0x01. Only the low 16 bits are kept.
inline void putU16(Bytes& out, int v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// "GIF89a", the screen descriptor and a grey global table of 2^bits entries.
inline Bytes header(int width, int height, int bits) {
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    putU16(out, width);
    putU16(out, height);
    // 0x80 marks a global table, the middle field is the colour resolution and the low field gives
    // the table size as 2^bits. For bits = 2 this is 0x80 | 0x10 | 0x01 = 0x91. Both fields are
    // three bits wide, so bits must be 1 to 8.
    out.push_back(static_cast<std::uint8_t>(0x80 | ((bits - 1) << 4) | (bits - 1)));
    // Background colour index and pixel aspect byte, both zero.
    out.push_back(0);
    out.push_back(0);
    // Grey ramp over n entries: entry i is i*255/(n-1) in all three channels, so n = 4 gives 0,
    // 85, 170, 255. The n > 1 test keeps n = 1 from dividing by zero.
    const int n = 1 << bits;
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            out.push_back(static_cast<std::uint8_t>(n > 1 ? i * 255 / (n - 1) : 0));
    return out;
}

inline void descriptor(Bytes& out, int left, int top, int width, int height, std::uint8_t packed) {
    // Image separator, then position, size and the packed flags byte (0x40 is interlace; no local
    // table is declared here).
    out.push_back(0x2C);
    putU16(out, left);
    putU16(out, top);
    putU16(out, width);
    putU16(out, height);
    out.push_back(packed);
}

inline void graphicControl(Bytes& out, int packed, int delay, int transparentIndex) {
    // Graphic control extension: introducer, label, block size 4 and the packed flags, then the
    // delay in hundredths of a second, the transparent index and the block terminator.
    out.insert(out.end(), {0x21, 0xF9, 0x04, static_cast<std::uint8_t>(packed)});
    putU16(out, delay);
    out.insert(out.end(), {static_cast<std::uint8_t>(transparentIndex), 0x00});
}

// Splits data into length-prefixed chunks of at most 255 bytes and ends them with a zero length.
// For example, 300 bytes give 255, 45 and then 0. An empty string gives only the terminator.
inline void subBlocks(Bytes& out, const std::string& data) {
    std::size_t at = 0;
    while (at < data.size()) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<long>(at),
                   data.begin() + static_cast<long>(at + n));
        at += n;
    }
    out.push_back(0);
}

inline void comment(Bytes& out, const std::string& text) {
    out.insert(out.end(), {0x21, 0xFE});
    subBlocks(out, text);
}

// One image encoded with our encoder, as a complete file.
inline Bytes singleImageGif(int width, int height, int bits, bool interlaced,
                            const std::vector<std::uint8_t>& indices) {
    Bytes out = header(width, height, bits);
    // The descriptor's interlace flag must agree with the row order passed to the encoder, or a
    // decoder places the rows wrongly.
    descriptor(out, 0, 0, width, height, interlaced ? 0x40 : 0);
    kpx::gif::encodeLzwImage(
        indices, width, height, bits,
        interlaced ? kpx::gif::RowOrder::Interlaced : kpx::gif::RowOrder::Sequential, out);
    out.push_back(0x3B);
    return out;
}

enum class Content { Flat, Stripes, Noise, Gradient };

// Index images of the kinds that stress LZW differently.
inline std::vector<std::uint8_t> indexImage(int width, int height, int bits, Content content,
                                            unsigned seed = 1) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) *
                                     static_cast<std::size_t>(height));
    // A fixed seed makes Noise and Gradient the same on every run. Flat and Stripes do not draw
    // from it.
    std::mt19937 random(seed);
    const int colors = 1 << bits;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int v = 0;
            switch (content) {
            case Content::Flat:
                // The value 1 % colors is 1, or 0 when the table has a single colour.
                v = 1 % colors;
                break;
            case Content::Stripes:
                // Bands three pixels wide that shift every five rows. For example, (7, 12) gives 2
                // + 2 = 4, reduced modulo colors.
                v = (x / 3 + y / 5) % colors;
                break;
            case Content::Noise:
                v = static_cast<int>(random() % static_cast<unsigned>(colors));
                break;
            case Content::Gradient:
                // A diagonal ramp with random jitter of 0 to 2, so runs repeat only partly.
                v = ((x + y) / 4 + static_cast<int>(random() % 3)) % colors;
                break;
            }
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(v);
        }
    return pixels;
}

// Packs codes of given widths into sub-blocks (of `blockSize` bytes) with a terminator.
class CodeStream {
public:
    // After each call fewer than 8 bits stay pending, so a code of up to 12 bits shifted by nbits_
    // fits the 64-bit accumulator. For example, put(4,3) then put(5,3) leaves acc_ = 4 | 5<<3 = 44
    // with 6 bits pending, and no byte is written yet.
    void put(int code, int width) {
        acc_ |= static_cast<std::uint64_t>(code) << nbits_;
        nbits_ += width;
        while (nbits_ >= 8) {
            bytes_.push_back(static_cast<std::uint8_t>(acc_));
            acc_ >>= 8;
            nbits_ -= 8;
        }
    }
    Bytes finish(std::size_t blockSize = 255, bool terminator = true) {
        // The last partial byte is flushed with its unused high bits zero.
        if (nbits_ > 0)
            bytes_.push_back(static_cast<std::uint8_t>(acc_));
        Bytes out;
        for (std::size_t at = 0; at < bytes_.size(); at += blockSize) {
            const std::size_t n = std::min(blockSize, bytes_.size() - at);
            out.push_back(static_cast<std::uint8_t>(n));
            out.insert(out.end(), bytes_.begin() + static_cast<long>(at),
                       bytes_.begin() + static_cast<long>(at + n));
        }
        // Leaving the terminator off lets tests build streams that end early.
        if (terminator)
            out.push_back(0);
        return out;
    }

private:
    Bytes bytes_;
    std::uint64_t acc_ = 0;
    int nbits_ = 0;
};

// Emits codes at the widths a decoder expects, following the table as the decoder builds it.
class TrackedCodes {
public:
    explicit TrackedCodes(int codeSize)
        : size_(codeSize), width_(codeSize + 1), next_((1 << codeSize) + 2) {}
    TrackedCodes& add(int code) {
        // The code is written at the width in force before this code updates the table, as a
        // decoder reads it.
        stream_.put(code, width_);
        const int clear = 1 << size_;
        if (code == clear) {
            width_ = size_ + 1;
            next_ = clear + 2;
            old_ = false;
            return *this;
        }
        // The first code after a clear adds no table entry. Each later code adds one, up to 4096
        // entries.
        if (old_ && next_ < 4096)
            ++next_;
        // Example with codeSize 2: after a clear, the third code brings next_ to 8 = 1<<3, so the
        // fourth code is written in 4 bits. The width never passes 12.
        if (next_ >= (1 << width_) && width_ < 12)
            ++width_;
        old_ = true;
        return *this;
    }
    TrackedCodes& add(std::initializer_list<int> codes) {
        for (int c : codes)
            add(c);
        return *this;
    }
    int next() const { return next_; }
    int width() const { return width_; }
    Bytes finish(std::size_t blockSize = 255, bool terminator = true) {
        return stream_.finish(blockSize, terminator);
    }

private:
    CodeStream stream_;
    int size_, width_, next_;
    bool old_ = false;
};

// A file with one image whose data is the given chain.
inline Bytes fileWithChain(int width, int height, int codeSize, const Bytes& chain) {
    Bytes f = header(width, height, codeSize);
    descriptor(f, 0, 0, width, height, 0);
    // Minimum code size byte. The chain must bring its own sub-blocks and terminator, as finish()
    // returns them. The global table has 2^codeSize entries, so codeSize must be 1 to 8.
    f.push_back(static_cast<std::uint8_t>(codeSize));
    f.insert(f.end(), chain.begin(), chain.end());
    f.push_back(0x3B);
    return f;
}

} // namespace kfm::test::gif
