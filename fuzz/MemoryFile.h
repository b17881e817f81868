#pragma once
// The fuzz input as a file the library's path loads can open: an anonymous in-memory file,
// rewritten for every input, reached through its descriptor's path. Given an extension, the path
// is instead a link of that extension in a private folder (in memory where the system has one),
// as the loads recognise a file read from its start by its extension.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

class MemoryFile {
public:
    explicit MemoryFile(const char* name, const char* extension = nullptr)
        : fd_(memfd_create(name, 0)) {
        if (fd_ < 0)
            return;
        const std::string target =
            "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd_);
        if (!extension) {
            path_ = target;
            return;
        }
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string folder = std::string(base) + "/" + name + "_XXXXXX";
            if (!mkdtemp(folder.data()))
                continue;
            const std::string link = folder + "/input" + extension;
            if (symlink(target.c_str(), link.c_str()) == 0) {
                folder_ = folder;
                path_ = link;
                return;
            }
            rmdir(folder.c_str());
        }
    }
    ~MemoryFile() {
        if (!folder_.empty()) {
            unlink(path_.c_str());
            rmdir(folder_.c_str());
        }
        if (fd_ >= 0)
            close(fd_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // The path holding exactly these bytes, or null when they could not be written.
    const char* write(std::span<const std::uint8_t> bytes) {
        if (fd_ < 0 || path_.empty() || ftruncate(fd_, 0) != 0)
            return nullptr;
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (n <= 0)
                return nullptr;
            done += static_cast<std::size_t>(n);
        }
        return path_.c_str();
    }

private:
    int fd_;
    std::string folder_; // holds the link, when there is one
    std::string path_;
};
