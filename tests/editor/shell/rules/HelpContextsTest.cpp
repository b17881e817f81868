// Where help pages are found: the folder named after the language library, and the context map,
// which gives every context the program asks for a page of the help folder.

#include "HelpContexts.h"

#include "Kfm5ResourceIds.h"
#include "ResourceIdHeaders.h"
#include "ResourceScripts.h"
#include "resources/ResourceLibrary.h"
#include "resources/ResourceTable.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

using namespace kfm::shell;

TEST(HelpContexts, TheFolderIsNamedAfterTheLanguageLibraryBesideTheProgram) {
    const struct {
        const char* program;
        const char* library;
        const char* folder;
    } cases[] = {
        {"/opt/kfm5/KFM5", "/opt/kfm5/KFM5Res.so", "/opt/kfm5/KFM5Res.help/"},
        // The program's folder counts, wherever the library lies and whatever its extension.
        {"/opt/kfm5/KFM5", "/usr/lib/lang/KFM5ResDE.dll", "/opt/kfm5/KFM5ResDE.help/"},
        {"/a b/KFM5", "/a b/KFM5Res.so", "/a b/KFM5Res.help/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HelpFolder(c.program, c.library), c.folder) << c.library;
}

TEST(HelpContexts, MappedContextsOpenTheirPagesAndOthersTheContents) {
    const auto map = ParseHelpContextMap("# dialogs\n"
                                         "10613 frame-page.html\n"
                                         "20018 import.html   # the import command\n"
                                         "\n"
                                         "abc nonsense.html\n"
                                         "20008\n"
                                         "20009 mail.html extra\n"
                                         "20010 ../outside.html\n"
                                         "70000 too-large.html\n");
    EXPECT_EQ(map.size(), 2u);
    const struct {
        unsigned context;
        const char* page;
    } cases[] = {
        {10613, "frame-page.html"},
        {20018, "import.html"},
        {0x10000 + 20018, "import.html"}, // only the low 16 bits are the context
        {20008, "index.html"},
        {20009, "index.html"},
        {20010, "index.html"},
        {0, "index.html"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HelpPageFor(map, c.context), c.page) << c.context;
}

// The command ids of a menu, with those of its submenus.
void collectCommands(const std::vector<MenuEntry>& entries, std::vector<unsigned>& ids) {
    for (const MenuEntry& entry : entries) {
        if (entry.kind == MenuEntry::Kind::Item)
            ids.push_back(entry.id);
        collectCommands(entry.children, ids);
    }
}

// The commands of the main menu, the strip's menus and the three toolbars: what a click in the
// "What's This?" mode or the menus can ask help for.
std::vector<unsigned> commandsOfTheWindow() {
    HMODULE module = LoadLibraryA((kfm::test::programFolder() / "KFM5Res.so").c_str());
    std::vector<unsigned> ids;
    if (!module)
        return ids;
    const auto script = [&](UINT type, UINT id) {
        const unsigned char* data = nullptr;
        UINT size = 0;
        if (!kfm::resources::findBinary(module, type, id, &data, &size))
            return std::string();
        return std::string(reinterpret_cast<const char*>(data), size);
    };
    for (const UINT menu : {kfm5res::kMainMenu, kfm5res::kStripMenu, kfm5res::kDropMenu})
        if (const auto entries = ParseMenuScript(script(RT_MENU, menu)))
            collectCommands(*entries, ids);
    for (const UINT bar :
         {kfm5res::kToolbarStandard, kfm5res::kToolbarAnimation, kfm5res::kToolbarFrames})
        if (const auto buttons = ParseToolbarScript(script(RT_TOOLBAR, bar)))
            for (const ToolbarButton& button : *buttons)
                if (button.id)
                    ids.push_back(button.id);
    FreeLibrary(module);
    return ids;
}

TEST(HelpContexts, EveryWindowPaneDialogAndCommandHasAPageOfItsOwn) {
    const std::filesystem::path folder = kfm::test::programFolder() / "KFM5Res.help";
    std::ifstream in(folder / kHelpContextMap);
    ASSERT_TRUE(in) << folder;
    std::stringstream text;
    text << in.rdbuf();
    const auto map = ParseHelpContextMap(text.str());

    std::vector<unsigned> contexts = {128, kfm5res::kStripMenu, kfm5res::kCanvasMenu};
    // Every dialog and property page by its template id.
    const auto header =
        kfm::test::ReadResourceIdHeader(kfm::test::ResourceHeaderPath("kfm5/Kfm5ResourceIds.h"));
    ASSERT_TRUE(header);
    for (const auto& [name, id] : kfm::test::IdsWithPrefixes(*header, {"IDD_"}))
        contexts.push_back(static_cast<unsigned>(id));
    // The image library's Photo CD dialog, shown over the editor's window.
    const auto library = kfm::test::ReadResourceIdHeader(
        kfm::test::ResourceHeaderPath("bitra5/Bitra5ResourceIds.h"));
    ASSERT_TRUE(library);
    for (const auto& [name, id] : kfm::test::IdsWithPrefixes(*library, {"IDD_PCD_"}))
        contexts.push_back(static_cast<unsigned>(id));
    // The control object's pages, one template per kind of control.
    for (unsigned id = 10621; id <= 10638; ++id)
        contexts.push_back(id);
    contexts.push_back(10652);
    const std::vector<unsigned> commands = commandsOfTheWindow();
    ASSERT_GT(commands.size(), 80u);
    contexts.insert(contexts.end(), commands.begin(), commands.end());

    for (const unsigned context : contexts) {
        // The drop menu's Cancel is the dialogs' own id, no command.
        if (context == 2)
            continue;
        const auto page = map.find(context);
        ASSERT_NE(page, map.end()) << "no page for context " << context;
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / page->second))
            << page->second << " (context " << context << ") is missing";
    }
}

} // namespace
