/*
 * Reads files by position and appends bytes to files through buffers, keeping a per-thread chain
 * of sessions and a per-thread chain of outputs. ReadOnlyFile learns a file's size from the first
 * short read or from fstat. FileSource answers small reads from a 64 KiB window over a
 * ReadOnlyFile. While a FileSession lives on a thread, openSource gives every caller for that path
 * the session's single FileSource. OutputScope buffers bytes onto a descriptor it is given, and
 * BufferedAppend writes into the thread's OutputScope for its path when there is one, else into a
 * buffer and descriptor of its own. Each destructor puts back the pointer saved at construction,
 * so sessions and scopes must end in the reverse order of their creation.
 */
#include "FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kpx {

namespace {

// The innermost session and output of the calling thread; each links to the one it is in.
thread_local FileSession* innermostSession = nullptr;
thread_local OutputScope* innermostOutput = nullptr;

// One mebibyte (1048576 bytes): once this many written bytes have piled up since the last request,
// writeOut asks the disk to start writing them.
constexpr std::uint64_t kWriteBehind = std::uint64_t{1} << 20;

// Loops because write may take fewer bytes than asked for. For example, 100000 bytes written 65536
// at a time need two calls, the second with the 34464 left over.
bool writeAll(int descriptor, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(descriptor, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A result of zero counts as failure too, so a descriptor that accepts nothing cannot keep
        // the loop spinning.
        if (n <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// O_APPEND puts every write at the file's current end. O_CREAT makes the file with mode 0666 less
// the process umask, and O_CLOEXEC keeps the descriptor out of programs started by exec.
int openForAppending(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
}

} // namespace

// The constructor is private, so every ReadOnlyFile is made here and held through a shared_ptr.
// The returned pointer is null when open fails.
std::shared_ptr<const ReadOnlyFile> ReadOnlyFile::open(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    return std::shared_ptr<const ReadOnlyFile>(new ReadOnlyFile(descriptor));
}

// Asks fstat once and caches the answer. A failing fstat, a file that is not regular, or an empty
// file gives 0. That 0 then makes read return nothing at any offset; a pipe, for example, reads as
// empty.
std::uint64_t ReadOnlyFile::size() const {
    if (!size_) {
        struct stat status {};
        size_ = ::fstat(descriptor_, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0
                    ? static_cast<std::uint64_t>(status.st_size)
                    : 0;
    }
    return *size_;
}

// Not cached: each call asks the system again, so two calls can differ if the file changes while
// it is open.
std::optional<FileStamp> ReadOnlyFile::stamp() const {
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(status.st_dev),
                     static_cast<std::uint64_t>(status.st_ino),
                     static_cast<std::uint64_t>(status.st_size),
                     static_cast<std::int64_t>(status.st_mtim.tv_sec),
                     static_cast<std::int64_t>(status.st_mtim.tv_nsec),
                     static_cast<std::int64_t>(status.st_ctim.tv_sec),
                     static_cast<std::int64_t>(status.st_ctim.tv_nsec)};
}

ReadOnlyFile::~ReadOnlyFile() {
    ::close(descriptor_);
}

// Example with the size still unknown and a 1000-byte file: read(900, 256 bytes) gets 100 bytes
// from pread, records 1000 as the size and returns 100. A later read at 1000 then returns 0
// without a system call.
std::size_t ReadOnlyFile::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
    // Nothing past a known end is asked for, so the end costs no read; a read that comes back
    // short has found the end.
    if (size_) {
        if (offset >= *size_)
            return 0;
        // With a known size of 1000, read(900, 256 bytes) is cut to 100 bytes here.
        out = out.first(
            static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), *size_ - offset)));
    }
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(descriptor_, out.data() + done, out.size() - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
        // A short pread is taken as the end of the file. The size is recorded only when it was
        // still unknown, so a size already cached by size() is kept.
        if (!size_ && done < out.size()) {
            size_ = offset + done;
            break;
        }
    }
    if (!size_ && done == 0 && !out.empty())
        size_ = offset; // an empty file, or one that ends at the offset
    return done;
}

// cover(0, kWindow) runs only before the window exists. It also sets the file's size when the file
// is shorter than the window.
std::uint64_t FileSource::size() const {
    if (!window_)
        cover(0, kWindow);
    return file_->size();
}

void FileSource::cover(std::uint64_t offset, std::size_t n) const {
    // A window that reaches the end of the file covers everything after its start.
    const std::uint64_t windowEnd = windowStart_ + windowLength_;
    // Example on a 1000000-byte file, with the window at 0 holding 65536 bytes: cover(60000,
    // 10000) ends at 70000, past the window but short of the file's end, so the window is read
    // again starting at 60000.
    if (window_ && offset >= windowStart_ &&
        (offset + n <= windowEnd || windowEnd >= file_->size()))
        return;
    // The buffer is made once and reused. It is left uninitialised, so only its first
    // windowLength_ bytes are valid.
    if (!window_)
        window_ = std::make_unique_for_overwrite<std::uint8_t[]>(kWindow);
    // The window starts exactly at the asked offset, so its 64 KiB run ahead of the request for
    // later reads in increasing order.
    windowStart_ = offset;
    windowLength_ = file_->read(offset, std::span(window_.get(), kWindow));
}

// Reads of kWindow bytes or more skip the window. Smaller reads are copied out of view(), so near
// the end they return fewer bytes than asked for.
std::size_t FileSource::read(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (out.size() >= kWindow)
        return file_->read(offset, out);
    const auto seen = view(offset, out.size());
    std::copy(seen.begin(), seen.end(), out.begin());
    return seen.size();
}

std::span<const std::uint8_t> FileSource::view(std::uint64_t offset, std::size_t n) {
    // view switches at more than kWindow bytes while read switches at kWindow or more, so a view
    // of exactly kWindow bytes still uses the window.
    if (n > kWindow)
        return ByteSource::view(offset, n);
    cover(offset, n);
    // Empty when the offset is at or past the end of the file, since the window then holds no byte
    // at that offset.
    if (offset < windowStart_ || offset >= windowStart_ + windowLength_)
        return {};
    const auto at = static_cast<std::size_t>(offset - windowStart_);
    // On a 10000-byte file windowed whole, view(9500, 1000) reads nothing new and returns the last
    // 500 bytes.
    return {window_.get() + at, std::min<std::size_t>(n, windowLength_ - at)};
}

// A session that does not serve keeps serves_ false, so its destructor leaves the thread's chain
// as it is.
FileSession::FileSession(const char* path) {
    // A session within one for the same path serves nothing and needs no copy of the path.
    if (!path || of(path))
        return;
    path_ = path;
    serves_ = true;
    outer_ = innermostSession;
    // Pushes this session onto the thread's chain; the destructor pops it.
    innermostSession = this;
}

FileSession::~FileSession() {
    if (serves_)
        innermostSession = outer_;
}

// Matches the path as a string, searching from the innermost session out, so two spellings of one
// file (for example "./a.png" and "a.png") do not find each other's session.
FileSession* FileSession::of(const char* path) {
    if (!path)
        return nullptr;
    for (FileSession* s = innermostSession; s; s = s->outer_)
        if (s->path_ == path)
            return s;
    return nullptr;
}

// opened_ is set before the attempt, so a file that fails to open is not tried again. source_
// exists only when file_ does.
std::shared_ptr<const ReadOnlyFile> FileSession::file() {
    if (!opened_) {
        opened_ = true;
        file_ = ReadOnlyFile::open(path_);
        if (file_)
            source_ = std::make_shared<FileSource>(file_);
    }
    return file_;
}

// Calls file() to make sure the open attempt has happened. The result is null when the file could
// not be opened.
std::shared_ptr<FileSource> FileSession::source() {
    file();
    return source_;
}

// Without a session, each call opens its own descriptor and makes its own window.
std::shared_ptr<FileSource> openSource(const char* path) {
    if (!path)
        return nullptr;
    if (FileSession* session = FileSession::of(path))
        return session->source();
    auto file = ReadOnlyFile::open(path);
    return file ? std::make_shared<FileSource>(std::move(file)) : nullptr;
}

// The scope never closes the descriptor; whoever passed it in keeps it.
OutputScope::OutputScope(std::string path, int descriptor)
    : path_(std::move(path)), descriptor_(descriptor), outer_(innermostOutput) {
    innermostOutput = this;
}

OutputScope::~OutputScope() {
    innermostOutput = outer_;
}

OutputScope* OutputScope::of(const std::string& path) {
    for (OutputScope* o = innermostOutput; o; o = o->outer_)
        if (o->path_ == path)
            return o;
    return nullptr;
}

// An empty append changes nothing and reports the state so far. For example, with used_ at 60000,
// an append of 10000 bytes would reach 70000, more than 65536, so the buffer is written out first
// and the new bytes are then buffered.
Appended OutputScope::append(std::span<const std::uint8_t> bytes) {
    if (bytes.empty())
        return failed_ ? Appended::NotAll : Appended::All;
    if (!failed_ && used_ + bytes.size() > kBufferSize)
        flush();
    if (failed_)
        return Appended::NotAll;
    // Pieces of a full buffer or more go straight to the file. The flush above has already emptied
    // the buffer, so the order of bytes is kept.
    if (bytes.size() >= kBufferSize) {
        writeOut(bytes);
    } else {
        if (!buffer_)
            buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize);
        std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
    }
    return failed_ ? Appended::NotAll : Appended::All;
}

bool OutputScope::flush() {
    if (used_ != 0 && !failed_)
        writeOut(std::span(buffer_.get(), used_));
    // The count is reset even after a failure, so bytes that were not written are dropped.
    used_ = 0;
    return !failed_;
}

void OutputScope::writeOut(std::span<const std::uint8_t> bytes) {
    if (!writeAll(descriptor_, bytes)) {
        failed_ = true;
        return;
    }
    // Only bytes that were written successfully are counted toward write-behind.
    written_ += bytes.size();
    // The disk starts writing each megabyte while the save goes on, so that the flush at its end
    // has less to wait for.
    if (written_ - writing_ >= kWriteBehind) {
        ::sync_file_range(descriptor_, static_cast<off_t>(writing_),
                          static_cast<off_t>(written_ - writing_), SYNC_FILE_RANGE_WRITE);
        // Example: writes of 600000 and 500000 bytes bring written_ to 1100000 with writing_ at 0,
        // so the range 0 to 1100000 is asked for and the next request starts at 1100000.
        writing_ = written_;
    }
}

// The output is looked up once, here, and kept as a raw pointer, so that OutputScope must outlive
// this object. The own buffer is made only when there is no output.
BufferedAppend::BufferedAppend(std::string path)
    : path_(std::move(path)), output_(OutputScope::of(path_)),
      buffer_(output_ ? nullptr : std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize)) {}

BufferedAppend::~BufferedAppend() {
    if (ownDescriptor_ >= 0)
        ::close(ownDescriptor_);
}

// Example with its own buffer empty: a write of 100000 bytes fills 65536, sends them to the file,
// and keeps 34464 in the buffer.
void BufferedAppend::write(std::span<const std::uint8_t> bytes) {
    // The save's output buffers the bytes itself.
    if (output_) {
        if (!failed())
            state_ = output_->append(bytes);
        return;
    }
    // Once a write fails, the loop stops and the rest of the bytes are dropped.
    while (!bytes.empty() && !failed()) {
        const std::size_t n = std::min(bytes.size(), kBufferSize - used_);
        std::memcpy(buffer_.get() + used_, bytes.data(), n);
        used_ += n;
        bytes = bytes.subspan(n);
        if (used_ == kBufferSize)
            flush();
    }
}

// With an output for the path, nothing is flushed or closed here. The result is how the appends
// went so far, and the output's own buffer is still waiting for the save's flush.
Appended BufferedAppend::finish() {
    flush();
    if (ownDescriptor_ >= 0) {
        const bool closed = ::close(ownDescriptor_) == 0;
        ownDescriptor_ = -1;
        // A failed close counts as a failed write only when everything had gone well so far;
        // CannotOpen and NotAll are kept as they are.
        if (!closed && state_ == Appended::All)
            state_ = Appended::NotAll;
    }
    return state_;
}

void BufferedAppend::flush() {
    if (used_ != 0)
        writeOut(std::span(buffer_.get(), used_));
    used_ = 0;
}

// The file is opened only at the first real write. A BufferedAppend that is finished without any
// bytes creates no file and reports All.
void BufferedAppend::writeOut(std::span<const std::uint8_t> bytes) {
    if (failed())
        return;
    if (ownDescriptor_ < 0)
        ownDescriptor_ = openForAppending(path_);
    // Once the open has failed, failed() stops every later call above, so the open is not tried
    // again.
    if (ownDescriptor_ < 0)
        state_ = Appended::CannotOpen;
    else if (!writeAll(ownDescriptor_, bytes))
        state_ = Appended::NotAll;
}

} // namespace kpx
