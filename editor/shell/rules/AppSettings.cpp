/*
 * Reads the program's integer and path settings from the registry at start-up and writes them back
 * at exit. storedInts pairs each stored name with the variable it lives in, spread over three
 * records, so reading, writing and StoredSettingNames all walk one table in one order.
 * LoadSettings resets every record to its defaults and recreates the program-wide animation record
 * before reading through a SettingsKey, then puts back the defaults of any width and height pair
 * that fails SizeWithinLimits. SaveSettings writes the integers only while g_pAnimationData is
 * set, then destroys the animation record.
 */
#include "AppSettings.h"

#include "AnimationData.h"
#include "ProgramState.h"
#include "SizeLimits.h"
#include "UndoHistory.h"
#include "clipboard/Clipboard.h"
#include "registry/Registry.h"
#include "registry/RegistryHelpers.h"
#include "resources/ResourceLibrary.h"

#include <array>
#include <cstring>
#include <tuple>
#include <utility>

namespace kfm::shell {

// The one instance that LoadSettings fills and SaveSettings writes back.
AppSettings g_AppSettings;

namespace {

constexpr const char* kSettings = "Settings";
constexpr const char* kUpdateInfo = "UpdateInfo";

// A stored name and the variable it is read into and written from.
struct StoredInt {
    const char* name;
    std::int32_t* value;
};

using StoredInts = std::array<StoredInt, kStoredSettingCount>;

// Every stored integer with the variable it lives in, in the stored order.
StoredInts storedInts(AppSettings& s, ProgramSettings& model, CAnimationData& a) {
    // Lets a COLORREF sit in the int32 table; its 32 bits pass unchanged through the DWORD casts
    // in read and write.
    auto colour = [](COLORREF& c) { return reinterpret_cast<std::int32_t*>(&c); };
    // The list must hold exactly kStoredSettingCount entries: a longer one fails to compile, and a
    // shorter one leaves null entries at the end of the array.
    return StoredInts{{
        {"ShowState", &s.ShowState},
        {"TopMost", &s.TopMost},
        {"ColorImageView", &s.ColorImageView},
        {"UndoSteps", &model.undoSteps},
        {"TransparentGridSize", &model.transparentGridSize},
        {"TransparentGridColor", &model.transparentGridColor},
        {"ThumbnailCustomWidth", &s.ThumbnailCustomWidth},
        {"ThumbnailCustomHeight", &s.ThumbnailCustomHeight},
        {"PrintRim", &s.PrintRim},
        {"PrintTitle", &s.PrintTitle},
        {"PrintRendered", &s.PrintRendered},
        {"PrintOrderBypass", &s.PrintOrderBypass},
        {"PrintOrderColumns", &s.PrintOrderColumns},
        {"PrintOrderRows", &s.PrintOrderRows},
        {"InitAnimWidth", &s.InitAnimWidth},
        {"InitAnimHeight", &s.InitAnimHeight},
        {"InitAnimFormatID", &s.InitAnimFormatID},
        {"NewFrameWidth", &s.NewFrameWidth},
        {"NewFrameHeight", &s.NewFrameHeight},
        {"NewFrameColor", &s.NewFrameColor},
        {"NewFrameColorIndex", &s.NewFrameColorIndex},
        {"NewFrameTransparent", &s.NewFrameTransparent},
        {"NewFrameActual", &s.NewFrameActual},
        {"TabPosition", &a.TabPosition},
        {"ThumbnailWidth", &s.ThumbnailWidth},
        {"ThumbnailHeight", &s.ThumbnailHeight},
        {"OptionsThumbDispWithPos", &s.OptionsThumbDispWithPos},
        {"OptionsThumbDispTransp", &s.OptionsThumbDispTransp},
        {"OptionsThumbDispFrame", &s.OptionsThumbDispFrame},
        {"OptionsDlgRenderFrames", &s.OptionsDlgRenderFrames},
        {"OptionsAnimBkColor", colour(model.animBkColor)},
        {"OptimizePalette", &a.OptimizePalette},
        {"OptimizePalAdaptive", &a.OptimizePalAdaptive},
        {"OptimizeDither", &a.OptimizeDither},
        {"OptimizeRedundantPixels", &a.OptimizeRedundantPixels},
        {"OptimizeComment", &a.OptimizeComment},
        {"OptimizeTitle", &a.OptimizeTitle},
        {"OptimizeSpecialInfo", &a.OptimizeSpecialInfo},
        {"OptimizeDiffMethod", &a.OptimizeDiffMethod},
        {"OptimizeBandwidth", &a.OptimizeBandwidth},
        {"OptimizeNumColors", &a.OptimizeNumColors},
        {"AnimationWidth", &a.AnimationWidth},
        {"AnimationHeight", &a.AnimationHeight},
        {"AnimationStateElasticSize", &a.AnimationStateElasticSize},
        {"AnimationStateLockLeft", &a.AnimationStateLockLeft},
        {"AnimationStateLockTop", &a.AnimationStateLockTop},
        {"AnimationStateLockRight", &a.AnimationStateLockRight},
        {"AnimationStateLockBottom", &a.AnimationStateLockBottom},
        {"UpdateReminder", &s.UpdateReminder},
        {"BrowserPathAutoDetect", &s.BrowserPathAutoDetect},
        {"ShowSplash", &s.ShowSplash},
    }};
}

// An open registry key that closes itself.
class SettingsKey {
public:
    // RegCreateKeyA opens the key or creates it; when that fails key_ stays null and every read
    // and write does nothing.
    SettingsKey() {
        char path[kRegistryPathSize];
        MakeRegistryPath(path, kSettings);
        if (RegCreateKeyA(HKEY_CURRENT_USER, path, &key_) != ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~SettingsKey() {
        if (key_)
            RegCloseKey(key_);
    }
    // Not copyable, so the key is closed exactly once.
    SettingsKey(const SettingsKey&) = delete;
    SettingsKey& operator=(const SettingsKey&) = delete;

    // Leaves value alone unless a 4-byte number is stored under name.
    void read(const char* name, std::int32_t& value) const {
        if (!key_)
            return;
        DWORD type = 0;
        DWORD stored = 0;
        // size goes in as the buffer size and comes back as the stored size; a stored value larger
        // than 4 bytes makes the query fail, so value is left alone.
        DWORD size = sizeof stored;
        if (RegQueryValueExA(key_, name, &type, reinterpret_cast<BYTE*>(&stored), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD && size == sizeof stored)
            value = static_cast<std::int32_t>(stored);
    }
    void write(const char* name, std::int32_t value) const {
        if (!key_)
            return;
        // The cast keeps the bits, so a negative setting such as -1 is stored as 0xFFFFFFFF and
        // read back as -1.
        const DWORD stored = static_cast<DWORD>(value);
        RegSetValueExA(key_, name, REG_DWORD, reinterpret_cast<const BYTE*>(&stored),
                       sizeof stored);
    }

private:
    HKEY key_ = nullptr;
};

// A width and height that are checked and restored together.
struct StoredSize {
    std::int32_t* width;
    std::int32_t* height;
};

// The stored sizes that windows and images are made of.
std::array<StoredSize, 5> storedSizes(AppSettings& s, CAnimationData& a) {
    return {{{&s.InitAnimWidth, &s.InitAnimHeight},
             {&a.AnimationWidth, &a.AnimationHeight},
             {&s.NewFrameWidth, &s.NewFrameHeight},
             {&s.ThumbnailCustomWidth, &s.ThumbnailCustomHeight},
             {&s.ThumbnailWidth, &s.ThumbnailHeight}}};
}

// Reads the stored integers; a stored size beyond what the editor holds of an opened file is
// read as its default, so that a damaged setting never makes a huge canvas at start.
void readStoredInts(const SettingsKey& key, AppSettings& s, ProgramSettings& model,
                    CAnimationData& a) {
    // The defaults are taken before reading, because reading overwrites these variables in place;
    // LoadSettings has reset them just before.
    std::array<std::pair<std::int32_t, std::int32_t>, 5> defaults;
    const auto sizes = storedSizes(s, a);
    for (std::size_t i = 0; i < sizes.size(); ++i)
        defaults[i] = {*sizes[i].width, *sizes[i].height};
    for (const StoredInt& entry : storedInts(s, model, a))
        key.read(entry.name, *entry.value);
    // When SizeWithinLimits rejects a pair, both halves go back to their values from before
    // reading; a rejected InitAnim pair after LoadSettings's reset becomes 468 by 60.
    for (std::size_t i = 0; i < sizes.size(); ++i)
        if (!SizeWithinLimits(*sizes[i].width, *sizes[i].height))
            std::tie(*sizes[i].width, *sizes[i].height) = defaults[i];
}

std::string folderOfProgram() {
    char path[4096];
    // GetModuleFileNameA returns 0 on failure, which gives an empty folder.
    if (!GetModuleFileNameA(nullptr, path, sizeof path))
        return {};
    const char* slash = std::strrchr(path, '/');
    // The length slash - path + 1 keeps the slash, so "/opt/kfm/editor" gives "/opt/kfm/"; a path
    // without '/' gives an empty string.
    return slash ? std::string(path, static_cast<std::size_t>(slash - path + 1)) : std::string();
}

// A pointer to member, so one table serves both loading and saving of g_AppSettings.
struct PathSetting {
    const char* name;
    std::string AppSettings::*value;
};

constexpr PathSetting kPaths[] = {
    {"BrowserPathCustom", &AppSettings::BrowserPathCustom},
    {"BrowserPathIE", &AppSettings::BrowserPathIE},
    {"BrowserPathNN", &AppSettings::BrowserPathNN},
    {"EditorPath", &AppSettings::EditorPath},
};

} // namespace

const std::array<const char*, kStoredSettingCount>& StoredSettingNames() {
    // Built once from a table over local records; the names are string literals, so the pointers
    // stay valid after the locals are gone.
    static const std::array<const char*, kStoredSettingCount> names = [] {
        AppSettings s;
        ProgramSettings model;
        CAnimationData a;
        std::array<const char*, kStoredSettingCount> out{};
        const StoredInts ints = storedInts(s, model, a);
        for (std::size_t i = 0; i < ints.size(); ++i)
            out[i] = ints[i].name;
        return out;
    }();
    return names;
}

void LoadSettings() {
    // Every record is reset first, so a value that is not stored keeps its default.
    g_AppSettings = AppSettings{};
    g_AppSettings.programFolder = folderOfProgram();
    g_Settings = ProgramSettings{};
    g_bStartingUp = 0;
    g_bPreviewPlaying = 0;
    // Any existing animation record is destroyed before a new one is created, so a second
    // LoadSettings starts from a fresh record.
    DestroyProgramAnimation();
    CAnimationData& animation = CreateProgramAnimation();
    animation.sizeBefore = animation.sizeAfter = 0;
    animation.reserved = 0;
    // The temporary SettingsKey lives until the end of this statement, so the key is closed right
    // after reading.
    readStoredInts(SettingsKey(), g_AppSettings, g_Settings, animation);
    g_AppSettings.FirstRun = ReadRegBool(kUpdateInfo, "FirstRun", 1);
    for (const PathSetting& path : kPaths)
        g_AppSettings.*path.value = ReadRegString(kSettings, path.name, "");
    // Sized after reading, so a stored UndoSteps takes effect.
    TheUndoHistory().SetSize(g_Settings.undoSteps);
    g_AppSettings.clipboardFormat = RegisterClipboardFormatA(kPrivateClipboardFormat);
    // The id is held both in the settings record and in g_cfPrivateFormat.
    g_cfPrivateFormat = g_AppSettings.clipboardFormat;
}

void SaveSettings() {
    // The integers are written only while the animation record exists, since 18 of them live in
    // it; FirstRun and the paths are written either way.
    if (g_pAnimationData) {
        const SettingsKey key;
        for (const StoredInt& entry : storedInts(g_AppSettings, g_Settings, *g_pAnimationData))
            key.write(entry.name, *entry.value);
    }
    WriteRegBool(kUpdateInfo, "FirstRun", g_AppSettings.FirstRun);
    for (const PathSetting& path : kPaths)
        WriteRegString(kSettings, path.name, (g_AppSettings.*path.value).c_str());
    // After this no animation record is left, so a second SaveSettings writes no integers.
    DestroyProgramAnimation();
}

} // namespace kfm::shell
