/*
 * Carries frames of the open animation between its selection and the system clipboard: copy, cut,
 * paste of one chosen format, the queries that enable the paste commands, and delete. Copying puts
 * the private frames block on first, which empties the clipboard, then adds the first selected
 * frame's picture as a DIB and its metafile. Pasting reads one format into a frame list, checks it
 * against the edge locks and inserts it after the current frame inside one undo step. Every
 * command first needs an active document and animation data.
 */
#include "ClipboardCommands.h"

#include "AnimationData.h"
#include "ClipboardFramesBlock.h"
#include "DialogServices.h"
#include "EdgeLocks.h"
#include "FrameInsertion.h"
#include "FrameTransparency.h"
#include "GIFAnimDoc.h"
#include "ImageUtilities.h"
#include "Kfm5ResourceIds.h"
#include "MetafileLoading.h"
#include "ProgramState.h"
#include "ShellServices.h"
#include "SizeLimits.h"
#include "UndoHistory.h"
#include "VectorRender.h"
#include "clipboard/Clipboard.h"
#include "memory/GlobalMemory.h"
#include "metafile/EnhMetafile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace kfm::model {

namespace {

// Format 0 is never available, so the private format counts as absent until it has been
// registered.
bool available(UINT format) {
    return format != 0 && IsClipboardFormatAvailable(format);
}

// The clipboard, open for the lifetime of the object when open() says so.
class OpenedClipboard {
public:
    // The result of the open is kept so that the destructor closes only a clipboard this object
    // opened; every reader below checks open() before it asks for data.
    explicit OpenedClipboard(HWND owner) : open_(OpenClipboard(owner) != FALSE) {}
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
    ~OpenedClipboard() {
        if (open_)
            CloseClipboard();
    }
    bool open() const { return open_; }

private:
    bool open_;
};

// NoFrames: nothing to put; Refused: the clipboard could not be opened, emptied or given the
// block; Done: the block is on the clipboard.
enum class BlockPut { NoFrames, Refused, Done };

// Puts the block of the selected frames on the emptied clipboard.
BlockPut putFramesBlock(HWND owner) {
    // The block is built before the clipboard is opened, so a selection without image frames
    // leaves the clipboard untouched. Once SetClipboardData succeeds the clipboard owns the block;
    // on any failure it is freed here.
    const HGLOBAL block = CreateClipboardFramesBlock();
    if (!block)
        return BlockPut::NoFrames;
    OpenedClipboard clipboard(owner);
    if (!clipboard.open() || !EmptyClipboard() || !SetClipboardData(g_cfPrivateFormat, block)) {
        GlobalFree(block);
        return BlockPut::Refused;
    }
    return BlockPut::Done;
}

// The views after the frame list changed: the strip's items and the sheet.
void refreshAfterListChange() {
    g_pAnimationData->UpdateFrameCount();
    shell().refreshStripView();
    shell().redrawViews(1, 1);
    shell().updateAnimationPage();
    shell().updateOptimizeState();
}

void reportIncompletePaste() {
    ShellMessageBox(kfm5res::IDS_CLIPBOARD_FRAMES_FAILED, MB_ICONEXCLAMATION_);
}

// A new frame of the image with the frame information the image carries; the frame owns it.
CObjFrame frameOfImage(KpxHandle image, const VectorObjectRecord* vector) {
    // A vector record given by the caller takes the place of the one the image carries; the info's
    // parts go to FreeFrameParts once the frame has been built from them.
    FrameInfo info{};
    KPXGetImageFramesInfo(image, &info);
    CObjFrame frame(static_cast<std::uint16_t>(image), KPXWidth(image), KPXHeight(image), info.left,
                    info.top, info.delay, info.disposal, info.transparency, info.name, info.comment,
                    info.textObject, info.controlObject, vector ? vector : info.vectorObject,
                    info.npImageObject, info.keepTransparency);
    FreeFrameParts(info, 0);
    return frame;
}

std::unique_ptr<FrameList> framesOfPrivateBlock(HWND owner, bool& complete) {
    // A clipboard that will not open gives null with complete left true, so no warning follows.
    OpenedClipboard clipboard(owner);
    if (!clipboard.open())
        return nullptr;
    return ReadClipboardFramesBlock(static_cast<HGLOBAL>(GetClipboardData(g_cfPrivateFormat)),
                                    &complete);
}

// Tells the user that the clipboard's picture or drawing at width x height is larger than the
// editor holds.
void reportOversizedPaste(std::int64_t width, std::int64_t height) {
    ShellMessageBoxFormatted(kfm5res::IDS_PASTE_TOO_LARGE, MB_ICONEXCLAMATION_,
                             {std::to_string(width), std::to_string(height)});
}

struct PictureSize {
    std::int64_t width;
    std::int64_t height;
};

// The size the clipboard's packed DIB states; none when it holds none.
std::optional<PictureSize> clipboardPictureSize(HWND owner) {
    OpenedClipboard clipboard(owner);
    // Only the BITMAPINFOHEADER at the front of the packed DIB is needed; it is copied out while
    // the block is locked.
    const auto dib = clipboard.open() ? static_cast<HGLOBAL>(GetClipboardData(CF_DIB)) : nullptr;
    const void* bytes = dib ? GlobalLock(dib) : nullptr;
    if (!bytes)
        return std::nullopt;
    BITMAPINFOHEADER header{};
    // A block shorter than the header gives no size rather than a partial read.
    const bool whole = GlobalSize(dib) >= sizeof header;
    if (whole)
        std::memcpy(&header, bytes, sizeof header);
    GlobalUnlock(dib);
    if (!whole)
        return std::nullopt;
    // A top-down DIB stores its height negative, so the magnitude is taken: biHeight -480 gives
    // 480. Widening to 64 bits first keeps std::abs defined for the most negative 32-bit value.
    return PictureSize{header.biWidth, std::abs(std::int64_t{header.biHeight})};
}

std::unique_ptr<FrameList> framesOfPicture(HWND owner, bool& complete) {
    const KpxHandle image = KPXCreateImageFromClipboard(owner);
    if (!image) {
        // A picture the library cannot hold for its size is named by that size.
        const std::optional<PictureSize> size = clipboardPictureSize(owner);
        // An oversized picture is named with its size and leaves complete true, so the general
        // warning does not follow; any other failure, a clipboard without a readable header
        // included, marks the paste incomplete.
        if (size && !SizeWithinLimits(size->width, size->height))
            reportOversizedPaste(size->width, size->height);
        else
            complete = false;
        return nullptr;
    }
    auto list = std::make_unique<FrameList>();
    list->push_back(frameOfImage(image, nullptr));
    return list;
}

// The clipboard's enhanced metafile rendered at the size the user chooses, as a vector frame
// holding its own copy of the metafile.
std::unique_ptr<FrameList> framesOfMetafile(HWND owner, bool& complete) {
    VectorObjectRecord record;
    int width = 0;
    int height = 0;
    {
        OpenedClipboard clipboard(owner);
        if (!clipboard.open())
            return nullptr;
        const auto held = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
        if (!held)
            return nullptr;
        // The clipboard keeps its metafile; the frame gets a copy.
        record.metafile.reset(CopyEnhMetaFileA(held, nullptr));
    }
    // The clipboard was closed at the end of the block above, before the size dialog runs. A
    // metafile that could not be copied or has no frame size marks the paste incomplete.
    if (!record.metafile || !GetEnhMetaFileFrameSize(&width, &height, record.metafile.get())) {
        complete = false;
        return nullptr;
    }
    record.sourceRight = width;
    record.sourceBottom = height;
    record.antialias = 1;
    record.transparencyLevel = 0;
    // The dialog starts at the metafile's own frame size; cancelling returns null with complete
    // still true, so nothing is reported.
    VectorSizeChoice dialog(owner, 0, 0, width, height, std::string());
    if (dialog.DoModal() != IDOK)
        return nullptr;
    RECT rect{};
    dialog.GetRect(rect);
    // The dialog's rectangle includes both edges: left 0 and right 99 give a width of 100.
    record.width = rect.right - rect.left + 1;
    record.height = rect.bottom - rect.top + 1;
    record.antialias = dialog.GetAntialiasing();
    // The chosen size and antialiasing are checked before rendering, and a refused size is named
    // to the user.
    if (!MetafileSizeRenderable(record.width, record.height, record.antialias)) {
        reportOversizedPaste(record.width, record.height);
        return nullptr;
    }
    const KpxHandle image =
        RenderMetafileImage(record.metafile.get(), rect, 0, 0, 0, record.antialias);
    if (!image) {
        complete = false;
        return nullptr;
    }
    auto list = std::make_unique<FrameList>();
    list->push_back(frameOfImage(image, &record));
    return list;
}

std::unique_ptr<FrameList> framesOfDroppedFiles(HWND owner, CGIFAnimDoc* document) {
    // Dropped files never clear complete; a missing document or drop handle just gives null.
    if (!document)
        return nullptr;
    OpenedClipboard clipboard(owner);
    if (!clipboard.open())
        return nullptr;
    const auto drop = static_cast<HGLOBAL>(GetClipboardData(CF_HDROP));
    return drop ? document->ImportDroppedFiles(drop) : nullptr;
}

std::unique_ptr<FrameList> framesOfFormat(HWND owner, UINT format, CGIFAnimDoc* document,
                                          bool& complete) {
    if (format == 0)
        return nullptr;
    // Each branch checks availability itself, so a format that has left the clipboard gives null.
    // CF_DIB also accepts a clipboard holding only CF_BITMAP, and both metafile formats go through
    // the enhanced-metafile reader.
    if (format == g_cfPrivateFormat)
        return available(format) ? framesOfPrivateBlock(owner, complete) : nullptr;
    if (format == CF_DIB)
        return available(CF_DIB) || available(CF_BITMAP) ? framesOfPicture(owner, complete)
                                                         : nullptr;
    if (format == CF_ENHMETAFILE || format == CF_METAFILEPICT)
        return available(format) ? framesOfMetafile(owner, complete) : nullptr;
    if (format == CF_HDROP)
        return available(format) ? framesOfDroppedFiles(owner, document) : nullptr;
    return nullptr;
}

// Pasted frames keep their places unless the animation has a fixed size: then each starts inside
// the logical screen. The frames then go in by the insertion rule of every new frame.
int insertPastedFrames(FrameList& pasted) {
    const CAnimationData& animation = *g_pAnimationData;
    // With a fixed size, a left or top beyond the screen is pulled to its last column or row:
    // width 320 and left 400 give left 319.
    if (!animation.AnimationStateElasticSize)
        for (CObjFrame& frame : pasted) {
            frame.left = std::min(frame.left, animation.AnimationWidth - 1);
            frame.top = std::min(frame.top, animation.AnimationHeight - 1);
        }
    return InsertFramesAfterCurrent(pasted);
}

} // namespace

int CopyFramesToClipboard(HWND owner) {
    if (!shell().hasActiveDocument() || !g_pAnimationData)
        return 0;
    // The frames block goes first, because putting it empties the clipboard; the picture and
    // metafile below are added beside it. The marks set while building the block are cleared
    // whatever the outcome.
    const BlockPut put = putFramesBlock(owner);
    ClearFramesMark();
    const CObjFrame* first = GetFirstSelFrame();
    if (put == BlockPut::Refused || !first)
        return put == BlockPut::Done;
    // Only the first selected frame supplies the picture and metafile other programs read.
    if (kfm::model::blendsInGrades(*first)) {
        // Other programs get the picture the file holds: soft edges and shadow blended, not an
        // opaque shadow around the glyphs.
        const ScopedImage blended(kfm::model::pictureOverColour(*first, g_Settings.animBkColor));
        if (blended.get())
            KPXCopyImageToClipboard(owner, blended.get(), CF_DIB, 0);
    } else if (const std::uint16_t picture = first->GetDisplayImage()) {
        KPXCopyImageToClipboard(owner, static_cast<KpxHandle>(picture), CF_DIB, 0);
    }
    if (first->hasVector && first->vector->metafile) {
        OpenedClipboard clipboard(owner);
        // The clipboard owns what it is given: it gets a copy, so the frame's own metafile
        // stays valid when the clipboard is emptied.
        const HENHMETAFILE copy = CopyEnhMetaFileA(first->vector->metafile.get(), nullptr);
        if (copy && (!clipboard.open() || !SetClipboardData(CF_ENHMETAFILE, copy)))
            DeleteEnhMetaFile(copy);
    }
    // The result reports only the private block: a copy whose block could not be put returns 0
    // even when a picture was added.
    return put == BlockPut::Done;
}

int CutFramesToClipboard(HWND owner) {
    if (!shell().hasActiveDocument() || !g_pAnimationData)
        return 0;
    // The frames are deleted only after their block is on the clipboard, inside one cut undo step;
    // the marks are cleared and the views refreshed in every case.
    const bool cut = putFramesBlock(owner) == BlockPut::Done;
    if (cut) {
        CUndoHistory& undo = TheUndoHistory();
        undo.BeginStep(kUndoKindCut);
        DeleteSelFramesKeepCurrent(1);
        undo.EndStep(0);
    }
    ClearFramesMark();
    refreshAfterListChange();
    return cut;
}

UINT ChoosePasteFormat() {
    // Preference: private frames, then a picture (reported as CF_DIB), an enhanced metafile,
    // dropped files; 0 when none is there.
    if (available(g_cfPrivateFormat))
        return g_cfPrivateFormat;
    if (available(CF_DIB) || available(CF_BITMAP))
        return CF_DIB;
    if (available(CF_ENHMETAFILE))
        return CF_ENHMETAFILE;
    if (available(CF_HDROP))
        return CF_HDROP;
    return 0;
}

bool CanPasteSpecialFrames() {
    // An enhanced metafile counts only while the preview is not playing; dropped files are added
    // by CanPasteFrames alone, so they are never a Paste Special choice.
    return available(CF_DIB) || available(CF_BITMAP) || available(g_cfPrivateFormat) ||
           (available(CF_ENHMETAFILE) && !g_bPreviewPlaying);
}

bool CanPasteFrames() {
    return CanPasteSpecialFrames() || available(CF_HDROP);
}

std::vector<PasteSpecialEntry> PasteSpecialEntries() {
    // The Paste Special list in fixed order; only formats on the clipboard now are returned, and
    // the private entry drops out while its format is 0.
    const PasteSpecialEntry table[] = {
        {g_cfPrivateFormat, kfm5res::IDS_PASTE_NAME_FRAMES, kfm5res::IDS_PASTE_RESULT_FRAMES},
        {CF_DIB, kfm5res::IDS_PASTE_NAME_DIB, kfm5res::IDS_PASTE_RESULT_DIB},
        {CF_ENHMETAFILE, kfm5res::IDS_PASTE_NAME_ENHMETAFILE,
         kfm5res::IDS_PASTE_RESULT_ENHMETAFILE},
        {CF_METAFILEPICT, kfm5res::IDS_PASTE_NAME_METAFILEPICT,
         kfm5res::IDS_PASTE_RESULT_METAFILEPICT},
    };
    std::vector<PasteSpecialEntry> entries;
    for (const PasteSpecialEntry& entry : table)
        if (available(entry.format))
            entries.push_back(entry);
    return entries;
}

int PasteFormat(HWND owner, UINT format, CGIFAnimDoc* document) {
    if (!shell().hasActiveDocument() || !g_pAnimationData)
        return 0;
    // complete starts true and only the readers clear it; it is reported after the insertion, so a
    // partial paste still inserts what arrived.
    bool complete = true;
    std::unique_ptr<FrameList> pasted;
    {
        // The wait cursor covers the reading of the clipboard, the metafile size dialog included,
        // and is off again before the undo step and any warning.
        WaitCursor wait;
        pasted = framesOfFormat(owner, format, document, complete);
    }
    bool done = false;
    // An empty list or one refused by CheckEdgeLocks inserts nothing and opens no undo step.
    if (pasted && !pasted->empty() && CheckEdgeLocks(pasted.get(), nullptr)) {
        CUndoHistory& undo = TheUndoHistory();
        undo.BeginStep(kUndoKindPaste);
        done = insertPastedFrames(*pasted) > 0;
        undo.EndStep(0);
    }
    if (!complete)
        reportIncompletePaste();
    return done;
}

int DeleteSelectedFrames() {
    if (!shell().hasActiveDocument() || !g_pAnimationData)
        return 0;
    CUndoHistory& undo = TheUndoHistory();
    undo.BeginStep(kUndoKindDeleteFrames);
    // The selection is counted before DeleteSelFrames changes it; that count is the return value,
    // or 0 when nothing was deleted.
    const int selected = GetSelFramesCount();
    const bool deleted = DeleteSelFrames() != 0;
    // A step that changed nothing is dropped again.
    undo.EndStep(0);
    if (!deleted)
        return 0;
    // The views are refreshed only when frames were actually removed.
    refreshAfterListChange();
    return selected;
}

} // namespace kfm::model
