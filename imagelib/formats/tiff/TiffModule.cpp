/*
 * Opens the TIFF codec module on first need and forwards each codec call through the table it
 * gives. The table is fetched once and kept, null included, so a module that cannot be opened is
 * not tried again. The two open calls return a null File when there is no module. The other calls
 * use the table unchecked, so they may only follow a File those gave.
 */
#include "TiffModule.h"

#include "CodecModule.h"

namespace kpx::tiff::module {

namespace {

const TiffModuleTable* openModule() {
    return openCodecModule<TiffModuleTable>(reinterpret_cast<const void*>(&readFromDescriptor),
                                            kTiffModuleFileName, kTiffModuleEntryName,
                                            kTiffModuleVersion, "TIFF");
}

const TiffModuleTable* table() {
    // A function-local static is initialised once, on the first call.
    static const TiffModuleTable* const opened = openModule();
    return opened;
}

void closeNothing(TiffFile*) {}

File opened(TiffFile* file, const TiffModuleTable& module) {
    // A null file gets a deleter that does nothing, so no File ever holds a null deleter.
    return file ? File(file, module.close) : File(nullptr, &closeNothing);
}

} // namespace

File readFromDescriptor(int fd, std::uint64_t base, const char* name) {
    const TiffModuleTable* module = table();
    return module ? opened(module->readFromDescriptor(fd, base, name), *module)
                  : File(nullptr, &closeNothing);
}

File writeToDescriptor(int fd, const char* name) {
    const TiffModuleTable* module = table();
    return module ? opened(module->writeToDescriptor(fd, name), *module)
                  : File(nullptr, &closeNothing);
}

bool finish(TiffFile& file) {
    return table()->finish(&file);
}

CodecStatus readLayout(TIFF* tiff, TiffLayout& layout) {
    return table()->readLayout(tiff, layout);
}

CodecStatus decode(TIFF* tiff, const TiffLayout& layout, RowSink& sink) {
    return table()->decode(tiff, layout, sink);
}

CodecStatus encode(TIFF* tiff, const TiffEncodeOptions& options, RowSource& source) {
    return table()->encode(tiff, options, source);
}

std::int64_t scanlineSize(TIFF* tiff) {
    return table()->scanlineSize(tiff);
}

} // namespace kpx::tiff::module
