#include "GIFAnimDoc.h"

#include <QTemporaryDir>

#include "AnimationAreaCrop.h"
#include "Bitra5.h"
#include "FrameChainBuild.h"
#include "FrameReduction.h"
#include "FrameRoom.h"
#include "Kfm5ResourceIds.h"
#include "LibraryFrameFiles.h"
#include "OpenFailure.h"
#include "Optimizer.h"
#include "PaletteRender.h"
#include "ProgramState.h"
#include "ShellServices.h"
#include "TempFileName.h"
#include "UndoHistory.h"
#include "registry/RegistryHelpers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr int kSaveModeAnimation = 1;
constexpr int kSaveModeExport = 2;

constexpr const char* kSectionFileDialog = "Dlgs\\FileOpenSave";

// The page of the browser preview when the language library has none: background colour, GIF
// file name, width and height.
constexpr const char* kDefaultPreviewPage =
    "<html><body bgcolor=\"#%s\"><img src=\"%s\" width=\"%s\" height=\"%s\"></body></html>";

FrameList& frames() {
    return g_pAnimationData->frames;
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A new empty file "kfmXXXX.tmp" in folder; "" when none could be made.
std::string makeTemporaryFile(const char* prefix, const fs::path& folder) {
    std::random_device rd;
    unsigned value = rd() & 0xFFFF;
    for (int attempt = 0; attempt < 0x10000; ++attempt, value = (value + 1) & 0xFFFF) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%04X.tmp", prefix, value);
        const std::string path = (folder / name).string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

std::string hexColourRedFirst(COLORREF colour) {
    const unsigned red = colour & 0xFF;
    const unsigned green = (colour >> 8) & 0xFF;
    const unsigned blue = (colour >> 16) & 0xFF;
    char text[8];
    std::snprintf(text, sizeof text, "%06x", (red << 16) | (green << 8) | blue);
    return text;
}

} // namespace

std::string ReplaceFileExtension(const std::string& path, const char* extension) {
    if (path.empty())
        return path;
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    std::string result = hasExtension ? path.substr(0, dot) : path;
    if (extension && *extension)
        result += std::string(".") + (extension[0] == '.' ? extension + 1 : extension);
    return result;
}

// Kept out of the header: the name of the private folder's namespace would hide the model's
// shell() from the model's own namespaces.
struct CGIFAnimDoc::PreviewFolder : kfm::shell::PrivateTemporaryFolder {
    using PrivateTemporaryFolder::PrivateTemporaryFolder;
};

CGIFAnimDoc::CGIFAnimDoc() = default;

CGIFAnimDoc::~CGIFAnimDoc() {
    removePreviewFiles();
}

void CGIFAnimDoc::removePreviewFiles() {
    for (const std::string& entry : m_TempFiles)
        for (const char* extension : {"tmp", "gif", "htm"}) {
            std::error_code ec;
            fs::remove(ReplaceFileExtension(entry, extension), ec);
        }
    m_TempFiles.clear();
    previewFolder_.reset();
}

void CGIFAnimDoc::SetTitle(const std::string& title) {
    CDocument::SetTitle(title);
}

void CGIFAnimDoc::SetPathName(const std::string& path, BOOL addToMRU) {
    if (!path.empty() && lowerCase(fs::path(path).extension().string()) != ".gif") {
        ResetTitle();
        return;
    }
    CDocument::SetPathName(path, addToMRU);
}

BOOL CGIFAnimDoc::IsModified() {
    return CDocument::IsModified();
}

void CGIFAnimDoc::SetModifiedFlag(BOOL modified) {
    // The flag the open of a file with frames left out clears as it ends stays set.
    if (!modified && std::exchange(openedIncomplete_, false))
        modified = TRUE;
    CDocument::SetModifiedFlag(modified);
}

void CGIFAnimDoc::RefreshViews(BOOL invalidate, BOOL erase) {
    shell().refreshViews(invalidate, erase);
}

void CGIFAnimDoc::ResetTitle() {
    std::string untitled = shell().loadString(kfm5res::AFX_IDS_UNTITLED);
    SetTitle(untitled.empty() ? "Untitled" : untitled);
    ClearPathName();
    SetModifiedFlag(FALSE);
}

BOOL CGIFAnimDoc::OnUpdateNeedsFrames() const {
    return g_pAnimationData && g_pAnimationData->frames.size() >= 2;
}

void CGIFAnimDoc::stopPreview() {
    if (g_bPreviewPlaying)
        shell().sendToMainWindow(WM_COMMAND, kfm5res::ID_STOP_PREVIEW, 0);
}

void CGIFAnimDoc::appendPlaceholder() {
    frames().emplace_back();
}

void CGIFAnimDoc::DeleteContents() {
    // The preview's page and picture show the animation that goes.
    removePreviewFiles();
    SplitFramesImage(frames(), 0);
    frames().clear();
    g_pAnimationData->comment.clear();
    CDocument::DeleteContents();
}

BOOL CGIFAnimDoc::OnNewDocument() {
    stopPreview();
    if (!CDocument::OnNewDocument())
        return FALSE;
    if (g_bStartingUp)
        ResetAnimationOptions();
    appendPlaceholder();
    TheUndoHistory().Reset();
    m_nContentsOrigin = 1;
    return TRUE;
}

BOOL CGIFAnimDoc::OnOpenDocument(const char* path) {
    openedIncomplete_ = false;
    stopPreview();
    if (g_bStartingUp)
        ResetAnimationOptions();
    const std::string file = path ? path : "";
    std::error_code ec;
    if (file.empty() || !fs::exists(file, ec)) {
        ShellMessageBoxFormatted(kfm5res::IDS_FILE_MISSING, MB_OK_, {file});
        return FALSE;
    }
    // The file is read into a list of its own: the animation that is open stays, with its
    // changes, its undo steps and its title, until the file has loaded. A file whose frames do
    // not fit beside it is refused when they would not fit alone either; otherwise the open
    // animation's images are released first, so that the file opens as it opens alone.
    const int free = FreeImageCount();
    bool released = false;
    if (const int fileFrames = GifFramesBeyond(file, free - kOpenWorkImages); fileFrames > 0) {
        const int alone = free + ImagesHeldByDocument() - kOpenWorkImages;
        if (fileFrames > alone) {
            ShellMessageBoxFormatted(
                kfm5res::IDS_OPEN_TOO_MANY_FRAMES, MB_ICONEXCLAMATION_,
                {file, GroupedNumber(fileFrames), GroupedNumber(std::max(alone, 0))});
            return FALSE;
        }
        releaseForOpen();
        released = true;
    }
    FrameList loaded;
    // Frames of a file that is not taken are unlinked before they go, as DeleteContents does.
    struct SplitWhenDropped {
        FrameList& frames;
        ~SplitWhenDropped() { SplitFramesImage(frames, 0); }
    } const splitWhenDropped{loaded};
    AnimateInfo info{};
    const int result = ImportFile(file.c_str(), loaded, &info);
    const std::unique_ptr<char, decltype(&std::free)> comment(info.comment, &std::free);
    if (result == kImportDone && !CanvasFits(info.screenWidth, info.screenHeight)) {
        ShowOpenFailure(file, {OpenFailureKind::TooLarge, info.screenWidth, info.screenHeight});
        return FALSE;
    }
    if (result == kImportCancelled) {
        if (released)
            emptyAfterReleasedOpen();
        return FALSE;
    }
    if (result != kImportDone) {
        ShowOpenFailure(file, DiagnoseOpenFailure(file));
        if (released)
            emptyAfterReleasedOpen();
        return FALSE;
    }
    const bool framesLeftOut = lastImportLeftFramesOut_;
    DeleteContents();
    CAnimationData& a = *g_pAnimationData;
    a.frames.splice(a.frames.end(), loaded);
    appendPlaceholder();
    a.UpdateFrameCount();
    if (info.screenWidth >= 1 && info.screenHeight >= 1) {
        a.AnimationWidth = info.screenWidth;
        a.AnimationHeight = info.screenHeight;
        a.frameCount = info.frameCount;
        a.loopCount = info.loopCount;
        a.comment = comment ? comment.get() : "";
    } else if (a.frames.front().width >= 1 && a.frames.front().height >= 1) {
        a.AnimationWidth = a.frames.front().width;
        a.AnimationHeight = a.frames.front().height;
    }
    ClearNPImageObjects(a.frames);
    const bool emptyFramesRemoved = DeleteEmptyFrames() == 0;
    TheUndoHistory().Reset();
    m_nContentsOrigin = 2;
    // An animation with frames left out is not the file: Save and Exit ask before it replaces
    // the file. The framework sets the path and clears the flag after a successful open, so the
    // flag is set again once it has.
    openedIncomplete_ = framesLeftOut || emptyFramesRemoved;
    shell().updateAllViews();
    RefreshViews(TRUE, TRUE);
    return TRUE;
}

void CGIFAnimDoc::releaseForOpen() {
    DeleteContents();
    TheUndoHistory().Reset();
}

void CGIFAnimDoc::emptyAfterReleasedOpen() {
    appendPlaceholder();
    g_pAnimationData->UpdateFrameCount();
    ResetTitle();
    m_nContentsOrigin = 1;
    shell().updateAllViews();
    RefreshViews(TRUE, TRUE);
}

BOOL CGIFAnimDoc::DoSave(const char* path, BOOL replace) {
    stopPreview();
    const int mode = g_nSaveMode == kSaveModeExport ? kSaveModeExport : kSaveModeAnimation;
    if (mode == kSaveModeAnimation && CheckFramesInsideAnimation() == IDCANCEL)
        return FALSE;
    const bool pathGiven = path && *path;
    std::string target = pathGiven ? path : "";
    if (!pathGiven) {
        const std::string initName = ReadRegString(kSectionFileDialog, "SaveInitName", "image");
        ReadRegString(kSectionFileDialog, "SaveInitPath", "");
        FileDialogRequest request;
        const fs::path proposed(initName);
        request.folder = proposed.parent_path().string();
        request.file = proposed.stem().string();
        request.filterIndex = ReadRegInt(kSectionFileDialog, "SaveFilter", 1, 0, 0);
        request.open = false;
        request.defaultExtension = "*.gif";
        request.filter = shell().loadString(
            mode == kSaveModeAnimation ? kfm5res::IDS_FILTER_GIF_ONLY : kfm5res::IDS_FILTER_EXPORT);
        request.title = shell().loadString(kfm5res::IDS_TITLE_SAVE);
        if (shell().doFileDialog(request) != IDOK || request.file.empty())
            return FALSE;
        WriteRegString(kSectionFileDialog, "SaveInitPath", request.folder.c_str());
        WriteRegString(kSectionFileDialog, "SaveInitName", request.file.c_str());
        WriteRegInt(kSectionFileDialog, "SaveFilter", request.filterIndex);
        target = request.file;
    }
    std::error_code ec;
    const bool existedBefore = fs::exists(target, ec);
    const int result = mode == kSaveModeAnimation ? OnSaveDocument(target.c_str())
                                                  : SaveAsOtherFormat(target.c_str());
    RefreshViews(TRUE, TRUE);
    // An export writes one frame to another file: the animation itself stays as unsaved (or
    // saved) as it was, and its undo history stays.
    if (mode == kSaveModeExport) {
        if (result != 1 && !pathGiven && !existedBefore)
            fs::remove(target, ec);
        return result == 1;
    }
    if (result == 1) {
        SetModifiedFlag(FALSE);
        if (replace)
            SetPathName(target, TRUE);
        TheUndoHistory().Reset();
        return TRUE;
    }
    // Only a file this save created goes; a file that was there before stays.
    if (!pathGiven && !existedBefore)
        fs::remove(target, ec);
    SetModifiedFlag(TRUE);
    return FALSE;
}

int CGIFAnimDoc::ReduceFramesTo8Bit(FrameList& list, ReduceProgress callback, HWND window) {
    return ::ReduceFramesTo8Bit(list, callback, window);
}

int CGIFAnimDoc::prepareFramesForWrite(UINT reduceCaption, UINT renderCaption, bool cropFirst) {
    TheUndoHistory().BeginStep(kUndoKindSaveAndPreview);
    if (cropFirst)
        CropFramesToAnimation();
    int result = 0;
    {
        WaitCursor wait;
        ProgressBegin(reduceCaption, CountFrames24Bit());
        result = ReduceFramesTo8Bit(frames(), IsEscapePressed, nullptr);
        ProgressEnd();
    }
    if (result == 2)
        return 2;
    {
        WaitCursor wait;
        ProgressBegin(renderCaption, CountObjectFrames(-1));
        result = RenderImagesFromFrames(&frames(), IsEscapePressed, nullptr);
        ProgressEnd();
    }
    if (result == 2)
        return 2;
    ClipObjectFramesToAnimation();
    TheUndoHistory().EndStep(0);
    internalStepOpen_ = false;
    return 1;
}

void CGIFAnimDoc::undoInternalStep() {
    DeleteRenderedImages(frames());
    ClearNPImageObjects(frames());
    // A step left open by a cancel is closed first, so whatever changed before the cancel is
    // undone too.
    if (internalStepOpen_)
        TheUndoHistory().EndStep(0);
    internalStepOpen_ = false;
    if (TheUndoHistory().GetCurrentKind() == kUndoKindSaveAndPreview)
        TheUndoHistory().Undo();
}

int CGIFAnimDoc::writeChain(const std::string& path, UINT caption) {
    int result = 0;
    {
        WaitCursor wait;
        ProgressBegin(caption, static_cast<int>(frames().size()) - 1);
        const auto head = static_cast<KpxHandle>(frames().front().GetDisplayImage());
        result = SaveImageFramesWithProgress(head, path.c_str(), nullptr);
        ProgressEnd();
    }
    SplitFramesImage(frames(), 1);
    DeleteRenderedImages(frames());
    if (result == 0)
        ShellMessageBoxFormatted(SaveFailureMessage(kfm5res::IDS_WRITE_FAILED), MB_ICONHAND_,
                                 {path});
    return result;
}

BOOL CGIFAnimDoc::OnSaveDocument(const char* path) {
    const std::string target = path ? path : "";
    const std::string formatSource = m_bSendingMail ? GetPathName() : target;
    if (KPXGetFormatFileExt(formatSource.c_str()) != formatNumber(FormatId::Gif)) {
        ShellMessageBoxFormatted(kfm5res::IDS_NOT_GIF_NAME, MB_OK_, {target});
        return FALSE;
    }
    if (!saveImagesFit(target))
        return 0;
    internalStepOpen_ = true;
    int result = 0;
    if (prepareFramesForWrite(kfm5res::IDS_CAPTION_REDUCING, kfm5res::IDS_CAPTION_RENDERING,
                              false) == 1) {
        PutAllFramesInfo(1);
        if (BuildFramesImage(frames(), 1, 1) == 1)
            result = writeChain(target, kfm5res::IDS_CAPTION_SAVING);
        else if (FreeImageCount() == 0)
            saveImagesFit(target, true);
    }
    undoInternalStep();
    return result;
}

bool CGIFAnimDoc::saveImagesFit(const std::string& target, bool ranOut) {
    const int needed = ImagesASaveMakes();
    const int free = FreeImageCount();
    if (!ranOut && needed <= free)
        return true;
    ShellMessageBoxFormatted(kfm5res::IDS_SAVE_TOO_MANY_FRAMES, MB_ICONHAND_,
                             {target, GroupedNumber(needed), GroupedNumber(free)});
    return false;
}

void CGIFAnimDoc::ClipObjectFramesToAnimation() {
    CAnimationData& a = *g_pAnimationData;
    const RECT animation{0, 0, a.AnimationWidth - 1, a.AnimationHeight - 1};
    for (auto it = a.frames.begin(); it != a.frames.end();) {
        CObjFrame& f = *it;
        if (!f.hasText && !f.hasVector) {
            ++it;
            continue;
        }
        const auto rendered = static_cast<KpxHandle>(f.GetRenderedImage());
        // The records keep where the object stood before the clip; a frame that shows the
        // picture it was read with stands where that picture was clipped, so its records keep
        // the position they were read with.
        const bool recordPosition = !f.objectsAsRead;
        if (f.hasText && recordPosition) {
            f.text->left = f.left;
            f.text->top = f.top;
        }
        if (f.hasVector && recordPosition) {
            f.vector->left = f.left;
            f.vector->top = f.top;
        }
        if (!IsFrameOutsideAnimation(f, 1, 1) || !rendered) {
            ++it;
            continue;
        }
        const RECT frame{f.left, f.top, f.left + f.width - 1, f.top + f.height - 1};
        const RECT r{std::max(frame.left, animation.left), std::max(frame.top, animation.top),
                     std::min(frame.right, animation.right),
                     std::min(frame.bottom, animation.bottom)};
        const KpxHandle cropped = (r.left <= r.right && r.top <= r.bottom)
                                      ? KPXCropImageEx(rendered, r.left - f.left, r.top - f.top,
                                                       r.right - f.left, r.bottom - f.top, 1)
                                      : 0;
        if (!cropped) {
            it = a.frames.erase(it);
            --a.frameCount;
            continue;
        }
        KPXDeleteImage(
            static_cast<KpxHandle>(f.SetRenderedImage(static_cast<std::uint16_t>(cropped))));
        f.left = r.left;
        f.top = r.top;
        ++it;
    }
}

std::string CGIFAnimDoc::SaveTempGIF() {
    PutAllFramesInfo(1);
    // A new page replaces the one before. The pages go into a folder of the document's own,
    // which no other user can read or plant a link in; it goes with the animation shown.
    removePreviewFiles();
    previewFolder_ = std::make_unique<PreviewFolder>("kfm");
    if (previewFolder_->Path().empty())
        return {};
    const std::string temporary = makeTemporaryFile("kfm", previewFolder_->Path());
    if (temporary.empty())
        return {};
    std::string result = ReplaceFileExtension(temporary, "htm");
    m_TempFiles.push_back(result);
    const std::string gifPath = ReplaceFileExtension(temporary, "gif");
    if (!kfm::shell::MakeOwnerOnlyFile(gifPath) || !kfm::shell::MakeOwnerOnlyFile(result))
        return {};
    internalStepOpen_ = true;
    if (prepareFramesForWrite(kfm5res::IDS_CAPTION_REDUCING, kfm5res::IDS_CAPTION_RENDERING,
                              true) != 1) {
        result.clear();
    } else if (BuildFramesImage(frames(), 1, 1) != 1 ||
               writeChain(gifPath, kfm5res::IDS_CAPTION_PREVIEW) != 1) {
        // A page without its picture is of no use to the preview.
        result.clear();
    }
    undoInternalStep();
    if (result.empty())
        return result;
    const std::string stored = shell().loadString(kfm5res::IDS_PREVIEW_PAGE);
    const CAnimationData& a = *g_pAnimationData;
    const std::string page = FormatText(
        stored.empty() ? kDefaultPreviewPage : stored,
        {hexColourRedFirst(g_Settings.animBkColor), fs::path(gifPath).filename().string(),
         std::to_string(a.AnimationWidth), std::to_string(a.AnimationHeight)});
    std::ofstream out(result, std::ios::binary | std::ios::trunc);
    out.write(page.data(), static_cast<std::streamsize>(page.size()));
    if (!out)
        return {};
    return result;
}

int CGIFAnimDoc::OptimizeAnimation(OptimizeOptions options) {
    return ::OptimizeAnimation(options);
}

int CGIFAnimDoc::RemoveRedundantPixels() {
    return ::RemoveRedundantPixels();
}

void CGIFAnimDoc::CropFramesToOptimalRect(int fromSecondFrame) {
    ::CropFramesToOptimalRect(fromSecondFrame);
}

int CGIFAnimDoc::GetFileSize() {
    return GetFileSizeOnDisk(GetPathName());
}

unsigned int CGIFAnimDoc::MeasureSavedFileSize(short image) {
    if (!image)
        return 0;
    // The folder and everything in it go when it goes out of scope.
    const QTemporaryDir folder(QString::fromStdString(kfm::shell::TemporaryFolder() + "kfmXXXXXX"));
    if (!folder.isValid())
        return 0;
    const std::string path = folder.filePath(QStringLiteral("kfm.gif")).toStdString();
    if (OnSaveDocument(path.c_str()) != 1)
        return 0;
    return static_cast<unsigned int>(GetFileSizeOnDisk(path));
}
