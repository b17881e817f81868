#include "WmfToEmf.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <queue>

namespace kfm::metafile {

namespace {

constexpr std::size_t kWmfHeaderSize = 18;
// Larger inputs are refused before any output is built.
constexpr std::size_t kMaxWmfBytes = std::size_t{64} << 20;
// EMF records the converter writes beyond the simple ones.
constexpr std::uint32_t kEmrFillRgn = 71;
constexpr std::uint32_t kEmrBitBlt = 76;
constexpr std::uint32_t kEmrStretchBlt = 77;
constexpr std::uint32_t kEmrSetDibitsToDevice = 80;
constexpr std::uint32_t kEmrStretchDibits = 81;
constexpr std::uint32_t kEmrCreateDibPatternBrushPt = 94;
constexpr std::uint32_t kStockWhiteBrush = 0x80000000u;
constexpr std::uint32_t kFloatOne = 0x3F800000u; // 1.0f, for identity transforms
constexpr std::uint32_t kPatCopy = 0x00F00021u;
constexpr std::uint16_t kBsPattern = 3;
// The reference device of the converted picture: 96 pixels per inch.
constexpr int kDevicePixels = 9600;
constexpr int kDeviceMm = 2540;

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool has(std::uint64_t offset, std::uint64_t length) const {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }
    std::uint16_t u16(std::uint64_t at) const {
        return static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
    }
    std::int16_t i16(std::uint64_t at) const { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(std::uint64_t at) const {
        std::uint32_t v;
        std::memcpy(&v, bytes_.data() + at, 4);
        return v;
    }
    std::span<const std::uint8_t> slice(std::uint64_t at, std::uint64_t n) const {
        return bytes_.subspan(at, n);
    }
    std::size_t size() const { return bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
};

// Writes EMF records.
class EmfWriter {
public:
    void record(std::uint32_t type, std::initializer_list<std::uint32_t> words) {
        put(type);
        put(static_cast<std::uint32_t>(8 + words.size() * 4));
        for (std::uint32_t w : words)
            put(w);
        ++records_;
    }
    // A record whose body is given as bytes (padded to 4).
    void recordBytes(std::uint32_t type, const std::vector<std::uint8_t>& body) {
        const std::size_t padded = (body.size() + 3) & ~std::size_t{3};
        put(type);
        put(static_cast<std::uint32_t>(8 + padded));
        bytes_.insert(bytes_.end(), body.begin(), body.end());
        bytes_.resize(bytes_.size() + padded - body.size(), 0);
        ++records_;
    }
    std::vector<std::uint8_t>& bytes() { return bytes_; }
    std::uint32_t records() const { return records_; }

private:
    void put(std::uint32_t v) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
        bytes_.insert(bytes_.end(), p, p + 4);
    }
    std::vector<std::uint8_t> bytes_;
    std::uint32_t records_ = 0;
};

void putWord(std::vector<std::uint8_t>& body, std::uint32_t v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    body.insert(body.end(), p, p + 4);
}

std::uint32_t word(int v) {
    return static_cast<std::uint32_t>(v);
}

// What a WMF object slot holds.
enum class ObjectKind : std::uint8_t { Free, Brush, Region, Other };

// The slots that ObjectSlots::take has looked at, over all conversions.
std::atomic<std::uint64_t> g_slotsExamined{0};

// WMF object slots: each create takes the lowest free one; the EMF index is slot + 1. The free
// slots below the highest ever taken wait in a heap, so a create looks at one slot, not the table.
class ObjectSlots {
public:
    explicit ObjectSlots(std::size_t count)
        : kinds_(std::min<std::size_t>(count, 65535), ObjectKind::Free) {}
    std::optional<std::uint32_t> take(ObjectKind kind = ObjectKind::Other) {
        std::uint32_t slot = 0;
        if (!released_.empty()) {
            slot = released_.top();
            released_.pop();
        } else if (neverTaken_ < kinds_.size()) {
            slot = neverTaken_++;
        } else {
            return std::nullopt;
        }
        g_slotsExamined.fetch_add(1, std::memory_order_relaxed);
        kinds_[slot] = kind;
        return slot;
    }
    void release(std::uint32_t slot) {
        if (slot < kinds_.size() && kinds_[slot] != ObjectKind::Free) {
            kinds_[slot] = ObjectKind::Free;
            released_.push(slot);
        }
    }
    ObjectKind kind(std::uint32_t slot) const {
        return slot < kinds_.size() ? kinds_[slot] : ObjectKind::Free;
    }
    std::size_t count() const { return kinds_.size(); }

private:
    std::vector<ObjectKind> kinds_;
    // Every slot from here on is free; the free ones below it are in released_, lowest on top.
    std::uint32_t neverTaken_ = 0;
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> released_;
};

// A DIB for an EMF record: its BITMAPINFO and its bits.
struct PackedDib {
    std::vector<std::uint8_t> info;
    std::vector<std::uint8_t> bits;
};

// Rectangles of a region: left, top, right, bottom, the right and bottom edges excluded.
using RegionRects = std::vector<std::array<std::int16_t, 4>>;

std::size_t padded4(std::size_t n) {
    return (n + 3) & ~std::size_t{3};
}

// Appends the offset and size fields of a DIB placed at offset (info, then bits at the next
// multiple of 4); without a DIB all four are 0.
void putDibFields(std::vector<std::uint8_t>& body, std::uint32_t offset, const PackedDib* dib) {
    const auto infoSize = static_cast<std::uint32_t>(dib ? dib->info.size() : 0);
    const auto bitsSize = static_cast<std::uint32_t>(dib ? dib->bits.size() : 0);
    putWord(body, dib ? offset : 0);
    putWord(body, infoSize);
    putWord(body, dib ? static_cast<std::uint32_t>(offset + padded4(infoSize)) : 0);
    putWord(body, bitsSize);
}

void appendDib(std::vector<std::uint8_t>& body, const PackedDib& dib) {
    body.insert(body.end(), dib.info.begin(), dib.info.end());
    body.resize(padded4(body.size()), 0);
    body.insert(body.end(), dib.bits.begin(), dib.bits.end());
}

void putIdentityTransform(std::vector<std::uint8_t>& body) {
    for (std::uint32_t v : {kFloatOne, 0u, 0u, kFloatOne, 0u, 0u})
        putWord(body, v);
}

// The fields that EMR_BITBLT and EMR_STRETCHBLT share: empty bounds, the destination, the raster
// operation, the source position, the identity transform, background colour and colour use 0,
// and the fields of the DIB placed at offset (all 0 without one).
void putBlitHead(std::vector<std::uint8_t>& body, const std::array<int, 4>& destination,
                 std::uint32_t rop, int xSource, int ySource, std::uint32_t dibOffset,
                 const PackedDib* dib) {
    for (int i = 0; i < 4; ++i)
        putWord(body, 0); // bounds
    for (int v : destination)
        putWord(body, word(v));
    putWord(body, rop);
    putWord(body, word(xSource));
    putWord(body, word(ySource));
    putIdentityTransform(body);
    putWord(body, 0); // background colour
    putWord(body, 0); // colour use: colours of their own
    putDibFields(body, dibOffset, dib);
}

class Converter {
public:
    Converter(const Reader& in, std::size_t objectCount) : in_(in), slots_(objectCount) {}

    // Converts one record (function and parameters at at, words given by size); false when it
    // has no counterpart or is too short.
    bool convert(std::uint16_t function, std::uint64_t at, std::uint64_t length);
    EmfWriter& out() { return out_; }

private:
    bool pointsRecord(std::uint32_t emfType, std::uint64_t at, std::uint64_t length);
    bool polyPolygon(std::uint64_t at, std::uint64_t length);
    bool textOut(std::uint64_t at, std::uint64_t length, bool extended);
    bool font(std::uint64_t at, std::uint64_t length);
    bool dib(std::uint16_t function, std::uint64_t at, std::uint64_t length);
    bool rectRecord(std::uint32_t emfType, std::uint64_t at, std::uint64_t length, int words);
    // The sizes of the BITMAPINFO and the bits of a packed DIB that fills the record from at.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> packedDibSizes(std::uint64_t at,
                                                                          std::uint64_t length);
    std::optional<PackedDib> packedDib(std::uint64_t at, std::uint64_t length);
    std::optional<PackedDib> bitmap16(std::uint64_t headerAt, std::uint64_t bitsAt,
                                      std::uint64_t end);
    bool setDibToDevice(std::uint64_t at, std::uint64_t length);
    bool blit16(std::uint16_t function, std::uint64_t at, std::uint64_t length);
    bool brushBlit(bool stretched, std::uint64_t at, std::uint64_t length);
    bool patBlt(std::uint64_t at, std::uint64_t length);
    void writeBitBlt(int x, int y, int width, int height, std::uint32_t rop);
    bool dibPatternBrush(std::uint64_t at, std::uint64_t length);
    bool patternBrush(std::uint64_t at, std::uint64_t length);
    void writePatternBrush(std::uint32_t slot, std::uint32_t usage, const PackedDib& dib);
    bool createRegion(std::uint64_t at, std::uint64_t length);
    bool fillRegion(std::uint16_t region, std::uint32_t brush);
    bool selectObject(std::uint64_t at, std::uint64_t length);
    bool deleteObject(std::uint64_t at, std::uint64_t length);

    const Reader& in_;
    ObjectSlots slots_;
    std::map<std::uint32_t, RegionRects> regions_;
    std::uint32_t selectedBrush_ = kStockWhiteBrush; // EMF index
    EmfWriter out_;
};

std::optional<std::pair<std::uint64_t, std::uint64_t>>
Converter::packedDibSizes(std::uint64_t at, std::uint64_t length) {
    if (length < 40)
        return std::nullopt;
    const std::uint32_t headerSize = in_.u32(at);
    const std::uint16_t bitCount = in_.u16(at + 14);
    const std::uint32_t colorsUsed = in_.u32(at + 32);
    if (headerSize < 40 || headerSize > length)
        return std::nullopt;
    std::uint64_t colors = colorsUsed ? colorsUsed : (bitCount <= 8 ? (1u << bitCount) : 0);
    if (in_.u32(at + 16) == 3 && headerSize == 40)
        colors = 3; // bit-field masks
    const std::uint64_t bmiSize = headerSize + colors * 4;
    if (bmiSize > length)
        return std::nullopt;
    return std::pair{bmiSize, length - bmiSize};
}

std::optional<PackedDib> Converter::packedDib(std::uint64_t at, std::uint64_t length) {
    const auto sizes = packedDibSizes(at, length);
    if (!sizes)
        return std::nullopt;
    const auto info = in_.slice(at, sizes->first);
    const auto bits = in_.slice(at + sizes->first, sizes->second);
    return PackedDib{{info.begin(), info.end()}, {bits.begin(), bits.end()}};
}

// A device-dependent bitmap (BITMAP16: type, width, height, bytes per row, planes, bits per
// pixel; rows top first) as a top-down DIB. Its rows are word-aligned whatever its bytes per
// row say, as bitmaps are made from such bits. Monochrome pictures take black for 0 and white
// for 1, the default text and background colours; 16-bit (5-5-5), 24- and 32-bit ones keep
// their colours. The others depend on the palette of a device that is gone: none.
std::optional<PackedDib> Converter::bitmap16(std::uint64_t headerAt, std::uint64_t bitsAt,
                                             std::uint64_t end) {
    if (headerAt + 10 > end || bitsAt > end)
        return std::nullopt;
    const std::int16_t width = in_.i16(headerAt + 2);
    const std::int16_t height = in_.i16(headerAt + 4);
    const std::uint8_t planes = in_.slice(headerAt + 8, 1)[0];
    const std::uint8_t bitsPixel = in_.slice(headerAt + 9, 1)[0];
    if (width <= 0 || height <= 0 || planes != 1 ||
        (bitsPixel != 1 && bitsPixel != 16 && bitsPixel != 24 && bitsPixel != 32))
        return std::nullopt;
    const std::uint64_t used = (std::uint64_t(width) * bitsPixel + 7) / 8;
    const std::uint64_t rowBytes = (std::uint64_t(width) * bitsPixel + 15) / 16 * 2;
    if (rowBytes * std::uint64_t(height) > end - bitsAt)
        return std::nullopt;
    const bool mono = bitsPixel == 1;
    PackedDib dib;
    for (std::uint32_t v : {40u, word(width), word(-height), 1u | (std::uint32_t(bitsPixel) << 16),
                            0u, 0u, 0u, 0u, mono ? 2u : 0u, 0u})
        putWord(dib.info, v);
    if (mono) {
        putWord(dib.info, 0x00000000);
        putWord(dib.info, 0x00FFFFFF);
    }
    const std::size_t stride = padded4(used);
    dib.bits.resize(stride * std::size_t(height), 0);
    for (std::int16_t y = 0; y < height; ++y) {
        const auto row = in_.slice(bitsAt + std::uint64_t(y) * rowBytes, used);
        std::copy(row.begin(), row.end(), dib.bits.begin() + std::ptrdiff_t(stride * y));
    }
    return dib;
}

// META_SETDIBTODEV: colour use, scan count, first scan, source y and x, height, width,
// destination y and x, then the DIB.
bool Converter::setDibToDevice(std::uint64_t at, std::uint64_t length) {
    if (length < 18)
        return false;
    const auto dib = packedDib(at + 18, length - 18);
    if (!dib)
        return false;
    auto param = [&](int i) { return in_.i16(at + 2 * std::uint64_t(i)); };
    std::vector<std::uint8_t> body;
    for (int i = 0; i < 4; ++i)
        putWord(body, 0); // bounds
    for (int v : {param(8), param(7), param(4), param(3), param(6), param(5)})
        putWord(body, word(v));
    putDibFields(body, 76, &*dib);
    putWord(body, in_.u16(at));     // colour use
    putWord(body, in_.u16(at + 4)); // first scan
    putWord(body, in_.u16(at + 2)); // scan count
    appendDib(body, *dib);
    out_.recordBytes(kEmrSetDibitsToDevice, body);
    return true;
}

void Converter::writeBitBlt(int x, int y, int width, int height, std::uint32_t rop) {
    std::vector<std::uint8_t> body;
    putBlitHead(body, {x, y, width, height}, rop, 0, 0, 0, nullptr);
    out_.recordBytes(kEmrBitBlt, body);
}

// The blits without a bitmap, device-dependent or DIB: the raster operation, a reserved word,
// the source size (stretched forms only) and position, the destination height, width, y and x.
// They draw with the brush: true when the record is one, written as a bit blit.
bool Converter::brushBlit(bool stretched, std::uint64_t at, std::uint64_t length) {
    const int last = stretched ? 8 : 6; // parameter words after the reserved one
    if (length != 6 + 2 * std::uint64_t(last))
        return false;
    auto p = [&](int i) { return int(in_.i16(at + 6 + 2 * std::uint64_t(i))); };
    writeBitBlt(p(last - 1), p(last - 2), p(last - 3), p(last - 4), in_.u32(at));
    return true;
}

// META_PATBLT: raster operation, height, width, y, x.
bool Converter::patBlt(std::uint64_t at, std::uint64_t length) {
    if (length < 12)
        return false;
    writeBitBlt(in_.i16(at + 10), in_.i16(at + 8), in_.i16(at + 6), in_.i16(at + 4), in_.u32(at));
    return true;
}

// META_BITBLT and META_STRETCHBLT with a device-dependent bitmap: raster operation, the source
// size (stretched form only), source y and x, the destination size (the source's too in the
// plain form), destination y and x, the bitmap. Without a bitmap a reserved word follows the
// operation and the record draws with the brush.
bool Converter::blit16(std::uint16_t function, std::uint64_t at, std::uint64_t length) {
    const bool stretched = function == 0x0B23;
    if (brushBlit(stretched, at, length))
        return true;
    const std::uint64_t fields = stretched ? 20 : 16;
    auto p = [&](int i) { return int(in_.i16(at + 4 + 2 * i)); };
    if (length < fields + 10)
        return false;
    const auto dib = bitmap16(at + fields, at + fields + 10, at + length);
    if (!dib)
        return false;
    int xs, ys, ws, hs, xd, yd, wd, hd;
    if (stretched) {
        hs = p(0), ws = p(1), ys = p(2), xs = p(3), hd = p(4), wd = p(5), yd = p(6), xd = p(7);
    } else {
        ys = p(0), xs = p(1), hd = p(2), wd = p(3), yd = p(4), xd = p(5);
        hs = hd, ws = wd;
    }
    std::vector<std::uint8_t> body;
    putBlitHead(body, {xd, yd, wd, hd}, in_.u32(at), xs, ys, 108, &*dib);
    putWord(body, word(ws));
    putWord(body, word(hs));
    appendDib(body, *dib);
    out_.recordBytes(kEmrStretchBlt, body);
    return true;
}

void Converter::writePatternBrush(std::uint32_t slot, std::uint32_t usage, const PackedDib& dib) {
    std::vector<std::uint8_t> body;
    putWord(body, slot + 1);
    putWord(body, usage);
    putDibFields(body, 32, &dib);
    appendDib(body, dib);
    out_.recordBytes(kEmrCreateDibPatternBrushPt, body);
}

// META_DIBCREATEPATTERNBRUSH: style and colour use, then a DIB, or a device-dependent bitmap for
// the pattern style. The slot is taken even when the bitmap is unusable, as the records that
// follow count on it.
bool Converter::dibPatternBrush(std::uint64_t at, std::uint64_t length) {
    const auto slot = slots_.take(ObjectKind::Brush);
    if (!slot || length < 4)
        return false;
    const bool deviceBitmap = in_.u16(at) == kBsPattern;
    const auto dib =
        deviceBitmap ? bitmap16(at + 4, at + 14, at + length) : packedDib(at + 4, length - 4);
    if (!dib)
        return false;
    writePatternBrush(*slot, deviceBitmap ? 0 : in_.u16(at + 2), *dib);
    return true;
}

// META_CREATEPATTERNBRUSH: a device-dependent bitmap's header (its bits pointer unused), 18
// reserved bytes, the rows.
bool Converter::patternBrush(std::uint64_t at, std::uint64_t length) {
    const auto slot = slots_.take(ObjectKind::Brush);
    if (!slot)
        return false;
    const auto dib = bitmap16(at, at + 32, at + length);
    if (!dib)
        return false;
    writePatternBrush(*slot, 0, *dib);
    return true;
}

// META_CREATEREGION: a region object of 22 bytes (its scan count at 10) and its scans, each a
// count of x coordinates, top, bottom, the left and right pairs, and the count again.
bool Converter::createRegion(std::uint64_t at, std::uint64_t length) {
    const auto slot = slots_.take(ObjectKind::Region);
    if (!slot)
        return false;
    if (length < 22)
        return false;
    RegionRects rects;
    const std::uint16_t scans = in_.u16(at + 10);
    std::uint64_t scan = 22;
    for (std::uint16_t i = 0; i < scans; ++i) {
        if (length - scan < 6)
            return false;
        const std::uint16_t count = in_.u16(at + scan);
        const std::int16_t top = in_.i16(at + scan + 2), bottom = in_.i16(at + scan + 4);
        const std::uint64_t size = 6 + std::uint64_t(count) * 2 + 2;
        if (count % 2 != 0 || length - scan < size)
            return false;
        for (std::uint16_t k = 0; k < count; k += 2)
            rects.push_back({in_.i16(at + scan + 6 + 2 * std::uint64_t(k)), top,
                             in_.i16(at + scan + 8 + 2 * std::uint64_t(k)), bottom});
        scan += size;
    }
    regions_[*slot] = std::move(rects);
    return true;
}

// EMR_FILLRGN of a region's rectangles with the brush of an EMF index.
bool Converter::fillRegion(std::uint16_t region, std::uint32_t brush) {
    const auto found = regions_.find(region);
    if (found == regions_.end())
        return false;
    const RegionRects& rects = found->second;
    std::array<std::int16_t, 4> bound{0, 0, 0, 0};
    if (!rects.empty()) {
        bound = rects.front();
        for (const auto& r : rects) {
            bound[0] = std::min(bound[0], r[0]), bound[1] = std::min(bound[1], r[1]);
            bound[2] = std::max(bound[2], r[2]), bound[3] = std::max(bound[3], r[3]);
        }
    }
    const auto count = static_cast<std::uint32_t>(rects.size());
    std::vector<std::uint8_t> body;
    for (std::int16_t v : bound)
        putWord(body, word(v)); // bounds
    putWord(body, 32 + count * 16);
    putWord(body, brush);
    for (std::uint32_t v : {32u, 1u, count, count * 16})
        putWord(body, v);
    for (std::int16_t v : bound)
        putWord(body, word(v));
    for (const auto& r : rects)
        for (std::int16_t v : r)
            putWord(body, word(v));
    out_.recordBytes(kEmrFillRgn, body);
    return true;
}

bool Converter::selectObject(std::uint64_t at, std::uint64_t length) {
    if (length < 2)
        return false;
    const std::uint16_t slot = in_.u16(at);
    if (slots_.kind(slot) == ObjectKind::Brush)
        selectedBrush_ = std::uint32_t(slot) + 1;
    out_.record(37, {std::uint32_t(slot) + 1});
    return true;
}

bool Converter::deleteObject(std::uint64_t at, std::uint64_t length) {
    if (length < 2)
        return false;
    const std::uint16_t slot = in_.u16(at);
    if (selectedBrush_ == std::uint32_t(slot) + 1)
        selectedBrush_ = kStockWhiteBrush;
    regions_.erase(slot);
    slots_.release(slot);
    out_.record(40, {std::uint32_t(slot) + 1});
    return true;
}

bool Converter::rectRecord(std::uint32_t emfType, std::uint64_t at, std::uint64_t length,
                           int words) {
    if (length < std::uint64_t(words) * 2)
        return false;
    // Parameters come last to first: ..., bottom, right, top, left.
    const int n = words;
    auto param = [&](int i) { return in_.i16(at + 2 * i); };
    const int left = param(n - 1), top = param(n - 2), right = param(n - 3), bottom = param(n - 4);
    if (emfType == 44) // round rectangle: corner width and height first
        out_.record(emfType, {word(left), word(top), word(right), word(bottom), word(param(1)),
                              word(param(0))});
    else if (words == 8) // arc, chord, pie: end point, start point, box
        out_.record(emfType, {word(left), word(top), word(right), word(bottom), word(param(3)),
                              word(param(2)), word(param(1)), word(param(0))});
    else
        out_.record(emfType, {word(left), word(top), word(right), word(bottom)});
    return true;
}

bool Converter::pointsRecord(std::uint32_t emfType, std::uint64_t at, std::uint64_t length) {
    if (length < 2)
        return false;
    const std::int16_t count = in_.i16(at);
    if (count < 0 || std::uint64_t(count) * 4 > length - 2)
        return false;
    std::vector<std::uint8_t> body;
    body.reserve(20 + std::size_t(count) * 4);
    for (int i = 0; i < 4; ++i)
        putWord(body, 0); // bounds
    putWord(body, word(count));
    const auto points = in_.slice(at + 2, std::uint64_t(count) * 4);
    body.insert(body.end(), points.begin(), points.end());
    out_.recordBytes(emfType, body);
    return true;
}

bool Converter::polyPolygon(std::uint64_t at, std::uint64_t length) {
    if (length < 2)
        return false;
    const std::uint16_t polys = in_.u16(at);
    if (std::uint64_t(polys) * 2 > length - 2)
        return false;
    std::uint64_t total = 0;
    for (std::uint16_t i = 0; i < polys; ++i)
        total += in_.u16(at + 2 + 2 * i);
    const std::uint64_t pointsAt = 2 + std::uint64_t(polys) * 2;
    if (total * 4 > length - pointsAt)
        return false;
    std::vector<std::uint8_t> body;
    for (int i = 0; i < 4; ++i)
        putWord(body, 0);
    putWord(body, polys);
    putWord(body, static_cast<std::uint32_t>(total));
    for (std::uint16_t i = 0; i < polys; ++i)
        putWord(body, in_.u16(at + 2 + 2 * i));
    const auto points = in_.slice(at + pointsAt, total * 4);
    body.insert(body.end(), points.begin(), points.end());
    out_.recordBytes(91, body); // EMR_POLYPOLYGON16
    return true;
}

bool Converter::textOut(std::uint64_t at, std::uint64_t length, bool extended) {
    std::int16_t x = 0, y = 0, count = 0;
    std::uint16_t options = 0;
    std::uint64_t stringAt = 0;
    if (extended) {
        if (length < 8)
            return false;
        y = in_.i16(at);
        x = in_.i16(at + 2);
        count = in_.i16(at + 4);
        options = in_.u16(at + 6);
        stringAt = 8 + ((options & 0x6) ? 8 : 0);
    } else {
        if (length < 2)
            return false;
        count = in_.i16(at);
        stringAt = 2;
    }
    if (count < 0 || stringAt > length || std::uint64_t(count) > length - stringAt)
        return false;
    if (!extended) {
        const std::uint64_t after = stringAt + ((std::uint64_t(count) + 1) & ~std::uint64_t{1});
        if (after + 4 > length)
            return false;
        y = in_.i16(at + after);
        x = in_.i16(at + after + 2);
    }
    // EMR_EXTTEXTOUTA: bounds, graphics mode, scales, then the text record and the string.
    std::vector<std::uint8_t> body;
    for (int i = 0; i < 4; ++i)
        putWord(body, 0);
    putWord(body, 1);
    putWord(body, 0);
    putWord(body, 0);
    putWord(body, word(x));
    putWord(body, word(y));
    putWord(body, word(count));
    putWord(body, 76); // string offset from the record start
    putWord(body, options);
    for (int i = 0; i < 4; ++i)
        putWord(body, 0);
    putWord(body, 0); // no spacing array
    const auto text = in_.slice(at + stringAt, std::uint64_t(count));
    body.insert(body.end(), text.begin(), text.end());
    out_.recordBytes(83, body);
    return true;
}

bool Converter::font(std::uint64_t at, std::uint64_t length) {
    const auto slot = slots_.take();
    if (!slot)
        return false;
    if (length < 18)
        return false;
    std::vector<std::uint8_t> body;
    putWord(body, *slot + 1);
    for (int i = 0; i < 5; ++i)
        putWord(body, word(in_.i16(at + 2 * i)));
    const auto flags = in_.slice(at + 10, 8);
    body.insert(body.end(), flags.begin(), flags.end());
    // The ANSI face name becomes UTF-16.
    for (std::uint64_t i = 0; i < 32; ++i) {
        const std::uint8_t c = 18 + i < length ? in_.slice(at + 18 + i, 1)[0] : 0;
        body.push_back(c);
        body.push_back(0);
    }
    body.back() = 0;
    body[body.size() - 2] = 0;
    out_.recordBytes(82, body);
    return true;
}

bool Converter::dib(std::uint16_t function, std::uint64_t at, std::uint64_t length) {
    // Parameters after the raster operation: source h, w, y, x (stretched forms), destination
    // h, w, y, x; DIB bit blit gives the source position and one size. The blits without a
    // bitmap have a reserved word after the operation and draw with the brush.
    int xs = 0, ys = 0, ws = 0, hs = 0, xd = 0, yd = 0, wd = 0, hd = 0;
    std::uint64_t dibAt = 0;
    auto p = [&](int i) { return int(in_.i16(at + 4 + 2 * i)); };
    if (function != 0x0F43 && brushBlit(function == 0x0B41, at, length))
        return true;
    if (function == 0x0F43) { // META_STRETCHDIB: usage word first
        if (length < 24)
            return false;
        hs = in_.i16(at + 6), ws = in_.i16(at + 8), ys = in_.i16(at + 10), xs = in_.i16(at + 12);
        hd = in_.i16(at + 14), wd = in_.i16(at + 16), yd = in_.i16(at + 18), xd = in_.i16(at + 20);
        dibAt = 22;
    } else if (function == 0x0B41) { // META_DIBSTRETCHBLT
        if (length < 20)
            return false;
        hs = p(0), ws = p(1), ys = p(2), xs = p(3), hd = p(4), wd = p(5), yd = p(6), xd = p(7);
        dibAt = 20;
    } else { // META_DIBBITBLT
        if (length < 16)
            return false;
        ys = p(0), xs = p(1), hd = p(2), wd = p(3), yd = p(4), xd = p(5);
        hs = hd, ws = wd;
        dibAt = 16;
    }
    const auto dib = packedDib(at + dibAt, length - dibAt);
    if (!dib)
        return false;
    // EMR_STRETCHDIBITS with the BITMAPINFO and bits after its 80 fixed bytes.
    std::vector<std::uint8_t> body;
    for (int i = 0; i < 4; ++i)
        putWord(body, 0);
    for (int v : {xd, yd, xs, ys, ws, hs})
        putWord(body, word(v));
    putDibFields(body, 80, &*dib);
    putWord(body, 0);
    putWord(body, in_.u32(at));
    putWord(body, word(wd));
    putWord(body, word(hd));
    appendDib(body, *dib);
    out_.recordBytes(kEmrStretchDibits, body);
    return true;
}

bool Converter::convert(std::uint16_t function, std::uint64_t at, std::uint64_t length) {
    auto one = [&](std::uint32_t emfType, bool wide32) {
        if (length < (wide32 ? 4u : 2u))
            return false;
        out_.record(emfType, {wide32 ? in_.u32(at) : std::uint32_t(in_.u16(at))});
        return true;
    };
    auto pair = [&](std::uint32_t emfType) { // y, x in the WMF record
        if (length < 4)
            return false;
        out_.record(emfType, {word(in_.i16(at + 2)), word(in_.i16(at))});
        return true;
    };
    switch (function) {
    case 0x0201:
        return one(25, true); // SETBKCOLOR
    case 0x0209:
        return one(24, true); // SETTEXTCOLOR
    case 0x0102:
        return one(18, false); // SETBKMODE
    case 0x0103:
        return one(17, false); // SETMAPMODE
    case 0x0104:
        return one(20, false); // SETROP2
    case 0x0106:
        return one(19, false); // SETPOLYFILLMODE
    case 0x012E:
        return one(22, false); // SETTEXTALIGN
    case 0x0107:
        return one(21, false); // SETSTRETCHBLTMODE
    case 0x020B:
        return pair(10); // SETWINDOWORG
    case 0x020C:
        return pair(9); // SETWINDOWEXT
    case 0x020D:
        return pair(12); // SETVIEWPORTORG
    case 0x020E:
        return pair(11); // SETVIEWPORTEXT
    case 0x0214:
        return pair(27); // MOVETO
    case 0x041F:         // SETPIXEL: colour, y, x
        if (length < 8)
            return false;
        out_.record(15, {word(in_.i16(at + 6)), word(in_.i16(at + 4)), in_.u32(at)});
        return true;
    case 0x0213:
        return pair(54); // LINETO
    case 0x001E:
        out_.record(33, {});
        return true;
    case 0x0127:
        if (length < 2)
            return false;
        out_.record(34, {word(in_.i16(at))});
        return true;
    case 0x012D:
        return selectObject(at, length);
    case 0x01F0:
        return deleteObject(at, length);
    case 0x02FA: { // CREATEPENINDIRECT
        const auto slot = slots_.take();
        if (!slot || length < 10)
            return false;
        out_.record(38, {*slot + 1, in_.u16(at), word(in_.i16(at + 2)), word(in_.i16(at + 4)),
                         in_.u32(at + 6)});
        return true;
    }
    case 0x02FC: { // CREATEBRUSHINDIRECT
        const auto slot = slots_.take(ObjectKind::Brush);
        if (!slot || length < 8)
            return false;
        out_.record(39, {*slot + 1, in_.u16(at), in_.u32(at + 2), in_.u16(at + 6)});
        return true;
    }
    case 0x0142:
        return dibPatternBrush(at, length);
    case 0x01F9:
        return patternBrush(at, length);
    case 0x00F7: // CREATEPALETTE takes a slot that nothing draws with
        slots_.take();
        return false;
    case 0x06FF:
        return createRegion(at, length);
    case 0x0228: // FILLREGION: region, brush
        return length >= 4 && fillRegion(in_.u16(at), std::uint32_t(in_.u16(at + 2)) + 1);
    case 0x012B: // PAINTREGION: with the selected brush
        return length >= 2 && fillRegion(in_.u16(at), selectedBrush_);
    case 0x0D33:
        return setDibToDevice(at, length);
    case 0x0922:
    case 0x0B23:
        return blit16(function, at, length);
    case 0x061D:
        return patBlt(at, length);
    case 0x02FB:
        return font(at, length);
    case 0x041B:
        return rectRecord(43, at, length, 4);
    case 0x0418:
        return rectRecord(42, at, length, 4);
    case 0x061C:
        return rectRecord(44, at, length, 6);
    case 0x0817:
        return rectRecord(45, at, length, 8);
    case 0x0830:
        return rectRecord(46, at, length, 8);
    case 0x081A:
        return rectRecord(47, at, length, 8);
    case 0x0416:
        return rectRecord(30, at, length, 4);
    case 0x0415:
        return rectRecord(29, at, length, 4);
    case 0x0324:
        return pointsRecord(86, at, length);
    case 0x0325:
        return pointsRecord(87, at, length);
    case 0x0538:
        return polyPolygon(at, length);
    case 0x0521:
        return textOut(at, length, false);
    case 0x0A32:
        return textOut(at, length, true);
    case 0x0F43:
    case 0x0B41:
    case 0x0940:
        return dib(function, at, length);
    default:
        return false;
    }
}

void writeHeader(std::vector<std::uint8_t>& emf, int frameWidth, int frameHeight,
                 std::uint32_t records, std::uint32_t handles) {
    // Frame in 0.01 mm from the picture size in device pixels.
    const auto himetric = [](int pixels) { return int(std::int64_t(pixels) * 2540 / 96); };
    std::vector<std::uint8_t> header(88, 0);
    auto put = [&](std::size_t at, std::uint32_t v) { std::memcpy(header.data() + at, &v, 4); };
    put(0, 1);
    put(4, 88);
    put(16, word(frameWidth - 1));
    put(20, word(frameHeight - 1));
    put(32, word(himetric(frameWidth) - 1));
    put(36, word(himetric(frameHeight) - 1));
    put(40, 0x464D4520u);
    put(44, 0x10000);
    put(48, static_cast<std::uint32_t>(emf.size() + 88));
    put(52, records + 1);
    put(56, handles);
    put(72, kDevicePixels);
    put(76, kDevicePixels);
    put(80, kDeviceMm);
    put(84, kDeviceMm);
    emf.insert(emf.begin(), header.begin(), header.end());
}

// The first window extent of the records, for a plain WMF without a picture size.
std::optional<std::pair<int, int>> firstWindowExtent(const Reader& in, std::uint64_t start) {
    for (std::uint64_t at = start; in.has(at, 6);) {
        const std::uint64_t size = std::uint64_t(in.u32(at)) * 2;
        if (size < 6 || !in.has(at, size))
            return std::nullopt;
        if (in.u16(at + 4) == 0x020C && size >= 10)
            return std::pair{int(in.i16(at + 8)), int(in.i16(at + 6))};
        at += size;
    }
    return std::nullopt;
}

} // namespace

std::uint64_t wmfObjectSlotsExamined() {
    return g_slotsExamined.load(std::memory_order_relaxed);
}

WmfConversion convertWmfToEmf(std::span<const std::uint8_t> wmf, const WmfPicture* picture) {
    WmfConversion result;
    if (wmf.size() > kMaxWmfBytes)
        return result;
    const Reader in(wmf);
    const auto box = readPlaceableBox(wmf);
    const std::uint64_t start = box ? kPlaceableHeaderSize : 0;
    if (!in.has(start, kWmfHeaderSize))
        return result;
    const std::uint16_t type = in.u16(start);
    const std::uint16_t headerWords = in.u16(start + 2);
    if ((type != 1 && type != 2) || headerWords != 9)
        return result;
    const std::uint16_t objects = in.u16(start + 10);
    const std::uint64_t first = start + kWmfHeaderSize;

    // The picture: its logical box and its size in device pixels (96 per inch).
    int left = 0, top = 0, width = 0, height = 0, pixelsW = 0, pixelsH = 0;
    if (box) {
        if (box->empty() || box->unitsPerInch == 0)
            return result;
        left = box->left, top = box->top;
        width = box->right - box->left, height = box->bottom - box->top;
        pixelsW = int(std::int64_t(width) * 96 / box->unitsPerInch);
        pixelsH = int(std::int64_t(height) * 96 / box->unitsPerInch);
    } else {
        const auto extent = firstWindowExtent(in, first);
        if (!extent || extent->first == 0 || extent->second == 0)
            return result;
        width = std::abs(extent->first), height = std::abs(extent->second);
        if (picture && picture->widthHimetric > 0 && picture->heightHimetric > 0) {
            pixelsW = int(std::int64_t(picture->widthHimetric) * 96 / 2540);
            pixelsH = int(std::int64_t(picture->heightHimetric) * 96 / 2540);
        } else {
            pixelsW = width, pixelsH = height;
        }
    }
    // Output sizes are bounded before anything is drawn from them.
    if (pixelsW <= 0 || pixelsH <= 0 || pixelsW > kDevicePixels || pixelsH > kDevicePixels)
        return result;

    Converter converter(in, objects);
    EmfWriter& out = converter.out();
    out.record(17, {8}); // MM_ANISOTROPIC: the window maps onto the picture
    out.record(10, {word(left), word(top)});
    out.record(9, {word(width), word(height)});
    out.record(12, {0, 0});
    out.record(11, {word(pixelsW), word(pixelsH)});
    bool ended = false;
    for (std::uint64_t at = first; in.has(at, 6);) {
        const std::uint64_t size = std::uint64_t(in.u32(at)) * 2;
        if (size < 6 || !in.has(at, size))
            return {};
        const std::uint16_t function = in.u16(at + 4);
        if (function == 0) {
            ended = true;
            break;
        }
        // The mapping of the picture stays anisotropic, as the conversion of a sized WMF does.
        if (function != 0x0103 && !converter.convert(function, at + 6, size - 6))
            ++result.skipped;
        at += size;
    }
    if (!ended && out.records() <= 5)
        return {};
    out.record(14, {0, 0, 20});
    result.emf = std::move(out.bytes());
    writeHeader(result.emf, pixelsW, pixelsH, out.records(),
                static_cast<std::uint32_t>(std::min<std::size_t>(objects, 65534)) + 1);
    return result;
}

} // namespace kfm::metafile
