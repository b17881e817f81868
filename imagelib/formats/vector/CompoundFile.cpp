/*
 * Opens a compound file that starts at an offset of a file on disk and serves the streams of its
 * top storage as read-only byte streams. open reads through a file descriptor with pread, counts
 * the reader's positions from the offset, and hands that reader to CompoundDirectory::read. The
 * directory is then shared by the file and by every stream it gives, so a stream stays readable
 * after its CompoundFile is gone. Each stream keeps only its own position and asks the directory
 * for the bytes on every read.
 */
#include "CompoundFile.h"

#include "CompoundDirectory.h"
#include "types/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

// Reads count bytes at position, all of them or fail.
bool readAt(int fd, std::uint64_t position, void* buffer, std::size_t count) {
    // pread may return fewer bytes than asked. The loop goes on from where it stopped, retries a
    // read broken by a signal, and fails on an error or on 0, which is the end of the file.
    auto* out = static_cast<char*>(buffer);
    while (count > 0) {
        // A position above INT64_MAX would turn negative when cast to off_t.
        if (position > static_cast<std::uint64_t>(INT64_MAX))
            return false;
        const ssize_t n = ::pread(fd, out, count, static_cast<off_t>(position));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        position += static_cast<std::uint64_t>(n);
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

namespace kpx {

CompoundStream::CompoundStream(std::shared_ptr<CompoundDirectory> directory, std::uint32_t entry)
    : directory_(std::move(directory)), entry_(entry),
      size_(static_cast<std::int64_t>(directory_->entry(entry).size)) {}

std::int64_t CompoundStream::read(void* buffer, std::uint32_t count) {
    if (!buffer)
        return -1;
    // A seek may leave the position past the end, and reads there give 0 bytes.
    if (position_ >= size_)
        return 0;
    // The count is cut at the stream's end: with size 100, position 90 and count 64, only 10 bytes
    // are read.
    const std::int64_t n = std::min<std::int64_t>(count, size_ - position_);
    if (n == 0)
        return 0;
    // A stream whose sectors cannot be followed or read fails here.
    if (!directory_->readStream(entry_, static_cast<std::uint64_t>(position_), buffer,
                                static_cast<std::size_t>(n)))
        return -1;
    // The position moves only after a read that succeeded, so a failed read leaves it where it
    // was.
    position_ += n;
    return n;
}

std::int64_t CompoundStream::write(const void*, std::uint32_t) {
    // Every write fails, because the stream is read-only.
    return -1;
}

std::int64_t CompoundStream::seek(std::int64_t offset, int origin) {
    std::int64_t base = 0;
    if (origin == SEEK_CUR)
        base = position_;
    else if (origin == SEEK_END)
        base = size_;
    else if (origin != SEEK_SET)
        return -1;
    // The new position must neither overflow nor fall below 0, but it may go past the end. With
    // size 100, seek(-10, SEEK_END) gives 90, and seek(-200, SEEK_CUR) from 50 fails and leaves
    // the position at 50.
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
        return -1;
    position_ = base + offset;
    return position_;
}

std::unique_ptr<CompoundFile> CompoundFile::open(const char* path, std::int64_t offset) {
    if (!path || offset < 0)
        return nullptr;
    // The descriptor is shared with the reader below, so it stays open as long as the directory
    // that holds the reader.
    const auto file = std::make_shared<kfm::FileDescriptor>(::open(path, O_RDONLY | O_CLOEXEC));
    struct stat status {};
    // An offset at or past the file's end leaves no bytes, and so no compound file.
    if (file->get() < 0 || ::fstat(file->get(), &status) != 0 || status.st_size <= offset)
        return nullptr;
    const std::int64_t size = status.st_size - offset;
    const CompoundReader read = [file, offset](std::uint64_t position, void* buffer,
                                               std::size_t count) {
        // The directory's positions are relative to the compound file, so the offset is added back
        // before each read from disk.
        return readAt(file->get(), static_cast<std::uint64_t>(offset) + position, buffer, count);
    };
    std::shared_ptr<CompoundDirectory> directory = CompoundDirectory::read(
        read, static_cast<std::uint64_t>(size), kMaxCompoundDirectoryEntries);
    if (!directory)
        return nullptr;
    return std::unique_ptr<CompoundFile>(new CompoundFile(std::move(directory), size));
}

std::unique_ptr<CompoundStream> CompoundFile::stream(const char* name) const {
    if (!name)
        return nullptr;
    // Only the top storage is searched, and the name is compared the way CompoundDirectory::child
    // compares it.
    const std::optional<std::uint32_t> found = directory_->child(CompoundDirectory::kRoot, name);
    // A stream never holds more than the file it lies in; a size beyond it is damage.
    if (!found || directory_->entry(*found).type != CompoundEntry::Stream ||
        directory_->entry(*found).size > static_cast<std::uint64_t>(size_))
        return nullptr;
    return std::make_unique<CompoundStream>(directory_, *found);
}

} // namespace kpx
