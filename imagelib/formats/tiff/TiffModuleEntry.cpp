// The TIFF module's table (TiffModule.h): the codec's calls over libtiff, for the library.

#include "TiffModule.h"

#include <tiffio.h>

namespace kpx::tiff {

namespace {

// release() hands the file to the library, and it comes back to close() below when the library's
// File goes.
TiffFile* readFromDescriptor(int fd, std::uint64_t base, const char* name) {
    return TiffFile::readFromDescriptor(fd, base, name).release();
}

TiffFile* writeToDescriptor(int fd, const char* name) {
    return TiffFile::writeToDescriptor(fd, name).release();
}

// Adopting the pointer deletes the file at the end of this scope, inside the module.
void close(TiffFile* file) {
    const std::unique_ptr<TiffFile> closing(file);
}

bool finish(TiffFile* file) {
    return file->finish();
}

std::int64_t scanlineSize(TIFF* tiff) {
    return TIFFScanlineSize64(tiff);
}

// The fields follow the struct's order, and the version and size let the opener check the table it
// gets.
constexpr TiffModuleTable kTable{kTiffModuleVersion,
                                 sizeof(TiffModuleTable),
                                 &readFromDescriptor,
                                 &writeToDescriptor,
                                 &close,
                                 &finish,
                                 &readLayout,
                                 &decode,
                                 &encode,
                                 &scanlineSize};

} // namespace

} // namespace kpx::tiff

// The function is unmangled and exported, so the module's loader can find it by
// kTiffModuleEntryName.
extern "C" __attribute__((visibility("default"))) const kpx::tiff::TiffModuleTable*
bitra5TiffModuleTable() {
    return &kpx::tiff::kTable;
}
