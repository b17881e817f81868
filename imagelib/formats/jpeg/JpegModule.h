#pragma once
// The JPEG codec over libjpeg (JpegCodec.h) lives in a module beside the library,
// libBitra5Jpeg.so, which the library opens with dlopen on its first JPEG: a program maps libjpeg
// only once it reads or writes one. The module's one exported function gives the table below,
// checked by its version and size; the library's JPEG routines reach the codec through the
// reader and writer under it, which offer the codec's own calls.

#include <cstdint>

#include "JpegCodec.h"

namespace kpx::jpeg {

inline constexpr std::uint32_t kJpegModuleVersion = 1;
inline constexpr const char* kJpegModuleEntryName = "bitra5JpegModuleTable";
inline constexpr const char* kJpegModuleFileName = "libBitra5Jpeg.so";

// The codec's calls; a reader or writer the module made is deleted by the module.
struct JpegModuleTable {
    std::uint32_t version;
    std::uint32_t size;
    JpegReader* (*newReader)(ByteInput& source);
    void (*deleteReader)(JpegReader* reader);
    bool (*readHeader)(JpegReader& reader, JpegHeader& header);
    bool (*start)(JpegReader& reader, const JpegDecodeOptions& options, JpegOutput& output);
    bool (*readRow)(JpegReader& reader, std::uint8_t* row);
    bool (*finishReading)(JpegReader& reader);
    int (*messageCode)(const JpegReader& reader);
    bool (*lostData)(const JpegReader& reader);
    int (*messageNotJpeg)();
    void (*cmykToBgr)(const std::uint8_t* cmyk, std::uint32_t width, std::uint8_t* bgr);
    JpegWriter* (*newWriter)(ByteSink& out);
    void (*deleteWriter)(JpegWriter* writer);
    bool (*startWriting)(JpegWriter& writer, const JpegEncodeOptions& options);
    bool (*writeRow)(JpegWriter& writer, const std::uint8_t* row);
    bool (*finishWriting)(JpegWriter& writer);
};

namespace module {

// The codec's reader (JpegReader) through the module. When the module cannot be opened (which
// leaves a line in the debug sink once) every step fails with message code 0.
class Reader {
public:
    explicit Reader(ByteInput& source);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool readHeader(JpegHeader& header);
    bool start(const JpegDecodeOptions& options, JpegOutput& output);
    bool readRow(std::uint8_t* row);
    bool finish();
    int messageCode() const;
    bool lostData() const;

private:
    const JpegModuleTable* module_;
    JpegReader* reader_;
};

// The codec's writer (JpegWriter) through the module; every step fails when it cannot be opened.
class Writer {
public:
    explicit Writer(ByteSink& out);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool start(const JpegEncodeOptions& options);
    bool writeRow(const std::uint8_t* row);
    bool finish();

private:
    const JpegModuleTable* module_;
    JpegWriter* writer_;
};

// The codec's message code for data that is no JPEG (messageNotJpeg); -1 without the module.
int messageNotJpeg();
// cmykToBgr through the module, which a reader's rows have opened.
void cmykToBgr(const std::uint8_t* cmyk, std::uint32_t width, std::uint8_t* bgr);

} // namespace module

} // namespace kpx::jpeg
