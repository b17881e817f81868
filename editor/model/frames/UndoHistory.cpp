/*
 * Keeps undo steps as full snapshots of the animation in a ring of slots. kinds_ holds each slot's
 * undo kind (0 for an empty slot), current_ is the newest step, and building_ is the slot of a
 * step being recorded. A command calls BeginStep before it changes the animation, then EndStep to
 * keep the step or drop it when nothing changed, or CancelStep to put the snapshot back. Undo
 * restores the current slot and walks back one slot, and SetSize rearranges the ring when the
 * number of steps changes.
 */
#include "UndoHistory.h"

#include "EdgeLocks.h"
#include "Kfm5ResourceIds.h"
#include "ProgramState.h"
#include "ShellServices.h"

#include <algorithm>

namespace {

// The name of each undo kind, by kind number; 0 for kinds without one.
constexpr UINT kKindStrings[41] = {
    0,
    kfm5res::IDS_UNDO_MOVE,
    kfm5res::IDS_UNDO_DELAY,
    kfm5res::IDS_UNDO_DISPOSAL,
    kfm5res::IDS_UNDO_TRANSPARENCY,
    kfm5res::IDS_UNDO_TRANSPARENT_COLOUR,
    kfm5res::IDS_UNDO_ALPHA,
    kfm5res::IDS_UNDO_FRAME_NAME,
    kfm5res::IDS_UNDO_FRAME_LABEL,
    kfm5res::IDS_UNDO_ANIMATION_SIZE,
    kfm5res::IDS_UNDO_ELASTIC_SIZE,
    kfm5res::IDS_UNDO_LOOP,
    kfm5res::IDS_UNDO_LOOP_COUNT,
    kfm5res::IDS_UNDO_LOOP_MODE,
    kfm5res::IDS_UNDO_ANIMATION_COMMENT,
    kfm5res::IDS_UNDO_OPTIMISE,
    kfm5res::IDS_UNDO_MOVE_FRAMES,
    kfm5res::IDS_UNDO_CUT,
    kfm5res::IDS_UNDO_PASTE,
    kfm5res::IDS_UNDO_DELETE_FRAMES,
    kfm5res::IDS_UNDO_EDIT_OBJECT,
    kfm5res::IDS_UNDO_PALETTE,
    kfm5res::IDS_UNDO_EDIT_CONTROL_OBJECT,
    kfm5res::IDS_UNDO_NEW_FRAME,
    kfm5res::IDS_UNDO_NEW_TEXT_OBJECT,
    kfm5res::IDS_UNDO_IMPORT,
    kfm5res::IDS_UNDO_NEW_CONTROL_OBJECT,
    kfm5res::IDS_UNDO_INSERT_VECTOR,
    kfm5res::IDS_UNDO_TWEEN,
    kfm5res::IDS_UNDO_CROP,
    kfm5res::IDS_UNDO_ROTATE,
    kfm5res::IDS_UNDO_MIRROR_HORIZONTALLY,
    kfm5res::IDS_UNDO_MIRROR_VERTICALLY,
    kfm5res::IDS_UNDO_PLUGIN,
    kfm5res::IDS_UNDO_RESIZE,
    0,
    0,
    kfm5res::IDS_UNDO_DUPLICATE_FRAMES,
    kfm5res::IDS_UNDO_MERGE_FRAMES,
    kfm5res::IDS_UNDO_OBJECTS_TO_IMAGES,
    kfm5res::IDS_UNDO_RENDER_STATES,
};

// The target's earlier frames are cleared, then each frame is assigned into a fresh element.
void copyFrames(const FrameList& from, FrameList& to) {
    to.clear();
    for (const CObjFrame& f : from) {
        to.emplace_back();
        to.back() = f;
    }
}

} // namespace

CUndoHistory& TheUndoHistory() {
    static CUndoHistory history;
    return history;
}

CUndoHistory::CUndoHistory() {
    for (auto& slot : slots_) {
        slot = std::make_unique<CAnimationData>();
        slot->frames.clear();
    }
    // All kUndoSlotCount slots exist from the start; size_ from the settings only limits how many
    // of them the ring uses, at least 1.
    size_ = std::clamp(g_Settings.undoSteps, 1, kUndoSlotCount);
}

CUndoHistory::~CUndoHistory() = default;

UINT CUndoHistory::KindStringId(int kind) {
    // Kinds 35 and 36, and any number outside 0..40, have no name; 16 names a frame move and 37 a
    // duplicate.
    return (kind >= 0 && kind <= 40) ? kKindStrings[kind] : 0;
}

void CUndoHistory::Reset() {
    current_ = oldest_ = building_ = 0;
    kinds_.fill(0);
    // The snapshots of the steps given up hold references to their frames' images.
    for (auto& slot : slots_)
        clearSlot(*slot);
    // With slot 0 holding the animation's size and elastic flag, GetStepText, which reads slot
    // current_ even when it is empty, finds no size change to report.
    if (g_pAnimationData) {
        slots_[0]->AnimationWidth = g_pAnimationData->AnimationWidth;
        slots_[0]->AnimationHeight = g_pAnimationData->AnimationHeight;
        slots_[0]->AnimationStateElasticSize = g_pAnimationData->AnimationStateElasticSize;
    }
}

void CUndoHistory::copyFromAnimation(CAnimationData& slot) const {
    const CAnimationData& a = *g_pAnimationData;
    slot.AnimationWidth = a.AnimationWidth;
    slot.AnimationHeight = a.AnimationHeight;
    slot.comment = a.comment;
    slot.loopCount = a.loopCount;
    slot.sizeBefore = a.sizeBefore;
    slot.sizeAfter = a.sizeAfter;
    slot.AnimationStateElasticSize = a.AnimationStateElasticSize;
    copyFrames(a.frames, slot.frames);
}

void CUndoHistory::clearSlot(CAnimationData& slot) {
    slot.AnimationWidth = slot.AnimationHeight = slot.loopCount = 0;
    slot.comment.clear();
    slot.frames.clear();
}

void CUndoHistory::BeginStep(int kind) {
    if (!g_pAnimationData)
        return;
    // A current slot without a step is reused; otherwise the step goes into the next slot.
    // Example: with size_ 5 and a step in slot 4, the new one goes into slot 0, and EndStep moves
    // oldest_ on if it was 0.
    building_ = kinds_[current_] == 0 ? current_ : (current_ + 1) % size_;
    kinds_[building_] = static_cast<std::uint8_t>(kind);
    copyFromAnimation(*slots_[building_]);
}

int CUndoHistory::EndStep(int force) {
    if (!g_pAnimationData || !shell().hasMainWindow() || !shell().hasActiveDocument())
        return 0;
    // Without force, a step that changed nothing is thrown away, so a command that made no change
    // leaves no undo entry.
    if (!force && IsSnapshotEqual(*slots_[building_], *g_pAnimationData)) {
        kinds_[building_] = 0;
        slots_[building_]->frames.clear();
        return 0;
    }
    if (cleanAtBottom_ && oldest_ + 1 >= size_)
        cleanAtBottom_ = 0;
    current_ = building_;
    if (building_ == oldest_)
        oldest_ = (oldest_ + 1) % size_;
    if (g_pAnimationData->frames.size() > 1)
        shell().setDocumentModified(true);
    return 1;
}

int CUndoHistory::Undo() {
    if (!g_pAnimationData || kinds_[current_] == 0)
        return 0;
    CAnimationData& snapshot = *slots_[current_];
    CAnimationData& a = *g_pAnimationData;
    // Undo stops without any change when CheckEdgeLocks returns false for the snapshot's frames.
    if (!CheckEdgeLocks(&snapshot.frames, nullptr))
        return 0;
    restoreValues(snapshot, kinds_[current_], a);
    // The frames are copied rather than swapped, and the snapshot's own list is then emptied so
    // the slot holds no frames.
    copyFrames(snapshot.frames, a.frames);
    snapshot.frames.clear();
    kinds_[current_] = 0;
    // current_ moves back only onto a slot that holds a step; otherwise it stays on the emptied
    // slot, which the next BeginStep then reuses.
    const int previous = current_ == 0 ? size_ - 1 : current_ - 1;
    if (kinds_[previous] != 0)
        current_ = previous;
    building_ = current_;
    // When the history began at the file's state and no step remains, the document counts as
    // unmodified again.
    if (cleanAtBottom_ && kinds_[current_] == 0)
        shell().setDocumentModified(false);
    return 1;
}

void CUndoHistory::restoreValues(const CAnimationData& snapshot, int kind, CAnimationData& a) {
    a.AnimationWidth = snapshot.AnimationWidth;
    a.AnimationHeight = snapshot.AnimationHeight;
    // Only a step of the elastic-size kind brings the elastic flag back; the other values always
    // come back.
    if (kind == kUndoKindElasticSize)
        a.AnimationStateElasticSize = snapshot.AnimationStateElasticSize;
    a.comment = snapshot.comment;
    a.loopCount = snapshot.loopCount;
    a.sizeBefore = snapshot.sizeBefore;
    a.sizeAfter = snapshot.sizeAfter;
}

void CUndoHistory::CancelStep() {
    if (!g_pAnimationData || kinds_[building_] == 0)
        return;
    CAnimationData& snapshot = *slots_[building_];
    CAnimationData& a = *g_pAnimationData;
    restoreValues(snapshot, kinds_[building_], a);
    // The snapshot's frames hold the images as they were: they go back without a copy, and the
    // changed frames go with the slot.
    a.frames.swap(snapshot.frames);
    a.UpdateFrameCount();
    DropStep();
}

void CUndoHistory::DropStep() {
    if (kinds_[building_] == 0)
        return;
    slots_[building_]->frames.clear();
    kinds_[building_] = 0;
    building_ = current_;
}

int CUndoHistory::countSteps() const {
    int steps = 0;
    for (int i = 0; i < size_; ++i)
        steps += kinds_[i] != 0;
    return steps;
}

int CUndoHistory::IsSnapshotEqual(const CAnimationData& s, const CAnimationData& a) {
    if (s.AnimationWidth != a.AnimationWidth || s.AnimationHeight != a.AnimationHeight ||
        s.comment != a.comment || s.loopCount != a.loopCount)
        return 0;
    auto i = s.frames.begin();
    auto j = a.frames.begin();
    for (; i != s.frames.end() && j != a.frames.end(); ++i, ++j)
        if (!i->IsEqual(*j))
            return 0;
    return 1;
}

std::string CUndoHistory::GetStepText(UINT actionStringId) const {
    std::string text = shell().loadString(kfm5res::IDS_UNDO) + " ";
    if (actionStringId)
        text += shell().loadString(actionStringId);
    const CAnimationData& snapshot = *slots_[current_];
    // The size-change note is added only when the snapshot had an elastic size and its width or
    // height differs from the animation's.
    if (g_pAnimationData && snapshot.AnimationStateElasticSize &&
        (snapshot.AnimationWidth != g_pAnimationData->AnimationWidth ||
         snapshot.AnimationHeight != g_pAnimationData->AnimationHeight))
        text += shell().loadString(kfm5res::IDS_UNDO_SIZE_CHANGES);
    return text + " " + shell().loadString(kfm5res::IDS_UNDO_SHORTCUT);
}

std::string CUndoHistory::GetUndoMenuText() const {
    return GetStepText(KindStringId(kinds_[current_]));
}

void CUndoHistory::SetSize(int n) {
    n = std::clamp(n, 1, kUndoSlotCount);
    // Without a current step there is nothing to move, so only the ring size changes.
    if (kinds_[current_] == 0) {
        size_ = n;
        return;
    }
    const int kept = std::min(n, size_);
    // Once a step is dropped, undoing every kept step no longer leads back to the file's state.
    if (countSteps() > kept)
        cleanAtBottom_ = 0;
    // The kept steps end at current; they move, oldest first, into slots 0..kept-1. Every other
    // slot is cleared.
    std::array<std::unique_ptr<CAnimationData>, kUndoSlotCount> next;
    std::array<std::uint8_t, kUndoSlotCount> nextKinds{};
    for (int k = 0; k < kept; ++k) {
        // Example: size_ 5, current_ 1 and kept 3 take slots 4, 0 and 1, in that order, into 0, 1
        // and 2; the double modulo keeps negative differences in range.
        const int from = ((current_ - (kept - 1 - k)) % size_ + size_) % size_;
        next[k] = std::move(slots_[from]);
        nextKinds[k] = kinds_[from];
    }
    int free = kept;
    // The leftover slots are cleared and fill next from index kept onward, so every allocated
    // snapshot survives and no slot pointer is null afterwards.
    for (auto& slot : slots_) {
        if (!slot)
            continue;
        clearSlot(*slot);
        next[free++] = std::move(slot);
    }
    slots_ = std::move(next);
    kinds_ = nextKinds;
    current_ = building_ = kept - 1;
    oldest_ = 0;
    size_ = n;
}
