// The storage module's table (StorageModule.h): compound files read by CompoundFile.h, for the
// library.

#include "CompoundFile.h"
#include "StorageModule.h"

namespace kpx::storage {

namespace {

CompoundFile* open(const char* path, std::int64_t offset) {
    // Ownership passes to the library, which hands the pointer back through close.
    return CompoundFile::open(path, offset).release();
}

void close(CompoundFile* file) {
    // Deleted here, inside the module that allocated it.
    const std::unique_ptr<CompoundFile> closing(file);
}

KpxByteStream* openStream(const CompoundFile& file, const char* name) {
    return file.stream(name).release();
}

void closeStream(KpxByteStream* stream) {
    const std::unique_ptr<KpxByteStream> closing(stream);
}

// The version and size let the library check the table it receives.
constexpr StorageModuleTable kTable{
    kStorageModuleVersion, sizeof(StorageModuleTable), &open, &close, &openStream, &closeStream};

} // namespace

} // namespace kpx::storage

// Unmangled and exported, so the library can find it by kStorageModuleEntryName.
extern "C" __attribute__((visibility("default"))) const kpx::storage::StorageModuleTable*
bitra5StorageModuleTable() {
    return &kpx::storage::kTable;
}
