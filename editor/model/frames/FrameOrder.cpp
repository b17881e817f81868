/*
 * Reorders, duplicates and steps through the animation's frame list, whose last entry is a
 * placeholder rather than a real frame; every operation here leaves that entry at the end. The
 * selected real frames are handled as one group: takeSelected lifts them out in order, and the
 * move functions splice the group back in next to an unselected frame that stays put. The Step
 * variants wrap an operation in one undo step, which they drop when the copy fails.
 */
#include "FrameOrder.h"

#include "FrameRoom.h"
#include "UndoHistory.h"

#include <iterator>

namespace {

FrameList& frames() {
    return g_pAnimationData->frames;
}

bool hasRealFrames() {
    // Two entries means at least one real frame besides the trailing placeholder.
    return g_pAnimationData && frames().size() >= 2;
}

FrameList::iterator placeholder() {
    return std::prev(frames().end());
}

// Takes the selected real frames out of the list, in order.
FrameList takeSelected() {
    FrameList taken;
    const auto end = placeholder();
    for (auto it = frames().begin(); it != end;) {
        // The next position is taken before the splice, because the splice moves the node into
        // `taken`.
        const auto next = std::next(it);
        if (it->selected)
            taken.splice(taken.end(), frames(), it);
        it = next;
    }
    return taken;
}

} // namespace

int CopyFramesList() {
    if (!hasRealFrames())
        return 0;
    FrameList copies;
    const auto end = placeholder();
    for (auto it = frames().begin(); it != end; ++it)
        if (it->selected) {
            copies.push_back(*it);
            copies.back().TakeNewId();
            // A copy whose picture could not be made: none of the copies go in.
            if (it->GetImage() && !copies.back().GetImage())
                return -1;
        }
    const int count = static_cast<int>(copies.size());
    if (count == 0)
        return 0;
    SelectIncomingFrames(copies);
    // Splicing before the placeholder puts the copies after the last real frame.
    frames().splice(placeholder(), copies);
    g_pAnimationData->UpdateFrameCount();
    return count;
}

int MoveSelectedFramesEarlier() {
    if (!hasRealFrames() || frames().front().selected || placeholder()->selected)
        return 0;
    // Stops at the frame just before the first selected one. For example, in A B* C D* E P the
    // target is A and the result is B D A C E P.
    auto target = frames().begin();
    while (target != placeholder() && !std::next(target)->selected)
        ++target;
    if (target == placeholder())
        return 0;
    // The target entry is not selected, so it stays in the list while the selection leaves it.
    FrameList taken = takeSelected();
    frames().splice(target, taken);
    return 1;
}

int MoveSelectedFramesLater() {
    if (!hasRealFrames() || placeholder()->selected)
        return 0;
    // If the last real frame is unselected, the frame after the last selected one is a real,
    // unselected frame.
    const auto lastReal = std::prev(placeholder());
    if (lastReal->selected)
        return 0;
    auto lastSelected = frames().end();
    for (auto it = frames().begin(); it != placeholder(); ++it)
        if (it->selected)
            lastSelected = it;
    if (lastSelected == frames().end())
        return 0;
    const auto target = std::next(lastSelected);
    FrameList taken = takeSelected();
    // Inserting after the target keeps the group ahead of the placeholder. For example, A B* C D*
    // E P becomes A C E B D P.
    frames().splice(std::next(target), taken);
    return 1;
}

int CopyFramesListStep() {
    if (!hasRealFrames())
        return 0;
    int selected = 0;
    for (auto it = frames().begin(); it != placeholder(); ++it)
        selected += it->selected ? 1 : 0;
    // Every copy needs a picture of its own by the time the animation is saved.
    if (!ImagesFit(selected))
        return 0;
    CUndoHistory& undo = TheUndoHistory();
    undo.BeginStep(kUndoKindDuplicateFrames);
    if (CopyFramesList() < 0) {
        undo.DropStep();
        ReportCreationUndone();
        return 0;
    }
    return undo.EndStep(0);
}

int MoveSelectedFramesStep(bool earlier) {
    CUndoHistory& undo = TheUndoHistory();
    undo.BeginStep(kUndoKindMoveFrames);
    const int moved = earlier ? MoveSelectedFramesEarlier() : MoveSelectedFramesLater();
    // The undo step is ended even when nothing moved.
    if (moved)
        DeleteEmptyFrames();
    g_pAnimationData->UpdateFrameCount();
    return undo.EndStep(0);
}

int SelectNeighbourFrame(int step) {
    if (!g_pAnimationData)
        return -1;
    const int current = GetCurrentFrameIndex();
    const int target = current + step;
    // The bound is the list's full size, so the last valid index is the trailing entry's.
    if (current < 0 || target < 0 || target >= static_cast<int>(frames().size()))
        return -1;
    DeselectAllFrames();
    ClearCurrentFlags();
    SelectFrame(target);
    SetCurrentFrame(target);
    return target;
}
