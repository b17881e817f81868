// The export of a frame to other formats: straight through the compression dialog, or through
// the conversion question and the Chooser5 stand-in's dialog; the save road in save mode 2 never
// marks the animation saved, and an export counts as done only when a file was written.

#include "DialogServices.h"
#include "Kfm5ResourceIds.h"
#include "exportdialog/ExportDialog.h"
#include "registry/RegistryHelpers.h"
#include "resources/ResourceLibrary.h"

#include "DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

namespace fs = std::filesystem;

// Answers each dialog without showing it. The import and vector dialogs cancel and the font report
// confirms. The compression dialog records its format and incoming quality and, on OK, writes back
// the configured quality and option bits. The export-format choice records what it was offered and
// then runs the script, or cancels when no script is set.
class ExportDialogs : public DialogServices {
public:
    int runAviImportChoice(AviImportChoice&) override { return IDCANCEL; }
    int runFlicImportChoice(FlicImportChoice&) override { return IDCANCEL; }
    int runFontSubstitutionReport(FontSubstitutionReport&) override { return IDOK; }
    int runVectorSizeChoice(VectorSizeChoice&) override { return IDCANCEL; }
    int runCompressionChoice(CompressionChoice& d) override {
        ++compressionRuns;
        compressionFormat = d.formatId;
        // The quality is read before it is overwritten, so it holds what the caller offered. That
        // is how FrameExport's first test sees 85: the value saved after one OK is offered to the
        // next dialog.
        compressionQualitySeen = *d.quality;
        if (compressionAnswer == IDOK) {
            *d.quality = quality;
            *d.optionBits = optionBits;
        }
        return compressionAnswer;
    }
    int runTextSettings(CObjFrame&) override { return IDCANCEL; }
    int runExportFormatChoice(ExportFormatChoice& choice) override {
        ++exportRuns;
        seen = choice;
        // With no script, the export-format dialog counts as cancelled.
        return exportScript ? exportScript(choice) : IDCANCEL;
    }

    // compressionAnswer, quality and optionBits script the compression dialog. The counters and
    // seen let tests check which dialogs were reached and what each was given.
    int compressionAnswer = IDOK;
    int quality = 85;
    int optionBits = 0;
    int compressionRuns = 0;
    int compressionFormat = 0;
    int compressionQualitySeen = 0;
    std::function<int(ExportFormatChoice&)> exportScript;
    int exportRuns = 0;
    ExportFormatChoice seen;
};

// The Chooser5 dialog answered OK with a path and format.
std::function<int(ExportFormatChoice&)> chooses(std::string path, std::int32_t format) {
    // Captures path and format by value, so the answer stays valid after the caller's strings are
    // gone. It ignores what the dialog was offered.
    return [=](ExportFormatChoice& c) {
        c.path = path;
        c.formatId = format;
        return IDOK;
    };
}

class FrameExport : public DocumentFixture {
protected:
    void SetUp() override {
        DocumentFixture::SetUp();
        // An empty library folder is set here and again in TearDown, so a test that points it
        // elsewhere cannot affect the next.
        setDialogServices(&dialogsFake);
        SetExportLibraryFolder("");
    }
    void TearDown() override {
        setDialogServices(nullptr);
        SetExportLibraryFolder("");
        // The export reads the global g_hExportImage; it is deleted and zeroed so each test starts
        // without an export image.
        if (g_hExportImage)
            KPXDeleteImage(g_hExportImage);
        g_hExportImage = 0;
        DocumentFixture::TearDown();
    }
    // The export image: a picture of the depth with a colour pattern.
    void exportImageOf(int depth) {
        // Fills every byte of the 16 rows with i*7 so neighbouring pixels differ. For depths of 8
        // bits or less, all 2^depth colour-table entries are set before KPXFillDIBColorTable runs;
        // for depth 4, entries 0 to 15 get blue 0 to 240 and red 255 down to 135.
        const KpxHandle image = KPXCreateImage(24, 16, depth);
        std::uint8_t* bits = KPXGetBits(image);
        for (int i = 0; i < KPXGetScanBytes(image) * 16; ++i)
            bits[i] = static_cast<std::uint8_t>(i * 7);
        if (depth <= 8) {
            BITMAPINFO* info = KPXGetBitmapInfoHeader(image);
            for (int i = 0; i < (1 << depth); ++i)
                info->bmiColors[i] =
                    RGBQUAD{static_cast<BYTE>(i * 16), 40, static_cast<BYTE>(255 - i * 8), 0};
            KPXFillDIBColorTable(image);
        }
        g_hExportImage = image;
    }
    // Runs the save road in save mode 2, as the main window's export command does.
    BOOL exportThroughSaveRoad(const std::string& path) {
        // Save mode 2 sends DoSave down the export road. The mode is reset to 1 whatever the
        // result, so later saves in the test are ordinary.
        g_nSaveMode = 2;
        const BOOL saved = doc->DoSave(path.c_str(), TRUE);
        g_nSaveMode = 1;
        return saved;
    }
    bool boxSays(UINT id) const {
        // The shell fake's recorded boxes begin with the resource id in brackets, so a prefix
        // match finds a message by its id.
        const std::string marker = "[" + std::to_string(id) + "]";
        for (const std::string& box : shellFake.boxes)
            if (box.rfind(marker, 0) == 0)
                return true;
        return false;
    }
    // An export must leave the animation modified, undoable and without a path, so it is never
    // marked saved under the exported name.
    void expectAnimationUntouched() {
        EXPECT_TRUE(doc->IsModified());
        EXPECT_TRUE(TheUndoHistory().CanUndo());
        EXPECT_EQ(doc->GetPathName(), "");
    }
    // Adds a frame, records one undo step that moves it and marks the document modified, so
    // expectAnimationUntouched has something that an export could wrongly clear.
    void makeUndoableChange() {
        addPatternFrame(0, 0, 4, 4, 1);
        TheUndoHistory().BeginStep(1);
        frameAt(0).left = 3;
        ASSERT_EQ(TheUndoHistory().EndStep(0), 1);
        doc->SetModifiedFlag(TRUE);
    }
    ExportDialogs dialogsFake;
};

TEST_F(FrameExport, AFormatThatHoldsTheDepthIsWrittenAfterTheCompressionDialog) {
    makeUndoableChange();
    // The JPEG quality in the registry starts at 60; the fake answers 85, which is the value
    // expected there at the end.
    WriteRegInt("Dlgs\\Compress", "JPEGValue", 60);
    struct Case {
        int depth;
        const char* name;
        int options;
        std::int32_t format;
    } const cases[] = {{24, "frame.jpg", 0, 90}, {8, "frame.png", 0x80, 100},
                       {4, "frame.tif", 4, 30},  {1, "frame.bmp", 0, 40},
                       {8, "frame.gif", 0, 20},  {24, "frame.bmi", 0, 110},
                       {8, "frame.tga", 0, 80},  {24, "frame.pcx", 0, 10}};
    // Each case pairs a depth the format can hold with the format id the compression dialog should
    // receive. The PNG case sets option bit 0x80 and expects the written file to describe itself
    // as compressed and interlaced.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exportImageOf(c.depth);
        dialogsFake.optionBits = c.options;
        const std::string path = files.file(c.name);
        EXPECT_TRUE(exportThroughSaveRoad(path));
        EXPECT_EQ(dialogsFake.compressionFormat, c.format);
        KpxFileInfo info{};
        ASSERT_EQ(KPXGetInfoFile(path.c_str(), &info), 1);
        EXPECT_EQ(info.width, 24);
        if (c.format == 100)
            EXPECT_STREQ(info.description, "Compressed, interlaced");
        expectAnimationUntouched();
        // Each case deletes and zeroes its image before the next one creates another, so TearDown
        // finds none left.
        KPXDeleteImage(g_hExportImage);
        g_hExportImage = 0;
    }
    EXPECT_EQ(dialogsFake.compressionQualitySeen, 85); // the last dialog's value, read back
    EXPECT_EQ(ReadRegInt("Dlgs\\Compress", "JPEGValue", 0, 0, 0), 85);
    // No case needs the export-format dialog or shows a message.
    EXPECT_EQ(dialogsFake.exportRuns, 0);
    EXPECT_TRUE(shellFake.boxes.empty());
}

TEST_F(FrameExport, ACancelledCompressionDialogOrAnUnknownNameSavesNothing) {
    exportImageOf(24);
    dialogsFake.compressionAnswer = IDCANCEL;
    // On cancel, the fake leaves the quality untouched and no file is written; afterwards the
    // registry is expected to read 70.
    EXPECT_EQ(doc->SaveAsOtherFormat(files.file("frame.jpg").c_str()), 0);
    EXPECT_FALSE(fs::exists(files.file("frame.jpg")));
    EXPECT_EQ(ReadRegInt("Dlgs\\Compress", "JPEGValue", 0, 0, 0), 70);

    // An unknown extension shows the not-a-GIF-name message before any compression dialog, so the
    // run count stays at 1 from the JPEG attempt.
    EXPECT_EQ(doc->SaveAsOtherFormat(files.file("frame.xyz").c_str()), 0);
    EXPECT_TRUE(boxSays(kfm5res::IDS_NOT_GIF_NAME));
    EXPECT_EQ(dialogsFake.compressionRuns, 1);
}

TEST_F(FrameExport, DepthsAFormatCannotHoldAskTheConversionQuestion) {
    struct Case {
        int depth;
        const char* name;
    } const cases[] = {{8, "frame.jpg"},  {24, "frame.gif"}, {4, "frame.tga"},
                       {24, "frame.ico"}, {1, "frame.mac"},  {8, "frame.wpg"}};
    // Each case pairs a format with a depth it cannot hold, such as 8 bits for JPEG or 24 for GIF,
    // except WPG, which holds 8 bits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exportImageOf(c.depth);
        shellFake.boxes.clear();
        shellFake.answers = {IDCANCEL}; // No
        const bool holds = std::string(c.name) == "frame.wpg";
        // Declined, the question saves nothing; WPG holds 8 bits and is written straight away.
        EXPECT_EQ(doc->SaveAsOtherFormat(files.file(c.name).c_str()), holds ? 1 : 0);
        EXPECT_EQ(boxSays(kfm5res::IDS_QUESTION_CONVERT_FOR_FORMAT), !holds);
        KPXDeleteImage(g_hExportImage);
        g_hExportImage = 0;
    }
    EXPECT_EQ(dialogsFake.exportRuns, 0);
}

// The fault: the answer to the conversion question was reported as a save whatever followed.
TEST_F(FrameExport, TheConversionRoadCountsAsSavedOnlyWhenAFileWasWritten) {
    makeUndoableChange();
    exportImageOf(8);
    const std::string asked = files.file("frame.jpg");
    struct Case {
        const char* what;
        int answer; // to the conversion question
        std::function<int(ExportFormatChoice&)> script;
        std::string written; // "" when nothing is
        int writtenBits = 0; // a colour JPEG reads as 24 bits, a grey one as 8
    };
    // The cases run in order against one asked name: declining the question, cancelling the
    // export-format dialog, a path in a missing folder, converting to JPEG at the asked path, and
    // choosing a PNG format under a .jpg name, which is written as other.png.
    const Case cases[] = {
        {"question answered No", IDCANCEL, chooses(asked, 90), ""},
        {"Chooser5 cancelled", IDYES_, nullptr, ""},
        {"the export fails", IDYES_, chooses(files.file("no/folder/frame.png"), 100), ""},
        {"converted to JPEG", IDYES_, chooses(asked, 90), asked, 24},
        {"another name and format", IDYES_, chooses(files.file("other.jpg"), 100),
         files.file("other.png"), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shellFake.answers = {c.answer};
        dialogsFake.exportScript = c.script;
        // DoSave returns true only when a file was written. The converted JPEG is removed after
        // its checks, so the asked path must not exist after any case.
        EXPECT_EQ(exportThroughSaveRoad(asked), !c.written.empty());
        if (!c.written.empty()) {
            KpxFileInfo info{};
            ASSERT_EQ(KPXGetInfoFile(c.written.c_str(), &info), 1);
            EXPECT_EQ(info.width, 24);
            // The 8-bit source reads as 24 bits once converted to JPEG and keeps 8 bits as PNG.
            EXPECT_EQ(info.bitsPerPixel, c.writtenBits);
            fs::remove(c.written);
        }
        EXPECT_FALSE(fs::exists(asked));
        expectAnimationUntouched();
    }
    EXPECT_TRUE(boxSays(kfm5res::IDS_EXPORT_SAVE_FAILED));
    // Four of the five cases answer Yes and reach the export-format dialog; the first declines
    // before it.
    EXPECT_EQ(dialogsFake.exportRuns, 4);
}

TEST_F(FrameExport, TheChooser5DialogSeesTheFileFormatsAndTitle) {
    exportImageOf(8);
    shellFake.answers = {IDYES_};
    // A title format of five bar-separated fields exposes the arguments. The extension of
    // Frame.JPG arrives lowercased, and the dialog is also given the width, height and depth.
    shellFake.strings[kfm5res::IDS_EXPORT_TITLE] = "%s|%s|%s|%s|%s";
    const std::string asked = files.file("Frame.JPG");
    doc->SaveAsOtherFormat(asked.c_str());
    const ExportFormatChoice& seen = dialogsFake.seen;
    EXPECT_EQ(seen.path, asked);
    EXPECT_EQ(seen.formatId, 90);
    EXPECT_EQ(seen.title, "Frame|.jpg|24|16|8"); // name, extension, size and depth
    // Nine formats are offered: index 6 is JPEG, and index 7 has id 100.
    ASSERT_EQ(seen.formats.size(), 9u);
    EXPECT_EQ(seen.formats[6].extension, ".jpg");
    EXPECT_EQ(seen.formats[7].id, 100);
}

TEST_F(FrameExport, ConversionSettingsAreReadAndWrittenBackWhateverTheAnswer) {
    exportImageOf(8);
    WriteRegInt("Dlgs\\Convert", "jpegQuality", 55);
    WriteRegString("Dlgs\\Convert", "InitPath", "/somewhere/");
    // With no script, the export-format dialog cancels, yet the settings are still written back.
    // Existing values keep their values, and the missing ones get dither 1 and background
    // 0xFFFFFF.
    shellFake.answers = {IDYES_};
    EXPECT_EQ(doc->SaveAsOtherFormat(files.file("frame.jpg").c_str()), 0);
    EXPECT_EQ(ReadRegInt("Dlgs\\Convert", "jpegQuality", 0, 0, 0), 55);
    EXPECT_EQ(ReadRegInt("Dlgs\\Convert", "ditherPalette", 0, 0, 0), 1);
    EXPECT_EQ(ReadRegInt("Dlgs\\Convert", "bkgndcolor", 0, 0, 0), 0xFFFFFF);
    EXPECT_EQ(ReadRegString("Dlgs\\Convert", "InitPath", ""), "/somewhere/");
}

TEST_F(FrameExport, AnExistingFileIsReplacedOnlyWhenTheUserAgrees) {
    exportImageOf(8);
    const std::string path = files.file("frame.jpg");
    writeFile(path, "kept");
    dialogsFake.exportScript = chooses(path, 90);
    // Answers are used in order: Yes to converting, then No to replacing, so the file is kept and
    // the result is 0. With Yes twice, the file is replaced.
    shellFake.answers = {IDYES_, IDCANCEL};
    EXPECT_EQ(doc->SaveAsOtherFormat(path.c_str()), 0);
    EXPECT_EQ(readFile(path), "kept");
    EXPECT_TRUE(boxSays(kfm5res::IDS_EXPORT_REPLACE_FILE));
    shellFake.answers = {IDYES_, IDYES_};
    EXPECT_EQ(doc->SaveAsOtherFormat(path.c_str()), 1);
    EXPECT_NE(readFile(path), "kept");
}

// A read-only file is left as it is on both roads, and the message says why; a direct save
// that fails for another reason says that it failed.
TEST_F(FrameExport, AReadOnlyFileIsNotReplacedAndTheMessageSaysSo) {
    const std::string path = files.file("frame.png");
    writeFile(path, "kept");
    // Removing write permission makes the file read-only for its owner; the direct save road must
    // show the not-writable message and keep the content.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
    exportImageOf(8);
    EXPECT_FALSE(exportThroughSaveRoad(path));
    EXPECT_TRUE(boxSays(kfm5res::IDS_SAVE_NOT_WRITABLE));
    EXPECT_EQ(readFile(path), "kept");

    shellFake.boxes.clear();
    const std::string jpeg = files.file("frame.jpg");
    writeFile(jpeg, "kept");
    fs::permissions(jpeg, fs::perms::owner_read);
    dialogsFake.exportScript = chooses(jpeg, 90);
    shellFake.answers = {IDYES_, IDYES_}; // convert, then replace
    EXPECT_EQ(doc->SaveAsOtherFormat(jpeg.c_str()), 0);
    EXPECT_TRUE(boxSays(kfm5res::IDS_SAVE_NOT_WRITABLE));
    // On the conversion road, the not-writable message replaces the export-failed one instead of
    // adding to it.
    EXPECT_FALSE(boxSays(kfm5res::IDS_EXPORT_SAVE_FAILED));
    EXPECT_EQ(readFile(jpeg), "kept");

    shellFake.boxes.clear();
    // A path in a missing folder fails for a different reason and gives the export-failed message
    // instead.
    EXPECT_FALSE(exportThroughSaveRoad(files.file("no/folder/frame.png")));
    EXPECT_TRUE(boxSays(kfm5res::IDS_EXPORT_SAVE_FAILED));
}

TEST_F(FrameExport, WithoutChooser5OrAnExportImageTheRoadEndsWithItsMessage) {
    exportImageOf(8);
    // The temporary files folder holds no Chooser5 library, so the conversion road stops with the
    // library-missing message before any dialog.
    SetExportLibraryFolder(files.path().string() + "/");
    shellFake.answers = {IDYES_};
    EXPECT_EQ(doc->SaveAsOtherFormat(files.file("frame.jpg").c_str()), 0);
    EXPECT_TRUE(boxSays(kfm5res::IDS_EXPORT_LIBRARY_MISSING));
    EXPECT_EQ(dialogsFake.exportRuns, 0);

    SetExportLibraryFolder("");
    KPXDeleteImage(g_hExportImage);
    g_hExportImage = 0;
    // With no export image, ExportFramesWithDialog returns false and says why.
    EXPECT_FALSE(doc->ExportFramesWithDialog(files.file("frame.jpg").c_str()));
    EXPECT_TRUE(boxSays(kfm5res::IDS_EXPORT_NO_IMAGE));
}

// The stand-in itself: the record it gets back holds the chosen format, a path of that format
// and a depth the format holds.
TEST(Chooser5, TheRecordGetsTheChosenFormatWithItsExtensionAndADepthItHolds) {
    // Chooser5.so is loaded from the program folder, and its entry point is looked up by
    // kExportDialogEntry.
    const std::string library = (kfm::test::programFolder() / "Chooser5.so").string();
    HMODULE module = LoadLibraryA(library.c_str());
    ASSERT_NE(module, nullptr);
    const auto entry =
        reinterpret_cast<DoDlgExportBmpProc>(GetProcAddress(module, kExportDialogEntry));
    ASSERT_NE(entry, nullptr);
    // Replaces the dialog: Host sets the format and path it was given and returns answer.
    struct Host : kfm::exportdialog::ExportDialogHost {
        int run(HWND, kfm::exportdialog::ExportChoice& c) override {
            c.formatId = format;
            c.path = path;
            return answer;
        }
        std::int32_t format = 0;
        std::string path;
        int answer = IDOK;
    } host;
    kfm::exportdialog::setExportDialogHost(&host);
    struct Case {
        std::int32_t format;
        const char* path;
        int bits;
        const char* finalPath;
        int finalBits;
        int result;
    } const cases[] = {
        {90, "/x/a.png", 8, "/x/a.jpg", 24, 1}, {20, "/x/a", 24, "/x/a.gif", 8, 1},
        {100, "/x/a.png", 4, "/x/a.png", 4, 1}, {80, "/x/a.tga", 4, "/x/a.tga", 8, 1},
        {60, "/x/a.ico", 8, "/x/in.bmp", 8, 0}, {100, "", 8, "/x/in.bmp", 8, 0},
    };
    // Each case starts from a record with path /x/in.bmp, format 40 and the case's depth. JPEG
    // renames a.png to a.jpg and raises 8 bits to 24. GIF adds .gif to a path with no extension
    // and lowers 24 to 8. PNG keeps 4 bits, and TGA raises 4 to 8. Format 60 with a.ico, and an
    // empty path, both return 0 and leave the path and depth unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ExportDialogRecord record{};
        std::strcpy(record.path, "/x/in.bmp");
        record.formatId = 40;
        record.bitsPerPixel = c.bits;
        host.format = c.format;
        host.path = c.path;
        EXPECT_EQ(entry(nullptr, &record, "title"), c.result);
        EXPECT_STREQ(record.path, c.finalPath);
        EXPECT_EQ(record.bitsPerPixel, c.finalBits);
    }
    // The settings' compression word (1 by default) means grey to the JPEG writer: a JPEG is
    // grey only by the grey setting, and other formats keep the word.
    const struct {
        std::int32_t format;
        int grey;
        int compress;
    } words[] = {{90, 0, 0}, {90, 1, 1}, {100, 0, 1}, {30, 1, 1}};
    host.path = "/x/a";
    for (const auto& w : words) {
        ExportDialogRecord record{};
        record.bitsPerPixel = 8;
        record.compress = 1;
        record.grayScale = w.grey;
        host.format = w.format;
        EXPECT_EQ(entry(nullptr, &record, "title"), 1);
        EXPECT_EQ(record.compress, w.compress) << w.format << " grey " << w.grey;
    }
    host.answer = IDCANCEL;
    ExportDialogRecord record{};
    // Once the host cancels and the title is null, and again when the record is null, the entry
    // returns 0.
    EXPECT_EQ(entry(nullptr, &record, nullptr), 0);
    EXPECT_EQ(entry(nullptr, nullptr, "title"), 0);
    // The local host is unregistered before it goes out of scope and before the library is freed.
    kfm::exportdialog::setExportDialogHost(nullptr);
    FreeLibrary(module);
}

} // namespace
