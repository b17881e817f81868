#include "OpenFailure.h"

#include "Bitra5.h"
#include "FormatId.h"
#include "ImportReaders.h"
#include "Kfm5ResourceIds.h"
#include "ShellServices.h"
#include "video/VideoModule.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// The blocks of a GIF looked at for its sizes; a larger file has its first ones looked at.
constexpr int kGifBlocksLooked = 4096;

bool fitsTheLibrary(std::int64_t width, std::int64_t height) {
    return width <= kLargestSide && height <= kLargestSide;
}

bool readable(const std::string& path) {
    return std::ifstream(path, std::ios::binary).good();
}

bool isDrawing(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".wmf" || extension == ".emf";
}

// An AVI file by its RIFF form type.
bool isAviClip(const std::string& path) {
    char head[12] = {};
    std::ifstream(path, std::ios::binary).read(head, sizeof head);
    return std::string_view(head, 4) == "RIFF" && std::string_view(head + 8, 4) == "AVI ";
}

// The picture size a FLIC header states where the FLIC reader refuses the file for that size or
// for data that cannot fill it; none for a file without a FLIC header.
std::optional<ClipSize> statedFlicSize(const std::string& path) {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    if (!FLICFileGetSize(path.c_str(), &width, &height))
        return std::nullopt;
    return ClipSize{width, height};
}

// The frame size of a clip that the AVI or FLIC importer recognises (0 x 0 when it does not
// tell), or that a FLIC header states; none for a file that is neither.
std::optional<ClipSize> clipOf(const std::string& path) {
    ImportReaders& readers = importReaders();
    AviFileInformation avi;
    if (readers.GetAviFileInfo(path.c_str(), avi))
        return AviClipSize(avi);
    FlicReader* flic = nullptr;
    std::optional<ClipSize> size;
    if (readers.FLICFileOpen(&flic, path.c_str()) == 0 && flic)
        size = ClipSize{flic->width, flic->height};
    if (flic)
        readers.FLICFileRelease(flic);
    return size ? size : statedFlicSize(path);
}

// Why a file that the image library does not recognise failed: a clip of frames larger than
// the editor holds, another clip that is damaged, or no picture at all.
OpenFailure unrecognisedFileFailure(const std::string& path) {
    const std::optional<ClipSize> clip = clipOf(path);
    if (!clip)
        return {OpenFailureKind::NotAPicture};
    if (clip->width > 0 && clip->height > 0 && !SizeWithinLimits(clip->width, clip->height))
        return {OpenFailureKind::TooLarge, clip->width, clip->height};
    return {OpenFailureKind::Damaged};
}

// The screen of a GIF, or the first of its images the library cannot hold, when either is
// larger than the editor can hold.
std::optional<OpenFailure> oversizedGif(const std::string& path) {
    std::vector<KpxGifBlockInfo> blocks(kGifBlocksLooked);
    const int count = KPXGetGifDetails(path.c_str(), blocks.data(), kGifBlocksLooked);
    constexpr std::int32_t kHeader = 1;
    constexpr std::int32_t kImage = 7;
    for (int i = 0; i < count; ++i) {
        const KpxGifBlockInfo& b = blocks[static_cast<std::size_t>(i)];
        const bool tooLarge = (b.kind == kHeader && (!fitsTheLibrary(b.width, b.height) ||
                                                     !CanvasFits(b.width, b.height))) ||
                              (b.kind == kImage && !fitsTheLibrary(b.width, b.height));
        if (tooLarge)
            return OpenFailure{OpenFailureKind::TooLarge, b.width, b.height};
    }
    return std::nullopt;
}

// The size a picture of another format states, when it is larger than the editor can hold.
std::optional<OpenFailure> oversizedPicture(const std::string& path) {
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (!KPXGetStatedSizeFile(path.c_str(), &width, &height) || SizeWithinLimits(width, height))
        return std::nullopt;
    return OpenFailure{OpenFailureKind::TooLarge, width, height};
}

} // namespace

int GifFramesBeyond(const std::string& path, int room) {
    // The fewest bytes a GIF image takes (its descriptor, code size, one data block and the
    // terminator): a smaller file cannot hold more images than room.
    constexpr std::uintmax_t kSmallestImageBytes = 12;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size / kSmallestImageBytes <= static_cast<std::uintmax_t>(std::max(room, 0)) ||
        KPXGetFormatFile(path.c_str()) != formatNumber(FormatId::Gif))
        return 0;
    constexpr std::int32_t kImage = 7;
    // Before each image its graphic control block and perhaps a local table: room for a few
    // blocks an image, and some for the header, the tables and extensions.
    constexpr int kBlocksLooked = 4 * (kKpxMostImages + 1) + 64;
    std::vector<KpxGifBlockInfo> blocks(kBlocksLooked);
    const int count = std::max(KPXGetGifDetails(path.c_str(), blocks.data(), kBlocksLooked), 0);
    const auto images = std::count_if(blocks.begin(), blocks.begin() + count,
                                      [](const KpxGifBlockInfo& b) { return b.kind == kImage; });
    return images > room ? static_cast<int>(images) : 0;
}

OpenFailure DiagnoseOpenFailure(const std::string& path) {
    std::error_code error;
    if (!readable(path) || isDrawing(path))
        return {OpenFailureKind::Unexplained};
    if (std::filesystem::file_size(path, error) == 0 && !error)
        return {OpenFailureKind::Empty};
    if (isAviClip(path) && !kfm::video::videoModule())
        return {OpenFailureKind::NoVideoModule};
    const std::int32_t format = KPXGetFormatFile(path.c_str());
    if (format == 0)
        return unrecognisedFileFailure(path);
    const bool gif = format == formatNumber(FormatId::Gif);
    if (const auto oversized = gif ? oversizedGif(path) : oversizedPicture(path))
        return *oversized;
    return {OpenFailureKind::Damaged};
}

UINT OpenFailureMessage(OpenFailureKind kind) {
    switch (kind) {
    case OpenFailureKind::Empty:
        return kfm5res::IDS_OPEN_EMPTY;
    case OpenFailureKind::NotAPicture:
        return kfm5res::IDS_OPEN_NOT_A_PICTURE;
    case OpenFailureKind::TooLarge:
        return kfm5res::IDS_OPEN_TOO_LARGE;
    case OpenFailureKind::Damaged:
        return kfm5res::IDS_OPEN_DAMAGED;
    case OpenFailureKind::NoVideoModule:
        return kfm5res::IDS_OPEN_NO_VIDEO_MODULE;
    case OpenFailureKind::Unexplained:
        break;
    }
    return kfm5res::IDS_OPEN_FAILED;
}

void ShowOpenFailure(const std::string& path, const OpenFailure& failure) {
    const UINT message = OpenFailureMessage(failure.kind);
    const UINT flags = failure.kind == OpenFailureKind::Unexplained ? MB_OK_ : MB_ICONEXCLAMATION_;
    ShellMessageBoxFormatted(message, flags,
                             {path, std::to_string(failure.width), std::to_string(failure.height)});
}
