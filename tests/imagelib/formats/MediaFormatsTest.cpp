/*
 * Exercises the media-format queries: recognising a file by its content and then its extension,
 * counting and listing the audio and video tables, naming ids, reading file info, and when the
 * FFmpeg modules get mapped. Fixtures are byte vectors padded with zeros to at least 16 bytes.
 * StreamedMedia sets a test override of streamed-media support for one scope, so a single file can
 * be checked under both settings in turn. The last test uses no override, so it sees the library's
 * own answer.
 */
#include "MediaFormats.h"

#include "MappedObjects.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kfm::test::isMapped;

using Bytes = std::vector<std::uint8_t>;

// Pads with zeros but never cuts: "ABC anything" (12 bytes) becomes 16 bytes, and a head longer
// than size is kept whole.
Bytes bytesOf(const std::string& head, std::size_t size = 16) {
    Bytes bytes(head.begin(), head.end());
    bytes.resize(std::max(bytes.size(), size), 0);
    return bytes;
}

// The explicit length of 16 keeps the embedded NULs of the size field; without it the string would
// stop at the first zero after "RIFF\x10".
const Bytes kAvi = bytesOf(std::string("RIFF\x10\0\0\0AVI LIST", 16));
const Bytes kWave = bytesOf(std::string("RIFF\x10\0\0\0WAVEfmt ", 16));
// Twelve characters are kept so the zero bytes survive; bytesOf then pads the result to 16.
const Bytes kMidi = bytesOf(std::string("MThd\0\0\0\x06\0\x01\0\x02", 12));
const Bytes kAbc = bytesOf("ABC anything");
const Bytes kOther = bytesOf("just some bytes");

// A 1 x 1 24-bit BMP of one grey pixel.
const Bytes kOnePixelBmp = {'B', 'M', 58, 0, 0, 0, 0, 0, 0,  0, 54, 0, 0, 0, 40,  0,   0,   0, 1, 0,
                            0,   0,   1,  0, 0, 0, 1, 0, 24, 0, 0,  0, 0, 0, 4,   0,   0,   0, 0, 0,
                            0,   0,   0,  0, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 128, 128, 128, 0};

// Streamed media on or off for the scope.
class StreamedMedia {
public:
    explicit StreamedMedia(int support) { KrvSetStreamedMediaSupportForTest(support); }
    // Passing -1 on destruction keeps one setting from carrying over into the next expectation or
    // test.
    ~StreamedMedia() { KrvSetStreamedMediaSupportForTest(-1); }
};

// File name, content, answer without streamed media, answer with it.
TEST(MediaFormats, RecognisesFilesByContentThenExtension) {
    // The reference member binds to the namespace-level constants, which outlive the loop.
    const struct {
        const char* name;
        const Bytes& bytes;
        int without;
        int with;
    } cases[] = {
        {"clip.avi", kAvi, 2010, 2010},
        {"clip.mov", kAvi, 2010, 2010},
        {"clip.avi", kWave, 3010, 3010},
        {"movie.flc", kOther, 2030, 2030},
        {"movie.FLI", kOther, 2020, 2020},
        {"movie.flc", kAbc, 0, 0},
        {"movie.flc", kAvi, 2010, 2010},
        {"song.mp2", kOther, 0, 3090},
        {"film.mpg", kOther, 0, 2040},
        {"film.qt", kOther, 0, 2110},
        {"tune.mid", kOther, 3020, 3020},
        {"tune.rmi", kOther, 3030, 3030},
        {"tune.dat", kMidi, 3020, 3020},
        {"sound.aiff", kOther, 0, 3080},
        {"sound.wav", kOther, 0, 0},
        {"notes.txt", kOther, 0, 0},
        {"*.avi", kAvi, 0, 0},
    };
    const kfm::test::TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(kfm::test::writeFileBytes(path, c.bytes));
        for (const int streamed : {0, 1}) {
            // Built inside the inner loop, so the override is cleared before the other setting is
            // tried.
            const StreamedMedia support(streamed);
            EXPECT_EQ(KRVGetFormatFile(path.c_str()), streamed ? c.with : c.without)
                << c.name << " streamed " << streamed;
        }
    }
    // A file that does not exist gives 0 even though its extension is a known one.
    EXPECT_EQ(KRVGetFormatFile(dir.file("missing.avi").c_str()), 0);
    const std::string shortFile = dir.file("short.flc");
    // With 11 zero bytes under .flc the answer is 0, while 16-byte kOther under the same extension
    // gives 2030, so short content is turned away before the extension is consulted.
    ASSERT_TRUE(kfm::test::writeFileBytes(shortFile, Bytes(11, 0)));
    EXPECT_EQ(KRVGetFormatFile(shortFile.c_str()), 0);
}

TEST(MediaFormats, CountsFollowStreamedMediaButEnumerationDoesNot) {
    for (const int streamed : {0, 1}) {
        const StreamedMedia support(streamed);
        // Only the counts follow the setting: with streamed media off the count is 3, yet index 7
        // still enumerates, so enumeration walks the whole table.
        EXPECT_EQ(KRVACountImportFormats(), streamed ? 11 : 3);
        EXPECT_EQ(KRVACountExportFormats(), streamed ? 11 : 3);
        EXPECT_EQ(KRVSCountImportFormats(), streamed ? 9 : 3);
        EXPECT_EQ(KRVSCountExportFormats(), streamed ? 9 : 3);
        KpxFormatEntry entry{};
        ASSERT_EQ(KRVAEnumerateImportFormats(7, &entry), 1);
        EXPECT_STREQ(entry.extension, ".mpe");
        EXPECT_EQ(entry.formatId, 2080);
        EXPECT_STRNE(entry.name, "");
        // Index 11 is one past the 11 export entries.
        EXPECT_EQ(KRVAEnumerateExportFormats(11, &entry), 0);
        EXPECT_EQ(KRVAEnumerateImportFormats(-1, &entry), 0);
        ASSERT_EQ(KRVSEnumerateExportFormats(8, &entry), 1);
        EXPECT_EQ(entry.formatId, 3090);
        EXPECT_EQ(KRVSEnumerateImportFormats(9, &entry), 0);
    }
}

TEST(MediaFormats, NamesOnlyIdsOfTheTables) {
    KpxFormatEntry entry{};
    ASSERT_EQ(KRVGetFormatName(2100, &entry), 1);
    EXPECT_STREQ(entry.extension, ".mov");
    ASSERT_EQ(KRVGetFormatName(3040, &entry), 1);
    EXPECT_STREQ(entry.extension, ".au");
    // Ids just beside the table entries and ids of other families are all refused.
    for (const int id : {2000, 2011, 3000, 3091, 1010, 4000})
        EXPECT_EQ(KRVGetFormatName(id, &entry), 0) << id;
    EXPECT_EQ(KRVGetFormatName(2010, nullptr), 0);
}

TEST(MediaFormats, InfoGivesFormatBlankDescriptionAndSize) {
    const kfm::test::TempDir dir;
    const std::string path = dir.file("clip.avi");
    // Twelve characters padded to 40 bytes, so fileSize must report the file's whole length, not
    // its header.
    ASSERT_TRUE(kfm::test::writeFileBytes(path, bytesOf(std::string("RIFF\0\0\0\0AVI ", 12), 40)));
    KrvFileInfo info{};
    ASSERT_EQ(KRVAGetInfoFile(path.c_str(), &info), 1);
    EXPECT_EQ(info.formatId, 2010);
    EXPECT_STREQ(info.description, " ");
    EXPECT_EQ(info.fileSize, 40);
    EXPECT_EQ(KRVSGetInfoFile(dir.file("none.wav").c_str(), &info), 0);
}

// FFmpeg here opens the streamed formats: the answer the list gives without a test override.
// The library maps FFmpeg only for that question (or a clip), never to load a still.
TEST(MediaFormats, FfmpegOpensTheStreamedFormatsAndIsMappedOnlyForThem) {
    const auto ffmpegMapped = [] { return isMapped("libavformat"); };
    // Records whether the video module was already mapped, because only then can the still load be
    // shown not to map libavformat.
    const bool askedBefore = isMapped("libKfmVideoFFmpeg");
    const kfm::test::TempDir dir;
    const std::string still = dir.file("grey.bmp");
    ASSERT_TRUE(kfm::test::writeFileBytes(still, kOnePixelBmp));
    const KpxHandle image = KPXLoadImage(nullptr, still.c_str(), nullptr);
    ASSERT_GT(image, 0);
    KPXDeleteImage(image);
    if (!askedBefore) // each test runs in a process of its own under CTest
        EXPECT_FALSE(ffmpegMapped());
    // Asking for streamed support with no override is what maps FFmpeg; the count of 11 matches
    // the streamed setting above.
    EXPECT_EQ(KRVSupportActiveMovie(), 1);
    EXPECT_EQ(KRVACountImportFormats(), 11);
    EXPECT_TRUE(ffmpegMapped());
}

} // namespace
