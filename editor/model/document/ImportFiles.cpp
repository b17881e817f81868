/*
 * Imports a list of files as new frames placed after the current one. Each file that fits is read
 * under a wait cursor, all gathered frames go in as one undo step, and the files that failed are
 * explained afterwards.
 */
#include "ImportFiles.h"

#include "EdgeLocks.h"
#include "FrameInsertion.h"
#include "GIFAnimDoc.h"
#include "OpenFailure.h"
#include "ShellServices.h"
#include "UndoHistory.h"

int ImportFiles(CGIFAnimDoc& document, const std::vector<std::string>& paths, int undoKind) {
    if (!g_pAnimationData)
        return 0;
    FrameList incoming;
    std::vector<std::string> unreadable;
    {
        // The wait cursor lasts only while the files are read, so it is gone before any message is
        // shown.
        WaitCursor wait;
        for (const std::string& path : paths) {
            FrameList frames;
            // A file whose frames do not fit beside the animation and the files before it is
            // refused whole, with the reason.
            if (!document.FileFramesFit(path))
                continue;
            const int result = document.ImportFile(path.c_str(), frames, nullptr);
            if (result == kImportFailed)
                unreadable.push_back(path);
            // Frames are gathered whatever the result, so a cancelled import still passes on any
            // frames it produced.
            incoming.splice(incoming.end(), frames);
        }
    }
    int inserted = 0;
    // When the edge locks refuse the gathered frames, nothing is inserted and 0 is returned, but
    // unreadable files are still reported.
    if (!incoming.empty() && CheckEdgeLocks(&incoming, nullptr)) {
        CUndoHistory& undo = TheUndoHistory();
        undo.BeginStep(undoKind);
        inserted = InsertFramesAfterCurrent(incoming);
        undo.EndStep(0);
    }
    // Each failure is diagnosed and shown only after the undo step has ended.
    for (const std::string& path : unreadable)
        ShowOpenFailure(path, DiagnoseOpenFailure(path));
    return inserted;
}
