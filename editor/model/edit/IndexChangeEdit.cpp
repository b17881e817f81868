/*
 * Replaces one pixel index by another in the pictures of the selected frames, as a single palette
 * undo step. ChangeIndexInSelectedFrames first checks that a copy of each selected frame's picture
 * will fit, then opens the step and hands each such frame to ChangeFrameIndex. That function edits
 * a copy and swaps it in for the frame's image.
 */
#include "IndexChangeEdit.h"

#include "Bitra5.h"
#include "FrameRoom.h"
#include "UndoHistory.h"

#include <algorithm>

int ChangeFrameIndex(CObjFrame& frame, int from, int to, int swap) {
    const auto image = static_cast<KpxHandle>(frame.GetImage());
    if (!image)
        return 0;
    // Working on a copy leaves the frame untouched when the index change fails; only then is the
    // copy deleted.
    const KpxHandle copy = KPXCreateImageFrom(image, 0);
    if (!copy)
        return 0;
    if (!KPXChangeIndexToIndex(copy, from, to, swap)) {
        KPXDeleteImage(copy);
        return 0;
    }
    // SetImage hands back the previous image, which is deleted once the changed copy is in place.
    KPXDeleteImage(static_cast<KpxHandle>(frame.SetImage(static_cast<std::uint16_t>(copy))));
    return 1;
}

int ChangeIndexInSelectedFrames(int from, int to, int swap) {
    if (!g_pAnimationData)
        return 0;
    FrameList& frames = g_pAnimationData->frames;
    const auto selectedWithImage = [](const CObjFrame& frame) {
        return frame.selected && frame.GetImage();
    };
    // Each changed frame takes a copy of its picture: all of them must fit before the first.
    if (!ImagesFit(
            static_cast<int>(std::count_if(frames.begin(), frames.end(), selectedWithImage))))
        return 0;
    CUndoHistory& history = TheUndoHistory();
    history.BeginStep(kUndoKindPalette);
    int changed = 0;
    for (CObjFrame& frame : frames) {
        if (!selectedWithImage(frame))
            continue;
        // If images run out partway, the step is cancelled and 0 is returned, even if earlier
        // frames were already changed.
        if (FreeImageCount() == 0) {
            history.CancelStep();
            ReportCreationUndone();
            return 0;
        }
        changed += ChangeFrameIndex(frame, from, to, swap);
    }
    history.EndStep(0);
    // Frames whose index change failed are skipped and not counted.
    return changed;
}
