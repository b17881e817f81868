/*
 * Finds, opens and checks the image processing module, and hands out its table of functions.
 * iplModule keeps loadDefaultModule's result in a function-local static, so the module is opened,
 * and any failure printed to stderr, at most once per process. Every later call gets the same
 * table, or null.
 */
#include "IplModule.h"

#include "modules/LoadableModule.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

namespace kfm::ipl {

namespace {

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
    std::string reason;
    const IplModuleTable* table = modules::openModuleTable<IplModuleTable>(
        path, kIplModuleEntryName, kIplModuleVersion,
        "it is not an image processing module of this version", reason);
    if (!table)
        return {nullptr, moduleError(path, reason)};
    return {table, {}};
}

std::string defaultIplModulePath() {
    // Passes this function's own address, so the path is taken from the library that contains this
    // code.
    return modules::besideLibraryOf(reinterpret_cast<const void*>(&defaultIplModulePath),
                                    kIplModuleFileName);
}

const IplModuleTable* iplModule() {
    static const LoadedIplModule loaded = loadDefaultModule();
    return loaded.table;
}

} // namespace kfm::ipl
