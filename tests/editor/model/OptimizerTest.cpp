// The optimiser never changes what a viewer shows beyond what the user chose: with the options
// that keep colours every composed picture of the optimised animation equals the input's, both
// through the library's own composition and through giflib plus a small compositor here. Each
// option on a small fixture, cancelling at every poll, and the two size measurements.

#include "ComposedFrames.h"
#include "DocumentTestSupport.h"

#include "FrameChainBuild.h"
#include "FrameTransforms.h"
#include "ImageUtilities.h"
#include "Optimizer.h"
#include "PaletteRender.h"
#include "PlainFramesComposer.h"
#include "UndoHistory.h"

#include <gif_lib.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace {

constexpr COLORREF kBackground = 0xFFFFFF;
// A pixel of the bare canvas: viewers show it transparent (or, some, in a colour of the file's
// table).
constexpr std::uint32_t kCanvas = kfm::test::kBareCanvas;

// One composed picture (0x00RRGGBB, rows from the top) and how long it shows.
using Shown = kfm::test::ComposedPicture;
using Timeline = std::vector<Shown>;

// Consecutive equal pictures are one picture shown for their delays together: a frame that
// changes nothing is no change a viewer sees. picture and delay name the members of a frame that
// hold them.
template <typename Frame, typename Picture>
std::vector<Frame> mergeRepeats(const std::vector<Frame>& in, Picture Frame::*picture,
                                int Frame::*delay) {
    std::vector<Frame> out;
    for (const Frame& f : in) {
        if (!out.empty() && out.back().*picture == f.*picture)
            out.back().*delay += f.*delay;
        else
            out.push_back(f);
    }
    return out;
}

Timeline mergeRepeats(const Timeline& in) {
    return mergeRepeats(in, &Shown::pixels, &Shown::delay);
}

// ---- The independent compositor: giflib decodes, this composes (disposal 0..3).

int loopCountOf(const GifFileType* gif) {
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int b = 0; b + 1 < image.ExtensionBlockCount; ++b) {
            const ExtensionBlock& app = image.ExtensionBlocks[b];
            const ExtensionBlock& data = image.ExtensionBlocks[b + 1];
            if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
                std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount >= 3)
                return data.Bytes[1] | (data.Bytes[2] << 8);
        }
    }
    return -1;
}

struct GifTimeline {
    Timeline shown;
    int loopCount = -1;
    bool ok = false;
};

GifTimeline composeWithGiflib(const std::string& path, int width, int height) {
    GifTimeline result;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif)
        return result;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return result;
    }
    std::vector<std::uint32_t> screen(static_cast<std::size_t>(width) * height, kCanvas);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        const ColorMapObject* map =
            image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& d = image.ImageDesc;
        const std::vector<std::uint32_t> before = screen;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int sx = d.Left + x;
                const int sy = d.Top + y;
                const int index = image.RasterBits[y * d.Width + x];
                if (sx >= width || sy >= height || index == gcb.TransparentColor || !map ||
                    index >= map->ColorCount)
                    continue;
                const GifColorType c = map->Colors[index];
                screen[static_cast<std::size_t>(sy) * width + sx] =
                    (c.Red << 16) | (c.Green << 8) | c.Blue;
            }
        result.shown.push_back({screen, gcb.DelayTime});
        if (gcb.DisposalMode == DISPOSE_BACKGROUND || gcb.DisposalMode == DISPOSE_PREVIOUS)
            for (int y = d.Top; y < std::min(d.Top + d.Height, height); ++y)
                for (int x = d.Left; x < std::min(d.Left + d.Width, width); ++x) {
                    const std::size_t at = static_cast<std::size_t>(y) * width + x;
                    screen[at] = gcb.DisposalMode == DISPOSE_BACKGROUND ? kCanvas : before[at];
                }
    }
    result.loopCount = loopCountOf(gif);
    result.ok = true;
    DGifCloseFile(gif, &error);
    return result;
}

// One frame of a table animation: place, disposal, transparent index (-1 none), palette seed
// (frames with the same seed share colours; seed 0 is a table of 16 colours over and over, as
// files of few colours pad theirs) and the pattern of its indices.
struct FrameSpec {
    int left, top, width, height;
    int disposal;
    int transparent;
    int paletteSeed;
    std::function<int(int x, int y)> index;
};

struct AnimationCase {
    const char* name;
    int width, height;
    std::vector<FrameSpec> frames;
};

int checker(int x, int y) {
    return ((x / 2 + y / 2) % 2) ? 3 : 5;
}

// A 6 x 6 block of index 7 at (bx, by), index 0 elsewhere.
std::function<int(int, int)> blockAt(int bx, int by, int elsewhere = 0) {
    return [=](int x, int y) {
        return x >= bx && x < bx + 6 && y >= by && y < by + 6 ? 7 : elsewhere;
    };
}

// Each of the 256 indices once on a 16 x 16 frame.
int everyEntry(int x, int y) {
    return y * 16 + x;
}

// The same with the 4 x 4 block at (4, 4) mirrored left to right: still every index.
int mirroredBlock(int x, int y) {
    const bool inBlock = x >= 4 && x < 8 && y >= 4 && y < 8;
    return everyEntry(inBlock ? 11 - x : x, y);
}

// Eight indices scattered over the screen, 5 among them.
int noise(int x, int y) {
    return (x * 37 + y * 91 + x * y * 13) % 8;
}

// The noise with a solid block of index 5 over (2, 2)..(13, 9).
int solidBlockOverNoise(int x, int y) {
    return x >= 2 && x < 14 && y >= 2 && y < 10 ? 5 : noise(x, y);
}

std::vector<AnimationCase> animationTable() {
    const auto stripes = [](int x, int y) { return (x + y) % 4 + 1; };
    return {
        {"one frame", 12, 10, {{0, 0, 12, 10, 1, -1, 1, stripes}}},
        {"frames that cover the screen",
         16,
         12,
         {{0, 0, 16, 12, 1, -1, 1, stripes},
          {0, 0, 16, 12, 1, -1, 1, blockAt(3, 2, 2)},
          {0, 0, 16, 12, 1, -1, 1, blockAt(5, 4, 2)}}},
        {"moving object, transparency, keep",
         20,
         14,
         {{0, 0, 20, 14, 1, -1, 1, checker},
          {2, 3, 10, 8, 1, 0, 1, blockAt(1, 1)},
          {4, 3, 10, 8, 1, 0, 1, blockAt(2, 1)},
          {6, 5, 10, 8, 1, 0, 1, blockAt(3, 2)}}},
        {"disposal to background",
         20,
         14,
         {{0, 0, 20, 14, 1, -1, 1, checker},
          {2, 2, 10, 8, 2, 0, 1, blockAt(1, 1)},
          {8, 4, 10, 8, 2, 0, 1, blockAt(2, 1)},
          {3, 3, 6, 6, 1, -1, 1, stripes}}},
        {"disposal to previous",
         20,
         14,
         {{0, 0, 20, 14, 1, -1, 1, checker},
          {2, 2, 10, 8, 3, 0, 1, blockAt(1, 1)},
          {8, 4, 10, 8, 3, 0, 1, blockAt(2, 1)},
          {5, 5, 6, 6, 1, 0, 1, blockAt(0, 0)}}},
        {"unspecified disposal",
         16,
         12,
         {{0, 0, 16, 12, 0, -1, 1, stripes}, {4, 4, 8, 6, 0, -1, 1, checker}}},
        {"frames that do not move",
         16,
         12,
         {{0, 0, 16, 12, 1, -1, 1, stripes},
          {0, 0, 16, 12, 1, -1, 1, stripes},
          {2, 2, 8, 6, 1, 0, 1, [](int, int) { return 0; }},
          {0, 0, 16, 12, 1, -1, 1, stripes}}},
        {"local palettes",
         16,
         12,
         {{0, 0, 16, 12, 1, -1, 1, stripes},
          {2, 2, 10, 8, 1, 0, 2, blockAt(2, 1)},
          {4, 2, 10, 8, 1, -1, 3, checker}}},
        // Whole frames in one table of 16 colours repeated to 256 entries: every entry the
        // difference step may take for the unchanged pixels has the colour of another.
        {"frames that share a table of repeated colours",
         16,
         12,
         {{0, 0, 16, 12, 1, -1, 0, stripes},
          {0, 0, 16, 12, 1, -1, 0, blockAt(3, 2, 2)},
          {0, 0, 16, 12, 1, -1, 0, blockAt(5, 4, 2)}}},
        // Every index of the table shows, before and after a block in the middle is mirrored:
        // no entry is free for the unchanged pixels.
        {"frames that use every palette entry",
         16,
         16,
         {{0, 0, 16, 16, 1, -1, 1, everyEntry}, {0, 0, 16, 16, 1, -1, 1, mirroredBlock}}},
        // Two tables side by side: the screen shows 512 colours.
        {"a screen of more colours than one table",
         32,
         16,
         {{0, 0, 16, 16, 1, -1, 1, everyEntry},
          {16, 0, 16, 16, 1, -1, 2, everyEntry},
          {4, 4, 6, 6, 1, -1, 1, checker},
          {12, 4, 8, 8, 1, 0, 3, blockAt(1, 1)}}},
        // Inside the block some pixels do not change (the noise had 5 there): they may show
        // through as unchanged or be drawn in their own colour.
        {"a solid block over noise",
         16,
         12,
         {{0, 0, 16, 12, 1, -1, 1, noise}, {0, 0, 16, 12, 1, -1, 1, solidBlockOverNoise}}},
        // The right half goes back to the background while a third table fills the left half:
        // the frame that restores the background keeps that disposal, so the third frame shows
        // only its own table.
        {"a table beside one that goes back to the background",
         32,
         16,
         {{0, 0, 16, 16, 1, -1, 1, everyEntry},
          {16, 0, 16, 16, 2, -1, 2, everyEntry},
          {0, 0, 16, 16, 1, -1, 3, everyEntry}}},
        // The first frame, a table on the right half, goes back to the background while the
        // second fills the left half with another table: written whole, the first frame would
        // make 257 colours change at once, which no single frame can show; it keeps its
        // rectangle and disposal instead.
        {"a change that one table cannot hold",
         32,
         16,
         {{16, 0, 16, 16, 2, -1, 2, everyEntry}, {0, 0, 16, 16, 1, -1, 3, everyEntry}}},
        // The first frame goes back to the background: the next frame draws over the background
        // only.
        {"a first frame that goes back to the background",
         20,
         14,
         {{2, 2, 10, 8, 2, -1, 1, checker}, {8, 4, 6, 6, 1, -1, 1, stripes}}},
        // Frames of one table after a first frame that shows every entry of it: no entry is
        // free for the unchanged pixels of the screens after it, one of which goes back to the
        // background.
        {"frames of one table after one that shows every entry",
         16,
         16,
         {{0, 0, 16, 16, 1, -1, 1, everyEntry},
          {4, 4, 6, 6, 2, -1, 1, checker},
          {2, 8, 8, 6, 1, 0, 1, blockAt(1, 0)},
          {0, 0, 16, 16, 3, -1, 1, mirroredBlock},
          {6, 2, 8, 8, 1, 0, 1, blockAt(0, 1, 0)}}},
        // Frames of one table between which the object goes back to the background or to the
        // picture before it.
        {"frames of one table that go back to the background or the picture before",
         20,
         14,
         {{0, 0, 20, 14, 1, -1, 1, checker},
          {2, 2, 10, 8, 2, -1, 1, blockAt(1, 1, 3)},
          {8, 4, 10, 8, 3, 0, 1, blockAt(2, 1)},
          {4, 3, 10, 8, 3, -1, 1, stripes},
          {1, 1, 18, 12, 2, 0, 1, blockAt(5, 4)},
          {6, 6, 6, 6, 1, 0, 1, blockAt(0, 0)}}},
        // A few entries far apart in a table of 256 colours, the background showing beside the
        // first frame and a later frame bringing colours of its own: the frames are written in
        // one short table of the colours they show.
        {"a few entries of a long table",
         20,
         14,
         {{0, 0, 16, 14, 1, -1, 1, [](int x, int y) { return (x + y) % 3 == 0 ? 250 : 2; }},
          {3, 2, 8, 8, 1, 0, 1, blockAt(1, 1)},
          {6, 4, 8, 8, 1, 0, 2, blockAt(2, 1)},
          {14, 8, 6, 6, 2, -1, 1, [](int x, int) { return x < 3 ? 2 : 250; }},
          {2, 2, 8, 8, 1, 0, 1, blockAt(0, 2)}}},
    };
}

// The options that keep every colour: no conversion to a smaller palette and no quantised
// object frames.
struct OptionsCase {
    const char* name;
    OptimizeOptions options;
};

OptimizeOptions optionsOf(int mode, int redundant, int special, int difference, int colours = 256) {
    OptimizeOptions o{};
    o.word[kOptionPaletteMode] = mode;
    o.word[kOptionRedundantPixels] = redundant;
    o.word[kOptionRemoveSpecialInfo] = special;
    o.word[kOptionDifferenceMethod] = difference;
    o.word[kOptionNumColors] = colours;
    return o;
}

std::vector<OptionsCase> keepingOptions() {
    return {{"redundant pixels", optionsOf(11, 1, 0, 0)},
            {"difference method", optionsOf(11, 1, 1, 1)},
            {"difference method, nothing else", optionsOf(11, 0, 1, 1)}};
}

class OptimizerTest : public DocumentFixture {
protected:
    void SetUp() override {
        DocumentFixture::SetUp();
        g_Settings.animBkColor = kBackground;
    }

    void build(const AnimationCase& c) {
        animation().AnimationWidth = c.width;
        animation().AnimationHeight = c.height;
        animation().loopCount = 3;
        int delay = 5;
        for (const FrameSpec& s : c.frames) {
            CObjFrame& f = addFrame(s.left, s.top, s.width, s.height, 8);
            const auto image = static_cast<KpxHandle>(f.GetImage());
            BITMAPINFO* info = KPXGetBitmapInfoHeader(image);
            for (int i = 0; i < 256; ++i)
                info->bmiColors[i] =
                    s.paletteSeed == 0
                        ? RGBQUAD{static_cast<BYTE>(i % 16 * 16), static_cast<BYTE>(i % 16 * 9),
                                  static_cast<BYTE>(200 - i % 16 * 5), 0}
                        : RGBQUAD{static_cast<BYTE>(i * 29 + s.paletteSeed * 50),
                                  static_cast<BYTE>(255 - i * 13 * s.paletteSeed),
                                  static_cast<BYTE>(i * 7 + s.paletteSeed), 0};
            const int row = KPXGetScanBytes(image);
            std::uint8_t* bits = KPXGetBits(image);
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x)
                    bits[(s.height - 1 - y) * row + x] = static_cast<std::uint8_t>(s.index(x, y));
            KPXFillDIBColorTable(image);
            f.disposal = s.disposal;
            f.delay = delay++;
            if (s.transparent >= 0) {
                f.transparency = kKpxTransparencyIndexFlag + s.transparent;
                SetImageTransparent(static_cast<short>(image), s.transparent);
            }
            f.PutFrameInfo(0);
        }
    }

    // The pictures the library composes after each frame, the bare canvas told apart.
    Timeline composeWithLibrary() { return kfm::test::composeFramesTellingCanvasApart(); }

    GifTimeline saveAndCompose(const std::string& name) {
        const std::string path = files.file(name);
        if (doc->OnSaveDocument(path.c_str()) != 1)
            return {};
        return composeWithGiflib(path, animation().AnimationWidth, animation().AnimationHeight);
    }

    // Where two timelines first differ, for the failure message.
    static std::string difference(const Timeline& a, const Timeline& b) {
        if (a.size() != b.size())
            return "pictures: " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].delay != b[i].delay)
                return "delay of picture " + std::to_string(i);
            if (a[i].pixels != b[i].pixels)
                return "pixels of picture " + std::to_string(i);
        }
        return "";
    }

    struct FrameState {
        int left, top, width, height, delay, disposal;
        std::uint32_t transparency;
        std::string name, comment;
        std::uint16_t image;
        bool operator==(const FrameState&) const = default;
    };
    std::vector<FrameState> frameStates() {
        std::vector<FrameState> out;
        for (const CObjFrame& f : animation().frames)
            out.push_back({f.left, f.top, f.width, f.height, f.delay, f.disposal, f.transparency,
                           f.name, f.comment, f.GetImage()});
        return out;
    }

    // The files in the temporary folder, recursively.
    std::set<std::string> temporaryFiles() {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(tempFolder.path()))
            out.insert(e.path().string());
        return out;
    }
};

TEST_F(OptimizerTest, ComposedPicturesStayTheSame) {
    for (const AnimationCase& c : animationTable())
        for (const OptionsCase& o : keepingOptions()) {
            SCOPED_TRACE(std::string(c.name) + " / " + o.name);
            animation().ResetFrames();
            build(c);
            const Timeline libraryBefore = mergeRepeats(composeWithLibrary());
            const GifTimeline giflibBefore = saveAndCompose("before.gif");
            ASSERT_TRUE(giflibBefore.ok);
            ASSERT_EQ(difference(libraryBefore, mergeRepeats(giflibBefore.shown)), "")
                << "the two compositors agree on the input";

            EXPECT_NE(OptimizeAnimation(o.options), kOptimizeCancelled);
            const Timeline libraryAfter = mergeRepeats(composeWithLibrary());
            EXPECT_EQ(difference(libraryBefore, libraryAfter), "") << "library composition";
            const GifTimeline giflibAfter = saveAndCompose("after.gif");
            ASSERT_TRUE(giflibAfter.ok);
            EXPECT_EQ(difference(mergeRepeats(giflibBefore.shown), mergeRepeats(giflibAfter.shown)),
                      "")
                << "giflib composition";
            EXPECT_EQ(giflibAfter.loopCount, giflibBefore.loopCount);
            EXPECT_EQ(animation().loopCount, 3);
        }
}

// The composer tells which part of the screen each frame may have changed (the frame's own
// rectangle and the one the frame before gave back): the optimiser compares only those rows of
// the screens. No pixel outside it changes, and it is no larger than those rectangles.
TEST_F(OptimizerTest, ComposerTellsWhereAFrameChangedTheScreen) {
    for (const AnimationCase& c : animationTable()) {
        SCOPED_TRACE(c.name);
        animation().ResetFrames();
        build(c);
        if (!std::all_of(animation().frames.begin(), animation().frames.end(),
                         PlainFramesComposer::canDraw))
            continue;
        ScopedImage screen(KPXCreateImage(c.width, c.height, 24));
        KPXFillImageByRGBColor2(screen.get(), RGB(1, 2, 3), 0, 0, c.width - 1, c.height - 1);
        const std::size_t bytes =
            static_cast<std::size_t>(KPXGetScanBytes(screen.get())) * c.height;
        PlainFramesComposer composer(RGB(1, 2, 3));
        RECT before{}; // the rectangle of the frame before, when it gives it back
        for (const FrameSpec& spec : c.frames) {
            const CObjFrame& f = frameAt(static_cast<int>(&spec - c.frames.data()));
            const std::vector<std::uint8_t> was(KPXGetBits(screen.get()),
                                                KPXGetBits(screen.get()) + bytes);
            composer.compose(screen.get(), f);
            const RECT t = composer.lastTouched();
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    if (x >= t.left && x < t.right && y >= t.top && y < t.bottom)
                        continue;
                    const std::size_t at =
                        static_cast<std::size_t>(c.height - 1 - y) * KPXGetScanBytes(screen.get()) +
                        3 * static_cast<std::size_t>(x);
                    ASSERT_EQ(std::memcmp(&was[at], KPXGetBits(screen.get()) + at, 3), 0)
                        << "pixel " << x << ", " << y << " changed outside the rectangle";
                }
            const RECT own{std::max(spec.left, 0), std::max(spec.top, 0),
                           std::min(spec.left + spec.width, c.width),
                           std::min(spec.top + spec.height, c.height)};
            const RECT bound{
                std::min(own.left, before.right > before.left ? before.left : own.left),
                std::min(own.top, before.bottom > before.top ? before.top : own.top),
                std::max(own.right, before.right), std::max(own.bottom, before.bottom)};
            EXPECT_GE(t.left, bound.left);
            EXPECT_GE(t.top, bound.top);
            EXPECT_LE(t.right, bound.right);
            EXPECT_LE(t.bottom, bound.bottom);
            before = spec.disposal >= 2 ? own : RECT{};
        }
    }
}

TEST_F(OptimizerTest, CancelAtEveryPollLeavesTheAnimationAsItWas) {
    const AnimationCase c = animationTable()[2];
    const std::vector<OptimizeOptions> runs = {optionsOf(11, 1, 1, 1), optionsOf(0, 1, 1, 1, 64),
                                               optionsOf(10, 1, 0, 0)};
    for (const OptimizeOptions& options : runs) {
        animation().ResetFrames();
        build(c);
        CObjFrame& text = frameAt(1);
        text.hasText = 1;
        TheUndoHistory().Reset();
        const auto before = frameStates();
        const Timeline pictures = composeWithLibrary();
        const auto filesBefore = temporaryFiles();
        int completedAt = -1;
        for (int poll = 0; poll < 200 && completedAt < 0; ++poll) {
            SCOPED_TRACE("Esc at poll " + std::to_string(poll));
            shellFake.escapeAfter = poll;
            TheUndoHistory().BeginStep(kUndoKindOptimise);
            const int result = OptimizeAnimation(options);
            TheUndoHistory().EndStep(1);
            if (result != kOptimizeCancelled) {
                completedAt = poll;
                break;
            }
            ASSERT_TRUE(TheUndoHistory().Undo());
            EXPECT_TRUE(frameStates() == before);
            EXPECT_EQ(composeWithLibrary().size(), pictures.size());
            EXPECT_EQ(difference(composeWithLibrary(), pictures), "");
            EXPECT_EQ(temporaryFiles(), filesBefore);
        }
        shellFake.escapeAfter = -1;
        EXPECT_GT(completedAt, 2) << "every step polls Esc";
        TheUndoHistory().Reset();
    }
}

// ---- Each option on a small fixture

class OptimizerOptionsTest : public OptimizerTest {
protected:
    // Optimises the built animation with the difference method and saves it to after.gif, which
    // must show what the animation showed before; the saved file's path.
    std::string optimiseAndSaveShowingTheSame(int width, int height) {
        const GifTimeline before = saveAndCompose("before.gif");
        EXPECT_TRUE(before.ok);
        EXPECT_NE(OptimizeAnimation(optionsOf(11, 1, 1, 1)), kOptimizeCancelled);
        const std::string path = files.file("after.gif");
        EXPECT_EQ(doc->OnSaveDocument(path.c_str()), 1);
        const GifTimeline after = composeWithGiflib(path, width, height);
        EXPECT_TRUE(after.ok);
        EXPECT_EQ(difference(mergeRepeats(before.shown), mergeRepeats(after.shown)), "");
        return path;
    }

    // Six frames of 24 x 16 in which an object of colours objectAt moves to the right over a
    // ground of colours groundAt.
    static AnimationCase movingObject(std::function<int(int, int)> groundAt,
                                      std::function<int(int)> objectAt) {
        AnimationCase moving{"", 24, 16, {}};
        for (int i = 0; i < 6; ++i)
            moving.frames.push_back({0, 0, 24, 16, 1, -1, 1, [=](int x, int y) {
                                         const bool object =
                                             x >= 2 + 3 * i && x < 6 + 3 * i && y >= 4 && y < 9;
                                         return object ? objectAt(x) : groundAt(x, y);
                                     }});
        return moving;
    }
};

TEST_F(OptimizerOptionsTest, CommentsAndTitles) {
    build(animationTable()[1]);
    animation().comment = "made by hand";
    for (CObjFrame& f : animation().frames) {
        f.name = "name";
        f.comment = "title";
    }
    OptimizeOptions comments = optionsOf(11, 0, 0, 0);
    comments.word[kOptionRemoveComments] = 1;
    OptimizeAnimation(comments);
    EXPECT_EQ(animation().comment, "");
    EXPECT_EQ(frameAt(0).name, "");
    EXPECT_EQ(frameAt(1).comment, "title") << "the titles stay";

    OptimizeOptions titles = optionsOf(11, 0, 0, 0);
    titles.word[kOptionRemoveTitles] = 1;
    OptimizeAnimation(titles);
    EXPECT_EQ(frameAt(1).comment, "");
}

TEST_F(OptimizerOptionsTest, SpecialInformation) {
    build(animationTable()[1]);
    CObjFrame& text8 = frameAt(1);
    text8.hasText = 1;
    SetImageTransparent(static_cast<short>(text8.GetImage()), 0);
    CObjFrame& deep = addFrame(2, 2, 6, 4, 24);
    IPLImageFillByColor(deep.GetImage(), 0, RGB(10, 200, 30));
    deep.hasText = 1;
    deep.delay = 1;
    CObjFrame& control = addFrame(0, 0, 4, 4, 8);
    control.hasControl = 1;
    const std::uint16_t controlPicture = control.GetImage();

    OptimizeOptions keep = optionsOf(11, 0, 0, 0);
    OptimizeAnimation(keep);
    EXPECT_TRUE(frameAt(1).hasText) << "without the option objects stay";

    OptimizeOptions special = optionsOf(11, 0, 1, 0);
    OptimizeAnimation(special);
    EXPECT_FALSE(frameAt(1).hasText) << "an 8-bit text frame is flattened";
    EXPECT_EQ(KPXbpp(frameAt(3).GetImage()), 8) << "a 24-bit frame is quantised";
    EXPECT_TRUE(frameAt(3).hasText) << "and keeps its text source";
    EXPECT_FALSE(frameAt(4).hasControl);
    EXPECT_EQ(frameAt(4).GetImage(), controlPicture) << "the control picture stays";
}

TEST_F(OptimizerOptionsTest, DifferenceMethodLeavesOnlyWhatChanges) {
    build(animationTable()[1]); // three full frames, a block moving on a plain ground
    OptimizeAnimation(optionsOf(11, 0, 1, 1));
    ASSERT_EQ(animation().RealFrameCount(), 3);
    EXPECT_EQ(frameAt(0).width, 16) << "the first frame stays whole";
    EXPECT_EQ(frameAt(0).transparency, 0u);
    // The block moved from (3,2) to (5,4): the changed pixels span (3,2)..(10,9).
    const CObjFrame& third = frameAt(2);
    EXPECT_EQ(third.left, 3);
    EXPECT_EQ(third.top, 2);
    EXPECT_EQ(third.width, 8);
    EXPECT_EQ(third.height, 8);
    EXPECT_EQ(third.disposal, 1);
    EXPECT_NE(third.transparency & kKpxTransparencyIndexFlag, 0u);
}

// A frame that goes back to the background or to the picture before it when it goes keeps
// that disposal: what it clears away is no part of the next frame, which would otherwise redraw
// it. A frame that goes back to the background keeps its rectangle too, the area it clears.
TEST_F(OptimizerOptionsTest, DifferenceMethodKeepsFramesThatGoBack) {
    const std::vector<AnimationCase> table = animationTable();
    const auto named = [&](const std::string& name) {
        return *std::find_if(table.begin(), table.end(),
                             [&](const AnimationCase& c) { return name == c.name; });
    };
    struct Case {
        const char* name;
        int disposal;
    };
    for (const Case& c : {Case{"disposal to background", 2}, Case{"disposal to previous", 3}}) {
        SCOPED_TRACE(c.name);
        animation().ResetFrames();
        const AnimationCase input = named(c.name);
        build(input);
        ASSERT_NE(OptimizeAnimation(optionsOf(11, 1, 1, 1)), kOptimizeCancelled);
        ASSERT_EQ(animation().RealFrameCount(), 4);
        for (int i = 1; i <= 2; ++i) {
            const FrameSpec& spec = input.frames[static_cast<std::size_t>(i)];
            const CObjFrame& f = frameAt(i);
            EXPECT_EQ(f.disposal, c.disposal) << "frame " << i;
            if (c.disposal == 2)
                EXPECT_EQ(std::vector<int>({f.left, f.top, f.width, f.height}),
                          std::vector<int>({spec.left, spec.top, spec.width, spec.height}))
                    << "frame " << i;
            else
                EXPECT_LE(f.width * f.height, spec.width * spec.height) << "frame " << i;
        }
    }
}

// The difference method makes no file larger: a frame that would code longer as its difference
// stays as it is where the screen beneath it is what it was drawn over, and a first frame that
// goes away keeps its rectangle and disposal.
TEST_F(OptimizerOptionsTest, DifferenceMethodMakesNoFileLarger) {
    for (const AnimationCase& c : animationTable()) {
        SCOPED_TRACE(c.name);
        animation().ResetFrames();
        build(c);
        const std::string before = files.file("before.gif");
        ASSERT_EQ(doc->OnSaveDocument(before.c_str()), 1);
        ASSERT_NE(OptimizeAnimation(optionsOf(11, 1, 1, 1)), kOptimizeCancelled);
        const std::string after = files.file("after.gif");
        ASSERT_EQ(doc->OnSaveDocument(after.c_str()), 1);
        EXPECT_LE(std::filesystem::file_size(after), std::filesystem::file_size(before));
    }
}

// Frames that show only colours of the first frame's table are written in that table: the entry
// of their unchanged pixels, which no viewer shows, keeps the table's colour, and no frame
// carries a copy of the table that differs in it alone.
TEST_F(OptimizerOptionsTest, DifferenceMethodWritesFramesInTheFirstTable) {
    build(movingObject([](int x, int y) { return (x * 3 + y * 5) % 40; }, [](int) { return 200; }));
    const std::string path = optimiseAndSaveShowingTheSame(24, 16);

    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->ImageCount, 6);
    int localTables = 0;
    int transparentFrames = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        localTables += gif->SavedImages[i].ImageDesc.ColorMap ? 1 : 0;
        GraphicsControlBlock gcb{};
        if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK &&
            gcb.TransparentColor != NO_TRANSPARENT_COLOR)
            ++transparentFrames;
    }
    DGifCloseFile(gif, &error);
    EXPECT_EQ(localTables, 0);
    EXPECT_EQ(transparentFrames, 5) << "every frame after the first keeps its unchanged pixels";
}

// Frames that show a few entries of a long table are written in a table of just the colours
// they show, so that their codes are no longer than those colours need.
TEST_F(OptimizerOptionsTest, DifferenceMethodWritesFewColoursInAShortTable) {
    build(movingObject([](int x, int y) { return (x * 3 + y * 5) % 12; },
                       [](int x) { return 200 + x % 3; }));
    const std::string path = optimiseAndSaveShowingTheSame(24, 16);

    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    ASSERT_NE(gif->SColorMap, nullptr);
    EXPECT_EQ(gif->SColorMap->ColorCount, 16) << "12 colours of the ground, 3 of the object";
    for (int i = 0; i < gif->ImageCount; ++i)
        EXPECT_EQ(gif->SavedImages[i].ImageDesc.ColorMap, nullptr) << "frame " << i;
    DGifCloseFile(gif, &error);
}

// A frame whose every pixel changes has no unchanged pixels to mark: it names no transparent
// index and is written in the first frame's table.
TEST_F(OptimizerOptionsTest, DifferenceMethodMarksNothingWhereEveryPixelChanges) {
    build({"",
           12,
           10,
           {{0, 0, 12, 10, 0, -1, 1, [](int x, int y) { return (x + y) % 4 + 1; }},
            {0, 0, 12, 10, 0, -1, 1, [](int x, int y) { return (x + y) % 4 + 5; }}}});
    const std::string path = optimiseAndSaveShowingTheSame(12, 10);
    ASSERT_EQ(animation().RealFrameCount(), 2);
    EXPECT_EQ(frameAt(1).transparency, 0u);
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    ASSERT_EQ(gif->ImageCount, 2);
    EXPECT_EQ(gif->SavedImages[1].ImageDesc.ColorMap, nullptr);
    GraphicsControlBlock gcb{};
    if (DGifSavedExtensionToGCB(gif, 1, &gcb) == GIF_OK)
        EXPECT_EQ(gcb.TransparentColor, NO_TRANSPARENT_COLOR);
    DGifCloseFile(gif, &error);
}

// An unchanged pixel shows the same marked unchanged or drawn in its own colour; the frame takes
// whichever codes shorter. A solid block over noise codes shorter whole than with holes where
// the noise had the block's colour already.
TEST_F(OptimizerOptionsTest, DifferenceMethodDrawsUnchangedPixelsWhereThatCodesShorter) {
    const std::vector<AnimationCase> table = animationTable();
    const AnimationCase c = *std::find_if(table.begin(), table.end(), [](const AnimationCase& a) {
        return std::string(a.name) == "a solid block over noise";
    });
    build(c);
    ASSERT_NE(OptimizeAnimation(optionsOf(11, 1, 1, 1)), kOptimizeCancelled);
    ASSERT_EQ(animation().RealFrameCount(), 2);
    const CObjFrame& second = frameAt(1);
    EXPECT_EQ(second.left, 2);
    EXPECT_EQ(second.top, 2);
    ASSERT_EQ(second.width, 12);
    ASSERT_EQ(second.height, 8);
    const auto image = static_cast<KpxHandle>(second.GetImage());
    const std::uint8_t* bits = KPXGetBits(image);
    const int scan = KPXGetScanBytes(image);
    std::set<int> indices;
    for (int y = 0; y < second.height; ++y)
        for (int x = 0; x < second.width; ++x)
            indices.insert(bits[static_cast<std::size_t>(y) * scan + x]);
    EXPECT_EQ(indices.size(), 1u) << "the block is drawn whole, without unchanged holes";
}

// Without a common palette the difference method keeps colours that the first frame's table
// lacks: a frame's own palette and the background showing beside the first frame.
TEST_F(OptimizerOptionsTest, DifferenceMethodKeepsColoursOutsideTheFirstTable) {
    build({"",
           12,
           10,
           {{0, 0, 6, 10, 1, -1, 1, [](int, int) { return 4; }},
            {6, 0, 6, 10, 1, -1, 2, [](int, int) { return 9; }}}});
    const auto ownColour = [](KpxHandle image, int index) {
        const RGBQUAD c = KPXGetBitmapInfoHeader(image)->bmiColors[index];
        return static_cast<std::uint32_t>((c.rgbRed << 16) | (c.rgbGreen << 8) | c.rgbBlue);
    };
    const std::uint32_t left = ownColour(static_cast<KpxHandle>(frameAt(0).GetImage()), 4);
    const std::uint32_t right = ownColour(static_cast<KpxHandle>(frameAt(1).GetImage()), 9);
    const Timeline before = composeWithLibrary();

    OptimizeAnimation(optionsOf(11, 0, 1, 1));
    ASSERT_EQ(animation().RealFrameCount(), 2);
    const auto first = static_cast<KpxHandle>(frameAt(0).GetImage());
    EXPECT_EQ(pixelColour(first, 2, 5), left);
    EXPECT_EQ(frameAt(0).width, 6) << "beside the bare canvas the first frame stays as it is";
    const CObjFrame& second = frameAt(1);
    EXPECT_EQ(second.left, 6) << "the unchanged half is cropped away";
    EXPECT_EQ(second.width, 6);
    EXPECT_EQ(pixelColour(static_cast<KpxHandle>(second.GetImage()), 1, 5), right)
        << "the frame keeps its own palette's colour";
    EXPECT_EQ(difference(before, composeWithLibrary()), "");
}

// A frame's colours never go to a nearest entry: when the first frame's table has no entry to
// spare, the frame takes a table of its own; when its changed pixels fill a whole table it is
// written as their opaque rectangle; a first frame that goes back to the background keeps its
// rectangle and disposal, so that what it clears away is no change the next frame must show.
TEST_F(OptimizerOptionsTest, DifferenceMethodNeverMapsColoursToNearestEntries) {
    const auto table = animationTable();
    const auto named = [&](const std::string& name) {
        return *std::find_if(table.begin(), table.end(),
                             [&](const AnimationCase& c) { return name == c.name; });
    };
    {
        SCOPED_TRACE("every entry in use");
        build(named("frames that use every palette entry"));
        const Timeline before = composeWithLibrary();
        ASSERT_EQ(RemoveRedundantPixels(), 1);
        EXPECT_EQ(difference(before, composeWithLibrary()), "");
        EXPECT_NE(frameAt(1).transparency & kKpxTransparencyIndexFlag, 0u)
            << "the unchanged pixels still become transparent";
    }
    {
        SCOPED_TRACE("512 colours on the screen");
        animation().ResetFrames();
        build(named("a screen of more colours than one table"));
        const Timeline before = composeWithLibrary();
        ASSERT_EQ(RemoveRedundantPixels(), 1);
        EXPECT_EQ(difference(before, composeWithLibrary()), "");
        const CObjFrame& right = frameAt(1);
        EXPECT_EQ(right.left, 16) << "the changed half, opaque";
        EXPECT_EQ(right.width, 16);
        EXPECT_EQ(right.transparency, 0u);
        // The first frame on the background is 257 colours: only its own half is written.
        EXPECT_EQ(frameAt(0).width, 16);
        EXPECT_EQ(frameAt(0).transparency, 0u);
    }
    {
        SCOPED_TRACE("257 colours would change at once");
        animation().ResetFrames();
        build(named("a change that one table cannot hold"));
        const Timeline before = composeWithLibrary();
        ASSERT_EQ(RemoveRedundantPixels(), 1);
        EXPECT_EQ(difference(before, composeWithLibrary()), "");
        const CObjFrame& first = frameAt(0);
        EXPECT_EQ(std::vector<int>({first.left, first.width, first.disposal}),
                  std::vector<int>({16, 16, 2}));
        for (const CObjFrame& f : animation().frames)
            EXPECT_EQ(f.GetRenderedImage(), 0);
    }
}

// The first frame takes palette entry 0 of the second only when none of its pixels shows it:
// the two tables then agree there, and no pixel changes colour.
TEST_F(OptimizerOptionsTest, DifferenceMethodAlignsTheFirstPaletteEntry) {
    // Index 0 where the second frame's block comes: only the block changes.
    const auto zeroUnderBlock = [](int x, int y) {
        return x >= 5 && x < 11 && y >= 3 && y < 9 ? 0 : 3;
    };
    const std::vector<std::pair<const char*, std::function<int(int, int)>>> cases = {
        {"one index", [](int, int) { return 3; }}, {"index 0 under the block", zeroUnderBlock}};
    for (const auto& [name, firstIndices] : cases) {
        SCOPED_TRACE(name);
        animation().ResetFrames();
        build(
            {"",
             12,
             10,
             {{0, 0, 12, 10, 1, -1, 0, firstIndices}, {0, 0, 12, 10, 1, -1, 0, blockAt(5, 3, 3)}}});
        const Timeline before = composeWithLibrary();
        ASSERT_EQ(RemoveRedundantPixels(), 1);
        EXPECT_EQ(difference(before, composeWithLibrary()), "");
        const auto first = static_cast<KpxHandle>(frameAt(0).GetImage());
        const auto second = static_cast<KpxHandle>(frameAt(1).GetImage());
        bool usesZero = false;
        for (int y = 0; y < KPXHeight(first); ++y)
            for (int x = 0; x < KPXWidth(first); ++x)
                usesZero = usesZero || KPXGetBits(first)[y * KPXGetScanBytes(first) + x] == 0;
        if (!usesZero)
            EXPECT_EQ(KPXGetColorFromPalette(first, 0), KPXGetColorFromPalette(second, 0));
    }
}

TEST_F(OptimizerOptionsTest, RedundantPixelsCropFromTheSecondFrameAndMergeEmptyFrames) {
    build({"",
           20,
           14,
           {{0, 0, 20, 14, 1, 0, 1, blockAt(2, 2)},
            {0, 0, 20, 14, 1, 0, 1, blockAt(4, 3)},
            {0, 0, 20, 14, 1, 0, 1, [](int, int) { return 0; }},
            {0, 0, 20, 14, 2, 0, 1, blockAt(1, 1)},
            {0, 0, 20, 14, 1, 0, 1, [](int, int) { return 0; }}}});
    OptimizeAnimation(optionsOf(11, 1, 0, 0));
    ASSERT_EQ(animation().RealFrameCount(), 4) << "the empty frame after disposal 1 is merged";
    EXPECT_EQ(frameAt(0).width, 20) << "the first frame is never cropped";
    EXPECT_EQ(frameAt(1).left, 4);
    EXPECT_EQ(frameAt(1).top, 3);
    EXPECT_EQ(frameAt(1).width, 6);
    EXPECT_EQ(frameAt(1).delay, 6 + 7);
    EXPECT_EQ(frameAt(2).width, 20) << "a frame restored to the background keeps its rectangle";
    EXPECT_EQ(frameAt(3).width, 20) << "an empty frame after disposal 2 stays";
}

// Viewers show a frame of a delay below two hundredths for a tenth of a second: a wholly
// transparent frame of such a delay, or after one, stays a frame of its own.
TEST_F(OptimizerOptionsTest, RedundantPixelsKeepEmptyFramesOfShortDelays) {
    struct Case {
        int before, empty;
        bool merged;
    };
    for (const Case& c : {Case{5, 2, true}, Case{5, 1, false}, Case{0, 5, false}}) {
        SCOPED_TRACE(std::to_string(c.before) + " then " + std::to_string(c.empty));
        animation().ResetFrames();
        build({"",
               20,
               14,
               {{0, 0, 20, 14, 1, 0, 1, blockAt(2, 2)},
                {0, 0, 20, 14, 1, 0, 1, blockAt(4, 3)},
                {0, 0, 20, 14, 1, 0, 1, [](int, int) { return 0; }}}});
        frameAt(1).delay = c.before;
        frameAt(2).delay = c.empty;
        OptimizeAnimation(optionsOf(11, 1, 0, 0));
        ASSERT_EQ(animation().RealFrameCount(), c.merged ? 2 : 3);
        EXPECT_EQ(frameAt(1).delay, c.merged ? c.before + c.empty : c.before);
    }
}

// A frame that changes nothing becomes one pixel of the unchanged index at once: a long
// animation of a still screen does not hold a whole screen a frame until the crop.
TEST_F(OptimizerOptionsTest, DifferenceMethodMakesUnchangedFramesOnePixel) {
    build({"",
           20,
           14,
           {{0, 0, 20, 14, 1, -1, 0, blockAt(2, 2)},
            {0, 0, 20, 14, 1, -1, 0, blockAt(2, 2)},
            {0, 0, 20, 14, 1, -1, 0, blockAt(2, 2)},
            {0, 0, 20, 14, 1, -1, 0, blockAt(6, 4)}}});
    const Timeline before = composeWithLibrary();
    ASSERT_EQ(RemoveRedundantPixels(), 1);
    EXPECT_EQ(difference(before, composeWithLibrary()), "");
    for (const int i : {1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::vector<int>({frameAt(i).width, frameAt(i).height}),
                  std::vector<int>({1, 1}));
        EXPECT_NE(frameAt(i).transparency & kKpxTransparencyIndexFlag, 0u);
    }
    EXPECT_GT(frameAt(3).width, 1) << "a frame that changes keeps the rectangle of its changes";
}

TEST_F(OptimizerOptionsTest, PaletteModes) {
    const auto tableOf = [&](int frame) {
        const RGBQUAD* c = KPXGetBitmapInfoHeader(frameAt(frame).GetImage())->bmiColors;
        return std::vector<std::uint32_t>(reinterpret_cast<const std::uint32_t*>(c),
                                          reinterpret_cast<const std::uint32_t*>(c) + 216);
    };
    build(animationTable()[2]); // an opaque first frame, transparent pixels in the others
    const auto original = tableOf(1);
    OptimizeAnimation(optionsOf(11, 0, 0, 0));
    EXPECT_EQ(tableOf(1), original) << "mode 11 converts no frame";

    OptimizeAnimation(optionsOf(10, 0, 0, 0));
    const RGBQUAD cube = KPXGetBitmapInfoHeader(frameAt(1).GetImage())->bmiColors[215];
    EXPECT_EQ(cube.rgbRed, 255);
    EXPECT_EQ(cube.rgbGreen, 255);
    EXPECT_EQ(cube.rgbBlue, 255);
    EXPECT_EQ(frameAt(1).transparency, kKpxTransparencyIndexFlag + 255u);
    EXPECT_EQ(frameAt(0).transparency, 0u) << "a frame without transparent pixels needs no index";
}

int distinctColours(KpxHandle image) {
    std::set<std::uint32_t> colours;
    for (int y = 0; y < KPXHeight(image); ++y)
        for (int x = 0; x < KPXWidth(image); ++x)
            colours.insert(DocumentFixture::pixelColour(image, x, y));
    return static_cast<int>(colours.size());
}

TEST_F(OptimizerOptionsTest, NumberOfColoursAndDither) {
    const auto gradient = [](int x, int y) { return (x * 5 + y * 3) % 40; };
    const AnimationCase c{"", 24, 16, {{0, 0, 24, 16, 1, -1, 1, gradient}}};
    build(c);
    EXPECT_GT(distinctColours(frameAt(0).GetImage()), 30);
    OptimizeAnimation(optionsOf(0, 0, 0, 0, 4));
    EXPECT_LE(distinctColours(frameAt(0).GetImage()), 4);

    // Dither is its own word: remove-comments alone gives the undithered picture.
    const auto convertOnCube = [&](int word, int value) {
        animation().ResetFrames();
        build(c);
        OptimizeOptions o = optionsOf(10, 0, 0, 0);
        o.word[word] = value;
        OptimizeAnimation(o);
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                pixels.push_back(pixelColour(frameAt(0).GetImage(), x, y));
        return pixels;
    };
    const auto plain = convertOnCube(kOptionDither, 0);
    EXPECT_NE(convertOnCube(kOptionDither, 1), plain);
    EXPECT_EQ(convertOnCube(kOptionRemoveComments, 1), plain);
}

TEST_F(OptimizerOptionsTest, AnAnimationWithoutFrames) {
    EXPECT_NE(OptimizeAnimation(optionsOf(0, 1, 1, 1)), kOptimizeCancelled);
    EXPECT_EQ(animation().RealFrameCount(), 0);
    EXPECT_EQ(RemoveRedundantPixels(), 1);
}

// ---- The common palette with the page's defaults

OptimizeOptions pageDefaults() {
    OptimizeOptions o = optionsOf(1, 1, 1, 0, 256);
    o.word[kOptionRemoveComments] = 1;
    o.word[kOptionRemoveTitles] = 1;
    return o;
}

std::set<std::uint32_t> coloursShown(const Timeline& shown) {
    std::set<std::uint32_t> out;
    for (const Shown& s : shown)
        out.insert(s.pixels.begin(), s.pixels.end());
    return out;
}

// The mean difference of a channel between the pictures of two timelines of the same shape
// (256: they differ in shape).
double meanChannelError(const Timeline& a, const Timeline& b) {
    if (a.size() != b.size())
        return 256;
    double sum = 0;
    std::size_t channels = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].pixels.size() != b[i].pixels.size())
            return 256;
        for (std::size_t k = 0; k < a[i].pixels.size(); ++k)
            for (int shift = 0; shift < 24; shift += 8) {
                sum += std::abs(static_cast<int>((a[i].pixels[k] >> shift) & 0xFF) -
                                static_cast<int>((b[i].pixels[k] >> shift) & 0xFF));
                ++channels;
            }
    }
    return channels ? sum / static_cast<double>(channels) : 0;
}

// How far the colours of a picture lie from grey: the mean of max - min over its pixels.
double meanSaturation(const std::vector<std::uint32_t>& pixels) {
    double sum = 0;
    for (const std::uint32_t c : pixels) {
        const int r = static_cast<int>(c >> 16 & 0xFF);
        const int g = static_cast<int>(c >> 8 & 0xFF);
        const int b = static_cast<int>(c & 0xFF);
        sum += std::max({r, g, b}) - std::min({r, g, b});
    }
    return pixels.empty() ? 0 : sum / static_cast<double>(pixels.size());
}

// Frames that together hold no more colours than the palette: one table of exactly those
// colours for all of them, and not a pixel changes. Where the first frame leaves the canvas bare,
// entry 0 keeps the colour it had, in which some viewers show the canvas.
TEST_F(OptimizerTest, CommonPaletteKeepsColoursThatFit) {
    struct Case {
        const char* name;
        AnimationCase animation;
        std::size_t colours;
    };
    // Ten frames of twenty colours each, every frame with a table of its own, some with
    // transparent pixels; and four frames that share all 256 entries of one table.
    AnimationCase tenFrames{"", 40, 20, {}};
    for (int k = 0; k < 10; ++k)
        tenFrames.frames.push_back({(k % 5) * 8, (k / 5) * 10, 8, 10, 1, k % 3 == 2 ? 0 : -1, k + 1,
                                    [](int x, int y) { return 1 + (x + 8 * y) % 20; }});
    AnimationCase fullTable{"", 16, 16, {}};
    for (int k = 0; k < 4; ++k)
        fullTable.frames.push_back(
            {0, 4 * k, 16, 4, 1, -1, 1, [k](int x, int y) { return 64 * k + 16 * y + x; }});
    for (const Case& c : {Case{"200 colours in 10 frames", tenFrames, 200},
                          Case{"256 colours, no transparency", fullTable, 256}}) {
        SCOPED_TRACE(c.name);
        animation().ResetFrames();
        build(c.animation);
        const Timeline before = composeWithLibrary();
        std::set<std::uint32_t> colours = coloursShown(before);
        ASSERT_EQ(colours.erase(kCanvas), 1u) << "the first frame leaves the canvas bare";
        ASSERT_EQ(colours.size(), c.colours);
        // Viewers that show the bare canvas in entry 0 of the file's first table keep seeing it
        // in that entry's colour.
        const auto entry0 = [&] {
            const RGBQUAD c = KPXGetBitmapInfoHeader(frameAt(0).GetImage())->bmiColors[0];
            return static_cast<std::uint32_t>((c.rgbRed << 16) | (c.rgbGreen << 8) | c.rgbBlue);
        };
        const std::uint32_t canvasColour = entry0();
        std::set<std::uint32_t> expected = colours;
        expected.insert(canvasColour);
        const GifTimeline fileBefore = saveAndCompose("before.gif");
        ASSERT_TRUE(fileBefore.ok);

        EXPECT_NE(OptimizeAnimation(pageDefaults()), kOptimizeCancelled);
        EXPECT_EQ(difference(before, composeWithLibrary()), "");
        const GifTimeline fileAfter = saveAndCompose("after.gif");
        ASSERT_TRUE(fileAfter.ok);
        EXPECT_EQ(difference(fileBefore.shown, fileAfter.shown), "");

        const RGBQUAD* table = KPXGetBitmapInfoHeader(frameAt(0).GetImage())->bmiColors;
        std::set<std::uint32_t> held;
        for (int i = 0; i < 256; ++i)
            held.insert((table[i].rgbRed << 16) | (table[i].rgbGreen << 8) | table[i].rgbBlue);
        EXPECT_EQ(held, expected) << "the common table holds the frames' colours and the canvas's";
        EXPECT_EQ(entry0(), canvasColour);
        for (const CObjFrame& f : animation().frames)
            if (f.GetImage())
                EXPECT_EQ(std::memcmp(KPXGetBitmapInfoHeader(f.GetImage())->bmiColors, table,
                                      256 * sizeof(RGBQUAD)),
                          0)
                    << "every frame has the common table";
    }
}

// Two frames whose colours together are more than one table holds: the common palette loses
// no more than gifsicle's (-O3 --colors 256 on the same file), and colours stay colours.
// A common palette that needs more code bits than a frame's own few colours does not pay for a
// frame that shows the same either way: the frame keeps its picture in its own table. Here the
// first frame's two colours would take 5-bit codes in the palette of 18 colours, so every frame
// stays as it was and the file grows no larger.
TEST_F(OptimizerTest, CommonPaletteKeepsFramesItDoesNotPayFor) {
    AnimationCase fewColours{
        "", 40, 30, {{0, 0, 40, 30, 1, -1, 1, [](int x, int y) { return (x / 5 + y / 3) % 2; }}}};
    for (int k = 0; k < 4; ++k)
        fewColours.frames.push_back({4 + 5 * k, 3 + 3 * k, 12, 12, 2, -1, k + 2,
                                     [](int x, int y) { return (x / 3 + y / 4) % 4; }});
    build(fewColours);
    const Timeline before = composeWithLibrary();
    const std::string input = files.file("before.gif");
    ASSERT_EQ(doc->OnSaveDocument(input.c_str()), 1);
    const GifTimeline fileBefore = composeWithGiflib(input, 40, 30);
    ASSERT_TRUE(fileBefore.ok);

    EXPECT_NE(OptimizeAnimation(pageDefaults()), kOptimizeCancelled);
    EXPECT_EQ(difference(before, composeWithLibrary()), "");
    const std::string output = files.file("after.gif");
    ASSERT_EQ(doc->OnSaveDocument(output.c_str()), 1);
    const GifTimeline fileAfter = composeWithGiflib(output, 40, 30);
    ASSERT_TRUE(fileAfter.ok);
    EXPECT_EQ(difference(fileBefore.shown, fileAfter.shown), "");
    EXPECT_LE(std::filesystem::file_size(output), std::filesystem::file_size(input));

    int error = 0;
    GifFileType* gif = DGifOpenFileName(output.c_str(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    ASSERT_NE(gif->SColorMap, nullptr);
    EXPECT_EQ(gif->SColorMap->ColorCount, 2) << "the first frame keeps its two colours";
    for (int i = 1; i < gif->ImageCount; ++i) {
        const ColorMapObject* own = gif->SavedImages[i].ImageDesc.ColorMap;
        ASSERT_NE(own, nullptr) << "frame " << i;
        EXPECT_EQ(own->ColorCount, 4) << "frame " << i;
    }
    DGifCloseFile(gif, &error);
}

TEST_F(OptimizerTest, CommonPaletteOfMoreColoursStaysCloseToGifsicle) {
    build({"",
           32,
           16,
           {{0, 0, 16, 16, 1, -1, 1, everyEntry}, {16, 0, 16, 16, 1, -1, 2, everyEntry}}});
    const GifTimeline input = saveAndCompose("input.gif");
    ASSERT_TRUE(input.ok);
    ASSERT_GT(coloursShown(input.shown).size(), 500u);

    const std::string peer = files.file("gifsicle.gif");
    const std::string command = "gifsicle -O3 --colors 256 --no-warnings '" +
                                files.file("input.gif") + "' -o '" + peer + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const GifTimeline byGifsicle = composeWithGiflib(peer, 32, 16);
    ASSERT_TRUE(byGifsicle.ok);

    EXPECT_NE(OptimizeAnimation(pageDefaults()), kOptimizeCancelled);
    const GifTimeline ours = saveAndCompose("ours.gif");
    ASSERT_TRUE(ours.ok);
    const double ourError = meanChannelError(input.shown, ours.shown);
    const double peerError = meanChannelError(input.shown, byGifsicle.shown);
    EXPECT_LE(ourError, 1.1 * peerError) << "ours " << ourError << ", gifsicle " << peerError;
    EXPECT_GE(meanSaturation(ours.shown.back().pixels),
              0.9 * meanSaturation(input.shown.back().pixels));
}

// ---- The corpus: every setting of the page on the GIF test suite and Pillow's GIFs

struct PageSetting {
    const char* name;
    OptimizeOptions options;
    bool reducesPalette;
};

std::vector<PageSetting> pageSettings() {
    OptimizeOptions strongest = pageDefaults();
    strongest.word[kOptionDifferenceMethod] = 1;
    std::vector<PageSetting> out = {{"the page's defaults", pageDefaults(), true},
                                    {"the page's strongest", strongest, true}};
    for (const OptionsCase& o : keepingOptions())
        out.push_back({o.name, o.options, false});
    return out;
}

// Files whose frames show more colours than a palette of 256 holds: the palette reduction the
// page asks for loses some of them, no more than this mean difference of a channel (0..255).
// Every other file keeps every picture exactly, the bare canvas included.
const std::map<std::string, double> kReducedByThePalette = {
    {"pillow/palette_not_needed_for_second_frame.gif", 0.6},
    {"pillow/no_palette_with_transparency_after_rgb.gif", 0.05},
    {"pygif/high-color.gif", 16},
};

std::vector<std::filesystem::path> corpusGifs() {
    std::vector<std::filesystem::path> out;
    for (const char* folder : {"gif/pillow", "gif/pygif"})
        for (const auto& e : std::filesystem::directory_iterator(kfm::test::testDataPath(folder)))
            if (e.path().extension() == ".gif")
                out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::string corpusName(const std::filesystem::path& path) {
    return path.parent_path().filename().string() + "/" + path.filename().string();
}

// Whether two timelines of one shape leave the bare canvas at the same pixels.
bool sameCanvas(const Timeline& a, const Timeline& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].pixels.size() != b[i].pixels.size() || a[i].delay != b[i].delay)
            return false;
        for (std::size_t k = 0; k < a[i].pixels.size(); ++k)
            if ((a[i].pixels[k] == kCanvas) != (b[i].pixels[k] == kCanvas))
                return false;
    }
    return true;
}

class OptimizerCorpusTest : public OptimizerTest {
protected:
    // What the open animation shows through the library and through giflib after a save.
    struct Shows {
        Timeline library;
        GifTimeline file;
    };
    Shows shows(const std::string& saveAs) {
        return {mergeRepeats(composeWithLibrary()), saveAndCompose(saveAs)};
    }
};

TEST_F(OptimizerCorpusTest, EveryPageSettingKeepsWhatTheFilesShow) {
    int optimised = 0;
    const auto opens = [&](const std::filesystem::path& path) {
        return doc->OnOpenDocument(path.c_str()) && animation().RealFrameCount() > 0;
    };
    for (const std::filesystem::path& path : corpusGifs()) {
        const std::string name = corpusName(path);
        SCOPED_TRACE(name);
        if (!opens(path))
            continue;
        // What the file shows as it is, once for all the settings.
        const Shows before = shows("before.gif");
        ASSERT_TRUE(before.file.ok);
        const Timeline fileBefore = mergeRepeats(before.file.shown);
        for (const PageSetting& setting : pageSettings()) {
            SCOPED_TRACE(setting.name);
            if (!opens(path)) // each setting optimises the file as it is
                continue;
            ASSERT_NE(OptimizeAnimation(setting.options), kOptimizeCancelled);
            const Shows after = shows("after.gif");
            ASSERT_TRUE(after.file.ok);
            ++optimised;
            const Timeline fileAfter = mergeRepeats(after.file.shown);
            const auto reduced = kReducedByThePalette.find(name);
            if (setting.reducesPalette && reduced != kReducedByThePalette.end()) {
                EXPECT_TRUE(sameCanvas(before.library, after.library));
                EXPECT_LE(meanChannelError(before.library, after.library), reduced->second);
                EXPECT_TRUE(sameCanvas(fileBefore, fileAfter));
                EXPECT_LE(meanChannelError(fileBefore, fileAfter), reduced->second);
                continue;
            }
            EXPECT_EQ(difference(before.library, after.library), "") << "library composition";
            EXPECT_EQ(difference(fileBefore, fileAfter), "") << "giflib composition";
        }
    }
    EXPECT_GT(optimised, 400) << "the corpus opens";
}

// ---- ImageMagick's composed frames of a few of those files

// The CRC-32 of bytes, by zlib.
std::uint32_t crc32Of(const std::vector<std::uint8_t>& bytes) {
    return static_cast<std::uint32_t>(::crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

// A composed picture as 8-bit RGBA rows from the top, the bare canvas as 0,0,0,0.
std::vector<std::uint8_t> rgbaOf(const Shown& s) {
    std::vector<std::uint8_t> out;
    out.reserve(s.pixels.size() * 4);
    for (const std::uint32_t p : s.pixels) {
        const bool canvas = p == kCanvas;
        out.push_back(canvas ? 0 : static_cast<std::uint8_t>(p >> 16));
        out.push_back(canvas ? 0 : static_cast<std::uint8_t>(p >> 8));
        out.push_back(canvas ? 0 : static_cast<std::uint8_t>(p));
        out.push_back(canvas ? 0 : 255);
    }
    return out;
}

// One composed frame: its delay and the CRC-32 of its RGBA.
using FrameCrc = std::pair<int, std::uint32_t>;

// ImageMagick's composed frames of each file (gif/peers/coalesced-imagemagick.tsv).
std::map<std::string, std::vector<FrameCrc>> imageMagickFrames() {
    std::map<std::string, std::vector<FrameCrc>> out;
    std::ifstream in(kfm::test::testDataPath("gif/peers/coalesced-imagemagick.tsv"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string file;
        int frame = 0, width = 0, height = 0, delay = 0;
        std::string crc;
        fields >> file >> frame >> width >> height >> delay >> crc;
        out[file].push_back({delay, static_cast<std::uint32_t>(std::stoul(crc, nullptr, 16))});
    }
    return out;
}

// The files that ImageMagick composes as viewers do (the canvas transparent) show, after every
// setting of the page, ImageMagick's frames of the input.
TEST_F(OptimizerCorpusTest, EveryPageSettingShowsImageMagicksFrames) {
    const auto expected = imageMagickFrames();
    ASSERT_GE(expected.size(), 6u);
    for (const auto& [file, frames] : expected)
        for (const PageSetting& setting : pageSettings()) {
            SCOPED_TRACE(file + " / " + setting.name);
            const std::filesystem::path path = kfm::test::testDataPath("gif/pillow/" + file);
            ASSERT_TRUE(doc->OnOpenDocument(path.c_str()));
            ASSERT_NE(OptimizeAnimation(setting.options), kOptimizeCancelled);
            const GifTimeline after = saveAndCompose("after.gif");
            ASSERT_TRUE(after.ok);
            std::vector<FrameCrc> shown;
            for (const Shown& s : after.shown)
                shown.push_back({s.delay, crc32Of(rgbaOf(s))});
            EXPECT_EQ(mergeRepeats(shown, &FrameCrc::second, &FrameCrc::first),
                      mergeRepeats(frames, &FrameCrc::second, &FrameCrc::first));
        }
}

// ---- The size measurements

TEST_F(OptimizerTest, SizeMeasurements) {
    build(animationTable()[2]);
    EXPECT_EQ(doc->GetFileSize(), 0) << "no file yet";
    EXPECT_EQ(doc->MeasureSavedFileSize(0), 0u);
    const auto filesBefore = temporaryFiles();
    const unsigned measured = doc->MeasureSavedFileSize(static_cast<short>(frameAt(0).GetImage()));
    EXPECT_EQ(temporaryFiles(), filesBefore) << "the temporary GIF is removed";
    const std::string path = files.file("saved.gif");
    ASSERT_TRUE(doc->OnSaveDocument(path.c_str()));
    EXPECT_EQ(measured, std::filesystem::file_size(path));
    doc->SetPathName(path, FALSE);
    EXPECT_EQ(doc->GetFileSize(), static_cast<int>(measured));
    EXPECT_EQ(GetFileSizeOnDisk(files.file("missing.gif")), 0);
}

// ---- Transparency levels: the file shows what the editor shows

// The largest difference of one channel between two pictures of the same size.
int largestChannelDifference(const std::vector<std::uint32_t>& a,
                             const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            largest = std::max(largest, std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                                                 static_cast<int>((b[i] >> shift) & 0xFF)));
    return largest;
}

class TransparencyLevelTest : public OptimizerTest {
protected:
    struct Case {
        int depth;
        int level;
    };
    static std::vector<Case> cases() { return {{8, 50}, {8, 100}, {24, 50}, {24, 100}}; }
    static std::string nameOf(const Case& c) {
        return std::to_string(c.depth) + " bits, level " + std::to_string(c.level);
    }

    // A striped ground, a block over it and the frame under test over both: a picture of many
    // colours (a palette frame or a 24-bit one) that then takes the level.
    void buildLevelAnimation(const Case& c) {
        animation().ResetFrames();
        build({"",
               20,
               14,
               {{0, 0, 20, 14, 1, -1, 1, [](int x, int y) { return (x + y) % 4 + 1; }},
                {3, 2, 8, 6, 1, -1, 1, [](int, int) { return 9; }}}});
        CObjFrame& top = addFrame(2, 3, 12, 8, c.depth);
        const auto image = static_cast<KpxHandle>(top.GetImage());
        if (c.depth == 8) {
            BITMAPINFO* info = KPXGetBitmapInfoHeader(image);
            for (int i = 0; i < 256; ++i)
                info->bmiColors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(200 - i / 2),
                                             static_cast<BYTE>(40 + i / 3), 0};
            KPXFillDIBColorTable(image);
        }
        for (int y = 0; y < 8; ++y) {
            std::uint8_t* row = KPXGetBits(image) + y * KPXGetScanBytes(image);
            for (int x = 0; x < 12; ++x) {
                if (c.depth == 8) {
                    row[x] = static_cast<std::uint8_t>(x * 20 + y);
                    continue;
                }
                row[3 * x] = static_cast<std::uint8_t>(20 * x);
                row[3 * x + 1] = static_cast<std::uint8_t>(250 - 30 * y);
                row[3 * x + 2] = static_cast<std::uint8_t>(90 + 10 * x);
            }
        }
        top.disposal = 1;
        top.delay = 7;
        top.PutFrameInfo(0);
        SetFrameTransparencyLevel(&top, c.level);
    }

    // What the editor shows after the frame under test: the frame blended by its graded
    // transparency (255 lets all through) over the picture beneath it.
    std::vector<std::uint32_t> editorShows() {
        const Timeline composed = composeWithLibrary();
        if (composed.size() != 3)
            return {};
        std::vector<std::uint32_t> out = composed[1].pixels;
        const CObjFrame& top = frameAt(2);
        const auto image = static_cast<KpxHandle>(top.GetImage());
        const KpxHandle alpha = KPXGetImageTransparentImageEx(image);
        if (!alpha)
            return composed[2].pixels;
        const int width = animation().AnimationWidth;
        for (int y = 0; y < top.height; ++y)
            for (int x = 0; x < top.width; ++x) {
                const int a = KPXGetBits(alpha)[(top.height - 1 - y) * KPXGetScanBytes(alpha) + x];
                const std::uint32_t over = pixelColour(image, x, y);
                std::uint32_t& under =
                    out[static_cast<std::size_t>(top.top + y) * width + top.left + x];
                std::uint32_t blended = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int o = static_cast<int>((over >> shift) & 0xFF);
                    const int u = static_cast<int>((under >> shift) & 0xFF);
                    blended |= static_cast<std::uint32_t>((o * (255 - a) + u * a + 127) / 255)
                               << shift;
                }
                under = blended;
            }
        return out;
    }

    // The composed picture after the last frame, as the library composes the frames.
    std::vector<std::uint32_t> shownLast() {
        const Timeline shown = composeWithLibrary();
        return shown.empty() ? std::vector<std::uint32_t>{} : shown.back().pixels;
    }

    // What another reader shows after the last frame of the file.
    std::vector<std::uint32_t> fileShowsLast(const std::string& path) {
        const GifTimeline shown =
            composeWithGiflib(path, animation().AnimationWidth, animation().AnimationHeight);
        return shown.ok && !shown.shown.empty() ? shown.shown.back().pixels
                                                : std::vector<std::uint32_t>{};
    }

    // The blend is drawn by the library and by the editor with their own rounding.
    static constexpr int kBlendRounding = 2;

    // A level of 100 hides the frame: the picture beneath shows unchanged. At 50 the frame is
    // blended: equal up to the rounding of the blend (the blended frame has fewer colours than a
    // table holds).
    static void expectShows(const std::vector<std::uint32_t>& actual,
                            const std::vector<std::uint32_t>& expected, int level, int tolerance) {
        ASSERT_EQ(actual.size(), expected.size());
        if (level == 100)
            EXPECT_EQ(actual, expected);
        else
            EXPECT_LE(largestChannelDifference(actual, expected), tolerance);
    }
};

TEST_F(TransparencyLevelTest, SaveWritesWhatTheEditorShowsAndTheLevelComesBack) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(nameOf(c));
        buildLevelAnimation(c);
        const auto shown = editorShows();
        ASSERT_EQ(c.level == 100, shown == composeWithLibrary()[1].pixels)
            << "only a level of 100 hides the frame";
        const int softAlpha = frameAt(2).softAlpha;

        const std::string path = files.file("level.gif");
        ASSERT_TRUE(doc->DoSave(path.c_str(), TRUE));
        EXPECT_EQ(editorShows(), shown) << "the save leaves the frames as they were";
        EXPECT_EQ(frameAt(2).softAlpha, softAlpha);
        EXPECT_EQ(frameAt(2).alphaValue, c.level);
        expectShows(fileShowsLast(path), shown, c.level, kBlendRounding);

        CGIFAnimDoc reopened;
        ASSERT_TRUE(reopened.OpenDocumentFile(path.c_str()));
        ASSERT_EQ(animation().RealFrameCount(), 3);
        EXPECT_EQ(frameAt(2).alphaValue, c.level);
        EXPECT_EQ(editorShows(), shown) << "reopened";
        ASSERT_TRUE(doc->OnNewDocument());
    }
}

TEST_F(TransparencyLevelTest, FlatteningKeepsWhatTheFrameShows) {
    const std::vector<OptionsCase> runs = {{"special information", optionsOf(11, 0, 1, 0)},
                                           {"difference method", optionsOf(11, 1, 1, 1)},
                                           {"adaptive palette", optionsOf(1, 1, 1, 0)}};
    for (const Case& c : cases())
        for (const OptionsCase& run : runs) {
            SCOPED_TRACE(nameOf(c) + " / " + run.name);
            buildLevelAnimation(c);
            const auto shown = editorShows();
            EXPECT_NE(OptimizeAnimation(run.options), kOptimizeCancelled);
            for (const CObjFrame& f : animation().frames)
                EXPECT_EQ(f.alphaValue, 0) << "the level is flattened into the picture";
            expectShows(shownLast(), shown, c.level, kBlendRounding);
            const std::string path = files.file("optimised.gif");
            ASSERT_TRUE(doc->OnSaveDocument(path.c_str()));
            expectShows(fileShowsLast(path), shown, c.level, kBlendRounding);
        }
}

} // namespace
