/*
 * Tests CObjFrame. The constructor normalises the disposal value. Copies share deep images but
 * widen 4-bit ones, and they manage reference counts. The tests cover which image a frame
 * displays, what equality compares, and how frame info round-trips through the image. Optional
 * object records are held only once written. The images given to frames as 16-bit handles are
 * never deleted by the tests themselves.
 */
#include "ModelTestSupport.h"

#include "FrameObject.h"
#include "ImageTable.h"

#include <gtest/gtest.h>

namespace {

// Reads an image's reference count under a read lock; a handle that does not lock gives 0.
std::int32_t referenceCount(std::uint16_t handle) {
    kpx::ImageLock record(static_cast<KpxHandle>(handle), kKpxRead);
    return record ? record->referenceCount : 0;
}

TEST(FrameObject, DisposalZeroAndFourAreNeverKept) {
    const struct {
        int given;
        int kept;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 3}};
    // Disposal 0 becomes 1 and 4 becomes 3, while 1 to 3 are kept as given.
    for (const auto& c : cases) {
        CObjFrame f(0, 1, 1, 0, 0, 10, c.given, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, 0);
        EXPECT_EQ(f.disposal, c.kept) << c.given;
    }
}

TEST(FrameObject, CopySharesDeepImagesAndWidensShallowOnes) {
    // At 8 and 24 bits, a copy shares the image and raises its count to 2; destroying the copy
    // brings it back to 1.
    for (const int depth : {8, 24}) {
        CObjFrame original;
        original.SetImage(static_cast<std::uint16_t>(KPXCreateImage(4, 4, depth)));
        {
            CObjFrame copy(original);
            EXPECT_EQ(copy.GetImage(), original.GetImage());
            EXPECT_EQ(referenceCount(original.GetImage()), 2);
        }
        EXPECT_EQ(referenceCount(original.GetImage()), 1) << depth;
    }
    CObjFrame fourBit;
    const auto image = static_cast<KpxHandle>(KPXCreateImage(3, 2, 4));
    // In a 4-bit image, each byte holds two pixels with the high nibble first.
    KPXGetBits(image)[0] = 0x5A; // pixels 5 and 10 of the bottom row
    fourBit.SetImage(static_cast<std::uint16_t>(image));
    // A 4-bit image is not shared: the copy gets its own image widened to 8 bits, one byte per
    // pixel, so 0x5A becomes bytes 5 and 10.
    CObjFrame copy(fourBit);
    ASSERT_NE(copy.GetImage(), fourBit.GetImage());
    const auto copied = static_cast<KpxHandle>(copy.GetImage());
    EXPECT_EQ(KPXbpp(copied), 8);
    EXPECT_EQ(KPXGetBits(copied)[0], 5);
    EXPECT_EQ(KPXGetBits(copied)[1], 10);
}

TEST(FrameObject, RenderedImageSurvivesTheOtherCopy) {
    auto copy = std::make_unique<CObjFrame>();
    {
        CObjFrame original;
        original.hasText = 1;
        original.SetImage(static_cast<std::uint16_t>(KPXCreateImage(2, 2, 8)));
        original.SetRenderedImage(static_cast<std::uint16_t>(KPXCreateImage(2, 2, 24)));
        *copy = original;
        EXPECT_EQ(copy->GetDisplayImage(), original.GetRenderedImage());
    }
    // The original is gone; the copy's rendered image is still a live image.
    EXPECT_EQ(KPXWidth(static_cast<KpxHandle>(copy->GetRenderedImage())), 2);
}

TEST(FrameObject, DisplayImageRule) {
    CObjFrame f;
    f.SetImage(static_cast<std::uint16_t>(KPXCreateImage(2, 2, 8)));
    EXPECT_EQ(f.GetDisplayImage(), f.GetImage());
    // The rendered image is shown only while hasNPImage is set and a rendered image exists;
    // otherwise the base image is shown.
    f.hasNPImage = 1;
    EXPECT_EQ(f.GetDisplayImage(), f.GetImage()) << "object frame without rendered image";
    f.SetRenderedImage(static_cast<std::uint16_t>(KPXCreateImage(2, 2, 8)));
    EXPECT_EQ(f.GetDisplayImage(), f.GetRenderedImage());
    f.hasNPImage = 0;
    EXPECT_EQ(f.GetDisplayImage(), f.GetImage()) << "plain frame shows its base image";
}

TEST(FrameObject, EqualityIgnoresSelectionButNotTiming) {
    CObjFrame a;
    a.SetImage(static_cast<std::uint16_t>(KPXCreateImage(2, 2, 8)));
    CObjFrame b(a);
    // IsEqual leaves out selected, current and marked, but it does compare delay.
    b.selected = 1;
    b.current = 1;
    b.marked = 1;
    EXPECT_TRUE(a.IsEqual(b));
    b.delay = 5;
    EXPECT_FALSE(a.IsEqual(b));
}

TEST(FrameObject, FrameInfoRoundTripThroughTheImage) {
    CObjFrame f;
    f.SetImage(static_cast<std::uint16_t>(KPXCreateImage(5, 3, 8)));
    f.left = 7;
    f.top = 9;
    f.delay = 25;
    f.disposal = 2;
    f.name = "walk";
    f.comment = "first";
    f.hasText = 1;
    f.text->text = std::string("Hello");
    // PutFrameInfo(0) stores position, timing, disposal, name, comment and text in the image, and
    // returns 1.
    ASSERT_EQ(f.PutFrameInfo(0), 1);

    CObjFrame g;
    // g gets a copy of f's image from KPXCreateImageFrom, so everything g reads comes from that
    // image, not from f.
    g.SetImage(
        static_cast<std::uint16_t>(KPXCreateImageFrom(static_cast<KpxHandle>(f.GetImage()), 1)));
    g.UpdateFromImageInfo();
    EXPECT_EQ(g.width, 5);
    EXPECT_EQ(g.height, 3);
    EXPECT_EQ(g.left, 7);
    EXPECT_EQ(g.top, 9);
    EXPECT_EQ(g.delay, 25);
    EXPECT_EQ(g.disposal, 2);
    EXPECT_EQ(g.name, "walk");
    EXPECT_EQ(g.comment, "first");
    ASSERT_EQ(g.hasText, 1);
    EXPECT_EQ(g.text->text.value_or(""), "Hello");
}

// Frames without objects (nearly every frame of an animation) hold no object record apart, also
// once copied or read back from their image; a record written is the frame's own in every copy.
TEST(FrameObject, ObjectRecordsAreHeldOnlyOnceWrittenAndCopiesOwnThem) {
    CObjFrame plain(static_cast<std::uint16_t>(KPXCreateImage(3, 3, 8)), 3, 3, 0, 0, 10, 1, 0,
                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    ASSERT_EQ(plain.PutFrameInfo(0), 1);
    plain.UpdateFromImageInfo();
    const CObjFrame plainCopy(plain);
    for (const CObjFrame* f : {static_cast<const CObjFrame*>(&plain), &plainCopy}) {
        // held() tells whether a record is stored, while reading an unheld record through the
        // arrow still works and yields a new record's values.
        EXPECT_FALSE(f->text.held() || f->control.held() || f->vector.held() || f->npImage.held());
        EXPECT_EQ(f->text->matrix[0], 1.0) << "an unwritten record reads as it comes new";
        EXPECT_FALSE(f->text->text.has_value());
    }

    CObjFrame withText;
    withText.hasText = 1;
    withText.text->text = std::string("Hi");
    withText.text->font.lfHeight = 12;
    // The copy gets its own text record: changing its text leaves the original's text alone, and
    // fields such as the font height are copied.
    CObjFrame copy(withText);
    copy.text->text = std::string("Bye");
    EXPECT_EQ(withText.text->text.value_or(""), "Hi");
    EXPECT_EQ(copy.text->font.lfHeight, 12);

    // Deleting the object frees its text but keeps the rest of the record, as before; a frame
    // copied without the object gets the record as it comes new.
    copy.DeleteTextObject();
    EXPECT_FALSE(copy.text->text.has_value());
    EXPECT_EQ(copy.text->font.lfHeight, 12);
    CObjFrame copyOfDeleted;
    copyOfDeleted = copy;
    EXPECT_FALSE(copyOfDeleted.text.held());
}

TEST(FrameObject, ReadingTheImageInfoDeletesTheMask) {
    CObjFrame f;
    f.SetImage(static_cast<std::uint16_t>(KPXCreateImage(4, 4, 8)));
    ASSERT_EQ(f.PutFrameInfo(0), 1);
    // The count is taken before the mask is created, so an equal count afterwards means that
    // UpdateFromImageInfo deleted the mask.
    const int live = KpxLiveImageCount();
    f.SetMaskImage(static_cast<std::uint16_t>(KPXCreateImage(4, 4, 1)));
    f.UpdateFromImageInfo();
    EXPECT_EQ(f.GetMaskImage(), 0);
    EXPECT_EQ(KpxLiveImageCount(), live) << "the mask was dropped without being deleted";
}

TEST(FrameObject, FreeFramePartsTwiceFreesOnce) {
    CObjFrame f;
    f.name = "n";
    f.hasControl = 1;
    f.control->text = std::string("OK");
    FrameInfo info{};
    // MakeFrameInfo fills the name and control parts of info. FreeFrameParts frees them and nulls
    // the pointers, so the second call finds nothing left to free.
    f.MakeFrameInfo(info);
    ASSERT_NE(info.controlObject, nullptr);
    FreeFrameParts(info, 0);
    EXPECT_EQ(info.name, nullptr);
    EXPECT_EQ(info.controlObject, nullptr);
    FreeFrameParts(info, 0);
}

} // namespace
