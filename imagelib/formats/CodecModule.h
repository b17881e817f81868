#pragma once
// Opening a codec's module beside the library (libBitra5<Name>.so): the library opens it on the
// first file of the codec's format. A module that cannot be opened leaves one line in the debug
// sink, and the codec's calls then fail.

#include <cstdint>
#include <string>

#include "debug/DebugOutput.h"
#include "modules/LoadableModule.h"

namespace kpx {

// The table of the module fileName in the folder of the shared object that holds anchor, or null.
// formatName names the format in the reasons given ("TIFF", "JPEG").
template <class Table>
const Table* openCodecModule(const void* anchor, const char* fileName, const char* entryName,
                             std::uint32_t version, const char* formatName) {
    const std::string path = kfm::modules::besideLibraryOf(anchor, fileName);
    const std::string notThisVersion =
        std::string("it is not a ") + formatName + " module of this version";
    std::string reason;
    const Table* table = kfm::modules::openModuleTable<Table>(path, entryName, version,
                                                              notThisVersion.c_str(), reason);
    if (!table)
        kfm::debug::printf("KPX32: the %s module %s could not be loaded: %s\n", formatName,
                           path.c_str(), reason.c_str());
    return table;
}

} // namespace kpx
