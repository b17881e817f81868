// Paths of the program's data, the limits on stored values, and the reminder's first date.

#include "StartupValues.h"

#include "AnimationData.h"
#include "AppSettings.h"
#include "registry/RegistryHelpers.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace kfm::shell;

TEST(StartupValues, GetAppPath) {
    g_AppSettings.programFolder = "/opt/kfm5/";
    char out[64];
    const struct {
        int kind;
        const char* path;
    } cases[] = {{0, "/opt/kfm5/PlugInsAdobe.ini"},
                 {1, "/opt/kfm5/PlugInsKeldo.ini"},
                 {2, "/opt/kfm5/Plug-Ins"},
                 {3, "/opt/kfm5/Samples"}};
    for (const auto& c : cases) {
        // Kinds 0 to 3 each join the program folder with a fixed name and return 1.
        ASSERT_EQ(GetAppPath(c.kind, out, sizeof out), 1) << c.kind;
        EXPECT_STREQ(out, c.path);
    }
    // A kind outside 0 to 3, a null buffer, or a buffer too small for the path gives 0.
    EXPECT_EQ(GetAppPath(4, out, sizeof out), 0);
    EXPECT_EQ(GetAppPath(-1, out, sizeof out), 0);
    EXPECT_EQ(GetAppPath(0, nullptr, 64), 0);
    char small[8];
    EXPECT_EQ(GetAppPath(3, small, sizeof small), 0);
    // Exactly the path and its zero fit.
    char exact[18];
    // "/opt/kfm5/Samples" is 17 characters plus the terminating zero, 18 in all.
    EXPECT_EQ(GetAppPath(3, exact, sizeof exact), 1);
    EXPECT_EQ(GetAppPath(3, exact, sizeof exact - 1), 0);
}

TEST(StartupValues, ReadersBoundDamagedValues) {
    const struct {
        int w, h;
        int boundW, boundH;
    } sizes[] = {{468, 60, 468, 60},         {0, -5, 468, 60},         {100000, 70000, 468, 60},
                 {65535, 65535, 468, 60},    {8192, 8192, 8192, 8192}, {8193, 8192, 468, 60},
                 {32767, 2048, 32767, 2048}, {32768, 1, 468, 60}};
    // Any size not kept falls back to 468 by 60 as a whole. 8192 by 8192 is kept but 8193 by 8192
    // is not. 32767 by 2048 is kept, but 32768 by 1 is not, even though its area is small.
    for (const auto& s : sizes) {
        const AnimationSize b = BoundedAnimationSize(s.w, s.h);
        EXPECT_EQ(b.width, s.boundW);
        EXPECT_EQ(b.height, s.boundH);
    }
    for (const int id : {80, 96, 112, 128, 144, 160, 170, 180, 181, 182, 183, 184})
        EXPECT_EQ(BoundedThumbnailId(id), id);
    // Only the listed ids are kept; any other id becomes 80.
    for (const int id : {0, -1, 81, 185, 20063})
        EXPECT_EQ(BoundedThumbnailId(id), 80) << id;
    // Any nonzero flag reads as 1.
    EXPECT_EQ(BoundedFlag(7), 1);
    EXPECT_EQ(BoundedFlag(0), 0);
}

TEST(StartupValues, ANewDocumentTakesTheBoundedInitialSize) {
    kfm::test::ScopedRegistry registry;
    CreateProgramAnimation();
    g_pAnimationData->frameCount = 4;
    g_pAnimationData->comment = "old";
    g_AppSettings.InitAnimWidth = -20;
    g_AppSettings.InitAnimHeight = 90;
    // A width of -20 is out of bounds, so both sides fall back to 468 by 60, though a height of 90
    // alone would be valid.
    ApplyNewDocumentDefaults(false);
    EXPECT_EQ(g_pAnimationData->AnimationWidth, 468);
    EXPECT_EQ(g_pAnimationData->AnimationHeight, 60);
    g_AppSettings.InitAnimWidth = 640;
    g_AppSettings.InitAnimHeight = 90;
    ApplyNewDocumentDefaults(false);
    EXPECT_EQ(g_pAnimationData->AnimationWidth, 640);
    EXPECT_EQ(g_pAnimationData->AnimationHeight, 90);
    // Applying the defaults also clears the frames and the comment.
    EXPECT_EQ(g_pAnimationData->frameCount, 0);
    EXPECT_TRUE(g_pAnimationData->comment.empty());
    g_pAnimationData->AnimationWidth = 300;
    // With true the current size is kept.
    ApplyNewDocumentDefaults(true);
    EXPECT_EQ(g_pAnimationData->AnimationWidth, 300);
    DestroyProgramAnimation();
    // The global settings are set back so that no later test sees these sizes.
    g_AppSettings = AppSettings{};
}

TEST(StartupValues, TheFirstStartStoresTodayForTheReminder) {
    kfm::test::ScopedRegistry registry;
    // With no stored date, the given date is stored and returned.
    const ReminderDate first = ReadOrStartReminderDate(3, 4, 2025);
    EXPECT_EQ(first.day, 3);
    EXPECT_EQ(ReadRegInt("UpdateInfo", "LastYear", 0, 0, 0), 2025);
    // Once a date is stored, later calls return it and ignore the date they are given.
    const ReminderDate later = ReadOrStartReminderDate(9, 9, 2026);
    EXPECT_EQ(later.year, 2025);
    EXPECT_EQ(later.month, 4);
    // One missing part makes a new start.
    DeleteRegValue("UpdateInfo", "LastMonth");
    EXPECT_EQ(ReadOrStartReminderDate(9, 9, 2026).year, 2026);
}

} // namespace
