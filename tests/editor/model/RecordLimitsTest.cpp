// What a file's records may make the editor do: positions and offsets of any value are held to
// what the GIF format and the canvas carry before any arithmetic, so that the document opens
// and saves.

#include "DocumentTestSupport.h"

#include "FrameChainBuild.h"
#include "LibraryFrameFiles.h"
#include "TextRender.h"
#include "metafile/EnhMetafile.h"
#include "text/TextFont.h"

#include "TestSupport.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

class RecordLimitsTest : public DocumentFixture {
protected:
    void SetUp() override {
        DocumentFixture::SetUp();
        kfm::test::ensureGuiApplication();
        ASSERT_TRUE(kfm::text::faceExists("Liberation Sans", 0))
            << "Liberation Sans (LiberationSans-Regular.ttf, fonts-liberation) is missing";
    }

    static TextObjectRecord textRecord(const char* text, int height) {
        TextObjectRecord record;
        record.color = RGB(200, 10, 10);
        std::strcpy(record.font.lfFaceName, "Liberation Sans");
        record.font.lfHeight = -height;
        record.text = text;
        return record;
    }

    // The animation's frames written as they are, records and all, as a file of another
    // program could hold them.
    std::string writeRaw(const std::string& name) {
        const std::string path = files.file(name);
        for (CObjFrame& f : animation().frames)
            f.PutFrameInfo(0);
        EXPECT_EQ(BuildFramesImage(animation().frames, 0, 0), 1);
        EXPECT_EQ(SaveImageFramesWithProgress(static_cast<KpxHandle>(frameAt(0).GetImage()),
                                              path.c_str(), nullptr),
                  1);
        SplitFramesImage(animation().frames, 0);
        return path;
    }
};

TEST_F(RecordLimitsTest, ExtremePlacesAndShadowOffsetsAreHeldAndTheDocumentSaves) {
    animation().AnimationWidth = 30;
    animation().AnimationHeight = 20;
    addPatternFrame(0, 0, 30, 20, 1);
    CObjFrame& placed = addPatternFrame(0, 0, 10, 6, 2);
    placed.hasText = 1;
    placed.text = textRecord("Hi", 12);
    placed.text.left = INT32_MIN;
    placed.text.top = INT32_MAX;
    CObjFrame& shadowed = addPatternFrame(0, 0, 10, 6, 3);
    shadowed.hasText = 1;
    shadowed.text = textRecord("Lo", 12);
    shadowed.text.isShadow = 1;
    shadowed.text.shadowXOffset = INT32_MAX;
    shadowed.text.shadowYOffset = INT32_MIN;
    CObjFrame& vector = addPatternFrame(0, 0, 10, 10, 4);
    vector.hasVector = 1;
    const std::vector<std::uint8_t> emf = kfm::test::smallestMetafileBytes();
    vector.vector.metafile.reset(SetEnhMetaFileBits(static_cast<UINT>(emf.size()), emf.data()));
    vector.vector.left = INT32_MAX;
    vector.vector.top = INT32_MIN;
    vector.vector.width = 14;
    vector.vector.height = 9;
    const std::string path = writeRaw("extreme.gif");

    CGIFAnimDoc reopened;
    ASSERT_TRUE(reopened.OpenDocumentFile(path.c_str()));
    ASSERT_EQ(animation().RealFrameCount(), 4);
    EXPECT_EQ(frameAt(1).text.left, -32767);
    EXPECT_EQ(frameAt(1).text.top, 32767);
    EXPECT_EQ(frameAt(1).left, -32767);
    EXPECT_EQ(frameAt(1).top, 32767);
    EXPECT_EQ(frameAt(2).text.shadowXOffset, 32767);
    EXPECT_EQ(frameAt(2).text.shadowYOffset, -32767);
    EXPECT_EQ(frameAt(3).vector.left, 32767);
    EXPECT_EQ(frameAt(3).vector.top, -32767);

    // A plug-in's frame at the extremes, too.
    auto& frames = animation().frames;
    frames.emplace(std::prev(frames.end()), static_cast<std::uint16_t>(KPXCreateImage(4, 4, 24)), 4,
                   4, INT32_MIN, INT32_MAX, 0, 1, 0u, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, 0);
    animation().UpdateFrameCount();
    EXPECT_EQ(frameAt(4).left, -32767);
    EXPECT_EQ(frameAt(4).top, 32767);

    const std::string copy = files.file("copy.gif");
    ASSERT_TRUE(reopened.DoSave(copy.c_str(), TRUE));
    ASSERT_TRUE(reopened.DoSave(copy.c_str(), TRUE));
    CGIFAnimDoc again;
    EXPECT_TRUE(again.OpenDocumentFile(copy.c_str()));
}

// The text renderer holds the offsets itself, for records that reach it without a frame.
TEST_F(RecordLimitsTest, TheTextRendererHoldsExtremeShadowOffsets) {
    for (const int offset : {INT32_MAX, INT32_MIN, 40000, -40000}) {
        TextObjectRecord record = textRecord("Shade", 12);
        record.isShadow = 1;
        record.shadowXOffset = offset;
        record.shadowYOffset = offset;
        FrameInfo info{};
        info.textObject = &record;
        // Offsets of a whole canvas make a picture beyond what the renderer makes.
        EXPECT_EQ(CreateTextImage(&info), 0) << offset;
    }
    TextObjectRecord record = textRecord("Shade", 12);
    record.isShadow = 1;
    record.shadowXOffset = -3;
    record.shadowYOffset = 2;
    FrameInfo info{};
    info.textObject = &record;
    const KpxHandle image = CreateTextImage(&info);
    ASSERT_NE(image, 0);
    KPXDeleteImage(image);
}

} // namespace
