/*
 * Runs an external plug-in over the selected frames and merges the frames it returns into the
 * animation. RunPlugin loads the module, reads its interface table and calls runLoaded inside a
 * try, so that an allocation failure yields 0. runLoaded turns each selected frame with a picture
 * into a record pair through MakePluginCopy and PackPluginFrame, and hands them to pfnRunPlugin
 * with a progress callback. When the edge locks allow it, the returned frames are inserted after
 * the first selected frame; then empty frames are removed, the views refresh, and the plug-in
 * frees its result. InputRecords owns all record buffers for the run, so every exit frees them.
 */
#include "PluginRunner.h"

#include "EdgeLocks.h"
#include "FrameRoom.h"
#include "Kfm5ResourceIds.h"
#include "PluginFrames.h"
#include "PluginLibrary.h"
#include "ProgramState.h"
#include "ShellServices.h"
#include "shell/Process.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <new>
#include <vector>

namespace kfm::plugins {

namespace {

constexpr const char* kErrorCaption = "Error";
constexpr const char* kUnsupportedDepth = "Unsupported bit depth!";

// The two record arrays of one run, with the buffers of every record freed at the end.
class InputRecords {
public:
    // Both vectors start with value-initialised records, so every buffer pointer is null until
    // PackPluginFrame allocates it.
    explicit InputRecords(std::size_t count) : frames_(count), slots_(count) {}
    // Frees both arrays, including records left half-filled when fillInput failed partway or an
    // exception ended the run.
    ~InputRecords() {
        for (PluginFrame& f : frames_)
            FreePluginFrameBuffers(&f);
        for (PluginFrame& f : slots_)
            FreePluginFrameBuffers(&f);
    }
    InputRecords(const InputRecords&) = delete;
    InputRecords& operator=(const InputRecords&) = delete;

    std::vector<PluginFrame>& frames() { return frames_; }
    std::vector<PluginFrame>& slots() { return slots_; }

private:
    std::vector<PluginFrame> frames_;
    std::vector<PluginFrame> slots_;
};

// The normal cursor while the plug-in's own dialog runs, the wait cursor again afterwards.
class PluginDialogCursor {
public:
    // The wait cursor is lifted while the plug-in's own dialog runs and restored when this object
    // leaves scope.
    PluginDialogCursor() { ::shell().setWaitCursor(false); }
    ~PluginDialogCursor() { ::shell().setWaitCursor(true); }
    PluginDialogCursor(const PluginDialogCursor&) = delete;
    PluginDialogCursor& operator=(const PluginDialogCursor&) = delete;
};

void showError(const std::string& text) {
    MessageBoxA(nullptr, text.c_str(), kErrorCaption, MB_OK | MB_ICONERROR);
}

// The selected real frames that have a picture, with their indices, in list order.
std::vector<std::pair<int, const CObjFrame*>> selectedFramesWithPicture(const FrameList& frames) {
    std::vector<std::pair<int, const CObjFrame*>> out;
    if (frames.empty())
        return out;
    int index = 0;
    // Stops before the last node, the placeholder; index still counts every node, so it equals the
    // list position.
    for (auto it = frames.begin(); it != std::prev(frames.end()); ++it, ++index)
        if (it->selected && it->GetImage())
            out.emplace_back(index, &*it);
    return out;
}

// Fills the i-th records from the frame; false when its picture cannot be converted.
bool fillInput(const CObjFrame& frame, int index, PluginFrame& record, PluginFrame& slot) {
    // The slot records only the index; its buffers stay null.
    slot.frameIndex = index;
    const ScopedImage copy = MakePluginCopy(frame.GetImage());
    // One frame that cannot be converted ends the whole run: runLoaded returns 0 before the
    // plug-in is called.
    if (!copy.get() || !PackPluginFrame(copy.get(), record))
        return false;
    // Replaces the defaults PackPluginFrame set with the frame's own timing, position and
    // disposal.
    record.delay = frame.delay;
    record.left = frame.left;
    record.top = frame.top;
    record.disposal = frame.disposal;
    record.frameIndex = index;
    return true;
}

int imagesOfResult(const PluginResult& result) {
    long long images = 0;
    for (int j = 0; j < result.count; ++j)
        images += ReturnedFrameImages(result.frames[j]);
    // Summed in long long and capped at INT32_MAX, so many records cannot overflow the count.
    // Example: two 8-bit records and one 24-bit record without a mask give 5.
    return static_cast<int>(std::min<long long>(images, INT32_MAX));
}

// Puts the returned frames into the animation after position `first`, in order. They go in whole
// or not at all: refused with the counts when their images do not fit, and every picture is made
// before the first frame enters, so that one the library cannot make leaves the animation as it
// was (the user is told).
void insertResult(const PluginResult& result, int first) {
    if (!result.frames || result.count <= 0 || !ImagesFit(imagesOfResult(result)))
        return;
    std::vector<ReturnedFrame> made;
    for (int j = 0; j < result.count; ++j) {
        ReturnedFrame frame = UnpackPluginFrame(result.frames[j]);
        // Checked while building, before any insertion, so a NoImage result discards the pictures
        // already made and the animation stays untouched.
        if (frame.status == ReturnedFrame::Status::NoImage) {
            ReportCreationUndone();
            return;
        }
        // An unsupported depth shows one error per such record and skips it; an Unreadable record
        // is skipped silently.
        if (frame.status == ReturnedFrame::Status::UnsupportedDepth)
            showError(kUnsupportedDepth);
        if (frame.status == ReturnedFrame::Status::Ok)
            made.push_back(std::move(frame));
    }
    int inserted = 0;
    // Positions first, first + 1, ... each place the next frame right after the one inserted
    // before it, keeping the plug-in's order.
    for (ReturnedFrame& frame : made)
        InsertReturnedFrame(g_pAnimationData->frames, first + inserted++, std::move(frame));
}

void refreshViews() {
    g_pAnimationData->UpdateFrameCount();
    ::shell().refreshStripView();
    ::shell().redrawViews(1, 1);
    ::shell().updateAnimationPage();
    ::shell().updateOptimizeState();
}

int runLoaded(const PluginInterface& table) {
    CAnimationData& animation = *g_pAnimationData;
    const auto selected = selectedFramesWithPicture(animation.frames);
    InputRecords records(selected.size());
    for (std::size_t i = 0; i < selected.size(); ++i)
        if (!fillInput(*selected[i].second, selected[i].first, records.frames()[i],
                       records.slots()[i]))
            return 0;

    PluginRunInput input{};
    input.width = animation.AnimationWidth;
    input.height = animation.AnimationHeight;
    input.background = g_Settings.animBkColor;
    input.count = static_cast<std::int32_t>(selected.size());
    input.frames = records.frames().data();
    input.frameSlots = records.slots().data();
    PluginRunContext context{kPluginRunContextSize, 0, PluginProgressCallback};

    // The cursor object lives only for the plug-in call.
    PluginResult* result = nullptr;
    {
        const PluginDialogCursor cursor;
        result = table.pfnRunPlugin(&input, &context);
    }
    // A null result counts as a completed run (1), with nothing inserted or refreshed.
    if (!result)
        return 1;
    // The whole animation, with right and bottom edges inclusive.
    const RECT whole{0, 0, animation.AnimationWidth - 1, animation.AnimationHeight - 1};
    if (CheckEdgeLocks(nullptr, &whole))
        insertResult(*result, selected.empty() ? 0 : selected.front().first);
    DeleteEmptyFrames();
    refreshViews();
    // The cleanup callback is optional and runs only after insertion, since the inserted frames
    // were read from `result`.
    if (table.pfnCleanUp)
        table.pfnCleanUp(result);
    return 1;
}

} // namespace

void PluginProgressCallback(int, int current, int total) {
    ProgressSetPosTotal(current, total);
}

int RunPlugin(const std::string& path) {
    if (!g_pAnimationData)
        return 0;
    const ShownProgress progress(kfm5res::IDS_CAPTION_RENDERING);
    std::string reason;
    const HMODULE module = LoadPluginModule(path, &reason);
    if (!module) {
        showError("The plug-in \"" + path + "\" could not be loaded: " + reason);
        return 0;
    }
    PluginInterface table{};
    // A table without pfnRunPlugin fails silently with 0.
    if (!GetPluginTable(module, table) || !table.pfnRunPlugin)
        return 0;
    PluginInfo info{};
    GetPluginInfo(table, info);
    int result = 0;
    try {
        result = runLoaded(table);
    } catch (const std::bad_alloc&) {
        result = 0;
    }
    // Sets the progress to 1 of 1 after a run, whether it succeeded or not.
    PluginProgressCallback(0, 1, 1);
    return result;
}

int CountSelectedFramesWithPicture(const FrameList& frames) {
    return static_cast<int>(selectedFramesWithPicture(frames).size());
}

bool IsPluginCommandEnabled(bool hasDocument, bool hasMainWindow, int selectedWithPicture,
                            int minSelectedFrames, bool previewing) {
    return hasDocument && hasMainWindow && selectedWithPicture >= minSelectedFrames && !previewing;
}

bool IsFilterCommandEnabled(bool hasDocument, bool hasMainWindow, const FrameList& frames,
                            bool previewing) {
    // Fewer than 2 nodes means only the placeholder exists.
    if (!hasDocument || !hasMainWindow || previewing || frames.size() < 2)
        return false;
    if (frames.back().selected)
        return false;
    // Searches only real frames. The command is enabled when a current frame exists, is selected
    // and has no vector content.
    const auto current = std::find_if(frames.begin(), std::prev(frames.end()),
                                      [](const CObjFrame& f) { return f.current != 0; });
    return current != std::prev(frames.end()) && current->selected && !current->hasVector;
}

} // namespace kfm::plugins
