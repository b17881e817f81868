#pragma once
// Structured storage (OLE compound files) in the storage module (StorageModule.h): a compound file
// found at a position of a file on disk, its streams by name, and a byte stream over one of them
// for the library's stream loads. CompoundDirectory.h reads the file.

#include <cstdint>
#include <memory>

#include "Bitra5.h"

namespace kpx {

class CompoundDirectory;

// A read-only byte stream over a stream of a compound file. Like the memory stream it may be
// placed past its end, where reads give nothing; writing fails.
class CompoundStream : public KpxByteStream {
public:
    CompoundStream(std::shared_ptr<CompoundDirectory> directory, std::uint32_t entry);
    std::int64_t read(void* buffer, std::uint32_t count) override;
    std::int64_t write(const void* data, std::uint32_t count) override;
    std::int64_t seek(std::int64_t offset, int origin) override;
    std::int64_t size() const override { return size_; }

private:
    std::shared_ptr<CompoundDirectory> directory_;
    std::uint32_t entry_;
    std::int64_t size_;
    std::int64_t position_ = 0;
};

// A compound file read from a position of a file to the file's end.
class CompoundFile {
public:
    // The compound file at offset of the file at path; null when the bytes there are no compound
    // file this reader takes, or their directory is larger than a drawing can need
    // (kMaxCompoundDirectoryEntries).
    static std::unique_ptr<CompoundFile> open(const char* path, std::int64_t offset);

    // A stream of the top storage by its name, compared without regard to case as structured
    // storage compares names; null when there is none, or when it states more bytes than the
    // whole compound file has.
    std::unique_ptr<CompoundStream> stream(const char* name) const;

private:
    CompoundFile(std::shared_ptr<CompoundDirectory> directory, std::int64_t size)
        : directory_(std::move(directory)), size_(size) {}
    std::shared_ptr<CompoundDirectory> directory_;
    std::int64_t size_;
};

} // namespace kpx
