/*
 * Implements the dialog records: each constructor stores its values, and DoModal looks up
 * dialogs() at call time. So an implementation installed later also serves records that already
 * exist. Until one is installed, a built-in object answers IDCANCEL to every dialog and writes
 * nothing.
 */
#include "DialogServices.h"

#include <algorithm>
#include <utility>

namespace {

// Returns IDCANCEL without touching the record or anything its pointers reach, so callers keep the
// values they passed in.
class CancellingDialogs final : public DialogServices {
public:
    int runAviImportChoice(AviImportChoice&) override { return IDCANCEL; }
    int runFlicImportChoice(FlicImportChoice&) override { return IDCANCEL; }
    int runFontSubstitutionReport(FontSubstitutionReport&) override { return IDCANCEL; }
    int runVectorSizeChoice(VectorSizeChoice&) override { return IDCANCEL; }
    int runCompressionChoice(CompressionChoice&) override { return IDCANCEL; }
    int runExportFormatChoice(ExportFormatChoice&) override { return IDCANCEL; }
    int runTextSettings(CObjFrame&) override { return IDCANCEL; }
};

CancellingDialogs cancellingDialogs;
// This pointer is not owned, so an installed implementation must stay alive until it is replaced
// or reset to null.
DialogServices* installed = nullptr;

// All frames of a clip are as many as the import takes: the clip's frames up to the limit. (The
// count the user typed is no bound here: all frames ignores it.)
int allFramesCount(int clipFrames, int maxFrames) {
    // A limit of 0 or less means no limit. For example, a clip of 350 frames with a limit of 200
    // gives 200, and with a limit of 0 it gives 350.
    return maxFrames > 0 ? std::min(clipFrames, maxFrames) : clipFrames;
}

} // namespace

DialogServices& dialogs() {
    return installed ? *installed : cancellingDialogs;
}

void setDialogServices(DialogServices* services) {
    installed = services;
}

// The choice pointers are only stored here; a dialog implementation writes through them when it
// answers OK.
AviImportChoice::AviImportChoice(HWND parentWindow, std::string file, int max,
                                 const AviFileInformation& information, BOOL* soundOut, BOOL* loop,
                                 int* startFrame, int* numFrames, BOOL* selectAllFrames,
                                 int* divFrames, BOOL* mergeFrames)
    : parent(parentWindow), path(std::move(file)), maxFrames(max), info(information),
      sound(soundOut), choice{loop,      startFrame, numFrames, selectAllFrames,
                              divFrames, mergeFrames} {}

int AviImportChoice::DoModal() {
    return dialogs().runAviImportChoice(*this);
}

// clipFrameCount starts at 0, so this is 0 until the dialog has set it.
int AviImportChoice::GetFrameCount() const {
    return allFramesCount(clipFrameCount, maxFrames);
}

FlicImportChoice::FlicImportChoice(HWND parentWindow, std::string file, int max, FlicReader* flic,
                                   BOOL* loop, int* startFrame, int* numFrames,
                                   BOOL* selectAllFrames, int* divFrames, BOOL* mergeFrames)
    : parent(parentWindow), path(std::move(file)), maxFrames(max),
      reader(flic), choice{loop, startFrame, numFrames, selectAllFrames, divFrames, mergeFrames} {}

int FlicImportChoice::DoModal() {
    return dialogs().runFlicImportChoice(*this);
}

int FlicImportChoice::GetFrameCount() const {
    return allFramesCount(clipFrameCount, maxFrames);
}

FontSubstitutionReport::FontSubstitutionReport(HWND parentWindow, std::string text)
    : parent(parentWindow), report(std::move(text)) {}

int FontSubstitutionReport::DoModal() {
    return dialogs().runFontSubstitutionReport(*this);
}

// chosen starts as a copy of initial, so GetRect still gives the metafile's own rectangle after a
// cancel.
VectorSizeChoice::VectorSizeChoice(HWND parentWindow, int left, int top, int right, int bottom,
                                   std::string caption)
    : parent(parentWindow), initial{left, top, right, bottom},
      title(std::move(caption)), chosen{left, top, right, bottom} {}

int VectorSizeChoice::DoModal() {
    return dialogs().runVectorSizeChoice(*this);
}

// quality and optionBits are in/out pointers; the dialog reads their current values and may
// overwrite them.
CompressionChoice::CompressionChoice(HWND parentWindow, int format, int bits, int* qualityInOut,
                                     int* optionBitsInOut)
    : parent(parentWindow), formatId(format), bitsPerPixel(bits), quality(qualityInOut),
      optionBits(optionBitsInOut) {}

int CompressionChoice::DoModal() {
    return dialogs().runCompressionChoice(*this);
}
