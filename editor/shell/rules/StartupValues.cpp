/*
 * Builds start-up values from the settings and the registry. Paths are the program folder joined
 * to a fixed name, and readers pass stored sizes, thumbnail ids and flags through bounds that fall
 * back to defaults. The update reminder's date is read from "UpdateInfo", or written there when
 * any part is missing.
 */
#include "StartupValues.h"

#include "AnimationData.h"
#include "AppSettings.h"
#include "SizeLimits.h"
#include "registry/RegistryHelpers.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kfm::shell {

namespace {

// The index of each name is the kind GetAppPath takes; kAppPathSamples (3) picks "Samples".
constexpr std::array<const char*, 4> kAppPathNames = {"PlugInsAdobe.ini", "PlugInsKeldo.ini",
                                                      "Plug-Ins", "Samples"};
constexpr std::array<int, 12> kThumbnailIds = {80,  96,  112, 128, 144, 160,
                                               170, 180, 181, 182, 183, 184};
constexpr AnimationSize kDefaultAnimationSize{468, 60};
constexpr const char* kUpdateInfo = "UpdateInfo";
constexpr int kAppPathSamples = 3;

} // namespace

int GetAppPath(int kind, char* out, int size) {
    if (!out || kind < 0 || kind >= static_cast<int>(kAppPathNames.size()))
        return 0;
    // The name is appended with no separator, so the folder is used exactly as stored.
    const std::string path =
        g_AppSettings.programFolder + kAppPathNames[static_cast<std::size_t>(kind)];
    // The path and its terminating zero must fit: a 12-character path needs size 13 or more, and
    // with size 12 nothing is written and 0 is returned.
    if (size <= 0 || path.size() + 1 > static_cast<std::size_t>(size))
        return 0;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return 1;
}

void InitDefaultFilePaths() {
    // A path longer than this buffer makes GetAppPath fail, and then neither dialog's path is
    // written.
    char samples[4096];
    if (!GetAppPath(kAppPathSamples, samples, sizeof samples))
        return;
    const std::string folder = std::string(samples) + "/";
    for (const char* section : {"Dlgs\\FileOpenSave", "Dlgs\\FileImportExport"})
        WriteRegString(section, "OpenInitPath", folder.c_str());
}

AnimationSize BoundedAnimationSize(int width, int height) {
    return SizeWithinLimits(width, height) ? AnimationSize{width, height} : kDefaultAnimationSize;
}

// An id outside the table, such as 100, becomes 80; 170 is kept.
int BoundedThumbnailId(int id) {
    return std::find(kThumbnailIds.begin(), kThumbnailIds.end(), id) != kThumbnailIds.end()
               ? id
               : kThumbnailIds.front();
}

int BoundedFlag(int value) {
    return value ? 1 : 0;
}

void ApplyNewDocumentDefaults(bool keepSize) {
    if (!g_pAnimationData)
        return;
    CAnimationData& a = *g_pAnimationData;
    if (!keepSize) {
        const AnimationSize size =
            BoundedAnimationSize(g_AppSettings.InitAnimWidth, g_AppSettings.InitAnimHeight);
        a.AnimationWidth = size.width;
        a.AnimationHeight = size.height;
    }
    // The frames and the comment are cleared even when keepSize keeps the dialog's size.
    a.frameCount = 0;
    a.comment.clear();
}

ReminderDate ReadOrStartReminderDate(int today, int thisMonth, int thisYear) {
    // -1 as the default marks a value that was never stored.
    ReminderDate date{ReadRegInt(kUpdateInfo, "LastDay", -1, 0, 0),
                      ReadRegInt(kUpdateInfo, "LastMonth", -1, 0, 0),
                      ReadRegInt(kUpdateInfo, "LastYear", -1, 0, 0)};
    // One missing part is enough for all three to be replaced by today's date and rewritten.
    if (date.day == -1 || date.month == -1 || date.year == -1) {
        date = {today, thisMonth, thisYear};
        WriteRegInt(kUpdateInfo, "LastDay", today);
        WriteRegInt(kUpdateInfo, "LastMonth", thisMonth);
        WriteRegInt(kUpdateInfo, "LastYear", thisYear);
    }
    return date;
}

} // namespace kfm::shell
