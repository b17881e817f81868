/*
 * Carries palette entry edits from an old image to a new one into the colour tables of the current
 * or selected frames. changedEntries compares the two palettes entry by entry. ApplyPaletteChange
 * then applies the result to each target frame through TargetImage, matching either by index or by
 * old colour. It returns the number of frames changed, 0 for no differences or an unknown mode,
 * and -1 when a frame's copy fails.
 */
#include "PaletteChange.h"

#include "AnimationData.h"

#include <algorithm>
#include <vector>

namespace {

// Entries of the image's colour table; 0 for images without one.
int paletteSize(KpxHandle image) {
    if (!image)
        return 0;
    const int bpp = KPXbpp(image);
    // For example, 8 bpp gives 256 entries and 4 bpp gives 16; 24-bit images give 0, so they are
    // never targets.
    return bpp >= 1 && bpp <= 8 ? 1 << bpp : 0;
}

struct EntryChange {
    int index;
    COLORREF before;
    COLORREF after;
};

std::vector<EntryChange> changedEntries(KpxHandle oldImage, KpxHandle newImage) {
    std::vector<EntryChange> changes;
    // Only indices present in both tables are compared: a 16-entry old and a 256-entry new palette
    // compare indices 0 to 15.
    const int shared = std::min(paletteSize(oldImage), paletteSize(newImage));
    for (int i = 0; i < shared; ++i) {
        const COLORREF before = KPXGetColorFromPalette(oldImage, i);
        const COLORREF after = KPXGetColorFromPalette(newImage, i);
        if (before != after)
            changes.push_back({i, before, after});
    }
    return changes;
}

// A target frame's image, copied before its first change in this operation.
class TargetImage {
public:
    // Keeps a reference to the frame, so it must not outlive it; one instance serves one frame
    // during one ApplyPaletteChange call.
    explicit TargetImage(CObjFrame& frame) : frame_(frame) {}
    ~TargetImage() {
        // The table is refreshed only when at least one entry was written, including on the
        // failure path.
        if (copied_)
            KPXFillDIBColorTable(image());
    }
    TargetImage(const TargetImage&) = delete;
    TargetImage& operator=(const TargetImage&) = delete;

    KpxHandle image() const { return static_cast<KpxHandle>(frame_.GetImage()); }
    int size() const { return paletteSize(image()); }
    COLORREF entry(int i) const { return KPXGetColorFromPalette(image(), i); }
    // False when the copy could not be made (the frame keeps its image).
    bool set(int i, COLORREF colour) {
        // Copy on first write: the frame's original image is replaced and deleted once, and later
        // writes go into the copy.
        if (!copied_) {
            const KpxHandle copy = KPXCreateImageFrom(image(), 0);
            if (!copy)
                return false;
            KPXDeleteImage(
                static_cast<KpxHandle>(frame_.SetImage(static_cast<std::uint16_t>(copy))));
            copied_ = true;
        }
        KPXSetColorToPalette(image(), i, colour);
        return true;
    }
    bool changed() const { return copied_; }

private:
    CObjFrame& frame_;
    bool copied_ = false;
};

// Each returns false when the frame's copy could not be made.
bool applyByIndex(TargetImage& target, const std::vector<EntryChange>& changes) {
    // Entries outside the target's table, or already holding the new colour, are skipped, so a
    // frame that already matches is left unchanged and uncounted.
    for (const EntryChange& change : changes)
        if (change.index < target.size() && target.entry(change.index) != change.after &&
            !target.set(change.index, change.after))
            return false;
    return true;
}

bool applyByColour(TargetImage& target, const std::vector<EntryChange>& changes) {
    // Each entry is judged by the colour it had before this operation, so a colour changed into
    // another changed entry's old colour is not changed twice.
    std::vector<COLORREF> original;
    for (int j = 0; j < target.size(); ++j)
        original.push_back(target.entry(j));
    // Every entry sharing the old colour is set, so duplicated colours in a table all change.
    for (const EntryChange& change : changes)
        for (int j = 0; j < static_cast<int>(original.size()); ++j)
            if (original[j] == change.before && !target.set(j, change.after))
                return false;
    return true;
}

bool isTarget(const CObjFrame& frame, bool currentOnly) {
    const bool chosen = currentOnly ? frame.current != 0 : frame.selected != 0;
    return chosen && paletteSize(static_cast<KpxHandle>(frame.GetImage())) > 0;
}

} // namespace

int CountPaletteChangeTargets(bool currentOnly) {
    if (!g_pAnimationData)
        return 0;
    return static_cast<int>(std::count_if(
        g_pAnimationData->frames.begin(), g_pAnimationData->frames.end(),
        [currentOnly](const CObjFrame& frame) { return isTarget(frame, currentOnly); }));
}

int ApplyPaletteChange(KpxHandle oldImage, KpxHandle newImage, int mode, bool currentOnly) {
    if (!g_pAnimationData || (mode != kPaletteApplyByIndex && mode != kPaletteApplyByColour))
        return 0;
    const std::vector<EntryChange> changes = changedEntries(oldImage, newImage);
    if (changes.empty())
        return 0;
    int changedFrames = 0;
    for (CObjFrame& frame : g_pAnimationData->frames) {
        if (!isTarget(frame, currentOnly))
            continue;
        TargetImage image(frame);
        const bool whole = mode == kPaletteApplyByIndex ? applyByIndex(image, changes)
                                                        : applyByColour(image, changes);
        // Frames processed before the failing one keep their changes when -1 is returned.
        if (!whole)
            return -1;
        changedFrames += image.changed() ? 1 : 0;
    }
    return changedFrames;
}
