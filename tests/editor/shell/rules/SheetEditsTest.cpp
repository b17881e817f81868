// What the property sheet's pages do to the animation: one value applied to listed frames, the
// size fitted to the frames or the frames cropped to it, the edge locks and marks against the
// frames, and what the frame page shows for one or several frames.

#include "SheetEdits.h"

#include "Kfm5ResourceIds.h"
#include "PaletteRender.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace {

using namespace kfm::shell;

struct Placement {
    int left, top, width, height;
};

// Each test starts from a new program animation of 100 by 50 with no real frames. The frame list
// still ends in a placeholder node, which the helpers below rely on.
class SheetEditsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateProgramAnimation();
        g_pAnimationData->ResetFrames();
        g_pAnimationData->AnimationWidth = 100;
        g_pAnimationData->AnimationHeight = 50;
    }
    void TearDown() override { DestroyProgramAnimation(); }

    // Each frame gets its own image of the given size and depth. It is inserted before the last
    // node, so the placeholder stays at the end. UpdateFrameCount then brings the counts in line
    // with the list.
    void addFrames(std::initializer_list<Placement> placements, int depth = 8) {
        FrameList& list = g_pAnimationData->frames;
        for (const Placement& p : placements) {
            CObjFrame frame;
            frame.SetImage(static_cast<std::uint16_t>(KPXCreateImage(p.width, p.height, depth)));
            frame.width = p.width;
            frame.height = p.height;
            frame.left = p.left;
            frame.top = p.top;
            list.insert(std::prev(list.end()), frame);
        }
        g_pAnimationData->UpdateFrameCount();
    }
    // The index goes through RealFrameAt, so it counts real frames only.
    CObjFrame& frame(int i) { return *RealFrameAt(i); }
    const CObjFrame& placeholder() { return g_pAnimationData->frames.back(); }
};

TEST_F(SheetEditsTest, LeftAndTopMoveTheListedFramesAsAGroup) {
    addFrames({{10, 5, 4, 4}, {30, 9, 4, 4}, {50, 1, 4, 4}});
    // The -1 ends the list of indices; frame 2 is not listed.
    const std::vector<int> selected{0, 1, -1};
    // Left puts the first listed frame at the value and moves the others by the same amount. Frame
    // 0 goes from 10 to 0, a shift of -10, so frame 1 goes from 30 to 20.
    SetFramesProperty(selected, 0, nullptr, kPropertyLeft);
    EXPECT_EQ(frame(0).left, 0);
    EXPECT_EQ(frame(1).left, 20);
    EXPECT_EQ(frame(2).left, 50); // not listed
    // Frame 0 goes from 5 to 2, a shift of -3, so frame 1 goes from 9 to 6.
    SetFramesProperty(selected, 2, nullptr, kPropertyTop);
    EXPECT_EQ(frame(0).top, 2);
    EXPECT_EQ(frame(1).top, 6);
}

TEST_F(SheetEditsTest, TheEndMarkAndThePlaceholderStopTheList) {
    addFrames({{0, 0, 4, 4}, {0, 0, 4, 4}});
    const int placeholderIndex = g_pAnimationData->RealFrameCount();
    // The placeholder's index stops the list as -1 does, so frame 1, listed after it, keeps delay
    // 0.
    const std::vector<int> throughPlaceholder{0, placeholderIndex, 1};
    SetFramesProperty(throughPlaceholder, 70, nullptr, kPropertyDelay);
    EXPECT_EQ(frame(0).delay, 70);
    EXPECT_EQ(frame(1).delay, 0);
    EXPECT_EQ(placeholder().delay, 0);
    // Entries after the -1 are not read, so frame 0 keeps its 70.
    const std::vector<int> ended{1, -1, 0};
    SetFramesProperty(ended, 30, nullptr, kPropertyDelay);
    EXPECT_EQ(frame(0).delay, 70);
    EXPECT_EQ(frame(1).delay, 30);
}

TEST_F(SheetEditsTest, ValuesByFlag) {
    addFrames({{0, 0, 4, 4}, {0, 0, 4, 4}});
    const std::vector<int> both{0, 1, -1};
    const std::string name = "walk";
    SetFramesProperty(both, 0, &name, kPropertyName);
    SetFramesProperty(both, 1, nullptr, kPropertyAlwaysShown);
    SetFramesProperty(both, 1, nullptr, kPropertyLocked);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(frame(i).name, "walk");
        // The two flags are stored in reserved1 and reserved2. The summary test below treats
        // reserved2 as the locked flag.
        EXPECT_NE(frame(i).reserved1, 0);
        EXPECT_NE(frame(i).reserved2, 0);
    }
    // Disposal list items: 0 leave, 1 restore previous, 2 restore background, else leave.
    const struct { int item, disposal; } disposals[] = {{0, 1}, {1, 3}, {2, 2}, {7, 1}};
    for (const auto& d : disposals) {
        SetFramesProperty(both, d.item, nullptr, kPropertyDisposal);
        EXPECT_EQ(frame(0).disposal, d.disposal) << d.item;
        // Item 7 is out of range and gives disposal 1, which maps back to item 0.
        EXPECT_EQ(ItemForDisposal(d.disposal), d.item == 7 ? 0 : d.item);
    }
}

TEST_F(SheetEditsTest, AlphaTurnsGradedAlphaOnAndGivesObjectsTheirSoftEdge) {
    addFrames({{0, 0, 4, 4}, {0, 0, 4, 4}});
    frame(1).hasText = 1;
    const std::vector<int> both{0, 1, -1};
    // A frame with text also passes the value to its text object as that object's transparency
    // level.
    SetFramesProperty(both, 40, nullptr, kPropertyAlpha);
    EXPECT_EQ(frame(0).alphaValue, 40);
    EXPECT_EQ(frame(0).softAlpha, 1);
    EXPECT_EQ(frame(1).text->transparencyLevel, 40);
    SetFramesProperty(both, 0, nullptr, kPropertyAlpha);
    // An alpha of 0 turns graded alpha off again.
    EXPECT_EQ(frame(0).softAlpha, 0);
}

TEST_F(SheetEditsTest, TransparencyModesKeepThePaletteIndex) {
    addFrames({{0, 0, 4, 4}});
    frame(0).transparency = 5; // index 5, not transparent
    frame(0).softAlpha = 1;
    const std::uint16_t before = frame(0).GetImage();
    const std::vector<int> one{0, -1};
    SetFramesProperty(one, kTransparencyColour, nullptr, kPropertyTransparency);
    // Colour mode keeps index 5 in the low bits, sets bit 24 on top of it, and turns soft alpha
    // off.
    EXPECT_EQ(frame(0).transparency, 0x01000005u);
    EXPECT_EQ(frame(0).softAlpha, 0);
    EXPECT_NE(frame(0).GetImage(), before); // a copy with the index transparent
    EXPECT_EQ(GetImageTransparentIndex(static_cast<short>(frame(0).GetImage())), 5);
    EXPECT_EQ(TransparencyModeOf(frame(0)), kTransparencyColour);

    SetFramesProperty(one, kTransparencyOpaque, nullptr, kPropertyTransparency);
    // Opaque mode keeps only the index, and the frame's image is no longer transparent.
    EXPECT_EQ(frame(0).transparency, 5u);
    EXPECT_EQ(KPXIsImageTransparent(static_cast<KpxHandle>(frame(0).GetImage())), 0);
    EXPECT_EQ(TransparencyModeOf(frame(0)), kTransparencyOpaque);

    SetFramesProperty(one, kTransparencyAlpha, nullptr, kPropertyTransparency);
    // Alpha mode turns soft alpha on only once alphaValue is nonzero.
    EXPECT_EQ(frame(0).softAlpha, 0); // no alpha value yet
    frame(0).alphaValue = 3;
    SetFramesProperty(one, kTransparencyAlpha, nullptr, kPropertyTransparency);
    EXPECT_EQ(frame(0).softAlpha, 1);
    EXPECT_EQ(TransparencyModeOf(frame(0)), kTransparencyAlpha);
}

TEST_F(SheetEditsTest, FittingTakesTheLargestEdgesOfTheRealFrames) {
    EXPECT_FALSE(FitAnimationSize()); // no frames: the size stays
    addFrames({{10, 5, 40, 30}, {-20, 20, 10, 10}});
    EXPECT_TRUE(FitAnimationSize());
    // The width is the largest right edge, 10 + 40 = 50. The height is the largest bottom edge, 5
    // + 30 = 35, against 20 + 10 = 30 for the other frame. The left edge at -20 does not widen the
    // size.
    EXPECT_EQ(g_pAnimationData->AnimationWidth, 50);
    EXPECT_EQ(g_pAnimationData->AnimationHeight, 35);
    // The size already fits, so nothing changes and the call returns false.
    EXPECT_FALSE(FitAnimationSize());
}

// The placeholder node sits at 0,0 without a size: it must not pull the frames' union to the
// origin, or frames placed right of and below it would never be cropped.
TEST_F(SheetEditsTest, CroppingMovesTheFramesUnionToTheOrigin) {
    addFrames({{10, 20, 30, 10}, {50, 25, 10, 10}});
    // The union runs from 10 to 60 across and from 20 to 35 down. Every frame moves by -10 and
    // -20, and the size becomes 50 by 15.
    EXPECT_TRUE(CropAnimationToFrames());
    EXPECT_EQ(frame(0).left, 0);
    EXPECT_EQ(frame(0).top, 0);
    EXPECT_EQ(frame(1).left, 40);
    EXPECT_EQ(frame(1).top, 5);
    EXPECT_EQ(g_pAnimationData->AnimationWidth, 50);
    EXPECT_EQ(g_pAnimationData->AnimationHeight, 15);
    EXPECT_FALSE(CropAnimationToFrames());

    const RECT u = RealFramesBounds();
    EXPECT_EQ(u.left, 0);
    EXPECT_EQ(u.right, 50);
}

TEST_F(SheetEditsTest, NegativeFramesAreCroppedToo) {
    addFrames({{-10, -4, 20, 20}});
    // The frame is moved by +10 and +4 to reach the origin.
    EXPECT_TRUE(CropAnimationToFrames());
    EXPECT_EQ(frame(0).left, 0);
    EXPECT_EQ(frame(0).top, 0);
    EXPECT_EQ(g_pAnimationData->AnimationWidth, 20);
}

TEST_F(SheetEditsTest, OpeningReleasesTheLocksOfTheSidesCrossed) {
    CAnimationData& a = *g_pAnimationData;
    a.AnimationStateElasticSize = 1;
    a.AnimationStateLockLeft = a.AnimationStateLockTop = 1;
    a.AnimationStateLockRight = a.AnimationStateLockBottom = 1;
    CheckEdgeLocksOnOpening(); // no frames: nothing
    EXPECT_EQ(a.AnimationStateElasticSize, 1);

    // The first frame crosses the left edge at -5. The second crosses the right edge, since 90 +
    // 20 = 110 is more than 100. Both bottoms, 10 and 20, stay within 50, so the top and bottom
    // locks stay set.
    addFrames({{-5, 0, 20, 10}, {90, 10, 20, 10}});
    CheckEdgeLocksOnOpening();
    EXPECT_EQ(a.AnimationStateElasticSize, 0);
    EXPECT_EQ(a.AnimationStateLockLeft, 0);
    EXPECT_EQ(a.AnimationStateLockTop, 1);
    EXPECT_EQ(a.AnimationStateLockRight, 0);
    EXPECT_EQ(a.AnimationStateLockBottom, 1);

    // A mark is false on each side a frame crosses.
    const EdgeMarks marks = ComputeEdgeMarks();
    EXPECT_FALSE(marks.left);
    EXPECT_TRUE(marks.top);
    EXPECT_FALSE(marks.right);
    EXPECT_TRUE(marks.bottom);
}

TEST_F(SheetEditsTest, FramesFillingTheScreenKeepTheElasticSize) {
    // A frame that exactly fills 100 by 50 crosses no side.
    addFrames({{0, 0, 100, 50}});
    g_pAnimationData->AnimationStateElasticSize = 1;
    CheckEdgeLocksOnOpening();
    EXPECT_EQ(g_pAnimationData->AnimationStateElasticSize, 1);
}

TEST_F(SheetEditsTest, LoopChoices) {
    const struct {
        int loopCount;
        bool on, endless;
        int count;
    } cases[] = {{-1, false, false, 7}, {0, true, true, 7}, {3, true, false, 3}};
    for (const auto& c : cases) {
        const LoopChoice choice = LoopChoiceOf(c.loopCount, 7);
        EXPECT_EQ(choice.on, c.on) << c.loopCount;
        EXPECT_EQ(choice.endless, c.endless) << c.loopCount;
        EXPECT_EQ(choice.count, c.count) << c.loopCount;
        EXPECT_EQ(LoopCountOf(choice), c.loopCount);
    }
}

TEST_F(SheetEditsTest, SelectedFramesArePulledBackToTheLimit) {
    addFrames({{80, 40, 10, 10}, {20, 45, 10, 10}, {90, 0, 4, 4}});
    SelectFrame(0);
    SelectFrame(1);
    // Frame 0's left of 80 is beyond 60 and becomes 60. Frame 1 at 20 is already inside the limit
    // and stays.
    EXPECT_TRUE(PullSelectedFramesToLimit(true, 60));
    EXPECT_EQ(frame(0).left, 60);
    EXPECT_EQ(frame(1).left, 20);
    EXPECT_EQ(frame(2).left, 90); // not selected
    EXPECT_TRUE(PullSelectedFramesToLimit(false, 30));
    EXPECT_EQ(frame(0).top, 30);
    EXPECT_EQ(frame(1).top, 30);
    // Both frames already sit at 30, so nothing moves and the call returns false.
    EXPECT_FALSE(PullSelectedFramesToLimit(false, 30));
}

TEST_F(SheetEditsTest, KindAndModeOfAFrame) {
    addFrames({{0, 0, 4, 4}, {0, 0, 4, 4}}, 8);
    addFrames({{0, 0, 4, 4}}, 24);
    using namespace kfm5res;
    EXPECT_EQ(FrameKindTextId(frame(0)), IDS_FRAME_KIND_IMAGE);
    EXPECT_EQ(FrameKindTextId(frame(2)), IDS_FRAME_KIND_TRUE_COLOUR);
    // A 24-bit frame counts as true colour, and its transparency mode is alpha.
    EXPECT_EQ(TransparencyModeOf(frame(2)), kTransparencyAlpha);
    frame(1).softAlpha = 1;
    // The flags are set one after another on frame 1, so each check shows which kind wins. Text
    // wins over vector, vector over control, and control over graded alpha.
    EXPECT_EQ(FrameKindTextId(frame(1)), IDS_FRAME_KIND_GRADED_ALPHA);
    frame(1).hasControl = 1;
    EXPECT_EQ(FrameKindTextId(frame(1)), IDS_FRAME_KIND_CONTROL);
    frame(1).hasVector = 1;
    EXPECT_EQ(FrameKindTextId(frame(1)), IDS_FRAME_KIND_VECTOR);
    frame(1).hasText = 1;
    EXPECT_EQ(FrameKindTextId(frame(1)), IDS_FRAME_KIND_TEXT);
    // The placeholder has no kind text and gives 0.
    EXPECT_EQ(FrameKindTextId(placeholder()), 0u);
}

TEST_F(SheetEditsTest, SeveralFramesShowTheirUnionAndWhatTheyShare) {
    addFrames({{0, 0, 40, 30}, {50, 10, 40, 30}});
    frame(0).delay = frame(1).delay = 10;
    frame(0).name = "a";
    frame(1).name = "b";
    frame(1).reserved2 = 1;
    const std::vector<int> both{0, 1, -1};
    const FramesSummary s = SummarizeFrames(both);
    EXPECT_EQ(s.count, 2);
    // The union runs from 0 to 90. With more than one frame, the size text gets a trailing "*".
    EXPECT_EQ(FrameSizeText(s.bounds.right - s.bounds.left, s.count), "90*");
    EXPECT_EQ(FrameSizeText(s.bounds.bottom - s.bounds.top, s.count), "40*");
    EXPECT_EQ(FrameSizeText(40, 1), "40");
    EXPECT_EQ(s.bounds.left, 0);
    EXPECT_EQ(s.bounds.top, 0);
    EXPECT_TRUE(s.sameDelay);
    EXPECT_FALSE(s.sameName);
    EXPECT_TRUE(s.sameAlwaysShown);
    EXPECT_FALSE(s.sameLocked);
    EXPECT_TRUE(s.sameMode);
    frame(1).alphaValue = 5;
    // A different alphaValue alone makes the frames' modes differ.
    EXPECT_FALSE(SummarizeFrames(both).sameMode);
}

TEST_F(SheetEditsTest, FlagChecksToggleOnlyWhenAllShare) {
    // The first argument tells whether all frames share the flag. Only then is the value toggled;
    // otherwise the result is 0.
    EXPECT_EQ(NextFlagValue(true, 0), 1);
    EXPECT_EQ(NextFlagValue(true, 1), 0);
    EXPECT_EQ(NextFlagValue(false, 1), 0);
    EXPECT_EQ(NextFlagValue(false, 0), 0);
}

TEST(ChangeSourceScopeTest, PutsThePreviousSourceBack) {
    g_nChangeSource = kChangeSourceUser;
    {
        ChangeSourceScope scope(kChangeSourceUpdate);
        EXPECT_EQ(g_nChangeSource, kChangeSourceUpdate);
    }
    EXPECT_EQ(g_nChangeSource, kChangeSourceUser);
    // g_nChangeSource is global, so the test sets it back to none for the tests that follow.
    g_nChangeSource = kChangeSourceNone;
}

} // namespace
