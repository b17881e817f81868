// Handle allocation, the permission word, reference counting and the release of linked images.

#include "ImageTable.h"
#include "ImageCreation.h"
#include "PixelHelpers.h"
#include "TestSupport.h"

#include "debug/DebugOutput.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Deletes the images it holds at the end of a test, so tests leave the table as they found it.
class Images {
public:
    ~Images() {
        for (auto it = handles_.rbegin(); it != handles_.rend(); ++it)
            while (KpxFindImage(*it))
                KPXDeleteImage(*it);
    }
    KpxHandle add(KpxHandle h) {
        handles_.push_back(h);
        return h;
    }
    KpxHandle create(int w = 2, int h = 2, int depth = 8) {
        return add(KPXCreateImage(w, h, depth));
    }

private:
    std::vector<KpxHandle> handles_;
};

bool alive(KpxHandle h) {
    return KpxFindImage(h) != nullptr;
}

class ImageTableTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(KpxLiveImageCount(), 0) << "an earlier test leaked images"; }
    void TearDown() override { EXPECT_EQ(KpxLiveImageCount(), 0); }
};

TEST_F(ImageTableTest, ReusesTheLowestFreeHandle) {
    const KpxHandle a = KPXCreateImage(2, 2, 8);
    const KpxHandle b = KPXCreateImage(2, 2, 8);
    const KpxHandle c = KPXCreateImage(2, 2, 8);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    KPXDeleteImage(b);
    EXPECT_FALSE(alive(2));
    const KpxHandle d = KPXCreateImage(2, 2, 8);
    EXPECT_EQ(d, 2);
    // Freeing two gaps: the lower one comes back first.
    KPXDeleteImage(c);
    KPXDeleteImage(a);
    EXPECT_EQ(KPXCreateImage(1, 1, 1), 1);
    EXPECT_EQ(KPXCreateImage(1, 1, 1), 3);
    EXPECT_EQ(KPXCreateImage(1, 1, 1), 4);
    for (KpxHandle h : {1, 2, 3, 4})
        KPXDeleteImage(h);
}

// Handles past 16,383 are given out and found like the lower ones.
TEST_F(ImageTableTest, HandlesPastTheFirstSixteenThousandAreFoundLikeTheOthers) {
    constexpr int kFirstHandles = 16383;
    std::vector<KpxHandle> handles;
    handles.reserve(kFirstHandles);
    for (int i = 1; i <= kFirstHandles; ++i) {
        const KpxHandle h = KPXCreateImageFast(1, 1, 1, 0);
        ASSERT_EQ(h, i);
        handles.push_back(h);
    }
    const KpxHandle beyond = KPXCreateImage(3, 2, 24);
    EXPECT_EQ(beyond, 16384);
    const KpxHandle next = KPXCreateImage(1, 1, 8);
    EXPECT_EQ(next, 16385);
    EXPECT_EQ(KPXWidth(beyond), 3);
    EXPECT_EQ(KPXHeight(beyond), 2);
    ASSERT_NE(KpxFindImage(beyond), nullptr);
    EXPECT_EQ(KpxFindImage(beyond)->id, 16384);

    // A gap past them is found again; a lower free handle is preferred.
    KPXDeleteImage(beyond);
    EXPECT_FALSE(alive(16384));
    EXPECT_EQ(KPXCreateImage(1, 1, 8), 16384);
    KPXDeleteImage(handles[99]);
    EXPECT_EQ(KPXCreateImage(1, 1, 8), 100);

    KPXDeleteImage(16384);
    KPXDeleteImage(next);
    for (KpxHandle h : handles)
        KPXDeleteImage(h);
}

// Every handle up to the highest is given out lowest first and found again, in a bounded number
// of steps of the table however many images live: also a high handle made while a low one is
// taken and given back beside each new image, as a temporary image is.
TEST_F(ImageTableTest, EveryHandleIsGivenOutAndFoundInBoundedSteps) {
    constexpr int kBesideTemporaries = 1000;
    const unsigned long long stepsBefore = KpxImageTableStepCountForTest();
    long long operations = 0;
    std::vector<KpxHandle> handles;
    for (int i = 1; i <= kKpxHighestHandle - kBesideTemporaries; ++i, ++operations) {
        handles.push_back(KPXCreateImageFast(1, 1, 1, 0));
        ASSERT_EQ(handles.back(), i);
    }
    KPXDeleteImage(handles.front());
    for (int i = 0; i < kBesideTemporaries; ++i, operations += 3) {
        const KpxHandle temporary = KPXCreateImageFast(1, 1, 1, 0);
        ASSERT_EQ(temporary, 1);
        handles.push_back(KPXCreateImageFast(1, 1, 1, 0));
        ASSERT_EQ(handles.back(), kKpxHighestHandle - kBesideTemporaries + 1 + i);
        KPXDeleteImage(temporary);
    }
    handles.front() = KPXCreateImageFast(1, 1, 1, 0);
    ASSERT_EQ(handles.front(), 1);
    EXPECT_EQ(KPXCreateImageFast(1, 1, 1, 0), 0) << "every handle is taken";
    for (const KpxHandle h : handles) {
        ASSERT_EQ(KPXWidth(h), 1) << h;
        ASSERT_EQ(KpxFindImage(h)->id, h);
        operations += 2;
    }
    // Gaps come back lowest first, up to the highest handle.
    for (const KpxHandle h : {30000, 20000, kKpxHighestHandle, 16384})
        KPXDeleteImage(h);
    for (const KpxHandle h : {16384, 20000, 30000, kKpxHighestHandle, 0})
        EXPECT_EQ(KPXCreateImageFast(1, 1, 1, 0), h);
    const unsigned long long steps = KpxImageTableStepCountForTest() - stepsBefore;
    EXPECT_LE(steps, 4ull * static_cast<unsigned long long>(operations));
    for (const KpxHandle h : handles)
        KPXDeleteImage(h);
}

namespace {

// A GIF of the given number of 1 x 1 frames in a table of four colours, frame k showing colour
// k % 4.
std::vector<std::uint8_t> singlePixelFramesGif(int frames) {
    std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x81, 0, 0};
    for (const COLORREF c : {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)})
        gif.insert(gif.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
    for (int k = 0; k < frames; ++k) {
        const auto index = static_cast<std::uint8_t>(k % 4);
        gif.insert(gif.end(), {0x21, 0xF9, 4, 0, 0, 0, 0, 0});
        gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0});
        // Minimum code size 2 and 3-bit codes: clear (4), the index, end (5).
        gif.insert(gif.end(), {2, 2, static_cast<std::uint8_t>(0x44 | (index << 3)), 0x01, 0});
    }
    gif.push_back(0x3B);
    return gif;
}

} // namespace

// A file of 32,000 tiny frames loads and composes with every handle found in a bounded number
// of steps of the table, the frames past handle 16,383 as well as the others.
TEST_F(ImageTableTest, ThirtyTwoThousandFramesLoadAndComposeInBoundedSteps) {
    constexpr int kFrames = 32000;
    const kfm::test::TempDir dir;
    const std::string path = dir.file("frames.gif");
    ASSERT_TRUE(kfm::test::writeFileBytes(path, singlePixelFramesGif(kFrames)));
    const unsigned long long stepsBefore = KpxImageTableStepCountForTest();
    const KpxHandle chain = KPXLoadImageFramesOffset(path.c_str(), 0, nullptr, nullptr);
    ASSERT_GT(chain, 0);
    EXPECT_EQ(KPXGetImageFramesNum(chain), kFrames);
    const KpxHandle canvas = KPXCreateImage(1, 1, 24);
    const COLORREF shown[] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    for (const int last : {kFrames - 1, kFrames - 2}) {
        KPXRenderFrames(chain, canvas, 0, 0, 0, last, RGB(255, 255, 255), 0, 1);
        EXPECT_EQ(kfm::test::getColor(canvas, 0, 0), shown[last % 4]) << "frame " << last;
    }
    const unsigned long long steps = KpxImageTableStepCountForTest() - stepsBefore;
    EXPECT_LE(steps, 4ull * kFrames);
    KPXDeleteImage(canvas);
    KPXDeleteImage(chain);
}

namespace {

// Runs the work on a thread of its own with a stack of the given size, and waits for it.
void runOnStackOf(std::size_t bytes, std::function<void()> work) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    const auto body = [](void* w) -> void* {
        (*static_cast<std::function<void()>*>(w))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, body, &work), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

} // namespace

// Deleting a chain frees its frames one after another, in a stack that does not grow with the
// chain: a thread of a small stack deletes 32,000 frames.
TEST_F(ImageTableTest, DeletingALongChainOnASmallStackFreesEveryFrame) {
    const kfm::test::TempDir dir;
    const std::string path = dir.file("frames.gif");
    ASSERT_TRUE(kfm::test::writeFileBytes(path, singlePixelFramesGif(32000)));
    const KpxHandle chain = KPXLoadImageFramesOffset(path.c_str(), 0, nullptr, nullptr);
    ASSERT_GT(chain, 0);
    ASSERT_EQ(KPXGetImageFramesNum(chain), 32000);
    runOnStackOf(256 * 1024, [chain] { KPXDeleteImage(chain); });
    EXPECT_EQ(KpxLiveImageCount(), 0);
}

TEST_F(ImageTableTest, NewRecordsStartWithTheirDefaults) {
    Images images;
    const KpxHandle h = images.create(5, 4, 8);
    kpx::ImageLock r(h, kKpxRead);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->referenceCount, 1);
    EXPECT_EQ(r->loopCount, -1);
    EXPECT_EQ(r->transparencyCount, 0);
    EXPECT_EQ(r->nextFrame, 0);
    EXPECT_EQ(r->firstFrame, 0);
    EXPECT_EQ(r->maskImage, 0);
    EXPECT_EQ(r->derivedImage, 0);
    EXPECT_EQ(r->permission, kKpxRead);
}

TEST_F(ImageTableTest, UnknownHandlesAreRefused) {
    EXPECT_EQ(KpxLockImage(0, kKpxRead), nullptr);
    EXPECT_EQ(KpxLockImage(77, kKpxRead), nullptr);
    EXPECT_EQ(KpxLockImage(-5, kKpxRead), nullptr);
    EXPECT_EQ(KpxReleaseImage(77, 1), 0);
    EXPECT_EQ(KPXWidth(77), 0);
    EXPECT_EQ(KPXGetBits(77), nullptr);
    EXPECT_EQ(KPXDeleteImage(0), 0);
}

TEST_F(ImageTableTest, TwoReadersShareTheWord) {
    Images images;
    const KpxHandle h = images.create();
    KpxImageRecord* first = KpxLockImage(h, kKpxRead);
    ASSERT_NE(first, nullptr);
    std::atomic<bool> got{false};
    std::thread reader([&] {
        KpxImageRecord* second = KpxLockImage(h, kKpxRead);
        got = second == first;
    });
    reader.join();
    EXPECT_TRUE(got);
    EXPECT_EQ(KpxGetImagePermission(h, 0), kKpxRead);
    KpxUnlockImage(first, 0);
    EXPECT_EQ(KpxGetImagePermission(h, 0), kKpxRead); // the second reader is still in
    KpxUnlockImage(first, 0);
    EXPECT_EQ(KpxGetImagePermission(h, 0), kKpxFree);
}

TEST_F(ImageTableTest, WriterWaitsForAStuckReaderThenTakesTheImage) {
    Images images;
    const KpxHandle h = images.create();
    ASSERT_NE(KpxLockImage(h, kKpxRead), nullptr); // never unlocked: a stuck holder
    KpxImageRecord* taken = nullptr;
    Clock::duration waited{};
    std::thread writer([&] {
        const auto start = Clock::now();
        taken = KpxLockImage(h, kKpxWrite);
        waited = Clock::now() - start;
    });
    writer.join();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(KpxGetImagePermission(h, 0), kKpxWrite);
    EXPECT_GE(waited, std::chrono::seconds(2)); // about 3 s; only check that it did wait
    KpxUnlockImage(taken, 0);
}

TEST_F(ImageTableTest, WriterTakesTheImageOnceTheReaderLetsGo) {
    Images images;
    const KpxHandle h = images.create();
    KpxImageRecord* held = KpxLockImage(h, kKpxRead);
    ASSERT_NE(held, nullptr);
    std::atomic<bool> done{false};
    KpxImageRecord* taken = nullptr;
    std::thread writer([&] {
        taken = KpxLockImage(h, kKpxWrite);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done); // still waiting while the reader holds the word
    KpxUnlockImage(held, 0);
    writer.join();
    ASSERT_EQ(taken, held);
    EXPECT_EQ(KpxGetImagePermission(h, 1), kKpxWrite);
    EXPECT_EQ(KpxGetImagePermission(h, 0), kKpxFree);
}

// The plain accessors read beside readers without taking the word, and wait for a writer.
TEST_F(ImageTableTest, AccessorsReadBesideReadersAndWaitForAWriter) {
    Images images;
    const KpxHandle h = images.create(5, 3, 8);
    KpxImageRecord* reader = KpxLockImage(h, kKpxRead);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(KPXWidth(h), 5);
    EXPECT_EQ(KPXGetScanBytes(h), 8);
    KpxUnlockImage(reader, 0);
    EXPECT_EQ(KpxGetImagePermission(h, 0), kKpxFree); // the accessors left no holder behind

    KpxImageRecord* writer = KpxLockImage(h, kKpxWrite);
    std::atomic<bool> done{false};
    short height = 0;
    std::thread accessor([&] {
        height = KPXHeight(h);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done); // still waiting while the writer holds the word
    KpxUnlockImage(writer, 0);
    accessor.join();
    EXPECT_EQ(height, 3);
    EXPECT_EQ(KpxGetImagePermission(h, 0), kKpxFree);
}

// The accessors that hand out the pixels or the header let the caller change them: the stored
// checksum goes; the others keep it.
TEST_F(ImageTableTest, AccessorsThatHandOutWritableMemoryClearTheChecksum) {
    Images images;
    const KpxHandle h = images.create(2, 2, 8);
    KpxImageRecord* record = KpxFindImage(h);
    const auto storedAfter = [&](auto accessor) {
        record->checksum = 7;
        accessor();
        return record->checksum.load();
    };
    EXPECT_EQ(storedAfter([&] { KPXWidth(h); }), 7u);
    EXPECT_EQ(storedAfter([&] { KPXGetScanBytes(h); }), 7u);
    EXPECT_EQ(storedAfter([&] { KPXGetBits(h); }), 0u);
    EXPECT_EQ(storedAfter([&] { KPXGetBitmapInfoHeader(h); }), 0u);
    KpxPixelLayout layout;
    EXPECT_EQ(storedAfter([&] { KPXGetPixelLayout(h, &layout, 0); }), 7u);
    EXPECT_EQ(storedAfter([&] { KPXGetPixelLayout(h, &layout, 1); }), 0u);
}

// The layout read at once is what the accessors give one by one, at every depth.
TEST_F(ImageTableTest, PixelLayoutIsWhatTheAccessorsGive) {
    Images images;
    for (const auto& [width, height, depth] :
         {std::tuple{1, 1, 1}, {9, 2, 4}, {5, 3, 8}, {7, 4, 24}, {3, 5, 32}}) {
        const KpxHandle h = images.create(width, height, depth);
        KpxPixelLayout layout;
        ASSERT_EQ(KPXGetPixelLayout(h, &layout, 0), 1) << depth;
        EXPECT_EQ(layout.width, KPXWidth(h)) << depth;
        EXPECT_EQ(layout.height, KPXHeight(h)) << depth;
        EXPECT_EQ(layout.bitCount, KPXbpp(h)) << depth;
        EXPECT_EQ(layout.scanBytes, KPXGetScanBytes(h)) << depth;
        EXPECT_EQ(layout.bits, KPXGetBits(h)) << depth;
        EXPECT_EQ(layout.width, width) << depth;
    }
}

// A handle made without a picture yet answers every accessor with nothing, not a crash.
TEST_F(ImageTableTest, AccessorsOfAHandleWithoutAPictureGiveNothing) {
    const KpxHandle h = KpxNewImageHandle();
    ASSERT_NE(h, 0);
    EXPECT_EQ(KPXWidth(h), 0);
    EXPECT_EQ(KPXHeight(h), 0);
    EXPECT_EQ(KPXbpp(h), 0);
    EXPECT_EQ(KPXGetScanBytes(h), 0);
    EXPECT_EQ(KPXSizeImage(h), 0u);
    EXPECT_EQ(KPXGetBits(h), nullptr);
    EXPECT_EQ(KPXGetBitmapInfoHeader(h), nullptr);
    EXPECT_EQ(KPXGetBitmap(h), nullptr);
    // Nor do the calls that read its colours or depth.
    RGBQUAD colours[4] = {};
    EXPECT_EQ(KPXGetColorTable(h, colours, 4), 0);
    KpxIndexHistogramEntry histogram[256] = {};
    EXPECT_EQ(KPXGenerateHistogramIndexImage(h, histogram, nullptr), 0);
    int found = 0;
    EXPECT_EQ(KPXColorConvert24to8(h, 0, 0, 0, &found), 0);
    EXPECT_EQ(KPXCreateImage8from24(h), 0);
    EXPECT_EQ(KPXCreateImage16from24(h), 0);
    EXPECT_EQ(KPXIsImageBlank(h, 0), 0);
    KpxPixelLayout layout;
    layout.width = 9;
    EXPECT_EQ(KPXGetPixelLayout(h, &layout, 1), 1);
    EXPECT_EQ(layout.width, 0);
    EXPECT_EQ(layout.bits, nullptr);
    KpxReleaseImage(h, 1);
    // An unknown handle gives an empty layout and says so; no layout to fill is refused.
    layout.width = 9;
    EXPECT_EQ(KPXGetPixelLayout(h, &layout, 1), 0);
    EXPECT_EQ(layout.width, 0);
    EXPECT_EQ(KPXGetPixelLayout(h, nullptr, 1), 0);
}

TEST_F(ImageTableTest, SettingAHeldWordIsReported) {
    Images images;
    const KpxHandle h = images.create();
    KpxImageRecord* r = KpxLockImage(h, kKpxRead);
    kfm::debug::DebugCapture capture;
    KpxUnlockImage(r, kKpxWrite);
    EXPECT_NE(capture.text().find("KPX32: PERMISSION!!! ->>> IOSetPermission, old no NULL\n"),
              std::string::npos);
    EXPECT_EQ(KpxGetImagePermission(h, 0), kKpxWrite); // set all the same
    KpxUnlockImage(r, 0);
}

TEST_F(ImageTableTest, ReleasingALockedImageLeavesItIntact) {
    Images images;
    const KpxHandle h = images.create(7, 3, 24);
    KpxImageRecord* r = KpxLockImage(h, kKpxWrite);
    {
        kfm::debug::DebugCapture capture;
        EXPECT_EQ(KpxReleaseImage(h, 1), 0);
        EXPECT_EQ(capture.text(), "KPX32: PERMISSION!!! ->>> IODelete\n");
    }
    EXPECT_EQ(KpxFindImage(h), r);
    EXPECT_EQ(r->referenceCount, 1);
    EXPECT_NE(r->bits, nullptr);
    KpxUnlockImage(r, 0);
    EXPECT_EQ(KPXWidth(h), 7);
    EXPECT_EQ(KPXbpp(h), 24);
}

TEST_F(ImageTableTest, ReferenceKeepsTheImageAlive) {
    const KpxHandle h = KPXCreateImage(4, 4, 8);
    EXPECT_EQ(KPXCreateImageFrom(h, 1), h);
    EXPECT_EQ(KPXDeleteImage(h), 1);
    ASSERT_TRUE(alive(h));
    EXPECT_EQ(KPXWidth(h), 4);
    EXPECT_EQ(KpxFindImage(h)->referenceCount, 1);
    KPXDeleteImage(h);
    EXPECT_FALSE(alive(h));
}

// Builds a chain of three frames, each with a mask, the first also with an explicit
// transparency image and a derived (rotated) image, linked by hand.
struct ChainFixture {
    KpxHandle frames[3]{};
    KpxHandle masks[3]{};
    KpxHandle explicitImage = 0;
    KpxHandle derived = 0;
    KpxHandle derivedMask = 0;
    KpxHandle savedBackground = 0;

    ChainFixture() {
        for (int i = 0; i < 3; ++i) {
            frames[i] = KPXCreateImage(4, 4, 8);
            masks[i] = KPXCreateImage(4, 4, 1);
        }
        explicitImage = KPXCreateImage(4, 4, 8);
        derived = KPXCreateImage(4, 4, 8);
        derivedMask = KPXCreateImage(4, 4, 1);
        savedBackground = KPXCreateImage(4, 4, 24);
        for (int i = 0; i < 3; ++i) {
            kpx::ImageLock r(frames[i], kKpxWrite);
            r->firstFrame = frames[0];
            r->nextFrame = i < 2 ? frames[i + 1] : 0;
            r->maskImage = masks[i];
        }
        kpx::ImageLock first(frames[0], kKpxWrite);
        first->explicitTransparency = explicitImage;
        first->derivedImage = derived;
        first->savedBackground = savedBackground;
        kpx::ImageLock d(derived, kKpxWrite);
        d->maskImage = derivedMask;
    }
    std::vector<KpxHandle> all() const {
        return {frames[0], frames[1],     frames[2], masks[0],    masks[1],
                masks[2],  explicitImage, derived,   derivedMask, savedBackground};
    }
};

TEST_F(ImageTableTest, DeletingTheFirstFrameFreesTheWholeChain) {
    ChainFixture chain;
    EXPECT_EQ(KpxLiveImageCount(), 10);
    EXPECT_EQ(KPXDeleteImage(chain.frames[0]), 1);
    for (KpxHandle h : chain.all())
        EXPECT_FALSE(alive(h)) << "handle " << h;
    EXPECT_EQ(KpxLiveImageCount(), 0);
}

TEST_F(ImageTableTest, DroppingAnExtraReferenceKeepsTheChainWhole) {
    ChainFixture chain;
    // A new reference of the first frame also references its explicit transparency image.
    EXPECT_EQ(KPXCreateImageFrom(chain.frames[0], 1), chain.frames[0]);
    EXPECT_EQ(KpxFindImage(chain.explicitImage)->referenceCount, 2);
    EXPECT_EQ(KpxReleaseImage(chain.frames[0], 1), 1);
    // The image is still alive, so every image linked to it stays as it was.
    for (KpxHandle h : chain.all())
        EXPECT_TRUE(alive(h)) << "handle " << h;
    EXPECT_EQ(KpxFindImage(chain.explicitImage)->referenceCount, 1);
    {
        kpx::ImageLock first(chain.frames[0], kKpxRead);
        EXPECT_EQ(first->nextFrame, chain.frames[1]);
        EXPECT_EQ(first->maskImage, chain.masks[0]);
        EXPECT_EQ(first->explicitTransparency, chain.explicitImage);
        EXPECT_EQ(first->derivedImage, chain.derived);
        kpx::ImageLock second(chain.frames[1], kKpxRead);
        EXPECT_EQ(second->nextFrame, chain.frames[2]);
    }
    KPXDeleteImage(chain.frames[0]);
    for (KpxHandle h : chain.all())
        EXPECT_FALSE(alive(h)) << "handle " << h;
}

TEST_F(ImageTableTest, ALinkedImageWithItsOwnReferenceOutlivesTheChain) {
    ChainFixture chain;
    KPXCreateImageFrom(chain.frames[1], 1);
    KPXDeleteImage(chain.frames[0]);
    EXPECT_FALSE(alive(chain.frames[0]));
    EXPECT_FALSE(alive(chain.explicitImage));
    ASSERT_TRUE(alive(chain.frames[1]));
    EXPECT_EQ(KpxFindImage(chain.frames[1])->referenceCount, 1);
    EXPECT_TRUE(alive(chain.frames[2]));
    KPXDeleteImage(chain.frames[1]);
    for (KpxHandle h : chain.all())
        EXPECT_FALSE(alive(h)) << "handle " << h;
}

TEST_F(ImageTableTest, ChecksumWeightsEachRowsWordSumByTheRowNumber) {
    Images images;
    // 2 x 2 at 24 bits: rows of 8 bytes, two words each.
    const KpxHandle h = images.create(2, 2, 24);
    std::uint8_t* bits = KPXGetBits(h);
    const std::uint8_t row1[8] = {1, 0, 0, 0, 2, 0, 0, 0};
    std::memcpy(bits + 8, row1, 8);
    kpx::ImageLock r(h, kKpxRead);
    KpxImageChecksum(r.get());
    // Row 1: (1 ^ 1) + (2 ^ 0) = 2, weighted by its row number 1.
    EXPECT_EQ(r->checksum, 2u);
}

// Locks and deletes across threads. The fixture checks that no image outlives a test.
using ImageTableThreadTest = ImageTableTest;

// A writer fills every byte with one value while two readers, whose reads overlap, check that
// the bytes they read never change under them.
TEST_F(ImageTableThreadTest, AWriterNeverGetsInWhileAReaderIsStillReading) {
    using std::chrono::milliseconds;
    Images images;
    const KpxHandle h = images.create(64, 16, 8);
    const std::size_t bytes = KPXSizeImage(h);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    const auto reader = [&] {
        while (!stop) {
            {
                kpx::ImageLock r(h, kKpxRead);
                ASSERT_TRUE(r);
                const std::vector<std::uint8_t> before(r->bits, r->bits + bytes);
                std::this_thread::sleep_for(milliseconds(1));
                if (std::memcmp(before.data(), r->bits, bytes) != 0)
                    ++torn;
                ++reads;
            }
            std::this_thread::sleep_for(milliseconds(1));
        }
    };
    std::thread a(reader);
    std::thread b(reader);
    for (int round = 1; round <= 40; ++round) {
        {
            kpx::ImageLock w(h, kKpxWrite);
            ASSERT_TRUE(w);
            std::memset(w->bits, round, bytes);
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    stop = true;
    a.join();
    b.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " reads";
}

TEST_F(ImageTableThreadTest, TheWordIsFreeOnlyWhenTheLastReaderLeaves) {
    Images images;
    const KpxHandle h = images.create();
    KpxImageRecord* first = KpxLockImage(h, kKpxRead);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(KpxLockImage(h, kKpxRead), first);
    KpxUnlockImage(first, 0);
    std::atomic<bool> written{false};
    std::thread writer([&] {
        kpx::ImageLock w(h, kKpxWrite);
        written = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(written) << "the writer got in beside a reader";
    KpxUnlockImage(first, 0);
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(KpxGetImagePermission(h, 0), kKpxFree);
}

// Deleting an image another thread holds: 1 is answered, and the image goes when the last
// holder lets go, with the images linked to it.
TEST_F(ImageTableThreadTest, DeletingAHeldImageFreesItWhenTheHolderLetsGo) {
    const struct {
        const char* name;
        int readers;
        std::int32_t mode;
    } cases[] = {
        {"one reader", 1, kKpxRead}, {"two readers", 2, kKpxRead}, {"a writer", 1, kKpxWrite}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const KpxHandle h = KPXCreateImage(8, 8, 8);
        const KpxHandle mask = KPXCreateImage(8, 8, 1);
        {
            kpx::ImageLock r(h, kKpxWrite);
            r->maskImage = mask;
        }
        std::vector<KpxImageRecord*> held;
        for (int i = 0; i < c.readers; ++i)
            held.push_back(KpxLockImage(h, c.mode));
        std::thread deleter([&] { EXPECT_EQ(KPXDeleteImage(h), 1); });
        deleter.join();
        for (KpxImageRecord* r : held) {
            EXPECT_TRUE(alive(h)) << "freed under a holder";
            EXPECT_EQ(r->width(), 8);
            KpxUnlockImage(r, 0);
        }
        EXPECT_FALSE(alive(h));
        EXPECT_FALSE(alive(mask));
    }
}

TEST_F(ImageTableThreadTest, DeletesWhileOtherThreadsReadLeakNothing) {
    std::vector<KpxHandle> handles;
    for (int i = 0; i < 20; ++i)
        handles.push_back(KPXCreateImage(16, 16, 24));
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!stop)
                for (KpxHandle h : handles)
                    KPXWidth(h);
        });
    for (KpxHandle h : handles) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(KPXDeleteImage(h), 1);
    }
    stop = true;
    for (std::thread& t : readers)
        t.join();
    for (KpxHandle h : handles)
        EXPECT_FALSE(alive(h)) << "handle " << h;
}

} // namespace
