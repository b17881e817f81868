#pragma once
// Opening a module of this program: a shared object whose one exported function gives a table of
// functions, which is checked by its version and size before use. A module stays mapped for the
// program's life (what it hands out points into it).

#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace kfm::modules {

// The reason the loader gave for its last failure.
inline std::string loaderReason() {
    const char* reason = dlerror();
    return reason ? reason : "unknown reason";
}

// Opens the module at path and asks its entry for the table. A missing file gives null and the
// loader's reason; a missing entry, or a table of another version or size, gives null and
// notThisVersion as the reason, and closes the module again.
template <class Table>
const Table* openModuleTable(const std::string& path, const char* entryName, std::uint32_t version,
                             const char* notThisVersion, std::string& reason) {
    // RTLD_LOCAL: the libraries under the module keep their symbols out of the program's scope.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        reason = loaderReason();
        return nullptr;
    }
    using Entry = const Table* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(module, entryName));
    const Table* table = entry ? entry() : nullptr;
    if (!table || table->version != version || table->size != sizeof(Table)) {
        dlclose(module);
        reason = notThisVersion;
        return nullptr;
    }
    return table;
}

// The file of that name in the folder of the shared object that holds anchor, which is where the
// build puts a module beside its library; the name alone where that folder cannot be told.
inline std::string besideLibraryOf(const void* anchor, const char* fileName) {
    Dl_info info{};
    if (dladdr(anchor, &info) == 0 || !info.dli_fname)
        return fileName;
    const std::filesystem::path library = std::filesystem::absolute(info.dli_fname);
    return (library.parent_path() / fileName).string();
}

} // namespace kfm::modules
