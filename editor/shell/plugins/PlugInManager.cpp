/*
 * Finds ".kfp" plug-ins on disk, keeps them as folders holding records, saves and reloads that
 * list through a cache file, and turns the records into plug-in menu commands. A Search object
 * walks the folders and registers them and their records through registerFolder and addRecord.
 * Those calls keep folderIndex_ and recordFileNames_ in step with folders_, and reindex rebuilds
 * both after folders are taken out. Command ids exist only after BuildPluginMenu has run, so
 * GetPluginPathById and GetPluginMinFrames find nothing before it, or for records it left without
 * an id.
 */
#include "PlugInManager.h"

#include "PluginLibrary.h"
#include "StartupValues.h"
#include "filterhost/PluginListFile.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <numeric>
#include <set>
#include <system_error>

namespace fs = std::filesystem;
using kfm::filterhost::FileNameOfPath;
using kfm::filterhost::FolderKey;
using kfm::filterhost::FolderOfPath;
using kfm::filterhost::IsInsideFolder;
using kfm::filterhost::JoinPath;
using kfm::filterhost::PluginMenu;

namespace {

constexpr const char* kPluginExtension = ".kfp";
// Appended to each plug-in name for its menu text, so the sorting in BuildPluginMenu compares
// texts that include it.
constexpr const char* kCommandSuffix = "...";

// "*.kfp", the extension compared without regard to ASCII case.
bool hasPluginExtension(const std::string& name) {
    const std::string extension = kPluginExtension;
    // At least one character must come before the extension, so a file named just ".kfp" is not a
    // plug-in.
    if (name.size() <= extension.size())
        return false;
    // Only the name's character is lowered, so the extension must be written here in lower case;
    // "Blur.KFP" matches, and bytes outside A to Z are compared as they are.
    return std::equal(
        extension.begin(), extension.end(), name.end() - extension.size(),
        [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); });
}

enum class EntryKind { PluginFile, Folder };

// The names of the folder's plug-in files or sub-folders, sorted byte-wise (symbolic links
// followed); none when the folder cannot be read.
std::vector<std::string> entriesOf(const std::string& folder, EntryKind kind) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    // An error when opening the folder means the loop never runs; an error while stepping ends it,
    // keeping the names read so far.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        // A per-entry error code, so one entry that cannot be examined is skipped without ending
        // the walk.
        std::error_code statError;
        const std::string name = it->path().filename().string();
        const bool wanted = kind == EntryKind::Folder
                                ? it->is_directory(statError)
                                : it->is_regular_file(statError) && hasPluginExtension(name);
        if (wanted && !statError)
            names.push_back(name);
    }
    // Sorting gives records and sub-folders the same order whatever order the directory returns;
    // byte-wise, so "Zed.kfp" comes before "abc.kfp".
    std::sort(names.begin(), names.end());
    return names;
}

// Sorted place of a new item among the items from `start` on: before the first item whose text
// sorts after the new one. A sub-menu is compared with sub-menus only and never goes behind the
// first command; a command is compared with commands and sub-menus. Separators are passed over.
int sortedPosition(PluginMenu& menu, int start, const std::string& text, bool subMenu) {
    // Example: with start 1 in [separator, "Blur..." command, "Sharpen..." command], sub-menu
    // "Color" stops at position 1, the first command, while command "Edge..." passes "Blur..." and
    // stops at 2 before "Sharpen...".
    const int count = menu.ItemCount();
    for (int pos = start; pos < count; ++pos) {
        const PluginMenu::ItemKind kind = menu.Kind(pos);
        if (kind == PluginMenu::ItemKind::Separator)
            continue;
        if (subMenu && kind == PluginMenu::ItemKind::Command)
            return pos;
        // A byte-wise, case-sensitive comparison; an equal text does not stop the walk, so the new
        // item goes after its equals.
        if (menu.Text(pos).compare(text) > 0)
            return pos;
    }
    return count;
}

// The position of the sub-menu with this text from `start` on; -1 when there is none.
int findSubMenu(PluginMenu& menu, int start, const std::string& text) {
    for (int pos = start; pos < menu.ItemCount(); ++pos)
        if (menu.Kind(pos) == PluginMenu::ItemKind::SubMenu && menu.Text(pos) == text)
            return pos;
    return -1;
}

// -1 when the menu has no separator.
int firstSeparator(PluginMenu& menu) {
    for (int pos = 0; pos < menu.ItemCount(); ++pos)
        if (menu.Kind(pos) == PluginMenu::ItemKind::Separator)
            return pos;
    return -1;
}

std::string appPath(int kind) {
    char path[4096];
    // Empty when GetAppPath fails; an empty folder path makes PlugInSearchFolder search every
    // known folder again.
    return kfm::shell::GetAppPath(kind, path, sizeof path) ? std::string(path) : std::string();
}

constexpr int kAppPathKeldoList = 1;
constexpr int kAppPathPluginFolder = 2;

// Relaxed order is enough: it is only a tally, read by the test hook.
std::atomic<unsigned long> keyComparisons{0};

} // namespace

// One folder search or rebuild: it enters every folder once, so symbolic links that lead back
// into a folder already searched end there.
class CPlugInManager::Search {
public:
    explicit Search(CPlugInManager& manager) : manager_(manager) {}

    // Returns 0 for an empty path, a known folder, or a folder whose resolved path was entered
    // already; otherwise 1, also when only registering.
    int folder(const std::string& path, bool addEmpty, bool registerOnly) {
        if (path.empty() || manager_.findFolder(path) >= 0)
            return 0;
        if (registerOnly) {
            if (addEmpty)
                manager_.registerFolder(path);
            return 1;
        }
        // A folder reached again through a symbolic link ends here, before anything is registered.
        if (!enter(path))
            return 0;
        int index = -1;
        scanFiles(path, index);
        // Only the top call passes addEmpty as true, so a sub-folder is registered only when one
        // of its files describes itself.
        if (index < 0 && addEmpty)
            index = manager_.registerFolder(path);
        // The folder is registered before its sub-folders, so a parent's index comes before those
        // of the sub-folders registered under it.
        for (const std::string& sub : entriesOf(path, EntryKind::Folder))
            folder(JoinPath(path, sub), false, false);
        return 1;
    }

    // Searches a known folder again (its records emptied first); known sub-folders the same way.
    void rescan(int index) {
        // A copy, not a reference: the recursion can register folders, and folders_ growing would
        // leave a reference dangling.
        const std::string path = manager_.folders_[static_cast<std::size_t>(index)].path;
        if (!enter(path))
            return;
        // Emptied only after enter succeeded, so a folder reached a second time keeps the records
        // of its first search.
        manager_.clearRecords(index);
        scanFiles(path, index);
        for (const std::string& sub : entriesOf(path, EntryKind::Folder)) {
            const std::string subPath = JoinPath(path, sub);
            // A known sub-folder is searched here; the later turn of PlugInRebuild's loop then
            // finds it entered already and leaves it alone.
            if (const int known = manager_.findFolder(subPath); known >= 0)
                rescan(known);
            else
                folder(subPath, false, false);
        }
    }

private:
    // False when the folder (by its resolved path) was searched already.
    bool enter(const std::string& path) {
        std::error_code error;
        fs::path resolved = fs::canonical(path, error);
        // canonical fails for a path that does not exist; the normalized absolute path still gives
        // it a key for the visited set.
        if (error)
            resolved = fs::absolute(path, error).lexically_normal();
        return visited_.insert(resolved.string()).second;
    }

    // Adds a record for every plug-in file of the folder that describes itself; the folder is
    // registered with the first one when index is -1.
    void scanFiles(const std::string& path, int& index) {
        for (const std::string& name : entriesOf(path, EntryKind::PluginFile)) {
            const auto description = kfm::plugins::DescribePlugin(JoinPath(path, name));
            if (!description)
                continue;
            // Registered on its first described plug-in, so a folder without one is not added
            // here.
            if (index < 0)
                index = manager_.registerFolder(path);
            manager_.addRecord(index, PlugInRecord{description->category, description->name, name,
                                                   0, description->minSelectedFrames});
        }
    }

    CPlugInManager& manager_;
    std::set<std::string> visited_;
};

bool CPlugInManager::KeyEqual::operator()(const std::string& a, const std::string& b) const {
    keyComparisons.fetch_add(1, std::memory_order_relaxed);
    return a == b;
}

int CPlugInManager::findFolder(const std::string& folder) const {
    // Looked up by FolderKey, so different spellings with the same key find the same folder.
    const auto found = folderIndex_.find(FolderKey(folder));
    return found == folderIndex_.end() ? -1 : found->second;
}

int CPlugInManager::registerFolder(const std::string& folder) {
    const int index = static_cast<int>(folders_.size());
    folders_.push_back(PlugInFolder{folder, {}});
    // A file-name set per folder, added at the same index as the folder.
    recordFileNames_.emplace_back();
    // emplace leaves an existing key alone, so the first folder of a key keeps it.
    folderIndex_.emplace(FolderKey(folder), index);
    return index;
}

int CPlugInManager::addRecord(int folder, const PlugInRecord& record) {
    if (folder < 0 || folder >= static_cast<int>(folders_.size()) || record.name.empty() ||
        record.fileName.empty())
        return 0;
    const auto at = static_cast<std::size_t>(folder);
    // A duplicate file name in the folder is not added, but the call still counts as a success and
    // returns 1.
    if (recordFileNames_[at].insert(record.fileName).second) {
        auto& records = folders_[at].records;
        records.push_back(record);
        // Ids from the caller are dropped, since only BuildPluginMenu gives ids; a negative
        // minimum becomes 0.
        records.back().commandId = 0;
        records.back().minSelectedFrames = std::max(record.minSelectedFrames, 0);
    }
    return 1;
}

void CPlugInManager::clearRecords(int folder) {
    const auto at = static_cast<std::size_t>(folder);
    folders_[at].records.clear();
    recordFileNames_[at].clear();
}

void CPlugInManager::reindex() {
    folderIndex_.clear();
    // The per-folder sets are sized anew, since erasing shifted the indices.
    recordFileNames_.assign(folders_.size(), KeySet());
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        // The first folder of a key is the one found, as by a walk from the front.
        folderIndex_.emplace(FolderKey(folders_[i].path), static_cast<int>(i));
        for (const PlugInRecord& r : folders_[i].records)
            recordFileNames_[i].insert(r.fileName);
    }
}

int CPlugInManager::PlugInSearchFolder(const std::string& folder) {
    Search search(*this);
    const int searched = search.folder(folder, true, false);
    // Nothing was searched (empty, known or already visited path), so every known folder is
    // searched again instead.
    if (!searched)
        PlugInRebuild();
    return searched;
}

void CPlugInManager::PlugInRebuild() {
    Search search(*this);
    // Folders registered on the way are appended and entered already.
    for (std::size_t i = 0; i < folders_.size(); ++i)
        search.rescan(static_cast<int>(i));
}

int CPlugInManager::PlugInRemove(const std::string& folder) {
    const auto removed = std::erase_if(
        folders_, [&folder](const PlugInFolder& f) { return IsInsideFolder(f.path, folder); });
    // The indices after each removed folder have shifted, so the look-ups must be rebuilt.
    if (removed)
        reindex();
    return removed ? 1 : 0;
}

int CPlugInManager::PlugInRemoveAll() {
    folders_.clear();
    reindex();
    return 1;
}

int CPlugInManager::PlugInGetCount() const {
    return std::accumulate(folders_.begin(), folders_.end(), 0, [](int n, const PlugInFolder& f) {
        return n + static_cast<int>(f.records.size());
    });
}

HRESULT CPlugInManager::PlugInReadCache(const std::string& file, bool foldersOnly) {
    kfm::filterhost::PluginList list;
    // Missing leaves the manager as it was; a bad header returns before anything changes.
    switch (kfm::filterhost::ReadPluginListFile(file, list)) {
    case kfm::filterhost::PluginListRead::Missing:
        return S_OK;
    case kfm::filterhost::PluginListRead::BadHeader:
        return E_FAIL;
    case kfm::filterhost::PluginListRead::Read:
        break;
    }
    Search search(*this);
    for (const std::string& folder : list.folders)
        search.folder(folder, true, true);
    if (foldersOnly)
        return S_OK;
    for (const auto& r : list.records)
        if (const int folder = findFolder(FolderOfPath(r.path)); folder >= 0)
            addRecord(folder, PlugInRecord{r.category, r.name, FileNameOfPath(r.path), 0,
                                           r.minSelectedFrames});
    return S_OK;
}

int CPlugInManager::PlugInWriteCache(const std::string& file) const {
    kfm::filterhost::PluginList list;
    for (const PlugInFolder& folder : folders_) {
        list.folders.push_back(folder.path);
        for (const PlugInRecord& r : folder.records)
            list.records.push_back(
                {r.category, r.name, JoinPath(folder.path, r.fileName), r.minSelectedFrames});
    }
    return kfm::filterhost::WritePluginListFile(file, list) ? 1 : 0;
}

int CPlugInManager::BuildPluginMenu(const void* hostToken, PluginMenu& menu, UINT firstId,
                                    UINT lastId, bool separator) {
    // Returns 0 on every path.
    if (!hostToken || PlugInGetCount() == 0)
        return 0;
    int start = 0;
    if (separator) {
        menu.InsertSeparator(menu.ItemCount());
        // The commands go after the menu's first separator, which may be an earlier one than the
        // separator just appended.
        start = firstSeparator(menu) + 1;
    }
    // Example: firstId 41500, lastId 41501, three records: ids 41500 and 41501, and the third
    // keeps 0 with no menu item.
    UINT id = firstId;
    for (PlugInFolder& folder : folders_) {
        for (PlugInRecord& record : folder.records) {
            // Ids past the range would reach no handler or another range's.
            if (id > lastId) {
                record.commandId = 0;
                continue;
            }
            record.commandId = id++;
            const std::string text = record.name + kCommandSuffix;
            if (record.category.empty()) {
                menu.InsertCommand(sortedPosition(menu, start, text, false), text,
                                   record.commandId);
                continue;
            }
            PluginMenu* sub = nullptr;
            // Records with the same category share one sub-menu; only items from start on are
            // searched.
            if (const int pos = findSubMenu(menu, start, record.category); pos >= 0)
                sub = menu.SubMenu(pos);
            else
                sub = menu.InsertSubMenu(sortedPosition(menu, start, record.category, true),
                                         record.category);
            if (sub)
                sub->InsertCommand(sortedPosition(*sub, 0, text, false), text, record.commandId);
        }
    }
    return 0;
}

const PlugInRecord* CPlugInManager::recordById(UINT id, const PlugInFolder** folder) const {
    // 0 marks a record without a command, so it must never match.
    if (id == 0)
        return nullptr;
    // The first record with the id wins, walking folders and records in order.
    for (const PlugInFolder& f : folders_)
        for (const PlugInRecord& r : f.records)
            if (r.commandId == id) {
                if (folder)
                    *folder = &f;
                return &r;
            }
    return nullptr;
}

std::string CPlugInManager::GetPluginPathById(UINT id) const {
    const PlugInFolder* folder = nullptr;
    const PlugInRecord* record = recordById(id, &folder);
    // The folder pointer is set whenever a record is found.
    return record ? JoinPath(folder->path, record->fileName) : std::string();
}

int CPlugInManager::GetPluginMinFrames(UINT id) const {
    const PlugInRecord* record = recordById(id, nullptr);
    return record ? record->minSelectedFrames : 0;
}

void CPlugInManager::ScanPlugins() {
    PlugInSearchFolder(appPath(kAppPathPluginFolder));
    // The cache is written only when its path is known.
    if (const std::string cache = appPath(kAppPathKeldoList); !cache.empty())
        PlugInWriteCache(cache);
}

CPlugInManager& ThePlugInManager() {
    // Built on first call and shared by all callers.
    static CPlugInManager manager;
    return manager;
}

// Example: items ["C:/a/b", "C:/a/c"] and folder "C:/a": neither item holds it, so "C:/a/b"
// becomes "C:/a" and "C:/a/c" is removed, leaving ["C:/a"].
std::vector<std::string> MergeFolderList(std::vector<std::string> items,
                                         const std::vector<PlugInFolder>& folders) {
    for (const PlugInFolder& folder : folders) {
        const bool held = std::any_of(items.begin(), items.end(), [&folder](const std::string& i) {
            return IsInsideFolder(folder.path, i);
        });
        if (held)
            continue;
        const auto inside = [&folder](const std::string& i) {
            return IsInsideFolder(i, folder.path);
        };
        const auto first = std::find_if(items.begin(), items.end(), inside);
        if (first == items.end()) {
            items.push_back(folder.path);
            continue;
        }
        *first = folder.path;
        // The search starts after the replaced item, so the folder just put in is not removed as
        // being inside itself.
        items.erase(std::remove_if(std::next(first), items.end(), inside), items.end());
    }
    return items;
}

unsigned long PlugInKeyComparisonsForTest() {
    return keyComparisons.load();
}
