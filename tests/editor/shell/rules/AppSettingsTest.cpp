// The program's settings: defaults of a first run, values of an earlier run, damaged values, and
// what the model and the clipboard get from the start-up.

#include "AppSettings.h"

#include "AnimationData.h"
#include "ProgramState.h"
#include "UndoHistory.h"
#include "clipboard/Clipboard.h"
#include "registry/Registry.h"
#include "registry/RegistryHelpers.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>

namespace {

using namespace kfm::shell;

// Fixture for the settings tests, holding a ScopedRegistry for the test's lifetime; TearDown
// destroys the program animation that LoadSettings creates, for tests that do not save.
class AppSettingsTest : public ::testing::Test {
protected:
    void TearDown() override { DestroyProgramAnimation(); }

    // The stored type of a value of "Settings": REG_DWORD, REG_SZ, or 0 when missing.
    static DWORD storedType(const char* name) {
        // The Settings key is opened under HKEY_CURRENT_USER; failing to open or query gives 0.
        HKEY key = nullptr;
        if (RegOpenKeyA(HKEY_CURRENT_USER, "SOFTWARE\\KELDO\\Keldo Flimmer 5\\Settings", &key) !=
            ERROR_SUCCESS)
            return 0;
        DWORD type = 0;
        DWORD size = 0;
        // Passing no data buffer asks only for the type and size; the key is closed before either
        // return.
        const LONG result = RegQueryValueExA(key, name, &type, nullptr, &size);
        RegCloseKey(key);
        return result == ERROR_SUCCESS ? type : 0;
    }

    kfm::test::ScopedRegistry registry;
};

TEST_F(AppSettingsTest, AFirstRunUsesTheDefaultsAndWritesEveryValue) {
    // With nothing stored every value takes its default.
    LoadSettings();
    ASSERT_NE(g_pAnimationData, nullptr);
    EXPECT_EQ(g_pAnimationData->AnimationWidth, 468);
    EXPECT_EQ(g_pAnimationData->AnimationHeight, 60);
    EXPECT_EQ(g_pAnimationData->TabPosition, 2);
    EXPECT_EQ(g_pAnimationData->OptimizeBandwidth, 14400);
    EXPECT_EQ(g_AppSettings.ThumbnailWidth, 80);
    EXPECT_EQ(g_AppSettings.ThumbnailHeight, 80);
    EXPECT_EQ(g_Settings.animBkColor, RgbColour(255, 255, 255));
    EXPECT_EQ(static_cast<COLORREF>(g_AppSettings.ColorImageView), RgbColour(255, 255, 192));
    EXPECT_EQ(g_AppSettings.FirstRun, 1);
    EXPECT_TRUE(g_AppSettings.EditorPath.empty());
    EXPECT_FALSE(g_AppSettings.programFolder.empty());
    EXPECT_EQ(g_AppSettings.programFolder.back(), '/');

    // FirstRun is cleared before saving so the stored value can be told from the -1 that
    // ReadRegInt returns when it is missing.
    g_AppSettings.FirstRun = 0;
    SaveSettings();
    // SaveSettings also destroys the animation data.
    EXPECT_EQ(g_pAnimationData, nullptr);
    // Every name from StoredSettingNames is written as a DWORD and the four paths as strings.
    for (const char* name : StoredSettingNames())
        EXPECT_EQ(storedType(name), REG_DWORD) << name;
    EXPECT_EQ(ReadRegInt("UpdateInfo", "FirstRun", -1, 0, 0), 0);
    for (const char* path : {"BrowserPathCustom", "BrowserPathIE", "BrowserPathNN", "EditorPath"})
        EXPECT_EQ(storedType(path), REG_SZ) << path;
}

TEST_F(AppSettingsTest, ValuesOfAnEarlierRunComeBackUnchanged) {
    // Values written before LoadSettings must come back after SaveSettings, including ones not
    // checked in memory such as TopMost and UpdateReminder.
    WriteRegInt("Settings", "UndoSteps", 100);
    WriteRegInt("Settings", "ShowState", 7);
    WriteRegInt("Settings", "TopMost", 1);
    WriteRegInt("Settings", "UpdateReminder", 3);
    WriteRegInt("Settings", "AnimationWidth", 320);
    WriteRegInt("Settings", "OptimizeNumColors", 64);
    WriteRegString("Settings", "EditorPath", "/usr/bin/gimp");
    LoadSettings();
    EXPECT_EQ(g_Settings.undoSteps, 100);
    // The ring itself never holds more than 30 steps.
    EXPECT_EQ(TheUndoHistory().GetSize(), kUndoSlotCount);
    EXPECT_EQ(g_AppSettings.ShowState, 7);
    EXPECT_EQ(g_pAnimationData->AnimationWidth, 320);
    EXPECT_EQ(g_pAnimationData->OptimizeNumColors, 64);
    EXPECT_EQ(g_AppSettings.EditorPath, "/usr/bin/gimp");
    SaveSettings();
    EXPECT_EQ(ReadRegInt("Settings", "UndoSteps", 0, 0, 0), 100);
    EXPECT_EQ(ReadRegInt("Settings", "ShowState", 0, 0, 0), 7);
    EXPECT_EQ(ReadRegInt("Settings", "TopMost", 0, 0, 0), 1);
    EXPECT_EQ(ReadRegInt("Settings", "UpdateReminder", 0, 0, 0), 3);
    EXPECT_EQ(ReadRegString("Settings", "EditorPath", ""), "/usr/bin/gimp");
}

TEST_F(AppSettingsTest, TheModelGetsItsSettingsFromTheRegistry) {
    WriteRegInt("Settings", "UndoSteps", 5);
    WriteRegInt("Settings", "TransparentGridSize", 3);
    WriteRegInt("Settings", "TransparentGridColor", 4);
    WriteRegInt("Settings", "OptionsAnimBkColor", static_cast<int>(RgbColour(10, 20, 30)));
    LoadSettings();
    EXPECT_EQ(g_Settings.undoSteps, 5);
    EXPECT_EQ(g_Settings.transparentGridSize, 3);
    EXPECT_EQ(g_Settings.transparentGridColor, 4);
    EXPECT_EQ(g_Settings.animBkColor, RgbColour(10, 20, 30));
    // Below the ring's limit its size follows the stored UndoSteps.
    EXPECT_EQ(TheUndoHistory().GetSize(), 5);
    // Changed in memory, they go back at exit.
    g_Settings.undoSteps = 12;
    SaveSettings();
    EXPECT_EQ(ReadRegInt("Settings", "UndoSteps", 0, 0, 0), 12);
}

TEST_F(AppSettingsTest, ValuesOfTheWrongTypeKeepTheirDefaults) {
    // Strings where numbers belong, an empty string included, fall back to their defaults; the
    // default undo step count is 10.
    WriteRegString("Settings", "UndoSteps", "abc");
    WriteRegString("Settings", "AnimationWidth", "wide");
    WriteRegString("Settings", "ThumbnailWidth", "");
    WriteRegInt("Settings", "AnimationHeight", -5);
    LoadSettings();
    EXPECT_EQ(g_Settings.undoSteps, 10);
    EXPECT_EQ(g_pAnimationData->AnimationWidth, 468);
    EXPECT_EQ(g_AppSettings.ThumbnailWidth, 80);
    // A size no file could have is read as the default size.
    EXPECT_EQ(g_pAnimationData->AnimationHeight, 60);
    SaveSettings();
    // Saving writes the default number back over the stored string.
    EXPECT_EQ(ReadRegInt("Settings", "UndoSteps", 0, 0, 0), 10);
}

// Stored sizes are held to what an opened file is held to: 1 to 32767 pixels a side and 2^26
// pixels in all. A pair beyond that is read as its default pair; one within comes back as stored.
TEST_F(AppSettingsTest, StoredSizesBeyondWhatAFileMayHaveAreReadAsTheirDefaults) {
    using Size = std::pair<int, int>;
    const struct {
        const char* width;
        const char* height;
        Size byDefault;
        // A captureless lambda converts to this function pointer and reads the pair wherever that
        // setting lands after loading.
        Size (*loaded)();
    } pairs[] = {
        {"InitAnimWidth",
         "InitAnimHeight",
         {468, 60},
         [] {
             return Size{g_AppSettings.InitAnimWidth, g_AppSettings.InitAnimHeight};
         }},
        {"AnimationWidth",
         "AnimationHeight",
         {468, 60},
         [] {
             return Size{g_pAnimationData->AnimationWidth, g_pAnimationData->AnimationHeight};
         }},
        {"NewFrameWidth",
         "NewFrameHeight",
         {468, 60},
         [] {
             return Size{g_AppSettings.NewFrameWidth, g_AppSettings.NewFrameHeight};
         }},
        {"ThumbnailCustomWidth",
         "ThumbnailCustomHeight",
         {80, 80},
         [] {
             return Size{g_AppSettings.ThumbnailCustomWidth, g_AppSettings.ThumbnailCustomHeight};
         }},
        {"ThumbnailWidth", "ThumbnailHeight", {80, 80}, [] {
             return Size{g_AppSettings.ThumbnailWidth, g_AppSettings.ThumbnailHeight};
         }}};
    const struct {
        Size stored;
        bool kept;
    } sizes[] = {{{65535, 65535}, false}, {{8192, 8192}, true}, {{8193, 8192}, false},
                 {{32767, 2048}, true},   {{32768, 1}, false},  {{1, 1}, true},
                 {{0, 60}, false},        {{300, -1}, false},   {{INT32_MIN, INT32_MAX}, false}};
    for (const auto& pair : pairs) {
        for (const auto& size : sizes) {
            WriteRegInt("Settings", pair.width, size.stored.first);
            WriteRegInt("Settings", pair.height, size.stored.second);
            LoadSettings();
            // One bad side resets the whole pair, so 300 by -1 comes back as the default pair.
            EXPECT_EQ(pair.loaded(), size.kept ? size.stored : pair.byDefault)
                << pair.width << " " << size.stored.first << " x " << size.stored.second;
            // The animation is destroyed before the next LoadSettings, as TearDown does once at
            // the end.
            DestroyProgramAnimation();
        }
    }
}

TEST_F(AppSettingsTest, ThePrivateClipboardFormatIsRegistered) {
    LoadSettings();
    // Names registered with RegisterClipboardFormat get ids from 0xC000 upward.
    EXPECT_GE(g_AppSettings.clipboardFormat, 0xC000u);
    EXPECT_EQ(g_cfPrivateFormat, g_AppSettings.clipboardFormat);
    // Registering the same name again returns the id already assigned.
    EXPECT_EQ(RegisterClipboardFormatA("KeldoFlimmer5"), g_cfPrivateFormat);
    EXPECT_EQ(kfm::clipboard::mimeTypeOf(g_cfPrivateFormat), "application/x-keldoflimmer5");
    EXPECT_EQ(kfm::clipboard::mimeTypeOf(g_cfPrivateFormat), kPrivateClipboardMimeType);
    char name[32];
    // The returned length, 13, is the length of the name without its terminating null.
    EXPECT_EQ(GetClipboardFormatNameA(g_cfPrivateFormat, name, sizeof name), 13);
    EXPECT_STREQ(name, "KeldoFlimmer5");
    // A standard format such as CF_DIB has no MIME type and maps to an empty string.
    EXPECT_EQ(kfm::clipboard::mimeTypeOf(CF_DIB), "");
}

} // namespace
