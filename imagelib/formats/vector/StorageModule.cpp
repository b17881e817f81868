/*
 * Opens compound files through the storage module, but only after the bytes at the given offset
 * start with the compound-file signature, so files of other kinds never load the module. The
 * module's table is fetched once, on first use, and kept for the life of the process even when it
 * is null, so a module that failed to open is not tried again. Files and streams come back in
 * unique_ptrs whose deleters are the module's own close calls, or do-nothing ones when the pointer
 * is null.
 */
#include "StorageModule.h"

#include "CodecModule.h"

#include <array>
#include <cstring>
#include <fstream>

namespace kpx::storage {

namespace {

constexpr std::array<char, 8> kSignature = {'\xD0', '\xCF', '\x11', '\xE0',
                                            '\xA1', '\xB1', '\x1A', '\xE1'};

// Every other file is turned away by its first bytes, before the module is opened.
bool startsWithSignature(const char* path, std::int32_t offset) {
    std::array<char, 8> first{};
    std::ifstream in(path, std::ios::binary);
    // A file shorter than offset plus eight bytes fails the read, which gives false.
    return in && in.seekg(offset) && in.read(first.data(), first.size()) && first == kSignature;
}

const StorageModuleTable* openModule() {
    return openCodecModule<StorageModuleTable>(reinterpret_cast<const void*>(&startsWithSignature),
                                               kStorageModuleFileName, kStorageModuleEntryName,
                                               kStorageModuleVersion, "structured storage");
}

const StorageModuleTable* table() {
    // A function-local static is initialised only once, even when several threads call this at the
    // same time.
    static const StorageModuleTable* const opened = openModule();
    return opened;
}

void closeNoFile(CompoundFile*) {}
void closeNoStream(KpxByteStream*) {}

} // namespace

File open(const char* path, std::int32_t offset) {
    if (!path || offset < 0 || !startsWithSignature(path, offset))
        return File(nullptr, &closeNoFile);
    const StorageModuleTable* module = table();
    // A null table makes every open give null, without retrying.
    CompoundFile* file = module ? module->open(path, offset) : nullptr;
    return file ? File(file, module->close) : File(nullptr, &closeNoFile);
}

Stream stream(const CompoundFile& file, const char* name) {
    const StorageModuleTable* module = table();
    KpxByteStream* opened = module ? module->openStream(file, name) : nullptr;
    // A stream is closed by the module that made it, never by the library's own delete.
    return opened ? Stream(opened, module->closeStream) : Stream(nullptr, &closeNoStream);
}

} // namespace kpx::storage
