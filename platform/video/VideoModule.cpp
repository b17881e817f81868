/*
 * Opens the video module the first time its table or error is asked for, and keeps that one result
 * for every later call. Both videoModule and videoModuleError read the same cached load under the
 * state's mutex, so they always agree. useVideoModuleForTest swaps the path and drops the cached
 * result, so the next call loads again from there.
 */
#include "VideoModule.h"

#include "modules/LoadableModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <optional>

namespace kfm::video {

namespace {

// The module in use: opened once per path asked for, kept mapped for the program's life (the
// handles it gave out point into it).
struct ModuleState {
    std::mutex mutex;
    std::string path; // empty: the default place
    std::optional<LoadedVideoModule> loaded;
};

ModuleState& state() {
    static ModuleState moduleState;
    return moduleState;
}

std::string moduleError(const std::string& path, const std::string& reason) {
    return "The video module " + path +
           " could not be loaded, so video clips cannot be opened: " + reason;
}

} // namespace

// On failure the table is null and the error names the path and the reason; on success the error
// is empty.
LoadedVideoModule loadVideoModule(const std::string& path) {
    std::string reason;
    const VideoModuleTable* table = modules::openModuleTable<VideoModuleTable>(
        path, kVideoModuleEntryName, kVideoModuleVersion,
        "it is not a video module of this version", reason);
    if (!table)
        return {nullptr, moduleError(path, reason)};
    return {table, {}};
}

std::string defaultVideoModulePath() {
    return modules::besideLibraryOf(reinterpret_cast<const void*>(&defaultVideoModulePath),
                                    kVideoModuleFileName);
}

namespace {

// Callers hold the mutex. A failed load is cached too, so it is not retried until the path is
// changed.
const LoadedVideoModule& loadedModule(ModuleState& s) {
    if (!s.loaded)
        s.loaded = loadVideoModule(s.path.empty() ? defaultVideoModulePath() : s.path);
    return *s.loaded;
}

} // namespace

const VideoModuleTable* videoModule() {
    ModuleState& s = state();
    const std::lock_guard lock(s.mutex);
    return loadedModule(s).table;
}

std::string videoModuleError() {
    ModuleState& s = state();
    const std::lock_guard lock(s.mutex);
    return loadedModule(s).error;
}

void useVideoModuleForTest(const std::string& path) {
    ModuleState& s = state();
    const std::lock_guard lock(s.mutex);
    s.path = path;
    // The next videoModule or videoModuleError call loads from the new path; an empty path means
    // the default place.
    s.loaded.reset();
}

} // namespace kfm::video
