/*
 * Runs KPXFineColorConvert on painted 24-bit and 8-bit pictures and checks the results pixel by
 * pixel, often against a brute-force nearest-entry search built on quantiserDistance. It also
 * checks KPXGetPaletteAsImage, KPXRGB2GrayScaleRGB, how colour tables are shared, and
 * PaletteSearch through recolourings. The helpers in the anonymous namespace read and write
 * bottom-up rows of BGR bytes and colour-table entries, and set a single transparency entry under
 * an ImageLock. Images frees each test's handles, and the painters draw pictures that come out the
 * same on every run. The tests pass the converter its arguments in this order: destination,
 * source, mask, wanted colours, mode, fixed leading entries, progress callback and a final flag
 * that is 1 only in the palette-only test.
 */
#include "ColorQuantisation.h"
#include "ImageCreation.h"
#include "ImageTable.h"
#include "PaletteSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <vector>

namespace {

// Defaulted equality lets EXPECT_EQ compare colours directly, and the lexicographic order on (r,
// g, b) lets colours go into a std::set.
struct Colour {
    int r, g, b;
    bool operator==(const Colour&) const = default;
    bool operator<(const Colour& o) const { return std::tie(r, g, b) < std::tie(o.r, o.g, o.b); }
};

// Pixel access with y counted from the top.
std::uint8_t* pixelAt(KpxHandle image, int x, int y) {
    // Rows are stored bottom-up, so y = 0 is the last stored row: for a height of 7, y = 0 reads
    // row 6. A 24-bit pixel takes three bytes and any other depth is addressed one byte per x. For
    // 1-bit masks, callers therefore pass x = 0 and index the row's bytes themselves.
    const int bpp = KPXbpp(image);
    std::uint8_t* row = KPXGetBits(image) + (KPXHeight(image) - 1 - y) * KPXGetScanBytes(image);
    return row + (bpp == 24 ? 3 * x : x);
}

void setRgb(KpxHandle image, int x, int y, Colour c) {
    std::uint8_t* p = pixelAt(image, x, y);
    // Bytes go in blue, green, red order, so the target must be a 24-bit image.
    p[0] = static_cast<std::uint8_t>(c.b);
    p[1] = static_cast<std::uint8_t>(c.g);
    p[2] = static_cast<std::uint8_t>(c.r);
}

Colour entry(KpxHandle image, int index) {
    // Reads the image's own colour table, where RGBQUAD holds blue first and red last.
    const RGBQUAD& q = KPXGetBitmapInfoHeader(image)->bmiColors[index];
    return {q.rgbRed, q.rgbGreen, q.rgbBlue};
}

void setEntry(KpxHandle image, int index, Colour c) {
    RGBQUAD& q = KPXGetBitmapInfoHeader(image)->bmiColors[index];
    // The initialiser follows RGBQUAD's field order: blue, green, red, then a zero reserved byte.
    q = {static_cast<BYTE>(c.b), static_cast<BYTE>(c.g), static_cast<BYTE>(c.r), 0};
}

int indexAt(KpxHandle image, int x, int y) {
    return *pixelAt(image, x, y);
}
Colour mappedColour(KpxHandle image, int x, int y) {
    return entry(image, indexAt(image, x, y));
}

// The write lock is held for the whole update. It replaces whatever transparency list the image
// had with one entry holding the index; later checks read that index back from the entry's blue
// field and expect its mode to be 1.
void setTransparentIndex(KpxHandle image, int index) {
    kpx::ImageLock record(image, kKpxWrite);
    record->transparency.writable()[0] = KpxTransparentEntry{0, 0, index, 0, 1, 0, 0};
    // Setting the count to 1 makes only the entry just written count, even if the image had more
    // before.
    record->transparencyCount = 1;
}

// Returns entry 0 whatever the count is, so callers must check *count before trusting the entry.
KpxTransparentEntry firstTransparency(KpxHandle image, int* count) {
    kpx::ImageLock record(image, kKpxRead);
    *count = record->transparencyCount;
    return record->transparency[0];
}

// Images deleted at the end of a test.
struct Images {
    std::vector<KpxHandle> handles;
    KpxHandle make(int w, int h, int depth) {
        const KpxHandle image = KPXCreateImage(w, h, depth);
        handles.push_back(image);
        return image;
    }
    ~Images() {
        for (const KpxHandle h : handles)
            KPXDeleteImage(h);
    }
};

// A deterministic photo-like picture: smooth gradients, a disc and a bit of noise.
void paintPhoto(KpxHandle image) {
    const int w = KPXWidth(image);
    const int h = KPXHeight(image);
    // The fixed seed makes the noise, and so every picture and expected result, the same on every
    // run.
    std::uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // (seed >> 24) is 0..255; taken modulo 9 and shifted down by 4, it gives noise in
            // -4..4.
            const int noise = static_cast<int>((seed >> 24) % 9) - 4;
            Colour c{x * 255 / w, y * 255 / h, (x + y) * 127 / (w + h) + 64};
            const int dx = x - w / 2;
            const int dy = y - h / 2;
            // The disc's squared radius is w*h/16. For 64 by 48 that is 192, a radius of about
            // 13.9 pixels around (32, 24).
            if (dx * dx + dy * dy < w * h / 16)
                c = {220, 180 - y, 40};
            // The noise goes into blue with the opposite sign, so the three channels do not move
            // together.
            c = {std::clamp(c.r + noise, 0, 255), std::clamp(c.g + noise, 0, 255),
                 std::clamp(c.b - noise, 0, 255)};
            setRgb(image, x, y, c);
        }
}

// A white field with soft-edged, shaded coloured discs: one colour of great weight and many
// light blends at the edges, where a palette cut by weight alone leaves large errors.
void paintDiscs(KpxHandle image) {
    const int w = KPXWidth(image);
    const int h = KPXHeight(image);
    struct Disc {
        double x, y, radius;
        Colour colour;
    } const discs[] = {{0.3, 0.4, 0.22, {220, 30, 40}},
                       {0.62, 0.55, 0.2, {30, 60, 200}},
                       {0.45, 0.7, 0.15, {240, 200, 20}},
                       {0.8, 0.25, 0.12, {20, 150, 60}}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Start from white; each disc then blends its shaded colour over what is there so far.
            double c[3] = {255, 255, 255};
            for (const Disc& d : discs) {
                const double dx = x / double(w) - d.x;
                const double dy = y / double(h) - d.y;
                // The distance is in units of the picture's width and height; multiplying by w / 3
                // makes the coverage rise from 0 at the rim to 1 three pixels inside it. At 1.5
                // pixels inside, the coverage is 0.5.
                const double cover =
                    std::clamp((d.radius - std::sqrt(dx * dx + dy * dy)) * w / 3.0, 0.0, 1.0);
                // The shade runs from 0.75 at the disc's left edge (dx = -radius) to 1.25 at its
                // right edge. The shaded channel is capped at 255 before blending.
                const double shade = 1.0 - 0.25 * std::clamp(-dx / d.radius, -1.0, 1.0);
                const int own[3] = {d.colour.r, d.colour.g, d.colour.b};
                // Mixing by coverage leaves the edge pixels as blends of the disc colour and
                // whatever lies beneath, which makes many rare colours.
                for (int k = 0; k < 3; ++k)
                    c[k] = c[k] * (1 - cover) + std::min(own[k] * shade, 255.0) * cover;
            }
            // Rounding the blend to the nearest integer keeps every channel within 0..255, since
            // every value blended is in that range.
            setRgb(image, x, y,
                   {static_cast<int>(std::lround(c[0])), static_cast<int>(std::lround(c[1])),
                    static_cast<int>(std::lround(c[2]))});
        }
}

// The mean squared error per channel of a quantised picture.
double meanSquaredError(KpxHandle source, KpxHandle quantised) {
    const int w = KPXWidth(source);
    const int h = KPXHeight(source);
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = pixelAt(source, x, y);
            const Colour m = mappedColour(quantised, x, y);
            // The source must be 24-bit: p[2] is red and p[0] is blue, compared with the
            // colour-table entry of the quantised pixel's index.
            sum += (p[2] - m.r) * (p[2] - m.r) + (p[1] - m.g) * (p[1] - m.g) +
                   (p[0] - m.b) * (p[0] - m.b);
        }
    // The sum is divided by three values per pixel, so the result is an average per channel, not
    // per pixel.
    return sum / (3.0 * w * h);
}

// Five distinct colours, including black-ish, pure primaries, mid grey and white, for pictures
// with fewer colours than wanted.
const Colour kFew[5] = {{10, 20, 30}, {250, 0, 0}, {0, 250, 0}, {128, 128, 128}, {255, 255, 255}};

// Colour (x*3 + y) % 5 steps by three along a row and by one down a column, so every picture of
// the sizes used here holds all five colours.
void paintFew(KpxHandle image) {
    for (int y = 0; y < KPXHeight(image); ++y)
        for (int x = 0; x < KPXWidth(image); ++x)
            setRgb(image, x, y, kFew[(x * 3 + y) % 5]);
}

} // namespace

// With only five picture colours and 256 wanted, each of the four modes must map every pixel to
// its exact colour through five distinct indices and add no transparency entry.
TEST(FineColorConvert, FewerColoursThanWantedAreKeptExactlyInEveryMode) {
    for (const int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        Images images;
        const KpxHandle src = images.make(13, 7, 24);
        const KpxHandle dst = images.make(13, 7, 8);
        paintFew(src);
        // A mask of 0, no fixed entries and no progress callback give a plain conversion; 1 means
        // success.
        ASSERT_EQ(KPXFineColorConvert(dst, src, 0, 256, mode, 0, nullptr, 0), 1);
        std::set<int> used;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x) {
                EXPECT_EQ(mappedColour(dst, x, y), kFew[(x * 3 + y) % 5]);
                used.insert(indexAt(dst, x, y));
            }
        // Five used indices means no colour was split over two entries and no two colours were
        // merged into one.
        EXPECT_EQ(used.size(), 5u);
        int count = 0;
        // Only the count matters here; the returned entry is ignored because no transparency is
        // expected.
        firstTransparency(dst, &count);
        EXPECT_EQ(count, 0);
    }
}

// Asking for one colour still gives a two-entry palette: the used indices are exactly 0 and 1.
TEST(FineColorConvert, OneColourIsTreatedAsTwo) {
    Images images;
    const KpxHandle src = images.make(10, 10, 24);
    const KpxHandle dst = images.make(10, 10, 8);
    paintFew(src);
    // The picture holds five colours, so the converter must merge them and not keep each one.
    ASSERT_EQ(KPXFineColorConvert(dst, src, 0, 1, 0, 0, nullptr, 0), 1);
    std::set<int> used;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            used.insert(indexAt(dst, x, y));
    EXPECT_EQ(used.size(), 2u);
    EXPECT_LE(*used.rbegin(), 1);
}

// For 16, 64 and 256 colours, the test checks how many indices are used and that the error falls
// each time. With 16 colours at least 12 indices must be used, none above 15, and the error must
// fall below 0.6 of the previous count's error.
TEST(FineColorConvert, ReducesAPhotoToTheWantedCountWithFallingError) {
    double previousError = 1e9;
    for (const int colours : {16, 64, 256}) {
        SCOPED_TRACE(colours);
        Images images;
        const KpxHandle src = images.make(64, 48, 24);
        const KpxHandle dst = images.make(64, 48, 8);
        paintPhoto(src);
        ASSERT_EQ(KPXFineColorConvert(dst, src, 0, colours, 0, 0, nullptr, 0), 1);
        std::set<int> used;
        double error = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                used.insert(indexAt(dst, x, y));
                const std::uint8_t* p = pixelAt(src, x, y);
                const Colour m = mappedColour(dst, x, y);
                error += (p[2] - m.r) * (p[2] - m.r) + (p[1] - m.g) * (p[1] - m.g) +
                         (p[0] - m.b) * (p[0] - m.b);
            }
        error /= 64 * 48 * 3;
        EXPECT_LE(*used.rbegin(), colours - 1);
        // colours * 3 / 4 allows some wanted entries to stay unused, but not most of them.
        EXPECT_GE(static_cast<int>(used.size()), colours * 3 / 4);
        // The first previousError of 1e9 makes the 16-colour case pass this check trivially.
        EXPECT_LT(error, previousError * 0.6);
        previousError = error;
    }
    // The noise alone has a variance of about 7 per channel; 256 colours come near it.
    EXPECT_LT(previousError, 20.0);
}

TEST(FineColorConvert, PlacesEntriesWhereTheErrorIsOnAFlatFieldWithSoftEdges) {
    // A palette cut by pixel count alone spends its entries on the white field and the discs'
    // insides (errors about 5.8 and 3.4 here); refined, the edges get entries too.
    struct Case {
        // The wanted palette size and the highest mean squared error per channel allowed for it.
        int colours;
        double most;
    } const cases[] = {{128, 4.0}, {256, 1.5}};
    // Both thresholds lie below the 5.8 and 3.4 given for a palette cut by pixel count, so only a
    // refined palette passes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colours);
        Images images;
        const KpxHandle src = images.make(200, 150, 24);
        const KpxHandle dst = images.make(200, 150, 8);
        paintDiscs(src);
        ASSERT_EQ(KPXFineColorConvert(dst, src, 0, c.colours, 0, 0, nullptr, 0), 1);
        EXPECT_LT(meanSquaredError(src, dst), c.most);
    }
}

// Checks every pixel against a search of all wanted entries with quantiserDistance. In the fixed
// case, entries 0..7 are set beforehand and entry 3 copies entry 2, so some pixels lie equally
// near both.
TEST(FineColorConvert, EveryPixelTakesItsNearestEntryAndTiesTheLowerIndex) {
    // Fixed entries 2 and 3 have one colour: the pixels nearest to it lie as near to both.
    Images images;
    // One Images outside the loop keeps all four cases' images alive until the test ends.
    struct Case {
        int width, height, colours, fixed;
        void (*paint)(KpxHandle);
    } const cases[] = {{64, 48, 16, 0, paintPhoto},
                       {100, 75, 64, 0, paintDiscs},
                       {100, 75, 256, 0, paintDiscs},
                       {64, 48, 32, 8, paintPhoto}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colours << " colours, " << c.fixed << " fixed");
        const KpxHandle src = images.make(c.width, c.height, 24);
        const KpxHandle dst = images.make(c.width, c.height, 8);
        c.paint(src);
        // The fixed entries are {i*30, 255 - i*30, 128}, except entry 3, which copies entry 2's
        // colour so that the two tie.
        for (int i = 0; i < c.fixed; ++i)
            setEntry(dst, i, i == 3 ? entry(dst, 2) : Colour{i * 30, 255 - i * 30, 128});
        ASSERT_EQ(KPXFineColorConvert(dst, src, 0, c.colours, 0, c.fixed, nullptr, 0), 1);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const std::uint8_t* p = pixelAt(src, x, y);
                int nearest = 0;
                // INT32_MAX is larger than any distance, so entry 0 wins unless a later entry is
                // strictly nearer.
                int best = INT32_MAX;
                for (int i = 0; i < c.colours; ++i) {
                    const Colour e = entry(dst, i);
                    const int d =
                        kpx::quantiser::quantiserDistance(p[2], p[1], p[0], e.r, e.g, e.b);
                    // The strict comparison keeps the first entry found on equal distances, so the
                    // expected answer is the lower index.
                    if (d < best) {
                        best = d;
                        nearest = i;
                    }
                }
                // Adding the bool counts mismatches, so one failing expectation reports them all
                // at once.
                wrong += indexAt(dst, x, y) != nearest;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Each case names how many colours are wanted, how many leading entries are fixed, and whether the
// picture has only kFew's five colours; the fixed entries must come back unchanged.
TEST(FineColorConvert, FixedLeadingEntriesKeepTheirColoursAndPlaces) {
    struct Case {
        int colours;
        int fixed;
        bool fewColours;
    };
    // The {8, 8} case leaves no free entries, so the converter can only map onto the given eight.
    for (const Case c : {Case{64, 16, false}, Case{16, 8, true}, Case{8, 8, true}}) {
        SCOPED_TRACE(c.fixed);
        Images images;
        const KpxHandle src = images.make(40, 30, 24);
        const KpxHandle dst = images.make(40, 30, 8);
        c.fewColours ? paintFew(src) : paintPhoto(src);
        // Fixed entry i is {i*13, 255 - i*7, (i*50) & 255}; the & keeps the blue byte within
        // 0..255.
        for (int i = 0; i < c.fixed; ++i)
            setEntry(dst, i, {i * 13, 255 - i * 7, (i * 50) & 255});
        // Entry 1 becomes mid grey, one of the picture's colours, so grey pixels must use that
        // fixed entry and not a new copy of it.
        setEntry(dst, 1, kFew[3]); // a fixed entry that is also a picture colour
        std::vector<Colour> before;
        for (int i = 0; i < c.fixed; ++i)
            before.push_back(entry(dst, i));
        ASSERT_EQ(KPXFineColorConvert(dst, src, 0, c.colours, 0, c.fixed, nullptr, 0), 1);
        for (int i = 0; i < c.fixed; ++i)
            EXPECT_EQ(entry(dst, i), before[i]) << "entry " << i;
        // The exact checks are made only on the five-colour picture, where the nearest colour is
        // known.
        if (c.fewColours) {
            // Pixels of the fixed colour use that entry.
            EXPECT_EQ(indexAt(dst, 1, 0), 1); // (1 * 3 + 0) % 5 == 3
            // With 16 colours and 8 fixed, eight free entries are enough for the other four
            // colours, so every pixel is exact. With 8 of 8 fixed, only the grey pixel's index is
            // checked.
            if (c.colours > 8) {
                for (int y = 0; y < 30; ++y)
                    for (int x = 0; x < 40; ++x)
                        EXPECT_EQ(mappedColour(dst, x, y), kFew[(x * 3 + y) % 5]);
            }
        }
    }
}

// Frames converted in turn to a common palette of fixed entries (as the optimiser converts an
// animation) map exactly as each converted alone, also when another palette came in between:
// what one conversion leaves for the next never changes an answer.
TEST(FineColorConvert, ConversionsInTurnMapAsEachAlone) {
    // Each call fills all 256 entries from the seed and fixes them all, so the conversion only
    // maps pixels. It returns the indices row by row; seeds 1 and 2 give two different palettes.
    const auto convert = [](void (*paint)(KpxHandle), int seed,
                            KpxQuantiseProgress progress = nullptr) {
        Images images;
        const KpxHandle src = images.make(48, 36, 24);
        const KpxHandle dst = images.make(48, 36, 8);
        paint(src);
        // Red, green and blue are masked to a byte, so each palette is a fixed pattern that
        // depends only on i and the seed.
        for (int i = 0; i < 256; ++i)
            setEntry(dst, i, {(i * 37 + seed) & 255, (i * 11 + 3 * seed) & 255, (255 - i) & 255});
        EXPECT_EQ(KPXFineColorConvert(dst, src, 0, 256, 0, 256, progress, 0), 1);
        std::vector<int> indices;
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 48; ++x)
                indices.push_back(indexAt(dst, x, y));
        return indices;
    };
    std::vector<int> discsAlone, discsInOther;
    // Running on a fresh thread gives reference answers from a thread that had converted nothing
    // before.
    std::thread([&] { discsAlone = convert(paintDiscs, 1); }).join();
    std::thread([&] { discsInOther = convert(paintDiscs, 2); }).join();
    const std::vector<int> photo = convert(paintPhoto, 1);
    EXPECT_EQ(convert(paintDiscs, 1), discsAlone);
    EXPECT_EQ(convert(paintDiscs, 2), discsInOther);
    EXPECT_EQ(convert(paintDiscs, 1), discsAlone);
    // The palettes must actually give different mappings, or the equalities above would not show
    // that one conversion leaves the next unaffected.
    EXPECT_NE(discsAlone, discsInOther);
    EXPECT_FALSE(photo.empty());

    // A long animation on one thread: a picture converted again to another palette after
    // hundreds of conversions of a picture of one colour maps as alone, whatever the colours
    // it met the first time left behind.
    const auto paintBlack = [](KpxHandle image) {
        // Zeroing every byte of the 24-bit bits makes every pixel black.
        std::memset(KPXGetBits(image), 0, KPXSizeImage(image));
    };
    std::vector<int> discsAfterMany;
    // The loop runs on a new thread, so it starts, like the reference runs, with no conversions
    // before its first discs picture.
    std::thread([&] {
        convert(paintDiscs, 1);
        for (int i = 0; i < 400; ++i) {
            convert(paintBlack, 1);
            // Odd i uses seed 2 and even i uses seed 1, so the checks alternate palettes. At i =
            // 253, one discs and 254 black conversions have come before, which is the i + 2 in the
            // message.
            if (i == 253 || i == 254 || i == 255 || i == 399)
                EXPECT_EQ(convert(paintDiscs, i % 2 ? 2 : 1), i % 2 ? discsInOther : discsAlone)
                    << "after " << i + 2 << " conversions";
        }
    }).join();

    // A conversion that a progress report of another starts on the same thread, while the
    // other maps its pixels (the steps from 15 up), leaves the other's mapping as it was.
    static std::function<void()> nested;
    // Statics are needed because startNested is a captureless lambda passed as a function pointer.
    // The reset to zero makes a repeated run of the test start again.
    static int nestedRuns = 0;
    nestedRuns = 0;
    nested = [&] { EXPECT_EQ(convert(paintDiscs, 2), discsInOther); };
    // The first report at step 15 or later starts one nested conversion; nestedRuns++ == 0 stops
    // it from running again at later reports.
    const auto startNested = [](int step, int) {
        if (step >= 15 && nestedRuns++ == 0)
            nested();
    };
    EXPECT_EQ(convert(paintDiscs, 1, startNested), discsAlone);
    EXPECT_GT(nestedRuns, 0);
    // Clearing nested drops its captured references to this test's locals, which are about to go
    // out of scope.
    nested = nullptr;
}

// A whole palette given (every entry fixed, as the optimiser's common palette is): each pixel
// takes the nearest entry other than the transparent one, the lower index on equal distances;
// error diffusion over a picture whose colours are all entries adds no error and maps them
// exactly; and the answers do not depend on what this thread converted before.
TEST(FineColorConvert, GivenPaletteMapsEachPixelToItsNearestEntry) {
    // Entries: the picture's five colours at shuffled places, each twice (the later copy must
    // never win), two entries equally near grey 100 (98 and 102 in every channel), and a ramp.
    const auto palette = [](int i) -> Colour {
        // Each picture colour k sits at entries kFewAt[k] and kFewAt[k] + 1. For example, mid grey
        // is at 0 and 1 and white at 130 and 131, so the lower index must win.
        static const int kFewAt[5] = {7, 3, 250, 0, 130};
        for (int k = 0; k < 5; ++k)
            if (i == kFewAt[k] || i == kFewAt[k] + 1)
                return kFew[k];
        // Grey 98 and grey 102 are each 2 from grey 100 in every channel, a tie that entry 20 must
        // win.
        if (i == 20)
            return {98, 98, 98};
        if (i == 21)
            return {102, 102, 102};
        return {(i * 53) & 255, (i * 29 + 7) & 255, (i * 97 + 11) & 255};
    };
    // Every sixth column (x % 6 == 5) is grey 100, which ties between entries 20 and 21; the other
    // pixels are kFew colours.
    const auto paintFewAndGrey = [](KpxHandle image) {
        for (int y = 0; y < KPXHeight(image); ++y)
            for (int x = 0; x < KPXWidth(image); ++x)
                setRgb(image, x, y, x % 6 == 5 ? Colour{100, 100, 100} : kFew[(x * 3 + y) % 5]);
    };
    // An 8-bit picture whose table holds a ramp, grey 100 and a copy of one palette entry.
    const auto paintIndexed = [](KpxHandle image) {
        // The ramp's entry i is {i, (3*i) & 255, 255 - i}. Entries 5 and 6 are then overwritten
        // with grey 100 and kFew[2].
        for (int i = 0; i < 256; ++i)
            setEntry(image, i, {i, (i * 3) & 255, 255 - i});
        setEntry(image, 5, {100, 100, 100});
        setEntry(image, 6, kFew[2]);
        for (int y = 0; y < KPXHeight(image); ++y)
            for (int x = 0; x < KPXWidth(image); ++x)
                *pixelAt(image, x, y) = static_cast<std::uint8_t>((x * 7 + y * 3) & 255);
    };
    // One conversion onto the fixed palette: a picture, its depth, how many leading entries to use
    // (all of them fixed), an optional transparent index and a mode.
    struct Case {
        const char* name;
        void (*paint)(KpxHandle);
        int depth;
        int colours;
        int transparent; // -1: none
        int mode;
        // When exact is set, the nearest-entry check runs even under diffusion, since diffusing
        // zero error changes nothing.
        bool exact; // every picture colour is an entry: diffusion makes no error
    } const cases[] = {
        {"exact colours and ties", paintFewAndGrey, 24, 256, -1, 0, false},
        {"photo", paintPhoto, 24, 256, -1, 0, false},
        {"transparent entry holds a picture colour", paintFew, 24, 256, 3, 0, true},
        {"fewer colours, transparent entry past them", paintPhoto, 24, 200, 255, 0, false},
        {"8-bit source", paintIndexed, 8, 256, 4, 0, false},
        {"diffusion over exact colours", paintFew, 24, 256, -1, 2, true},
        {"diffusion over a photo", paintPhoto, 24, 256, 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds the source and destination in the given Images, gives the destination the full
        // palette and optional transparent index, and converts with colours passed as both the
        // count and the fixed entries.
        const auto convert = [&](Images& images) {
            const KpxHandle src = images.make(37, 23, c.depth);
            const KpxHandle dst = images.make(37, 23, 8);
            c.paint(src);
            for (int i = 0; i < 256; ++i)
                setEntry(dst, i, palette(i));
            if (c.transparent >= 0)
                setTransparentIndex(dst, c.transparent);
            EXPECT_EQ(KPXFineColorConvert(dst, src, 0, c.colours, c.mode, c.colours, nullptr, 0),
                      1);
            return std::pair{src, dst};
        };
        Images images;
        std::pair<KpxHandle, KpxHandle> cold{};
        // The cold conversion runs on a fresh thread. The warm one follows on this thread, after
        // the earlier cases and a diffusion conversion of another picture.
        std::thread([&] { cold = convert(images); }).join();
        // The same conversion after others onto the same palette and onto another one.
        Images warmImages;
        // This discs picture goes onto the same palette with mode 2, so the warm run comes right
        // after a diffusing conversion.
        const KpxHandle other = warmImages.make(37, 23, 24);
        paintDiscs(other);
        const KpxHandle otherDst = warmImages.make(37, 23, 8);
        for (int i = 0; i < 256; ++i)
            setEntry(otherDst, i, palette(i));
        // All 256 entries are fixed here; only the picture and the mode differ from the case that
        // follows.
        ASSERT_EQ(KPXFineColorConvert(otherDst, other, 0, 256, 2, 256, nullptr, 0), 1);
        const auto [src, dst] = convert(warmImages);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(entry(dst, i), palette(i)) << "entry " << i;
        int differ = 0;
        int wrong = 0;
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x) {
                differ += indexAt(dst, x, y) != indexAt(cold.second, x, y);
                // Diffusion over a picture with off-palette colours moves pixels away from their
                // own nearest entry, so only the comparison with the cold run applies there.
                if (c.mode != 0 && !c.exact)
                    continue;
                const std::uint8_t* p = pixelAt(src, x, y);
                // An 8-bit source shows the colour from its table at the pixel's index; a 24-bit
                // one shows its BGR bytes.
                const Colour shown = c.depth == 8 ? entry(src, *p) : Colour{p[2], p[1], p[0]};
                int nearest = -1;
                int best = INT_MAX;
                for (int i = 0; i < c.colours; ++i) {
                    const Colour e = palette(i);
                    const int d =
                        kpx::quantiser::quantiserDistance(shown.r, shown.g, shown.b, e.r, e.g, e.b);
                    // The transparent entry is never a candidate, even when it holds the pixel's
                    // exact colour, as in the case with index 3.
                    if (i != c.transparent && d < best) {
                        best = d;
                        nearest = i;
                    }
                }
                wrong += indexAt(dst, x, y) != nearest;
            }
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(wrong, 0);
    }
}

// 8-bit frames converted in turn onto one given palette, as the optimiser converts an animation
// whose frames share a table: tables that differ from the one before in an entry or in the index
// they leave out, and conversions that keep an entry for transparent pixels between others that
// keep none, still map every index to its nearest entry and left-out pixels to the kept one.
TEST(FineColorConvert, EightBitFramesInTurnMapEachIndexAsTheirOwnTableSays) {
    // The destination palette is a fixed pattern per index, set in full and all fixed for every
    // step.
    const auto palette = [](int i) -> Colour {
        return {(i * 53) & 255, (i * 29 + 7) & 255, (i * 97 + 11) & 255};
    };
    // Each step changes the source's ramp in at most one entry and may give the source and the
    // destination a transparent index each.
    struct Step {
        const char* name;
        int changedEntry; // -1: the ramp as it is
        Colour changedTo;
        int sourceTransparent; // -1: none
        int destTransparent;   // -1: none
    } const steps[] = {
        {"ramp", -1, {}, -1, -1},
        {"entry 5 takes the colour of palette entry 40", 5, palette(40), -1, -1},
        {"entry 5 left out", 5, palette(40), 5, 9},
        {"entry 9 kept: entry 5 of its colour goes elsewhere", 5, palette(9), -1, 9},
        {"nothing kept: entry 5 takes entry 9", 5, palette(9), -1, -1},
        {"entry 7 left out, the last entry kept for it", -1, {}, 7, -1},
        {"ramp again", -1, {}, -1, -1},
    };
    // Every step builds fresh images, so nothing carries over but what the converter itself keeps
    // from the step before.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Images images;
        const KpxHandle src = images.make(16, 16, 8);
        const KpxHandle dst = images.make(16, 16, 8);
        for (int i = 0; i < 256; ++i)
            setEntry(src, i, {i, (i * 3) & 255, 255 - i});
        if (step.changedEntry >= 0)
            setEntry(src, step.changedEntry, step.changedTo);
        // Pixel (x, y) holds index y*16 + x, so each of the 256 indices appears exactly once and
        // is read back at (index % 16, index / 16).
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                *pixelAt(src, x, y) = static_cast<std::uint8_t>(y * 16 + x);
        // The source's transparent index marks the pixels that are left out.
        if (step.sourceTransparent >= 0)
            setTransparentIndex(src, step.sourceTransparent);
        for (int i = 0; i < 256; ++i)
            setEntry(dst, i, palette(i));
        if (step.destTransparent >= 0)
            setTransparentIndex(dst, step.destTransparent);
        // All 256 entries are wanted and fixed, so the destination palette is given and only the
        // mapping is tested.
        ASSERT_EQ(KPXFineColorConvert(dst, src, 0, 256, 0, 256, nullptr, 0), 1);
        // Left-out pixels need an entry: the last one when the destination names none.
        const int kept = step.destTransparent >= 0     ? step.destTransparent
                         : step.sourceTransparent >= 0 ? 255
                                                       : -1;
        // kept is the destination's named index, or 255 when only the source names one, or -1 when
        // neither does. For "entry 7 left out, the last entry kept for it", kept is 255.
        int wrong = 0;
        for (int index = 0; index < 256; ++index) {
            const int got = indexAt(dst, index % 16, index / 16);
            // A left-out index must map to kept, whatever its own colour.
            if (index == step.sourceTransparent) {
                EXPECT_EQ(got, kept);
                continue;
            }
            const Colour shown = entry(src, index);
            int nearest = -1;
            int best = INT_MAX;
            for (int i = 0; i < 256; ++i) {
                const Colour e = palette(i);
                const int d =
                    kpx::quantiser::quantiserDistance(shown.r, shown.g, shown.b, e.r, e.g, e.b);
                // Excluding kept means no visible index may take the entry reserved for left-out
                // pixels; when kept is -1, every entry is a candidate.
                if (i != kept && d < best) {
                    best = d;
                    nearest = i;
                }
            }
            wrong += got != nearest;
        }
        EXPECT_EQ(wrong, 0);
    }
}

// For t of 200, 3 and 0, the photo is reduced to 32 colours with the first 8 fixed. The entry
// marked transparent must keep its number and colour, whether it lies among the fixed entries or
// beyond the wanted count.
TEST(FineColorConvert, TransparentEntryIsReservedAndKeepsItsNumberAndColour) {
    for (const int t : {200, 3, 0}) {
        SCOPED_TRACE(t);
        Images images;
        const KpxHandle src = images.make(32, 32, 24);
        const KpxHandle dst = images.make(32, 32, 8);
        paintPhoto(src);
        // Entry t is given {1, 2, 3}, a colour distinct from the fixed entries set next, so any
        // change to it shows.
        setEntry(dst, t, {1, 2, 3});
        for (int i = 0; i < 8; ++i)
            if (i != t)
                setEntry(dst, i, {i * 30, i * 20, i * 10});
        setTransparentIndex(dst, t);
        ASSERT_EQ(KPXFineColorConvert(dst, src, 0, 32, 0, 8, nullptr, 0), 1);
        EXPECT_EQ(entry(dst, t), (Colour{1, 2, 3}));
        for (int i = 0; i < 8; ++i) {
            if (i != t) {
                EXPECT_EQ(entry(dst, i), (Colour{i * 30, i * 20, i * 10}));
            }
        }
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // No opaque pixel may take index t, and every index must stay within the 32
                // wanted.
                EXPECT_NE(indexAt(dst, x, y), t);
                EXPECT_TRUE(indexAt(dst, x, y) < 32 || (t >= 32 && indexAt(dst, x, y) == t));
            }
        int count = 0;
        const KpxTransparentEntry e = firstTransparency(dst, &count);
        // The transparency record must still hold one entry in mode 1 naming t.
        EXPECT_EQ(count, 1);
        EXPECT_EQ(e.mode, 1);
        EXPECT_EQ(e.blue, t);
    }
}

// Pixels with a set mask bit are counted (left half, greys) and the others are masked out (right
// half, red). The masked-out ones must all take the transparent index, either the named one or one
// the converter picks.
TEST(FineColorConvert, MaskedOutPixelsGetTheTransparentIndexAndAreNotCounted) {
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named);
        Images images;
        const KpxHandle src = images.make(20, 10, 24);
        const KpxHandle dst = images.make(20, 10, 8);
        const KpxHandle mask = images.make(20, 10, 1);
        // Counted left half in greys, masked-out right half in pure red.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) {
                setRgb(src, x, y, x < 10 ? Colour{x * 20, x * 20, x * 20} : Colour{255, 0, 0});
                // Mask rows are bottom-up like the image's. Pixel x is bit 0x80 >> (x & 7) of byte
                // x >> 3, so the leftmost pixel is the most significant bit.
                if (x < 10)
                    pixelAt(mask, 0, y)[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
            }
        // When no index is named, the converter must add a transparency entry itself.
        if (named)
            setTransparentIndex(dst, 5);
        ASSERT_EQ(KPXFineColorConvert(dst, src, mask, 16, 0, 0, nullptr, 0), 1);
        int count = 0;
        const int t = firstTransparency(dst, &count).blue;
        EXPECT_EQ(count, 1);
        // Unnamed, the converter takes 15, the last of the 16 wanted entries. The ten greys fit in
        // the other 15 entries and map exactly.
        EXPECT_EQ(t, named ? 5 : 15);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) {
                if (x >= 10) {
                    EXPECT_EQ(indexAt(dst, x, y), t);
                } else {
                    EXPECT_NE(indexAt(dst, x, y), t);
                    EXPECT_EQ(mappedColour(dst, x, y), (Colour{x * 20, x * 20, x * 20}));
                }
            }
    }
}

// Each case paints the transparent entry's colour into the picture's top 8 rows, then checks that
// no opaque pixel takes that entry although it is their exact colour.
TEST(FineColorConvert, OpaquePixelsNeverTakeTheTransparentEntryThoughItsColourIsInThePicture) {
    // The transparent entry's colour is painted into the picture, so it is the exact nearest
    // colour of those pixels; they must get an entry of their own all the same.
    struct Case {
        const char* what;
        bool masked;
        int named; // transparent index set on the destination, -1 for none
        int colours;
        Colour transparentColour;
    };
    const Case cases[] = {
        {"mask, no index named", true, -1, 16, {250, 250, 250}},
        {"eight colours, index 7", false, 7, 8, {0, 0, 255}},
        {"mask, index 0 named", true, 0, 32, {128, 64, 160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Images images;
        const KpxHandle src = images.make(40, 30, 24);
        const KpxHandle dst = images.make(40, 30, 8);
        // An unmasked case passes 0, the same null mask handle the plain conversions use.
        const KpxHandle mask = c.masked ? images.make(40, 30, 1) : 0;
        paintPhoto(src);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                if (y < 8)
                    setRgb(src, x, y, c.transparentColour);
                if (mask && x < 32)
                    pixelAt(mask, 0, y)[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
            }
        // Without a named index, the expected transparent entry is the last wanted one, so the
        // destination entry there is preset to the transparent colour as well.
        const int t = c.named >= 0 ? c.named : c.colours - 1;
        setEntry(dst, t, c.transparentColour);
        if (c.named >= 0)
            setTransparentIndex(dst, c.named);
        ASSERT_EQ(KPXFineColorConvert(dst, src, mask, c.colours, 0, 0, nullptr, 0), 1);
        int count = 0;
        EXPECT_EQ(firstTransparency(dst, &count).blue, t);
        EXPECT_EQ(entry(dst, t), c.transparentColour);
        int opaqueAsTransparent = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                // With a mask, columns 32 and above are masked out and must take t; the other
                // pixels are counted as opaque.
                if (mask && x >= 32) {
                    EXPECT_EQ(indexAt(dst, x, y), t);
                    continue;
                }
                opaqueAsTransparent += indexAt(dst, x, y) == t;
            }
        EXPECT_EQ(opaqueAsTransparent, 0);
        // The painted band keeps its colour through an ordinary entry.
        EXPECT_EQ(mappedColour(dst, 3, 2), c.transparentColour);
    }
}

// The source's pixels cycle through indices 0..3, and index 0 is transparent. Those pixels must go
// to the destination's named index 7, and the other three colours must come through exactly.
TEST(FineColorConvert, EightBitSourceLeavesOutItsTransparentIndex) {
    Images images;
    const KpxHandle src = images.make(16, 4, 8);
    const KpxHandle dst = images.make(16, 4, 8);
    // x % 4 puts index 0 in every fourth column, so columns 0, 4, 8 and 12 are the left-out ones.
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 4; ++y)
            *pixelAt(src, x, y) = static_cast<std::uint8_t>(x % 4);
    setEntry(src, 0, {9, 9, 9});
    setEntry(src, 1, {200, 10, 10});
    setEntry(src, 2, {10, 200, 10});
    setEntry(src, 3, {10, 10, 200});
    // Index 0's colour {9, 9, 9} appears in no kept pixel, so it must not use up a palette entry
    // of its own.
    setTransparentIndex(src, 0);
    setTransparentIndex(dst, 7);
    // Eight wanted entries leave room for the three visible colours besides the reserved index 7.
    ASSERT_EQ(KPXFineColorConvert(dst, src, 0, 8, 0, 0, nullptr, 0), 1);
    for (int x = 0; x < 16; ++x) {
        if (x % 4 == 0) {
            EXPECT_EQ(indexAt(dst, x, 2), 7);
        } else {
            EXPECT_EQ(mappedColour(dst, x, 2), entry(src, x % 4));
        }
    }
}

// Converting an 8-bit image onto itself must leave each pixel showing its original colour, even
// though the table and the indices may both be rewritten.
TEST(FineColorConvert, SourceMayBeTheDestination) {
    Images images;
    const KpxHandle image = images.make(12, 12, 8);
    // Values x*12 + y run from 0 to 143, so 144 distinct table entries are in use, well under the
    // 256 wanted.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            *pixelAt(image, x, y) = static_cast<std::uint8_t>(x * 12 + y);
    std::vector<Colour> original;
    for (int i = 0; i < 256; ++i)
        original.push_back(entry(image, i));
    // The same handle is passed as source and destination.
    ASSERT_EQ(KPXFineColorConvert(image, image, 0, 256, 0, 0, nullptr, 0), 1);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(mappedColour(image, x, y), original[x * 12 + y]);
}

// With the last argument 1, only the palette changes and the pixels keep their indices. With no
// fixed entries, the five picture colours take the first five entries; with all 256 fixed, the
// table stays as it was.
TEST(FineColorConvert, PaletteOnlyLeavesThePixelsAlone) {
    // No fixed entries: the palette is chosen for the picture; all 256 fixed: it is given and
    // stays as it is.
    for (const int fixed : {0, 256}) {
        SCOPED_TRACE(fixed);
        Images images;
        const KpxHandle src = images.make(9, 9, 24);
        const KpxHandle dst = images.make(9, 9, 8);
        paintFew(src);
        // Indices 100 + x + y (100..116) are set beforehand, so any rewrite of the pixels shows.
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                *pixelAt(dst, x, y) = static_cast<std::uint8_t>(100 + x + y);
        // Entries 0..4 start as {1, 1, 1}, a colour not in the picture, so only a chosen palette
        // can put the five picture colours there.
        for (int i = 0; i < 5; ++i)
            setEntry(dst, i, {1, 1, 1});
        std::vector<Colour> before;
        for (int i = 0; i < 256; ++i)
            before.push_back(entry(dst, i));
        // Mode 2 is passed, so even a diffusing mode must leave the pixels untouched.
        ASSERT_EQ(KPXFineColorConvert(dst, src, 0, 256, 2, fixed, nullptr, 1), 1);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                EXPECT_EQ(indexAt(dst, x, y), 100 + x + y);
        // The five entries are compared as a set, since the order the converter chooses is not
        // fixed.
        if (fixed == 0) {
            std::set<Colour> palette;
            for (int i = 0; i < 5; ++i)
                palette.insert(entry(dst, i));
            EXPECT_EQ(palette, std::set<Colour>(std::begin(kFew), std::end(kFew)));
        } else {
            for (int i = 0; i < 256; ++i)
                EXPECT_EQ(entry(dst, i), before[static_cast<std::size_t>(i)]) << "entry " << i;
        }
    }
}

// Flat grey 96 is converted onto a fixed black-and-white palette. Without diffusion, every pixel
// goes to black, which is nearer: 96 against 159. With diffusion, about 96/255 ≈ 0.376 of the
// pixels must be white, within 0.05.
TEST(FineColorConvert, ErrorDiffusionMixesTwoColoursIntoAnAverage) {
    for (const int mode : {0, 2, 3}) {
        SCOPED_TRACE(mode);
        Images images;
        const KpxHandle src = images.make(32, 32, 24);
        const KpxHandle dst = images.make(32, 32, 8);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                setRgb(src, x, y, {96, 96, 96});
        // The two fixed entries are the only colours available, since colours and fixed are both
        // 2.
        setEntry(dst, 0, {0, 0, 0});
        setEntry(dst, 1, {255, 255, 255});
        ASSERT_EQ(KPXFineColorConvert(dst, src, 0, 2, mode, 2, nullptr, 0), 1);
        int white = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                white += mappedColour(dst, x, y) == Colour{255, 255, 255};
        if (mode == 0) {
            EXPECT_EQ(white, 0);
        } else {
            // The allowance of 0.05 is about 51 of the 1024 pixels.
            EXPECT_NEAR(white / 1024.0, 96.0 / 255.0, 0.05);
        }
    }
}

// The progress callback must be captureless, so it records into a static vector, cleared in case
// the test is repeated.
TEST(FineColorConvert, ReportsProgressUpToTwentyAndLeaksNothing) {
    static std::vector<std::pair<int, int>> calls;
    calls.clear();
    const int live = KpxLiveImageCount();
    {
        Images images;
        const KpxHandle src = images.make(30, 30, 24);
        const KpxHandle dst = images.make(30, 30, 8);
        paintPhoto(src);
        ASSERT_EQ(KPXFineColorConvert(
                      dst, src, 0, 64, 3, 0,
                      [](int step, int total) { calls.emplace_back(step, total); }, 0),
                  1);
    }
    // The two images are freed when their scope ends, so the live count must be back where it was,
    // showing the conversion kept no images of its own.
    EXPECT_EQ(KpxLiveImageCount(), live);
    ASSERT_FALSE(calls.empty());
    // Every report must give a total of 20, and the steps must rise strictly, ending at exactly
    // 20.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].second, 20);
        if (i) {
            EXPECT_GT(calls[i].first, calls[i - 1].first);
        }
    }
    EXPECT_EQ(calls.back().first, 20);
}

// Each bad combination must return 0: a missing or unknown handle, a 24-bit destination, different
// sizes, a 4-bit source, a mask that is not 1-bit or not the same size, the destination used as
// its own mask, or a mask that leaves no pixel counted.
TEST(FineColorConvert, RejectsImagesThatDoNotFitTogether) {
    Images images;
    const KpxHandle rgb = images.make(8, 8, 24);
    const KpxHandle dst = images.make(8, 8, 8);
    const KpxHandle dst24 = images.make(8, 8, 24);
    const KpxHandle small = images.make(8, 7, 8);
    const KpxHandle four = images.make(8, 8, 4);
    const KpxHandle mask = images.make(8, 8, 1);
    const KpxHandle mask8 = images.make(8, 8, 8);
    const KpxHandle maskSmall = images.make(4, 8, 1);
    paintFew(rgb);
    struct Case {
        const char* what;
        KpxHandle dst, src, mask;
    };
    // The 1-bit mask is left as created; this test expects it to mask out every pixel.
    const Case cases[] = {
        {"no destination", 0, rgb, 0},          {"no source", dst, 0, 0},
        {"unknown handle", 999, rgb, 0},        {"24-bit destination", dst24, rgb, 0},
        {"size differs", small, rgb, 0},        {"4-bit source", dst, four, 0},
        {"8-bit mask", dst, rgb, mask8},        {"mask size differs", dst, rgb, maskSmall},
        {"mask is destination", dst, rgb, dst}, {"all pixels masked out", dst, rgb, mask},
    };
    // Every case asks for 16 colours with mode 0 and no fixed entries, so only the images can
    // cause the failure.
    for (const Case& c : cases)
        EXPECT_EQ(KPXFineColorConvert(c.dst, c.src, c.mask, 16, 0, 0, nullptr, 0), 0) << c.what;
    // Out-of-range arguments are cut into range.
    EXPECT_EQ(KPXFineColorConvert(dst, rgb, 0, 100000, 7, -4, nullptr, 0), 1);
    EXPECT_EQ(KPXFineColorConvert(dst, rgb, 0, -5, 0, 1000, nullptr, 0), 1);
}

// The palette image is 768 by 48, three columns per entry. The samples are taken at stripe edges
// (columns 2 and 3 belong to entries 0 and 1) and at the last column, on both the top and bottom
// rows.
TEST(PaletteAsImage, ShowsEachEntryAsAStripeThreePixelsWide) {
    PALETTEENTRY palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2),
                      0};
    // A null palette gives handle 0.
    EXPECT_EQ(KPXGetPaletteAsImage(nullptr), 0);
    const KpxHandle image = KPXGetPaletteAsImage(palette);
    ASSERT_NE(image, 0);
    EXPECT_EQ(KPXWidth(image), 768);
    EXPECT_EQ(KPXHeight(image), 48);
    // Column x shows entry x / 3, so column 383 is entry 127 and column 767 is entry 255.
    for (const int y : {0, 47})
        for (const int x : {0, 2, 3, 383, 767}) {
            const std::uint8_t* p = pixelAt(image, x, y);
            const PALETTEENTRY& e = palette[x / 3];
            EXPECT_EQ((Colour{p[2], p[1], p[0]}), (Colour{e.peRed, e.peGreen, e.peBlue}));
        }
    KPXDeleteImage(image);
}

// The expected greys imply weights of 0.222 for red, 0.707 for green and 0.071 for blue. These sum
// to 1, so white stays 255 and black stays 0, and any fraction is rounded up.
TEST(GrayScaleRGB, UsesTheRoundedUpWeightedSum) {
    Images images;
    const KpxHandle src = images.make(4, 1, 24);
    const KpxHandle dst = images.make(4, 1, 24);
    const Colour in[4] = {{255, 255, 255}, {0, 0, 0}, {100, 0, 0}, {10, 20, 30}};
    for (int x = 0; x < 4; ++x)
        setRgb(src, x, 0, in[x]);
    ASSERT_EQ(KPXRGB2GrayScaleRGB(dst, src), 1);
    const int expected[4] = {255, 0, 23, 19}; // 22.2 -> 23; 2.22 + 14.14 + 2.13 = 18.49 -> 19
    for (int x = 0; x < 4; ++x) {
        const std::uint8_t* p = pixelAt(dst, x, 0);
        EXPECT_EQ((Colour{p[2], p[1], p[0]}), (Colour{expected[x], expected[x], expected[x]})) << x;
    }
    const KpxHandle eight = images.make(4, 1, 8);
    const KpxHandle wide = images.make(5, 1, 24);
    // Conversion must fail for an 8-bit destination or source, a width that differs, and a null
    // destination.
    EXPECT_EQ(KPXRGB2GrayScaleRGB(eight, src), 0);
    EXPECT_EQ(KPXRGB2GrayScaleRGB(dst, eight), 0);
    EXPECT_EQ(KPXRGB2GrayScaleRGB(wide, src), 0);
    EXPECT_EQ(KPXRGB2GrayScaleRGB(0, src), 0);
}

// Mapping onto a given palette leaves a table the image shares with others as it is; a palette the
// quantiser computes becomes the image's own table and no other image's.
TEST(ColorQuantisation, AGivenPaletteKeepsASharedTableShared) {
    // Two images made from the same grey table start out sharing it. Mapping onto it as a given
    // palette must keep the sharing; computing a palette must give the destination a table of its
    // own and leave the other image's greys alone.
    Images images;
    std::vector<PALETTEENTRY> greys(256);
    for (int i = 0; i < 256; ++i)
        greys[static_cast<std::size_t>(i)] = {static_cast<BYTE>(i), static_cast<BYTE>(i),
                                              static_cast<BYTE>(i), 0};
    // These images come from KPXCreateImageWithPalette, not Images::make, so they are added to
    // handles by hand at the next line.
    const KpxHandle dst = KPXCreateImageWithPalette(16, 8, greys.data(), 256);
    const KpxHandle other = KPXCreateImageWithPalette(16, 8, greys.data(), 256);
    images.handles.insert(images.handles.end(), {dst, other});
    const KpxHandle src = images.make(16, 8, 24);
    paintPhoto(src);
    // The test only means something if the two images really start with a shared table.
    ASSERT_TRUE(KpxFindImage(dst)->sharedColors);

    // All 256 entries fixed: a mapping only, which must leave the shared table pointer the same
    // for both images.
    ASSERT_EQ(KPXFineColorConvert(dst, src, 0, 256, 0, 256, nullptr, 0), 1);
    EXPECT_EQ(KpxFindImage(dst)->sharedColors, KpxFindImage(other)->sharedColors);
    const Colour seen = mappedColour(dst, 3, 2);
    EXPECT_EQ(seen.r, seen.g) << "a pixel maps onto one of the greys";

    // No fixed entries and 16 colours make the converter compute a palette; sharedColors must then
    // be cleared for dst alone.
    ASSERT_EQ(KPXFineColorConvert(dst, src, 0, 16, 0, 0, nullptr, 0), 1);
    EXPECT_FALSE(KpxFindImage(dst)->sharedColors);
    EXPECT_NE(entry(dst, 0), entry(other, 0)) << "the computed palette is the image's own";
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(entry(other, i), (Colour{i, i, i}));
}

// The search's distances and answers stay those of its current colours through recolourings,
// whichever of its rows were asked for before: every distance, and every nearest entry against a
// look at all entries (equal distances keep the lower index; the excluded entry never answers).
void checkSearchFollowsRecolouring(std::size_t sortedNeighbours) {
    using kpx::quantiser::Rgb;
    // A fixed seed again, so every run builds the same palette and asks the same questions.
    std::uint32_t seed = 99;
    // Each call advances the sequence and returns bits 8 to 15 of the new state, a value in
    // 0..255.
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % 256);
    };
    std::vector<Rgb> palette(40);
    for (Rgb& c : palette)
        c = {next(), next(), next()};
    // Entries 3 and 7 share a colour, so exact searches for it must report a tie and answer 3.
    palette[7] = palette[3]; // a tie
    constexpr int kExcluded = 5;
    // The excluded entry 5 takes entry 11's colour, so a search for that colour must answer 11 and
    // never 5.
    palette[kExcluded] = palette[11]; // the excluded entry shares no colour
    // Built over a copy of the palette's colours; later changes to palette reach it only through
    // recolour.
    kpx::quantiser::PaletteSearch search(palette, kExcluded, 1.5, sortedNeighbours);
    // Checks count random colours against a full scan. The start argument cycles with k, so
    // answers must not depend on where the search begins.
    const auto checkAnswers = [&](int count) {
        for (int k = 0; k < count; ++k) {
            const Rgb c{next(), next(), next()};
            // The strict < keeps the earliest entry on equal distances, and entry kExcluded is
            // skipped, as the search itself must do.
            int best = -1;
            for (int e = 0; e < search.size(); ++e)
                if (e != kExcluded &&
                    (best < 0 || kpx::quantiser::quantiserDistance(c, search.colour(e)) <
                                     kpx::quantiser::quantiserDistance(c, search.colour(best))))
                    best = e;
            // ASSERT inside this void lambda returns from the lambda only; the failure is still
            // recorded.
            ASSERT_EQ(search.nearest(c, k % search.size()).index, best);
        }
    };
    // Every entry's own colour, searched from every entry: the first usable entry of that
    // colour answers, tied when another usable one has it too.
    const auto checkExactAnswers = [&] {
        // first is the lowest usable index holding this colour, and sharing counts how many usable
        // entries hold it.
        for (int e = 0; e < search.size(); ++e) {
            const Rgb c = search.colour(e);
            int first = -1;
            int sharing = 0;
            for (int o = 0; o < search.size(); ++o)
                if (o != kExcluded && search.colour(o) == c) {
                    first = first < 0 ? o : first;
                    ++sharing;
                }
            for (int start = 0; start < search.size(); ++start) {
                const kpx::quantiser::NearestEntry found = search.nearest(c, start);
                // When the excluded entry's colour is held by no usable entry, the answer comes
                // from an ordinary search, which checkAnswers covers.
                if (e == kExcluded && first < 0)
                    continue; // its colour is nobody's: an ordinary search
                ASSERT_EQ(found.index, first) << e << " from " << start;
                ASSERT_EQ(found.distance, 0);
                // tied is expected exactly when two or more usable entries hold the colour,
                // whatever entry the search starts from.
                ASSERT_EQ(found.tied, sharing > 1) << e << " from " << start;
            }
        }
    };
    const auto checkDistances = [&] {
        for (int i = 0; i < search.size(); ++i)
            for (int j = 0; j < search.size(); ++j)
                ASSERT_EQ(search.distance(i, j),
                          kpx::quantiser::quantiserDistance(search.colour(i), search.colour(j)));
    };
    // A few answers first, so that the first recolouring finds only some rows made.
    checkAnswers(3);
    checkExactAnswers();
    // Round r recolours entries r, r+4, r+8 and so on, so each round changes a different quarter
    // of the rows.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (std::size_t i = static_cast<std::size_t>(round); i < palette.size(); i += 4)
            palette[i] = {next(), next(), next()};
        // Colours that come to be shared, and one that stops being shared.
        palette[20 + round] = palette[30 + round];
        // Entry 3 copies entry 7 again in rounds 0 and 2, but gets a fresh colour in round 1,
        // which undoes the tie.
        palette[3] = round == 1 ? Rgb{next(), next(), next()} : palette[7];
        // After recolour, all answers, exact matches and the full distance table must reflect the
        // new colours.
        search.recolour(palette);
        checkAnswers(200);
        checkExactAnswers();
        checkDistances();
    }
}

// Lists kept in order whole, and lists of which only the nearest few are (as a mapping keeps
// them): the answers are the same.
TEST(PaletteSearch, DistancesAndAnswersFollowRecolouring) {
    // SIZE_MAX keeps every neighbour list fully sorted; 4 keeps only the nearest four in order.
    for (const std::size_t sortedNeighbours : {SIZE_MAX, std::size_t{4}}) {
        SCOPED_TRACE(sortedNeighbours);
        checkSearchFollowsRecolouring(sortedNeighbours);
    }
}
