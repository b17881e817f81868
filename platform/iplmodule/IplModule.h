#pragma once
// Finds and opens the image processing module (see IplModuleTable.h) the first time a function
// of the layer is called. The module is looked for in the folder of the library that holds
// these calls (the image library), where the build puts it. Without a usable module every
// function of the layer answers Status::Failed (false for the questions).

#include <string>

#include "IplModuleTable.h"

namespace kfm::ipl {

// The module's file name.
inline constexpr const char* kIplModuleFileName = "libKfmIplOpenCV.so";

// A module opened from one path: its table, or null and the reason it could not be used.
struct LoadedIplModule {
    const IplModuleTable* table = nullptr;
    std::string error;
};

// Opens the module at path and checks its table's version (the module stays mapped).
LoadedIplModule loadIplModule(const std::string& path);

// Where the module is expected: this library's folder and the module's name.
std::string defaultIplModulePath();

// The module from the default place, opened on the first call (once per process); null when
// it is missing or unusable.
const IplModuleTable* iplModule();

} // namespace kfm::ipl
