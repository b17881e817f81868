// The filter host this platform ships: it keeps its folder list in the list file's layout and
// has no filter to offer or run.

#include "filterhost/StandInFilterHost.h"
#include "filterhost/PluginListFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace kfm::filterhost;

namespace {

// A context released at the end of the scope.
struct Context {
    StandInFilterHost host;
    FilterHostContext* context = nullptr;
    // The constructor only records a failed CreateContext; the destructor still calls
    // ReleaseContext on whatever pointer is held, which may be null.
    Context() { EXPECT_EQ(host.CreateContext(&context), 0); }
    ~Context() { host.ReleaseContext(context); }
};

// Reads the file as raw bytes, so the "\r\n" line endings are compared exactly as written.
std::string readText(const std::string& path) {
    const auto bytes = kfm::test::readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(StandInFilterHostTest, KeepsItsFoldersInTheListFileAndFindsNoFilter) {
    const kfm::test::TempDir files;
    std::filesystem::create_directories(files.path() / "filters" / "more");
    const std::string filters = (files.path() / "filters").string();
    Context c;
    EXPECT_EQ(c.host.AddFolder(c.context, filters), 0);
    // The same folder with a trailing slash is reported as already present (1), and the written
    // list below holds it only once.
    EXPECT_EQ(c.host.AddFolder(c.context, filters + "/"), 1);
    EXPECT_EQ(c.host.AddFolder(c.context, filters + "/more"), 0);
    // A folder that does not exist is refused with a negative result, and it does not appear in
    // the written list.
    EXPECT_LT(c.host.AddFolder(c.context, files.file("missing")), 0);
    EXPECT_EQ(c.host.Rescan(c.context), 0);
    const std::string list = files.file("PlugInsAdobe.ini");
    ASSERT_EQ(c.host.WriteList(c.context, list), 0);
    // The layout is a "[PlugInHeader]" section with its number, then "[PlugInPath]" with one
    // folder per CRLF-ended line, in the order the folders were added.
    EXPECT_EQ(readText(list), "[PlugInHeader]\r\n7678\r\n[PlugInPath]\r\n" + filters + "\r\n" +
                                  filters + "/more\r\n");

    Context again;
    ASSERT_EQ(again.host.LoadList(again.context, list), 0);
    std::vector<std::string> folders;
    again.host.QueryFolders(again.context, folders);
    EXPECT_EQ(folders, (std::vector<std::string>{filters, filters + "/more"}));
    int count = -1;
    EXPECT_EQ(again.host.CountFilters(again.context, &count), 0);
    EXPECT_EQ(count, 0);
    FilterHostFilter* filter = nullptr;
    // With no filters to offer, preparing any filter fails and leaves the out pointer null.
    EXPECT_LT(again.host.PrepareFilter(again.context, 43500, &filter), 0);
    EXPECT_EQ(filter, nullptr);
    // Removing a folder takes the ones below it.
    EXPECT_EQ(again.host.RemoveFolder(again.context, filters), 0);
    // The vector is reused, so an empty result shows QueryFolders replaced its contents: removing
    // "filters" also dropped "filters/more".
    again.host.QueryFolders(again.context, folders);
    EXPECT_TRUE(folders.empty());
}

TEST(StandInFilterHostTest, AMissingOrDamagedListDoesNotLoad) {
    const kfm::test::TempDir files;
    Context c;
    EXPECT_NE(c.host.LoadList(c.context, files.file("missing.ini")), 0);
    const std::string damaged = files.file("damaged.ini");
    // The header holds a number other than the one written above and has no folder section, and
    // the list is rejected.
    std::ofstream(damaged, std::ios::binary) << "[PlugInHeader]\r\n1234\r\n";
    EXPECT_NE(c.host.LoadList(c.context, damaged), 0);
    EXPECT_NE(c.host.LoadList(nullptr, damaged), 0);
}

TEST(PluginListFileTest, FolderComparisonsIgnoreCaseAndATrailingSlashButNotAPrefix) {
    EXPECT_TRUE(IsInsideFolder("/a/B", "/A/b/"));
    EXPECT_TRUE(IsInsideFolder("/a/b/c", "/a/b"));
    // "/a/bc" shares the text prefix "/a/b" but is not inside that folder, so the match must end
    // at a path separator.
    EXPECT_FALSE(IsInsideFolder("/a/bc", "/a/b"));
    EXPECT_FALSE(IsInsideFolder("/a", "/a/b"));
    EXPECT_FALSE(IsInsideFolder("/a", ""));
    // The folder keeps its trailing slash; a bare file name has an empty folder.
    EXPECT_EQ(FolderOfPath("/x/y/p.kfp"), "/x/y/");
    EXPECT_EQ(FolderOfPath("p.kfp"), "");
    EXPECT_EQ(FileNameOfPath("/x/y/p.kfp"), "p.kfp");
    EXPECT_EQ(JoinPath("/x", "p.kfp"), "/x/p.kfp");
    EXPECT_EQ(JoinPath("/x/", "p.kfp"), "/x/p.kfp");
}

TEST(PluginListFileTest, CountsReadAsNumbersWithinRange) {
    const struct {
        const char* count;
        int expected;
    } cases[] = {{"7", 7}, {" 12abc", 12}, {"-3", 0},
                 {"x", 0}, {"", 0},        {"99999999999999999999", 2147483647},
                 {"+4", 4}};
    for (const auto& c : cases) {
        const std::string text =
            std::string("[PlugInHeader]\r\n7678\r\n[PlugInPath]\r\n/f\r\n[]\r\n"
                        "Name\r\n/f/n.kfp\r\n") +
            c.count + "\r\n";
        PluginList list;
        ASSERT_EQ(
            ParsePluginList(
                std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), list),
            S_OK);
        // A bad count still yields its record, with the count read as 0 rather than the record
        // being dropped.
        ASSERT_EQ(list.records.size(), 1u) << c.count;
        EXPECT_EQ(list.records[0].minSelectedFrames, c.expected) << c.count;
    }
}

// The list is written at every start; the file ends up holding the list whatever it held before
// (the same list, another one, a longer one, nothing).
TEST(PluginListFileTest, WritingLeavesTheFileHoldingTheList) {
    const kfm::test::TempDir files;
    const std::string path = files.file("PlugInsAdobe.ini");
    PluginList shorter;
    shorter.folders = {"/a"};
    PluginList longer;
    longer.folders = {"/a", "/filters/more"};
    longer.records = {{"Blur", "Soft", "/filters/soft.kfp", 2}};
    // The order writes the same list twice, shorter after longer (stale bytes must not remain) and
    // longer after shorter.
    const PluginList* const order[] = {&longer, &longer, &shorter, &longer, &shorter, &shorter};
    for (const PluginList* list : order) {
        ASSERT_TRUE(WritePluginListFile(path, *list));
        EXPECT_EQ(readText(path), FormatPluginList(*list));
    }
    // Writing must also create the file when none exists.
    std::filesystem::remove(path);
    ASSERT_TRUE(WritePluginListFile(path, shorter));
    EXPECT_EQ(readText(path), FormatPluginList(shorter));
}
