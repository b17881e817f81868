#pragma once
// Small hand-built EMF streams for tests: a reference device of one pixel per millimetre, a
// picture frame of the given pixel size, solid brushes and rectangles in device pixels, DIB
// pattern brushes and the records that draw DIBs; and plain WMF streams of pattern brushes. The
// DIBs may state pictures far larger than their bits, as crafted files do.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace kfm::test {

// A DIB for the records: its BITMAPINFO (a 40-byte header, then the colour table) and its bits,
// which may be fewer than the header's size asks for (none at all).
struct DibFixture {
    std::vector<std::uint8_t> info;
    std::vector<std::uint8_t> bits;

    // Colours are 0xRRGGBB; compression 0 is BI_RGB, 1 BI_RLE8, 2 BI_RLE4.
    static DibFixture of(int width, int height, int bitCount, std::uint32_t compression,
                         const std::vector<std::uint32_t>& table, std::vector<std::uint8_t> bits) {
        DibFixture dib;
        const auto put = [&dib](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                dib.info.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        for (const std::uint32_t v :
             {40u, std::uint32_t(width), std::uint32_t(height),
              1u | (std::uint32_t(bitCount) << 16), compression, std::uint32_t(bits.size()), 0u, 0u,
              std::uint32_t(table.size()), 0u})
            put(v);
        for (const std::uint32_t colour : table)
            put(colour);
        dib.bits = std::move(bits);
        return dib;
    }
    std::size_t paddedInfo() const { return (info.size() + 3) & ~std::size_t{3}; }
    std::size_t paddedBits() const { return (bits.size() + 3) & ~std::size_t{3}; }
};

class EmfBuilder {
public:
    EmfBuilder(int widthPx, int heightPx) {
        record(1, 88);
        putRect(8, 0, 0, widthPx - 1, heightPx - 1);
        putRect(24, 0, 0, widthPx * 100 - 1, heightPx * 100 - 1);
        put(40, 0x464D4520u); // " EMF"
        put(44, 0x10000u);
        put(72, 1000); // the device: 1000 x 1000 pixels on 1000 x 1000 mm
        put(76, 1000);
        put(80, 1000);
        put(84, 1000);
    }

    // Creates a solid brush and selects it, with the null pen, so shapes are filled only.
    EmfBuilder& solidBrush(std::uint32_t colorref) {
        const std::uint32_t handle = ++handles_;
        words(39, {handle, 0, colorref, 0}); // EMR_CREATEBRUSHINDIRECT, BS_SOLID
        words(37, {handle});                 // EMR_SELECTOBJECT
        words(37, {0x80000008u});            // the stock null pen
        return *this;
    }
    // A rectangle; with the null pen it fills left..right-1 x top..bottom-1.
    EmfBuilder& rectangle(int left, int top, int right, int bottom) {
        words(43, {std::uint32_t(left), std::uint32_t(top), std::uint32_t(right),
                   std::uint32_t(bottom)});
        return *this;
    }
    // Any record from its 32-bit fields.
    EmfBuilder& words(std::uint32_t type, std::initializer_list<std::uint32_t> fields) {
        return words(type, std::vector<std::uint32_t>(fields));
    }
    EmfBuilder& words(std::uint32_t type, const std::vector<std::uint32_t>& fields) {
        const std::size_t at = record(type, 8 + 4 * fields.size());
        std::size_t offset = at + 8;
        for (const std::uint32_t f : fields) {
            std::memcpy(bytes_.data() + offset, &f, 4);
            offset += 4;
        }
        return *this;
    }

    // Creates a font (EMR_EXTCREATEFONTINDIRECTW) of the face the player takes by default and
    // selects it; a negative height is the height of the characters, a positive one of the cell.
    EmfBuilder& font(int height, int weight) {
        const std::uint32_t handle = ++handles_;
        std::vector<std::uint32_t> fields(24, 0); // the slot, then LOGFONTW without a face
        fields[0] = handle;
        fields[1] = std::uint32_t(height);
        fields[5] = std::uint32_t(weight);
        words(82, fields);
        words(37, {handle});
        return *this;
    }
    // EMR_EXTTEXTOUTW of one character at the reference point, in the selected text alignment.
    EmfBuilder& character(int x, int y, char16_t c) {
        return words(84, {0, 0, 0, 0, 1, kFloatOne, kFloatOne, std::uint32_t(x), std::uint32_t(y),
                          1, 76, 0, 0, 0, 0, 0, 0, std::uint32_t(c)});
    }

    // Creates a DIB pattern brush (EMR_CREATEDIBPATTERNBRUSHPT) and selects it, with the null
    // pen, so shapes are filled with it only.
    EmfBuilder& patternBrush(const DibFixture& dib) {
        const std::uint32_t handle = ++handles_;
        withDib(94, {handle, 0}, dib);
        words(37, {handle});
        words(37, {0x80000008u});
        return *this;
    }
    // EMR_STRETCHDIBITS: the part of the picture at (xs, ys), rows counted from its bottom,
    // stretched onto the destination.
    EmfBuilder& stretchDibits(int x, int y, int width, int height, int xs, int ys, int sourceWidth,
                              int sourceHeight, const DibFixture& dib) {
        return withDib(81,
                       {0, 0, 0, 0, std::uint32_t(x), std::uint32_t(y), std::uint32_t(xs),
                        std::uint32_t(ys), std::uint32_t(sourceWidth), std::uint32_t(sourceHeight)},
                       dib, {0, kSrcCopy, std::uint32_t(width), std::uint32_t(height)});
    }
    // EMR_STRETCHBLT with the identity transform.
    EmfBuilder& stretchBlt(int x, int y, int width, int height, int xs, int ys, int sourceWidth,
                           int sourceHeight, const DibFixture& dib) {
        return withDib(77,
                       {0, 0, 0, 0, std::uint32_t(x), std::uint32_t(y), std::uint32_t(width),
                        std::uint32_t(height), kSrcCopy, std::uint32_t(xs), std::uint32_t(ys),
                        kFloatOne, 0, 0, kFloatOne, 0, 0, 0, 0},
                       dib, {std::uint32_t(sourceWidth), std::uint32_t(sourceHeight)});
    }
    // EMR_BITBLT with the identity transform: the part at (xs, ys) of the destination's size.
    EmfBuilder& bitBlt(int x, int y, int width, int height, int xs, int ys, const DibFixture& dib) {
        return withDib(76,
                       {0, 0, 0, 0, std::uint32_t(x), std::uint32_t(y), std::uint32_t(width),
                        std::uint32_t(height), kSrcCopy, std::uint32_t(xs), std::uint32_t(ys),
                        kFloatOne, 0, 0, kFloatOne, 0, 0, 0, 0},
                       dib);
    }
    // EMR_ALPHABLEND with the identity transform: blend is the BLENDFUNCTION's four bytes
    // (operation, flags, constant alpha, alpha format) from the lowest.
    EmfBuilder& alphaBlend(int x, int y, int width, int height, int xs, int ys, int sourceWidth,
                           int sourceHeight, std::uint32_t blend, const DibFixture& dib) {
        return withDib(114,
                       {0, 0, 0, 0, std::uint32_t(x), std::uint32_t(y), std::uint32_t(width),
                        std::uint32_t(height), blend, std::uint32_t(xs), std::uint32_t(ys),
                        kFloatOne, 0, 0, kFloatOne, 0, 0, 0, 0},
                       dib, {std::uint32_t(sourceWidth), std::uint32_t(sourceHeight)});
    }
    // EMR_SETDIBITSTODEVICE: the part at (xs, ys) from the picture's lower-left corner, at its
    // own size, of the scan lines the bits hold from the first one given.
    EmfBuilder& setDibitsToDevice(int x, int y, int xs, int ys, int width, int height,
                                  std::uint32_t startScan, std::uint32_t scans,
                                  const DibFixture& dib) {
        return withDib(80,
                       {0, 0, 0, 0, std::uint32_t(x), std::uint32_t(y), std::uint32_t(xs),
                        std::uint32_t(ys), std::uint32_t(width), std::uint32_t(height)},
                       dib, {0, startScan, scans});
    }

    std::vector<std::uint8_t> finish() {
        words(14, {0, 16, 20}); // EMR_EOF
        put(48, static_cast<std::uint32_t>(bytes_.size()));
        put(52, records_);
        put(56, handles_ + 1);
        return bytes_;
    }

private:
    static constexpr std::uint32_t kSrcCopy = 0x00CC0020u;
    static constexpr std::uint32_t kFloatOne = 0x3F800000u;

    // A record of fields, the four offset and size fields of a DIB, more fields, then the DIB.
    EmfBuilder& withDib(std::uint32_t type, std::initializer_list<std::uint32_t> before,
                        const DibFixture& dib, std::initializer_list<std::uint32_t> after = {}) {
        const std::size_t infoAt = 8 + 4 * (before.size() + 4 + after.size());
        const std::size_t bitsAt = infoAt + dib.paddedInfo();
        const std::size_t at = record(type, bitsAt + dib.paddedBits());
        std::size_t offset = at + 8;
        for (const std::uint32_t f : before)
            put(std::exchange(offset, offset + 4), f);
        for (const std::size_t f : {infoAt, dib.info.size(), bitsAt, dib.bits.size()})
            put(std::exchange(offset, offset + 4), std::uint32_t(f));
        for (const std::uint32_t f : after)
            put(std::exchange(offset, offset + 4), f);
        std::copy(dib.info.begin(), dib.info.end(), bytes_.begin() + std::ptrdiff_t(at + infoAt));
        std::copy(dib.bits.begin(), dib.bits.end(), bytes_.begin() + std::ptrdiff_t(at + bitsAt));
        return *this;
    }

    std::size_t record(std::uint32_t type, std::size_t size) {
        const std::size_t at = bytes_.size();
        bytes_.resize(at + size);
        std::memcpy(bytes_.data() + at, &type, 4);
        const auto size32 = static_cast<std::uint32_t>(size);
        std::memcpy(bytes_.data() + at + 4, &size32, 4);
        ++records_;
        return at;
    }
    void put(std::size_t at, std::uint32_t value) { std::memcpy(bytes_.data() + at, &value, 4); }
    void putRect(std::size_t at, int l, int t, int r, int b) {
        put(at, std::uint32_t(l));
        put(at + 4, std::uint32_t(t));
        put(at + 8, std::uint32_t(r));
        put(at + 12, std::uint32_t(b));
    }

    std::vector<std::uint8_t> bytes_;
    std::uint32_t records_ = 0;
    std::uint32_t handles_ = 0;
};

// A plain WMF (no placeable header) of width x height units, its size given by its window
// extent: DIB pattern brushes (META_DIBCREATEPATTERNBRUSH) and rectangles filled with them, or
// any records.
class WmfBuilder {
public:
    WmfBuilder(int width, int height) {
        for (const std::uint16_t w : {1, 9, 0x300, 0, 0, 0, 0, 0, 0})
            put16(w);
        record(0x020B, {0, 0});                                        // META_SETWINDOWORG
        record(0x020C, {std::uint16_t(height), std::uint16_t(width)}); // META_SETWINDOWEXT
    }
    // Creates a DIB pattern brush in object slot 0, selects it, fills the rectangle (left, top,
    // right and bottom, the last two excluded) and deletes the brush.
    WmfBuilder& patternRectangle(const DibFixture& dib, int left, int top, int right, int bottom) {
        std::vector<std::uint16_t> words{5, 0}; // BS_DIBPATTERNPT, colours of its own
        std::vector<std::uint8_t> packed = dib.info;
        packed.insert(packed.end(), dib.bits.begin(), dib.bits.end());
        packed.resize((packed.size() + 1) & ~std::size_t{1}, 0);
        for (std::size_t i = 0; i < packed.size(); i += 2)
            words.push_back(std::uint16_t(packed[i] | (packed[i + 1] << 8)));
        record(0x0142, words); // META_DIBCREATEPATTERNBRUSH
        record(0x012D, {0});   // META_SELECTOBJECT
        record(0x041B, {std::uint16_t(bottom), std::uint16_t(right), std::uint16_t(top),
                        std::uint16_t(left)}); // META_RECTANGLE
        record(0x01F0, {0});                   // META_DELETEOBJECT
        return *this;
    }

    // Any record from its 16-bit parameters.
    WmfBuilder& words(std::uint16_t function, const std::vector<std::uint16_t>& words) {
        record(function, words);
        return *this;
    }
    // The object slots the header states (1 unless set).
    WmfBuilder& objects(std::uint16_t count) {
        objects_ = count;
        return *this;
    }

    std::vector<std::uint8_t> finish() {
        record(0x0000, {}); // META_EOF
        const auto words = static_cast<std::uint32_t>(bytes_.size() / 2);
        std::memcpy(bytes_.data() + 6, &words, 4);
        std::memcpy(bytes_.data() + 10, &objects_, 2);
        std::memcpy(bytes_.data() + 12, &largest_, 4);
        return bytes_;
    }

private:
    void put16(std::uint16_t w) {
        bytes_.push_back(static_cast<std::uint8_t>(w & 0xFF));
        bytes_.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    void record(std::uint16_t function, const std::vector<std::uint16_t>& words) {
        const auto size = static_cast<std::uint32_t>(3 + words.size());
        largest_ = std::max(largest_, size);
        put16(std::uint16_t(size & 0xFFFF));
        put16(std::uint16_t(size >> 16));
        put16(function);
        for (const std::uint16_t w : words)
            put16(w);
    }

    std::vector<std::uint8_t> bytes_;
    std::uint32_t largest_ = 0;
    std::uint16_t objects_ = 1;
};

// Pictures of crafted metafiles, which state far more pixels than their bytes give: a picture
// of side x side pixels at one bit a pixel without its bits, and a run-length coded one whose
// runs reach its top row in a few bytes (a pixel in its lowest row, moves up, a pixel in its
// highest). Index 0 is red, 1 blue.
inline DibFixture pictureWithoutBits(int side) {
    return DibFixture::of(side, side, 1, 0, {0xFF0000, 0x0000FF}, {});
}
inline DibFixture runsToTheTop(int side) {
    std::vector<std::uint8_t> bits = {1, 1};
    for (int rows = side - 1; rows > 0; rows -= std::min(rows, 255))
        bits.insert(bits.end(), {0, 2, 0, std::uint8_t(std::min(rows, 255))});
    bits.insert(bits.end(), {1, 1, 0, 1});
    return DibFixture::of(side, side, 8, 1, {0xFF0000, 0x0000FF}, bits);
}

// The records that draw such pictures onto a 16 x 16 picture: a pattern brush that fills it,
// StretchDIBits and StretchBlt of the whole picture onto it, SetDIBitsToDevice of all its scan
// lines at its own size.
enum class DibRecord { PatternBrush, StretchDibits, StretchBlt, SetDibitsToDevice };

inline EmfBuilder& drawWhole(EmfBuilder& emf, DibRecord record, const DibFixture& dib, int side) {
    switch (record) {
    case DibRecord::PatternBrush:
        return emf.patternBrush(dib).rectangle(0, 0, 17, 17);
    case DibRecord::StretchDibits:
        return emf.stretchDibits(0, 0, 16, 16, 0, 0, side, side, dib);
    case DibRecord::StretchBlt:
        return emf.stretchBlt(0, 0, 16, 16, 0, 0, side, side, dib);
    case DibRecord::SetDibitsToDevice:
        return emf.setDibitsToDevice(0, 0, 0, 0, side, side, 0, std::uint32_t(side), dib);
    }
    return emf;
}

// A 16 x 16 metafile of count records of the kind, each with the picture.
inline std::vector<std::uint8_t> metafileOfRecords(DibRecord record, int count,
                                                   const DibFixture& dib, int side) {
    EmfBuilder emf(16, 16);
    for (int i = 0; i < count; ++i)
        drawWhole(emf, record, dib, side);
    return emf.finish();
}

// A picture of side x side pixels of one large bold black "T" on a transparent ground, its
// characters 5/8 of the side high and hanging from the reference point (side / 4, side / 8).
inline std::vector<std::uint8_t> emfOfLetterT(int side) {
    return EmfBuilder(side, side)
        .font(-(side * 5 / 8), 700)
        .words(18, {1}) // EMR_SETBKMODE: transparent
        .words(24, {0}) // EMR_SETTEXTCOLOR: black
        .character(side / 4, side / 8, u'T')
        .finish();
}
// The same as a plain WMF whose window is side x side units.
inline std::vector<std::uint8_t> wmfOfLetterT(int side) {
    std::vector<std::uint16_t> font(25, 0); // LOGFONT16 without a face
    font[0] = std::uint16_t(-(side * 5 / 8));
    font[4] = 700;
    return WmfBuilder(side, side)
        .words(0x02FB, font)   // META_CREATEFONTINDIRECT
        .words(0x012D, {0})    // META_SELECTOBJECT
        .words(0x0102, {1})    // META_SETBKMODE: transparent
        .words(0x0209, {0, 0}) // META_SETTEXTCOLOR: black
        .words(0x0521, {1, u'T', std::uint16_t(side / 8), std::uint16_t(side / 4)}) // META_TEXTOUT
        .finish();
}

// How a "T" lies in a picture: the rows from its first to its last row of ink, and whether it
// stands upright (the widest row of ink in the top fifth of them is more than twice as wide as
// the widest in the bottom fifth, where the stem is). ink(x, y) tells whether the pixel, from
// the top row, is ink.
struct LetterT {
    int top = -1, bottom = -1;
    bool upright = false;
};
template <typename Ink> LetterT letterTIn(int width, int height, Ink ink) {
    LetterT letter;
    std::vector<int> inkInRow(std::size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            inkInRow[std::size_t(y)] += ink(x, y) ? 1 : 0;
    for (int y = 0; y < height; ++y)
        if (inkInRow[std::size_t(y)] > 0) {
            letter.top = letter.top < 0 ? y : letter.top;
            letter.bottom = y;
        }
    if (letter.top < 0)
        return letter;
    const int fifth = std::max(1, (letter.bottom - letter.top + 1) / 5);
    const auto widest = [&](int from) {
        return *std::max_element(inkInRow.begin() + from, inkInRow.begin() + from + fifth);
    };
    letter.upright = widest(letter.top) > 2 * widest(letter.bottom + 1 - fifth);
    return letter;
}

} // namespace kfm::test
