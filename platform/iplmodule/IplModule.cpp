#include "IplModule.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

namespace kfm::ipl {

namespace {

std::string loaderReason() {
    const char* reason = dlerror();
    return reason ? reason : "unknown reason";
}

std::string moduleError(const std::string& path, const std::string& reason) {
    return "The image processing module " + path + " could not be loaded: " + reason;
}

LoadedIplModule loadDefaultModule() {
    LoadedIplModule loaded = loadIplModule(defaultIplModulePath());
    if (!loaded.table)
        std::fprintf(stderr, "%s\n", loaded.error.c_str());
    return loaded;
}

} // namespace

LoadedIplModule loadIplModule(const std::string& path) {
    // RTLD_LOCAL: OpenCV's symbols stay out of the program's global scope.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return {nullptr, moduleError(path, loaderReason())};
    const auto entry = reinterpret_cast<IplModuleEntry>(dlsym(module, kIplModuleEntryName));
    const IplModuleTable* table = entry ? entry() : nullptr;
    if (!table || table->version != kIplModuleVersion || table->size != sizeof(IplModuleTable)) {
        dlclose(module);
        return {nullptr, moduleError(path, "it is not an image processing module of this version")};
    }
    return {table, {}};
}

std::string defaultIplModulePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&defaultIplModulePath), &info) == 0 || !info.dli_fname)
        return kIplModuleFileName;
    const std::filesystem::path library = std::filesystem::absolute(info.dli_fname);
    return (library.parent_path() / kIplModuleFileName).string();
}

const IplModuleTable* iplModule() {
    static const LoadedIplModule loaded = loadDefaultModule();
    return loaded.table;
}

} // namespace kfm::ipl
