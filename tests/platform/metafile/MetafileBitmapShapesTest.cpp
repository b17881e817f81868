// Records that draw pictures, generated over a table of the shapes that drive the player's
// drawing of a picture: destinations of 0, 1 and 67 logical units either way round and of the
// largest extents a record holds, on a device mapping flipped on either axis, played at every
// target size from 1 to 64 pixels, where one unit is always under a device pixel and 67 units are
// at the smallest sizes; sources inside, across and outside the picture; pictures of every depth
// and compression. Each record draws inside its destination, all of the part its picture covers,
// or nothing, and never reads outside its picture. The Windows metafile records that carry
// pictures, converted to those records, do the same.

#include "metafile/EmfPlayer.h"
#include "metafile/WmfToEmf.h"

#include "EmfFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A namespace of its own: the test files build in batches, which share unnamed namespaces.
namespace emf_bitmap_shapes {

using kfm::metafile::EmfPlayResult;
using kfm::metafile::EmfPlayStatus;
using kfm::metafile::playEmf;
using kfm::test::DibFixture;
using kfm::test::EmfBuilder;
using kfm::test::WmfBuilder;

constexpr QRgb kBackground = qRgb(0x5A, 0x96, 0xA5);
constexpr int kFrame = 256; // the picture's side in logical units
// The sides of the square targets: all from 1 to the largest, and a spread of them.
constexpr int kLargestSide = 64;
std::vector<int> everySide() {
    std::vector<int> sides;
    for (int side = 1; side <= kLargestSide; ++side)
        sides.push_back(side);
    return sides;
}
const std::vector<int> kSpreadOfSides = {1, 2, 3, 4, 6, 9, 13, 19, 28, 41, 53, 64};
constexpr int kDestX = 100, kDestY = 90;

enum class Kind { BitBlt, StretchBlt, StretchDibits, SetDibitsToDevice, AlphaBlend, PatternBrush };

const struct {
    const char* name;
    Kind kind;
} kKinds[] = {{"BitBlt", Kind::BitBlt},
              {"StretchBlt", Kind::StretchBlt},
              {"StretchDIBits", Kind::StretchDibits},
              {"SetDIBitsToDevice", Kind::SetDibitsToDevice},
              {"AlphaBlend", Kind::AlphaBlend},
              {"pattern brush", Kind::PatternBrush}};

// A rectangle as records state it: a corner and signed extents.
struct Extents {
    int x, y, width, height;
};

// The device mapping: the logical axes flipped within the frame or not.
struct Flip {
    bool x, y;
};

const Flip kFlips[] = {{false, false}, {true, false}, {false, true}, {true, true}};

// The extents a destination takes on an axis.
const int kExtents[] = {0, 1, -1, 67, -67, INT32_MAX, INT32_MIN};

// The pictures, all of whose pixels differ from the background: 10 x 4 pixels as the records
// that crashed the player had them, at every depth and compression the DIB reader takes.
std::vector<std::uint8_t> rowsOf(int width, int height, int bitCount, int (*pixel)(int, int)) {
    const std::size_t stride = std::size_t((width * bitCount + 31) / 32 * 4);
    std::vector<std::uint8_t> bits(stride * std::size_t(height), 0);
    for (int y = 0; y < height; ++y) // stored from the bottom
        for (int x = 0; x < width; ++x) {
            const auto value = std::uint32_t(pixel(x, height - 1 - y));
            std::uint8_t* row = bits.data() + stride * std::size_t(y);
            const std::size_t bit = std::size_t(x) * bitCount;
            if (bitCount < 8)
                row[bit / 8] |= std::uint8_t(value << (8 - bitCount - bit % 8));
            else
                for (int b = 0; b < bitCount / 8; ++b)
                    row[bit / 8 + b] = std::uint8_t(value >> (8 * b));
        }
    return bits;
}

int indexPattern(int x, int y) {
    return (x + 3 * y) % 2;
}
int sixteenBits(int x, int y) {
    return 0xF800 >> (x % 3 * 5) | (y << 5); // 5-6-5 bit fields
}
int trueColour(int x, int y) {
    return 0xFF000000 | (x * 25) << 16 | (y * 60) << 8 | 0x20;
}

// Runs of two colours, a row at a time from the bottom; 4-bit runs alternate their nibbles.
std::vector<std::uint8_t> runsOf(int width, int height) {
    std::vector<std::uint8_t> bits;
    for (int y = 0; y < height; ++y)
        bits.insert(bits.end(), {std::uint8_t(width), std::uint8_t(y % 2 ? 0x12 : 0x21), 0, 0});
    bits.insert(bits.end(), {0, 1});
    return bits;
}

const std::vector<std::uint32_t> kTwoColours = {0xE02020, 0x2020E0};
const std::vector<std::uint32_t> kThreeColours = {0xE02020, 0x2020E0, 0x20C020};

struct PictureCase {
    const char* name;
    DibFixture dib;
};

std::vector<PictureCase> pictures() {
    const int w = 10, h = 4;
    return {
        {"1 bit", DibFixture::of(w, h, 1, 0, kTwoColours, rowsOf(w, h, 1, indexPattern))},
        {"4 bits", DibFixture::of(w, h, 4, 0, kTwoColours, rowsOf(w, h, 4, indexPattern))},
        {"8 bits", DibFixture::of(w, h, 8, 0, kTwoColours, rowsOf(w, h, 8, indexPattern))},
        {"8 bits from the top",
         DibFixture::of(w, -h, 8, 0, kTwoColours, rowsOf(w, h, 8, indexPattern))},
        {"16 bits", DibFixture::of(w, h, 16, 0, {}, rowsOf(w, h, 16, sixteenBits))},
        // The colour table's place holds the three masks.
        {"16 bits in fields",
         DibFixture::of(w, h, 16, 3, {0xF800, 0x07E0, 0x001F}, rowsOf(w, h, 16, sixteenBits))},
        {"24 bits", DibFixture::of(w, h, 24, 0, {}, rowsOf(w, h, 24, trueColour))},
        {"32 bits", DibFixture::of(w, h, 32, 0, {}, rowsOf(w, h, 32, trueColour))},
        {"8-bit runs", DibFixture::of(w, h, 8, 1, kThreeColours, runsOf(w, h))},
        {"4-bit runs", DibFixture::of(w, h, 4, 2, kThreeColours, runsOf(w, h))},
    };
}

const DibFixture& onePixelPerBit() {
    static const DibFixture dib = pictures()[0].dib;
    return dib;
}

int clampedSum(int a, int b) {
    return int(std::clamp<std::int64_t>(std::int64_t{a} + b, INT32_MIN, INT32_MAX));
}

// The record drawing the source's part of the picture onto the destination. The source of
// StretchDIBits and SetDIBitsToDevice counts from the picture's lower-left corner; BitBlt and
// SetDIBitsToDevice take the destination's size; the pattern brush fills the destination.
std::vector<std::uint8_t> metafileOf(Kind kind, Flip flip, const Extents& d, const Extents& s,
                                     const DibFixture& dib) {
    EmfBuilder emf(kFrame, kFrame);
    const auto side = [](bool flipped) { return std::uint32_t(flipped ? -kFrame : kFrame); };
    emf.words(17, {8});                                          // EMR_SETMAPMODE, MM_ANISOTROPIC
    emf.words(9, {kFrame, kFrame});                              // EMR_SETWINDOWEXTEX
    emf.words(11, {side(flip.x), side(flip.y)});                 // EMR_SETVIEWPORTEXTEX
    emf.words(12, {flip.x ? kFrame : 0u, flip.y ? kFrame : 0u}); // EMR_SETVIEWPORTORGEX
    switch (kind) {
    case Kind::BitBlt:
        emf.bitBlt(d.x, d.y, d.width, d.height, s.x, s.y, dib);
        break;
    case Kind::StretchBlt:
        emf.stretchBlt(d.x, d.y, d.width, d.height, s.x, s.y, s.width, s.height, dib);
        break;
    case Kind::StretchDibits:
        emf.stretchDibits(d.x, d.y, d.width, d.height, s.x, s.y, s.width, s.height, dib);
        break;
    case Kind::SetDibitsToDevice:
        emf.setDibitsToDevice(d.x, d.y, s.x, s.y, d.width, d.height, 0, 4, dib);
        break;
    case Kind::AlphaBlend: // the picture's alpha bytes count where it has them
        emf.alphaBlend(d.x, d.y, d.width, d.height, s.x, s.y, s.width, s.height, 0x01FF0000u, dib);
        break;
    case Kind::PatternBrush:
        emf.patternBrush(dib).rectangle(d.x, d.y, clampedSum(d.x, d.width),
                                        clampedSum(d.y, d.height));
        break;
    }
    return emf.finish();
}

// A rectangle of the logical plane, edges in either order.
struct Area {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};

Area areaOf(double x0, double y0, double x1, double y1) {
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// The part of the destination that the whole picture, drawn from its top-left corner, covers:
// all of it for the stretching records and the brush; BitBlt draws the picture at its own size
// from the destination's corner, and SetDIBitsToDevice's rows count from the bottom.
Area coveredPart(Kind kind, const Extents& d, int pictureWidth, int pictureHeight) {
    const double x = d.x, y = d.y, w = d.width, h = d.height;
    switch (kind) {
    case Kind::BitBlt:
        if (w <= 0 || h <= 0)
            return {};
        return areaOf(x, y, x + std::min<double>(w, pictureWidth),
                      y + std::min<double>(h, pictureHeight));
    case Kind::SetDibitsToDevice:
        if (w <= 0 || h <= 0)
            return {};
        return areaOf(x, y + std::max(0.0, h - pictureHeight),
                      x + std::min<double>(w, pictureWidth), y + h);
    default:
        return areaOf(x, y, x + w, y + h);
    }
}

// The device pixels of a logical area on a target of side pixels.
Area onDevice(const Area& logical, Flip flip, int side) {
    const double scale = double(side) / kFrame;
    const auto x = [&](double at) { return (flip.x ? kFrame - at : at) * scale; };
    const auto y = [&](double at) { return (flip.y ? kFrame - at : at) * scale; };
    return areaOf(x(logical.left), y(logical.top), x(logical.right), y(logical.bottom));
}

// The whole pixels from the first to the last of a line of count that satisfy first <= x and
// x <= last for the bounds given (empty when first > last).
struct Pixels {
    int first, last;
};

Pixels pixelsBetween(double low, double high, int count) {
    return {int(std::clamp(std::ceil(low), 0.0, double(count))),
            int(std::clamp(std::floor(high), -1.0, double(count - 1)))};
}

// What a play did wrong: pixels drawn that do not touch the destination (rows are compared with
// the background on either side of the columns that touch it), pixels of the part that must be
// covered, a whole pixel in from its edges, left as they were (its corners and centre), records
// not played.
std::string faultsOf(const QImage& image, const EmfPlayResult& result, const Area& destination,
                     const Area& covered) {
    std::string faults;
    if (result.status != EmfPlayStatus::Ok || result.malformed != 0 || result.skipped != 0)
        faults += "a record did not play; ";
    const int width = image.width(), height = image.height();
    static const std::vector<QRgb> background(kLargestSide, kBackground);
    const auto same = [&](const QRgb* row, int from, int to) { // pixels [from, to)
        return to <= from || std::memcmp(row + from, background.data(),
                                         std::size_t(to - from) * sizeof(QRgb)) == 0;
    };
    const Pixels columns = pixelsBetween(destination.left - 1, destination.right, width);
    const Pixels rows = pixelsBetween(destination.top - 1, destination.bottom, height);
    int rowsDrawnOutside = 0;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const bool touches = y >= rows.first && y <= rows.last && columns.first <= columns.last;
        rowsDrawnOutside +=
            touches ? !same(row, 0, columns.first) || !same(row, columns.last + 1, width)
                    : !same(row, 0, width);
    }
    if (rowsDrawnOutside)
        faults += std::to_string(rowsDrawnOutside) + " rows drawn outside; ";
    const Pixels inX = pixelsBetween(covered.left + 1, covered.right - 2, width);
    const Pixels inY = pixelsBetween(covered.top + 1, covered.bottom - 2, height);
    if (inX.first <= inX.last && inY.first <= inY.last) {
        const QPoint samples[] = {{inX.first, inY.first},
                                  {inX.last, inY.first},
                                  {inX.first, inY.last},
                                  {inX.last, inY.last},
                                  {(inX.first + inX.last) / 2, (inY.first + inY.last) / 2}};
        for (const QPoint at : samples)
            if (image.pixel(at) == kBackground) {
                faults += "(" + std::to_string(at.x()) + ", " + std::to_string(at.y()) +
                          ") not drawn inside; ";
                break;
            }
    }
    return faults;
}

// A square target and the painter that plays onto it, kept over the plays: the player leaves
// the painter's state as it found it.
struct Target {
    explicit Target(int side) : image(side, side, QImage::Format_RGB32), painter(&image) {}
    QImage image;
    QPainter painter;
};

class EmfBitmapShapes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kfm::test::ensureGuiApplication();
        for (int side = 1; side <= kLargestSide; ++side)
            targets_.push_back(std::make_unique<Target>(side));
    }
    static void TearDownTestSuite() { targets_.clear(); }

    // Plays the metafile at the target sizes and collects what each play did wrong.
    static void playAtSizes(const std::vector<int>& sides, const std::vector<std::uint8_t>& emf,
                            Flip flip, const Area& destination, const Area& covered,
                            const std::string& name, std::vector<std::string>& faults) {
        for (const int side : sides) {
            Target& target = *targets_[std::size_t(side - 1)];
            target.painter.fillRect(target.image.rect(), kBackground);
            const EmfPlayResult result = playEmf(emf, target.painter, QRectF(target.image.rect()));
            const std::string fault =
                faultsOf(target.image, result, onDevice(destination, flip, side),
                         onDevice(covered, flip, side));
            if (!fault.empty())
                faults.push_back(name + " at " + std::to_string(side) + ": " + fault);
        }
    }

    static void expectNoFaults(const std::vector<std::string>& faults) {
        std::string first;
        for (std::size_t i = 0; i < std::min<std::size_t>(faults.size(), 8); ++i)
            first += "\n  " + faults[i];
        EXPECT_TRUE(faults.empty()) << faults.size() << " plays went wrong, first:" << first;
    }

private:
    static std::vector<std::unique_ptr<Target>> targets_;
};

std::vector<std::unique_ptr<Target>> EmfBitmapShapes::targets_;

std::string flipName(Flip flip) {
    return std::string(flip.x ? "x flipped" : "x") + ", " + (flip.y ? "y flipped" : "y");
}

// Every record kind draws the whole 1-bit picture onto destinations of every pair of extents,
// mirrored or not, on a device flipped on either axis or both.
TEST_F(EmfBitmapShapes, EveryDestinationDrawsInsideItselfAtEveryTargetSize) {
    std::vector<std::string> faults;
    const Extents wholePicture{0, 0, 10, 4};
    for (const auto& k : kKinds)
        for (const Flip flip : kFlips)
            for (const int width : kExtents)
                for (const int height : kExtents) {
                    const Extents dest{kDestX, kDestY, width, height};
                    const std::vector<std::uint8_t> emf =
                        metafileOf(k.kind, flip, dest, wholePicture, onePixelPerBit());
                    const std::string name = std::string(k.name) + " onto " +
                                             std::to_string(width) + " x " +
                                             std::to_string(height) + ", " + flipName(flip);
                    playAtSizes(everySide(), emf, flip, coveredPart(Kind::StretchBlt, dest, 0, 0),
                                coveredPart(k.kind, dest, 10, 4), name, faults);
                }
    expectNoFaults(faults);
}

// Sources inside, across and outside the picture, mirrored and of the largest extents, from
// pictures of every depth and compression, onto destinations mirrored on either axis, under a
// device pixel and of the largest extents, on a device flipped on both axes or neither. Only the
// whole picture, either way round, must cover its destination; the pattern brush has no source.
// The depth and the source change what is decoded, not where it lands: a spread of the target
// sizes serves.
TEST_F(EmfBitmapShapes, EverySourceOfEveryPictureDrawsInsideItsDestination) {
    const struct {
        const char* name;
        Extents source;
        bool whole;
    } sources[] = {{"the whole picture", {0, 0, 10, 4}, true},
                   {"the whole picture mirrored", {10, 4, -10, -4}, true},
                   {"a source across its edges", {-3, -2, 16, 7}, false},
                   {"a source outside it", {20, 10, 5, 5}, false},
                   {"the largest source", {-5, -5, INT32_MAX, INT32_MAX}, false},
                   {"the largest source mirrored", {5, 2, INT32_MIN, INT32_MIN}, false}};
    const Extents destinations[] = {
        {kDestX, kDestY, 67, -67}, {kDestX, kDestY, -1, 1}, {kDestX, kDestY, INT32_MAX, INT32_MIN}};
    const Flip flips[] = {{false, false}, {true, true}};
    std::vector<std::string> faults;
    for (const PictureCase& picture : pictures())
        for (const auto& k : kKinds)
            for (const auto& s : sources) {
                if (k.kind == Kind::PatternBrush && !s.whole)
                    continue;
                for (const Extents& dest : destinations)
                    for (const Flip flip : flips) {
                        const std::string name =
                            std::string(k.name) + " of " + s.name + " of " + picture.name +
                            " onto " + std::to_string(dest.width) + " x " +
                            std::to_string(dest.height) + ", " + flipName(flip);
                        playAtSizes(
                            kSpreadOfSides, metafileOf(k.kind, flip, dest, s.source, picture.dib),
                            flip, coveredPart(Kind::StretchBlt, dest, 0, 0),
                            s.whole ? coveredPart(k.kind, dest, 10, 4) : Area(), name, faults);
                    }
            }
    expectNoFaults(faults);
}

// The Windows metafile records that draw pictures.
enum class WmfKind { StretchDib, DibStretchBlt, DibBitBlt, SetDibToDevice, StretchBlt, Brush };

const struct {
    const char* name;
    WmfKind kind;
    Kind drawsAs; // the enhanced record whose covering it shares
} kWmfKinds[] = {{"STRETCHDIB", WmfKind::StretchDib, Kind::StretchDibits},
                 {"DIBSTRETCHBLT", WmfKind::DibStretchBlt, Kind::StretchBlt},
                 {"DIBBITBLT", WmfKind::DibBitBlt, Kind::BitBlt},
                 {"SETDIBTODEV", WmfKind::SetDibToDevice, Kind::SetDibitsToDevice},
                 {"STRETCHBLT of a device bitmap", WmfKind::StretchBlt, Kind::StretchBlt},
                 {"DIBCREATEPATTERNBRUSH", WmfKind::Brush, Kind::PatternBrush}};

// The extents a destination takes on an axis of a Windows metafile, 16 bits.
const int kWmfExtents[] = {0, 1, -1, 67, -67, INT16_MAX, INT16_MIN};

std::vector<std::uint16_t> wordsOf(std::vector<std::uint16_t> words,
                                   const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        words.push_back(std::uint16_t(bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0)));
    return words;
}

std::vector<std::uint8_t> packed(const DibFixture& dib) {
    std::vector<std::uint8_t> bytes = dib.info;
    bytes.insert(bytes.end(), dib.bits.begin(), dib.bits.end());
    return bytes;
}

// The 1-bit picture as a device-dependent bitmap: its header (type, width, height, bytes a row,
// planes and bits a pixel) and its rows, top first, two bytes each.
std::vector<std::uint8_t> deviceBitmap() {
    std::vector<std::uint8_t> bytes = {0, 0, 10, 0, 4, 0, 2, 0, 1, 1};
    for (int y = 0; y < 4; ++y)
        bytes.insert(bytes.end(), {std::uint8_t(y % 2 ? 0xA5 : 0x5A), 0xC0});
    return bytes;
}

// The record drawing the whole picture onto the destination, after a window that flips the
// axes asked within the picture. Parameters come in the reverse order of the calls' arguments.
std::vector<std::uint8_t> windowsMetafileOf(WmfKind kind, Flip flip, const Extents& d) {
    const auto u = [](int v) { return std::uint16_t(v); };
    const int side = kFrame;
    WmfBuilder wmf(flip.x ? -side : side, flip.y ? -side : side);
    wmf.words(0x020B, {u(flip.y ? side : 0), u(flip.x ? side : 0)}); // SETWINDOWORG
    const DibFixture& dib = onePixelPerBit();
    const std::uint16_t srccopy[] = {0x0020, 0x00CC};
    const std::vector<std::uint16_t> destination = {u(d.height), u(d.width), u(d.y), u(d.x)};
    const auto with = [&](std::vector<std::uint16_t> head) {
        head.insert(head.end(), destination.begin(), destination.end());
        return head;
    };
    switch (kind) {
    case WmfKind::StretchDib:
        wmf.words(0x0F43, wordsOf(with({srccopy[0], srccopy[1], 0, 4, 10, 0, 0}), packed(dib)));
        break;
    case WmfKind::DibStretchBlt:
        wmf.words(0x0B41, wordsOf(with({srccopy[0], srccopy[1], 4, 10, 0, 0}), packed(dib)));
        break;
    case WmfKind::DibBitBlt:
        wmf.words(0x0940,
                  wordsOf({srccopy[0], srccopy[1], 0, 0, u(d.height), u(d.width), u(d.y), u(d.x)},
                          packed(dib)));
        break;
    case WmfKind::SetDibToDevice:
        wmf.words(0x0D33,
                  wordsOf({0, 4, 0, 0, 0, u(d.height), u(d.width), u(d.y), u(d.x)}, packed(dib)));
        break;
    case WmfKind::StretchBlt:
        wmf.words(0x0B23, wordsOf(with({srccopy[0], srccopy[1], 4, 10, 0, 0}), deviceBitmap()));
        break;
    case WmfKind::Brush: // the brush in slot 0 and the null pen in slot 1 fill the rectangle
        wmf.objects(2);
        wmf.words(0x0142, wordsOf({5, 0}, packed(dib))); // DIBCREATEPATTERNBRUSH
        wmf.words(0x012D, {0});                          // SELECTOBJECT
        wmf.words(0x02FA, {5, 0, 0, 0, 0});              // CREATEPENINDIRECT, PS_NULL
        wmf.words(0x012D, {1});
        wmf.words(0x041B, {u(std::clamp(d.y + d.height, INT16_MIN, INT16_MAX)),
                           u(std::clamp(d.x + d.width, INT16_MIN, INT16_MAX)), u(d.y),
                           u(d.x)}); // RECTANGLE
        break;
    }
    return wmf.finish();
}

// Every Windows metafile record that draws a picture, converted, draws it as its enhanced
// counterpart does onto destinations of every pair of extents, on a window flipped on either
// axis or both. The conversion is the Windows metafile's own part: a spread of target sizes
// serves.
TEST_F(EmfBitmapShapes, WindowsMetafileRecordsDrawInsideTheirDestinations) {
    std::vector<std::string> faults;
    for (const auto& k : kWmfKinds)
        for (const Flip flip : kFlips)
            for (const int width : kWmfExtents)
                for (const int height : kWmfExtents) {
                    const Extents dest{kDestX, kDestY, width, height};
                    const std::string name = std::string(k.name) + " onto " +
                                             std::to_string(width) + " x " +
                                             std::to_string(height) + ", " + flipName(flip);
                    const auto converted =
                        kfm::metafile::convertWmfToEmf(windowsMetafileOf(k.kind, flip, dest));
                    if (converted.emf.empty() || converted.skipped != 0) {
                        faults.push_back(name + ": not converted");
                        continue;
                    }
                    playAtSizes(kSpreadOfSides, converted.emf, flip,
                                coveredPart(Kind::StretchBlt, dest, 0, 0),
                                coveredPart(k.drawsAs, dest, 10, 4), name, faults);
                }
    expectNoFaults(faults);
}

} // namespace emf_bitmap_shapes
