/*
 * Holds the program's global settings and progress state and sends progress to the main window
 * through the shell. Begin and step messages are both sent from the stored g_Progress fields.
 * ProgressPrepare defers the begin message until the first step, position or escape check.
 * ProgressEnd sends an end message only when progress is active.
 */
#include "ProgramState.h"

#include "ShellServices.h"

ProgramSettings g_Settings;
ProgressState g_Progress;
UINT g_cfPrivateFormat = 0;
int g_bStartingUp = 0;
int g_bPreviewPlaying = 0;
std::int16_t g_nSaveMode = 1;
std::int16_t g_hExportImage = 0;

namespace {

// This reads captionId and total from g_Progress, so they must be set before it is called.
void sendBegin() {
    shell().sendToMainWindow(WM_PROGRESS_BEGIN, g_Progress.captionId,
                             static_cast<LPARAM>(g_Progress.total));
}

} // namespace

void ProgressBegin(UINT captionId, int total) {
    g_Progress.active = true;
    g_Progress.stepDivisor = 1;
    g_Progress.beginPending = false;
    g_Progress.captionId = captionId;
    g_Progress.total = total;
    sendBegin();
}

void ProgressPrepare(UINT captionId, int total) {
    g_Progress.active = true;
    g_Progress.stepDivisor = 1;
    g_Progress.beginPending = true;
    g_Progress.captionId = captionId;
    g_Progress.total = total;
}

void ProgressEnd() {
    if (g_Progress.active)
        shell().sendToMainWindow(WM_PROGRESS_END, 0, 0);
    g_Progress.active = false;
    g_Progress.beginPending = false;
}

void ProgressStep() {
    if (!g_Progress.active)
        return;
    if (g_Progress.beginPending) {
        g_Progress.beginPending = false;
        sendBegin();
    }
    shell().sendToMainWindow(WM_PROGRESS_STEP, 0, 0);
}

// A deferred begin takes the total given with the first position, replacing the one from
// ProgressPrepare.
void ProgressSetPosTotal(int position, int total) {
    if (!g_Progress.active)
        return;
    if (g_Progress.beginPending) {
        g_Progress.beginPending = false;
        g_Progress.total = total;
        sendBegin();
    }
    shell().sendToMainWindow(WM_PROGRESS_STEP, static_cast<WPARAM>(position), 0);
}

// When progress begins, operationBegins runs before the escape check. On escape it returns 1
// without sending begin or step, so a pending begin stays pending.
int IsEscapePressed(int, int position, HWND) {
    const bool begins = position == 0 || g_Progress.beginPending;
    if (begins)
        shell().operationBegins();
    if (shell().escapePressed())
        return 1;
    if (begins) {
        g_Progress.beginPending = false;
        sendBegin();
    }
    shell().sendToMainWindow(WM_PROGRESS_STEP, 0, 0);
    return 0;
}
