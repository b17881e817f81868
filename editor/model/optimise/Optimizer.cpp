#include "Optimizer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "AnimationAreaCrop.h"
#include "Bitra5.h"
#include "FrameChainBuild.h"
#include "FrameTransforms.h"
#include "GifPictures.h"
#include "ImageUtilities.h"
#include "Kfm5ResourceIds.h"
#include "PackedRows.h"
#include "PlainFramesComposer.h"
#include "ProgramState.h"
#include "ShellServices.h"

namespace {

constexpr int kNoPalette = -1;

int paletteMode(const OptimizeOptions& options) {
    return options.word[kOptionPaletteMode] & 0xFF;
}

// The kind of common palette CalculateGlobalPalette builds for a palette mode; -1 for none.
int paletteKind(int mode) {
    if (mode >= 0 && mode <= 6)
        return 0;
    if (mode == 7 || mode == 11)
        return 1;
    return mode == 10 ? 2 : kNoPalette;
}

bool convertsFrames(int mode) {
    return (mode >= 0 && mode <= 7) || mode == 10;
}

bool isNotPlaceholder(const FrameList& list, FrameList::const_iterator it) {
    return it != list.end() && std::next(it) != list.end();
}

bool hasSpecialInformation(const CObjFrame& f) {
    return f.GetImage() && (f.hasText || f.hasVector || f.softAlpha || f.hasControl ||
                            f.alphaValue > 0 || f.hasNPImage);
}

// The index frame f marks transparent; -1 none.
int transparentIndexOf(const CObjFrame& f) {
    return (f.transparency & kKpxTransparencyIndexFlag) ? static_cast<int>(f.transparency & 0xFF)
                                                        : -1;
}

// What one run of the optimiser shares between its steps.
struct OptimizerRun {
    explicit OptimizerRun(OptimizeOptions o) : options(o), mode(paletteMode(o)) {
        // Modes without a common palette still render onto a valid one.
        const PALETTEENTRY* fine = KPXGetFinePalette();
        std::copy(fine, fine + palette.size(), palette.begin());
    }

    OptimizeOptions options;
    int mode;
    std::array<PALETTEENTRY, 256> palette{};
    int paletteResult = kNoPalette;
    int transparentIndex = 0;
    int renderedCount = 0;
    int provisional = 0;
};

// Renders the object frames once, each in a palette of its own, so that the common palette sees
// what they show; 2 when cancelled.
int renderObjectFramesForPalette(FrameList& list) {
    int result = 0;
    {
        const ShownProgress progress(kfm5res::IDS_CAPTION_RENDERING, CountObjectFrames(-1));
        result = RenderImagesInOwnPalettes(&list, IsEscapePressed, nullptr);
    }
    if (result == kOptimizeCancelled)
        DeleteRenderedImages(list);
    return result;
}

void removeNames(CObjFrame& f, const OptimizeOptions& options) {
    if (options.word[kOptionRemoveComments] && !f.name.empty())
        f.name.clear();
    if (options.word[kOptionRemoveTitles] && !f.comment.empty())
        f.comment.clear();
}

// Draws frame `index` over the state of the frames before it and quantises it to the run's
// palette; the chain must be built.
ScopedImage renderFrame(FrameList& list, CObjFrame& f, int index, OptimizerRun& run) {
    return ScopedImage(CreateRenderedImage(list.front().GetImage(), &f, index - 1,
                                           run.palette.data(), run.mode,
                                           run.options.word[kOptionNumColors],
                                           run.options.word[kOptionDither], &run.transparentIndex));
}

void dropAlpha(CObjFrame& f) {
    f.alphaValue = 0;
    f.softAlpha = 0;
}

void markTransparentIndex(CObjFrame& f, int index) {
    f.transparency = kKpxTransparencyIndexFlag + static_cast<std::uint32_t>(index & 0xFF);
}

// Turns the frame's objects into its picture while the chain is built; the rendered image, or
// none when the frame keeps its base image. A rendered image is the frame drawn over what lies
// beneath it, so its fully transparent pixels carry the transparent index.
ScopedImage flattenObjects(FrameList& list, CObjFrame& f, int index, OptimizerRun& run) {
    const int kind = GetFrameObjectKind(&f);
    const auto base = static_cast<KpxHandle>(f.GetImage());
    ScopedImage rendered;
    if (KPXbpp(base) == 24 && !f.hasVector) {
        // A text source on a 24-bit frame stays: it is quantised, not flattened.
        rendered = renderFrame(list, f, index, run);
    } else if (f.hasText) {
        rendered = renderFrame(list, f, index, run);
        f.DeleteTextObject();
    } else if (f.hasVector) {
        rendered = renderFrame(list, f, index, run);
        f.DeleteVectorObject();
    } else if (f.hasControl) {
        // The captured control picture that is its base image stays.
        f.DeleteControlObject();
    }
    // Soft alpha and a transparency level show the frames beneath through the picture: it is
    // drawn over them.
    if (!rendered.get() && (kind == kFrameKindSoftAlpha8 || f.alphaValue > 0))
        rendered = renderFrame(list, f, index, run);
    if (rendered.get()) {
        dropAlpha(f);
        markTransparentIndex(f, run.transparentIndex);
    }
    return rendered;
}

void takeRenderedAsBase(CObjFrame& f, ScopedImage rendered) {
    f.optimised = 1;
    if (const std::uint16_t old = f.SetImage(static_cast<std::uint16_t>(rendered.release())))
        KPXDeleteImage(old);
}

// Step through every frame: names, titles and the flattening of object frames; 2 when
// cancelled.
int flattenFrames(FrameList& list, OptimizerRun& run) {
    const OptimizeOptions& options = run.options;
    const ShownProgress progress(kfm5res::IDS_CAPTION_GLOBAL_PALETTE, CountObjectFrames(-1));
    int index = 0;
    for (auto it = list.begin(); it != list.end(); ++it, ++index) {
        CObjFrame& f = *it;
        removeNames(f, options);
        if (!options.word[kOptionRemoveSpecialInfo] || !hasSpecialInformation(f))
            continue;
        if (BuildFramesImage(list, 0, 0) != 1)
            continue;
        ScopedImage rendered = flattenObjects(list, f, index, run);
        SplitFramesImage(list, 0);
        f.optimised = 0;
        if (!rendered.get())
            continue;
        takeRenderedAsBase(f, std::move(rendered));
        if (IsEscapePressed(0, ++run.renderedCount, nullptr))
            return kOptimizeCancelled;
    }
    return 0;
}

// ---- The difference method
//
// The screen is composed in 24 bits, which holds exactly what a viewer shows, on a colour that
// no frame shows: its pixels of that colour are the bare canvas, which viewers show transparent
// (plain frames are composed here one after the other; others through the library's chain, which
// keeps the disposal state, so there is one screen only). The first frame is told from the bare
// canvas as every other from the screen before it, so the canvas stays transparent; no frame
// drawn over the screen can clear a pixel, so a frame whose changes do stays as it is where the
// screen beneath it is what it was drawn over, and else the difference method is left out.
//
// A frame is written in the first frame's colour table when that table has every colour it
// shows and an entry to spare for the unchanged pixels; else, as with local palettes, in a table
// of its own. A frame whose changed pixels leave no entry to spare is written without the
// difference step: the rectangle of its changed pixels, opaque but for the bare canvas. No
// colour is ever mapped to a nearest entry: when not even that rectangle fits one table, the
// difference method is left out and the animation stays as it was. The frames' table is one of
// just the colours they show where that codes shorter than the first frame's own table.
//
// A frame that goes back to the background or to the picture before keeps that disposal, the
// first frame too, so that what it clears away is no part of the next frame. The screen each frame
// is compared with is then what the optimised frames leave, their disposals carried out; while that
// equals what the frames as they are leave, a frame that codes no longer as it is stays so.

using Colours = std::vector<COLORREF>;
using ColourTable = std::array<COLORREF, 256>;

// The colour table of an image as colours (colourTableOf: entries past its table read as white).
ColourTable tableOf(KpxHandle image) {
    const std::array<RGBQUAD, 256> entries = colourTableOf(image);
    // An entry read as a word is 0xXXRRGGBB and a COLORREF 0x00BBGGRR: swapping the outer bytes
    // of whole words is a loop the compiler can vectorise, unlike building each from its bytes.
    static_assert(std::endian::native == std::endian::little && sizeof(RGBQUAD) == 4);
    std::array<std::uint32_t, 256> words;
    std::memcpy(words.data(), entries.data(), sizeof words);
    ColourTable out;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = ((words[i] >> 16) & 0xFFu) | (words[i] & 0xFF00u) | ((words[i] & 0xFFu) << 16);
    return out;
}

// The colours of a 24-bit image, row by row from the top.
Colours coloursOf(KpxHandle image) {
    const KpxPixelLayout pixels = PixelLayoutOf(image);
    const int width = pixels.width;
    const int height = pixels.height;
    const int scan = pixels.scanBytes;
    const std::uint8_t* bits = pixels.bits;
    Colours out;
    out.reserve(static_cast<std::size_t>(width) * height);
    for (int y = height - 1; y >= 0; --y) {
        const std::uint8_t* row = bits + static_cast<std::size_t>(y) * scan;
        for (int x = 0; x < width; ++x)
            out.push_back(RGB(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]));
    }
    return out;
}

// A colour that no entry of the table has, for the index of unchanged pixels.
COLORREF colourOutside(const std::map<COLORREF, int>& table) {
    COLORREF c = 0;
    while (table.count(c))
        ++c;
    return c;
}

// An 8-bit image of the screen `after` in its exact colours, in which the pixels that `clear`
// marks (none when it is empty) carry one index of their own, reported in unique (-1 when it
// marks none). Empty when the other pixels hold more colours than fit.
ScopedImage exactFrameImage(const Colours& after, const std::vector<bool>& clear, int width,
                            int height, int& unique) {
    std::map<COLORREF, int> table;
    bool unchanged = false;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (!clear.empty() && clear[i])
            unchanged = true;
        else if (!table.count(after[i]))
            table.emplace(after[i], 0);
    }
    if (table.size() + (unchanged ? 1 : 0) > 256)
        return ScopedImage();
    ScopedImage image(KPXCreateImage(width, height, 8));
    if (!image.get())
        return ScopedImage();
    std::array<PALETTEENTRY, 256> palette{};
    int next = 0;
    for (auto& [colour, index] : table) {
        index = next++;
        palette[index] = {GetRValue(colour), GetGValue(colour), GetBValue(colour), 0};
    }
    unique = unchanged ? next : -1;
    if (unchanged) {
        const COLORREF c = colourOutside(table);
        palette[unique] = {GetRValue(c), GetGValue(c), GetBValue(c), 0};
    }
    // Entries past the used ones repeat entry 0, so that the saved table is no longer than
    // needed.
    std::fill(palette.begin() + next + (unchanged ? 1 : 0), palette.end(), palette[0]);
    KPXSetNewPalette(image.get(), palette.data(), 256);
    const int scan = KPXGetScanBytes(image.get());
    std::uint8_t* bits = KPXGetBits(image.get());
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bits + static_cast<std::size_t>(height - 1 - y) * scan;
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            const bool same = !clear.empty() && clear[i];
            row[x] = static_cast<std::uint8_t>(same ? unique : table.at(after[i]));
        }
    }
    KPXFillDIBColorTable(image.get());
    return image;
}

// Composes frame n of the chain onto the screen, whose pixels of the canvas colour no frame has
// drawn on (a frame that goes back to the background gives them back that colour).
void composeFrame(KpxHandle screen, KpxHandle chain, int n, int width, int height,
                  COLORREF canvas) {
    KPXStretchBltFrame(screen, 0, 0, width, height, chain, n, 0, 0, 0, 0, 0, 0, 0, canvas, 0);
}

// Whether some frame of the list may show colour c; every colour of a table counts, and every
// pixel of a picture without one. Only the colours below the number of colours added (plus one)
// are kept: the first free colour lies among them.
class ColoursFramesShow {
public:
    explicit ColoursFramesShow(const FrameList& list) : taken_(coloursAdded(list) + 1) {
        for (const CObjFrame& f : list)
            if (const auto image = static_cast<KpxHandle>(f.GetImage()))
                add(image);
    }

    // The first colour from black up that no frame shows.
    COLORREF firstFree() const {
        std::size_t c = 0;
        while (c < taken_.size() && taken_[c])
            ++c;
        return static_cast<COLORREF>(c & 0xFFFFFF);
    }

private:
    static constexpr std::size_t kColours = std::size_t{1} << 24;

    // How many colours the frames add, table entries and pixels, at most every colour.
    static std::size_t coloursAdded(const FrameList& list) {
        std::size_t count = 0;
        for (const CObjFrame& f : list) {
            const auto image = static_cast<KpxHandle>(f.GetImage());
            if (!image)
                continue;
            const int depth = KPXbpp(image);
            count += depth <= 8 ? std::size_t{1} << depth
                                : static_cast<std::size_t>(KPXWidth(image)) * KPXHeight(image);
            if (count >= kColours)
                return kColours - 1;
        }
        return count;
    }

    void take(COLORREF c) {
        if (c < taken_.size())
            taken_[c] = true;
    }

    void add(KpxHandle image) {
        const int depth = KPXbpp(image);
        if (depth <= 8) {
            const ColourTable table = tableOf(image);
            // The frames in one table (most often the file's) add nothing after the first.
            if (depth == lastDepth_ && table == lastTable_)
                return;
            for (int i = 0; i < (1 << depth); ++i)
                take(table[static_cast<std::size_t>(i)]);
            lastTable_ = table;
            lastDepth_ = depth;
            return;
        }
        const std::uint8_t* bits = KPXGetBits(image);
        if (!bits)
            return;
        const std::size_t step = static_cast<std::size_t>(depth / 8);
        const std::size_t scan = static_cast<std::size_t>(KPXGetScanBytes(image));
        const int width = KPXWidth(image);
        const int height = KPXHeight(image);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = bits + static_cast<std::size_t>(y) * scan;
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = row + static_cast<std::size_t>(x) * step;
                take(RGB(p[2], p[1], p[0]));
            }
        }
    }

    std::vector<bool> taken_;
    ColourTable lastTable_{}; // of the last palette image added
    int lastDepth_ = 0;
};

ScopedImage copyOf(KpxHandle image) {
    return ScopedImage(KPXCreateImageFrom(image, 0));
}

using PaletteEntries = std::array<PALETTEENTRY, 256>;

PaletteEntries entriesOf(KpxHandle image) {
    const ColourTable table = tableOf(image);
    PaletteEntries out{};
    for (std::size_t i = 0; i < 256; ++i)
        out[i] = {GetRValue(table[i]), GetGValue(table[i]), GetBValue(table[i]), 0};
    return out;
}

// Where the colours of the screen lie in the first frame's colour table: each colour at the
// first entry that has it, else at the nearest one. Kept for the whole run.
class FirstTable {
public:
    explicit FirstTable(const PaletteEntries& entries) : entries_(entries) {
        for (std::size_t i = 0; i < 256; ++i)
            table_[i] = RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
    }

    // A new 8-bit image of cleared pixels in this table; the images of one table share it.
    ScopedImage newImage(int width, int height) const {
        return ScopedImage(KPXCreateImageWithPalette(width, height, entries_.data(), 256));
    }
    COLORREF colourAt(int index) const { return table_[static_cast<std::size_t>(index) & 0xFF]; }

    // The entry for colour c; exact is cleared when the table lacks c.
    int indexOf(COLORREF c, bool& exact) {
        // Screens of many colours change colour from pixel to pixel: a small cache indexed by
        // the colour answers most of them before the map is asked.
        Recent& recent = recent_[(c * 2654435761u) >> (32 - kRecentBits)];
        if (recent.colour != c) {
            auto it = found_.find(c);
            if (it == found_.end())
                it = found_.emplace(c, nearest(c)).first;
            recent = {c, it->second.first, it->second.second};
        }
        exact = exact && recent.exact;
        return recent.index;
    }

private:
    static constexpr int kRecentBits = 10;
    struct Recent {
        COLORREF colour = kNoColour; // no colour of the screen (those have no high byte)
        int index = 0;
        bool exact = false;
    };
    static constexpr COLORREF kNoColour = 0xFF000000;

    std::pair<int, bool> nearest(COLORREF c) const {
        int best = 0;
        long bestDistance = -1;
        for (int i = 0; i < 256 && bestDistance != 0; ++i) {
            const long r = GetRValue(c) - GetRValue(table_[i]);
            const long g = GetGValue(c) - GetGValue(table_[i]);
            const long b = GetBValue(c) - GetBValue(table_[i]);
            const long distance = r * r + g * g + b * b;
            if (bestDistance < 0 || distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        return {best, bestDistance == 0};
    }

    PaletteEntries entries_;
    std::array<COLORREF, 256> table_{};
    std::unordered_map<COLORREF, std::pair<int, bool>> found_;
    std::array<Recent, std::size_t{1} << kRecentBits> recent_{};
};

// Stored rows from `from` to `to`; none when to < from.
struct RowRange {
    int from = 0;
    int to = -1;

    bool holds(int y) const { return y >= from && y <= to; }
};

bool isEmpty(const RowRange& rows) {
    return rows.to < rows.from;
}

// The rows of both ranges and those between them.
RowRange joined(const RowRange& a, const RowRange& b) {
    if (isEmpty(a))
        return b;
    if (isEmpty(b))
        return a;
    return RowRange{std::min(a.from, b.from), std::max(a.to, b.to)};
}

RowRange allRows(KpxHandle image) {
    return RowRange{0, KPXHeight(image) - 1};
}

// The stored rows of a screen of this height that rectangle r (rows from the top, bottom
// excluded) covers.
RowRange storedRowsOf(const RECT& r, int height) {
    const int top = std::max<int>(r.top, 0);
    const int bottom = std::min<int>(r.bottom, height);
    if (bottom <= top || r.right <= r.left)
        return {};
    return RowRange{height - bottom, height - 1 - top};
}

// The stored rows from the first to the last where two screens of one size differ; only the
// rows `within` are compared when given, where the others are known to be the same.
RowRange changedRows(KpxHandle after, KpxHandle before, std::optional<RowRange> within = {}) {
    const KpxPixelLayout pixels = PixelLayoutOf(after);
    const int height = pixels.height;
    const std::size_t scan = static_cast<std::size_t>(pixels.scanBytes);
    const std::size_t bytes = static_cast<std::size_t>(pixels.width) * 3;
    const std::uint8_t* a = pixels.bits;
    const std::uint8_t* b = KPXGetBits(before);
    const auto differs = [&](int y) {
        const std::size_t at = static_cast<std::size_t>(y) * scan;
        return std::memcmp(a + at, b + at, bytes) != 0;
    };
    const RowRange searched = within ? *within : RowRange{0, height - 1};
    RowRange rows{std::max(searched.from, 0), std::min(searched.to, height - 1)};
    while (rows.from <= rows.to && !differs(rows.from))
        ++rows.from;
    while (rows.to >= rows.from && !differs(rows.to))
        --rows.to;
    if (isEmpty(rows))
        return RowRange{height, height - 1};
    return rows;
}

// The rows of the last whole screen put in the first frame's table: each row's colours,
// its entries and whether the table has all its colours. Screens that follow each other differ
// in a few rows; the others are taken from here.
class MappedRows {
public:
    // Whether the rows kept are of a screen of this size: the size of the first screen asked
    // for, which the rows are made for then.
    bool fits(int width, int height) {
        if (width_ >= 0)
            return width == width_ && height == height_;
        width_ = width;
        height_ = height;
        const auto pixels = static_cast<std::size_t>(width) * height;
        colours_.assign(pixels * 3, 0);
        indices_.assign(pixels, 0);
        exact_.assign(static_cast<std::size_t>(height), false);
        kept_.assign(static_cast<std::size_t>(height), false);
        return true;
    }

    // The entries of row y when its colours (width * 3 bytes) are those kept, else none.
    const std::uint8_t* find(int y, const std::uint8_t* colours, bool& exact) const {
        const auto at = static_cast<std::size_t>(y);
        if (!kept_[at] || std::memcmp(colours, colourRow(y), rowColourBytes()) != 0)
            return nullptr;
        exact = exact && exact_[at];
        return indices_.data() + at * static_cast<std::size_t>(width_);
    }

    void keep(int y, const std::uint8_t* colours, const std::uint8_t* indices, bool exact) {
        const auto at = static_cast<std::size_t>(y);
        std::memcpy(colourRow(y), colours, rowColourBytes());
        std::memcpy(indices_.data() + at * static_cast<std::size_t>(width_), indices,
                    static_cast<std::size_t>(width_));
        exact_[at] = exact;
        kept_[at] = true;
    }

private:
    std::size_t rowColourBytes() const { return static_cast<std::size_t>(width_) * 3; }
    const std::uint8_t* colourRow(int y) const {
        return colours_.data() + static_cast<std::size_t>(y) * rowColourBytes();
    }
    std::uint8_t* colourRow(int y) {
        return colours_.data() + static_cast<std::size_t>(y) * rowColourBytes();
    }

    int width_ = -1;
    int height_ = -1;
    std::vector<std::uint8_t> colours_;
    std::vector<std::uint8_t> indices_;
    std::vector<bool> exact_;
    std::vector<bool> kept_;
};

// One row of 24-bit colours put in the first frame's table; exact is cleared when the table
// lacks one of them. The canvas colour, which no frame draws, takes entry 0 for now: such
// pixels are left unchanged or the frame is not made (see markUnchanged).
void mapRow(const std::uint8_t* in, std::uint8_t* row, int width, FirstTable& first,
            COLORREF canvas, bool& exact) {
    COLORREF last = 0xFF000000; // no colour of the screen
    int lastIndex = 0;
    for (int x = 0; x < width; ++x) {
        const COLORREF c = RGB(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
        if (c != last) {
            last = c;
            lastIndex = c == canvas ? 0 : first.indexOf(c, exact);
        }
        row[x] = static_cast<std::uint8_t>(lastIndex);
    }
}

// The 24-bit screen in the first frame's colour table; exact tells whether it has every colour.
// The rows of a whole screen go through the rows kept from the screen before.
// Only the stored rows from `from` to `to` are put in the table (the others, which do not change,
// get entry 0 for now).
ScopedImage inFirstTable(KpxHandle screen, FirstTable& first, MappedRows& kept, COLORREF canvas,
                         const RowRange& rows, bool& exact) {
    const KpxPixelLayout screenPixels = PixelLayoutOf(screen);
    const int width = screenPixels.width;
    const int height = screenPixels.height;
    ScopedImage image = first.newImage(width, height);
    if (!image.get())
        return image;
    exact = true;
    const bool whole = kept.fits(width, height);
    const std::size_t sourceScan = static_cast<std::size_t>(screenPixels.scanBytes);
    const std::uint8_t* source = screenPixels.bits;
    const KpxPixelLayout pixels = PixelLayoutOf(image.get());
    const std::size_t scan = static_cast<std::size_t>(pixels.scanBytes);
    std::uint8_t* bits = pixels.bits;
    // Rows that did not change stay as the new image has them (zeros): the caller marks them.
    for (int y = std::max(rows.from, 0); y <= std::min(rows.to, height - 1); ++y) {
        const std::uint8_t* in = source + static_cast<std::size_t>(y) * sourceScan;
        std::uint8_t* row = bits + static_cast<std::size_t>(y) * scan;
        if (const std::uint8_t* known = whole ? kept.find(y, in, exact) : nullptr) {
            std::memcpy(row, known, static_cast<std::size_t>(width));
            continue;
        }
        bool rowExact = true;
        mapRow(in, row, width, first, canvas, rowExact);
        if (whole)
            kept.keep(y, in, row, rowExact);
        exact = exact && rowExact;
    }
    return image;
}

// The bytes of an image's rows, all of them.
std::size_t pixelBytes(KpxHandle image) {
    return static_cast<std::size_t>(KPXGetScanBytes(image)) * KPXHeight(image);
}

// The stored rows `rows` of an 8-bit image into out, which holds all its rows: the others carry
// one index throughout and are not read from it.
void keepChangedRows(KpxHandle image, const RowRange& rows, std::vector<std::uint8_t>& out) {
    const KpxPixelLayout pixels = PixelLayoutOf(image);
    const std::uint8_t* bits = pixels.bits;
    const std::size_t scan = static_cast<std::size_t>(pixels.scanBytes);
    out.resize(bits ? scan * static_cast<std::size_t>(pixels.height) : 0);
    if (!bits || rows.to < rows.from)
        return;
    const std::size_t from = static_cast<std::size_t>(rows.from) * scan;
    const std::size_t to = static_cast<std::size_t>(rows.to + 1) * scan;
    std::copy(bits + from, bits + to, out.begin() + static_cast<std::ptrdiff_t>(from));
}

// What markUnchanged did: whether the frame could be made so, and the index its unchanged
// pixels carry (-1: every pixel changed).
struct Marking {
    bool made = false;
    int unique = -1;
};

bool sameColour(const std::uint8_t* a, const std::uint8_t* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

bool isColour(const std::uint8_t* bgr, COLORREF c) {
    return bgr[0] == GetBValue(c) && bgr[1] == GetGValue(c) && bgr[2] == GetRValue(c);
}

// The colour of the screen's pixels that no frame has drawn on, and whether any may show: not
// when the first frame covers the screen with opaque pixels and no frame clears its rectangle.
struct Canvas {
    COLORREF colour = 0;
    bool mayShow = true;

    bool at(const std::uint8_t* bgr) const { return mayShow && isColour(bgr, colour); }
};

// The 8-bit picture of the screen `after` beside the screens after and before (of one size),
// row by row.
class PictureOverScreens {
public:
    PictureOverScreens(KpxHandle image, KpxHandle after, KpxHandle before)
        : picture_(PixelLayoutOf(image)), after_(PixelLayoutOf(after)),
          before_(KPXGetBits(before)) {}

    int width() const { return picture_.width; }
    int height() const { return picture_.height; }
    std::uint8_t* pictureRow(int y) const { return picture_.bits + rowAt(y, picture_); }
    const std::uint8_t* afterRow(int y) const { return after_.bits + rowAt(y, after_); }
    const std::uint8_t* beforeRow(int y) const { return before_ + rowAt(y, after_); }
    // Whether row y of the two screens is the same.
    bool rowUnchanged(int y) const {
        return std::memcmp(afterRow(y), beforeRow(y), static_cast<std::size_t>(width()) * 3) == 0;
    }

private:
    static std::size_t rowAt(int y, const KpxPixelLayout& layout) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(layout.scanBytes);
    }

    KpxPixelLayout picture_;
    KpxPixelLayout after_;
    const std::uint8_t* before_;
};

// The indices that the changed pixels of the 8-bit picture of the screen `after` carry, and
// whether some pixel did not change; false when a changed pixel shows the canvas: a frame can
// draw a pixel but not clear it (only a disposal does).
bool changedIndices(KpxHandle image, KpxHandle after, KpxHandle before, const Canvas& canvas,
                    const RowRange& rows, std::array<bool, 256>& used, bool& someUnchanged) {
    const PictureOverScreens pixels(image, after, before);
    const int width = pixels.width();
    someUnchanged = rows.from > 0 || rows.to < pixels.height() - 1;
    for (int y = rows.from; y <= rows.to; ++y) {
        if (pixels.rowUnchanged(y)) {
            someUnchanged = true;
            continue;
        }
        const std::uint8_t* a = pixels.afterRow(y);
        const std::uint8_t* b = pixels.beforeRow(y);
        const std::uint8_t* row = pixels.pictureRow(y);
        for (int x = 0; x < width; ++x) {
            if (sameColour(a + 3 * x, b + 3 * x)) {
                someUnchanged = true;
                continue;
            }
            if (canvas.at(a + 3 * x))
                return false;
            used[row[x]] = true;
        }
    }
    return true;
}

// Marks the pixels of the 8-bit picture of the screen `after` that equal `before` with the
// lowest index that no changed pixel carries, and keeps in `literal` the picture as it was. Not
// made when a changed pixel shows the canvas or the changed pixels carry every index.
Marking markUnchanged(KpxHandle image, KpxHandle after, KpxHandle before, const Canvas& canvas,
                      const RowRange& rows, std::vector<std::uint8_t>& literal) {
    std::array<bool, 256> used{};
    bool someUnchanged = false;
    if (!changedIndices(image, after, before, canvas, rows, used, someUnchanged))
        return {};
    keepChangedRows(image, rows, literal);
    if (!someUnchanged)
        return {true, -1};
    const auto free = std::find(used.begin(), used.end(), false);
    if (free == used.end())
        return {};
    const int unique = static_cast<int>(free - used.begin());
    const PictureOverScreens pixels(image, after, before);
    const int width = pixels.width();
    for (int y = 0; y < pixels.height(); ++y) {
        std::uint8_t* row = pixels.pictureRow(y);
        if (!rows.holds(y) || pixels.rowUnchanged(y)) {
            std::memset(row, unique, static_cast<std::size_t>(width)); // a row that did not change
            continue;
        }
        const std::uint8_t* a = pixels.afterRow(y);
        const std::uint8_t* b = pixels.beforeRow(y);
        for (int x = 0; x < width; ++x)
            if (sameColour(a + 3 * x, b + 3 * x))
                row[x] = static_cast<std::uint8_t>(unique);
    }
    return {true, unique};
}

// The unchanged pixels' index keeps the first table's colour, which lets the frame be written in
// that table, unless another entry of the frame has that colour: transparency is matched by
// colour when frames are turned or converted. It then takes a colour of no entry.
void giveUniqueEntryOwnColour(KpxHandle image, int unique) {
    if (unique < 0 || unique > 255)
        return;
    const ColourTable table = tableOf(image);
    const COLORREF own = table[static_cast<std::size_t>(unique)];
    bool shared = false;
    for (int i = 0; i < 256 && !shared; ++i)
        shared = i != unique && table[static_cast<std::size_t>(i)] == own;
    if (!shared)
        return;
    // The first colour from black up that no other entry has: one of the first 256, as the
    // other entries are 255.
    std::array<bool, 256> taken{};
    for (std::size_t i = 0; i < 256; ++i)
        if (static_cast<int>(i) != unique && table[i] < taken.size())
            taken[table[i]] = true;
    const auto free =
        static_cast<COLORREF>(std::find(taken.begin(), taken.end(), false) - taken.begin());
    KPXSetColorToPalette(image, unique, free);
    KPXFillDIBColorTable(image);
}

// Whether some pixel of an 8-bit image carries `index`.
bool carriesIndex(KpxHandle image, int index) {
    const KpxPixelLayout pixels = PixelLayoutOf(image);
    const int width = pixels.width;
    const int height = pixels.height;
    const std::size_t scan = static_cast<std::size_t>(pixels.scanBytes);
    const std::uint8_t* bits = pixels.bits;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bits + static_cast<std::size_t>(y) * scan;
        if (std::memchr(row, index, static_cast<std::size_t>(width)))
            return true;
    }
    return false;
}

// The unique index of a frame whose pixels all changed goes: the frame needs no transparent
// index (nor the block that would name it), and the entry, which no pixel shows, takes the first
// table's colour back so that the frame is written in that table. Returns the index the frame
// keeps, -1 none.
int keptUniqueIndex(KpxHandle image, const FirstTable& first, int unique) {
    if (unique < 0 || unique > 255 || carriesIndex(image, unique))
        return unique;
    KPXSetColorToPalette(image, unique, first.colourAt(unique));
    KPXFillDIBColorTable(image);
    return -1;
}

// The rectangle of the pixels of an 8-bit image that carry another index than `index`, in
// stored rows, edges included; right is -1 when there are none. Rows are searched eight
// pixels at a time.
struct IndexSpan {
    int left = 0;
    int right = -1;
    int top = 0;
    int bottom = -1;
};

int firstOtherIndex(const std::uint8_t* row, int from, int to, std::uint8_t index) {
    const std::uint64_t pattern = 0x0101010101010101ull * index;
    for (; from + 8 <= to; from += 8) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, row + from, 8);
        if (eight != pattern)
            break;
    }
    while (from < to && row[from] == index)
        ++from;
    return from;
}

int lastOtherIndex(const std::uint8_t* row, int from, int to, std::uint8_t index) {
    const std::uint64_t pattern = 0x0101010101010101ull * index;
    for (; to - 8 >= from; to -= 8) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, row + to - 8, 8);
        if (eight != pattern)
            break;
    }
    while (to > from && row[to - 1] == index)
        --to;
    return to - 1;
}

// Only the stored rows from `from` to `to` are searched when given (the others carry the index
// throughout).
IndexSpan otherIndexSpan(const std::uint8_t* bits, std::size_t scan, int width, int height,
                         int index, int from = 0, int to = -1) {
    IndexSpan span{width, -1, height, -1};
    const auto value = static_cast<std::uint8_t>(index);
    const int last = to < 0 ? height - 1 : std::min(to, height - 1);
    for (int y = std::max(from, 0); y <= last; ++y) {
        const std::uint8_t* row = bits + static_cast<std::size_t>(y) * scan;
        const int first = firstOtherIndex(row, 0, width, value);
        if (first == width)
            continue;
        span.left = std::min(span.left, first);
        span.right = std::max(span.right, lastOtherIndex(row, first, width, value));
        span.top = std::min(span.top, y);
        span.bottom = y;
    }
    return span;
}

// The bits the GIF coder takes for a run of indices of codeSize bits (clear code, codes up to
// 12 bits wide, a new start when the table is full, end code): a cheap measure to compare two
// versions of a frame by. The string table is kept between runs; each start marks its entries
// out of date instead of clearing them. An entry holds its start's stamp, its key and its code
// in one word, so that looking a string up reads one place of the table.
class LzwMeasure {
public:
    // The bits for the pixels of a rectangle of stored rows in the order the coder reads them
    // (the picture's rows from the top: the stored rows from the bottom), each as
    // pixel(y, x) gives it; stops early above limit, as bits does.
    template <typename Pixel>
    std::size_t bitsOfRows(int left, int right, int top, int bottom, Pixel&& pixel,
                           std::size_t limit = SIZE_MAX, int codeSize = 8) {
        int y = bottom;
        int x = left;
        return bits(
            [&](std::uint8_t& index) {
                if (y < top || right < left)
                    return false;
                index = pixel(y, x);
                if (++x > right) {
                    x = left;
                    --y;
                }
                return true;
            },
            codeSize, limit);
    }

private:
    // The bits for the indices that next(index) gives, one call each until it returns false;
    // once they exceed limit the count stops early, at some figure above limit.
    template <typename Next> std::size_t bits(Next&& next, int codeSize, std::size_t limit) {
        const std::uint32_t clear = 1u << codeSize;
        int width = codeSize + 1;
        std::uint32_t nextCode = clear + 2;
        std::size_t total = static_cast<std::size_t>(width); // the clear code
        std::uint8_t index = 0;
        if (!next(index))
            return total + static_cast<std::size_t>(width);
        restart();
        std::uint32_t prefix = index;
        while (next(index)) {
            const std::uint32_t key = (prefix << 8) | index;
            const std::uint64_t stamped = (std::uint64_t{stamp_} << kKeyBits) | key;
            std::uint32_t slot = (key * 2654435761u) >> (32 - kHashBits);
            std::uint64_t entry = entries_[slot];
            while ((entry >> (kKeyBits + kCodeBits)) == stamp_ && (entry >> kCodeBits) != stamped) {
                slot = (slot + 1) & (kSlots - 1);
                entry = entries_[slot];
            }
            if ((entry >> (kKeyBits + kCodeBits)) == stamp_) {
                prefix = static_cast<std::uint32_t>(entry & kCodeMask);
                continue;
            }
            total += static_cast<std::size_t>(width);
            if (total > limit)
                return total;
            prefix = index;
            if (nextCode == kMaxCode) {
                total += static_cast<std::size_t>(width);
                restart();
                width = codeSize + 1;
                nextCode = clear + 2;
                continue;
            }
            entries_[slot] = (stamped << kCodeBits) | nextCode;
            if (nextCode == (1u << width))
                ++width;
            ++nextCode;
        }
        return total + 2 * static_cast<std::size_t>(width); // the last code and the end code
    }

    static constexpr int kHashBits = 13;
    static constexpr std::uint32_t kSlots = 1u << kHashBits;
    static constexpr std::uint32_t kMaxCode = 4095;
    // An entry: the stamp above a key of a prefix code and an index, above a code.
    static constexpr int kKeyBits = 20;
    static constexpr int kCodeBits = 12;
    static constexpr std::uint64_t kCodeMask = (std::uint64_t{1} << kCodeBits) - 1;

    void restart() {
        if (++stamp_ == 0) {
            std::fill(entries_.begin(), entries_.end(), 0);
            stamp_ = 1;
        }
    }

    std::vector<std::uint64_t> entries_ = std::vector<std::uint64_t>(kSlots);
    std::uint32_t stamp_ = 0;
};

// What the difference frames of one run reuse from frame to frame.
struct DifferenceScratch {
    Canvas canvas;
    LzwMeasure measure;
    MappedRows mappedRows;             // of the whole screens
    std::vector<std::uint8_t> literal; // a frame's pixels before its unchanged ones are marked
};

// An unchanged pixel shows the same whether it carries the unique (transparent) index or its
// own colour's; which of the two codes shorter depends on the picture. Within the rectangle the
// frame keeps (that of its changed pixels), the frame takes its own colours back on the
// unchanged pixels when the coder's measure says that is shorter. `literal` holds the frame's
// pixels before the unchanged ones were marked.
// A pixel that shows the bare canvas (in `after`, the screen the picture was made from) can only
// stay unchanged: it keeps the unique index.
// span is the rectangle of the pixels other than unique.
void keepLiteralWhereShorter(KpxHandle image, const std::vector<std::uint8_t>& literal, int unique,
                             const IndexSpan& span, LzwMeasure& measure, KpxHandle after,
                             const Canvas& canvas) {
    const KpxPixelLayout pixels = PixelLayoutOf(image);
    const int height = pixels.height;
    const std::size_t scan = static_cast<std::size_t>(pixels.scanBytes);
    std::uint8_t* bits = pixels.bits;
    if (unique < 0 || !bits || literal.size() != scan * static_cast<std::size_t>(height))
        return;
    const int left = span.left, right = span.right, top = span.top, bottom = span.bottom;
    if (right < 0)
        return;
    const KpxPixelLayout screenPixels = PixelLayoutOf(after);
    const std::size_t screenScan = static_cast<std::size_t>(screenPixels.scanBytes);
    const std::uint8_t* screen = screenPixels.bits;
    // The pixel's own index where it may take it back, else the unique one.
    const auto own = [&](int y, int x) {
        const std::size_t at = static_cast<std::size_t>(y) * scan + x;
        const bool takesBack = bits[at] == unique && literal[at] != unique &&
                               !canvas.at(screen + static_cast<std::size_t>(y) * screenScan +
                                          3 * static_cast<std::size_t>(x));
        return takesBack ? literal[at] : bits[at];
    };
    const auto marked = [&](int y, int x) { return bits[static_cast<std::size_t>(y) * scan + x]; };
    const std::size_t markedBits = measure.bitsOfRows(left, right, top, bottom, marked);
    if (measure.bitsOfRows(left, right, top, bottom, own, markedBits) >= markedBits)
        return;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            bits[static_cast<std::size_t>(y) * scan + x] = own(y, x);
}

// One frame of the difference method: its picture, where it stands and the index its
// unchanged pixels carry (-1 none). No picture: the frame cannot be written without changing a
// colour.
struct DifferenceFrame {
    ScopedImage image;
    int left = 0;
    int top = 0;
    int unique = -1;
    int disposal = kGifDisposalNone;
    std::optional<IndexSpan> changes; // of the pixels other than unique, when known
};

// The smallest rectangle that holds every pixel where after differs from before.
RECT changedRect(const Colours& after, const Colours& before, int width, int height) {
    RECT r{width, height, -1, -1};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            if (after[i] == before[i])
                continue;
            r.left = std::min<LONG>(r.left, x);
            r.top = std::min<LONG>(r.top, y);
            r.right = std::max<LONG>(r.right, x);
            r.bottom = std::max<LONG>(r.bottom, y);
        }
    return r;
}

// The frame written without the difference step: the rectangle of the changed pixels as the
// screen shows it, in a table of its own, opaque but for the pixels that show the canvas. No
// picture when it holds more colours than one table.
DifferenceFrame changedArea(const Colours& after, const Colours& before, int width, int height,
                            COLORREF canvas) {
    DifferenceFrame out;
    const RECT r = changedRect(after, before, width, height);
    if (r.right < r.left)
        return out;
    const int w = r.right - r.left + 1;
    const int h = r.bottom - r.top + 1;
    Colours area;
    area.reserve(static_cast<std::size_t>(w) * h);
    std::vector<bool> clear;
    clear.reserve(area.capacity());
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) {
            area.push_back(after[static_cast<std::size_t>(y) * width + x]);
            clear.push_back(area.back() == canvas);
        }
    out.image = exactFrameImage(area, clear, w, h, out.unique);
    out.left = r.left;
    out.top = r.top;
    return out;
}

// The frame of the difference method for the composed screen `after` over `before` (the screen
// before the frame; for the first frame the bare canvas). It carries one transparent-to-be index
// on the pixels that did not change: in the first frame's table when it has every colour and an
// index to spare, else in a table of its own; when the changed pixels fill a whole table, the
// frame is the rectangle of the changed pixels, opaque where the canvas does not show. No
// picture when a changed pixel shows the canvas: no frame drawn over the screen clears a pixel.
// known: the rows where the two screens differ, when the caller has them.
DifferenceFrame screenFrame(FirstTable& first, KpxHandle after, KpxHandle before,
                            DifferenceScratch& scratch, std::optional<RowRange> known = {}) {
    const KpxPixelLayout screen = PixelLayoutToRead(after);
    const int width = screen.width;
    const int height = screen.height;
    DifferenceFrame out;
    bool exact = true;
    const RowRange rows = known ? *known : changedRows(after, before);
    ScopedImage inFirst =
        inFirstTable(after, first, scratch.mappedRows, scratch.canvas.colour, rows, exact);
    if (exact && inFirst.get()) {
        const Marking marking =
            markUnchanged(inFirst.get(), after, before, scratch.canvas, rows, scratch.literal);
        if (marking.made) {
            out.image = std::move(inFirst);
            out.unique = marking.unique;
            giveUniqueEntryOwnColour(out.image.get(), out.unique);
            if (out.unique >= 0) {
                // Only the rows that changed hold other indices than the unique one.
                const KpxHandle image = out.image.get();
                const KpxPixelLayout pixels = PixelLayoutOf(image);
                out.changes =
                    otherIndexSpan(pixels.bits, static_cast<std::size_t>(pixels.scanBytes), width,
                                   height, out.unique, rows.from, rows.to);
                keepLiteralWhereShorter(image, scratch.literal, out.unique, *out.changes,
                                        scratch.measure, after, scratch.canvas);
            }
            out.unique = keptUniqueIndex(out.image.get(), first, out.unique);
            return out;
        }
    }
    const Colours shown = coloursOf(after);
    const Colours previous = coloursOf(before);
    std::vector<bool> unchanged(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        unchanged[i] = shown[i] == previous[i];
        if (!unchanged[i] && shown[i] == scratch.canvas.colour)
            return out;
    }
    out.image = exactFrameImage(shown, unchanged, width, height, out.unique);
    if (out.image.get())
        return out;
    return changedArea(shown, previous, width, height, scratch.canvas.colour);
}

// The frame of the difference method for a screen that did not change, as screenFrame and the
// crop below make it: one pixel of index 0, the lowest that no changed pixel carries, in the
// first frame's table.
DifferenceFrame unchangedFrame(const FirstTable& first) {
    DifferenceFrame out;
    out.image = first.newImage(1, 1);
    if (!out.image.get())
        return out;
    KPXGetBits(out.image.get())[0] = 0;
    out.unique = 0;
    giveUniqueEntryOwnColour(out.image.get(), out.unique);
    out.changes = IndexSpan{};
    return out;
}

// A frame that leaves the screen as it is shows nothing outside the rectangle of its pixels other
// than the unchanged ones: it is cut to that rectangle now, as the crop to the visible pixels
// would cut it, so that the steps before that read only it and a long animation does not hold a
// whole screen a frame. A frame of no such pixel becomes its first pixel, which carries the
// unchanged index as every other did.
void cropToChanges(DifferenceFrame& frame) {
    const KpxHandle image = frame.image.get();
    if (!image || frame.unique < 0 || frame.disposal != kGifDisposalNone)
        return;
    const KpxPixelLayout pixels = PixelLayoutOf(image);
    const int width = pixels.width;
    const int height = pixels.height;
    IndexSpan span = frame.changes
                         ? *frame.changes
                         : otherIndexSpan(pixels.bits, static_cast<std::size_t>(pixels.scanBytes),
                                          width, height, frame.unique);
    if (span.left == 0 && span.right == width - 1 && span.top == 0 && span.bottom == height - 1)
        return;
    if (span.right < 0)
        span = IndexSpan{0, 0, height - 1, height - 1};
    // The span's rows are stored from the bottom; the crop counts them from the top.
    const int top = height - 1 - span.bottom;
    const int bottom = height - 1 - span.top;
    ScopedImage cropped(KPXCropImageEx(image, span.left, top, span.right, bottom, 1));
    if (!cropped.get())
        return;
    frame.image = std::move(cropped);
    frame.left += span.left;
    frame.top += top;
}

// Where frame f lies on a screen of width x height, clipped to it (right and bottom excluded);
// empty when it lies outside.
RECT frameArea(const CObjFrame& f, int width, int height) {
    const KpxPixelLayout pixels = PixelLayoutToRead(static_cast<KpxHandle>(f.GetImage()));
    RECT r{std::max(f.left, 0), std::max(f.top, 0), std::min(f.left + pixels.width, width),
           std::min(f.top + pixels.height, height)};
    if (r.right <= r.left || r.bottom <= r.top)
        r = RECT{0, 0, 0, 0};
    return r;
}

bool isEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// Whether every pixel where the two screens differ lies inside r (right and bottom excluded).
bool changesLieInside(KpxHandle after, KpxHandle before, const RECT& r) {
    const KpxPixelLayout pixels = PixelLayoutOf(after);
    const int width = pixels.width;
    const int height = pixels.height;
    const std::size_t scan = static_cast<std::size_t>(pixels.scanBytes);
    const std::uint8_t* a = pixels.bits;
    const std::uint8_t* b = KPXGetBits(before);
    for (int y = 0; y < height; ++y) {
        // Rows are stored from the bottom.
        const std::size_t row = static_cast<std::size_t>(height - 1 - y) * scan;
        if (y < r.top || y >= r.bottom) {
            if (std::memcmp(a + row, b + row, static_cast<std::size_t>(width) * 3) != 0)
                return false;
            continue;
        }
        const std::size_t leftBytes = static_cast<std::size_t>(r.left) * 3;
        const std::size_t rightAt = static_cast<std::size_t>(r.right) * 3;
        if (std::memcmp(a + row, b + row, leftBytes) != 0 ||
            std::memcmp(a + row + rightAt, b + row + rightAt,
                        static_cast<std::size_t>(width) * 3 - rightAt) != 0)
            return false;
    }
    return true;
}

ScopedImage areaOf(KpxHandle screen, const RECT& r) {
    return ScopedImage(KPXCropImage(screen, r.left, r.top, r.right - 1, r.bottom - 1));
}

// A frame that restores the background or the previous picture when it goes keeps that
// disposal and its rectangle: what it clears away is then no part of the next frame. Its
// picture is the difference within its rectangle, as screenFrame makes it for a whole screen.
// No picture when the screen changed outside the rectangle or the area's frame cannot be made.
DifferenceFrame disposedFrame(FirstTable& first, KpxHandle after, KpxHandle before,
                              const RECT& area, int disposal, DifferenceScratch& scratch) {
    DifferenceFrame none;
    if (isEmpty(area) || !changesLieInside(after, before, area))
        return none;
    const ScopedImage shown = areaOf(after, area);
    const ScopedImage under = areaOf(before, area);
    if (!shown.get() || !under.get())
        return none;
    DifferenceFrame out = screenFrame(first, shown.get(), under.get(), scratch);
    if (!out.image.get())
        return out;
    out.left += area.left;
    out.top += area.top;
    out.disposal = disposal;
    return out;
}

// Whether some pixel of a 24-bit screen has colour c.
bool showsColour(KpxHandle screen, COLORREF c) {
    const KpxPixelLayout pixels = PixelLayoutOf(screen);
    const std::size_t scan = static_cast<std::size_t>(pixels.scanBytes);
    const int width = pixels.width;
    const int height = pixels.height;
    const std::uint8_t* bits = pixels.bits;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bits + static_cast<std::size_t>(y) * scan;
        for (int x = 0; x < width; ++x)
            if (isColour(row + 3 * x, c))
                return true;
    }
    return false;
}

// Copies the pixels of one screen onto another of its size; only the stored rows `rows` when
// given, where the others are the same on both.
void copyScreen(KpxHandle to, KpxHandle from, std::optional<RowRange> rows = {}) {
    const KpxPixelLayout pixels = PixelLayoutOf(from);
    const std::size_t scan = static_cast<std::size_t>(pixels.scanBytes);
    const RowRange r = rows ? *rows : RowRange{0, pixels.height - 1};
    if (r.to < r.from)
        return;
    const std::size_t at = static_cast<std::size_t>(r.from) * scan;
    std::memcpy(KPXGetBits(to) + at, pixels.bits + at,
                static_cast<std::size_t>(r.to - r.from + 1) * scan);
}

// What the screen shows when the next frame comes (base), from what it shows with the frame on
// it and the frame's disposal and rectangle (right and bottom excluded). differing: the rows
// where base and screen differ, when known.
void disposeOnto(KpxHandle base, KpxHandle screen, int disposal, const RECT& area, COLORREF canvas,
                 std::optional<RowRange> differing = {}) {
    if (disposal == kGifDisposalRestorePrevious)
        return;
    copyScreen(base, screen, differing);
    if (disposal == kGifDisposalBackground && !isEmpty(area))
        KPXFillImageByRGBColor2(base, canvas, area.left, area.top, area.right - 1, area.bottom - 1);
}

RECT placeOf(const DifferenceFrame& frame) {
    const KpxPixelLayout pixels = PixelLayoutToRead(frame.image.get());
    return RECT{frame.left, frame.top, frame.left + pixels.width, frame.top + pixels.height};
}

bool sameScreen(KpxHandle a, KpxHandle b) {
    return std::memcmp(KPXGetBits(a), KPXGetBits(b), pixelBytes(a)) == 0;
}

// Whether a frame's disposal leaves the screen as the frame left it.
bool leavesTheScreen(int disposal, const RECT& area) {
    return disposal != kGifDisposalRestorePrevious &&
           (disposal != kGifDisposalBackground || isEmpty(area));
}

bool sameArea(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// What the screen shows when the next frame comes, with the optimised frames and with the
// frames as they are. While the two agree only the first is kept: the second is made from it
// when they part.
class ScreensBeneath {
public:
    ScreensBeneath(KpxHandle screen, COLORREF canvas)
        : optimised_(copyOf(screen)), canvas_(canvas) {}

    KpxHandle optimised() const { return optimised_.get(); }
    bool agree() const { return agree_; }

    // Carries out the disposals of the frame just composed on screen: that of the optimised
    // frame and that of the frame as it is, each with its rectangle. differing: the rows where
    // the screen and the optimised screen beneath differ, when known. Returns the rows where the
    // two may differ afterwards.
    RowRange dispose(KpxHandle screen, int disposal, const RECT& area, int inputDisposal,
                     const RECT& inputArea, std::optional<RowRange> differing = {}) {
        const bool bothLeaveTheScreen =
            leavesTheScreen(disposal, area) && leavesTheScreen(inputDisposal, inputArea);
        if (agree_ &&
            (bothLeaveTheScreen || (disposal == inputDisposal && sameArea(area, inputArea)))) {
            disposeOnto(optimised_.get(), screen, disposal, area, canvas_, differing);
            if (disposal == kGifDisposalRestorePrevious)
                return differing ? *differing : allRows(screen);
            if (disposal == kGifDisposalBackground)
                return storedRowsOf(area, KPXHeight(screen));
            return {};
        }
        if (agree_)
            input_ = copyOf(optimised_.get());
        disposeOnto(optimised_.get(), screen, disposal, area, canvas_);
        // Without a screen of the frames as they are (memory is short), no frame is told to
        // stay as it is from here on.
        if (!input_.get()) {
            agree_ = false;
            return allRows(screen);
        }
        disposeOnto(input_.get(), screen, inputDisposal, inputArea, canvas_);
        agree_ = bothLeaveTheScreen || sameScreen(optimised_.get(), input_.get());
        return allRows(screen);
    }

private:
    ScopedImage optimised_;
    ScopedImage input_;
    COLORREF canvas_;
    bool agree_ = true;
};

// The code bits of a frame whose highest index is `highest`: those of the table that holds it.
int codeBitsFor(int highest) {
    int bits = 1;
    while (bits < 8 && (1 << bits) <= highest)
        ++bits;
    return bits;
}

// Whether a frame's table is the first frame's, its transparent entry aside: it is then saved
// without a table of its own.
bool isFirstTable(const ColourTable& table, const ColourTable& first, int transparent) {
    for (int i = 0; i < 256; ++i)
        if (i != transparent &&
            table[static_cast<std::size_t>(i)] != first[static_cast<std::size_t>(i)])
            return false;
    return true;
}

// The bits of the colour table a frame is saved with: none when it is the first frame's table
// (the transparent entry aside), else as many entries as its highest index needs (a power of
// two, at least two), which codeSize gets the bits of: the document saves each frame with as
// few code bits as its indices need.
std::size_t tableBits(const ColourTable& table, const ColourTable& first, int transparent,
                      int highest, int& codeSize) {
    codeSize = codeBitsFor(highest);
    return isFirstTable(table, first, transparent) ? 0 : std::size_t{24} << codeSize;
}

// The bits a frame takes in the file, roughly: its colour table and its pixels coded, within
// the rectangle of the pixels other than transparent (-1 none) when the crop to the visible
// pixels will cut the frame down to them. A wholly transparent frame that is cropped takes no
// more than its table: it is merged into the frame before, or written with its table. Past limit
// the count stops early, at some figure above it.
// covered is the highest index the frame's table must hold for the frames that share it.
std::size_t estimatedBits(KpxHandle image, const ColourTable& first, int transparent, bool cropped,
                          LzwMeasure& measure, std::size_t limit = SIZE_MAX, int covered = 0) {
    const KpxPixelLayout pixels = PixelLayoutOf(image);
    const int width = pixels.width;
    const int height = pixels.height;
    const std::size_t scan = static_cast<std::size_t>(pixels.scanBytes);
    const std::uint8_t* bits = pixels.bits;
    IndexSpan span{0, width - 1, 0, height - 1}; // stored rows
    if (cropped && transparent >= 0) {
        span = otherIndexSpan(bits, scan, width, height, transparent);
        if (span.right < 0) {
            int codeSize = 2;
            return tableBits(tableOf(image), first, transparent, covered, codeSize);
        }
    }
    const int left = span.left, right = span.right, top = span.top, bottom = span.bottom;
    int highest = covered;
    for (int y = bottom; y >= top; --y) {
        const std::uint8_t* row = bits + static_cast<std::size_t>(y) * scan;
        highest = std::max<int>(
            highest,
            kpx::highestIndex(std::span(row + left, static_cast<std::size_t>(right - left + 1))));
    }
    int codeSize = 2;
    const std::size_t table = tableBits(tableOf(image), first, transparent, highest, codeSize);
    if (table > limit)
        return table;
    const auto pixel = [&](int y, int x) { return bits[static_cast<std::size_t>(y) * scan + x]; };
    return table + measure.bitsOfRows(left, right, top, bottom, pixel, limit - table,
                                      std::max(codeSize, 2));
}

// Whether frame f, as it is, would code no longer than its difference frame.
bool isNoLongerAsItIs(const CObjFrame& f, const DifferenceFrame& frame, const ColourTable& first,
                      LzwMeasure& measure) {
    const auto image = static_cast<KpxHandle>(f.GetImage());
    if (const KpxPixelLayout pixels = PixelLayoutOf(image); pixels.bitCount != 8 || !pixels.bits)
        return false;
    const int transparent = transparentIndexOf(f);
    const std::size_t difference = estimatedBits(frame.image.get(), first, frame.unique,
                                                 frame.disposal != kGifDisposalBackground, measure);
    return estimatedBits(image, first, transparent, f.disposal != kGifDisposalBackground, measure,
                         difference) <= difference;
}

// ---- Frames the common palette does not pay for
//
// A frame converted to the common palette can code longer than it did: the palette may take
// more code bits than the few colours of the frame's own table. Such a frame keeps its picture as
// it was, in its own table; and when the first frame too is shorter as it was, every frame is
// weighed against the first frame's table as it was.

// A frame's picture before the conversion (a reference to it) and its transparency then; no
// picture when it was no plain 8-bit image.
struct PictureBefore {
    ScopedImage image;
    std::uint32_t transparency = 0;
};

// Whether the image is an 8-bit picture with its pixels.
bool isPlainEightBit(KpxHandle image) {
    const KpxPixelLayout pixels = PixelLayoutOf(image);
    return pixels.bitCount == 8 && pixels.bits;
}

std::vector<PictureBefore> picturesBefore(const FrameList& list) {
    std::vector<PictureBefore> out;
    for (auto it = list.begin(); isNotPlaceholder(list, it); ++it) {
        PictureBefore before;
        const auto image = static_cast<KpxHandle>(it->GetImage());
        if (image && isPlainEightBit(image) && !it->optimised && !it->softAlpha &&
            it->alphaValue == 0) {
            before.image = ScopedImage(KPXCreateImageFrom(image, 1));
            before.transparency = it->transparency;
        }
        out.push_back(std::move(before));
    }
    return out;
}

// The highest index of an 8-bit image; the search stops once it reaches `enough`.
int highestIndex(KpxHandle image, int enough = 255) {
    const KpxPixelLayout pixels = PixelLayoutOf(image);
    const int width = pixels.width;
    const std::size_t scan = static_cast<std::size_t>(pixels.scanBytes);
    const std::uint8_t* bits = pixels.bits;
    const int height = pixels.height;
    std::uint8_t highest = 0;
    for (int y = 0; y < height && highest < enough; ++y) {
        const std::uint8_t* row = bits + static_cast<std::size_t>(y) * scan;
        highest =
            std::max(highest, kpx::highestIndex(std::span(row, static_cast<std::size_t>(width))));
    }
    return highest;
}

// Whether some converted frame takes more code bits than it did: else none codes longer.
bool someFrameTakesMoreBits(const FrameList& list, const std::vector<PictureBefore>& before) {
    std::size_t k = 0;
    for (auto it = list.begin(); isNotPlaceholder(list, it); ++it, ++k) {
        const KpxHandle was = before[k].image.get();
        const auto now = static_cast<KpxHandle>(it->GetImage());
        if (!was || !now || !isPlainEightBit(now))
            continue;
        const int bitsWas = codeBitsFor(highestIndex(was, 128));
        if (bitsWas < 8 && highestIndex(now, 1 << bitsWas) >= (1 << bitsWas))
            return true;
    }
    return false;
}

int transparentIndexOf(std::uint32_t transparency) {
    return (transparency & kKpxTransparencyIndexFlag) ? static_cast<int>(transparency & 0xFF) : -1;
}

// The bits of the frames with the first frame as it is now (firstAsItWas false) or as it was,
// each other frame as it is or as it was, whichever codes shorter in the first frame's table;
// asItWas tells which each frame takes. SIZE_MAX when the first frame has no such picture. The
// first frame's codes are as long as its table, which holds the entries of the frames that
// share it.
std::size_t shortestBits(const FrameList& list, const std::vector<PictureBefore>& before,
                         bool firstAsItWas, std::vector<bool>& asItWas, LzwMeasure& measure) {
    asItWas.assign(before.size(), false);
    KpxHandle firstPicture = 0;
    int firstTransparent = -1;
    ColourTable first{};
    int covered = 0; // the highest index of the frames that share the first frame's table
    std::size_t total = 0;
    std::size_t k = 0;
    for (auto it = list.begin(); isNotPlaceholder(list, it); ++it, ++k) {
        const auto now = static_cast<KpxHandle>(it->GetImage());
        if (!now)
            continue;
        const bool plainNow = isPlainEightBit(now);
        const KpxHandle was = before[k].image.get();
        const int wasTransparent = transparentIndexOf(before[k].transparency);
        if (!firstPicture) {
            if (firstAsItWas ? !was : !plainNow)
                return SIZE_MAX;
            firstPicture = firstAsItWas ? was : now;
            firstTransparent = firstAsItWas ? wasTransparent : transparentIndexOf(*it);
            first = tableOf(firstPicture);
            asItWas[k] = firstAsItWas;
            continue;
        }
        if (!plainNow)
            continue; // it keeps its picture either way
        const int nowTransparent = transparentIndexOf(*it);
        const std::size_t bitsNow = estimatedBits(now, first, nowTransparent, false, measure);
        const std::size_t bitsWas =
            was ? estimatedBits(was, first, wasTransparent, false, measure, bitsNow) : SIZE_MAX;
        asItWas[k] = bitsWas < bitsNow;
        total += std::min(bitsWas, bitsNow);
        const KpxHandle taken = asItWas[k] ? was : now;
        if (isFirstTable(tableOf(taken), first, asItWas[k] ? wasTransparent : nowTransparent))
            covered = std::max(covered, highestIndex(taken));
    }
    if (!firstPicture)
        return SIZE_MAX;
    ColourTable noTable{};
    noTable.fill(0xFF000000); // no frame's table: the first frame's own table is counted
    return total + estimatedBits(firstPicture, noTable, firstTransparent, false, measure, SIZE_MAX,
                                 covered);
}

void takePictureBack(CObjFrame& f, PictureBefore& before) {
    f.transparency = before.transparency;
    if (const std::uint16_t old = f.SetImage(static_cast<std::uint16_t>(before.image.release())))
        KPXDeleteImage(old);
}

// Whether two 8-bit pictures of one size show the same: the same pixels transparent (index
// transparent, -1 none), the others in the same colours.
bool showsTheSame(KpxHandle a, int aTransparent, KpxHandle b, int bTransparent) {
    const KpxPixelLayout aPixels = PixelLayoutOf(a);
    const KpxPixelLayout bPixels = PixelLayoutOf(b);
    const int width = aPixels.width;
    const int height = aPixels.height;
    if (bPixels.bitCount != 8 || !bPixels.bits || bPixels.width != width ||
        bPixels.height != height)
        return false;
    const ColourTable aTable = tableOf(a);
    const ColourTable bTable = tableOf(b);
    const std::size_t aScan = static_cast<std::size_t>(aPixels.scanBytes);
    const std::size_t bScan = static_cast<std::size_t>(bPixels.scanBytes);
    const std::uint8_t* aBits = aPixels.bits;
    const std::uint8_t* bBits = bPixels.bits;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* aRow = aBits + static_cast<std::size_t>(y) * aScan;
        const std::uint8_t* bRow = bBits + static_cast<std::size_t>(y) * bScan;
        for (int x = 0; x < width; ++x) {
            const bool aClear = aRow[x] == aTransparent;
            if (aClear != (bRow[x] == bTransparent) ||
                (!aClear && aTable[aRow[x]] != bTable[bRow[x]]))
                return false;
        }
    }
    return true;
}

// Lets go of the pictures as they were that show otherwise than the frames now: a frame that the
// palette changed keeps the palette's colours, which the user chose.
void forgetPicturesThatShowOtherwise(const FrameList& list, std::vector<PictureBefore>& before) {
    std::size_t k = 0;
    for (auto it = list.begin(); isNotPlaceholder(list, it); ++it, ++k) {
        const KpxHandle was = before[k].image.get();
        const auto now = static_cast<KpxHandle>(it->GetImage());
        if (was && (!now || !showsTheSame(was, transparentIndexOf(before[k].transparency), now,
                                          transparentIndexOf(*it))))
            before[k].image.reset(0);
    }
}

// After the conversion to the common palette: the frames that show the same as they were and
// coded shorter so take their pictures back.
void keepFramesThePaletteDoesNotPayFor(FrameList& list, std::vector<PictureBefore>& before) {
    if (!someFrameTakesMoreBits(list, before))
        return;
    forgetPicturesThatShowOtherwise(list, before);
    LzwMeasure measure;
    std::vector<bool> withFirstNow;
    std::vector<bool> withFirstAsItWas;
    const std::size_t firstNow = shortestBits(list, before, false, withFirstNow, measure);
    const std::size_t firstAsItWas = shortestBits(list, before, true, withFirstAsItWas, measure);
    const std::vector<bool>& asItWas = firstAsItWas < firstNow ? withFirstAsItWas : withFirstNow;
    std::size_t k = 0;
    for (auto it = list.begin(); isNotPlaceholder(list, it); ++it, ++k)
        if (asItWas[k])
            takePictureBack(*it, before[k]);
}

// Whether the bare canvas may show: the first frame does not cover the screen, or some frame goes
// back to the background.
bool canvasMayShow(const FrameList& list) {
    const CObjFrame& first = list.front();
    const auto image = static_cast<KpxHandle>(first.GetImage());
    const int width = g_pAnimationData->AnimationWidth;
    const int height = g_pAnimationData->AnimationHeight;
    const bool covered = image && first.left <= 0 && first.top <= 0 &&
                         first.left + KPXWidth(image) >= width &&
                         first.top + KPXHeight(image) >= height;
    return !covered || std::any_of(list.begin(), list.end(), [](const CObjFrame& f) {
        return f.GetImage() && f.disposal == kGifDisposalBackground;
    });
}

// Whether the bare canvas may show on a screen: the first frame leaves some of it bare or
// transparent, or some frame clears its rectangle when it goes.
bool canvasMayShowAfterFirst(const FrameList& list) {
    const CObjFrame& first = list.front();
    const auto image = static_cast<KpxHandle>(first.GetImage());
    return canvasMayShow(list) || !image || KPXIsImageTransparent(image) ||
           first.disposal == kGifDisposalRestorePrevious;
}

// Viewers that do not show the bare canvas transparent fill it with entry 0 of the first frame's
// table (the background index the document writes): the common palette keeps the colour the
// first frame had there. Without transparent frames, which keep their other pixels away from
// entry 0, the entry that has that colour changes place with entry 0; else the colour of entry 0
// moves to an entry that repeats an earlier one, and when the palette has none to spare it
// stays as it is.
void keepCanvasColourAtEntryZero(std::array<PALETTEENTRY, 256>& palette, const FrameList& list) {
    const auto head = static_cast<KpxHandle>(list.front().GetImage());
    if (!head || KPXbpp(head) != 8)
        return;
    const COLORREF c = KPXGetColorFromPalette(head, 0) & 0xFFFFFF;
    const PALETTEENTRY entry{GetRValue(c), GetGValue(c), GetBValue(c), 0};
    const auto colourOf = [&](std::size_t i) {
        return RGB(palette[i].peRed, palette[i].peGreen, palette[i].peBlue);
    };
    if (colourOf(0) == c)
        return;
    const bool transparentFrames = std::any_of(list.begin(), list.end(), [](const CObjFrame& f) {
        return f.GetImage() && KPXIsImageTransparent(static_cast<KpxHandle>(f.GetImage()));
    });
    std::size_t spare = 0;
    for (std::size_t i = 1; i < palette.size(); ++i) {
        if (colourOf(i) == c && !transparentFrames) {
            std::swap(palette[0], palette[i]);
            return;
        }
        for (std::size_t j = 0; j < i && spare == 0; ++j)
            if (colourOf(j) == colourOf(i))
                spare = i;
    }
    if (spare == 0)
        return;
    palette[spare] = palette[0];
    palette[0] = entry;
}

// Converts the frames to the common palette, but for those it does not pay for; 2 when
// cancelled.
int convertToCommonPalette(OptimizerRun& run, int plainFrames) {
    FrameList& list = g_pAnimationData->frames;
    if (paletteKind(run.mode) == 0 && canvasMayShow(list))
        keepCanvasColourAtEntryZero(run.palette, list);
    std::vector<PictureBefore> before = picturesBefore(list);
    const int result = OptimizeToGlobalPalette256Ex(run.palette.data(), run.options,
                                                    run.paletteResult, plainFrames);
    if (result != kOptimizeCancelled)
        keepFramesThePaletteDoesNotPayFor(list, before);
    return result;
}

// Puts the frame information of frame f on image: its size, its place, the disposal, the given
// transparent index (-1 none), f's delay and strings, no objects.
void putFrameInfo(KpxHandle image, const CObjFrame& f, const DifferenceFrame& frame) {
    const int transparentIndex = frame.unique;
    const KpxPixelLayout pixels = PixelLayoutToRead(image);
    FrameInfo info{};
    info.width = pixels.width;
    info.height = pixels.height;
    info.left = frame.left;
    info.top = frame.top;
    info.delay = f.delay;
    info.disposal = frame.disposal;
    info.transparency = transparentIndex > -1 ? kKpxTransparencyIndexFlag +
                                                    static_cast<std::uint32_t>(transparentIndex)
                                              : 0;
    info.name = FrameInfoText(f.name);
    info.comment = FrameInfoText(f.comment);
    info.keepTransparency = 1;
    KPXSetImageFramesInfo(image, &info);
}

void setRendered(CObjFrame& f, ScopedImage image) {
    if (const std::uint16_t old = f.SetRenderedImage(static_cast<std::uint16_t>(image.release())))
        KPXDeleteImage(old);
}

// Every frame takes its rendered image as its base image and its place from that image.
void takeRenderedImages(FrameList& list) {
    for (CObjFrame& f : list) {
        const std::uint16_t rendered = f.GetRenderedImage();
        if (!rendered)
            continue;
        f.SetRenderedImage(0);
        if (const std::uint16_t old = f.SetImage(rendered))
            KPXDeleteImage(old);
        f.UpdateFromImageInfo();
        f.softAlpha = 0;
    }
}

bool usesIndexZero(KpxHandle image) {
    KpxIndexHistogramEntry histogram[256] = {};
    int useTransparency = 0;
    return KPXGenerateHistogramIndexImage(image, histogram, &useTransparency) > 0 &&
           histogram[0].count > 0;
}

// The first frame takes palette entry 0 of the second, so that the two tables agree; only when
// no pixel of the first frame shows that entry, since it would change colour otherwise.
void alignFirstPaletteEntry(FrameList& list) {
    if (list.size() < 2)
        return;
    const auto first = static_cast<KpxHandle>(list.front().GetImage());
    const auto second = static_cast<KpxHandle>(std::next(list.begin())->GetImage());
    if (!first || !second || usesIndexZero(first))
        return;
    KPXSetColorToPalette(first, 0, KPXGetColorFromPalette(second, 0));
    KPXFillDIBColorTable(first);
}

// ---- The table the difference frames share

// Colours in the order first added, each once. A bit per hashed colour tells most new colours
// apart without a look through the list.
class ColoursInOrder {
public:
    void add(COLORREF c) {
        const std::uint32_t bit = (c * 0x9E3779B1u) >> (32 - kFilterBits);
        if (filter_[bit] && std::find(list_.begin(), list_.end(), c) != list_.end())
            return;
        filter_[bit] = true;
        list_.push_back(c);
    }
    const std::vector<COLORREF>& list() const { return list_; }

private:
    static constexpr int kFilterBits = 12;
    std::bitset<std::size_t{1} << kFilterBits> filter_;
    std::vector<COLORREF> list_;
};

// Adds the colours the pixels of frame f show, in the order of their entries; the highest index
// its pixels use, none when f is no 8-bit image.
std::optional<int> addColoursShown(const CObjFrame& f, ColoursInOrder& colours) {
    const auto image = static_cast<KpxHandle>(f.GetImage());
    if (!isPlainEightBit(image))
        return std::nullopt;
    KpxIndexHistogramEntry histogram[256] = {};
    int useTransparency = 0;
    const int entries =
        std::min<int>(KPXGenerateHistogramIndexImage(image, histogram, &useTransparency), 256);
    const int transparent = transparentIndexOf(f);
    int highest = 0;
    for (int i = 0; i < entries; ++i) {
        if (histogram[i].count == 0)
            continue;
        highest = i;
        if (i != transparent)
            colours.add(RGB(histogram[i].red, histogram[i].green, histogram[i].blue));
    }
    return highest;
}

// Whether a frame's table has the first frame's colours in its entries up to `highest`, its
// transparent index aside: it is then saved without a table of its own.
bool sharesEntries(const ColourTable& table, const ColourTable& first, int highest,
                   int transparent) {
    for (int i = 0; i <= highest; ++i)
        if (i != transparent &&
            table[static_cast<std::size_t>(i)] != first[static_cast<std::size_t>(i)])
            return false;
    return true;
}

// The first frame's picture with its indices put among `colours` (a transparent pixel, which
// the background shows through, at entry 0).
ScopedImage inColours(KpxHandle image, int transparent, const std::vector<COLORREF>& colours) {
    const int width = KPXWidth(image);
    const int height = KPXHeight(image);
    ScopedImage out(KPXCreateImage(width, height, 8));
    if (!out.get())
        return out;
    std::array<std::uint8_t, 256> entry{};
    for (int i = 0; i < 256; ++i) {
        const auto at =
            std::find(colours.begin(), colours.end(), KPXGetColorFromPalette(image, i) & 0xFFFFFF);
        if (i != transparent && at != colours.end())
            entry[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(at - colours.begin());
    }
    const std::size_t scan = static_cast<std::size_t>(KPXGetScanBytes(image));
    const std::size_t outScan = static_cast<std::size_t>(KPXGetScanBytes(out.get()));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = KPXGetBits(image) + static_cast<std::size_t>(y) * scan;
        std::uint8_t* outRow = KPXGetBits(out.get()) + static_cast<std::size_t>(y) * outScan;
        for (int x = 0; x < width; ++x)
            outRow[x] = entry[row[x]];
    }
    return out;
}

// A frame's picture and the index it marks transparent (-1 none).
struct Picture {
    KpxHandle image = 0;
    int transparent = -1;
};

// Whether the shared table of `colours` codes shorter than the first frame's own table, which
// holds entries up to `covered` for the frames that share it, with the other frames in tables of
// their own: the first frame's codes as long as either table, each other frame's as long as its
// highest entry needs.
bool sharedTablePays(const Picture& first, int covered, const std::vector<Picture>& ownTables,
                     const std::vector<COLORREF>& colours) {
    const int sharedHighest = static_cast<int>(colours.size()) - 1;
    if (codeBitsFor(sharedHighest) <= codeBitsFor(covered))
        return true;
    LzwMeasure measure;
    ColourTable noTable{};
    noTable.fill(0xFF000000); // no frame's table: the frame's own table is counted
    const ColourTable firstTable = tableOf(first.image);
    std::size_t asTheyAre =
        estimatedBits(first.image, noTable, first.transparent, false, measure, SIZE_MAX, covered);
    for (const Picture& p : ownTables)
        asTheyAre += estimatedBits(p.image, firstTable, p.transparent, false, measure);
    const ScopedImage firstShared = inColours(first.image, first.transparent, colours);
    if (!firstShared.get())
        return false;
    std::size_t shared =
        estimatedBits(firstShared.get(), noTable, -1, false, measure, asTheyAre, sharedHighest);
    for (const Picture& p : ownTables) {
        if (shared >= asTheyAre)
            return false;
        const ScopedImage inShared = inColours(p.image, p.transparent, colours);
        if (!inShared.get())
            return false;
        // The frame's table is the shared one: no table of its own is counted.
        shared += estimatedBits(inShared.get(), tableOf(inShared.get()), -1, false, measure,
                                asTheyAre - shared);
    }
    return shared < asTheyAre;
}

// A table of the colours the frames show, each once, the first frame's first: frames written in
// it need only the code bits those colours take, however long the first frame's own table is,
// and no table of their own. Entries past them repeat entry 0, so that the saved table is no
// longer than needed. None when a frame is no 8-bit image, the colours leave no entry to spare
// for unchanged pixels or the table does not pay (a longer saved table makes every frame in it
// take longer codes).
std::optional<PaletteEntries> sharedTable(const FrameList& list) {
    ColoursInOrder shown;
    const std::vector<COLORREF>& colours = shown.list();
    const CObjFrame* first = nullptr;
    ColourTable firstTable{};
    int covered = 0; // the highest entry of the first frame's table as it is saved
    std::vector<Picture> ownTables;
    for (auto it = list.begin(); isNotPlaceholder(list, it); ++it) {
        const auto image = static_cast<KpxHandle>(it->GetImage());
        if (!image)
            continue;
        const std::optional<int> highest = addColoursShown(*it, shown);
        // Once the colours fill a whole table there is no shared one (see below).
        if (!highest || colours.size() >= 256)
            return std::nullopt;
        if (!first) {
            first = &*it;
            firstTable = tableOf(image);
        }
        if (first == &*it ||
            sharesEntries(tableOf(image), firstTable, *highest, transparentIndexOf(*it)))
            covered = std::max(covered, *highest);
        else
            ownTables.push_back({image, transparentIndexOf(*it)});
    }
    if (colours.empty() || colours.size() >= 256 ||
        !sharedTablePays({static_cast<KpxHandle>(first->GetImage()), transparentIndexOf(*first)},
                         covered, ownTables, colours))
        return std::nullopt;
    PaletteEntries out{};
    for (std::size_t i = 0; i < 256; ++i) {
        const COLORREF c = colours[i < colours.size() ? i : 0];
        out[i] = {GetRValue(c), GetGValue(c), GetBValue(c), 0};
    }
    return out;
}

// ---- Cropping to the visible pixels

// A picture frame with a transparent index and nothing drawn over it: the kind whose transparent
// border cropping can take away.
bool hasCroppableKind(const CObjFrame& f) {
    return f.GetImage() && !f.hasText && !f.hasVector &&
           (f.transparency & kKpxTransparencyIndexFlag);
}

bool isOptimalRectCandidate(const CObjFrame& f, int fromSecondFrame) {
    return (fromSecondFrame || f.selected) && hasCroppableKind(f) && !IsKeptFromCropByDisposal(f) &&
           KPXIsImageTransparent(static_cast<KpxHandle>(f.GetImage()));
}

void cropToRect(CObjFrame& f, const RECT& r) {
    const auto image = static_cast<KpxHandle>(f.GetImage());
    if (r.right - r.left >= KPXWidth(image) - 1 && r.bottom - r.top >= KPXHeight(image) - 1)
        return;
    const KpxHandle cropped = KPXCropImageEx(image, r.left, r.top, r.right, r.bottom, 1);
    if (!cropped)
        return;
    KPXDeleteImage(f.SetImage(static_cast<std::uint16_t>(cropped)));
    f.left += r.left;
    f.top += r.top;
    f.width = r.right - r.left + 1;
    f.height = r.bottom - r.top + 1;
}

// Viewers show a frame of a delay below two hundredths for a tenth of a second: such a delay is
// no time that adds up with the one before.
constexpr int kShortestKeptDelay = 2;

// Whether the wholly transparent frame at it can go, its delay added to the frame before: that
// frame leaves the screen as it is, and neither delay is one that viewers lengthen.
bool canMerge(const FrameList& list, FrameList::const_iterator it) {
    if (it == list.begin())
        return false;
    const CObjFrame& before = *std::prev(it);
    return before.disposal == kGifDisposalNone && before.delay >= kShortestKeptDelay &&
           it->delay >= kShortestKeptDelay;
}

void selectAfterMerge(int index) {
    if (index == g_pAnimationData->frameCount)
        --index;
    DeselectAllFrames();
    SelectFrame(index);
    SetCurrentFrame(index);
}

} // namespace

bool IsKeptFromCropByDisposal(const CObjFrame& f) {
    // A frame restored to the background clears its whole rectangle when it goes: cropping its
    // transparent border, or dropping it when it is wholly transparent, would leave what lies
    // there on the screen.
    return hasCroppableKind(f) && f.disposal == kGifDisposalBackground;
}

int OptimizeAnimation(OptimizeOptions options) {
    if (!g_pAnimationData)
        return 0;
    CAnimationData& a = *g_pAnimationData;
    FrameList& list = a.frames;
    OptimizerRun run(options);

    CropFramesToAnimation();
    run.provisional = renderObjectFramesForPalette(list);
    if (run.provisional == kOptimizeCancelled)
        return kOptimizeCancelled;
    if (const int kind = paletteKind(run.mode); kind != kNoPalette)
        run.paletteResult = CalculateGlobalPalette(run.palette.data(), kind, options);
    DeleteRenderedImages(list);

    const int plainFrames = a.RealFrameCount() - CountObjectFrames(-1);
    if (flattenFrames(list, run) == kOptimizeCancelled)
        return kOptimizeCancelled;
    if (options.word[kOptionRemoveComments])
        a.comment.clear();

    if (options.word[kOptionDifferenceMethod]) {
        if (convertsFrames(run.mode)) {
            run.provisional = convertToCommonPalette(run, plainFrames);
            if (run.provisional == kOptimizeCancelled)
                return kOptimizeCancelled;
        }
        if (RemoveRedundantPixels() == kOptimizeCancelled)
            return kOptimizeCancelled;
        CropFramesToOptimalRect(1);
        return run.provisional;
    }
    if (options.word[kOptionRedundantPixels])
        CropFramesToOptimalRect(1);
    return convertsFrames(run.mode) ? convertToCommonPalette(run, plainFrames) : run.provisional;
}

namespace {

// A frame written to go back to the background, and the picture the screen showed with it: the
// next frame may be drawn over that picture instead, the frame then leaving it.
struct ClearingFrame {
    CObjFrame* frame = nullptr;
    DifferenceFrame written; // its place, unique index and disposal, without the picture
    bool asItIs = false;     // it stays as it is
    ScopedImage picture;
};

DifferenceFrame placeOnly(const DifferenceFrame& frame) {
    DifferenceFrame out;
    out.left = frame.left;
    out.top = frame.top;
    out.unique = frame.unique;
    out.disposal = frame.disposal;
    return out;
}

// The frame leaves the screen as it is when it goes.
void leavePicture(ClearingFrame& c) {
    if (c.asItIs) {
        c.frame->disposal = kGifDisposalNone;
        return;
    }
    c.written.disposal = kGifDisposalNone;
    if (const auto rendered = static_cast<KpxHandle>(c.frame->GetRenderedImage()))
        putFrameInfo(rendered, *c.frame, c.written);
}

// Whether difference frame a codes shorter than the picture `other` (none: a always does) with
// its transparent index and disposal.
bool codesShorter(const DifferenceFrame& a, KpxHandle other, int otherTransparent,
                  int otherDisposal, const ColourTable& first, LzwMeasure& measure) {
    if (!other)
        return true;
    const std::size_t otherBits = estimatedBits(other, first, otherTransparent,
                                                otherDisposal != kGifDisposalBackground, measure);
    return estimatedBits(a.image.get(), first, a.unique, a.disposal != kGifDisposalBackground,
                         measure, otherBits) < otherBits;
}

} // namespace

int RemoveRedundantPixels() {
    if (!g_pAnimationData)
        return 0;
    CAnimationData& a = *g_pAnimationData;
    FrameList& list = a.frames;
    // Plain frames are composed here, one after the other; others through the library's chain.
    const bool chained = !std::all_of(list.begin(), list.end(), PlainFramesComposer::canDraw);
    if (chained) {
        const int built = BuildFramesImage(list, 0, 1);
        if (built != 1)
            return built == kOptimizeCancelled ? kOptimizeCancelled : 0;
    }
    const int width = a.AnimationWidth;
    const int height = a.AnimationHeight;
    const auto head = static_cast<KpxHandle>(list.front().GetImage());
    ScopedImage screen(KPXCreateImage(width, height, 24));
    if (!screen.get()) {
        SplitFramesImage(list, 0);
        return 0;
    }
    const ShownProgress progress(kfm5res::IDS_CAPTION_DIFFERENCE, a.RealFrameCount());
    DifferenceScratch scratch;
    // The screen starts as the bare canvas, which a viewer shows transparent: its pixels get a
    // colour that no frame shows, so that they are told from any a frame draws.
    scratch.canvas = {ColoursFramesShow(list).firstFree(), canvasMayShowAfterFirst(list)};
    const COLORREF canvas = scratch.canvas.colour;
    KPXFillImageByRGBColor2(screen.get(), canvas, 0, 0, width - 1, height - 1);
    ScreensBeneath beneath(screen.get(), canvas);
    PlainFramesComposer composer(canvas);
    std::optional<FirstTable> firstTable; // made once the first picture is known
    bool firstAsItIs = false;
    ColourTable firstTableSaved{};         // the first frame's table as it is saved
    std::optional<ClearingFrame> clearing; // the frame before, when it goes back to the background
    RowRange mayDiffer; // the rows where the screen and the one beneath may differ

    // Frames without a picture have no place in the chain: the chain index counts the others.
    int n = 0;
    for (auto it = list.begin(); isNotPlaceholder(list, it); ++it) {
        CObjFrame& f = *it;
        if (!f.GetImage())
            continue;
        const RECT area = frameArea(f, width, height);
        if (chained) {
            composeFrame(screen.get(), head, n, width, height, canvas);
            mayDiffer = allRows(screen.get());
        } else {
            composer.compose(screen.get(), f);
            mayDiffer = joined(mayDiffer, storedRowsOf(composer.lastTouched(), height));
        }
        if (!firstTable) {
            // Where the bare canvas shows beside the first frame, viewers that do not show it
            // transparent fill it from the first frame's table: that frame stays as it is.
            firstAsItIs = showsColour(screen.get(), canvas);
            firstTable.emplace(firstAsItIs ? entriesOf(head)
                                           : sharedTable(list).value_or(entriesOf(head)));
        }
        // The difference frame drawn over the screen `before` (known: the rows where the two
        // differ, when known).
        const auto differenceOver = [&](KpxHandle before, std::optional<RowRange> known = {}) {
            DifferenceFrame d;
            if (f.disposal == kGifDisposalBackground || f.disposal == kGifDisposalRestorePrevious)
                d = disposedFrame(*firstTable, screen.get(), before, area, f.disposal, scratch);
            if (!d.image.get() && n > 0 && known && known->to < known->from)
                d = unchangedFrame(*firstTable);
            if (!d.image.get()) {
                d = screenFrame(*firstTable, screen.get(), before, scratch, known);
                if (n > 0)
                    cropToChanges(d);
            }
            return d;
        };
        // The screen is not changed again until the disposal below: the rows where it differs
        // from the one beneath are found once, and only those are copied there.
        const RowRange differing = changedRows(screen.get(), beneath.optimised(), mayDiffer);
        DifferenceFrame frame = differenceOver(beneath.optimised(), differing);
        // A frame drawn over what it was drawn over before shows the same as before: it stays as
        // it is where no difference frame can show it or that codes no longer.
        bool asItIs = beneath.agree() &&
                      (!frame.image.get() || (n == 0 && firstAsItIs) ||
                       (n > 0 && isNoLongerAsItIs(f, frame, firstTableSaved, scratch.measure)));
        // After a frame that goes back to the background, this one may be drawn over the picture
        // that frame left instead, where that codes shorter: that frame then leaves it.
        if (clearing) {
            DifferenceFrame over = differenceOver(clearing->picture.get());
            const KpxHandle chosen =
                asItIs ? static_cast<KpxHandle>(f.GetImage()) : frame.image.get();
            const int chosenTransparent = asItIs ? transparentIndexOf(f) : frame.unique;
            const int chosenDisposal = asItIs ? f.disposal : frame.disposal;
            if (over.image.get() && codesShorter(over, chosen, chosenTransparent, chosenDisposal,
                                                 firstTableSaved, scratch.measure)) {
                leavePicture(*clearing);
                frame = std::move(over);
                asItIs = false;
            }
        }
        clearing.reset();
        if (!frame.image.get() && !asItIs) {
            // No frame can show what this one must: nothing is changed.
            SplitFramesImage(list, 0);
            DeleteRenderedImages(list);
            return 0;
        }
        if (n == 0)
            firstTableSaved =
                tableOf(frame.image.get() && !asItIs ? frame.image.get()
                                                     : static_cast<KpxHandle>(f.GetImage()));
        if ((asItIs ? f.disposal : frame.disposal) == kGifDisposalBackground)
            clearing = ClearingFrame{&f, placeOnly(frame), asItIs, copyOf(screen.get())};
        if (asItIs) {
            mayDiffer =
                beneath.dispose(screen.get(), f.disposal, area, f.disposal, area, differing);
        } else {
            mayDiffer = beneath.dispose(screen.get(), frame.disposal, placeOf(frame), f.disposal,
                                        area, differing);
            if (frame.unique > -1)
                SetImageTransparent(frame.image.get(), frame.unique);
            putFrameInfo(frame.image.get(), f, frame);
            setRendered(f, std::move(frame.image));
        }
        ++n;
        if (n > 1 && IsEscapePressed(0, n, nullptr)) {
            SplitFramesImage(list, 0);
            DeleteRenderedImages(list);
            return kOptimizeCancelled;
        }
    }
    screen = ScopedImage();
    SplitFramesImage(list, 0);
    takeRenderedImages(list);
    if (!firstAsItIs)
        alignFirstPaletteEntry(list);
    return 1;
}

void CropFramesToOptimalRect(int fromSecondFrame) {
    if (!g_pAnimationData)
        return;
    CAnimationData& a = *g_pAnimationData;
    FrameList& list = a.frames;
    int toSelect = -1;
    int index = fromSecondFrame ? 1 : 0;
    auto it = list.begin();
    if (index >= static_cast<int>(list.size()))
        it = list.end();
    else
        std::advance(it, index);
    while (it != list.end()) {
        CObjFrame& f = *it;
        if (!isOptimalRectCandidate(f, fromSecondFrame)) {
            ++it;
            ++index;
            continue;
        }
        RECT r{};
        const int transparentIndex = static_cast<int>(f.transparency & 0xFF);
        const bool whollyTransparent =
            KPXGetOptimalRect(&r, static_cast<KpxHandle>(f.GetImage()), transparentIndex) == 1;
        if (!whollyTransparent) {
            cropToRect(f, r);
        } else if (canMerge(list, it)) {
            std::prev(it)->delay += f.delay;
            if (f.selected && toSelect < 0)
                toSelect = index;
            it = list.erase(it);
            continue;
        }
        ++it;
        ++index;
    }
    a.UpdateFrameCount();
    if (toSelect >= 0)
        selectAfterMerge(toSelect);
}

int GetFileSizeOnDisk(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return 0;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<int>(static_cast<std::uint32_t>(size));
}
