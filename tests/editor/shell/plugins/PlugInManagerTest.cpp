// The plug-in manager over folders of test plug-ins: the folder search, the cache file, removal,
// the menu it builds and the preferences page's folder list.

#include "PlugInManager.h"
#include "PluginMenuFake.h"
#include "TestPluginFiles.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;
using kfm::test::copyTestPlugin;
using kfm::test::newPluginFolder;
using kfm::test::testPluginControl;

namespace {

// Reads the file as raw bytes, so the comparison with expected cache text covers every "\r\n"
// exactly as written and no text-mode translation applies.
std::string readText(const std::string& path) {
    const auto bytes = kfm::test::readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Binary mode lets both "\r\n" and bare "\n" line ends reach the file unchanged. The temporary
// stream closes at the end of the statement, so the file is complete before the manager reads it.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A copy of the test plug-in that describes itself so.
std::string describedPlugin(const fs::path& folder, const std::string& file, const char* name,
                            const char* category, int minFrames) {
    const std::string path = copyTestPlugin(folder, "TestPlugin.kfp", file);
    // The control lets the test set the name, category and minimum frame count that this copy
    // reports. EXPECT rather than ASSERT is used because an ASSERT cannot return from a function
    // that returns a value; on a null control the test fails but the path is still returned.
    TestPluginControl* control = testPluginControl(path);
    EXPECT_NE(control, nullptr);
    if (control)
        control->setInfo(name, category, minFrames);
    return path;
}

// The folders and their file names as "folder: a.kfp b.kfp".
std::vector<std::string> listing(const CPlugInManager& manager) {
    // A folder with no records gives just "path:", so a registered folder without plug-ins stays
    // visible in the comparison.
    std::vector<std::string> out;
    for (const PlugInFolder& f : manager.Folders()) {
        std::string line = f.path + ":";
        for (const PlugInRecord& r : f.records)
            line += " " + r.fileName;
        out.push_back(line);
    }
    return out;
}

// Every cache begins with these three lines. The folder lines come after them, up to the first
// line starting with "[". Then each record takes four lines: "[category]", name, full file path
// and minimum frame count. The second line must match exactly: the bad-header test shows a
// neighbouring number refused.
const std::string kHeader = "[PlugInHeader]\r\n7678\r\n[PlugInPath]\r\n";

} // namespace

// Only b/c holds a plug-in directly. So b is not listed and neither is "empty", while root is
// listed without records as the folder the search started from.
TEST(PlugInManagerTest, AFolderWithPlugInsOnlyBelowIsRegisteredAnEmptySubFolderIsNot) {
    const fs::path root = newPluginFolder();
    fs::create_directories(root / "a");
    fs::create_directories(root / "b" / "c");
    fs::create_directories(root / "empty");
    describedPlugin(root / "a", "A.kfp", "Alpha", "", 0);
    describedPlugin(root / "b" / "c", "C.kfp", "Gamma", "", 0);

    CPlugInManager manager;
    // 1 reports a folder that was not known before. A known folder gives 0, as the next test
    // shows.
    EXPECT_EQ(manager.PlugInSearchFolder(root.string()), 1);
    const std::string r = root.string();
    EXPECT_EQ(listing(manager),
              (std::vector<std::string>{r + ":", r + "/a: A.kfp", r + "/b/c: C.kfp"}));
    EXPECT_EQ(manager.PlugInGetCount(), 2);
}

// Every file except good.kfp is expected to be skipped without an error, including a working test
// plug-in copied under a name without the .kfp extension.
TEST(PlugInManagerTest, BrokenPlugInsAreLeftOutSilently) {
    const fs::path folder = newPluginFolder();
    describedPlugin(folder, "good.kfp", "Good", "", 0);
    copyTestPlugin(folder, "NotALibrary.kfp", "text.kfp");
    copyTestPlugin(folder, "NoExportPlugin.kfp", "noexport.kfp");
    copyTestPlugin(folder, "NullRunPlugin.kfp", "nullrun.kfp");
    copyTestPlugin(folder, "NullNamePlugin.kfp", "nullname.kfp");
    copyTestPlugin(folder, "TestPlugin.kfp", "not-a-plugin.so");
    CPlugInManager manager;
    manager.PlugInSearchFolder(folder.string());
    EXPECT_EQ(listing(manager), (std::vector<std::string>{folder.string() + ": good.kfp"}));
    // The record's name comes from what the plug-in reports through setInfo, not from its file
    // name.
    EXPECT_EQ(manager.Folders()[0].records[0].name, "Good");
}

TEST(PlugInManagerTest, OneFileNameInTwoFoldersGivesTwoRecordsAndASecondSearchNoDuplicate) {
    const fs::path first = newPluginFolder();
    const fs::path second = newPluginFolder();
    describedPlugin(first, "same.kfp", "First", "", 0);
    describedPlugin(second, "same.kfp", "Second", "", 0);
    CPlugInManager manager;
    EXPECT_EQ(manager.PlugInSearchFolder(first.string()), 1);
    EXPECT_EQ(manager.PlugInSearchFolder(second.string()), 1);
    // Records belong to their folder, so the same file name in two folders counts twice.
    EXPECT_EQ(manager.PlugInGetCount(), 2);
    // A known folder (whatever its case and trailing "/") makes the search rebuild every folder.
    std::string upper = first.string() + "/";
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(manager.PlugInSearchFolder(upper), 0);
    // The rebuild searches both folders again without duplicating anything: two folders and two
    // records, as before.
    EXPECT_EQ(manager.PlugInGetCount(), 2);
    EXPECT_EQ(manager.Folders().size(), 2u);
}

TEST(PlugInManagerTest, SymbolicLinksBackIntoTheFolderEndTheSearch) {
    const fs::path root = newPluginFolder();
    fs::create_directories(root / "sub");
    describedPlugin(root / "sub", "P.kfp", "Looped", "", 0);
    // sub/loop points back at root and "again" points at sub. P.kfp is therefore reachable along
    // several paths, and a walk that followed links without limit would never end.
    fs::create_directory_symlink(root, root / "sub" / "loop");
    fs::create_directory_symlink(root / "sub", root / "again");
    CPlugInManager manager;
    manager.PlugInSearchFolder(root.string());
    // P.kfp is found once, not once for each path through the links, and a rebuild walks the same
    // links with the same result.
    EXPECT_EQ(manager.PlugInGetCount(), 1);
    manager.PlugInRebuild();
    EXPECT_EQ(manager.PlugInGetCount(), 1);
}

TEST(PlugInManagerTest, RebuildFindsNewPlugInsAndLosesRemovedOnes) {
    const fs::path folder = newPluginFolder();
    const std::string gone = describedPlugin(folder, "gone.kfp", "Gone", "", 0);
    CPlugInManager manager;
    manager.PlugInSearchFolder(folder.string());
    // The file is deleted after the first search, so only the rebuild can notice that it is gone.
    fs::remove(gone);
    describedPlugin(folder, "new.kfp", "New", "", 0);
    fs::create_directories(folder / "later");
    describedPlugin(folder / "later", "sub.kfp", "Sub", "", 0);
    manager.PlugInRebuild();
    EXPECT_EQ(listing(manager), (std::vector<std::string>{folder.string() + ": new.kfp",
                                                          folder.string() + "/later: sub.kfp"}));
}

TEST(PlugInManagerTest, TheCacheIsWrittenByteForByteAndReadBack) {
    const fs::path folder = newPluginFolder();
    describedPlugin(folder, "A.kfp", "Alpha", "Effects", 2);
    describedPlugin(folder, "B.kfp", "Beta", "", 0);
    CPlugInManager manager;
    manager.PlugInSearchFolder(folder.string());
    const kfm::test::TempDir files;
    const std::string cache = files.file("PlugInsKeldo.ini");
    // 1 reports a written cache; the FIFO and folder cases below return 0.
    ASSERT_EQ(manager.PlugInWriteCache(cache), 1);
    const std::string f = folder.string();
    // Each record is "[category]", name, full path and minimum frames. Alpha gives
    // "[Effects]\r\nAlpha\r\n<f>/A.kfp\r\n2\r\n", and Beta, with an empty category, gives "[]" and
    // 0.
    EXPECT_EQ(readText(cache), kHeader + f + "\r\n" + "[Effects]\r\nAlpha\r\n" + f +
                                   "/A.kfp\r\n2\r\n" + "[]\r\nBeta\r\n" + f + "/B.kfp\r\n0\r\n");

    // Read twice: the same list, without duplicates and without loading anything.
    CPlugInManager read;
    ASSERT_EQ(read.PlugInReadCache(cache, false), S_OK);
    // The second read lands on a manager that already holds everything. Folders match by key and
    // file names match exactly, so nothing is added.
    ASSERT_EQ(read.PlugInReadCache(cache, false), S_OK);
    EXPECT_EQ(listing(read), listing(manager));
    const PlugInRecord& alpha = read.Folders()[0].records[0];
    EXPECT_EQ(alpha.category, "Effects");
    EXPECT_EQ(alpha.name, "Alpha");
    EXPECT_EQ(alpha.minSelectedFrames, 2);
    const std::string again = files.file("again.ini");
    read.PlugInWriteCache(again);
    // Writing what was read gives the same bytes, so reading keeps the folder order, the record
    // order and every field.
    EXPECT_EQ(readText(again), readText(cache));

    // Folders only.
    CPlugInManager folders;
    // true reads the folder lines and skips every record.
    ASSERT_EQ(folders.PlugInReadCache(cache, true), S_OK);
    EXPECT_EQ(listing(folders), (std::vector<std::string>{f + ":"}));
}

TEST(PlugInManagerTest, CacheRecordsOfUnknownFoldersAreDroppedAndLineEndsMayBeLFOnly) {
    const kfm::test::TempDir files;
    const std::string cache = files.file("list.ini");
    // The empty line before the header and the bare "\n" line ends are both accepted. The record
    // under /other names a folder that the folder lines do not list, so it is dropped.
    writeText(cache, "\n[PlugInHeader]\n7678\n[PlugInPath]\n/known\n[Cat]\nOne\n/known/one.kfp\n1\n"
                     "Two\n/known/two.kfp\n3\n[]\nElsewhere\n/other/x.kfp\n0\n");
    CPlugInManager manager;
    ASSERT_EQ(manager.PlugInReadCache(cache, false), S_OK);
    EXPECT_EQ(listing(manager), (std::vector<std::string>{"/known: one.kfp two.kfp"}));
    // A record without a "[" line keeps the category before it.
    EXPECT_EQ(manager.Folders()[0].records[1].category, "Cat");
    // Two's minimum frame count is still its own, 3, even though it shares the category line
    // written before One.
    EXPECT_EQ(manager.Folders()[0].records[1].minSelectedFrames, 3);
}

// Folders keep the order they are read in and records the order of the file within each folder;
// a folder read again (its key: ASCII lower case with a trailing "/") and a file name a folder
// already holds (compared exactly) are passed over, the first one staying.
TEST(PlugInManagerTest, TheCacheKeepsItsOrderAndPassesOverWhatItAlreadyHolds) {
    // First case: "/a/" and "/A/" have the key "/a/", the same as "/A". "/B/" has the key of "/b".
    // Both are dropped, and each folder keeps the spelling it was first read with.
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> listed;
    } cases[] = {
        {"a folder's second spelling",
         kHeader + "/b\r\n/A\r\n/a/\r\n/B/\r\n/c\r\n/A/\r\n",
         {"/b:", "/A:", "/c:"}},
        {"records by their folder's key, in file order",
         kHeader + "/f\r\n/G/\r\n[]\r\nOne\r\n/f/one.kfp\r\n0\r\n[]\r\nTwo\r\n"
                   "/g/two.kfp\r\n0\r\n[]\r\nAgain\r\n/F/one.kfp\r\n0\r\n[]\r\nUpper\r\n"
                   "/f/ONE.kfp\r\n0\r\n[]\r\nTwice\r\n/G/two.kfp\r\n0\r\n[]\r\nLost\r\n"
                   "/h/x.kfp\r\n0\r\n[]\r\nThree\r\n/f/three.kfp\r\n0\r\n",
         {"/f: one.kfp=One ONE.kfp=Upper three.kfp=Three", "/G/: two.kfp=Two"}},
        {"records without a name or a file name, and a path without a folder",
         kHeader + "/\r\n/f\r\n[]\r\n\r\n/f/nameless.kfp\r\n0\r\n[]\r\nBare\r\n/f/\r\n0\r\n"
                   "[]\r\nRoot\r\nroot.kfp\r\n0\r\n[]\r\nKept\r\n/f/kept.kfp\r\n0\r\n",
         {"/: root.kfp=Root", "/f: kept.kfp=Kept"}},
    };
    const kfm::test::TempDir files;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string cache = files.file("order.ini");
        writeText(cache, c.text);
        CPlugInManager manager;
        // Second case: "/g/two.kfp" files under "/G/" through the key "/g/". "/F/one.kfp" and
        // "/G/two.kfp" repeat a file name and are dropped. "ONE.kfp" differs from "one.kfp" in
        // case and stays. "/h/x.kfp" has no listed folder and is dropped.
        ASSERT_EQ(manager.PlugInReadCache(cache, false), S_OK);
        std::vector<std::string> listed;
        for (const PlugInFolder& f : manager.Folders()) {
            std::string line = f.path + ":";
            // The name is shown with the file name so the test can tell which of two same-named
            // records stayed, such as One rather than Again.
            for (const PlugInRecord& r : f.records)
                line += " " + r.fileName + "=" + r.name;
            listed.push_back(line);
        }
        // Third case: a record with an empty name and a path ending in "/" are both dropped.
        // "root.kfp", which has no folder part, is expected under "/".
        EXPECT_EQ(listed, c.listed);

        // Written and read again, and read once more on top: the same list.
        const std::string written = files.file("written.ini");
        ASSERT_EQ(manager.PlugInWriteCache(written), 1);
        CPlugInManager reread;
        ASSERT_EQ(reread.PlugInReadCache(written, false), S_OK);
        // Reading the original on top of the rewritten cache adds nothing. That shows the write
        // kept every folder key and file name the read had accepted.
        ASSERT_EQ(reread.PlugInReadCache(cache, false), S_OK);
        EXPECT_EQ(listing(reread), listing(manager));
    }
}

// After a removal the folders left are still found by their key, and the removed one comes back
// at the end when it is read again.
TEST(PlugInManagerTest, AFolderRemovedIsReadAgainAfterTheOthers) {
    const kfm::test::TempDir files;
    const std::string cache = files.file("list.ini");
    writeText(cache, kHeader + "/a\r\n/b\r\n/c\r\n[]\r\nA\r\n/a/a.kfp\r\n0\r\n[]\r\nC\r\n"
                               "/c/c.kfp\r\n0\r\n");
    CPlugInManager manager;
    ASSERT_EQ(manager.PlugInReadCache(cache, false), S_OK);
    // "/A" finds "/a" through its lower-case key. The 1 reports that something was removed.
    EXPECT_EQ(manager.PlugInRemove("/A"), 1);
    ASSERT_EQ(manager.PlugInReadCache(cache, false), S_OK);
    // "/a" is new to the manager again, so it goes after "/b" and "/c", with its record. "c.kfp"
    // is already held and is not added twice.
    EXPECT_EQ(listing(manager), (std::vector<std::string>{"/b:", "/c: c.kfp", "/a: a.kfp"}));
    // After everything is removed, the read restores the file's own order.
    EXPECT_EQ(manager.PlugInRemoveAll(), 1);
    ASSERT_EQ(manager.PlugInReadCache(cache, false), S_OK);
    EXPECT_EQ(listing(manager), (std::vector<std::string>{"/a: a.kfp", "/b:", "/c: c.kfp"}));
}

// A long cache is read with a bounded number of key comparisons per line: every folder and every
// record was compared with each one read before it, which for 20,000 folders took seconds. The
// cache: `folders` folders, each listed again in upper case with a trailing "/", a record in each,
// then `records` more records in the first folder, each listed twice.
TEST(PlugInManagerTest, ALongCacheIsReadWithABoundedNumberOfComparisonsPerLine) {
    const auto folderPath = [](int i) { return "/plug-ins/folder-" + std::to_string(i); };
    const kfm::test::TempDir files;
    for (const auto& [folders, records] :
         {std::pair{2000, 1}, std::pair{1, 2000}, std::pair{1000, 1000}}) {
        SCOPED_TRACE(std::to_string(folders) + " folders, " + std::to_string(records) + " records");
        std::string text = kHeader;
        for (int i = 0; i < folders; ++i)
            text += folderPath(i) + "\r\n";
        // Each folder appears a second time in upper case with a trailing "/". Each of these lines
        // has the key of an earlier folder and must be dropped.
        for (int i = 0; i < folders; ++i) {
            std::string upper = folderPath(i) + "/\r\n";
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            text += upper;
        }
        for (int i = 0; i < folders; ++i)
            text += "[]\r\nP\r\n" + folderPath(i) + "/p.kfp\r\n0\r\n";
        // r / 2 names each file twice in a row: r0, r0, r1, r1 and so on. The second of each pair
        // must be found in the first folder and dropped.
        for (int r = 0; r < 2 * records; ++r)
            text += "[]\r\nR\r\n" + folderPath(0) + "/r" + std::to_string(r / 2) + ".kfp\r\n0\r\n";
        const std::string cache = files.file("long.ini");
        writeText(cache, text);

        CPlugInManager manager;
        // The comparison counter is shared by every read, so only the difference around this read
        // is counted.
        const unsigned long before = PlugInKeyComparisonsForTest();
        ASSERT_EQ(manager.PlugInReadCache(cache, false), S_OK);
        const unsigned long compared = PlugInKeyComparisonsForTest() - before;
        // This counts entries, not text lines: per folder two folder lines and one record, plus 2
        // * records extra records. For 2,000 folders and 1 record that is 6,002 entries and a
        // limit of 24,008 comparisons, where comparing each entry with every earlier one would
        // take millions.
        const unsigned long lines = 3ul * folders + 2ul * records;
        EXPECT_LE(compared, 4 * lines);

        ASSERT_EQ(manager.Folders().size(), static_cast<std::size_t>(folders));
        EXPECT_EQ(manager.PlugInGetCount(), folders + records);
        for (int i = 0; i < folders; ++i)
            ASSERT_EQ(manager.Folders()[static_cast<std::size_t>(i)].path, folderPath(i));
        const std::vector<PlugInRecord>& first = manager.Folders()[0].records;
        for (int r = 0; r < records; ++r)
            ASSERT_EQ(first[static_cast<std::size_t>(r) + 1].fileName,
                      "r" + std::to_string(r) + ".kfp");
    }
}

TEST(PlugInManagerTest, ABadHeaderIsRefusedAndWhatWasKnownStays) {
    const kfm::test::TempDir files;
    const std::string good = files.file("good.ini");
    writeText(good, kHeader + "/kept\r\n[]\r\nKept\r\n/kept/k.kfp\r\n0\r\n");
    const struct {
        const char* text;
        HRESULT result;
    } cases[] = {
        {"[PlugInHeader]\r\n7677\r\n[PlugInPath]\r\n/new\r\n", E_FAIL},
        {"[PlugInHeader]\r\n[PlugInPath]\r\n/new\r\n", E_FAIL},
        {"PlugInHeader]\r\n7678\r\n[PlugInPath]\r\n/new\r\n", E_FAIL},
        {"[Header]\r\n7678\r\n[PlugInPath]\r\n/new\r\n", E_FAIL},
        {"[PlugInHeader", E_FAIL},
        {"", E_FAIL},
        // The header alone, or cut inside a record: what is whole is read.
        {"[PlugInHeader]\r\n7678", S_OK},
        {"[PlugInHeader]\r\n7678\r\n[PlugInPath]\r\n/new\r\n[]\r\nCut\r\n/new/c.kfp", S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CPlugInManager manager;
        // The good cache is read first, so each case can show that a refused or partial read
        // leaves earlier knowledge in place.
        ASSERT_EQ(manager.PlugInReadCache(good, false), S_OK);
        const std::string bad = files.file("bad.ini");
        writeText(bad, c.text);
        EXPECT_EQ(manager.PlugInReadCache(bad, false), c.result);
        EXPECT_EQ(manager.Folders()[0].path, "/kept");
        // In the S_OK cases the cut record is not counted, so only the complete earlier record
        // remains.
        EXPECT_EQ(manager.PlugInGetCount(), 1);
    }
    CPlugInManager manager;
    // A missing cache is not an error. It just leaves the list empty.
    EXPECT_EQ(manager.PlugInReadCache(files.file("missing.ini"), false), S_OK);
    EXPECT_TRUE(manager.Folders().empty());
}

// Only a regular file of a size no real list reaches is read: a FIFO in the cache's place (which
// would hold the start up for good), a link to a device, a folder and an oversized file are no
// cache, and the cache is not written through them either.
TEST(PlugInManagerTest, OnlyARegularFileOfAListsSizeIsACache) {
    const kfm::test::TempDir files;
    const std::string fifo = files.file("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string device = files.file("device.ini");
    fs::create_symlink("/dev/null", device);
    const std::string folder = files.file("folder.ini");
    fs::create_directory(folder);
    // A valid start, then zeros up to 17 MB (a sparse file).
    const std::string oversized = files.file("oversized.ini");
    writeText(oversized, kHeader + "/big\r\n");
    // 17 << 20 bytes is 17,825,792, past the size the reader accepts. Growing the file leaves the
    // rest zero without writing it out.
    fs::resize_file(oversized, std::uintmax_t{17} << 20);
    for (const std::string& path : {fifo, device, folder, oversized}) {
        SCOPED_TRACE(path);
        CPlugInManager manager;
        // Each path is refused without an error code: S_OK, and nothing is read.
        EXPECT_EQ(manager.PlugInReadCache(path, false), S_OK);
        EXPECT_TRUE(manager.Folders().empty());
    }
    CPlugInManager manager;
    // The search gives the manager a folder to write.
    manager.PlugInSearchFolder(newPluginFolder().string());
    EXPECT_EQ(manager.PlugInWriteCache(fifo), 0);
    // The refused write leaves the FIFO in place rather than replacing it with a regular file.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(manager.PlugInWriteCache(folder), 0);
}

TEST(PlugInManagerTest, RemovalTakesTheFolderAndTheFoldersBelowIt) {
    const kfm::test::TempDir files;
    const std::string cache = files.file("folders.ini");
    writeText(cache, kHeader + "/p/Plug-Ins\r\n/p/Plug-Ins/extra\r\n/P/PLUG-INS/Other\r\n"
                               "/p/Plug-Ins2\r\n/q\r\n");
    // Removal matches by key and takes every folder whose key starts with the removed key followed
    // by "/". So "/p/plug-ins" also takes "/P/PLUG-INS/Other" but not "/p/Plug-Ins2". "/p/Plug"
    // ends mid-name and "" matches nothing, so both give 0 and leave everything. "/" takes every
    // folder.
    const struct {
        const char* removed;
        int result;
        std::vector<std::string> left;
    } cases[] = {
        {"/p/plug-ins", 1, {"/p/Plug-Ins2:", "/q:"}},
        {"/p/Plug-Ins/", 1, {"/p/Plug-Ins2:", "/q:"}},
        {"/p/Plug-Ins/extra", 1, {"/p/Plug-Ins:", "/P/PLUG-INS/Other:", "/p/Plug-Ins2:", "/q:"}},
        {"/p/Plug",
         0,
         {"/p/Plug-Ins:", "/p/Plug-Ins/extra:", "/P/PLUG-INS/Other:", "/p/Plug-Ins2:", "/q:"}},
        {"",
         0,
         {"/p/Plug-Ins:", "/p/Plug-Ins/extra:", "/P/PLUG-INS/Other:", "/p/Plug-Ins2:", "/q:"}},
        {"/", 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        CPlugInManager manager;
        // Folders only are enough here, since removal works on folders.
        manager.PlugInReadCache(cache, true);
        EXPECT_EQ(manager.PlugInRemove(c.removed), c.result);
        EXPECT_EQ(listing(manager), c.left);
    }
    CPlugInManager manager;
    manager.PlugInReadCache(cache, true);
    // 1 reports success, and the list is then empty.
    EXPECT_EQ(manager.PlugInRemoveAll(), 1);
    EXPECT_TRUE(manager.Folders().empty());
}

TEST(PlugInManagerTest, CommandsAnswerForTheirIdsOnly) {
    const kfm::test::TempDir files;
    const std::string cache = files.file("list.ini");
    writeText(cache, kHeader + "/f\r\n/g/\r\n[]\r\nOne\r\n/f/one.kfp\r\n2\r\n[]\r\nTwo\r\n"
                               "/g/two.kfp\r\n5\r\n");
    CPlugInManager manager;
    manager.PlugInReadCache(cache, false);
    // Before a menu exists no record has an id.
    EXPECT_EQ(manager.GetPluginPathById(0), "");
    FakePluginMenu menu;
    int token = 0;
    // Ids are handed out from 41500 in record order, across folders: One gets 41500 and Two gets
    // 41501.
    manager.BuildPluginMenu(&token, menu, 41500, 42998, false);
    EXPECT_EQ(manager.GetPluginPathById(41500), "/f/one.kfp");
    EXPECT_EQ(manager.GetPluginMinFrames(41500), 2);
    EXPECT_EQ(manager.GetPluginPathById(41501), "/g/two.kfp");
    EXPECT_EQ(manager.GetPluginMinFrames(41501), 5);
    EXPECT_EQ(manager.GetPluginPathById(41502), "");
    // An id past the last record gives an empty path and 0 frames. A caller can treat that as "no
    // plug-in".
    EXPECT_EQ(manager.GetPluginMinFrames(41502), 0);
    EXPECT_EQ(manager.GetPluginMinFrames(0), 0);
}

TEST(PlugInManagerTest, TheMenuSortsCommandsAndCategories) {
    struct Record {
        const char* category;
        const char* name;
    };
    // Ids follow record order, not menu order. In the first case Blur, the second record, gets
    // 41501, and every command's text gets "..." appended. The expected strings show sub-menus
    // placed before the first command and commands sorted by text among the existing items.
    // Records sharing a category share one sub-menu.
    const struct {
        const char* what;
        std::vector<std::string> before;
        std::vector<Record> records;
        bool separator;
        std::string expected;
    } cases[] = {
        {"commands sorted byte-wise, after the existing item",
         {"C:Plug-in P&references...:20010"},
         {{"", "Zoom"}, {"", "Blur"}, {"", "Sharpen"}},
         false,
         "C:Blur...:41501 | C:Plug-in P&references...:20010 | C:Sharpen...:41502 | "
         "C:Zoom...:41500"},
        {"sub-menus before the first command, shared categories",
         {},
         {{"", "Alpha"},
          {"Textures", "Wood"},
          {"Effects", "Wave"},
          {"Textures", "Marble"},
          {"", "Zeta"},
          {"Effects", "Blur"}},
         false,
         "S:Effects[C:Blur...:41505 | C:Wave...:41502] | S:Textures[C:Marble...:41503 | "
         "C:Wood...:41501] | C:Alpha...:41500 | C:Zeta...:41504"},
        {"a command sorts among sub-menus by text",
         {},
         {{"Zebra", "Z"}, {"", "Middle"}, {"Alpha", "A"}},
         false,
         "S:Alpha[C:A...:41502] | C:Middle...:41501 | S:Zebra[C:Z...:41500]"},
        {"with filters: after the separator, the filters untouched",
         {"C:Filter B:43500", "C:Filter A:43501"},
         {{"", "Plug"}, {"Effects", "Wave"}, {"", "Able"}},
         true,
         "C:Filter B:43500 | C:Filter A:43501 | - | C:Able...:41502 | "
         "S:Effects[C:Wave...:41501] | C:Plug...:41500"},
    };
    const kfm::test::TempDir files;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = kHeader + "/f\r\n";
        for (std::size_t i = 0; i < c.records.size(); ++i)
            text += std::string("[") + c.records[i].category + "]\r\n" + c.records[i].name +
                    "\r\n/f/p" + std::to_string(i) + ".kfp\r\n0\r\n";
        const std::string cache = files.file("menu.ini");
        writeText(cache, text);
        CPlugInManager manager;
        ASSERT_EQ(manager.PlugInReadCache(cache, false), S_OK);
        // The fake menu starts with the given items. Describe writes "C:text:id" for a command,
        // "S:name[...]" for a sub-menu and "-" for a separator.
        FakePluginMenu menu(c.before);
        int token = 0;
        // 0 is expected in every case.
        EXPECT_EQ(manager.BuildPluginMenu(&token, menu, 41500, 42998, c.separator), 0);
        EXPECT_EQ(menu.Describe(), c.expected);
    }
}

TEST(PlugInManagerTest, TheMenuNeedsAHostTokenAndStopsAtTheLastId) {
    const kfm::test::TempDir files;
    const std::string cache = files.file("list.ini");
    writeText(cache, kHeader + "/f\r\n[]\r\nA\r\n/f/a.kfp\r\n0\r\n[]\r\nB\r\n/f/b.kfp\r\n0\r\n"
                               "[]\r\nC\r\n/f/c.kfp\r\n0\r\n");
    CPlugInManager manager;
    manager.PlugInReadCache(cache, false);
    FakePluginMenu menu;
    // Without a host token nothing is built, 0 is returned and the menu stays empty.
    EXPECT_EQ(manager.BuildPluginMenu(nullptr, menu, 41500, 42998, false), 0);
    EXPECT_EQ(menu.Describe(), "");

    int token = 0;
    // The range 42997 to 42998 holds two ids, so only A and B get items.
    manager.BuildPluginMenu(&token, menu, 42997, 42998, false);
    EXPECT_EQ(menu.Describe(), "C:A...:42997 | C:B...:42998");
    // C gets no item and keeps command id 0. 42999, just past the range, finds nothing.
    EXPECT_EQ(manager.Folders()[0].records[2].commandId, 0u);
    EXPECT_EQ(manager.GetPluginPathById(42999), "");
}

TEST(PlugInManagerTest, TheFolderListMergesFoldersInside) {
    const kfm::test::TempDir files;
    const std::string cache = files.file("folders.ini");
    writeText(cache, kHeader + "/a\r\n/b/inner\r\n/c\r\n");
    CPlugInManager manager;
    // The folder list needs only the folders.
    manager.PlugInReadCache(cache, true);
    const struct {
        std::vector<std::string> items;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, {"/a", "/b/inner", "/c"}},
        // An item that holds a folder keeps it out.
        {{"/B"}, {"/B", "/a", "/c"}},
        // Items inside a folder give way to it, once.
        {{"/a/x", "/z", "/a/y"}, {"/a", "/z", "/b/inner", "/c"}},
        // A prefix that is no folder of it does not count.
        {{"/ab"}, {"/ab", "/a", "/b/inner", "/c"}},
    };
    // The items come first, in their order, each one inside a known folder replaced by that folder
    // once. The known folders not yet covered follow. Matching ignores case, as "/B" covering
    // "/b/inner" shows.
    for (const auto& c : cases)
        EXPECT_EQ(MergeFolderList(c.items, manager.Folders()), c.expected);
}
