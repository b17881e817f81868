// What a file's records may make the editor do: what they make it allocate stays in proportion
// to the file (crafted files of a few kilobytes open with a heap of a few megabytes at their
// peak, and the open says which frames it did not draw, whose records stay), and positions and
// offsets of any value are held to what the GIF format and the canvas carry before any
// arithmetic, so that the document opens and saves.

#include "DocumentTestSupport.h"

#include "EmfFixtures.h"
#include "FrameChainBuild.h"
#include "HeapPeak.h"
#include "Kfm5ResourceIds.h"
#include "LibraryFrameFiles.h"
#include "RenderBudget.h"
#include "TextRender.h"
#include "VectorRender.h"
#include "metafile/EmfPlayer.h"
#include "metafile/EnhMetafile.h"
#include "metafile/WmfToEmf.h"
#include "text/TextFont.h"

#include "TestSupport.h"

#include <algorithm>
#include <climits>
#include <cstdint>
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

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

// The numbers from 1 of frames first .. last, as the open's messages list them: eight at most,
// then how many there are.
std::string numbers(int first, int last) {
    std::string text;
    for (int n = first; n <= std::min(last, first + 7); ++n)
        text += (text.empty() ? "" : ", ") + std::to_string(n);
    if (last - first + 1 > 8)
        text += " ... (" + std::to_string(last - first + 1) + " frames)";
    return text;
}

// The drawings of one load keep 16 pixels for each pixel loaded, plus an allowance, together;
// one drawing may work with 128 for each, and neither passes one total.
TEST(RenderBudget, KeepsInProportionAndWorksWithinTheWhole) {
    const std::int64_t allowance = kRecordAllowancePixels;
    RenderBudget budget(1000);
    EXPECT_FALSE(budget.take({0, allowance + 128 * 1000 + 1}));
    EXPECT_TRUE(budget.take({0, allowance + 128 * 1000}));
    EXPECT_TRUE(budget.take({allowance, 10}));
    EXPECT_FALSE(budget.take({16 * 1000 + 1, 10}));
    EXPECT_TRUE(budget.take({16 * 1000, 10}));
    EXPECT_FALSE(budget.take({1, 0}));
    EXPECT_TRUE(budget.take({0, 0}));
    RenderBudget huge(std::int64_t{1} << 40);
    EXPECT_FALSE(huge.take({0, kLargestRecordBudget + 1}));
    EXPECT_TRUE(huge.take({kLargestRecordBudget, kLargestRecordBudget}));
    EXPECT_FALSE(huge.take({1, 1}));
}

// A drawing's cost is reckoned before it is made: two plays of its size, at 4 x 4 sub-pixels
// when anti-aliased, and two turned plays beside them when turned; it keeps its picture.
TEST(RenderBudget, MetafileDrawingsArePricedBeforeTheyAreMade) {
    const struct {
        std::int64_t width, height;
        int angle, antialias;
        std::int64_t kept, working;
    } cases[] = {{100, 50, 0, 0, 5000, 10000},
                 {100, 50, 0, 1, 5000, 160000},
                 {8192, 8192, 0, 0, std::int64_t{1} << 26, std::int64_t{1} << 27},
                 {0, 50, 0, 0, 0, 0}};
    for (const auto& c : cases) {
        const RenderCost cost = MetafileRenderCost(c.width, c.height, c.angle, c.antialias);
        EXPECT_EQ(cost.kept, c.kept) << c.width << " x " << c.height;
        EXPECT_EQ(cost.working, c.working) << c.width << " x " << c.height;
    }
    const RenderCost turned = MetafileRenderCost(100, 50, 45, 0);
    EXPECT_GT(turned.kept, 5000);
    EXPECT_GT(turned.working, 10000 + 2 * 5000);
    // Sides no drawing could have are priced, not wrapped.
    EXPECT_GT(MetafileRenderCost(INT32_MAX, INT32_MAX, 30, 1).working, kLargestRecordBudget);
    // A metafile whose bitmaps decode more in the two plays than its bytes allow costs more than
    // any drawing may work with; one without bitmaps costs what its size does.
    const std::vector<std::uint8_t> smallest = kfm::test::smallestMetafileBytes();
    const std::vector<std::uint8_t> beyond = kfm::test::metafileOfRecords(
        kfm::test::DibRecord::StretchDibits, 1, kfm::test::runsToTheTop(4096), 4096);
    for (const auto* bytes : {&smallest, &beyond}) {
        const HENHMETAFILE metafile =
            SetEnhMetaFileBits(static_cast<UINT>(bytes->size()), bytes->data());
        const RenderCost cost = MetafileRenderCost(100, 50, 0, 0, metafile);
        EXPECT_EQ(cost.kept, 5000);
        if (bytes == &smallest)
            EXPECT_EQ(cost.working, 10000);
        else
            EXPECT_GT(cost.working, kLargestRecordBudget);
        DeleteEnhMetaFile(metafile);
    }
}

class RecordBudgetTest : public RecordLimitsTest {
protected:
    void SetUp() override {
        RecordLimitsTest::SetUp();
        shellFake.strings[kfm5res::IDS_OPEN_OBJECTS_NOT_DRAWN] = "not drawn %s: %s";
    }

    // Opens the file, measuring the heap's peak meanwhile.
    std::int64_t openMeasured(CGIFAnimDoc& document, const std::string& path) {
        shellFake.boxes.clear();
        const kfm::test::HeapPeak peak;
        EXPECT_TRUE(document.OpenDocumentFile(path.c_str()));
        return peak.bytes();
    }

    // A 1 x 1 frame whose vector record draws the 16 x 16 metafile.
    void addVectorFrame(const std::vector<std::uint8_t>& emf, int seed) {
        CObjFrame& f = addPatternFrame(0, 0, 1, 1, seed);
        f.hasVector = 1;
        f.vector->metafile.reset(SetEnhMetaFileBits(static_cast<UINT>(emf.size()), emf.data()));
        f.vector->width = 16;
        f.vector->height = 16;
        f.vector->antialias = seed % 2;
    }

    static std::vector<std::uint8_t> metafileBytes(const CObjFrame& f) {
        const HENHMETAFILE metafile = f.vector->metafile.get();
        std::vector<std::uint8_t> bytes(GetEnhMetaFileBits(metafile, 0, nullptr));
        GetEnhMetaFileBits(metafile, static_cast<UINT>(bytes.size()), bytes.data());
        return bytes;
    }

    // Saves the open document as another file and opens that; the document's frames are then
    // those of the copy.
    void saveAndReopen(CGIFAnimDoc& document, const std::string& name) {
        const std::string copy = files.file(name);
        ASSERT_TRUE(document.DoSave(copy.c_str(), TRUE));
        CGIFAnimDoc again;
        ASSERT_TRUE(again.OpenDocumentFile(copy.c_str()));
    }
};

// Ten drawings that state 8192 x 8192 pixels each, in a file of a few kilobytes.
TEST_F(RecordBudgetTest, VectorRecordsStatingHugeSizesAreNotDrawn) {
    animation().AnimationWidth = 16;
    animation().AnimationHeight = 16;
    const std::vector<std::uint8_t> emf = kfm::test::smallestMetafileBytes();
    for (int i = 0; i < 10; ++i) {
        CObjFrame& f = addPatternFrame(0, 0, 1, 1, i);
        f.hasVector = 1;
        f.vector->metafile.reset(SetEnhMetaFileBits(static_cast<UINT>(emf.size()), emf.data()));
        f.vector->width = 8192;
        f.vector->height = 8192;
        f.vector->antialias = i % 2;
    }
    const std::string path = writeRaw("vectors.gif");
    EXPECT_LT(readFile(path).size(), 4000u);

    CGIFAnimDoc reopened;
    EXPECT_LT(openMeasured(reopened, path), 32 * kMiB);
    ASSERT_EQ(animation().RealFrameCount(), 10);
    for (int i = 0; i < 10; ++i) {
        const CObjFrame& f = frameAt(i);
        EXPECT_TRUE(f.hasVector);
        EXPECT_EQ(f.vector->width, 8192);
        EXPECT_TRUE(f.vector->metafile);
        EXPECT_EQ(f.objectsAsRead, 1) << "shows the picture it was read with";
        EXPECT_EQ(f.width, 1);
    }
    ASSERT_EQ(shellFake.boxes.size(), 1u);
    EXPECT_EQ(shellFake.boxes[0], "not drawn " + path + ": " + numbers(1, 10));
}

// A vector record whose metafile holds hundreds of bitmap records that state 4096 x 4096
// pictures without bits, in a file of a few kilobytes: the open draws it without making those
// pictures, and the saved file carries the record as it came.
TEST_F(RecordBudgetTest, BitmapsOfVectorRecordsStatedWithoutBitsAreNotMade) {
    using kfm::test::DibRecord;
    const struct {
        const char* name;
        DibRecord record;
        int count;
    } cases[] = {{"brushes", DibRecord::PatternBrush, 50},
                 {"stretchdibits", DibRecord::StretchDibits, 200},
                 {"stretchblt", DibRecord::StretchBlt, 200},
                 {"setdibits", DibRecord::SetDibitsToDevice, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc->OnNewDocument());
        animation().AnimationWidth = 16;
        animation().AnimationHeight = 16;
        const std::vector<std::uint8_t> emf = kfm::test::metafileOfRecords(
            c.record, c.count, kfm::test::pictureWithoutBits(4096), 4096);
        addVectorFrame(emf, c.count);
        const std::string path = writeRaw(std::string(c.name) + ".gif");
        EXPECT_LT(readFile(path).size(), 40000u);

        const std::uint64_t decoded = kfm::metafile::emfPixelsDecoded();
        CGIFAnimDoc reopened;
        EXPECT_LT(openMeasured(reopened, path), 32 * kMiB);
        // Two plays, a pixel a record in each to learn the colour of zero bits.
        EXPECT_LE(kfm::metafile::emfPixelsDecoded() - decoded, 2u * c.count);
        ASSERT_EQ(animation().RealFrameCount(), 1);
        EXPECT_EQ(frameAt(0).objectsAsRead, 0) << "drawn";
        EXPECT_EQ(pixelColour(static_cast<KpxHandle>(frameAt(0).GetImage()), 8, 8), 0xFF0000u);
        EXPECT_TRUE(shellFake.boxes.empty());
        saveAndReopen(reopened, std::string(c.name) + "-saved.gif");
        ASSERT_EQ(animation().RealFrameCount(), 1);
        EXPECT_TRUE(metafileBytes(frameAt(0)) == emf);
    }
}

// Vector records whose bitmaps decode more in the two plays of a drawing than the bytes of their
// metafiles allow: twenty run-length coded pictures of 4096 x 4096 pixels whose runs reach their
// top rows in a few bytes, and one of 2048 x 2048 whose decoding fits one play but not both.
// The open makes nothing of them, does not draw them, names their frames and keeps their
// records, which the saved file carries as they came.
TEST_F(RecordBudgetTest, VectorRecordsWhoseBitmapsAreBeyondTheirBudgetAreNotDrawn) {
    using kfm::test::DibRecord;
    animation().AnimationWidth = 16;
    animation().AnimationHeight = 16;
    const std::vector<std::vector<std::uint8_t>> metafiles = {
        kfm::test::metafileOfRecords(DibRecord::StretchDibits, 20, kfm::test::runsToTheTop(4096),
                                     4096),
        kfm::test::metafileOfRecords(DibRecord::StretchBlt, 1, kfm::test::runsToTheTop(2048),
                                     2048)};
    for (std::size_t i = 0; i < metafiles.size(); ++i)
        addVectorFrame(metafiles[i], int(i));
    const std::string path = writeRaw("beyond.gif");
    EXPECT_LT(readFile(path).size(), 8000u);

    const std::uint64_t decoded = kfm::metafile::emfPixelsDecoded();
    CGIFAnimDoc reopened;
    EXPECT_LT(openMeasured(reopened, path), 32 * kMiB);
    EXPECT_EQ(kfm::metafile::emfPixelsDecoded(), decoded);
    ASSERT_EQ(animation().RealFrameCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(frameAt(i).objectsAsRead, 1) << "shows the picture it was read with";
        EXPECT_EQ(frameAt(i).width, 1);
        EXPECT_TRUE(metafileBytes(frameAt(i)) == metafiles[std::size_t(i)]);
    }
    ASSERT_EQ(shellFake.boxes.size(), 1u);
    EXPECT_EQ(shellFake.boxes[0], "not drawn " + path + ": " + numbers(1, 2));
    saveAndReopen(reopened, "beyond-saved.gif");
    ASSERT_EQ(animation().RealFrameCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(metafileBytes(frameAt(i)) == metafiles[std::size_t(i)]);
}

// Forty texts of the largest font height, in a file of a few kilobytes.
TEST_F(RecordBudgetTest, TextRecordsOfHugeFontsAreNotDrawn) {
    animation().AnimationWidth = 16;
    animation().AnimationHeight = 16;
    for (int i = 0; i < 40; ++i) {
        CObjFrame& f = addPatternFrame(0, 0, 1, 1, i);
        f.hasText = 1;
        f.text = textRecord("Keldo", 2000);
        f.text->antialias = 1;
    }
    const std::string path = writeRaw("texts.gif");
    EXPECT_LT(readFile(path).size(), 12000u);

    CGIFAnimDoc reopened;
    EXPECT_LT(openMeasured(reopened, path), 32 * kMiB);
    ASSERT_EQ(animation().RealFrameCount(), 40);
    for (int i = 0; i < 40; ++i) {
        EXPECT_TRUE(frameAt(i).hasText);
        EXPECT_EQ(frameAt(i).text->font.lfHeight, -2000);
        EXPECT_EQ(frameAt(i).text->text.value_or(""), "Keldo");
        EXPECT_EQ(frameAt(i).objectsAsRead, 1);
    }
    ASSERT_EQ(shellFake.boxes.size(), 1u);
    EXPECT_EQ(shellFake.boxes[0], "not drawn " + path + ": " + numbers(1, 40));
}

// Hundreds of frames of 2048 x 2048 without image data: the image library loads what its one
// allowance for such frames holds and the open says which it left out.
TEST_F(RecordBudgetTest, LargeFramesWithoutDataAreLeftOut) {
    for (const int frames : {440, 600}) {
        SCOPED_TRACE(frames);
        std::string file = "GIF89a";
        const auto u16 = [&file](int v) {
            file += static_cast<char>(v & 0xFF);
            file += static_cast<char>(v >> 8);
        };
        u16(2048);
        u16(2048);
        file += std::string("\xF7\0\0", 3);
        file += std::string(768, '\x40');
        for (int i = 0; i < frames; ++i) {
            file += std::string("\x21\xF9\x04\x04\x0A\0\0\0\x2C\0\0\0\0", 13);
            u16(2048);
            u16(2048);
            file += std::string("\0\x08\0", 3);
        }
        file += '\x3B';
        const std::string path = files.file("frames" + std::to_string(frames) + ".gif");
        writeFile(path, file);

        CGIFAnimDoc reopened;
        EXPECT_LT(openMeasured(reopened, path), 64 * kMiB);
        EXPECT_EQ(animation().RealFrameCount(), 1);
        ASSERT_EQ(shellFake.boxes.size(), 1u);
        // The image library's message: the frames left out, then the one decoded in part.
        EXPECT_NE(shellFake.boxes[0].find(": " + numbers(2, frames) + "\n"), std::string::npos);
    }
}

// The records of a file this editor saved are drawn again: the pictures it carries for them
// give the budget its measure.
TEST_F(RecordBudgetTest, RecordsOfASavedFileAreDrawnAgain) {
    animation().AnimationWidth = 400;
    animation().AnimationHeight = 300;
    addPatternFrame(0, 0, 400, 300, 1);
    const std::vector<std::uint8_t> emf = kfm::test::smallestMetafileBytes();
    for (int i = 0; i < 12; ++i) {
        CObjFrame& f = addPatternFrame(0, 0, 380, 280, i);
        f.hasVector = 1;
        f.vector->metafile.reset(SetEnhMetaFileBits(static_cast<UINT>(emf.size()), emf.data()));
        f.vector->width = 380;
        f.vector->height = 280;
        f.vector->antialias = 1;
        if (i % 2)
            f.SetVectorAngle(30);
        CObjFrame& t = addPatternFrame(0, 0, 300, 120, i);
        t.hasText = 1;
        t.text = textRecord("Banner", 80);
        t.text->antialias = 1;
    }
    const std::string path = writeRaw("saved.gif");
    CGIFAnimDoc reopened;
    openMeasured(reopened, path);
    ASSERT_EQ(animation().RealFrameCount(), 25);
    for (int i = 1; i < 25; ++i)
        EXPECT_EQ(frameAt(i).objectsAsRead, 0) << i;
    EXPECT_TRUE(shellFake.boxes.empty());
}

// The bare metafiles of fifty pattern brushes of 4096 x 4096 pixels without bits, an EMF and a
// WMF converted as the import converts it, drawn as the import draws them: nothing of the
// brushes' pictures is made, and they fill with the colour of index 0.
TEST(MetafileBitmapLimits, PatternBrushesWithoutBitsDrawWithoutTheirPictures) {
    kfm::test::ensureGuiApplication();
    const kfm::test::DibFixture dib = kfm::test::pictureWithoutBits(4096);
    kfm::test::WmfBuilder wmf(16, 16);
    for (int i = 0; i < 50; ++i)
        wmf.patternRectangle(dib, -1, -1, 17, 17); // the pen outside
    const struct {
        const char* name;
        std::vector<std::uint8_t> emf;
    } cases[] = {
        {"EMF", kfm::test::metafileOfRecords(kfm::test::DibRecord::PatternBrush, 50, dib, 4096)},
        {"WMF", kfm::metafile::convertWmfToEmf(wmf.finish()).emf}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.emf.size(), 8000u);
        const HENHMETAFILE metafile =
            SetEnhMetaFileBits(static_cast<UINT>(c.emf.size()), c.emf.data());
        ASSERT_TRUE(metafile);
        const std::uint64_t decoded = kfm::metafile::emfPixelsDecoded();
        KpxHandle image = 0;
        {
            const kfm::test::HeapPeak peak;
            image = RenderMetafileImage(metafile, RECT{0, 0, 15, 15}, 0, 0, 0, 1);
            EXPECT_LT(peak.bytes(), 8 * kMiB);
        }
        EXPECT_LE(kfm::metafile::emfPixelsDecoded() - decoded, 100u);
        ASSERT_TRUE(image);
        EXPECT_EQ(DocumentFixture::pixelColour(image, 8, 8), 0xFF0000u);
        KPXDeleteImage(image);
        DeleteEnhMetaFile(metafile);
    }
}

TEST_F(RecordLimitsTest, ExtremePlacesAndShadowOffsetsAreHeldAndTheDocumentSaves) {
    animation().AnimationWidth = 30;
    animation().AnimationHeight = 20;
    addPatternFrame(0, 0, 30, 20, 1);
    CObjFrame& placed = addPatternFrame(0, 0, 10, 6, 2);
    placed.hasText = 1;
    placed.text = textRecord("Hi", 12);
    placed.text->left = INT32_MIN;
    placed.text->top = INT32_MAX;
    CObjFrame& shadowed = addPatternFrame(0, 0, 10, 6, 3);
    shadowed.hasText = 1;
    shadowed.text = textRecord("Lo", 12);
    shadowed.text->isShadow = 1;
    shadowed.text->shadowXOffset = INT32_MAX;
    shadowed.text->shadowYOffset = INT32_MIN;
    CObjFrame& vector = addPatternFrame(0, 0, 10, 10, 4);
    vector.hasVector = 1;
    const std::vector<std::uint8_t> emf = kfm::test::smallestMetafileBytes();
    vector.vector->metafile.reset(SetEnhMetaFileBits(static_cast<UINT>(emf.size()), emf.data()));
    vector.vector->left = INT32_MAX;
    vector.vector->top = INT32_MIN;
    vector.vector->width = 14;
    vector.vector->height = 9;
    const std::string path = writeRaw("extreme.gif");

    CGIFAnimDoc reopened;
    ASSERT_TRUE(reopened.OpenDocumentFile(path.c_str()));
    ASSERT_EQ(animation().RealFrameCount(), 4);
    EXPECT_EQ(frameAt(1).text->left, -32767);
    EXPECT_EQ(frameAt(1).text->top, 32767);
    EXPECT_EQ(frameAt(1).left, -32767);
    EXPECT_EQ(frameAt(1).top, 32767);
    EXPECT_EQ(frameAt(2).text->shadowXOffset, 32767);
    EXPECT_EQ(frameAt(2).text->shadowYOffset, -32767);
    EXPECT_EQ(frameAt(3).vector->left, 32767);
    EXPECT_EQ(frameAt(3).vector->top, -32767);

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
