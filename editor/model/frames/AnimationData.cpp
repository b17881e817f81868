/*
 * Keeps the program's single animation and its frame list, and gives index-based access to the
 * list's selection, current-frame and marked flags, its geometry, delays and deletions. The
 * animation lives in g_pAnimationData from CreateProgramAnimation to DestroyProgramAnimation, and
 * most functions here reach it through frames() without a null check, so it must exist first. The
 * list always ends in a placeholder node that construction and ResetFrames put there:
 * forEachRealFrame and the delete, delay and reverse loops stop before it, while index lookups,
 * flag scans and some bounds include it. Frames are addressed by their position in the list, so
 * erasing shifts the indexes of every frame that follows.
 */
#include "AnimationData.h"

#include "Kfm5ResourceIds.h"

#include "Bitra5.h"
#include "DisplayHelpers.h"
#include "ImageUtilities.h"
#include "ShellServices.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

// Set only by CreateProgramAnimation and cleared by DestroyProgramAnimation.
CAnimationData* g_pAnimationData = nullptr;

namespace {

FrameList& frames() {
    return g_pAnimationData->frames;
}

// The node at index n, or end() for an index outside the list.
FrameList::iterator nodeAt(int n) {
    // The placeholder's index is in range, so lookups by index can return it; std::next walks n
    // nodes, so each lookup is linear in the index.
    if (!g_pAnimationData || n < 0 || n >= static_cast<int>(frames().size()))
        return frames().end();
    return std::next(frames().begin(), n);
}

// Visits the real frames (every node but the placeholder).
template <typename F> void forEachRealFrame(F&& visit) {
    if (frames().empty())
        return;
    // last is the placeholder; the loop stops before it, so index runs from 0 to size - 2.
    const auto last = std::prev(frames().end());
    int index = 0;
    for (auto it = frames().begin(); it != last; ++it, ++index)
        visit(*it, index);
}

RECT frameRect(const CObjFrame& f) {
    return RECT{f.left, f.top, f.left + f.width, f.top + f.height};
}

// The first rectangle is taken as it is rather than merged with the zero RECT that into starts as,
// which would pull the union out to the origin.
void unite(RECT& into, const RECT& r, bool& first) {
    if (first) {
        into = r;
        first = false;
        return;
    }
    into.left = std::min(into.left, r.left);
    into.top = std::min(into.top, r.top);
    into.right = std::max(into.right, r.right);
    into.bottom = std::max(into.bottom, r.bottom);
}

// Makes index the only selected and the current frame.
void selectOnly(int index) {
    DeselectAllFrames();
    SelectFrame(index);
    SetCurrentFrame(index);
}

} // namespace

// Every animation starts with the placeholder, so an animation without frames still has one node.
CAnimationData::CAnimationData() {
    frames.emplace_back();
}

void CAnimationData::SetProgramDefaults() {
    TabPosition = 2;
    OptimizePalette = 1;
    OptimizePalAdaptive = 0;
    OptimizeDither = 0;
    OptimizeRedundantPixels = 1;
    OptimizeComment = 1;
    OptimizeTitle = 1;
    OptimizeSpecialInfo = 1;
    OptimizeDiffMethod = 0;
    OptimizeBandwidth = 14400;
    OptimizeNumColors = 256;
    sizeBefore = 0;
    sizeAfter = 0;
    AnimationWidth = 468;
    AnimationHeight = 60;
    AnimationStateElasticSize = 1;
    AnimationStateLockLeft = AnimationStateLockTop = 0;
    AnimationStateLockRight = AnimationStateLockBottom = 0;
    reserved = 0;
}

void CAnimationData::ResetFrames() {
    frames.clear();
    // The placeholder goes back after clearing and before the count is updated.
    frames.emplace_back();
    UpdateFrameCount();
}

CAnimationData& CreateProgramAnimation() {
    // Repeat calls return the existing animation without applying the defaults again.
    if (!g_pAnimationData) {
        g_pAnimationData = new CAnimationData;
        g_pAnimationData->SetProgramDefaults();
    }
    return *g_pAnimationData;
}

void DestroyProgramAnimation() {
    delete g_pAnimationData;
    // Nulled so that a later CreateProgramAnimation builds a fresh animation.
    g_pAnimationData = nullptr;
}

void ResetAnimationOptions() {
    // Needs an animation to exist; the frames themselves are left in place.
    g_pAnimationData->frameCount = 0;
    g_pAnimationData->loopCount = 0;
    g_pAnimationData->comment.clear();
}

void DeselectAllFrames() {
    for (auto& f : frames())
        f.selected = 0;
}

void SelectAllFrames() {
    for (auto& f : frames())
        f.selected = 1;
}

int GetSelFramesCount() {
    return static_cast<int>(std::count_if(frames().begin(), frames().end(),
                                          [](const CObjFrame& f) { return f.selected != 0; }));
}

void SelectFrame(int n) {
    if (auto it = nodeAt(n); it != frames().end())
        it->selected = 1;
}

void DeselectFrame(int n) {
    if (auto it = nodeAt(n); it != frames().end())
        it->selected = 0;
}

int IsFrameSelected(int n) {
    auto it = nodeAt(n);
    return it != frames().end() ? it->selected : 0;
}

int IsCurrentFrame(int n) {
    auto it = nodeAt(n);
    return it != frames().end() ? it->current : 0;
}

void ClearCurrentFlags() {
    for (auto& f : frames())
        f.current = 0;
}

// incoming is a separate list: the animation's own frames lose their selection and current flags,
// while every incoming frame is selected and unmarked and only its first is made current.
void SelectIncomingFrames(FrameList& incoming) {
    DeselectAllFrames();
    ClearCurrentFlags();
    for (CObjFrame& frame : incoming) {
        frame.selected = 1;
        frame.current = 0;
        frame.marked = 0;
    }
    if (!incoming.empty())
        incoming.front().current = 1;
}

void SetCurrentFrame(int n) {
    // An n outside the list, negative ones included, leaves no frame current, since no index
    // matches.
    int index = 0;
    for (auto& f : frames())
        f.current = (index++ == n) ? 1 : 0;
}

namespace {

// Index of the first node whose flag is set; the last node's index when none is.
int firstNodeWith(std::int32_t CObjFrame::*flag) {
    const auto it = std::find_if(frames().begin(), frames().end(),
                                 [flag](const CObjFrame& f) { return f.*flag != 0; });
    // With no flagged node the index is size - 1, the placeholder's: for a three-node list with
    // nothing selected, GetFirstSelFrameIndex gives 2. An empty list gives -1.
    const auto index = std::distance(frames().begin(), it);
    return static_cast<int>(it == frames().end() ? index - 1 : index);
}

} // namespace

int GetCurrentFrameIndex() {
    return firstNodeWith(&CObjFrame::current);
}

int GetFirstSelFrameIndex() {
    return firstNodeWith(&CObjFrame::selected);
}

int GetLastSelFrameIndex() {
    // Unlike the first-node lookups, finding no selected node gives 0, not the placeholder's
    // index.
    int index = static_cast<int>(frames().size()) - 1;
    for (auto it = frames().rbegin(); it != frames().rend(); ++it, --index)
        if (it->selected)
            return index;
    return 0;
}

CObjFrame* GetFirstSelFrame() {
    // Can return the placeholder when nothing is selected, since the fallback index names it.
    auto it = nodeAt(GetFirstSelFrameIndex());
    return it != frames().end() ? &*it : nullptr;
}

std::uint16_t GetFirstSelFrameImage() {
    const CObjFrame* f = GetFirstSelFrame();
    return f ? f->GetImage() : 0;
}

CObjFrame* GetCurrentFrame() {
    auto it = nodeAt(GetCurrentFrameIndex());
    return it != frames().end() ? &*it : nullptr;
}

std::uint16_t GetCurrentFrameImage() {
    const CObjFrame* f = GetCurrentFrame();
    return f ? f->GetImage() : 0;
}

FrameList::iterator GetCurrentFrameNode() {
    return nodeAt(GetCurrentFrameIndex());
}

std::vector<int> GetSelFramesArray() {
    std::vector<int> indices;
    int index = 0;
    for (const auto& f : frames()) {
        if (f.selected)
            indices.push_back(index);
        ++index;
    }
    // -1 ends the array; the placeholder's index is listed too when it is selected.
    indices.push_back(-1);
    return indices;
}

void ClearFramesMark() {
    for (auto& f : frames())
        f.marked = 0;
}

int CountObjectFrames(int upTo) {
    int count = 0;
    int index = 0;
    for (const auto& f : frames()) {
        if (f.hasText || f.hasVector || f.softAlpha)
            ++count;
        // upTo is inclusive: counting stops after the node at index upTo; a negative upTo counts
        // every node, the placeholder included.
        if (upTo >= 0 && index == upTo)
            break;
        ++index;
    }
    return count;
}

int CountFrames24Bit() {
    // Imageless nodes are skipped before their depth is read.
    return static_cast<int>(std::count_if(frames().begin(), frames().end(), [](const CObjFrame& f) {
        return f.GetImage() && KPXbpp(static_cast<KpxHandle>(f.GetImage())) == 24;
    }));
}

int IsAnyFrame24Bit() {
    for (const auto& f : frames()) {
        if (!f.selected)
            continue;
        // Text and vector frames count as 24-bit whatever their image's depth.
        if (f.hasText || f.hasVector)
            return 1;
        if (f.GetImage() && KPXbpp(static_cast<KpxHandle>(f.GetImage())) == 24)
            return 1;
    }
    return 0;
}

namespace {

// Union of the selected nodes' rectangles, the last node included.
RECT selectedNodesRect() {
    RECT r{};
    bool first = true;
    // Includes the placeholder when it is selected, unlike GetSelFramesBounds; with nothing
    // selected the zero RECT gives a width and height of 0.
    for (const auto& f : frames())
        if (f.selected)
            unite(r, frameRect(f), first);
    return r;
}

} // namespace

int GetSelFramesWidth() {
    const RECT r = selectedNodesRect();
    return r.right - r.left;
}

int GetSelFramesHeight() {
    const RECT r = selectedNodesRect();
    return r.bottom - r.top;
}

void GetSelFramesBounds(RECT& out) {
    RECT r{};
    bool first = true;
    forEachRealFrame([&](const CObjFrame& f, int) {
        if (f.selected)
            unite(r, frameRect(f), first);
    });
    // out keeps its old value when no real frame is selected.
    if (!first)
        out = r;
}

int GetSelFramesIntersection(RECT& out) {
    RECT r{};
    bool first = true;
    forEachRealFrame([&](const CObjFrame& f, int) {
        if (!f.selected)
            return;
        const RECT fr = frameRect(f);
        if (first) {
            r = fr;
            first = false;
            return;
        }
        // Each edge moves inward, so the result narrows to the area that the selected frames all
        // share.
        r.left = std::max(r.left, fr.left);
        r.top = std::max(r.top, fr.top);
        r.right = std::min(r.right, fr.right);
        r.bottom = std::min(r.bottom, fr.bottom);
    });
    if (first)
        return 0;
    out = r;
    return 1;
}

void GetFramesRect(const FrameList& list, int upTo, RECT& out) {
    RECT r{};
    bool first = true;
    int index = 0;
    for (const auto& f : list) {
        // index counts every node, imageless ones too, so upTo = 2 looks at the first three nodes.
        if (index++ > upTo)
            break;
        if (f.GetImage())
            unite(r, frameRect(f), first);
    }
    if (!first)
        out = r;
}

int GetSelFramesDuration() {
    int total = 0;
    forEachRealFrame([&](const CObjFrame& f, int) {
        if (f.selected)
            total += f.delay;
    });
    return total;
}

namespace {

// A frame whose picture has an 8-bit plane of graded transparency (vector and soft-alpha
// frames) is blended through it; the plane's own 1-bit counterpart, when the image has none,
// is a clear mask, so that every pixel is blended.
void drawThroughPlane(KpxHandle image, KpxHandle preview, const RECT& r) {
    const KpxHandle plane = KPXGetImageTransparentImageEx(image);
    const KpxHandle transparency = KPXGetImageTransparentImage(image);
    // Only a 1-bit transparency image counts as the picture's own mask; its handle is deleted once
    // its depth has been read.
    const bool ownMask = transparency && KPXbpp(transparency) == 1;
    if (transparency)
        KPXDeleteImage(transparency);
    // Without a mask of its own the picture gets a new 1-bit image of its size, deleted after
    // drawing.
    const KpxHandle clear = ownMask ? 0 : KPXCreateImage(KPXWidth(image), KPXHeight(image), 1);
    KPXStretchBltTransparent(0, &KPXGetBitmapInfoHeader(preview)->bmiHeader, KPXGetBits(preview),
                             r.left, r.top, r.right, r.bottom, image, 0,
                             plane && KPXbpp(plane) == 8 ? plane : 0, clear, 0, 0);
    if (clear)
        KPXDeleteImage(clear);
}

void drawPreviewFrame(const CObjFrame& f, KpxHandle preview, const RECT& r) {
    const auto image = static_cast<KpxHandle>(f.GetImage());
    // Vector and soft-alpha frames blend through their plane; other transparent frames draw
    // through their own transparency; the rest are stretched opaque into r.
    if (f.hasVector || f.softAlpha) {
        drawThroughPlane(image, preview, r);
    } else if (KPXIsImageTransparent(image)) {
        KPXStretchBltTransparent(0, &KPXGetBitmapInfoHeader(preview)->bmiHeader,
                                 KPXGetBits(preview), r.left, r.top, r.right, r.bottom, image, 0, 0,
                                 0, 0, 0);
    } else {
        DrawImageStretched(image, preview, r.left, r.top, r.right, r.bottom);
    }
}

} // namespace

KpxHandle CreatePreviewImage(int left, int top, int right, int bottom, int dx, int dy,
                             int includeCurrent) {
    // Bounds are inclusive: left 10 and right 19 give a width of 10. 64-bit arithmetic keeps right
    // - left from overflowing before the check against INT16_MAX.
    const std::int64_t width = static_cast<std::int64_t>(right) - left + 1;
    const std::int64_t height = static_cast<std::int64_t>(bottom) - top + 1;
    if (!g_pAnimationData || width < 1 || height < 1 || width > INT16_MAX || height > INT16_MAX)
        return 0;
    const KpxHandle preview = KPXCreateImage(static_cast<int>(width), static_cast<int>(height), 24);
    if (!preview)
        return 0;
    const TransparencyGrid grid = GetTransparencyGrid();
    KPXFillImageByChessBoard(preview, grid.cell, grid.cell, left, top, grid.color1, grid.color2);
    for (const CObjFrame& f : frames()) {
        if (!f.selected || !f.GetImage() || (f.current && !includeCurrent))
            continue;
        // Frame positions become preview coordinates, offset by dx and dy; each frame keeps its
        // own width and height.
        const int x = f.left - left + dx;
        const int y = f.top - top + dy;
        drawPreviewFrame(f, preview, RECT{x, y, x + f.width, y + f.height});
    }
    return preview;
}

int DeleteSelFrames() {
    if (frames().empty())
        return 0;
    const auto last = std::prev(frames().end());
    int index = 0;
    int firstRemoved = -1;
    // index keeps the original positions, so firstRemoved is the index the first removed frame
    // had; after erasing, that index names the frame that followed it.
    for (auto it = frames().begin(); it != last;) {
        if (it->selected) {
            if (firstRemoved < 0)
                firstRemoved = index;
            it = frames().erase(it);
        } else {
            ++it;
        }
        ++index;
    }
    g_pAnimationData->UpdateFrameCount();
    if (firstRemoved < 0)
        return 0;
    // When firstRemoved equals the frameCount just updated, it steps back one, so the selection
    // goes to the frame before.
    if (firstRemoved == g_pAnimationData->frameCount)
        --firstRemoved;
    selectOnly(firstRemoved);
    return 1;
}

void DeleteSelFramesKeepCurrent(int select) {
    if (frames().empty())
        return;
    const auto last = std::prev(frames().end());
    int index = 0;
    int firstRemoved = -1;
    // Read before the loop and used only when no marked frame was removed.
    const int currentIndex = GetCurrentFrameIndex();
    for (auto it = frames().begin(); it != last;) {
        // This loop goes by the marked flag, not by selection.
        if (it->marked) {
            if (firstRemoved < 0)
                firstRemoved = index;
            it = frames().erase(it);
        } else {
            ++it;
        }
        ++index;
    }
    if (!select)
        return;
    if (firstRemoved >= 0)
        selectOnly(firstRemoved);
    else
        SetCurrentFrame(currentIndex);
    g_pAnimationData->UpdateFrameCount();
}

int DeleteEmptyFrames() {
    if (frames().empty())
        return 1;
    bool removed = false;
    // One pass: the placeholder at the end stays whatever it holds.
    const auto last = std::prev(frames().end());
    for (auto it = frames().begin(); it != last;) {
        if (it->GetImage()) {
            ++it;
            continue;
        }
        it = frames().erase(it);
        removed = true;
    }
    // Returns 1 when nothing was removed; after a removal the user is told and 0 is returned.
    g_pAnimationData->UpdateFrameCount();
    if (!removed)
        return 1;
    ShellMessageBox(kfm5res::IDS_EMPTY_FRAMES_REMOVED, MB_ICONEXCLAMATION_);
    return 0;
}

void AddSelFramesDelay(int d) {
    forEachRealFrame([d](CObjFrame& f, int) {
        if (f.selected)
            f.delay += d;
    });
}

void ScaleSelFramesDelay(int percent) {
    // percent is a change, not a new size: a delay of 10 with 50 becomes 15, and with -50 becomes
    // 5; fractions are truncated.
    const float factor = static_cast<float>(percent) * 0.01f;
    forEachRealFrame([factor](CObjFrame& f, int) {
        if (f.selected)
            f.delay += static_cast<int>(static_cast<float>(f.delay) * factor);
    });
}

void ReverseSelFrames() {
    std::vector<CObjFrame> reversed;
    std::vector<FrameList::iterator> positions;
    if (frames().empty())
        return;
    const auto last = std::prev(frames().end());
    for (auto it = frames().begin(); it != last; ++it) {
        if (it->selected) {
            positions.push_back(it);
            reversed.push_back(*it);
        }
    }
    std::reverse(reversed.begin(), reversed.end());
    // positions holds the selected nodes' iterators and reversed their copies in reverse order;
    // each copy goes in right after the k-th position, and then the old node is erased. Erasing
    // from a list leaves the other stored iterators valid, so selected A, x, B, C become C, x, B,
    // A.
    for (size_t k = 0; k < positions.size(); ++k) {
        frames().insert(std::next(positions[k]), reversed[k]);
        frames().erase(positions[k]);
    }
}
