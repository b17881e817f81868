#pragma once
// Structured storage (OLE compound files, CompoundFile.h) is read in a module beside the library,
// libBitra5Storage.so, which the library opens with dlopen on the first file that starts with the
// compound-file signature. The module's one exported function gives the table below, checked by
// its version and size.

#include <cstdint>
#include <memory>

#include "Bitra5.h"

namespace kpx {

class CompoundFile;

namespace storage {

inline constexpr std::uint32_t kStorageModuleVersion = 1;
inline constexpr const char* kStorageModuleEntryName = "bitra5StorageModuleTable";
inline constexpr const char* kStorageModuleFileName = "libBitra5Storage.so";

// The module's calls; what the module made is deleted by the module.
struct StorageModuleTable {
    std::uint32_t version;
    std::uint32_t size;
    CompoundFile* (*open)(const char* path, std::int64_t offset);
    void (*close)(CompoundFile* file);
    KpxByteStream* (*openStream)(const CompoundFile& file, const char* name);
    void (*closeStream)(KpxByteStream* stream);
};

using File = std::unique_ptr<CompoundFile, void (*)(CompoundFile*)>;
// A read-only stream of a compound file.
using Stream = std::unique_ptr<KpxByteStream, void (*)(KpxByteStream*)>;

// The compound file at offset of the file at path; null when the bytes there do not start with
// the compound-file signature, the module cannot be opened (which leaves a line in the debug
// sink once), or the module's reader does not take them as a compound file.
File open(const char* path, std::int32_t offset);
// A stream of the file's top storage by its name (compared without regard to case); null when
// there is none or it states more bytes than the file has.
Stream stream(const CompoundFile& file, const char* name);

} // namespace storage
} // namespace kpx
