/*
 * Counts the images the image library holds and can still make, so a command can check for room
 * before it makes frames. Image ids are gathered into a set, so an id held by several frames, or
 * by both the animation and an undo snapshot, counts once. RoomForImages takes from the library's
 * free count the copies a save will need for shared pictures, and ImagesFit turns that room into a
 * yes or a message. GroupedNumber and FrameNumberList format the numbers those messages show.
 */
#include "FrameRoom.h"

#include "Bitra5.h"
#include "Kfm5ResourceIds.h"
#include "ShellServices.h"
#include "UndoHistory.h"

#include <algorithm>
#include <unordered_set>

namespace {

// The numbers a frame list in a message names before it gives the count.
constexpr std::size_t kFramesNamed = 8;

using ImageSet = std::unordered_set<std::uint16_t>;

// Each frame offers up to three ids; an id of 0 means no image and is skipped.
void addImagesOf(const FrameList& list, ImageSet& images) {
    for (const CObjFrame& frame : list)
        for (const std::uint16_t image :
             {frame.GetImage(), frame.GetRenderedImage(), frame.GetMaskImage()})
            if (image)
                images.insert(image);
}

} // namespace

int FreeImageCount() {
    return KPXGetFreeImageCount();
}

int ImagesHeldBy(const FrameList& list) {
    ImageSet images;
    addImagesOf(list, images);
    return static_cast<int>(images.size());
}

int ImagesHeldByDocument() {
    ImageSet images;
    if (g_pAnimationData)
        addImagesOf(g_pAnimationData->frames, images);
    TheUndoHistory().ForEachSnapshot(
        [&images](const CAnimationData& snapshot) { addImagesOf(snapshot.frames, images); });
    return static_cast<int>(images.size());
}

// Only the picture counts here, and the first frame holding an id is not counted: pictures 5, 5,
// 7, 5 give 2.
int FramesSharingImages(const FrameList& list) {
    ImageSet seen;
    int sharing = 0;
    for (const CObjFrame& frame : list)
        if (const std::uint16_t image = frame.GetImage(); image && !seen.insert(image).second)
            ++sharing;
    return sharing;
}

int ImagesASaveMakes() {
    if (!g_pAnimationData)
        return 0;
    return FramesSharingImages(g_pAnimationData->frames) + CountFrames24Bit() +
           CountObjectFrames(-1);
}

int RoomForImages() {
    // Example: 100 free images and 30 sharing frames leave 70; 10 free and 30 sharing give 0, not
    // -20.
    const int pendingCopies = g_pAnimationData ? FramesSharingImages(g_pAnimationData->frames) : 0;
    return std::max(FreeImageCount() - pendingCopies, 0);
}

bool ImagesFit(int needed) {
    const int room = RoomForImages();
    if (needed <= room)
        return true;
    ShellMessageBoxFormatted(kfm5res::IDS_FRAMES_DO_NOT_FIT, MB_ICONEXCLAMATION_,
                             {GroupedNumber(needed), GroupedNumber(room)});
    return false;
}

void ReportCreationUndone() {
    ShellMessageBox(kfm5res::IDS_FRAMES_CREATION_UNDONE, MB_ICONEXCLAMATION_);
}

std::string GroupedNumber(long long value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    // Commas go in from the right every three digits: "1234567" gets one at 4, then one at 1,
    // giving "1,234,567".
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return value < 0 ? "-" + digits : digits;
}

std::string FrameNumberList(const std::vector<int>& positions) {
    if (positions.empty())
        return "-";
    std::string text;
    const std::size_t named = std::min(positions.size(), kFramesNamed);
    for (std::size_t i = 0; i < named; ++i)
        text += (i == 0 ? "" : ", ") + std::to_string(positions[i] + 1);
    if (named < positions.size())
        text += " ... (" + GroupedNumber(static_cast<long long>(positions.size())) + " frames)";
    return text;
}
