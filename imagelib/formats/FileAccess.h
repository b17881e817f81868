#pragma once
// Files as the codecs' entry points read and write them, with no more file-system work than the
// bytes themselves need.
//
// Reading
// - ReadOnlyFile: a file opened once and read by position. A codec reads each part when it
//   needs it and holds only what it asked for; FileSource makes it a ByteSource for the span
//   level (see imagelib/bytes/ByteSource.h), with a window of the file read ahead.
// - FileSession: while one lives, the file its path names stays open for the calling thread's
//   openSource calls (one source, one window), and codecs can keep what they learned of the
//   file (its format, a scan) for the session's later calls. A multi-frame load holds one, so that
//   its per-frame calls open, examine and scan the file once for the whole load. A file that is
//   replaced during a session is read as it was when opened; one that is cut short is read up
//   to where it now ends.
//
// Writing
// - BufferedAppend: adds bytes at the end of a file through a buffer, so that a codec can hand
//   over its bytes a few at a time as it makes them. It writes through the file a save keeps
//   open for that path on the calling thread (OutputScope, which ReplacingFile sets up for its
//   temporary file), so that a save of many frames opens its output once and writes it in
//   large pieces rather than once a frame.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ByteSource.h"

namespace kpx {

// What tells one state of a file from another: which file it is, its size and when its content
// and its entry last changed (to the nanosecond where the file system keeps them so).
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

class ReadOnlyFile {
public:
    // Null when the file cannot be opened for reading.
    static std::shared_ptr<const ReadOnlyFile> open(const std::string& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // The file's size: where a read first found its end, else the size the system gives when
    // first asked (nothing is read past it).
    std::uint64_t size() const;
    // Copies up to out.size() bytes from offset; the number copied, fewer at the end of the file
    // or when it cannot be read further.
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> out) const;
    // The open file's stamp; none for anything but a regular file, or when the system cannot
    // tell.
    std::optional<FileStamp> stamp() const;

private:
    explicit ReadOnlyFile(int descriptor) : descriptor_(descriptor) {}

    int descriptor_;
    mutable std::optional<std::uint64_t> size_;
};

// A ReadOnlyFile as a ByteSource. Small reads are served from a window of the file read ahead,
// so that reading a run of small pieces (the blocks of many small frames) costs few reads of
// the file; a read at least as large as the window goes to the file directly.
class FileSource final : public ByteSource {
public:
    static constexpr std::size_t kWindow = std::size_t{1} << 16;

    explicit FileSource(std::shared_ptr<const ReadOnlyFile> file) : file_(std::move(file)) {}
    // The first window is read before the size is asked of the system: a file that ends inside
    // it is known without asking.
    std::uint64_t size() const override;
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> out) override;
    // A view into the window for at most a window's bytes; larger views are read whole.
    std::span<const std::uint8_t> view(std::uint64_t offset, std::size_t n) override;
    const ReadOnlyFile& file() const { return *file_; }

private:
    // Makes the window cover the n bytes at offset when the file has them.
    void cover(std::uint64_t offset, std::size_t n) const;

    std::shared_ptr<const ReadOnlyFile> file_;
    // The window's bytes (allocated on first use, never cleared) and how many of them are read.
    mutable std::unique_ptr<std::uint8_t[]> window_;
    mutable std::size_t windowLength_ = 0;
    mutable std::uint64_t windowStart_ = 0;
};

class FileSession {
public:
    // A session for the file at path on the calling thread. Within a session for the same path
    // it adds nothing: the outer one serves.
    explicit FileSession(const char* path);
    ~FileSession();
    FileSession(const FileSession&) = delete;
    FileSession& operator=(const FileSession&) = delete;

    // The calling thread's session for path; null when there is none.
    static FileSession* of(const char* path);

    // The file, opened on first use; null when it cannot be opened (which is not tried again).
    std::shared_ptr<const ReadOnlyFile> file();
    // The file as a source, shared by the codecs' calls within the session (so its window of
    // the file serves them all); null when it cannot be opened.
    std::shared_ptr<FileSource> source();

    // A value a codec keeps under a key for the session's life; null when there is none.
    template <typename Value> std::shared_ptr<const Value> kept(std::string_view key) const {
        const auto found = kept_.find(key);
        return found == kept_.end() ? nullptr
                                    : std::static_pointer_cast<const Value>(found->second);
    }
    void keep(std::string_view key, std::shared_ptr<const void> value) {
        const auto found = kept_.find(key);
        if (found != kept_.end())
            found->second = std::move(value);
        else
            kept_.emplace(key, std::move(value));
    }

private:
    std::string path_;    // set only when the session serves
    bool serves_ = false; // false within a session for the same path
    FileSession* outer_ = nullptr;
    bool opened_ = false;
    std::shared_ptr<const ReadOnlyFile> file_;
    std::shared_ptr<FileSource> source_;
    // Looked up by views, so that a lookup makes no string.
    std::map<std::string, std::shared_ptr<const void>, std::less<>> kept_;
};

// The file at path as a source: the calling thread's session's when it has one for the path,
// else one of its own. Null when the file cannot be opened.
std::shared_ptr<FileSource> openSource(const char* path);

enum class Appended {
    All,
    CannotOpen, // the file could not be opened or created
    NotAll,     // writing failed part of the way
};

// Makes an open file the calling thread's output for a path while it lives. What is appended
// through it waits in a buffer that goes to the file whenever it fills and at flush(): the frames
// of an animation, a few hundred bytes each, then cost the system a write for many frames, not
// one each. After a failed write every later byte is dropped and the failure stays.
class OutputScope {
public:
    static constexpr std::size_t kBufferSize = std::size_t{1} << 16;

    OutputScope(std::string path, int descriptor);
    // Bytes still in the buffer are dropped: the file is kept only after flush().
    ~OutputScope();
    OutputScope(const OutputScope&) = delete;
    OutputScope& operator=(const OutputScope&) = delete;

    // Writes what the buffer holds; false when this or any earlier write failed.
    bool flush();

private:
    std::string path_;
    int descriptor_;
    OutputScope* outer_;
    std::unique_ptr<std::uint8_t[]> buffer_; // made at the first append
    std::size_t used_ = 0;
    bool failed_ = false;
    std::uint64_t written_ = 0; // bytes written to the file through this scope
    std::uint64_t writing_ = 0; // of which the disk was asked to write this many

    // The calling thread's output for path; null when there is none.
    static OutputScope* of(const std::string& path);
    Appended append(std::span<const std::uint8_t> bytes);
    void writeOut(std::span<const std::uint8_t> bytes);
    friend class BufferedAppend;
};

// Adds bytes at the end of the file at path. When the calling thread has an output for the path,
// they go into that output's buffer (so that a failure to write them may show only when it fills
// or the save ends); else through a buffer of its own that goes to the file whenever it fills and
// at finish(), the file opened (or created when it does not exist) at the first write and closed
// at finish(). After a failed write every later byte is dropped and the failure stays.
class BufferedAppend {
public:
    static constexpr std::size_t kBufferSize = std::size_t{1} << 16;

    explicit BufferedAppend(std::string path);
    // Bytes still in its own buffer are dropped: a codec that stops part of the way leaves them
    // out. (A save's output is discarded whole when its save fails.)
    ~BufferedAppend();
    BufferedAppend(const BufferedAppend&) = delete;
    BufferedAppend& operator=(const BufferedAppend&) = delete;

    void write(std::span<const std::uint8_t> bytes);
    // How the writes to the file went so far.
    Appended state() const { return state_; }
    bool failed() const { return state_ != Appended::All; }
    // Writes what the buffer holds and closes a file opened for it; how all the writes went.
    Appended finish();

private:
    void flush();
    void writeOut(std::span<const std::uint8_t> bytes);

    std::string path_;
    OutputScope* output_;
    int ownDescriptor_ = -1;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t used_ = 0;
    Appended state_ = Appended::All;
};

} // namespace kpx
