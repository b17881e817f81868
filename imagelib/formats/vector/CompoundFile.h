#pragma once
// Structured storage (OLE compound files) read through libgsf, in the storage module
// (StorageModule.h): a compound file found at a position of a file on disk, its streams by name,
// and a byte stream over one of them for the library's stream loads. libgsf reads the file, once
// CompoundDirectory.h has found its directory no larger than a drawing can need.

#include <cstdint>
#include <memory>

#include "Bitra5.h"

#include <gsf/gsf-fwd.h>

namespace kpx {

// Drops a GObject's reference (libgsf's inputs and infiles are GObjects).
struct GObjectUnref {
    void operator()(void* object) const;
};
using GsfInputPtr = std::unique_ptr<GsfInput, GObjectUnref>;
using GsfInfilePtr = std::unique_ptr<GsfInfile, GObjectUnref>;

// A read-only byte stream over a libgsf input (a stream of a compound file). Like the memory
// stream it may be placed past its end, where reads give nothing; writing fails.
class GsfByteStream : public KpxByteStream {
public:
    explicit GsfByteStream(GsfInputPtr input);
    std::int64_t read(void* buffer, std::uint32_t count) override;
    std::int64_t write(const void* data, std::uint32_t count) override;
    std::int64_t seek(std::int64_t offset, int origin) override;
    std::int64_t size() const override { return size_; }

private:
    GsfInputPtr input_;
    std::int64_t size_;
    std::int64_t position_ = 0;
};

// A compound file read from a position of a file to the file's end.
class CompoundFile {
public:
    // The compound file at offset of the file at path; null when libgsf cannot open the bytes
    // there as one, or when their directory or allocation table is larger than libgsf may be
    // handed (CompoundDirectory.h).
    static std::unique_ptr<CompoundFile> open(const char* path, std::int64_t offset);

    // A stream of the top storage by its name, compared without regard to case as structured
    // storage compares names; null when there is none, or when it states more bytes than the
    // whole compound file has.
    std::unique_ptr<GsfByteStream> stream(const char* name) const;

private:
    CompoundFile(GsfInfilePtr root, std::int64_t size) : root_(std::move(root)), size_(size) {}
    GsfInfilePtr root_;
    std::int64_t size_;
};

} // namespace kpx
