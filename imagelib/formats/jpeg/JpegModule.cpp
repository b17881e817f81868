/*
 * Forwards the JPEG reader and writer, messageNotJpeg and cmykToBgr to the function table of the
 * codec module. The table is opened on the first call of table() and kept in a function-local
 * static, so every later call sees the same pointer, a null one included. Reader and Writer make
 * their codec object through the table and delete it through the same table; each step returns
 * false when the table or object is missing.
 */
#include "JpegModule.h"

#include "CodecModule.h"

namespace kpx::jpeg::module {

namespace {

const JpegModuleTable* openModule() {
    return openCodecModule<JpegModuleTable>(reinterpret_cast<const void*>(&messageNotJpeg),
                                            kJpegModuleFileName, kJpegModuleEntryName,
                                            kJpegModuleVersion, "JPEG");
}

const JpegModuleTable* table() {
    // A failed open is kept as null and not retried.
    static const JpegModuleTable* const opened = openModule();
    return opened;
}

} // namespace

// reader_ stays null when the module could not be opened, which each method below checks.
Reader::Reader(ByteInput& source)
    : module_(table()), reader_(module_ ? module_->newReader(source) : nullptr) {}

Reader::~Reader() {
    if (reader_)
        module_->deleteReader(reader_);
}

bool Reader::readHeader(JpegHeader& header) {
    return reader_ && module_->readHeader(*reader_, header);
}

bool Reader::start(const JpegDecodeOptions& options, JpegOutput& output) {
    return reader_ && module_->start(*reader_, options, output);
}

bool Reader::readRow(std::uint8_t* row) {
    return reader_ && module_->readRow(*reader_, row);
}

bool Reader::finish() {
    return reader_ && module_->finishReading(*reader_);
}

int Reader::messageCode() const {
    // 0 when there is no reader.
    return reader_ ? module_->messageCode(*reader_) : 0;
}

bool Reader::lostData() const {
    return reader_ && module_->lostData(*reader_);
}

Writer::Writer(ByteSink& out)
    : module_(table()), writer_(module_ ? module_->newWriter(out) : nullptr) {}

Writer::~Writer() {
    if (writer_)
        module_->deleteWriter(writer_);
}

bool Writer::start(const JpegEncodeOptions& options) {
    return writer_ && module_->startWriting(*writer_, options);
}

bool Writer::writeRow(const std::uint8_t* row) {
    return writer_ && module_->writeRow(*writer_, row);
}

bool Writer::finish() {
    return writer_ && module_->finishWriting(*writer_);
}

int messageNotJpeg() {
    const JpegModuleTable* module = table();
    // -1 when the module could not be opened.
    return module ? module->messageNotJpeg() : -1;
}

void cmykToBgr(const std::uint8_t* cmyk, std::uint32_t width, std::uint8_t* bgr) {
    table()->cmykToBgr(cmyk, width, bgr);
}

} // namespace kpx::jpeg::module
