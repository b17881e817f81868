#pragma once
// The TIFF codec over libtiff (TiffCodec.h) lives in a module beside the library,
// libBitra5Tiff.so, which the library opens with dlopen on its first TIFF: a program maps libtiff
// and the libraries under it (Lerc, JBIG, WebP, libdeflate) only once it reads or writes one.
// The module's one exported function gives the table below, checked by its version and size;
// the library's TIFF routines reach the codec through the calls under it.

#include <cstdint>
#include <memory>

#include "TiffCodec.h"

namespace kpx::tiff {

inline constexpr std::uint32_t kTiffModuleVersion = 1;
inline constexpr const char* kTiffModuleEntryName = "bitra5TiffModuleTable";
inline constexpr const char* kTiffModuleFileName = "libBitra5Tiff.so";

// The codec's calls; a file the module opened is closed by the module.
struct TiffModuleTable {
    std::uint32_t version;
    std::uint32_t size;
    TiffFile* (*readFromDescriptor)(int fd, std::uint64_t base, const char* name);
    TiffFile* (*writeToDescriptor)(int fd, const char* name);
    void (*close)(TiffFile* file);
    bool (*finish)(TiffFile* file);
    CodecStatus (*readLayout)(TIFF* tiff, TiffLayout& layout);
    CodecStatus (*decode)(TIFF* tiff, const TiffLayout& layout, RowSink& sink);
    CodecStatus (*encode)(TIFF* tiff, const TiffEncodeOptions& options, RowSource& source);
    std::int64_t (*scanlineSize)(TIFF* tiff);
};

namespace module {

// A TIFF the module opened, closed by the module when it goes.
using File = std::unique_ptr<TiffFile, void (*)(TiffFile*)>;

// Null when the file is no TIFF the codec can open, or when the module cannot be opened (which
// leaves a line in the debug sink once).
File readFromDescriptor(int fd, std::uint64_t base, const char* name);
File writeToDescriptor(int fd, const char* name);

// For files these gave: the module is open.
bool finish(TiffFile& file);
CodecStatus readLayout(TIFF* tiff, TiffLayout& layout);
CodecStatus decode(TIFF* tiff, const TiffLayout& layout, RowSink& sink);
CodecStatus encode(TIFF* tiff, const TiffEncodeOptions& options, RowSource& source);
// The bytes of one decoded row, as libtiff counts them.
std::int64_t scanlineSize(TIFF* tiff);

} // namespace module

} // namespace kpx::tiff
