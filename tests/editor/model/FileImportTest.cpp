/*
 * Tests how the document turns files into frames through ImportFile, ImportMetafileFrame,
 * InsertFile, ImportDroppedFiles, ImportFiles and OpenDocumentFile. The fixture installs scripted
 * readers and scripted dialogs before each test and removes them afterwards, so each test decides
 * which files are recognised and what each dialog answers, then reads back the paths, arguments
 * and choices that reached them. Some tests remove the readers so the installed ones decode real
 * FLIC data and AVI clips made with ffmpeg. Results are checked through the shared frame list, the
 * shell fake's message boxes and sent messages, the registry values under Dlgs\AVIFilter and live
 * image counts. The GIF tests save the animation, start a new document and import the saved file
 * back.
 */
#include "DocumentTestSupport.h"

#include "Bitra5Testing.h"
#include "ClipFiles.h"
#include "DialogServices.h"
#include "FileInfo.h"
#include "ImportFiles.h"
#include "ImportReaders.h"
#include "Kfm5ResourceIds.h"
#include "OpenFailure.h"
#include "OversizedFiles.h"
#include "ScarceImages.h"
#include "memory/GlobalMemory.h"
#include "registry/RegistryHelpers.h"
#include "video/AviTypes.h"

#include <array>
#include <cstring>

namespace {

// Readers that recognise what the test says and record what they were asked.
class ScriptedReaders : public ImportReaders {
public:
    // Records every path it is asked about, so tests can check the order and joining of paths. It
    // returns 0 (not an AVI) unless avi is set. Otherwise it copies an AVIFILEINFOA carrying
    // aviSize into the opaque info bytes, which therefore must hold at least that structure.
    int GetAviFileInfo(const char* path, AviFileInformation& info) override {
        askedPaths.push_back(path);
        if (!avi)
            return 0;
        AVIFILEINFOA fileInfo{};
        fileInfo.dwWidth = static_cast<DWORD>(aviSize.width);
        fileInfo.dwHeight = static_cast<DWORD>(aviSize.height);
        std::memcpy(info.bytes.data(), &fileInfo, sizeof fileInfo);
        // Marker byte that the AVI dialog fake reads back as infoByte, which shows that the file
        // information reached the dialog unchanged.
        info.bytes[0] = 42;
        return 1;
    }
    // Records the arguments and appends one empty frame, so a successful AVI import leaves exactly
    // one frame in the list.
    int ImportAviFrames(CAnimationData* animation, FrameList& list, const char*, int start, int num,
                        int div, BOOL merge, ImportProgress progress, HWND) override {
        clipCalls.push_back({animation, start, num, div, merge, progress});
        list.emplace_back();
        return 1;
    }
    // Here 0 means opened, the reverse of the other readers: with flic set it hands out the member
    // reader, otherwise null and 1.
    int FLICFileOpen(FlicReader** out, const char*) override {
        *out = flic ? &reader : nullptr;
        return flic ? 0 : 1;
    }
    // Counted so tests can check that each opened FLIC reader is released once, both after an
    // import and after a cancelled dialog.
    void FLICFileRelease(FlicReader*) override { ++releases; }
    // Unlike the AVI import, this adds no frame; tests read only the recorded arguments.
    int ImportFlicFrames(CAnimationData* animation, FrameList& list, FlicReader*, int start,
                         int num, int div, BOOL merge, ImportProgress progress, HWND) override {
        clipCalls.push_back({animation, start, num, div, merge, progress});
        return 1;
    }
    // The source extent 99 x 49 is what the size dialog must receive as its initial rectangle.
    int LoadMetaFile(const char*, VectorObjectRecord& record) override {
        if (!metafile)
            return 0;
        record.sourceRight = 99;
        record.sourceBottom = 49;
        return 1;
    }
    // The rectangle is inclusive, so a chosen right of 19 gives an image 20 pixels wide. The
    // antialias value is recorded so tests can see whether drawing happened at all.
    KpxHandle RenderMetafileImage(HENHMETAFILE, const RECT& rect, int, int, int,
                                  int antialias) override {
        renderAntialias = antialias;
        return KPXCreateImage(rect.right - rect.left + 1, rect.bottom - rect.top + 1, 24);
    }
    // Only the face "Missing Face" counts as replaced; any other face returns 0 and leaves the
    // report text unchanged.
    int SubstituteFont(LOGFONTA& font, std::string& text) override {
        if (std::strcmp(font.lfFaceName, "Missing Face") != 0)
            return 0;
        text = "Missing Face -> Liberation Sans;";
        return 1;
    }

    struct ClipCall {
        CAnimationData* animation;
        int start, num, div;
        BOOL merge;
        ImportProgress progress;
    };
    bool avi = false;
    ClipSize aviSize; // none told
    bool flic = false;
    bool metafile = false;
    FlicReader reader{};
    int releases = 0;
    // -1 is the value for never drawn; RenderMetafileImage overwrites it with the flag it is
    // given.
    int renderAntialias = -1;
    std::vector<std::string> askedPaths;
    std::vector<ClipCall> clipCalls;
};

class ScriptedDialogs : public DialogServices {
public:
    // Snapshots the stored start and count, the marker byte and the offered maximum before
    // changing anything. On IDOK it types start 5 and count 300. The clip length of 120 is set
    // whatever the answer.
    int runAviImportChoice(AviImportChoice& d) override {
        seenAvi = {*d.choice.startFrame, *d.choice.numFrames, d.info.bytes[0], d.maxFrames};
        if (answer == IDOK) {
            *d.choice.startFrame = 5;
            *d.choice.numFrames = 300;
            *d.choice.divFrames = divFrames;
            *d.choice.selectAllFrames = selectAll;
            *d.sound = 0;
        }
        d.clipFrameCount = 120;
        return answer;
    }
    // Keeps the reader pointer and the offered maximum. On IDOK it types frames 1 to 4 of a clip
    // reported as 10 frames long.
    int runFlicImportChoice(FlicImportChoice& d) override {
        flicReaderSeen = d.reader;
        flicMax = d.maxFrames;
        d.clipFrameCount = 10;
        if (answer == IDOK) {
            *d.choice.startFrame = 1;
            *d.choice.numFrames = 4;
            *d.choice.selectAllFrames = flicSelectAll;
        }
        return answer;
    }
    int runFontSubstitutionReport(FontSubstitutionReport& d) override {
        reports.push_back(d.report);
        return IDOK;
    }
    // With the default choice {0, 0, 19, 9}, the drawing comes out 20 x 10.
    int runVectorSizeChoice(VectorSizeChoice& d) override {
        initial = d.initial;
        d.chosen = vectorChoice;
        d.antialiasing = vectorAntialias;
        return answer;
    }
    int runCompressionChoice(CompressionChoice&) override { return answer; }
    int runExportFormatChoice(ExportFormatChoice&) override { return IDCANCEL; }
    // Stands in for the text dialog: it hands a new record holding "typed" to the frame, whatever
    // text the frame had.
    int runTextSettings(CObjFrame& frame) override {
        TextObjectRecord record;
        record.text = "typed";
        HandTextObjectToFrame(frame, record);
        return IDOK;
    }

    // Zeroed before an import, so a max of 0 afterwards means the AVI dialog never ran.
    struct SeenAvi {
        int start, num, infoByte, max;
    } seenAvi{};
    int answer = IDOK;
    BOOL selectAll = 1;
    BOOL flicSelectAll = 0;
    int divFrames = 0;
    FlicReader* flicReaderSeen = nullptr;
    int flicMax = 0;
    RECT initial{};
    RECT vectorChoice{0, 0, 19, 9};
    std::uint8_t vectorAntialias = 1;
    std::vector<std::string> reports;
};

class FileImportTest : public DocumentFixture {
protected:
    // The fakes are installed after the base setup and removed before the base teardown, so the
    // document is never left holding pointers to members that are destroyed with the fixture.
    void SetUp() override {
        DocumentFixture::SetUp();
        setImportReaders(&readers);
        setDialogServices(&dialogsFake);
    }
    void TearDown() override {
        setImportReaders(nullptr);
        setDialogServices(nullptr);
        DocumentFixture::TearDown();
    }
    // The content is no known picture, so whatever an import makes of the file comes from the
    // scripted readers' flags.
    std::string unknownFile(const std::string& name) {
        const std::string path = files.file(name);
        writeFile(path, "not a picture of any kind");
        return path;
    }

    ScriptedReaders readers;
    ScriptedDialogs dialogsFake;
    FrameList list;
};

// Null, empty and unrecognised paths all give kImportFailed with no message box and no reader
// released.
TEST_F(FileImportTest, NullEmptyAndUnrecognisedFilesFailQuietly) {
    EXPECT_EQ(doc->ImportFile(nullptr, list, nullptr), kImportFailed);
    EXPECT_EQ(doc->ImportFile("", list, nullptr), kImportFailed);
    EXPECT_EQ(doc->ImportFile(unknownFile("x.dat").c_str(), list, nullptr), kImportFailed);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(shellFake.boxes.empty());
    EXPECT_EQ(readers.releases, 0);
}

// Without dialogs, an AVI the reader accepts ends as cancelled. Without readers, the AVI fails
// silently, and the metafile fails with exactly one message box.
TEST_F(FileImportTest, WithoutInstalledDialogsAndReadersTheRoadsEndCleanly) {
    setDialogServices(nullptr);
    readers.avi = true;
    EXPECT_EQ(doc->ImportFile(unknownFile("clip.avi").c_str(), list, nullptr), kImportCancelled);
    setImportReaders(nullptr);
    EXPECT_EQ(doc->ImportFile(unknownFile("clip2.avi").c_str(), list, nullptr), kImportFailed);
    EXPECT_EQ(doc->ImportFile(unknownFile("drawing.emf").c_str(), list, nullptr), kImportFailed);
    ASSERT_EQ(shellFake.boxes.size(), 1u); // the metafile could not be loaded
    EXPECT_EQ(shellFake.boxes[0], "[10834]");
    EXPECT_TRUE(list.empty());
}

// The dialog opens with the stored count 17 and start 0. Because aviSize is 0 x 0, it offers 200
// frames. Cancelling leaves the stored count at 17 and decodes nothing.
TEST_F(FileImportTest, AviCancelGivesTwoAndKeepsTheStoredChoice) {
    readers.avi = true;
    WriteRegInt("Dlgs\\AVIFilter", "NumFrames", 17);
    dialogsFake.answer = IDCANCEL;
    EXPECT_EQ(doc->ImportFile(unknownFile("clip.avi").c_str(), list, nullptr), kImportCancelled);
    EXPECT_EQ(dialogsFake.seenAvi.num, 17);
    EXPECT_EQ(dialogsFake.seenAvi.start, 0);
    EXPECT_EQ(dialogsFake.seenAvi.infoByte, 42);
    EXPECT_EQ(dialogsFake.seenAvi.max, 200);
    EXPECT_EQ(ReadRegInt("Dlgs\\AVIFilter", "NumFrames", -1, 0, 0), 17);
    EXPECT_TRUE(readers.clipCalls.empty());
}

// The dialog types start 5 and count 300 but also selects all frames, so the reader gets start 0
// and the clip's 120 frames. The typed start is still stored as 5 and sound as 0.
TEST_F(FileImportTest, AviSelectAllStartsAtTheFirstFrameWhateverWasStored) {
    readers.avi = true;
    EXPECT_EQ(doc->ImportFile(unknownFile("clip.avi").c_str(), list, nullptr), kImportDone);
    ASSERT_EQ(readers.clipCalls.size(), 1u);
    const auto& call = readers.clipCalls[0];
    EXPECT_EQ(call.start, 0);
    EXPECT_EQ(call.num, 120); // all 120 frames of the clip (below the limit), not the count typed
    EXPECT_EQ(call.div, 0);
    EXPECT_EQ(call.animation, nullptr); // with a main window, progress instead of the record
    EXPECT_EQ(shellFake.countSent(WM_PROGRESS_BEGIN), 1);
    // The progress moves with the frames and stops at Esc.
    ASSERT_NE(call.progress, nullptr);
    // The progress callback returns 0 to go on and sends one step message. Once escapeAfter is 0,
    // Esc stops it with a non-zero return.
    EXPECT_EQ(call.progress(0, 1, nullptr), 0);
    EXPECT_EQ(shellFake.countSent(WM_PROGRESS_STEP), 1);
    shellFake.escapeAfter = 0;
    EXPECT_NE(call.progress(0, 2, nullptr), 0);
    EXPECT_EQ(ReadRegInt("Dlgs\\AVIFilter", "StartFrame", 0, 0, 0), 5);
    EXPECT_EQ(ReadRegBool("Dlgs\\AVIFilter", "Sound", 1), 0);
    EXPECT_EQ(list.size(), 1u);
}

// Without a main window, the frames go into g_pAnimationData with no progress. The reader gets
// start 4, one less than the dialog's 5, and the count 300 as typed.
TEST_F(FileImportTest, AviWithoutMainWindowImportsIntoTheAnimationRecord) {
    readers.avi = true;
    dialogsFake.selectAll = 0;
    shellFake.mainWindow = false;
    EXPECT_EQ(doc->ImportFile(unknownFile("clip.avi").c_str(), list, nullptr), kImportDone);
    ASSERT_EQ(readers.clipCalls.size(), 1u);
    EXPECT_EQ(readers.clipCalls[0].animation, g_pAnimationData);
    EXPECT_EQ(readers.clipCalls[0].progress, nullptr);
    EXPECT_EQ(readers.clipCalls[0].start, 4);
    EXPECT_EQ(readers.clipCalls[0].num, 300);
}

// The reader from FLICFileOpen is the one the dialog sees. The releases count rises by one for the
// imported clip and by one for the cancelled one.
TEST_F(FileImportTest, FlicRoadShowsItsDialogAndReleasesTheReader) {
    readers.flic = true;
    EXPECT_EQ(doc->ImportFile(unknownFile("anim.flc").c_str(), list, nullptr), kImportDone);
    EXPECT_EQ(dialogsFake.flicReaderSeen, &readers.reader);
    EXPECT_EQ(readers.releases, 1);
    ASSERT_EQ(readers.clipCalls.size(), 1u);
    EXPECT_EQ(readers.clipCalls[0].num, 4);

    dialogsFake.answer = IDCANCEL;
    EXPECT_EQ(doc->ImportFile(unknownFile("anim2.fli").c_str(), list, nullptr), kImportCancelled);
    EXPECT_EQ(readers.releases, 2);
}

// With all frames selected, the reader gets start 0 and the clip's 10 frames.
TEST_F(FileImportTest, AllFramesTakesTheWholeClipUpToTheLimitWhateverCountWasTyped) {
    readers.flic = true;
    dialogsFake.flicSelectAll = 1;
    EXPECT_EQ(doc->ImportFile(unknownFile("anim.flc").c_str(), list, nullptr), kImportDone);
    ASSERT_EQ(readers.clipCalls.size(), 1u);
    EXPECT_EQ(readers.clipCalls[0].start, 0);
    EXPECT_EQ(readers.clipCalls[0].num, 10); // the clip's 10 frames, not the 4 typed

    // A clip longer than the limit gives the limit.
    FlicImportChoice longClip(nullptr, "a.fli", kMaxClipFrames, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr);
    // GetFrameCount is the clip length capped by the maximum given to the constructor, so 384
    // frames give kMaxClipFrames.
    longClip.clipFrameCount = 384;
    EXPECT_EQ(longClip.GetFrameCount(), kMaxClipFrames);
}

// Clips are held to the sizes the editor holds: a clip of larger frames fails before its dialog
// (nothing is decoded), and the dialog offers at most the frames whose pictures fit together in
// what the editor holds of one file (4 GiB: 24-bit frames for AVI, 8-bit for FLIC).
TEST_F(FileImportTest, ClipsAreHeldToTheSizesTheEditorHolds) {
    // Worked numbers for a 4 GiB budget (4,294,967,296 bytes). 8192 x 8192 x 3 bytes is
    // 201,326,592, giving 21 AVI frames. 8192 x 8192 x 1 gives 64 FLIC frames. 640 x 480 x 3 gives
    // 4660 and 320 x 200 gives 67108, but the dialog offers 200. The 9000 x 8000 and 40000 x 10
    // cases give 0 although their bytes fit, so the frame's own dimensions are limited as well.
    struct Case {
        bool avi;
        int width, height;
        int fitting;    // frames whose pictures fit together
        int mostFrames; // what the dialog offers; 0: the import fails before its dialog
    } const cases[] = {
        {true, 9000, 8000, 0, 0},    {true, 40000, 10, 0, 0},       {true, 8192, 8192, 21, 21},
        {true, 640, 480, 4660, 200}, {true, 0, 0, INT32_MAX, 200},  {false, 9000, 8000, 0, 0},
        {false, 8192, 8192, 64, 64}, {false, 320, 200, 67108, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.avi ? "AVI " : "FLIC ") << c.width << " x " << c.height);
        EXPECT_EQ(ClipFramesWithinLimits({c.width, c.height}, c.avi ? 24 : 8), c.fitting);
        readers.avi = c.avi;
        readers.flic = !c.avi;
        readers.aviSize = {c.width, c.height};
        readers.reader.width = static_cast<std::uint16_t>(c.width);
        readers.reader.height = static_cast<std::uint16_t>(c.height);
        // Everything the previous case recorded is cleared, so each check sees only this case.
        readers.clipCalls.clear();
        dialogsFake.seenAvi = {};
        dialogsFake.flicMax = 0;
        list.clear();
        const int result =
            doc->ImportFile(unknownFile(c.avi ? "big.avi" : "big.flc").c_str(), list, nullptr);
        if (c.mostFrames == 0) {
            EXPECT_EQ(result, kImportFailed);
            EXPECT_TRUE(readers.clipCalls.empty());
        } else {
            EXPECT_EQ(result, kImportDone);
        }
        // Because seenAvi and flicMax are reset above, a maximum of 0 here shows that no dialog
        // was shown.
        EXPECT_EQ(c.avi ? dialogsFake.seenAvi.max : dialogsFake.flicMax, c.mostFrames);
    }
}

// A real clip of frames larger than the editor holds: the open fails before anything is decoded
// and says the clip's size.
TEST_F(FileImportTest, AClipOfFramesLargerThanTheEditorHoldsIsRefusedWithItsSize) {
    // Real readers on a 33000 x 16 MJPEG clip fail before any dialog or decoding, and
    // DiagnoseOpenFailure then reports TooLarge with the clip's own width and height.
    setImportReaders(nullptr);
    ASSERT_TRUE(kfm::test::haveFfmpeg()) << "the ffmpeg tool is not installed";
    const std::string clip = files.file("wide.avi");
    ASSERT_TRUE(kfm::test::makeClips(
        files.path(), {{"wide.avi", "color=c=red:size=33000x16:rate=1:duration=1", "-c:v mjpeg"}}));
    EXPECT_EQ(doc->ImportFile(clip.c_str(), list, nullptr), kImportFailed);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(dialogsFake.seenAvi.max, 0); // no dialog
    const OpenFailure failure = DiagnoseOpenFailure(clip);
    EXPECT_EQ(failure.kind, OpenFailureKind::TooLarge);
    EXPECT_EQ(failure.width, 33000);
    EXPECT_EQ(failure.height, 16);
}

// The installed readers are used with the fake dialogs, so the FLIC choice of four frames and the
// AVI select-all decide the frame counts, 4 and 12.
TEST_F(FileImportTest, TheInstalledReadersOpenFlicFilesAndAviClips) {
    setImportReaders(nullptr);
    dialogsFake.divFrames = 1;
    // The FLIC dialog asks for four frames.
    const std::string flic = kfm::test::testDataPath("flic/2422.flc").string();
    EXPECT_EQ(doc->ImportFile(flic.c_str(), list, nullptr), kImportDone);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list.front().delay, 17);
    EXPECT_GT(shellFake.countSent(WM_PROGRESS_STEP), 0);

    ASSERT_TRUE(kfm::test::haveFfmpeg()) << "the ffmpeg tool is not installed";
    // The AVI dialog selects all frames.
    const std::string clip = files.file("clip.avi");
    ASSERT_TRUE(kfm::test::makeClips(
        files.path(), {{"clip.avi", kfm::test::patternSource(12, 25), "-c:v mjpeg"}}));
    list.clear();
    EXPECT_EQ(doc->ImportFile(clip.c_str(), list, nullptr), kImportDone);
    ASSERT_EQ(list.size(), 12u);
    EXPECT_EQ(list.front().delay, 4);
    EXPECT_EQ(list.front().width, 64);
}

// A clip whose frames do not fit is refused whole by Import Files and by Open with the counts
// alone (no word of a file that could not be read), and the animation stays as it was.
TEST_F(FileImportTest, ClipFramesThatDoNotFitAreRefusedWithTheCounts) {
    // The animation starts with two frames and a path name. Both must survive a refused import or
    // open.
    setImportReaders(nullptr);
    shellFake.strings[kfm5res::IDS_FRAMES_DO_NOT_FIT] = "needs %s, room for %s";
    for (int i = 0; i < 2; ++i)
        addPatternFrame(0, 0, 2, 2, i).selected = 1;
    const std::string previous = files.file("previous.gif");
    doc->SetPathName(previous);
    // The FLIC dialog asks for four frames.
    const std::string flic = kfm::test::testDataPath("flic/2422.flc").string();
    {
        // The block bounds this ScarceImages, so its room for three images ends before the room
        // for four is made below.
        ScarceImages scarce(3);
        shellFake.boxes.clear();
        // The FLIC needs 4 images but there is room for 3, so ImportFiles adds nothing. It shows
        // only the counts message and leaves nothing to undo.
        EXPECT_EQ(ImportFiles(*doc, {flic}, kUndoKindImport), 0);
        EXPECT_EQ(shellFake.boxes, std::vector<std::string>{"needs 4, room for 3"});
        EXPECT_EQ(animation().RealFrameCount(), 2);
        EXPECT_FALSE(TheUndoHistory().CanUndo());

        shellFake.boxes.clear();
        // Opening the same FLIC is refused with the same message, and the document keeps its two
        // frames and its previous path.
        EXPECT_FALSE(doc->OpenDocumentFile(flic.c_str()));
        EXPECT_EQ(shellFake.boxes, std::vector<std::string>{"needs 4, room for 3"});
        EXPECT_EQ(animation().RealFrameCount(), 2);
        EXPECT_EQ(doc->GetPathName(), previous);
    }
    ScarceImages scarce(4);
    shellFake.boxes.clear();
    // With room for four, all four frames are added to the two already there, giving 6.
    EXPECT_EQ(ImportFiles(*doc, {flic}, kUndoKindImport), 4);
    EXPECT_TRUE(shellFake.boxes.empty());
    EXPECT_EQ(animation().RealFrameCount(), 6);
}

// The dialog starts from the metafile's 99 x 49 extent. The chosen inclusive rectangle right 19
// and bottom 9 gives a 20 x 10 vector frame drawn with anti-aliasing. Cancelling the dialog later
// fails the import and leaves the list at one frame.
TEST_F(FileImportTest, MetafileBecomesOneVectorFrameOfTheChosenSize) {
    readers.metafile = true;
    EXPECT_EQ(ImportMetafileFrame(unknownFile("drawing.WMF").c_str(), list), 1);
    EXPECT_EQ(dialogsFake.initial.right, 99);
    EXPECT_EQ(dialogsFake.initial.bottom, 49);
    ASSERT_EQ(list.size(), 1u);
    const CObjFrame& frame = list.front();
    EXPECT_TRUE(frame.hasVector);
    EXPECT_EQ(frame.vector->width, 20);
    EXPECT_EQ(frame.vector->height, 10);
    EXPECT_EQ(frame.vector->antialias, 1);
    EXPECT_EQ(readers.renderAntialias, 1);
    EXPECT_EQ(KPXWidth(static_cast<KpxHandle>(frame.GetImage())), 20);

    dialogsFake.answer = IDCANCEL;
    EXPECT_EQ(doc->ImportFile(unknownFile("drawing2.emf").c_str(), list, nullptr), kImportFailed);
    EXPECT_EQ(list.size(), 1u);
}

// A drawing is drawn at the size chosen in its dialog: a size larger than the drawing can be
// drawn at (four times each way with anti-aliasing) is named, and nothing is drawn.
TEST_F(FileImportTest, AMetafileSizeTooLargeToDrawIsNamed) {
    // The limits follow from the cases. Without anti-aliasing, a width of 16000 is drawn and 16001
    // is refused. With it, 4000 is drawn. 3000 x 3000 and 9999 x 9999 are refused though each side
    // is within those widths, so the total size counts too.
    shellFake.strings[kfm5res::IDS_OPEN_TOO_LARGE] = "too large %s: %s x %s";
    readers.metafile = true;
    struct Case {
        RECT chosen;
        std::uint8_t antialias;
        const char* size; // named in the message; null: drawn
    } const cases[] = {
        {{0, 0, 2999, 2999}, 1, "3000 x 3000"}, {{0, 0, 9998, 9998}, 0, "9999 x 9999"},
        {{0, 0, 16000, 0}, 0, "16001 x 1"},     {{0, 0, 3999, 0}, 1, nullptr},
        {{0, 0, 15999, 0}, 0, nullptr},
    };
    for (const Case& c : cases) {
        // Each case is traced by its chosen width, right plus one.
        SCOPED_TRACE(c.chosen.right + 1);
        dialogsFake.vectorChoice = c.chosen;
        dialogsFake.vectorAntialias = c.antialias;
        readers.renderAntialias = -1;
        shellFake.boxes.clear();
        list.clear();
        const std::string path = unknownFile("drawing.emf");
        // A refused size returns 0 and names the path and size in one box, and the renderer is
        // never called.
        EXPECT_EQ(ImportMetafileFrame(path.c_str(), list), c.size ? 0 : 1);
        if (c.size) {
            EXPECT_EQ(shellFake.boxes,
                      std::vector<std::string>{"too large " + path + ": " + c.size});
            EXPECT_TRUE(list.empty());
            EXPECT_EQ(readers.renderAntialias, -1); // nothing drawn
        } else {
            EXPECT_TRUE(shellFake.boxes.empty());
            EXPECT_EQ(list.size(), 1u);
        }
    }
}

TEST_F(FileImportTest, TextDialogHandsItsRecordToTheFrame) {
    // The frame first gets an "old" record, so the check shows that the dialog's record replaces
    // it.
    CObjFrame& frame = addFrame(0, 0, 4, 4);
    TextObjectRecord old;
    old.text = "old";
    HandTextObjectToFrame(frame, old);
    EXPECT_EQ(dialogs().runTextSettings(frame), IDOK);
    EXPECT_TRUE(frame.hasText);
    EXPECT_EQ(frame.text->text, std::optional<std::string>("typed"));
}

TEST_F(FileImportTest, MultiSelectionJoinsFolderAndNamesWithOneSeparator) {
    // A multiple selection is the folder followed by NUL-separated names and a double NUL. Whether
    // or not the folder ends in a slash, exactly one slash joins it to each name.
    for (const char* folder : {"/pics", "/pics/"}) {
        readers.askedPaths.clear();
        // The NULs are embedded in the std::string, so c_str passes the whole list with its
        // terminators.
        std::string names = std::string(folder) + '\0' + "a.dat" + '\0' + "b.dat" + '\0' + '\0';
        EXPECT_EQ(doc->InsertFile(list, names.c_str(), TRUE), 1);
        EXPECT_EQ(readers.askedPaths, (std::vector<std::string>{"/pics/a.dat", "/pics/b.dat"}));
    }
    readers.askedPaths.clear();
    const std::string single = std::string("/pics/one.dat") + '\0' + '\0';
    // With the multiple-selection flag FALSE, the buffer is taken as one full path. An empty or
    // null buffer returns 0.
    EXPECT_EQ(doc->InsertFile(list, single.c_str(), FALSE), 1);
    EXPECT_EQ(readers.askedPaths, std::vector<std::string>{"/pics/one.dat"});
    EXPECT_EQ(doc->InsertFile(list, "", TRUE), 0);
    EXPECT_EQ(doc->InsertFile(list, nullptr, FALSE), 0);
}

// Builds a drop block in the DROPFILES layout: the list's offset 20 goes at byte 0 and the wide
// flag at byte 16. GHND zero-fills the bytes between them. Wide names put a zero byte after each
// character, which is UTF-16LE for ASCII names only. One extra terminator of the list's width ends
// the list. The caller frees the block.
HGLOBAL makeDrop(const std::vector<std::string>& names, bool wide) {
    std::string body;
    for (const std::string& name : names) {
        if (wide) {
            for (const char c : name)
                body += std::string{c, '\0'};
            body += std::string(2, '\0');
        } else {
            body += name + '\0';
        }
    }
    body += std::string(wide ? 2 : 1, '\0');
    const std::uint32_t offset = 20;
    const std::int32_t wideFlag = wide;
    HGLOBAL block = GlobalAlloc(GHND, offset + body.size());
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
    std::memcpy(bytes, &offset, 4);
    std::memcpy(bytes + 16, &wideFlag, 4);
    std::memcpy(bytes + offset, body.data(), body.size());
    GlobalUnlock(block);
    return block;
}

TEST_F(FileImportTest, DroppedFilesAreReadInTheirOrderAnsiAndWide) {
    // A null handle gives a null result, while a real block gives a list even when no file in it
    // is read.
    EXPECT_EQ(doc->ImportDroppedFiles(nullptr), nullptr);
    for (const bool wide : {false, true}) {
        readers.askedPaths.clear();
        HGLOBAL drop = makeDrop({"/d/one.dat", "/d/two.dat"}, wide);
        auto result = doc->ImportDroppedFiles(drop);
        GlobalFree(drop);
        ASSERT_NE(result, nullptr);
        EXPECT_TRUE(result->empty());
        // The scripted readers reject both files, so the list is empty, but the asked paths show
        // that they were read in drop order.
        EXPECT_EQ(readers.askedPaths, (std::vector<std::string>{"/d/one.dat", "/d/two.dat"}));
    }
}

// A dropped file stating a picture larger than the editor holds is named with its size; other
// files that cannot be read pass without a word, as before.
TEST_F(FileImportTest, ADroppedFileLargerThanTheEditorHoldsIsNamedWithItsSize) {
    shellFake.strings[kfm5res::IDS_OPEN_TOO_LARGE] = "too large %s: %s x %s";
    // The missing file and the text file add no message. Each oversized file adds one box naming
    // its path and stated size, in drop order.
    std::vector<std::string> paths{files.file("missing.gif"), unknownFile("text.gif")};
    std::vector<std::string> expected;
    for (const kfm::test::OversizedFile& file : kfm::test::oversizedFiles()) {
        paths.push_back(files.file(file.name));
        writeFile(paths.back(), file.bytes);
        expected.push_back("too large " + paths.back() + ": " + std::to_string(file.width) + " x " +
                           std::to_string(file.height));
    }
    shellFake.boxes.clear();
    HGLOBAL drop = makeDrop(paths, false);
    const auto result = doc->ImportDroppedFiles(drop);
    GlobalFree(drop);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->empty());
    EXPECT_EQ(shellFake.boxes, expected);
}

TEST_F(FileImportTest, DropRecordWithoutTerminatorIsReadWithinItsBlock) {
    const std::string body = "/d/unterminated";
    // The block ends right after the name, with no terminator, so the name must not be read past
    // the block. No path is asked at all, but a list is still returned.
    HGLOBAL block = GlobalAlloc(GHND, 20 + body.size());
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
    const std::uint32_t offset = 20;
    std::memcpy(bytes, &offset, 4);
    std::memcpy(bytes + offset, body.data(), body.size());
    GlobalUnlock(block);
    auto result = doc->ImportDroppedFiles(block);
    GlobalFree(block);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(readers.askedPaths.empty());
}

// The colour of the pixel at (x, row) of a picture of 1, 4, 8 or 24 bits (rows as stored).
COLORREF colourAt(KpxHandle image, int x, int row) {
    const std::uint8_t* line =
        KPXGetBits(image) + static_cast<std::size_t>(row) * KPXGetScanBytes(image);
    const int depth = KPXbpp(image);
    if (depth == 24)
        return RGB(line[x * 3 + 2], line[x * 3 + 1], line[x * 3]);
    const int perByte = 8 / depth;
    const int shift = (perByte - 1 - x % perByte) * depth;
    const int index = (line[x / perByte] >> shift) & ((1 << depth) - 1);
    // The table is zero-filled and sized for 256 entries, the most any of the depths here can
    // index.
    std::array<RGBQUAD, 256> table{};
    KPXGetColorTable(image, table.data(), static_cast<int>(table.size()));
    return RGB(table[index].rgbRed, table[index].rgbGreen, table[index].rgbBlue);
}

// A picture of fewer than 8 bits is held as an 8-bit image with the same colours; deeper ones
// are held as they were loaded. Each frame's information is in its image.
TEST_F(FileImportTest, PicturesUnderEightBitsAreHeldAsEightBitImages) {
    // The live image count taken first is compared at the end, so every loaded image and every
    // frame image must be freed by then.
    const int liveImagesAtStart = KpxLiveImageCount();
    for (const char* source : {"bmp/bmpsuite/g/pal1.bmp", "bmp/bmpsuite/g/pal4.bmp",
                               "bmp/bmpsuite/g/pal8.bmp", "bmp/bmpsuite/g/rgb24.bmp"}) {
        const std::string path = kfm::test::testDataPath(source).string();
        const KpxHandle loaded = KPXLoadImage(nullptr, path.c_str(), nullptr);
        ASSERT_GT(loaded, 0) << source;
        FrameList frames;
        ASSERT_EQ(doc->ImportFile(path.c_str(), frames, nullptr), kImportDone) << source;
        ASSERT_EQ(frames.size(), 1u) << source;
        const auto image = static_cast<KpxHandle>(frames.front().GetImage());
        // 1-bit and 4-bit sources must come out as 8-bit images, while 8-bit and 24-bit sources
        // keep their depth.
        EXPECT_EQ(KPXbpp(image), std::max<int>(KPXbpp(loaded), 8)) << source;
        const int width = KPXWidth(loaded);
        const int height = KPXHeight(loaded);
        ASSERT_EQ(KPXWidth(image), width);
        ASSERT_EQ(KPXHeight(image), height);
        // Every seventh row and fifth column is compared, which is enough to catch a wrong palette
        // or unpacking without checking every pixel.
        for (int y = 0; y < height; y += 7)
            for (int x = 0; x < width; x += 5)
                ASSERT_EQ(colourAt(image, x, y), colourAt(loaded, x, y))
                    << source << " at " << x << "," << y;
        FrameInfo info{};
        KPXGetImageFramesInfo(image, &info);
        EXPECT_EQ(info.disposal, frames.front().disposal) << source;
        // The frame information taken from the image is freed before the loaded copy is deleted
        // and the frames are cleared.
        FreeFrameParts(info, 0);
        KPXDeleteImage(loaded);
        frames.clear();
    }
    EXPECT_EQ(KpxLiveImageCount(), liveImagesAtStart) << "no image is left behind";
}

} // namespace

namespace {

class GifImportTest : public FileImportTest {
protected:
    void SetUp() override { FileImportTest::SetUp(); }
    // Writes the animation's frames as a GIF and empties the frame list.
    std::string saveAnimation(const std::string& name) {
        // OnNewDocument clears the document after saving, so whatever the import finds comes only
        // from the saved file.
        const std::string path = files.file(name);
        EXPECT_TRUE(doc->DoSave(path.c_str(), TRUE));
        doc->OnNewDocument();
        return path;
    }
};

// The third frame's text uses a face the substitution reader replaces. The one report starts
// "3|Missing Face", so frames are counted from one.
TEST_F(GifImportTest, ReplacedFontInFrameThreeIsReported) {
    animation().AnimationWidth = 8;
    animation().AnimationHeight = 8;
    for (int i = 0; i < 3; ++i)
        addPatternFrame(0, 0, 8, 8, i);
    CObjFrame& text = frameAt(2);
    text.hasText = 1;
    std::strcpy(text.text->font.lfFaceName, "Missing Face");
    text.text->text = "x";
    const std::string path = saveAnimation("fonts.gif");
    EXPECT_EQ(doc->ImportFile(path.c_str(), list, nullptr), kImportDone);
    ASSERT_EQ(dialogsFake.reports.size(), 1u);
    EXPECT_EQ(dialogsFake.reports[0].rfind("3|Missing Face", 0), 0u);

    // Installed fonts: no report at all.
    dialogsFake.reports.clear();
    // After saveAnimation, the document is new, so this GIF holds only the one frame with an
    // installed face, and no report must appear.
    CObjFrame& installed = addPatternFrame(0, 0, 8, 8, 1);
    installed.hasText = 1;
    std::strcpy(installed.text->font.lfFaceName, "Liberation Sans");
    const std::string plain = saveAnimation("plain.gif");
    FrameList other;
    EXPECT_EQ(doc->ImportFile(plain.c_str(), other, nullptr), kImportDone);
    EXPECT_TRUE(dialogsFake.reports.empty());
}

TEST_F(GifImportTest, DroppedGifsAreClampedIntoTheAnimationUnlessElastic) {
    animation().AnimationWidth = 30;
    animation().AnimationHeight = 30;
    // The first file's frame lies inside the 30 x 30 animation and the second file's two frames
    // follow, so the drop gives 3 frames.
    addPatternFrame(25, 2, 4, 4, 1);
    const std::string first = saveAnimation("first.gif");
    animation().AnimationWidth = 30;
    animation().AnimationHeight = 30;
    addPatternFrame(3, 28, 4, 4, 2);
    addPatternFrame(4, 5, 4, 4, 3);
    const std::string second = saveAnimation("second.gif");

    animation().AnimationWidth = 10;
    animation().AnimationHeight = 10;
    // In the 10 x 10 animation, a frame at 25 or 28 is clamped to 9, one less than the animation
    // size, unless the size is elastic. The frame at 4, 5 already lies inside and is kept.
    for (const int elastic : {0, 1}) {
        animation().AnimationStateElasticSize = elastic;
        HGLOBAL drop = makeDrop({first, second}, false);
        auto dropped = doc->ImportDroppedFiles(drop);
        GlobalFree(drop);
        ASSERT_NE(dropped, nullptr);
        ASSERT_EQ(dropped->size(), 3u);
        auto it = dropped->begin();
        EXPECT_EQ(it->left, elastic ? 25 : 9);
        EXPECT_EQ(it->top, 2);
        ++it;
        EXPECT_EQ(it->left, 3);
        EXPECT_EQ(it->top, elastic ? 28 : 9);
        ++it;
        EXPECT_EQ(it->left, 4);
    }
}

} // namespace
