#pragma once
// Video clips made at test time with the ffmpeg command-line tool, and ffmpeg's own decode of
// them as the reference. Every clip of a suite is made by one run of the tool and decoded by one
// more, once per build, since starting the tool costs more than coding small clips. Tests fail
// when the tool (or one of its encoders) is missing: scripts/install-deps.sh installs it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "TestSupport.h"

namespace kfm::test {

using ClipPicture = std::vector<std::uint8_t>;

// Runs ffmpeg quietly with the arguments; true when it succeeds.
inline bool runFfmpeg(const std::string& arguments) {
    const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

inline bool haveFfmpeg() {
    return std::system("ffmpeg -version >/dev/null 2>&1") == 0;
}

inline bool ffmpegHasEncoder(const std::string& name) {
    static const std::string encoders = [] {
        std::string list;
        if (std::FILE* pipe = popen("ffmpeg -hide_banner -encoders 2>/dev/null", "r")) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
                list.append(buffer, n);
            pclose(pipe);
        }
        return list;
    }();
    return encoders.find(" " + name + " ") != std::string::npos;
}

// One clip: a finite lavfi source (patternSource, "sine=duration=1") and the output options
// ("-c:v mjpeg") for the file name. (The tool keeps reading an endless source after the output
// it feeds is complete, and never ends.)
struct ClipRecipe {
    std::string name;
    std::string source;
    std::string output;
    std::string encoder = ""; // one the tool must offer, or the clip is left out ("" for none)
    bool decoded = false;     // whether ffmpeg's decode of it is wanted
};

// The moving test pattern: frames at rateNumerator / rateDenominator frames a second.
inline std::string patternSource(int frames, int rateNumerator, int rateDenominator = 1,
                                 const std::string& size = "64x48") {
    const double seconds = frames * static_cast<double>(rateDenominator) / rateNumerator;
    return "testsrc=size=" + size + ":rate=" + std::to_string(rateNumerator) + "/" +
           std::to_string(rateDenominator) + ":duration=" + std::to_string(seconds);
}

// Makes every clip in the folder with one run of the tool.
inline bool makeClips(const std::filesystem::path& folder, const std::vector<ClipRecipe>& clips) {
    std::string inputs;
    std::string outputs;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        inputs += " -f lavfi -i \"" + clips[i].source + "\"";
        outputs += " -map " + std::to_string(i) + " " + clips[i].output + " '" +
                   (folder / clips[i].name).string() + "'";
    }
    return runFfmpeg(inputs + outputs);
}

// ffmpeg's decode of the clips' video into <name>.bgr beside each clip: 24-bit blue-green-red
// pictures, top row first, rows not padded, one per picture the file holds (no frame repeated or
// dropped).
inline bool ffmpegDecodeToBgr(const std::filesystem::path& folder,
                              const std::vector<std::string>& names) {
    std::string inputs;
    std::string outputs;
    for (std::size_t i = 0; i < names.size(); ++i) {
        inputs += " -i '" + (folder / names[i]).string() + "'";
        outputs += " -map " + std::to_string(i) +
                   ":v -fps_mode passthrough -f rawvideo -pix_fmt bgr24 '" +
                   (folder / (names[i] + ".bgr")).string() + "'";
    }
    return runFfmpeg(inputs + " -sws_flags bicubic" + outputs);
}

// The pictures of <name>.bgr.
inline std::vector<ClipPicture> bgrPictures(const std::filesystem::path& folder,
                                            const std::string& name, int width, int height) {
    const std::vector<std::uint8_t> all = readFileBytes(folder / (name + ".bgr"));
    std::vector<ClipPicture> pictures;
    const std::size_t pictureBytes = static_cast<std::size_t>(width) * height * 3;
    for (std::size_t at = 0; pictureBytes > 0 && at + pictureBytes <= all.size();
         at += pictureBytes)
        pictures.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                              all.begin() + static_cast<std::ptrdiff_t>(at + pictureBytes));
    return pictures;
}

// A file that a suite makes from its clips, and whether ffmpeg's decode of it is wanted.
struct PreparedFile {
    std::string name;
    bool decoded = false;
};

// The clips of a suite and ffmpeg's decode of those that ask for it, made once for every test
// program of the build: CTest runs each test in a process of its own. The folder lies beside
// the build's programs and is named after the recipes; it appears whole or not at all. Clips
// whose encoder is missing are left out. prepare(folder) makes the prepared files from the
// clips. Empty when the tool is missing or fails.
template <typename Prepare>
std::filesystem::path sharedClipFolder(const std::string& suite,
                                       const std::vector<ClipRecipe>& clips,
                                       const std::vector<PreparedFile>& prepared, Prepare prepare) {
    std::string recipe;
    for (const ClipRecipe& c : clips)
        recipe += c.name + "|" + c.source + "|" + c.output + "|" + c.encoder + "\n";
    for (const PreparedFile& file : prepared)
        recipe += file.name + (file.decoded ? "|decoded\n" : "\n");
    const std::filesystem::path root = programFolder().parent_path() / "test-clips";
    const std::filesystem::path folder =
        root / (suite + "-" + std::to_string(std::hash<std::string>{}(recipe)));
    if (std::filesystem::exists(folder))
        return folder;
    if (!haveFfmpeg())
        return {};
    std::vector<ClipRecipe> made;
    std::vector<std::string> decoded;
    for (const ClipRecipe& c : clips) {
        if (!c.encoder.empty() && !ffmpegHasEncoder(c.encoder))
            continue;
        made.push_back(c);
        if (c.decoded)
            decoded.push_back(c.name);
    }
    for (const PreparedFile& file : prepared)
        if (file.decoded)
            decoded.push_back(file.name);
    const std::filesystem::path building =
        root / (folder.filename().string() + ".part" + std::to_string(::getpid()));
    std::error_code error;
    std::filesystem::remove_all(building, error);
    std::filesystem::create_directories(building, error);
    const bool ok = !error && makeClips(building, made) && prepare(building) &&
                    ffmpegDecodeToBgr(building, decoded);
    if (ok)
        std::filesystem::rename(building, folder, error); // another program may have been first
    std::filesystem::remove_all(building, error);
    return ok && std::filesystem::exists(folder) ? folder : std::filesystem::path();
}

// An AVI file written byte for byte, with no tool: one video stream that states a frame size and
// a compression (a FourCC such as "MJPG", or none for uncompressed bottom-up 24-bit rows padded to
// four bytes), one chunk of the movie list for each picture as given, and their index. Its header
// may state what its chunks cannot give: small files that state huge frames.
struct CraftedAvi {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string compression; // four characters, or empty for uncompressed
    std::vector<std::vector<std::uint8_t>> pictures;
    std::uint32_t rate = 25; // frames a second
};

namespace crafted_avi {

using Bytes = std::vector<std::uint8_t>;

inline void put32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
inline void put16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
inline void putTag(Bytes& out, const std::string& tag) {
    for (std::size_t i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(i < tag.size() ? tag[i] : ' '));
}
inline std::uint32_t fourCC(const std::string& tag) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && i < tag.size(); ++i)
        value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(tag[i])) << (8 * i);
    return value;
}
// A chunk: its tag, size and data, padded to an even size.
inline Bytes chunk(const std::string& tag, const Bytes& data) {
    Bytes out;
    putTag(out, tag);
    put32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2)
        out.push_back(0);
    return out;
}
inline Bytes list(const std::string& kind, const Bytes& data) {
    Bytes body;
    putTag(body, kind);
    body.insert(body.end(), data.begin(), data.end());
    return chunk("LIST", body);
}
inline Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

} // namespace crafted_avi

inline std::vector<std::uint8_t> craftedAviBytes(const CraftedAvi& avi) {
    using namespace crafted_avi;
    const auto frames = static_cast<std::uint32_t>(avi.pictures.size());
    const bool raw = avi.compression.empty();
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(avi.width) * 24 + 31) / 32 * 4;
    Bytes main; // avih
    for (const std::uint32_t v : {1000000u / avi.rate, 0u, 0u, 0x10u /* has an index */, frames, 0u,
                                  1u, 0u, static_cast<std::uint32_t>(avi.width),
                                  static_cast<std::uint32_t>(avi.height), 0u, 0u, 0u, 0u})
        put32(main, v);
    Bytes header; // strh
    putTag(header, "vids");
    putTag(header, raw ? "DIB " : avi.compression);
    for (const std::uint32_t v : {0u, 0u, 0u, 1u, avi.rate, 0u, frames, 0u, 0xFFFFFFFFu, 0u})
        put32(header, v);
    for (const std::int32_t v : {0, 0, avi.width, avi.height})
        put16(header, static_cast<std::uint16_t>(v));
    Bytes format; // strf: a BITMAPINFOHEADER
    for (const std::uint32_t v :
         {40u, static_cast<std::uint32_t>(avi.width), static_cast<std::uint32_t>(avi.height)})
        put32(format, v);
    put16(format, 1);
    put16(format, 24);
    put32(format, raw ? 0u : fourCC(avi.compression));
    put32(format, raw ? rowBytes * static_cast<std::uint32_t>(avi.height) : 0u);
    for (int i = 0; i < 4; ++i)
        put32(format, 0);
    Bytes movie;
    Bytes index;
    for (const Bytes& picture : avi.pictures) {
        putTag(index, "00dc");
        put32(index, 0x10); // a key frame
        put32(index, static_cast<std::uint32_t>(4 + movie.size()));
        put32(index, static_cast<std::uint32_t>(picture.size()));
        const Bytes c = chunk("00dc", picture);
        movie.insert(movie.end(), c.begin(), c.end());
    }
    Bytes body;
    putTag(body, "AVI ");
    const Bytes rest = joined(
        {list("hdrl", joined({chunk("avih", main), list("strl", joined({chunk("strh", header),
                                                                        chunk("strf", format)}))})),
         list("movi", movie), chunk("idx1", index)});
    body.insert(body.end(), rest.begin(), rest.end());
    Bytes file;
    putTag(file, "RIFF");
    put32(file, static_cast<std::uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// A clip of a few hundred bytes that states frames of 16000 x 16000 (768 MB a picture) and holds
// two pictures of 100 bytes, uncompressed or in the given compression; false when it cannot be
// written.
inline bool writeHugeClip(const std::string& path, const std::string& compression) {
    const std::vector<std::uint8_t> picture(100, 0xFF);
    return writeFileBytes(path, craftedAviBytes({.width = 16000,
                                                 .height = 16000,
                                                 .compression = compression,
                                                 .pictures = {picture, picture}}));
}

} // namespace kfm::test
