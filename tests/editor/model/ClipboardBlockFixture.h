/*
 * Builds frames with patterned pixels and palettes, plus text, control, vector, np-image,
 * soft-alpha and mask payloads, and checks frames read back against the selected frames they came
 * from. SetUp must run first: it stores the private clipboard format in g_cfPrivateFormat and sets
 * a 40 by 30 animation area, and the reading and pasting tests rely on both. addEveryKindOfFrame
 * builds on addPatternFrame and the give helpers. expectSameAsSelected uses sameImage and
 * sameMetafile to compare each field and object that travels, frame by frame in order.
 */
#pragma once
// Frames of every object kind for the clipboard tests, and the check that frames came back
// through the clipboard as they went.

#include "ModelTestSupport.h"

#include "EmfFixtures.h"
#include "ObjectRecordCompare.h"
#include "PaletteRender.h"
#include "TestSupport.h"
#include "clipboard/Clipboard.h"
#include "metafile/EnhMetafile.h"

#include <iterator>
#include <string>
#include <vector>

class ClipboardBlockFixture : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        // Registering the same name again returns the same id, so every SetUp stores the same
        // value, which the tests pass to clipboard calls and compare results against.
        g_cfPrivateFormat = RegisterClipboardFormatA(kPrivateClipboardFormat);
        // The paste tests expect a frame placed wholly beyond this area to be moved in to 39, 29,
        // the last column and row.
        animation().AnimationWidth = 40;
        animation().AnimationHeight = 30;
    }

    // A frame whose pixels and colours differ per place and entry.
    CObjFrame& addPatternFrame(int left, int top, int width, int height, int depth) {
        CObjFrame& f = addFrame(left, top, width, height, depth);
        const auto image = static_cast<KpxHandle>(f.GetImage());
        // Only depths of 8 bits or fewer get a colour table here; entry i gets red i, green 255 -
        // i and blue the low byte of i * 7, so entry 3 is 3, 252, 21.
        if (depth <= 8) {
            BITMAPINFO* info = KPXGetBitmapInfoHeader(image);
            for (int i = 0; i < (1 << depth); ++i)
                info->bmiColors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i),
                                             static_cast<BYTE>(i * 7), 0};
        }
        // Every byte of every row, padding included, gets the low byte of x * 3 + y * 5 + depth;
        // at depth 8 the byte at x 2, y 1 is 6 + 5 + 8 = 19, so frames of different depths hold
        // different bytes at the same place.
        std::uint8_t* bits = KPXGetBits(image);
        const int stride = KPXGetScanBytes(image);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < stride; ++x)
                bits[y * stride + x] = static_cast<std::uint8_t>(x * 3 + y * 5 + depth);
        KPXFillDIBColorTable(image);
        return f;
    }

    // Sets the colour, font height, face name, one matrix entry and the transparency level to
    // non-zero values, so recordsEqual in expectSameAsSelected shows any of them lost on the way.
    static void giveText(CObjFrame& f, const std::string& text) {
        f.hasText = 1;
        f.text->color = 0x123456;
        f.text->font.lfHeight = -12;
        std::strcpy(f.text->font.lfFaceName, "Sans");
        f.text->matrix[1] = 0.5;
        f.text->transparencyLevel = 7;
        f.text->text = text;
    }

    // Turns the bytes of a small metafile with one filled rectangle into a handle; each call makes
    // a new handle that the caller owns.
    static HENHMETAFILE testMetafile() {
        const auto emf =
            kfm::test::EmfBuilder(8, 6).solidBrush(0x0000FF).rectangle(1, 1, 5, 4).finish();
        return SetEnhMetaFileBits(static_cast<UINT>(emf.size()), emf.data());
    }

    // The frame takes ownership of the metafile through reset; the other fields get non-zero
    // values so the round-trip check can see sourceRight and matrix[2] arrive.
    static void giveVector(CObjFrame& f) {
        f.hasVector = 1;
        f.vector->metafile.reset(testMetafile());
        f.vector->sourceRight = 800;
        f.vector->sourceBottom = 600;
        f.vector->width = 8;
        f.vector->height = 6;
        f.vector->antialias = 1;
        f.vector->matrix[2] = -0.25;
    }

    // Attaches an 8-bit image of the frame's size, whose first byte is 200, as the frame's
    // extended transparency image; a failed ASSERT_TRUE here ends only this helper, not the
    // calling test.
    static void giveTransparencyImage(CObjFrame& f) {
        const KpxHandle ex = KPXCreateImage(f.width, f.height, 8);
        KPXGetBits(ex)[0] = 200;
        ASSERT_TRUE(KPXSetImageTransparentEx(static_cast<KpxHandle>(f.GetImage()), ex));
    }

    // One selected frame of each kind: plain pictures of 1, 4, 8 and 24 bits, text, control,
    // vector, np-image, soft alpha and an alpha mask.
    void addEveryKindOfFrame() {
        for (const int depth : {1, 4, 8, 24}) {
            // Left equals depth, so the four 5 by 3 frames sit at 1, 4, 8 and 24 across, all 2
            // down, with delays 10, 40, 80 and 240.
            CObjFrame& f = addPatternFrame(depth, 2, 5, 3, depth);
            f.name = "depth " + std::to_string(depth);
            f.comment = "comment";
            f.delay = depth * 10;
            f.disposal = 2;
        }
        CObjFrame& text = addPatternFrame(1, 1, 6, 4, 8);
        giveText(text, "Hello");
        // Its low byte, 3, is the same index that is passed to SetImageTransparent below.
        text.transparency = 0x01000003;
        // A rendered text frame shows its background through the index of its transparency word.
        SetImageTransparent(static_cast<short>(text.GetImage()), 3);
        CObjFrame& control = addPatternFrame(2, 2, 6, 4, 8);
        control.hasControl = 1;
        control.control->type = 5;
        control.control->values[3] = -7;
        control.control->text = "Button";
        control.control->caption = "Caption";
        CObjFrame& vector = addPatternFrame(3, 3, 8, 6, 24);
        giveVector(vector);
        CObjFrame& np = addPatternFrame(4, 4, 2, 2, 24);
        np.hasNPImage = 1;
        // A 2 by 2 picture at 24 bits is 4 pixels of 3 bytes, so 12 bytes, each set to 9.
        np.npImage->pixels24.assign(12, 9);
        CObjFrame& soft = addPatternFrame(5, 5, 4, 4, 8);
        giveTransparencyImage(soft);
        soft.softAlpha = 1;
        CObjFrame& masked = addPatternFrame(6, 6, 4, 4, 24);
        // The mask travels only with a non-zero alpha value, as the object-size test shows with a
        // value of 0.
        masked.alphaValue = 128;
        const KpxHandle mask = KPXCreateImage(4, 4, 8);
        KPXGetBits(mask)[5] = 77;
        masked.SetMaskImage(static_cast<std::uint16_t>(mask));
        // Selects exactly the frames that have an image, which leaves out the placeholder entry,
        // since it has none.
        for (CObjFrame& f : animation().frames)
            f.selected = f.GetImage() ? 1 : 0;
    }

    // Two zero handles count as the same, and a zero handle against a non-zero one as different;
    // otherwise the pixel comparison must return 1.
    static bool sameImage(std::uint16_t a, std::uint16_t b) {
        if (!a || !b)
            return a == b;
        return KPXCompareImages(static_cast<KpxHandle>(a), static_cast<KpxHandle>(b)) == 1;
    }

    // Same rule for zero handles; otherwise the two metafiles must hold identical bytes.
    static bool sameMetafile(HENHMETAFILE a, HENHMETAFILE b) {
        if (!a || !b)
            return a == b;
        return a->bytes() == b->bytes();
    }

    // The frames came back with the selected frames' pictures, places, texts and sources; no
    // NP-image source travels.
    void expectSameAsSelected(const FrameList& read) {
        // Rebuilds the selection the way the writer takes it, selected frames with an image in
        // animation order, which is the order the read list must follow.
        std::vector<const CObjFrame*> selected;
        for (const CObjFrame& f : animation().frames)
            if (f.selected && f.GetImage())
                selected.push_back(&f);
        ASSERT_EQ(read.size(), selected.size());
        auto back = read.begin();
        for (const CObjFrame* f : selected) {
            // The index is computed before back moves on, so the trace names the frame being
            // compared.
            SCOPED_TRACE("frame " + std::to_string(std::distance(read.begin(), back)));
            const CObjFrame& b = *back++;
            EXPECT_TRUE(sameImage(f->GetImage(), b.GetImage()));
            EXPECT_EQ(b.width, f->width);
            EXPECT_EQ(b.height, f->height);
            EXPECT_EQ(b.left, f->left);
            EXPECT_EQ(b.top, f->top);
            EXPECT_EQ(b.delay, f->delay);
            EXPECT_EQ(b.disposal, f->disposal);
            EXPECT_EQ(b.transparency, f->transparency);
            EXPECT_EQ(b.name, f->name);
            EXPECT_EQ(b.comment, f->comment);
            EXPECT_EQ(b.softAlpha, f->softAlpha);
            EXPECT_EQ(b.hasText, f->hasText);
            if (f->hasText) {
                EXPECT_TRUE(kfm::records::recordsEqual(b.text, f->text));
            }
            EXPECT_EQ(b.hasControl, f->hasControl);
            if (f->hasControl) {
                EXPECT_TRUE(kfm::records::recordsEqual(b.control, f->control));
            }
            EXPECT_EQ(b.hasVector, f->hasVector);
            if (f->hasVector) {
                EXPECT_TRUE(sameMetafile(b.vector->metafile.get(), f->vector->metafile.get()));
                // The read frame must own a separate metafile handle whose bytes match the
                // source's.
                EXPECT_NE(b.vector->metafile.get(), f->vector->metafile.get());
                EXPECT_EQ(b.vector->sourceRight, f->vector->sourceRight);
                EXPECT_EQ(b.vector->matrix[2], f->vector->matrix[2]);
            }
            // Every read frame has hasNPImage 0, whatever its source had.
            EXPECT_EQ(b.hasNPImage, 0);
            EXPECT_EQ(b.alphaValue, f->alphaValue);
            EXPECT_TRUE(sameImage(f->GetMaskImage(), b.GetMaskImage()));
            // The extended transparency images, or zero where a frame has none, must match as
            // well.
            const auto exA = KPXGetImageTransparentImageEx(static_cast<KpxHandle>(f->GetImage()));
            const auto exB = KPXGetImageTransparentImageEx(static_cast<KpxHandle>(b.GetImage()));
            EXPECT_TRUE(
                sameImage(static_cast<std::uint16_t>(exA), static_cast<std::uint16_t>(exB)));
        }
    }
};
