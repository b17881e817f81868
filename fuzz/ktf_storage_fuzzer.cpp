// Fuzz target of KTF drawings in structured storage (OLE compound files, read by the storage
// module's reader): recognition, the info and the preview of a ".ktf" file. The first byte is the
// offset at which the drawing starts inside the rest of the input, which is the file.

#include <cstddef>
#include <cstdint>
#include <span>

#include "Bitra5.h"
#include "MemoryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    static MemoryFile file("ktf_storage_fuzz", ".ktf");
    const char* path = file.write(std::span<const std::uint8_t>(data + 1, size - 1));
    if (!path)
        return 0;
    const std::int32_t offset = data[0];
    KDRGetFormatFileOffset(path, offset);
    KdrFileInfo info{};
    KDRGetInfoFileOffset(path, offset, &info);
    KPXDeleteImage(KDRLoadImagePreviewOffset(path, offset, 16, 12, 0));
    return 0;
}
