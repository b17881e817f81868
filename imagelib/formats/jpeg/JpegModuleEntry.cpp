// The JPEG module's table (JpegModule.h): the codec's calls over libjpeg, for the library.

#include "JpegModule.h"

#include <memory>

namespace kpx::jpeg {

namespace {

// The reader is released from its unique_ptr and handed out as a raw pointer; in this table only
// deleteReader takes it back for deletion.
JpegReader* newReader(ByteInput& source) {
    return std::make_unique<JpegReader>(source).release();
}

void deleteReader(JpegReader* reader) {
    // The unique_ptr deletes the reader when it leaves scope, and a null pointer deletes nothing.
    const std::unique_ptr<JpegReader> deleting(reader);
}

// Each wrapper forwards to the reader or writer member of matching purpose, so the table can hold
// plain function pointers.
bool readHeader(JpegReader& reader, JpegHeader& header) {
    return reader.readHeader(header);
}

bool start(JpegReader& reader, const JpegDecodeOptions& options, JpegOutput& output) {
    return reader.start(options, output);
}

bool readRow(JpegReader& reader, std::uint8_t* row) {
    return reader.readRow(row);
}

bool finishReading(JpegReader& reader) {
    return reader.finish();
}

int messageCode(const JpegReader& reader) {
    return reader.messageCode();
}

bool lostData(const JpegReader& reader) {
    return reader.lostData();
}

JpegWriter* newWriter(ByteSink& out) {
    return std::make_unique<JpegWriter>(out).release();
}

void deleteWriter(JpegWriter* writer) {
    const std::unique_ptr<JpegWriter> deleting(writer);
}

bool startWriting(JpegWriter& writer, const JpegEncodeOptions& options) {
    return writer.start(options);
}

bool writeRow(JpegWriter& writer, const std::uint8_t* row) {
    return writer.writeRow(row);
}

bool finishWriting(JpegWriter& writer) {
    return writer.finish();
}

// The initialiser is positional: after the version and the table's own size, the pointers must
// follow the member order of JpegModuleTable. messageNotJpeg and cmykToBgr go in directly, not
// through a wrapper over a reader.
constexpr JpegModuleTable kTable{kJpegModuleVersion, sizeof(JpegModuleTable),
                                 &newReader,         &deleteReader,
                                 &readHeader,        &start,
                                 &readRow,           &finishReading,
                                 &messageCode,       &lostData,
                                 &messageNotJpeg,    &cmykToBgr,
                                 &newWriter,         &deleteWriter,
                                 &startWriting,      &writeRow,
                                 &finishWriting};

} // namespace

} // namespace kpx::jpeg

// extern "C" with default visibility exports the name unmangled from the shared library; every
// call returns the address of the same constant table.
extern "C" __attribute__((visibility("default"))) const kpx::jpeg::JpegModuleTable*
bitra5JpegModuleTable() {
    return &kpx::jpeg::kTable;
}
