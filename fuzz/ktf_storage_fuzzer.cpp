// Fuzz target of KTF drawings in structured storage (OLE compound files): recognition, the info
// and the preview of a ".ktf" file through the storage module, then the reader of compound files
// itself over the same bytes, every stream of every storage read whole. The first byte is the
// offset at which the drawing starts inside the rest of the input, which is the file.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Bitra5.h"
#include "CompoundDirectory.h"
#include "MemoryFile.h"

namespace {

// Every stream of the directory read whole, storages walked with a stack of their own.
void readEveryStream(kpx::CompoundDirectory& directory) {
    std::vector<std::uint32_t> storages{kpx::CompoundDirectory::kRoot};
    std::vector<bool> walked(directory.entryCount());
    std::vector<std::uint8_t> bytes;
    while (!storages.empty()) {
        const std::uint32_t storage = storages.back();
        storages.pop_back();
        if (walked[storage])
            continue;
        walked[storage] = true;
        const auto children = directory.children(storage);
        if (!children)
            continue;
        for (const std::uint32_t index : *children) {
            const kpx::CompoundEntry& entry = directory.entry(index);
            if (entry.type == kpx::CompoundEntry::Storage) {
                storages.push_back(index);
            } else if (entry.size <= (std::uint64_t{1} << 20)) {
                bytes.resize(static_cast<std::size_t>(entry.size));
                directory.readStream(index, 0, bytes.data(), bytes.size());
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    static MemoryFile file("ktf_storage_fuzz", ".ktf");
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    const char* path = file.write(bytes);
    if (!path)
        return 0;
    const std::int32_t offset = data[0];
    KDRGetFormatFileOffset(path, offset);
    KdrFileInfo info{};
    KDRGetInfoFileOffset(path, offset, &info);
    KPXDeleteImage(KDRLoadImagePreviewOffset(path, offset, 16, 12, 0));

    const kpx::CompoundReader read = kpx::compoundReaderOf(bytes);
    if (const auto directory =
            kpx::CompoundDirectory::read(read, bytes.size(), kpx::kMaxCompoundDirectoryEntries))
        readEveryStream(*directory);
    return 0;
}
