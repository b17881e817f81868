#include "PluginListFile.h"

#include "types/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fstream>
#include <iterator>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kfm::filterhost {

namespace {

constexpr const char* kHeaderSection = "PlugInHeader";
constexpr const char* kFormatId = "7678";
constexpr const char* kPathSection = "PlugInPath";
constexpr const char* kLineEnd = "\r\n";

// The largest list file read. The menu holds at most 1499 plug-in commands; even with every
// path, name and category of the longest kind (4096, 255 and 255 bytes) such a list takes about
// 7 MB. A larger file is no list this program wrote.
constexpr std::size_t kLargestListFile = std::size_t{16} << 20;

using Descriptor = kfm::FileDescriptor;

// The bytes of a regular file of at most kLargestListFile bytes; nothing for a file that cannot
// be opened, for any other kind of file (a FIFO, a device, a folder) and for a larger file. The
// file is opened without waiting, so that a FIFO in its place does not hold the caller up.
std::optional<std::vector<std::uint8_t>> readListFileBytes(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > kLargestListFile)
        return std::nullopt;
    // One byte more than the size tells a file that grew since it was looked at.
    const auto size = static_cast<std::size_t>(status.st_size);
    std::vector<std::uint8_t> bytes(size + 1);
    std::size_t held = 0;
    while (held < bytes.size()) {
        const ssize_t n = ::read(file.get(), bytes.data() + held, bytes.size() - held);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        held += static_cast<std::size_t>(n);
    }
    if (held > size)
        return std::nullopt;
    bytes.resize(held);
    return bytes;
}

// Whether something other than a regular file stands at path (a missing path is not).
bool otherThanRegularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

bool isLineBreak(std::uint8_t c) {
    return c == '\r' || c == '\n';
}

// A read position over the file's bytes.
class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool atEnd() const { return pos_ >= bytes_.size(); }
    std::uint8_t peek() const { return bytes_[pos_]; }

    void skipLineBreaks() {
        while (!atEnd() && isLineBreak(peek()))
            ++pos_;
    }
    // The text up to `stop` (which is passed over); false when the bytes end first.
    bool readUntil(std::uint8_t stop, std::string& out) {
        out.clear();
        while (!atEnd()) {
            const std::uint8_t c = bytes_[pos_++];
            if (c == stop)
                return true;
            out.push_back(static_cast<char>(c));
        }
        return false;
    }
    // The text up to the next "[", line breaks left out (the "[" is not passed over).
    std::string readUntilSectionSkippingBreaks() {
        std::string out;
        while (!atEnd() && peek() != '[') {
            if (!isLineBreak(peek()))
                out.push_back(static_cast<char>(peek()));
            ++pos_;
        }
        return out;
    }
    // One line without its CR LF; the end of the bytes also ends a line. False when the bytes
    // have ended before the line starts.
    bool readLine(std::string& out) {
        if (atEnd())
            return false;
        readUntil('\n', out);
        if (!out.empty() && out.back() == '\r')
            out.pop_back();
        return true;
    }
    void skipLine() {
        std::string ignored;
        readLine(ignored);
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// The decimal number at the start of the text as atoi reads it, kept within 0..INT_MAX.
int countOf(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), INT_MAX);
    return negative ? 0 : static_cast<int>(value);
}

bool readHeader(Cursor& in) {
    in.skipLineBreaks();
    if (in.atEnd() || in.peek() != '[')
        return false;
    std::string text;
    in.readUntil('[', text);
    if (!in.readUntil(']', text) || text != kHeaderSection)
        return false;
    return in.readUntilSectionSkippingBreaks() == kFormatId;
}

void readFolders(Cursor& in, PluginList& out) {
    // The "[PlugInPath]" line, then folders up to the first record.
    in.skipLine();
    for (;;) {
        in.skipLineBreaks();
        if (in.atEnd() || in.peek() == '[')
            return;
        std::string folder;
        in.readLine(folder);
        out.folders.push_back(std::move(folder));
    }
}

void readRecords(Cursor& in, PluginList& out) {
    std::string category;
    for (;;) {
        in.skipLineBreaks();
        if (in.atEnd())
            return;
        if (in.peek() == '[') {
            std::string ignored;
            in.readUntil('[', ignored);
            if (!in.readUntil(']', category))
                return;
            in.skipLine();
        }
        PluginListRecord record;
        record.category = category;
        std::string count;
        if (!in.readLine(record.name) || !in.readLine(record.path) || !in.readLine(count))
            return;
        record.minSelectedFrames = countOf(count);
        out.records.push_back(std::move(record));
    }
}

} // namespace

std::string FormatPluginList(const PluginList& list) {
    std::string out;
    out += std::string("[") + kHeaderSection + "]" + kLineEnd;
    out += std::string(kFormatId) + kLineEnd;
    out += std::string("[") + kPathSection + "]" + kLineEnd;
    for (const std::string& folder : list.folders)
        out += folder + kLineEnd;
    for (const PluginListRecord& r : list.records) {
        out += "[" + r.category + "]" + kLineEnd;
        out += r.name + kLineEnd;
        out += r.path + kLineEnd;
        out += std::to_string(static_cast<unsigned>(r.minSelectedFrames)) + kLineEnd;
    }
    return out;
}

HRESULT ParsePluginList(std::span<const std::uint8_t> bytes, PluginList& out) {
    Cursor in(bytes);
    if (!readHeader(in))
        return E_FAIL;
    PluginList read;
    if (!in.atEnd()) {
        readFolders(in, read);
        readRecords(in, read);
    }
    out.folders.insert(out.folders.end(), read.folders.begin(), read.folders.end());
    out.records.insert(out.records.end(), read.records.begin(), read.records.end());
    return S_OK;
}

PluginListRead ReadPluginListFile(const std::string& path, PluginList& out) {
    const std::optional<std::vector<std::uint8_t>> bytes = readListFileBytes(path);
    if (!bytes)
        return PluginListRead::Missing;
    return ParsePluginList(*bytes, out) == S_OK ? PluginListRead::Read : PluginListRead::BadHeader;
}

bool WritePluginListFile(const std::string& path, const PluginList& list) {
    const std::string bytes = FormatPluginList(list);
    // Writing into a FIFO or a device would wait or go nowhere: only a regular file is replaced.
    if (path.empty() || otherThanRegularFile(path))
        return false;
    // The list is written at every start: a file that already holds it is left alone.
    if (const auto held = readListFileBytes(path);
        held &&
        std::equal(held->begin(), held->end(), bytes.begin(), bytes.end(),
                   [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }))
        return true;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file.flush());
}

std::string FolderKey(const std::string& folder) {
    std::string key = folder;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (key.empty() || key.back() != '/')
        key.push_back('/');
    return key;
}

bool IsInsideFolder(const std::string& path, const std::string& folder) {
    if (folder.empty())
        return false;
    const std::string inner = FolderKey(path);
    const std::string outer = FolderKey(folder);
    return inner.compare(0, outer.size(), outer) == 0;
}

std::string FolderOfPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FileNameOfPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& folder, const std::string& fileName) {
    if (folder.empty() || folder.back() == '/')
        return folder + fileName;
    return folder + "/" + fileName;
}

} // namespace kfm::filterhost
