// The AVI and FLIC import dialogs driven offscreen: the transport buttons, the slider and its
// range band, the count edit and the all-frames check on clips made by ffmpeg at test time and
// on the FLIC corpus; the preview's pictures against ffmpeg's decode and the corpus checksums;
// what an import with the chosen values takes; damaged files.

#include "ClipFiles.h"
#include "ClipImport.h"
#include "DlgAVIFilter.h"
#include "DlgFLICFilter.h"
#include "FlicCorpus.h"
#include "FlicPreview.h"
#include "HeapPeak.h"
#include "MessageShell.h"
#include "NumEdit.h"
#include "ResourceAccess.h"
#include "ShellServices.h"
#include "VideoPreview.h"
#include "ViewTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using kfm::dialogs::CDlgAVIFilter;
using kfm::dialogs::CDlgFLICFilter;
using kfm::dialogs::ClipChoiceValues;
using kfm::dialogs::ClipFilterDialog;
using kfm::dialogs::FlicPreview;
using kfm::dialogs::VideoPreview;
using kfm::test::ArtifactPath;
using kfm::test::ClipPicture;
using kfm::test::WaitFor;

// Each helper below reaches a control through the dialog's kit by its id, so the tests act on the
// dialogs through their own widgets. The AVI suite has ffmpeg make its clips once into a shared
// folder, along with three damaged copies of the motion JPEG clip. Each AVI test opens a dialog
// over a fresh VideoPreview and compares the preview's pictures, as bgr24 rows, with ffmpeg's own
// decode at kWidth x kHeight. The FLIC tests compare an MD5 of each frame's index plane with the
// corpus checksums. kClipFrames is the frame count of every made clip, at 25 frames a second.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kClipFrames = 30;

// Reads the text of the label the kit holds under id.
QString text(const ClipFilterDialog& dialog, int id) {
    return dialog.kit().controlAs<QLabel>(id)->text();
}

// A real left click, so the button's signals fire as they would for a user.
void click(const ClipFilterDialog& dialog, int id) {
    QTest::mouseClick(dialog.kit().controlAs<QAbstractButton>(id), Qt::LeftButton);
}

// Replaces the text of an edit as the user types it.
void type(const ClipFilterDialog& dialog, int id, const QString& value) {
    // Select all and Delete empty the edit first, so the old digits never join the typed ones;
    // each key then passes through the edit's own key handling.
    auto* edit = dialog.kit().controlAs<kfm::ui::CNumEdit>(id);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, value);
}

// The preview's picture as ffmpeg's bgr24 rows.
ClipPicture bgrRows(const QImage& picture) {
    // Format_BGR888 gives three bytes a pixel in blue, green, red order. Only width * 3 bytes of
    // each scan line are kept, which drops any padding Qt adds at a line's end; at 64 x 48 that is
    // 48 rows of 192 bytes.
    const QImage bgr = picture.convertToFormat(QImage::Format_BGR888);
    ClipPicture rows;
    for (int y = 0; y < bgr.height(); ++y)
        rows.insert(rows.end(), bgr.constScanLine(y), bgr.constScanLine(y) + bgr.width() * 3);
    return rows;
}

// The index plane of an 8-bit picture, top row first.
std::vector<std::uint8_t> indexPlane(KpxHandle image) {
    // The rows are stored bottom row first, so y counts down from the last stored row.
    std::vector<std::uint8_t> plane;
    const std::uint8_t* bits = KPXGetBits(image);
    for (int y = KPXHeight(image) - 1; y >= 0; --y) {
        // Each row starts at y times the scan width, and only the first width bytes are taken,
        // which skips the padding at the row's end.
        const std::uint8_t* row = bits + static_cast<std::size_t>(y) * KPXGetScanBytes(image);
        plane.insert(plane.end(), row, row + KPXWidth(image));
    }
    return plane;
}

// The clips are made once for the whole suite, and every test reads them from the same folder.
class AviDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        using kfm::test::patternSource;
        // Motion JPEG, raw bgr24, and MPEG-4 with two B-frames and a key frame every 12. The last
        // of these makes a backward seek go back to a key frame before it can show the frame.
        const std::vector<kfm::test::ClipRecipe> clips = {
            {"mjpeg.avi", patternSource(kClipFrames, 25), "-c:v mjpeg -q:v 4", "mjpeg", true},
            {"raw.avi", patternSource(kClipFrames, 25), "-c:v rawvideo -pix_fmt bgr24", "", true},
            {"bframes.avi", patternSource(kClipFrames, 25), "-c:v mpeg4 -bf 2 -g 12 -q:v 3",
             "mpeg4", true},
        };
        // cut keeps the first third of the bytes and header keeps at most 200 of them. Both are
        // copied before the loop rewrites bytes, so only scrambled.avi takes the rewrite. Because
        // && stops at the first false, a failed write skips the files after it and returns false.
        const auto damage = [](const std::filesystem::path& at) {
            auto bytes = kfm::test::readFileBytes(at / "mjpeg.avi");
            auto cut = bytes;
            cut.resize(cut.size() / 3);
            auto header = bytes;
            header.resize(std::min<std::size_t>(header.size(), 200));
            // Every seventh byte in the middle half is rewritten; the cast wraps the result to
            // 0..255. For example, a 30000-byte file has bytes 7500, 7507, and so on up to 22499
            // changed.
            for (std::size_t i = bytes.size() / 4; i < bytes.size() * 3 / 4; i += 7)
                bytes[i] = static_cast<std::uint8_t>(bytes[i] * 31 + 5);
            return kfm::test::writeFileBytes(at / "cut.avi", cut) &&
                   kfm::test::writeFileBytes(at / "header.avi", header) &&
                   kfm::test::writeFileBytes(at / "scrambled.avi", bytes);
        };
        // Takes the recipes, the names of the damaged files and the lambda that writes them. An
        // empty path marks failure, and SetUp checks for it.
        folder = kfm::test::sharedClipFolder(
            "filedialogs", clips, {{"cut.avi"}, {"header.avi"}, {"scrambled.avi"}}, damage);
    }
    void SetUp() override {
        // With no folder, every test stops here at once instead of failing on missing files.
        ASSERT_FALSE(folder.empty()) << "the ffmpeg tool is not installed or cannot make the clips";
    }
    static QString clip(const std::string& name) {
        return QString::fromStdString((folder / name).string());
    }
    static std::vector<ClipPicture> references(const std::string& name) {
        return kfm::test::bgrPictures(folder, name, kWidth, kHeight);
    }
    // A shown dialog over the clip.
    static std::unique_ptr<CDlgAVIFilter> openDialog(const std::string& name,
                                                     const ClipChoiceValues& values) {
        // The preview is opened before the dialog is built over it. A failed open is only an
        // expectation, so the dialog is still made and the test goes on.
        auto* preview = new VideoPreview;
        EXPECT_TRUE(preview->Open(clip(name))) << name;
        auto dialog =
            std::make_unique<CDlgAVIFilter>(nullptr, preview, clip(name), kMaxClipFrames, values);
        // Showing the dialog, making it active and processing events lays it out before any click
        // lands.
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        QApplication::processEvents();
        return dialog;
    }

    // inline static gives one folder for the suite, set once in SetUpTestSuite.
    static inline std::filesystem::path folder;
};

TEST_F(AviDialogTest, TransportButtonsShowTheFramesFfmpegDecodes) {
    for (const std::string name : {"mjpeg.avi", "raw.avi", "bframes.avi"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(std::filesystem::exists(folder / name)) << "ffmpeg lacks the encoder";
        const auto theirs = references(name);
        ASSERT_EQ(theirs.size(), static_cast<std::size_t>(kClipFrames));
        const auto d = openDialog(name, {});
        const auto* preview = static_cast<VideoPreview*>(d->Preview());
        // 30 frames at 25 a second last 1.2 s, and the length label shows only whole seconds.
        EXPECT_EQ(text(*d, CDlgAVIFilter::kClipFrames), "30");
        EXPECT_EQ(text(*d, CDlgAVIFilter::kClipLength), "00:01"); // 1.2 s
        EXPECT_EQ(d->Slider()->minimum(), 1);
        EXPECT_EQ(d->Slider()->maximum(), kClipFrames);

        // Positions count from 1, as the dialog shows them, while the preview's Position counts
        // from 0, hence the - 1 in the checks. Next at frame 30 and Previous at frame 1 must each
        // stay where they are.
        struct Step {
            int button;
            int position; // from 1
        } const steps[] = {
            {CDlgAVIFilter::kNext, 2},      {CDlgAVIFilter::kNext, 3},
            {CDlgAVIFilter::kToEnd, 30},    {CDlgAVIFilter::kNext, 30},
            {CDlgAVIFilter::kPrevious, 29}, {CDlgAVIFilter::kToStart, 1},
            {CDlgAVIFilter::kPrevious, 1},  {CDlgAVIFilter::kNext, 2},
        };
        for (const Step& step : steps) {
            click(*d, step.button);
            // Brings the position label and the slider up to the preview's position before the
            // checks read them.
            d->FollowPosition();
            EXPECT_EQ(preview->Position(), step.position - 1);
            EXPECT_EQ(text(*d, CDlgAVIFilter::kPosition), QString::number(step.position));
            EXPECT_EQ(d->Slider()->value(), step.position);
            EXPECT_EQ(bgrRows(preview->Picture()), theirs[step.position - 1])
                << "frame " << step.position;
        }
        // The slider seeks, backwards through key frames too.
        for (const int at : {17, 4, 25}) {
            d->Slider()->setValue(at);
            EXPECT_EQ(preview->Position(), at - 1);
            EXPECT_EQ(bgrRows(preview->Picture()), theirs[at - 1]) << "slider at " << at;
        }
    }
}

TEST_F(AviDialogTest, RangeButtonsCountEditAndAllFramesShapeTheBand) {
    const auto d = openDialog("mjpeg.avi", {});
    auto* preview = d->Preview();
    EXPECT_EQ(d->Range().Start(), 1);
    EXPECT_EQ(d->Range().End(), kClipFrames);
    // 200 is the frame limit that openDialog passes to the dialog.
    EXPECT_EQ(text(*d, CDlgAVIFilter::kLimitText), "At most 200 frames are imported.");

    d->Slider()->setValue(10);
    // The band takes the slider's current value: start 10, end 21. The count is 21 - 10 + 1 = 12,
    // and 12 frames of 40 ms is 0.48 s, shown as 00:00.
    click(*d, CDlgAVIFilter::kSetRangeStart);
    d->Slider()->setValue(21);
    click(*d, CDlgAVIFilter::kSetRangeEnd);
    EXPECT_EQ(d->Slider()->SelectionStart(), 10);
    EXPECT_EQ(d->Slider()->SelectionEnd(), 21);
    EXPECT_EQ(d->kit().controlAs<kfm::ui::CNumEdit>(CDlgAVIFilter::kStart)->text(), "10");
    EXPECT_EQ(d->kit().controlAs<kfm::ui::CNumEdit>(CDlgAVIFilter::kCount)->text(), "12");
    EXPECT_EQ(text(*d, CDlgAVIFilter::kRangeLength), "00:00"); // 12 frames of 40 ms

    // The count edit: end = start + count - 1.
    type(*d, CDlgAVIFilter::kCount, "5");
    EXPECT_EQ(d->Range().End(), 14);
    EXPECT_EQ(d->Slider()->SelectionEnd(), 14);
    // A start beyond the end carries the end along.
    type(*d, CDlgAVIFilter::kStart, "20");
    EXPECT_EQ(d->Range().Start(), 20);
    EXPECT_EQ(d->Range().End(), 20);
    EXPECT_FALSE(d->kit().control(CDlgAVIFilter::kPlayRange)->isEnabled()); // one frame
    // 20 + 25 - 1 would be 44, so the end stops at the clip's 30 frames, which makes a band of 11.
    type(*d, CDlgAVIFilter::kCount, "25");
    EXPECT_EQ(d->Range().End(), kClipFrames);
    EXPECT_EQ(text(*d, CDlgAVIFilter::kRangeLength), "00:00"); // 11 frames
    EXPECT_TRUE(d->kit().control(CDlgAVIFilter::kPlayRange)->isEnabled());

    // Playing the range stops at its end; playing the clip stops at the last frame.
    click(*d, CDlgAVIFilter::kPlayRange);
    EXPECT_EQ(preview->Position(), 19);
    ASSERT_TRUE(WaitFor([&] { return !preview->IsPlaying(); }));
    d->FollowPosition();
    EXPECT_EQ(preview->Position(), kClipFrames - 1);
    EXPECT_EQ(text(*d, CDlgAVIFilter::kPosition), "30");
    // Frame 30 starts at 29 x 40 ms = 1.16 s, which the label shows as 00:01.
    EXPECT_EQ(text(*d, CDlgAVIFilter::kPositionTime), "00:01");
    d->Slider()->setValue(3);
    click(*d, CDlgAVIFilter::kPlay);
    EXPECT_TRUE(preview->IsPlaying());
    click(*d, CDlgAVIFilter::kStop);
    EXPECT_FALSE(preview->IsPlaying());
    click(*d, CDlgAVIFilter::kToEnd);
    click(*d, CDlgAVIFilter::kPlay); // from the end the play starts again at the first frame
    ASSERT_TRUE(WaitFor([&] { return !preview->IsPlaying(); }));
    EXPECT_EQ(preview->Position(), kClipFrames - 1);

    // All frames disables the range controls.
    d->kit().controlAs<QCheckBox>(CDlgAVIFilter::kAllFrames)->click();
    for (const int id : {CDlgAVIFilter::kStart, CDlgAVIFilter::kCount, CDlgAVIFilter::kPlayRange,
                         CDlgAVIFilter::kSetRangeStart, CDlgAVIFilter::kSetRangeEnd})
        EXPECT_FALSE(d->kit().control(id)->isEnabled()) << id;
    EXPECT_TRUE(d->kit().control(CDlgAVIFilter::kDivisor)->isEnabled());
    EXPECT_EQ(d->GetFrameCount(), kClipFrames);
    // Saves a picture of the dialog as a test artifact.
    d->grab().save(ArtifactPath("avi-import-dialog.png"));
}

TEST_F(AviDialogTest, OkHandsBackTheChoiceAndTheImportTakesExactlyThoseFrames) {
    ClipChoiceValues values;
    values.start = 2;
    values.count = 6;
    values.divisor = 1;
    values.loop = true;
    // The given values show when the dialog opens: Loop is checked, and count 6 from start 2 ends
    // at 7.
    const auto d = openDialog("bframes.avi", values);
    EXPECT_TRUE(d->kit().controlAs<QAbstractButton>(CDlgAVIFilter::kLoop)->isChecked());
    EXPECT_EQ(d->Range().Start(), 2);
    EXPECT_EQ(d->Range().End(), 7); // start + count - 1
    // Start 4 with count 9 ends at 12. The divisor becomes 3, Sound is ticked on and Loop is
    // ticked off.
    type(*d, CDlgAVIFilter::kStart, "4");
    type(*d, CDlgAVIFilter::kCount, "9");
    type(*d, CDlgAVIFilter::kDivisor, "3");
    d->kit().controlAs<QCheckBox>(CDlgAVIFilter::kSound)->click();
    d->kit().controlAs<QAbstractButton>(CDlgAVIFilter::kLoop)->click();
    // OK accepts the dialog, and Values then holds what the controls show.
    click(*d, IDOK);
    ASSERT_EQ(d->result(), QDialog::Accepted);
    const ClipChoiceValues& chosen = d->Values();
    EXPECT_EQ(chosen.start, 4);
    EXPECT_EQ(chosen.count, 9);
    EXPECT_EQ(chosen.divisor, 3);
    EXPECT_TRUE(chosen.sound);
    EXPECT_FALSE(chosen.loop);
    EXPECT_FALSE(chosen.allFrames);

    // Frames 4 .. 12, every third: 4, 7 and 10 (from 1).
    FrameList list;
    // The import counts frames from 0, hence chosen.start - 1 = 3. With count 9 and divisor 3 it
    // takes frames 3, 6 and 9, and the call must return 1.
    ASSERT_EQ(ImportAviFrames(nullptr, list, clip("bframes.avi").toLocal8Bit().constData(),
                              chosen.start - 1, chosen.count, chosen.divisor, FALSE, nullptr,
                              nullptr),
              1);
    const auto theirs = references("bframes.avi");
    const std::vector<int> taken = {3, 6, 9};
    ASSERT_EQ(list.size(), taken.size());
    std::size_t i = 0;
    for (const CObjFrame& frame : list) {
        const auto image = static_cast<KpxHandle>(frame.GetImage());
        ClipPicture rows;
        const std::uint8_t* bits = KPXGetBits(image);
        // Each imported image holds 24-bit rows bottom row first. Reading kWidth * 3 bytes a row
        // from the last row up gives top-first rows that compare with ffmpeg's bgr24 pictures.
        for (int y = kHeight - 1; y >= 0; --y) {
            const std::uint8_t* row = bits + static_cast<std::size_t>(y) * KPXGetScanBytes(image);
            rows.insert(rows.end(), row, row + kWidth * 3);
        }
        EXPECT_EQ(rows, theirs[static_cast<std::size_t>(taken[i])]) << "frame " << taken[i];
        ++i;
    }
}

TEST_F(AviDialogTest, DamagedClipsOpenWithoutAPictureOrAreRefused) {
    for (const std::string name : {"cut.avi", "header.avi", "scrambled.avi"}) {
        SCOPED_TRACE(name);
        VideoPreview preview;
        // A clip that fails to open, or opens but is not playable, is skipped. A clip that is
        // playable must seek through every frame and come back to frame 0.
        if (!preview.Open(clip(name)) || !IsPlayableClip(preview))
            continue; // refused before any dialog opens
        // What opens can be stepped through to its end and back without a fault.
        for (int frame = 0; frame < preview.LengthFrames(); ++frame)
            preview.Seek(frame);
        preview.Seek(0);
        EXPECT_EQ(preview.Position(), 0);
    }
    VideoPreview missing;
    // Neither a missing file nor a FLIC file opens as an AVI clip.
    EXPECT_FALSE(missing.Open(clip("no-such-file.avi")));
    EXPECT_FALSE(IsPlayableClip(missing));
    VideoPreview notAvi;
    EXPECT_FALSE(
        notAvi.Open(QString::fromStdString(kfm::test::testDataPath("flic/a.fli").string())));
}

// A clip of a few hundred bytes that states frames of 16000 x 16000 (768 MB a picture) is
// refused with the open's message naming the size, before its decoder makes anything that large.
TEST_F(AviDialogTest, AClipStatingFramesLargerThanTheEditorHoldsIsRefusedWithItsSize) {
    // The shell collects message texts once it is installed as the shell services; it is removed
    // again at the end of the test.
    kfm::test::MessageShell shell;
    setShellServices(&shell);
    kfm::test::TempDir dir;
    // An empty compression and MJPG both cover the refusal.
    for (const std::string compression : {"", "MJPG"}) {
        SCOPED_TRACE(compression);
        const std::string path = dir.file("huge.avi");
        ASSERT_TRUE(kfm::test::writeHugeClip(path, compression));
        // Cleared for each pass, so only this open's message is counted.
        shell.texts.clear();
        std::int64_t peak = 0;
        {
            const kfm::test::HeapPeak heap;
            VideoPreview preview;
            EXPECT_FALSE(preview.Open(QString::fromStdString(path)));
            EXPECT_FALSE(IsPlayableClip(preview));
            EXPECT_TRUE(preview.Picture().isNull());
            peak = heap.bytes();
        }
        EXPECT_LT(peak, 4 << 20);
        // Exactly one message is shown, and it names both the file and the stated size.
        ASSERT_EQ(shell.texts.size(), 1u);
        EXPECT_NE(shell.texts[0].find(path), std::string::npos) << shell.texts[0];
        EXPECT_NE(shell.texts[0].find("16000 x 16000"), std::string::npos) << shell.texts[0];
    }
    setShellServices(nullptr);
}

// A clip written byte for byte, of 5 x 3 pixels (rows of 15 bytes and one of padding), shows its
// pictures as stored.
TEST_F(AviDialogTest, ASmallCraftedClipShowsItsPicturesAsStored) {
    kfm::test::MessageShell shell;
    setShellServices(&shell);
    // A 5 x 3 picture at three bytes a pixel is 45 bytes, in rows of 15. Each stored row gets one
    // zero byte, making 16, a multiple of four.
    std::vector<ClipPicture> pictures; // top row first
    std::vector<ClipPicture> stored;   // bottom row first, each padded to four bytes
    for (int n = 0; n < 2; ++n) {
        ClipPicture top;
        for (int i = 0; i < 5 * 3 * 3; ++i)
            top.push_back(static_cast<std::uint8_t>(i * 13 + n * 101));
        ClipPicture rows;
        // y runs from 2 down to 0, so the bottom row is written first, as the clip stores it.
        for (int y = 2; y >= 0; --y) {
            rows.insert(rows.end(), top.begin() + y * 15, top.begin() + (y + 1) * 15);
            rows.push_back(0);
        }
        pictures.push_back(top);
        stored.push_back(rows);
    }
    kfm::test::TempDir dir;
    const std::string path = dir.file("small.avi");
    ASSERT_TRUE(kfm::test::writeFileBytes(
        path, kfm::test::craftedAviBytes({.width = 5, .height = 3, .pictures = stored})));
    VideoPreview preview;
    ASSERT_TRUE(preview.Open(QString::fromStdString(path)));
    EXPECT_TRUE(IsPlayableClip(preview));
    EXPECT_EQ(preview.PictureSize(), QSize(5, 3));
    EXPECT_EQ(preview.LengthFrames(), 2);
    // Right after Open the preview shows frame 0, with no seek needed.
    EXPECT_EQ(bgrRows(preview.Picture()), pictures[0]);
    preview.Seek(1);
    EXPECT_EQ(bgrRows(preview.Picture()), pictures[1]);
    // A clip that opens well shows no message.
    EXPECT_TRUE(shell.texts.empty());
    setShellServices(nullptr);
}

// ---------------------------------------------------------------- FLIC

class FlicDialogTest : public ::testing::Test {
protected:
    static QString path(const std::string& relative) {
        return QString::fromStdString(kfm::test::testDataPath(relative).string());
    }
    // Hashes the index plane top row first. The result is compared with the checksums from
    // expectedFlicFrames.
    static std::string md5Of(const FlicPreview& preview) {
        return kfm::test::md5Hex(indexPlane(preview.Image()));
    }
};

TEST_F(FlicDialogTest, ThePreviewShowsEveryFrameAsTheCorpusChecksumsSay) {
    for (const char* name :
         {"a.fli", "hopper.fli", "hopper_palette_chunk_second.fli", "2422.flc"}) {
        SCOPED_TRACE(name);
        const auto expected = kfm::test::expectedFlicFrames(name);
        FlicPreview preview;
        ASSERT_TRUE(preview.Open(path(std::string("flic/") + name)));
        const int frames = preview.LengthFrames();
        ASSERT_GE(frames, 1);
        // The checksum list may hold more entries than the preview has frames, but never fewer.
        ASSERT_GE(expected.size(), static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            preview.Seek(i);
            EXPECT_EQ(md5Of(preview), expected[static_cast<std::size_t>(i)]) << "frame " << i;
        }
        // A file of one frame leaves nothing to go back to.
        if (frames == 1)
            continue;
        // Going back restarts the stream; going forward decodes on from where it is.
        const long long before = preview.FramesDecoded();
        preview.Seek(0);
        EXPECT_EQ(md5Of(preview), expected[0]);
        preview.Seek(frames / 2);
        EXPECT_EQ(md5Of(preview), expected[static_cast<std::size_t>(frames / 2)]);
        EXPECT_EQ(preview.FramesDecoded() - before, 1 + frames / 2);
    }
}

TEST_F(FlicDialogTest, TransportAndRangeDriveThePreview) {
    const QString file = path("flic/2422.flc");
    // The preview is made with new and handed to the dialog, as openDialog does for AVI.
    auto* preview = new FlicPreview;
    ASSERT_TRUE(preview->Open(file));
    const int frames = preview->LengthFrames();
    ASSERT_GE(frames, 6);
    const auto expected = kfm::test::expectedFlicFrames("2422.flc");
    ClipChoiceValues values;
    values.start = 2;
    values.count = 3;
    // Start 2 with count 3 gives the band 2 .. 4.
    CDlgFLICFilter d(nullptr, preview, file, kMaxClipFrames, values);
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(d.Range().Start(), 2);
    EXPECT_EQ(d.Range().End(), 4);
    EXPECT_EQ(d.Slider()->SelectionStart(), 2);
    EXPECT_EQ(d.Slider()->SelectionEnd(), 4);
    EXPECT_EQ(text(d, CDlgFLICFilter::kClipFrames), QString::number(frames));

    click(d, CDlgFLICFilter::kToEnd);
    EXPECT_EQ(text(d, CDlgFLICFilter::kPosition), QString::number(frames));
    click(d, CDlgFLICFilter::kPrevious);
    EXPECT_EQ(preview->Position(), frames - 2);
    EXPECT_EQ(md5Of(*preview), expected[static_cast<std::size_t>(frames - 2)]);
    d.Slider()->setValue(3); // go to frame 3
    EXPECT_EQ(md5Of(*preview), expected[2]);
    click(d, CDlgFLICFilter::kToStart);
    EXPECT_EQ(md5Of(*preview), expected[0]);
    // Previous at position 0 stays at 0.
    click(d, CDlgFLICFilter::kPrevious); // nothing before the first frame
    EXPECT_EQ(preview->Position(), 0);

    // Playing the range shows its first frame and stops at its last.
    click(d, CDlgFLICFilter::kPlayRange);
    EXPECT_EQ(preview->Position(), 1);
    ASSERT_TRUE(WaitFor([&] { return !preview->IsPlaying(); }));
    EXPECT_EQ(preview->Position(), 3);
    EXPECT_EQ(md5Of(*preview), expected[3]);
    // The label only follows the preview once FollowPosition is called.
    d.FollowPosition();
    EXPECT_EQ(text(d, CDlgFLICFilter::kPosition), "4");

    // The loop check makes the preview play on past the end.
    d.kit().controlAs<QCheckBox>(CDlgFLICFilter::kLoop)->click();
    EXPECT_TRUE(preview->Repeats());
    std::vector<int> shown;
    // Collects each frame the preview shows while it plays.
    QObject::connect(preview, &kfm::dialogs::ClipPreview::shown,
                     [&](int frame) { shown.push_back(frame); });
    click(d, CDlgFLICFilter::kPlay);
    // A wrap is the first place where a frame is followed by a smaller one; adjacent_find with
    // std::greater finds that pair.
    const auto wrapped = [&] {
        return std::adjacent_find(shown.begin(), shown.end(), std::greater<>()) != shown.end();
    };
    ASSERT_TRUE(WaitFor(wrapped));
    EXPECT_TRUE(preview->IsPlaying());
    const auto wrap = std::adjacent_find(shown.begin(), shown.end(), std::greater<>());
    // The wrap goes from the last frame straight to frame 0.
    EXPECT_EQ(*wrap, frames - 1);
    EXPECT_EQ(*std::next(wrap), 0);
    d.grab().save(ArtifactPath("flic-import-dialog.png"));
    click(d, IDCANCEL);
    EXPECT_FALSE(preview->IsPlaying()); // Cancel stops the preview
}

TEST_F(FlicDialogTest, OkHandsBackTheChoice) {
    const QString file = path("flic/a.fli");
    auto* preview = new FlicPreview;
    ASSERT_TRUE(preview->Open(file));
    ClipChoiceValues values;
    values.merge = true;
    CDlgFLICFilter d(nullptr, preview, file, kMaxClipFrames, values);
    d.show();
    // a.fli has 384 frames, more than the limit of 200.
    ASSERT_EQ(preview->LengthFrames(), 384);
    EXPECT_EQ(d.Range().Start(), 1);
    // With no count given, the band runs from 1 up to the limit.
    EXPECT_EQ(d.Range().End(), 200); // no count yet: the whole file up to the limit
    EXPECT_EQ(d.GetFrameCount(), 200);
    d.kit().controlAs<QCheckBox>(CDlgFLICFilter::kAllFrames)->click();
    click(d, IDOK);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.Values().allFrames);
    EXPECT_TRUE(d.Values().merge);
    EXPECT_FALSE(d.Values().loop);
    // Even with All frames ticked, the count the dialog hands back stays at the limit.
    EXPECT_EQ(d.Values().count, 200);
}

TEST_F(FlicDialogTest, DamagedFilesAreRefusedOrPlayWithoutAFault) {
    const auto folder = kfm::test::testDataPath("flic-damaged");
    // Counted so the test fails if every damaged file is refused at open, which would leave the
    // seek loop untested.
    int opened = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        FlicPreview preview;
        if (!preview.Open(QString::fromStdString(entry.path().string())))
            continue;
        ++opened;
        if (!IsPlayableClip(preview))
            continue; // refused with a message before the dialog opens
        // Each file that opens and is playable is stepped through every frame and back to 0.
        for (int frame = 0; frame < preview.LengthFrames(); ++frame)
            preview.Seek(frame);
        preview.Seek(0);
        EXPECT_EQ(preview.Position(), 0);
    }
    EXPECT_GT(opened, 0);
}

} // namespace
