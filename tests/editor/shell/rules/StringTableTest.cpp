// Every text id that the resource id headers name has a text in every language table the build
// makes: the editor's and the image library's language libraries beside the program, and the
// tables the two plug-ins carry. A text missing from a table shows as an empty box or label.

#include "ResourceIdHeaders.h"

#include "resources/ResourceLibrary.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

using kfm::test::IdsWithPrefixes;
using kfm::test::ReadResourceIdHeader;
using kfm::test::ResourceHeaderPath;

struct TableFamily {
    const char* header;                // below resources/
    std::vector<std::string> prefixes; // the names of text ids
    const char* folder;                // below the program's folder
    const char* files;                 // a pattern of the tables' file names
    bool required;                     // the build always makes one
};

std::vector<std::filesystem::path> tablesOf(const TableFamily& family) {
    std::vector<std::filesystem::path> out;
    const std::filesystem::path folder = kfm::test::programFolder() / family.folder;
    const std::regex pattern(family.files);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (std::regex_match(entry.path().filename().string(), pattern))
            out.push_back(entry.path());
    return out;
}

const TableFamily kFamilies[] = {
    {"kfm5/Kfm5ResourceIds.h", {"IDS_", "AFX_IDS_", "AFX_IDP_"}, ".", R"(KFM5Res.*\.so)", true},
    // The library's dialog templates take their titles from their own ids.
    {"bitra5/Bitra5ResourceIds.h", {"IDS_", "IDD_"}, ".", R"(Bitra5Res.*\.so)", true},
    {"varore/VaroreResourceIds.h",
     {"IDS_"},
     "Plug-Ins",
     R"(Varore.*\.kfp)",
     KFM_WITH_PLUGIN_TABLES},
    {"patina/PatinaResourceIds.h",
     {"IDS_"},
     "Plug-Ins",
     R"(Patina.*\.kfp)",
     KFM_WITH_PLUGIN_TABLES},
};

TEST(StringTables, EveryTextIdHasATextInEveryLanguageTable) {
    for (const TableFamily& family : kFamilies) {
        SCOPED_TRACE(family.header);
        const auto header = ReadResourceIdHeader(ResourceHeaderPath(family.header));
        ASSERT_TRUE(header);
        EXPECT_TRUE(header->unread.empty()) << header->unread.front();
        const auto ids = IdsWithPrefixes(*header, family.prefixes);
        EXPECT_FALSE(ids.empty());
        const auto tables = tablesOf(family);
        if (family.required)
            EXPECT_FALSE(tables.empty()) << "no table of " << family.files;
        for (const auto& table : tables) {
            HMODULE module = LoadLibraryA(table.c_str());
            ASSERT_NE(module, nullptr) << table << ": " << kfm::resources::lastLoadError();
            for (const auto& [name, value] : ids)
                EXPECT_FALSE(kfm::resources::loadString(module, static_cast<UINT>(value)).empty())
                    << table.filename() << " has no text for " << name << " (" << value << ")";
            FreeLibrary(module);
        }
    }
}

} // namespace
