// The reader of compound files against two other readers of the format: every stream it finds in
// files written by libgsf (`gsf createole` for version 3, libgsf's writer with 4096-byte sectors
// for version 4) holds the bytes that libgsf's `gsf cat` and python3-olefile read, and it finds the
// streams olefile finds.
#include "CompoundDirectory.h"

#include "TestSupport.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Streams = std::map<std::string, Bytes>; // by path, storages joined with '/'

// Streams of sizes on both sides of the 4096-byte cutoff of the small sectors and of the sector
// sizes, with bytes that differ from stream to stream and from sector to sector.
Bytes streamBytes(std::size_t index) {
    static constexpr std::size_t kSizes[] = {0,   1,    63,   64,   65,   511,  512,
                                             513, 4095, 4096, 4097, 8191, 20000};
    Bytes bytes(kSizes[index % std::size(kSizes)]);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 31 + index * 7 + i / 64) & 0xFF);
    return bytes;
}

// `count` streams, put `depth` storages deep in turn (0 keeps them all at the top).
Streams makeStreams(std::size_t count, std::size_t depth) {
    Streams streams;
    for (std::size_t i = 0; i < count; ++i) {
        std::string path;
        for (std::size_t d = 0; d < (depth ? i % (depth + 1) : 0); ++d)
            path += "Storage" + std::to_string(d) + "/";
        streams[path + "Stream" + std::to_string(i)] = streamBytes(i);
    }
    return streams;
}

bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// Version 3: the streams as files of a folder, packed by `gsf createole`.
std::string writtenByGsfCreateOle(const kfm::test::TempDir& dir, const Streams& streams) {
    const std::filesystem::path folder = dir.path() / "tree";
    std::string names;
    for (const auto& [path, bytes] : streams) {
        std::filesystem::create_directories((folder / path).parent_path());
        EXPECT_TRUE(kfm::test::writeFileBytes(folder / path, bytes));
    }
    for (const auto& top : std::filesystem::directory_iterator(folder))
        names += " " + quoted(top.path().filename().string());
    const std::string file = dir.file("v3.ole");
    EXPECT_TRUE(run("cd " + quoted(folder.string()) + " && gsf createole " + quoted(file) + names +
                    " >/dev/null 2>&1"));
    return file;
}

struct GObjectRelease {
    void operator()(void* object) const {
        if (object)
            g_object_unref(object);
    }
};
using Outfile = std::unique_ptr<GsfOutfile, GObjectRelease>;

// Version 4: the streams written with libgsf's writer in sectors of 4096 bytes, the header's
// version set to 4 where the writer leaves 3.
std::string writtenInLargeSectors(const kfm::test::TempDir& dir, const Streams& streams) {
    static std::once_flag started;
    std::call_once(started, gsf_init);
    const std::string file = dir.file("v4.ole");
    {
        const std::unique_ptr<GsfOutput, GObjectRelease> sink(
            gsf_output_stdio_new(file.c_str(), nullptr));
        const Outfile root(gsf_outfile_msole_new_full(sink.get(), 4096, 64));
        std::map<std::string, Outfile> storages;
        const auto storageOf = [&](const std::string& path) {
            GsfOutfile* parent = root.get();
            std::string made;
            for (std::size_t slash = path.find('/'); slash != std::string::npos;
                 slash = path.find('/', slash + 1)) {
                const std::string name = path.substr(made.size(), slash - made.size());
                made = path.substr(0, slash + 1);
                Outfile& storage = storages[made];
                if (!storage)
                    storage.reset(GSF_OUTFILE(gsf_outfile_new_child(parent, name.c_str(), TRUE)));
                parent = storage.get();
            }
            return parent;
        };
        for (const auto& [path, bytes] : streams) {
            const std::unique_ptr<GsfOutput, GObjectRelease> child(gsf_outfile_new_child(
                storageOf(path), path.substr(path.rfind('/') + 1).c_str(), FALSE));
            if (!bytes.empty())
                gsf_output_write(child.get(), bytes.size(), bytes.data());
            gsf_output_close(child.get());
        }
        for (auto it = storages.rbegin(); it != storages.rend(); ++it)
            gsf_output_close(GSF_OUTPUT(it->second.get()));
        gsf_output_close(GSF_OUTPUT(root.get()));
    }
    Bytes bytes = kfm::test::readFileBytes(file);
    EXPECT_EQ(bytes.at(0x1E), 12);
    bytes.at(0x1A) = 4;
    // The writer states a last table sector it does not write when the file's sectors end
    // before it (its entries would all be free); olefile wants every table sector whole, so it
    // is written here, free.
    std::size_t end = bytes.size();
    for (std::size_t i = 0; i < 109; ++i) {
        std::uint32_t sector = 0;
        std::memcpy(&sector, &bytes.at(0x4C + 4 * i), 4);
        if (sector < 0xFFFFFFF0u)
            end = std::max<std::size_t>(end, (std::size_t{sector} + 2) * 4096);
    }
    bytes.resize(end, 0xFF);
    EXPECT_TRUE(kfm::test::writeFileBytes(file, bytes));
    return file;
}

// Every stream the reader finds, by path; its storages walked with a stack of their own.
Streams readByOurReader(const Bytes& file) {
    const kpx::CompoundReader read = kpx::compoundReaderOf(file);
    const std::unique_ptr<kpx::CompoundDirectory> directory =
        kpx::CompoundDirectory::read(read, file.size(), kpx::kMaxCompoundDirectoryEntries);
    Streams streams;
    if (!directory) {
        ADD_FAILURE() << "the reader turned the file away";
        return streams;
    }
    std::vector<std::pair<std::uint32_t, std::string>> storages{
        {kpx::CompoundDirectory::kRoot, ""}};
    while (!storages.empty()) {
        const auto [storage, prefix] = storages.back();
        storages.pop_back();
        const auto children = directory->children(storage);
        if (!children) {
            ADD_FAILURE() << "a damaged tree under " << prefix;
            continue;
        }
        for (const std::uint32_t index : *children) {
            const kpx::CompoundEntry& entry = directory->entry(index);
            const std::string path = prefix + kpx::compoundNameUtf8(entry.name());
            if (entry.type == kpx::CompoundEntry::Storage) {
                storages.emplace_back(index, path + "/");
                continue;
            }
            Bytes bytes(entry.size);
            EXPECT_TRUE(directory->readStream(index, 0, bytes.data(), bytes.size())) << path;
            streams[path] = std::move(bytes);
        }
    }
    return streams;
}

// A program's whole output.
Bytes outputOf(const std::string& command) {
    Bytes output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return output;
    std::uint8_t chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        output.insert(output.end(), chunk, chunk + n);
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return output;
}

// Every stream olefile finds, by path: the script writes each as its path, a zero byte, its
// length in decimal, a newline and its bytes. olefile walks the sibling tree recursively, and
// libgsf's writer chains a storage's children one below the other.
Streams readByOlefile(const kfm::test::TempDir& dir, const std::string& file) {
    static constexpr const char* kScript =
        "import sys, olefile\n"
        "sys.setrecursionlimit(50000)\n"
        "ole = olefile.OleFileIO(sys.argv[1])\n"
        "out = sys.stdout.buffer\n"
        "for path in ole.listdir(streams=True, storages=False):\n"
        "    data = ole.openstream(path).read()\n"
        "    out.write('/'.join(path).encode() + b'\\0' + str(len(data)).encode() + b'\\n' + "
        "data)\n";
    const std::string script = dir.file("olefile-streams.py");
    EXPECT_TRUE(kfm::test::writeFileBytes(script, Bytes(kScript, kScript + std::strlen(kScript))));
    const Bytes output =
        outputOf("/usr/bin/python3 " + quoted(script) + " " + quoted(file) + " 2>/dev/null");
    Streams streams;
    for (std::size_t at = 0; at < output.size();) {
        const auto zero = std::find(output.begin() + at, output.end(), 0);
        const auto newline = std::find(zero, output.end(), '\n');
        if (newline == output.end())
            break;
        const std::string path(output.begin() + at, zero);
        const std::size_t length = std::stoul(std::string(zero + 1, newline));
        const std::size_t start = static_cast<std::size_t>(newline - output.begin()) + 1;
        if (length > output.size() - start)
            break;
        streams[path] = Bytes(output.begin() + start, output.begin() + start + length);
        at = start + length;
    }
    return streams;
}

// The streams' bytes one after the other as `gsf cat` gives them, in the order of the map.
Bytes readByGsfCat(const std::string& file, const Streams& streams) {
    std::string command = "gsf cat " + quoted(file);
    for (const auto& [path, bytes] : streams)
        command += " " + quoted(path);
    return outputOf(command + " 2>/dev/null");
}

Bytes joined(const Streams& streams) {
    Bytes all;
    for (const auto& [path, bytes] : streams)
        all.insert(all.end(), bytes.begin(), bytes.end());
    return all;
}

TEST(CompoundReaderOracle, EveryStreamHoldsTheBytesBothOraclesRead) {
    ASSERT_TRUE(run("gsf --version >/dev/null 2>&1")) << "libgsf-bin is not installed";
    ASSERT_TRUE(run("/usr/bin/python3 -c 'import olefile' 2>/dev/null"))
        << "python3-olefile is not installed";
    struct Case {
        const char* what;
        std::size_t count;
        std::size_t depth;
    };
    const Case cases[] = {
        {"one stream", 1, 0},
        {"100 streams", 100, 0},
        {"1,000 streams", 1000, 0},
        // With the root, the most entries a directory read as a drawing's may have.
        {"4,095 streams", 4095, 0},
        {"streams in storages three deep", 100, 3},
    };
    for (const Case& c : cases) {
        const Streams written = makeStreams(c.count, c.depth);
        const kfm::test::TempDir dir;
        for (const int version : {3, 4}) {
            SCOPED_TRACE(std::string(c.what) + ", version " + std::to_string(version));
            const std::string file = version == 3 ? writtenByGsfCreateOle(dir, written)
                                                  : writtenInLargeSectors(dir, written);
            const Bytes bytes = kfm::test::readFileBytes(file);
            ASSERT_EQ(bytes.at(0x1A), version);
            const Streams ours = readByOurReader(bytes);
            const Streams olefile = readByOlefile(dir, file);
            ASSERT_EQ(olefile.size(), written.size());
            EXPECT_TRUE(ours == olefile);
            EXPECT_TRUE(joined(ours) == readByGsfCat(file, ours));
            EXPECT_TRUE(ours == written);
        }
    }
}

} // namespace
