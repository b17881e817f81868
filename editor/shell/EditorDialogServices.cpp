/*
 * Answers the model's dialog requests with the program's Qt dialogs, each parented to whatever
 * window is active. The clip imports open a preview first and refuse a clip that fails to open or
 * cannot be played. They then share runClipDialog, which copies the request's optional pointers
 * into a value record for the dialog and writes the accepted values back through the same
 * pointers. The methods return IDOK or IDCANCEL, and the request's outputs are written only on
 * IDOK.
 */
#include "EditorDialogServices.h"

#include "DlgAVIFilter.h"
#include "DlgCompress.h"
#include "DlgFLICFilter.h"
#include "DlgFontSubst.h"
#include "DlgSizeVector.h"
#include "DlgTextSettings.h"
#include "FileDialog.h"
#include "FlicPreview.h"
#include "FrameObject.h"
#include "Kfm5ResourceIds.h"
#include "ShellServices.h"
#include "VideoPreview.h"

#include <QApplication>

#include <algorithm>
#include <filesystem>
#include <memory>

// The dialogs the editor offers are shown over the active window.

namespace kfm::ui {

using kfm::dialogs::ClipChoiceValues;
using kfm::dialogs::ClipPreview;

namespace {

QWidget* dialogParent() {
    return QApplication::activeWindow();
}

// Null pointers in the choice give defaults: loop, sound, all-frames and merge off, start frame 1,
// frame count -1 and divisor 1.
ClipChoiceValues valuesOf(const ClipChoicePointers& choice, const BOOL* sound) {
    ClipChoiceValues values;
    values.loop = choice.loop && *choice.loop;
    values.sound = sound && *sound;
    values.start = choice.startFrame ? *choice.startFrame : 1;
    values.count = choice.numFrames ? *choice.numFrames : -1;
    values.allFrames = choice.selectAllFrames && *choice.selectAllFrames;
    values.divisor = choice.divFrames ? *choice.divFrames : 1;
    values.merge = choice.mergeFrames && *choice.mergeFrames;
    return values;
}

// Writes back only to the targets the caller gave; a null target, such as the sound flag of a FLIC
// import, is skipped.
void storeValues(const ClipChoiceValues& values, const ClipChoicePointers& choice, BOOL* sound) {
    const auto put = [](auto* target, auto value) {
        if (target)
            *target = value;
    };
    put(choice.loop, values.loop ? TRUE : FALSE);
    put(sound, values.sound ? TRUE : FALSE);
    put(choice.startFrame, values.start);
    put(choice.numFrames, values.count);
    put(choice.selectAllFrames, values.allFrames ? TRUE : FALSE);
    put(choice.divFrames, values.divisor);
    put(choice.mergeFrames, values.merge ? TRUE : FALSE);
}

// A clip that opened but has no frames or no length cannot be timed: it is refused before its
// dialog opens.
bool refuseUnplayable(const ClipPreview* preview, bool opened, const std::string& path) {
    // When the open failed the preview is not dereferenced, because the && stops at opened.
    if (opened && kfm::dialogs::IsPlayableClip(*preview))
        return false;
    ShellMessageBoxFormatted(kfm5res::IDS_CLIP_NOT_PLAYABLE, MB_ICONEXCLAMATION_, {path});
    return true;
}

// Runs a clip dialog over an opened preview; on OK the caller's values hold the choice.
template <class Dialog, class Preview, class Record>
int runClipDialog(std::unique_ptr<Preview> preview, Record& record, BOOL* sound) {
    // The clip's length is recorded before the dialog runs, so the caller has it even after
    // Cancel.
    record.clipFrameCount = preview->LengthFrames();
    // release() hands the raw preview to the dialog, after which the unique_ptr no longer deletes
    // it.
    Dialog dialog(dialogParent(), preview.release(), QString::fromLocal8Bit(record.path.c_str()),
                  record.maxFrames, valuesOf(record.choice, sound));
    if (dialog.exec() != QDialog::Accepted)
        return IDCANCEL;
    storeValues(dialog.Values(), record.choice, sound);
    return IDOK;
}

// The save dialog's filter: "name (*.ext)|*.ext|" for each format.
std::string exportFilter(const std::vector<kfm::exportdialog::ExportFormat>& formats) {
    std::string filter;
    for (const auto& format : formats)
        filter += format.name + " (*" + format.extension + ")|*" + format.extension + "|";
    return filter;
}

int formatIndex(const std::vector<kfm::exportdialog::ExportFormat>& formats, std::int32_t id) {
    const auto found = std::find_if(formats.begin(), formats.end(),
                                    [id](const auto& format) { return format.id == id; });
    // An id that no format has gives index 0, so the first format is preselected.
    return found == formats.end() ? 0 : static_cast<int>(found - formats.begin());
}

} // namespace

int EditorDialogServices::runAviImportChoice(AviImportChoice& dialog) {
    auto preview = std::make_unique<kfm::dialogs::VideoPreview>();
    const bool opened = preview->Open(QString::fromLocal8Bit(dialog.path.c_str()));
    if (refuseUnplayable(preview.get(), opened, dialog.path))
        return IDCANCEL;
    return runClipDialog<kfm::dialogs::CDlgAVIFilter>(std::move(preview), dialog, dialog.sound);
}

int EditorDialogServices::runFlicImportChoice(FlicImportChoice& dialog) {
    auto preview = std::make_unique<kfm::dialogs::FlicPreview>();
    const bool opened = preview->Open(QString::fromLocal8Bit(dialog.path.c_str()));
    if (refuseUnplayable(preview.get(), opened, dialog.path))
        return IDCANCEL;
    // FLIC clips have no sound choice, so the null sound pointer keeps it off in the dialog and
    // unwritten after it.
    return runClipDialog<kfm::dialogs::CDlgFLICFilter>(std::move(preview), dialog, nullptr);
}

int EditorDialogServices::runFontSubstitutionReport(FontSubstitutionReport& report) {
    kfm::dialogs::CDlgFontSubst dialog(dialogParent(), report.report);
    // The report is only shown; however the dialog is closed, the answer is IDOK.
    dialog.exec();
    return IDOK;
}

int EditorDialogServices::runVectorSizeChoice(VectorSizeChoice& request) {
    const RECT& r = request.initial;
    kfm::dialogs::CDlgSizeVector dialog(dialogParent(), r.left, r.top, r.right, r.bottom,
                                        QString::fromLocal8Bit(request.title.c_str()));
    if (dialog.exec() != QDialog::Accepted)
        return IDCANCEL;
    // The chosen rectangle and antialiasing are written only after OK; on Cancel the request keeps
    // its values.
    dialog.GetRect(request.chosen);
    request.antialiasing = static_cast<std::uint8_t>(dialog.GetAntialiasing());
    return IDOK;
}

int EditorDialogServices::runCompressionChoice(CompressionChoice& choice) {
    kfm::dialogs::CDlgCompress dialog(dialogParent(), choice.formatId, choice.bitsPerPixel,
                                      choice.optionBits, choice.quality);
    return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

int EditorDialogServices::runTextSettings(CObjFrame& frame) {
    // Frames without text are refused without a dialog.
    if (!frame.hasText)
        return IDCANCEL;
    kfm::dialogs::CDlgTextSettings dialog(dialogParent(), 0, RECT{0, 0, 0, 0},
                                          kfm::dialogs::CDlgTextSettings::kEdit, &frame);
    // An accepted dialog that produced no text frame counts as Cancel, so the frame's text is left
    // unchanged.
    if (dialog.exec() != QDialog::Accepted || !dialog.GetTextFrame())
        return IDCANCEL;
    HandTextObjectToFrame(frame, dialog.GetTextFrame()->text);
    return IDOK;
}

int EditorDialogServices::runExportFormatChoice(ExportFormatChoice& choice) {
    if (choice.formats.empty())
        return IDCANCEL;
    FileDialogRequest request;
    request.open = false;
    request.title = choice.title;
    request.filter = exportFilter(choice.formats);
    // The dialog's filter index is 1-based: with formats of ids 7 and 9 and formatId 9,
    // formatIndex gives 1 and the request starts at 2.
    request.filterIndex = formatIndex(choice.formats, choice.formatId) + 1;
    request.file = choice.path;
    // The dialog starts in the current path's folder; a bare file name gives an empty folder.
    request.folder = std::filesystem::path(choice.path).parent_path().string();
    if (DoFileDialog(dialogParent(), request) != IDOK)
        return IDCANCEL;
    // The index the dialog returns is clamped into 1..count before it picks a format, so 0 falls
    // back to the first format and a too-large index to the last.
    const int chosen = std::clamp(request.filterIndex, 1, static_cast<int>(choice.formats.size()));
    choice.path = request.file;
    choice.formatId = choice.formats[static_cast<std::size_t>(chosen - 1)].id;
    return IDOK;
}

} // namespace kfm::ui
