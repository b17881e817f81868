// KTF drawings kept in structured storage (OLE compound files): recognition by their Header
// stream, the info's extra value, and the preview their stream "preview.bmp" holds. The files
// are written here with libgsf's writer; the damaged ones are copies with a field changed.
#include "Bitra5.h"

#include "CompoundFileWriter.h"
#include "HeapPeak.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using kfm::test::compoundFile;
using kfm::test::CompoundFileLayout;
using kfm::test::HandEntry;
using kfm::test::handWrittenCompoundFile;
using kfm::test::StoredStream;

constexpr int kKtf = 1040;
constexpr int kKtfStorage = 1041; // the last table row of ".ktf"
constexpr std::uint32_t kMark = 0x24522690;

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

Bytes ktfHeader(std::uint32_t version = 0x20000, std::size_t size = 84,
                std::uint32_t mark = kMark) {
    Bytes header(size, 0x5A);
    put32(header, 4, mark);
    put32(header, 8, version);
    return header;
}

// A BMP of a picture whose top half is red and bottom half blue, with a green column at the left.
Bytes bmpPicture(const kfm::test::TempDir& dir, int width, int height) {
    const KpxHandle image = KPXCreateImage(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = KPXGetBits(image) +
                              static_cast<std::size_t>(height - 1 - y) * KPXGetScanBytes(image) +
                              static_cast<std::size_t>(x) * 3;
            p[0] = y < height / 2 ? 0 : 255;
            p[1] = x < width / 8 ? 255 : 0;
            p[2] = y < height / 2 ? 255 : 0;
        }
    const std::string path = dir.file("picture.bmp");
    EXPECT_EQ(KPXSaveImage(image, path.c_str(), 40, 1, 0, nullptr), 1);
    KPXDeleteImage(image);
    return kfm::test::readFileBytes(path);
}

std::uint32_t word32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// A stream of a compound file as libgsf's `gsf cat` reads it.
Bytes gsfCat(const kfm::test::TempDir& dir, const std::string& file, const std::string& stream) {
    const std::string out = dir.file("gsf-cat.out");
    EXPECT_EQ(std::system(
                  ("gsf cat '" + file + "' '" + stream + "' > '" + out + "' 2>/dev/null").c_str()),
              0);
    return kfm::test::readFileBytes(out);
}

// The BMP scaled into the box as a preview scales it.
KpxHandle fittedPicture(const Bytes& bmp, int box) {
    KpxMemoryStream stream(bmp);
    return BitraNormalizePreviewSize(KPXLoadImageOleStream(nullptr, &stream, nullptr), box, box, 1);
}

// The most heap a look at a damaged file of this size may hold: the file's window (64 KiB), the
// readers' buffers and the compound file's tables read so far, which grow with the file.
std::int64_t heapBound(std::size_t fileSize) {
    return 128 * 1024 + 4 * static_cast<std::int64_t>(fileSize);
}

bool samePixels(KpxHandle a, KpxHandle b) {
    if (KPXWidth(a) != KPXWidth(b) || KPXHeight(a) != KPXHeight(b))
        return false;
    for (int y = 0; y < KPXHeight(a); ++y)
        for (int x = 0; x < KPXWidth(a); ++x)
            if (KPXSuckColor(a, x, y, x, y) != KPXSuckColor(b, x, y, x, y))
                return false;
    return true;
}

// Whether the preview shown is the BMP scaled into the box, pixel for pixel.
bool isFittedPicture(KpxHandle shown, const Bytes& bmp, int box) {
    const KpxHandle expected = fittedPicture(bmp, box);
    const bool same = samePixels(shown, expected);
    KPXDeleteImage(expected);
    return same;
}

// Hand-written directories: the root, a Header stream of headerBytes and then `count` empty
// streams, each the right sibling of the entry before it, or storages, each the child of the one
// before it: the longest shapes of sibling and child links a walk of the tree may meet.
enum class Chain { Siblings, NestedStorages };
std::vector<HandEntry> chainedDirectory(Chain shape, std::size_t count,
                                        std::size_t headerBytes = 4096) {
    std::vector<HandEntry> entries(count + 2);
    entries[0].name = "Root Entry";
    entries[0].type = HandEntry::Root;
    entries[0].child = 1;
    entries[1].name = "Header";
    entries[1].bytes = ktfHeader(0x20000, headerBytes);
    entries[1].right = count ? 2 : kfm::test::kNoEntry;
    for (std::size_t i = 2; i + 1 < entries.size(); ++i) {
        const auto following = static_cast<std::uint32_t>(i + 1);
        if (shape == Chain::NestedStorages)
            entries[i].child = following;
        else
            entries[i].right = following;
    }
    for (std::size_t i = 2; i < entries.size(); ++i) {
        entries[i].name = "Entry" + std::to_string(i);
        if (shape == Chain::NestedStorages)
            entries[i].type = HandEntry::Storage;
    }
    return entries;
}

class KtfStorage : public ::testing::Test {
protected:
    void SetUp() override { liveBefore = KpxLiveImageCount(); }
    void TearDown() override { EXPECT_EQ(KpxLiveImageCount(), liveBefore); }

    std::string write(const std::string& name, const Bytes& bytes) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(kfm::test::writeFileBytes(path, bytes));
        return path;
    }
    // A drawing with a Header stream and a preview stream of a picture of this size; 48 x 32
    // lies in whole sectors, 16 x 8 in the small-stream sectors.
    Bytes drawing(int width, int height) {
        preview = bmpPicture(dir, width, height);
        return compoundFile({{"Header", ktfHeader()}, {"preview.bmp", preview}});
    }

    kfm::test::TempDir dir;
    Bytes preview;
    int liveBefore = 0;
};

TEST_F(KtfStorage, IsRecognisedByItsHeaderStream) {
    struct Case {
        const char* what;
        std::vector<StoredStream> streams;
        const char* name;
        int format;
    };
    const Case cases[] = {
        {"a valid header", {{"Header", ktfHeader()}}, "a.ktf", kKtf},
        {"whatever the file's name", {{"Header", ktfHeader()}}, "a.cdr", kKtf},
        {"the highest version", {{"Header", ktfHeader(0x30000)}}, "a.dat", kKtf},
        {"the stream's name in other case", {{"HEADER", ktfHeader()}}, "a.dat", kKtf},
        {"a longer header", {{"Header", ktfHeader(1, 5000)}}, "a.dat", kKtf},
        {"a version too new", {{"Header", ktfHeader(0x30001)}}, "a.ktf", kKtfStorage},
        {"another mark", {{"Header", ktfHeader(1, 84, kMark + 1)}}, "a.ktf", kKtfStorage},
        {"a header of 83 bytes", {{"Header", ktfHeader(1, 83)}}, "a.dat", 0},
        {"a storage named Header", {{"Header", {}, true}}, "a.ktf", kKtfStorage},
        {"no header", {{"preview.bmp", ktfHeader()}}, "a.dat", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write(c.name, compoundFile(c.streams));
        EXPECT_EQ(KDRGetFormatFile(path.c_str()), c.format);
    }
}

TEST_F(KtfStorage, InfoTakesTheVersionAsItsExtraValue) {
    const Bytes file = compoundFile({{"Header", ktfHeader(0x20104)}});
    KdrFileInfo info{};
    ASSERT_EQ(KDRGetInfoFile(write("a.ktf", file).c_str(), &info), 1);
    EXPECT_EQ(info.formatId, kKtfStorage);
    EXPECT_EQ(info.width, 299);
    EXPECT_EQ(info.height, 299);
    EXPECT_EQ(info.fileSize, static_cast<std::int32_t>(file.size()));
    EXPECT_EQ(info.extra, 0x20104);
    EXPECT_STREQ(info.description, "");

    const Bytes unknown = compoundFile({{"Header", ktfHeader(0x40000)}});
    ASSERT_EQ(KDRGetInfoFile(write("b.ktf", unknown).c_str(), &info), 1);
    EXPECT_EQ(info.extra, 0);
}

TEST_F(KtfStorage, PreviewIsItsPreviewStreamFittedIntoTheBox) {
    for (const auto& [width, height] : {std::pair{48, 32}, std::pair{16, 8}}) {
        SCOPED_TRACE(width);
        const std::string path = write("a.ktf", drawing(width, height));
        const KpxHandle shown = KDRLoadImagePreviewOffset(path.c_str(), 0, 24, 24, 0);
        ASSERT_NE(shown, 0);
        EXPECT_EQ(KPXWidth(shown), 24);
        EXPECT_EQ(KPXHeight(shown), 24 * height / width);
        EXPECT_TRUE(isFittedPicture(shown, preview, 24));
        EXPECT_EQ(KPXSuckColor(shown, 20, 1, 20, 1), RGB(255, 0, 0));
        KPXDeleteImage(shown);
    }
}

TEST_F(KtfStorage, DrawingAtAnOffsetInsideALargerFile) {
    Bytes file(777, 0x33);
    const Bytes drawn = drawing(48, 32);
    file.insert(file.end(), drawn.begin(), drawn.end());
    file.insert(file.end(), 300, 0x44);
    const std::string path = write("a.ktf", file);

    EXPECT_EQ(KDRGetFormatFileOffset(path.c_str(), 777), kKtf);
    EXPECT_EQ(KDRGetFormatFileOffset(path.c_str(), 0), kKtfStorage);
    EXPECT_EQ(KDRGetFormatFileOffset(path.c_str(), 778), kKtfStorage);
    KdrFileInfo info{};
    ASSERT_EQ(KDRGetInfoFileOffset(path.c_str(), 777, &info), 1);
    EXPECT_EQ(info.extra, 0x20000);
    EXPECT_EQ(info.fileSize, static_cast<std::int32_t>(file.size() - 777));

    const KpxHandle shown = KDRLoadImagePreviewOffset(path.c_str(), 777, 24, 24, 0);
    ASSERT_NE(shown, 0);
    EXPECT_TRUE(isFittedPicture(shown, preview, 24));
    KPXDeleteImage(shown);
    EXPECT_EQ(KDRLoadImagePreviewOffset(path.c_str(), 0, 24, 24, 0), 0);
}

TEST_F(KtfStorage, WithoutAPreviewStreamThereIsNoPreview) {
    const std::string path = write("a.ktf", compoundFile({{"Header", ktfHeader()}}));
    EXPECT_EQ(KDRGetFormatFile(path.c_str()), kKtf);
    // The next places a KTF drawing keeps its preview are not in a compound file, and the
    // drawing itself needs the outside drawing library.
    EXPECT_EQ(KDRLoadImagePreviewOffset(path.c_str(), 0, 24, 24, 0), 0);
}

// Damaged files never stop or hang and hold little more memory than the file: the reader's
// buffers, a window of the file and the tables read of it. A file whose damage takes bytes of the
// preview gives none; where a chain loops only after its last sector, nothing is lost and the
// preview may still come, whole.
TEST_F(KtfStorage, DamagedFilesGiveNoPreviewWithinASmallHeap) {
    using Damage = std::function<void(Bytes&, CompoundFileLayout&)>;
    const auto previewEntry = [](CompoundFileLayout& l) { return l.entry("preview.bmp"); };
    const auto previewStart = [&](CompoundFileLayout& l) {
        return l.word(previewEntry(l) + CompoundFileLayout::kStart);
    };
    enum Outcome { None, NoneOrWhole };
    struct Case {
        const char* what;
        int width; // of the stored picture: 48 lies in whole sectors, 16 in small ones
        Outcome outcome;
        Damage damage;
    };
    const Case cases[] = {
        {"cut in its header", 48, None, [](Bytes& f, CompoundFileLayout&) { f.resize(300); }},
        {"cut in half", 48, None, [](Bytes& f, CompoundFileLayout&) { f.resize(f.size() / 2); }},
        {"cut by a sector", 48, None,
         [](Bytes& f, CompoundFileLayout&) { f.resize(f.size() - 512); }},
        {"the preview's chain loops on itself", 48, None,
         [&](Bytes&, CompoundFileLayout& l) {
             l.setWord(l.fatEntry(previewStart(l)), previewStart(l));
         }},
        {"the preview's chain loops back after its end", 48, NoneOrWhole,
         [&](Bytes&, CompoundFileLayout& l) {
             l.setWord(l.fatEntry(l.lastOfChain(previewStart(l))), previewStart(l));
         }},
        {"the preview's chain points past the end", 48, None,
         [&](Bytes&, CompoundFileLayout& l) {
             l.setWord(l.fatEntry(previewStart(l)), 0x00100000);
         }},
        {"the preview starts past the end", 48, None,
         [&](Bytes&, CompoundFileLayout& l) {
             l.setWord(previewEntry(l) + CompoundFileLayout::kStart, 0x00100000);
         }},
        {"the preview states 2 GB", 48, None,
         [&](Bytes&, CompoundFileLayout& l) {
             l.setWord(previewEntry(l) + CompoundFileLayout::kSize, 0x7FFFFFF0);
         }},
        {"a small preview states 2 GB", 16, None,
         [&](Bytes&, CompoundFileLayout& l) {
             l.setWord(previewEntry(l) + CompoundFileLayout::kSize, 0x7FFFFFF0);
         }},
        {"a small preview's chain loops on itself", 16, None,
         [&](Bytes&, CompoundFileLayout& l) {
             const std::uint32_t start = previewStart(l);
             l.setWord(CompoundFileLayout::sectorAt(l.miniFatStart()) + 4 * start, start);
         }},
        {"the small sectors' table loops after its end", 16, NoneOrWhole,
         [](Bytes&, CompoundFileLayout& l) {
             l.setWord(l.fatEntry(l.miniFatStart()), l.miniFatStart());
         }},
        {"the directory's chain loops after its end", 48, NoneOrWhole,
         [](Bytes&, CompoundFileLayout& l) {
             l.setWord(l.fatEntry(l.directoryStart()), l.directoryStart());
         }},
        {"the preview's entry is its own sibling", 48, NoneOrWhole,
         [&](Bytes&, CompoundFileLayout& l) {
             const std::size_t at = previewEntry(l);
             l.setWord(at + CompoundFileLayout::kLeft, l.indexOf(at));
             l.setWord(at + CompoundFileLayout::kRight, l.indexOf(at));
         }},
        {"the root is its own child", 48, None,
         [](Bytes&, CompoundFileLayout& l) {
             l.setWord(l.entry("Root Entry") + CompoundFileLayout::kChild, 0);
         }},
        {"the table states two billion sectors", 48, None,
         [](Bytes&, CompoundFileLayout& l) { l.setWord(0x2C, 0x7FFFFFFF); }},
        {"the table's sector lies past the end", 48, None,
         [](Bytes&, CompoundFileLayout& l) { l.setWord(0x4C, 0x00100000); }},
        {"the table's extension states two billion sectors", 48, None,
         [](Bytes&, CompoundFileLayout& l) {
             l.setWord(0x44, 0);
             l.setWord(0x48, 0x7FFFFFFF);
         }},
        {"sectors of 2^30 bytes", 48, None, [](Bytes& f, CompoundFileLayout&) { f[0x1E] = 30; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = drawing(c.width, c.width * 2 / 3);
        CompoundFileLayout layout(file);
        ASSERT_TRUE(layout.isSmallFile());
        c.damage(file, layout);
        const std::string path = write("a.ktf", file);
        KpxHandle shown = 0;
        {
            const kfm::test::HeapPeak peak;
            KdrFileInfo info{};
            KDRGetFormatFile(path.c_str());
            KDRGetInfoFile(path.c_str(), &info);
            shown = KDRLoadImagePreviewOffset(path.c_str(), 0, 24, 24, 0);
            EXPECT_LT(peak.bytes(), heapBound(file.size()));
        }
        if (c.outcome == None || shown == 0) {
            EXPECT_EQ(shown, 0);
            continue;
        }
        EXPECT_TRUE(isFittedPicture(shown, preview, 24));
        KPXDeleteImage(shown);
    }
}

// Preview streams that hold no picture, or one far larger than their bytes, give none.
TEST_F(KtfStorage, PreviewStreamsWithoutAPictureGiveNoPreview) {
    Bytes hugeBmp(54 + 100, 0);
    hugeBmp[0] = 'B';
    hugeBmp[1] = 'M';
    put32(hugeBmp, 2, static_cast<std::uint32_t>(hugeBmp.size()));
    put32(hugeBmp, 10, 54);
    put32(hugeBmp, 14, 40);
    put32(hugeBmp, 18, 30000);
    put32(hugeBmp, 22, 30000);
    hugeBmp[26] = 1;
    hugeBmp[28] = 24;
    for (const Bytes& stored : {Bytes(5000, 0x42), hugeBmp, Bytes{}}) {
        SCOPED_TRACE(stored.size());
        const std::string path =
            write("a.ktf", compoundFile({{"Header", ktfHeader()}, {"preview.bmp", stored}}));
        const kfm::test::HeapPeak peak;
        EXPECT_EQ(KDRLoadImagePreviewOffset(path.c_str(), 0, 24, 24, 0), 0);
        EXPECT_LT(peak.bytes(), heapBound(std::filesystem::file_size(path)));
    }
}

// A directory larger than a drawing can need (more than 4096 entries) is no drawing's, whatever
// its shape: the reader follows the directory's chain to its end before it reads an entry, and
// turns it away there. The three looks at such a file take far fewer allocations than the file
// has entries.
TEST_F(KtfStorage, DirectoriesLargerThanADrawingNeedsAreNoDrawing) {
    // The first compound file opens the storage module, whose start is not the look's work.
    EXPECT_EQ(KDRGetFormatFile(write("small.ktf", compoundFile({{"Header", ktfHeader()}})).c_str()),
              kKtf);
    struct Case {
        const char* what;
        Bytes file;
        const char* name;
        int format;
    };
    const Case cases[] = {
        {"40,000 siblings in 512-byte sectors",
         handWrittenCompoundFile(chainedDirectory(Chain::Siblings, 40000)), "a.ktf", kKtfStorage},
        {"40,000 siblings in 4096-byte sectors",
         handWrittenCompoundFile(chainedDirectory(Chain::Siblings, 40000), 4), "a.ktf",
         kKtfStorage},
        {"20,000 nested storages",
         handWrittenCompoundFile(chainedDirectory(Chain::NestedStorages, 20000)), "a.ktf",
         kKtfStorage},
        {"40,000 siblings in a file named as another format's",
         handWrittenCompoundFile(chainedDirectory(Chain::Siblings, 40000)), "a.doc", 0},
        // 7 MB of Header put the directory's sectors past those the header's list of allocation
        // table sectors covers: their chain is found through the list's own sectors.
        {"40,000 siblings beyond the header's table list",
         handWrittenCompoundFile(chainedDirectory(Chain::Siblings, 40000, 7 << 20)), "a.ktf",
         kKtfStorage},
        {"4097 entries in 512-byte sectors",
         handWrittenCompoundFile(chainedDirectory(Chain::Siblings, 4095)), "a.ktf", kKtfStorage},
        {"4097 entries in 4096-byte sectors",
         handWrittenCompoundFile(chainedDirectory(Chain::Siblings, 4095), 4), "a.ktf", kKtfStorage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write(c.name, c.file);
        const kfm::test::HeapPeak peak;
        EXPECT_EQ(KDRGetFormatFile(path.c_str()), c.format);
        KdrFileInfo info{};
        EXPECT_EQ(KDRGetInfoFile(path.c_str(), &info), c.format ? 1 : 0);
        EXPECT_EQ(info.extra, 0);
        EXPECT_EQ(KDRLoadImagePreviewOffset(path.c_str(), 0, 24, 24, 0), 0);
        EXPECT_LT(peak.allocations(), 10000);
    }
}

// A drawing of 300 MB (sparse on disk) whose header states an allocation table of one sector fewer
// than the file has, where 4800 would cover them: a reader taking the table as stated would hold
// 300 MB of it. It is no drawing.
TEST_F(KtfStorage, ATableStatedFarPastTheFilesSectorsIsNoDrawing) {
    constexpr std::uintmax_t kSize = std::uintmax_t{300} << 20;
    Bytes file = handWrittenCompoundFile(chainedDirectory(Chain::Siblings, 0));
    put32(file, 0x2C, static_cast<std::uint32_t>((kSize - 512) / 512 - 1));
    const std::string path = write("a.ktf", file);
    std::filesystem::resize_file(path, kSize);
    const kfm::test::HeapPeak peak;
    EXPECT_EQ(KDRGetFormatFile(path.c_str()), kKtfStorage);
    KdrFileInfo info{};
    EXPECT_EQ(KDRGetInfoFile(path.c_str(), &info), 1);
    EXPECT_EQ(info.extra, 0);
    EXPECT_EQ(KDRLoadImagePreviewOffset(path.c_str(), 0, 24, 24, 0), 0);
    EXPECT_LT(peak.bytes(), 16 << 20);
}

TEST_F(KtfStorage, DirectoriesADrawingCanNeedStillRead) {
    // 4096 entries, the most a drawing's directory may have, and a thousand streams of a drawing
    // besides its Header and preview.
    for (const int version : {3, 4}) {
        SCOPED_TRACE(version);
        const std::string path = write(
            "a.ktf", handWrittenCompoundFile(chainedDirectory(Chain::Siblings, 4094), version));
        EXPECT_EQ(KDRGetFormatFile(path.c_str()), kKtf);
    }
    std::vector<StoredStream> streams{{"Header", ktfHeader()}};
    for (int i = 0; i < 1000; ++i)
        streams.push_back({"Part" + std::to_string(i), Bytes(16, 0x11)});
    preview = bmpPicture(dir, 48, 32);
    streams.push_back({"preview.bmp", preview});
    const std::string path = write("a.ktf", compoundFile(streams));
    EXPECT_EQ(KDRGetFormatFile(path.c_str()), kKtf);
    KdrFileInfo info{};
    ASSERT_EQ(KDRGetInfoFile(path.c_str(), &info), 1);
    EXPECT_EQ(info.extra, 0x20000);
    const KpxHandle shown = KDRLoadImagePreviewOffset(path.c_str(), 0, 24, 24, 0);
    ASSERT_NE(shown, 0);
    EXPECT_TRUE(isFittedPicture(shown, preview, 24));
    KPXDeleteImage(shown);
}

} // namespace

// Files laid out sector by sector, most of them sparse: the shapes in which a table sector lies
// where no list names it, sectors are too large, a table is stated far past the file, a table's
// sector lies past 4 GiB, or the small-block table's chain is far longer than its stream needs.
// Each damaged file is no drawing; its undamaged twin shows that the layout is a drawing
// otherwise. The reader reads only the tables' sectors its chains need, in a few allocations.
namespace sparse {

using kfm::test::SparseCompoundFile;
using Entry = SparseCompoundFile::Entry;
constexpr std::uint32_t kVersion = 0x20104;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// A directory of one sector at `directoryAt`: the root and a Header stream of 4096 bytes (eight
// whole sectors) at `headerAt`, whose chains lie in the table sectors tableAt names.
template <typename TableAt>
void putDrawing(SparseCompoundFile& f, std::uint32_t directoryAt, std::uint32_t headerAt,
                TableAt tableAt) {
    f.setHeader(0x30, directoryAt);
    f.setEntries(directoryAt, {{"Root Entry", HandEntry::Root, SparseCompoundFile::kEnd, 0,
                                kfm::test::kNoEntry, kfm::test::kNoEntry, 1},
                               {"Header", HandEntry::Stream, headerAt, 4096}});
    f.setBytes(headerAt, ktfHeader(kVersion, 512));
    f.chain(directoryAt, 1, tableAt);
    f.chain(headerAt, 8, tableAt);
}

// Table sectors 0 to `count` - 1 listed by the header, lying at `first` onwards.
void listTable(SparseCompoundFile& f, std::uint32_t first, std::uint32_t count) {
    f.setHeader(0x2C, count);
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(count, 109); ++i)
        f.setHeader(0x4C + 4 * i, first + i);
}

// 110 table sectors at sectors 0 to 109, the directory at 13952, whose entry lies in the 110th.
SparseCompoundFile unlistedTableSector(bool listSector, std::uint32_t named) {
    SparseCompoundFile f;
    const auto tableAt = [](std::uint64_t index) { return static_cast<std::uint32_t>(index); };
    listTable(f, 0, 110);
    for (std::uint32_t i = 0; i < 110; ++i)
        f.setWord(0, i, SparseCompoundFile::kTableMark);
    putDrawing(f, 13952, 200, tableAt);
    if (listSector) {
        f.setHeader(0x44, 110);
        f.setHeader(0x48, 1);
        f.setWord(0, 110, 0xFFFFFFFCu);
        f.setWord(110, 0, named);
        f.setWord(110, 127, SparseCompoundFile::kEnd);
    }
    return f;
}

// Names the table's sectors past the header's 109 in `lists` list sectors chained from
// `firstList`.
template <typename TableAt>
void nameTableInLists(SparseCompoundFile& f, std::uint32_t firstList, std::uint32_t lists,
                      std::uint32_t tableSectors, const TableAt& tableAt) {
    f.setHeader(0x44, firstList);
    f.setHeader(0x48, lists);
    for (std::uint32_t l = 0; l < lists; ++l) {
        for (std::uint32_t i = 0; i < 127; ++i) {
            const std::uint32_t index = 109 + l * 127 + i;
            f.setWord(firstList + l, i, index < tableSectors ? tableAt(index) : 0xFFFFFFFFu);
        }
        f.setWord(firstList + l, 127, l + 1 < lists ? firstList + l + 1 : SparseCompoundFile::kEnd);
    }
}

// A drawing in a file of `sectors`, its table stated to cover them all; `listed` names every
// table sector through list sectors from sector 700,000, the table's sectors lying from 10,000
// on, and puts the Header past 40 GB.
SparseCompoundFile tableOfTheWholeFile(std::uint64_t sectors, bool listed) {
    SparseCompoundFile f;
    const auto tableAt = [](std::uint64_t index) {
        return static_cast<std::uint32_t>(10000 + index);
    };
    const auto tableSectors = static_cast<std::uint32_t>((sectors + 127) / 128);
    listTable(f, 10000, tableSectors);
    putDrawing(f, 1, listed ? 80000000 : 200, tableAt);
    if (listed) {
        const std::uint32_t lists = (tableSectors - 109 + 126) / 127;
        nameTableInLists(f, 700000, lists, tableSectors, tableAt);
    }
    return f;
}

// The header lists the table's 106 sectors from sector 2^23 + 5, past 4 GiB, where the
// directory's chain runs `directorySectors` long; at the offsets a 32-bit reckoning reaches
// (from sector 5) lies a table of a drawing whose directory is one sector.
SparseCompoundFile tablePast4GiB(std::uint32_t directorySectors) {
    constexpr std::uint32_t kFar = (1u << 23) + 5;
    SparseCompoundFile f;
    listTable(f, kFar, 106);
    const auto far = [](std::uint64_t index) { return static_cast<std::uint32_t>(kFar + index); };
    const auto wrapped = [](std::uint64_t index) { return static_cast<std::uint32_t>(5 + index); };
    putDrawing(f, 200, 13500, wrapped);
    f.chain(200, directorySectors, far);
    f.chain(13500, 8, far);
    f.setWord(kFar + 105, 127, SparseCompoundFile::kFree); // the table's last sector is written
    return f;
}

// The small-block table's chain runs 600,000 sectors from sector 10,000 through 4,766 table
// sectors (2.4 MB, named through 37 list sectors); the Header lies in the small sectors. The
// table's first sector is `firstMiniTable` (none: sparse zeros, a chain looping on sector 0).
SparseCompoundFile longSmallBlockTable(bool firstMiniTable) {
    SparseCompoundFile f;
    constexpr std::uint32_t kTables = 4766, kLists = 37;
    const auto tableAt = [](std::uint64_t index) {
        return static_cast<std::uint32_t>(610000 + index);
    };
    listTable(f, 610000, kTables);
    nameTableInLists(f, 620000, kLists, kTables, tableAt);
    f.setHeader(0x3C, 10000);
    f.setHeader(0x40, 600000);
    f.chain(10000, 600000, tableAt);
    f.setHeader(0x30, 1);
    f.chain(1, 1, tableAt);
    f.chain(2, 1, tableAt);
    f.setEntries(
        1, {{"Root Entry", HandEntry::Root, 2, 128, kfm::test::kNoEntry, kfm::test::kNoEntry, 1},
            {"Header", HandEntry::Stream, 0, 84}});
    f.setBytes(2, ktfHeader(kVersion, 84));
    if (firstMiniTable) {
        f.setWord(10000, 0, 1);
        f.setWord(10000, 1, SparseCompoundFile::kEnd);
    }
    return f;
}

SparseCompoundFile withSectorShift(std::uint32_t shift) {
    SparseCompoundFile f;
    listTable(f, 0, 1);
    f.setWord(0, 0, SparseCompoundFile::kTableMark);
    putDrawing(f, 1, 2, [](std::uint64_t) { return 0u; });
    f.setHeader(0x1C, 0xFFFE | shift << 16);
    return f;
}

} // namespace sparse

TEST_F(KtfStorage, LargeAndCraftedLayoutsAreReadWithinFewAllocations) {
    using sparse::SparseCompoundFile;
    // The first compound file opens the storage module, whose start is not the look's work.
    EXPECT_EQ(KDRGetFormatFile(write("small.ktf", compoundFile({{"Header", ktfHeader()}})).c_str()),
              kKtf);
    struct Case {
        const char* what;
        SparseCompoundFile file;
        std::uint64_t size;
        bool drawing;
    };
    const std::uint64_t sectorsOf40GiB = 40 * sparse::kGiB / 512 - 1;
    const Case cases[] = {
        {"a table sector no list names", sparse::unlistedTableSector(false, 0), 14100 * 512, false},
        {"a table sector its list names free", sparse::unlistedTableSector(true, 0xFFFFFFFFu),
         14100 * 512, false},
        {"a table sector its list names", sparse::unlistedTableSector(true, 109), 14100 * 512,
         true},
        {"sectors of 2^28 bytes", sparse::withSectorShift(28), 384 << 20, false},
        {"sectors of 2^16 bytes", sparse::withSectorShift(16), 1 << 20, false},
        {"sectors of 2^8 bytes", sparse::withSectorShift(8), 1 << 20, false},
        {"sectors of 2^9 bytes", sparse::withSectorShift(9), 1 << 20, true},
        {"a table of 40 GiB no list names", sparse::tableOfTheWholeFile(sectorsOf40GiB, false),
         40 * sparse::kGiB, false},
        {"a table of 40 GiB and a Header past 40 GB",
         sparse::tableOfTheWholeFile(sectorsOf40GiB, true), 40 * sparse::kGiB, true},
        {"a 13,000-sector directory in table sectors past 4 GiB", sparse::tablePast4GiB(13000),
         4 * sparse::kGiB + 120 * 512, false},
        {"a directory of one sector in table sectors past 4 GiB", sparse::tablePast4GiB(1),
         4 * sparse::kGiB + 120 * 512, true},
        {"a small-block table chain of 600,000 sectors", sparse::longSmallBlockTable(false),
         std::uint64_t{310} << 20, false},
        {"a small-block table chain of 600,000 sectors, its first sector written",
         sparse::longSmallBlockTable(true), std::uint64_t{310} << 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("a.ktf");
        ASSERT_TRUE(c.file.write(path, c.size));
        const kfm::test::HeapPeak peak;
        EXPECT_EQ(KDRGetFormatFile(path.c_str()), c.drawing ? kKtf : kKtfStorage);
        KdrFileInfo info{};
        EXPECT_EQ(KDRGetInfoFile(path.c_str(), &info), 1);
        EXPECT_EQ(info.extra, c.drawing ? static_cast<std::int32_t>(sparse::kVersion) : 0);
        EXPECT_EQ(KDRLoadImagePreviewOffset(path.c_str(), 0, 24, 24, 0), 0);
        EXPECT_LT(peak.allocations(), 2000);
        EXPECT_LT(peak.bytes(), 8 << 20);
        std::filesystem::remove(path);
    }
}

// The largest directory a drawing may have, 4096 entries each the right sibling of the one before,
// read in a thread of 512 KiB of stack, less than a reader needs that recurses once for each
// entry: the reader keeps its walks on the heap.
TEST_F(KtfStorage, TheLargestDirectoryReadsOnASmallStack) {
    struct Look {
        std::string path;
        int format = 0;
        std::int32_t version = 0;
    } look{write("a.ktf", handWrittenCompoundFile(chainedDirectory(Chain::Siblings, 4094))), 0, 0};
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 512 * 1024), 0);
    pthread_t thread;
    const auto run = [](void* argument) -> void* {
        auto* l = static_cast<Look*>(argument);
        l->format = KDRGetFormatFile(l->path.c_str());
        KdrFileInfo info{};
        KDRGetInfoFile(l->path.c_str(), &info);
        l->version = info.extra;
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &look), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(look.format, kKtf);
    EXPECT_EQ(look.version, 0x20000);
}

// Every compound file among the test data keeps the format, version and preview it had when
// libgsf read it; the preview is the one `gsf cat` reads from the file, fitted into the box.
TEST_F(KtfStorage, DrawingsOfTheTestDataKeepTheirFormatVersionAndPreview) {
    struct Drawing {
        const char* file;
        int format;
        std::int32_t version;
        bool preview;
    };
    const Drawing drawings[] = {{"ktf/drawing.ktf", kKtf, 0x20000, true}};
    std::vector<std::string> compoundFiles;
    const std::filesystem::path root = kfm::test::testDataPath("");
    for (const auto& found : std::filesystem::recursive_directory_iterator(root)) {
        const Bytes bytes =
            found.is_regular_file() ? kfm::test::readFileBytes(found.path()) : Bytes{};
        if (bytes.size() >= 8 && word32(bytes, 0) == 0xE011CFD0u && word32(bytes, 4) == 0xE11AB1A1u)
            compoundFiles.push_back(std::filesystem::relative(found.path(), root).string());
    }
    ASSERT_EQ(compoundFiles.size(), std::size(drawings)) << "a compound file without a row here";
    for (const Drawing& d : drawings) {
        SCOPED_TRACE(d.file);
        EXPECT_NE(std::find(compoundFiles.begin(), compoundFiles.end(), d.file),
                  compoundFiles.end());
        const std::string path = kfm::test::testDataPath(d.file).string();
        EXPECT_EQ(KDRGetFormatFile(path.c_str()), d.format);
        KdrFileInfo info{};
        ASSERT_EQ(KDRGetInfoFile(path.c_str(), &info), 1);
        EXPECT_EQ(info.extra, d.version);
        const KpxHandle shown = KDRLoadImagePreviewOffset(path.c_str(), 0, 24, 24, 0);
        ASSERT_EQ(shown != 0, d.preview);
        if (!shown)
            continue;
        EXPECT_TRUE(isFittedPicture(shown, gsfCat(dir, path, "preview.bmp"), 24));
        KPXDeleteImage(shown);
    }
}
