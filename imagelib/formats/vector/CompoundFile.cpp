#include "CompoundFile.h"

#include "CompoundDirectory.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-proxy.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

// libgsf registers its object types at its start-up, which is not safe for two threads at once.
void startGsf() {
    static std::once_flag started;
    std::call_once(started, gsf_init);
}

bool readAt(GsfInput* input, std::uint64_t position, void* buffer, std::size_t count) {
    return position <= static_cast<std::uint64_t>(gsf_input_size(input)) &&
           !gsf_input_seek(input, static_cast<gsf_off_t>(position), G_SEEK_SET) &&
           gsf_input_read(input, count, static_cast<guint8*>(buffer));
}

bool isStorage(GsfInput* child) {
    return GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0;
}

} // namespace

namespace kpx {

void GObjectUnref::operator()(void* object) const {
    if (object)
        g_object_unref(object);
}

GsfByteStream::GsfByteStream(GsfInputPtr input)
    : input_(std::move(input)), size_(input_ ? gsf_input_size(input_.get()) : 0) {}

std::int64_t GsfByteStream::read(void* buffer, std::uint32_t count) {
    if (!buffer || !input_)
        return -1;
    if (position_ >= size_)
        return 0;
    const std::int64_t n = std::min<std::int64_t>(count, size_ - position_);
    if (n == 0)
        return 0;
    // libgsf reads a whole request or nothing; a stream whose sectors the file lacks fails here.
    if (gsf_input_seek(input_.get(), position_, G_SEEK_SET) ||
        !gsf_input_read(input_.get(), static_cast<std::size_t>(n), static_cast<guint8*>(buffer)))
        return -1;
    position_ += n;
    return n;
}

std::int64_t GsfByteStream::write(const void*, std::uint32_t) {
    return -1;
}

std::int64_t GsfByteStream::seek(std::int64_t offset, int origin) {
    std::int64_t base = 0;
    if (origin == SEEK_CUR)
        base = position_;
    else if (origin == SEEK_END)
        base = size_;
    else if (origin != SEEK_SET)
        return -1;
    const std::int64_t target = base + offset;
    if (target < 0)
        return -1;
    position_ = target;
    return target;
}

std::unique_ptr<CompoundFile> CompoundFile::open(const char* path, std::int64_t offset) {
    if (!path || offset < 0)
        return nullptr;
    startGsf();
    const GsfInputPtr file(gsf_input_stdio_new(path, nullptr));
    if (!file)
        return nullptr;
    const std::int64_t size = gsf_input_size(file.get()) - offset;
    if (size <= 0)
        return nullptr;
    // The section holds its own reference to the file, and the reader one to the section.
    const GsfInputPtr section(gsf_input_proxy_new_section(file.get(), offset, size));
    if (!section)
        return nullptr;
    const kpx::CompoundReader read = [&section](std::uint64_t position, void* buffer,
                                                std::size_t count) {
        return readAt(section.get(), position, buffer, count);
    };
    if (!directoryAndTableFit(read, static_cast<std::uint64_t>(size), kMaxCompoundDirectoryEntries))
        return nullptr;
    GsfInfilePtr root(gsf_infile_msole_new(section.get(), nullptr));
    if (!root)
        return nullptr;
    return std::unique_ptr<CompoundFile>(new CompoundFile(std::move(root), size));
}

std::unique_ptr<GsfByteStream> CompoundFile::stream(const char* name) const {
    if (!name)
        return nullptr;
    const int count = gsf_infile_num_children(root_.get());
    for (int i = 0; i < count; ++i) {
        const char* found = gsf_infile_name_by_index(root_.get(), i);
        if (!found || g_ascii_strcasecmp(found, name) != 0)
            continue;
        GsfInputPtr child(gsf_infile_child_by_index(root_.get(), i));
        // A stream never holds more than the file it lies in; a size beyond it is damage.
        if (!child || isStorage(child.get()) || gsf_input_size(child.get()) > size_)
            return nullptr;
        return std::make_unique<GsfByteStream>(std::move(child));
    }
    return nullptr;
}

} // namespace kpx
