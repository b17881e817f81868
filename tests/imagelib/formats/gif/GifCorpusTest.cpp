// Files written by other encoders: every image decodes here to the indices giflib gives, the
// pygif suite's single-image files decode to their expected pixels, and damaged files end cleanly.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "GifBlocks.h"
#include "GifLzw.h"
#include "GiflibOracle.h"
#include "TestSupport.h"

using namespace kpx::gif;
namespace giflib = kfm::test::giflib;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Lists the .gif files directly inside a test-data folder, not its subfolders. The extension match
// is case-sensitive. Sorting makes the order fixed, because directory_iterator gives no set order,
// so failures show up in the same order on every run.
std::vector<std::filesystem::path> gifsIn(const std::string& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(kfm::test::testDataPath(folder)))
        if (e.path().extension() == ".gif")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Holds what the decoder reported for one frame next to the colour indices it wrote.
struct OurFrame {
    LzwDecodeResult result;
    Bytes indices;
};

OurFrame decodeFrame(const Bytes& file, const FrameLocation& f) {
    OurFrame frame;
    // The buffer is zero-filled, so any pixel the decoder never reaches reads as index 0. Widening
    // to size_t first keeps width times height from being multiplied in a narrower type.
    frame.indices.assign(std::size_t{f.width} * f.height, 0);
    // Only the bytes from dataStart up to dataEnd reach the decoder. The frame's interlace flag
    // picks the row order in which decoded rows land in the buffer.
    frame.result = decodeLzwImage(
        std::span(file).subspan(f.dataStart, f.dataEnd - f.dataStart), f.minimumCodeSize, f.width,
        f.height, f.interlaced() ? RowOrder::Interlaced : RowOrder::Sequential, frame.indices);
    return frame;
}

// The [config] and frame0 keys of a pygif .conf file.
std::map<std::string, std::string> readConf(const std::filesystem::path& path) {
    std::map<std::string, std::string> keys;
    std::ifstream in(path);
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.starts_with("["))
            section = line;
        // Keys come only from lines holding exactly " = ". A repeated key keeps its last value.
        const auto eq = line.find(" = ");
        if (eq != std::string::npos && (section == "[config]" || section == "[frame0]"))
            keys[line.substr(0, eq)] = line.substr(eq + 3);
    }
    return keys;
}

} // namespace

TEST(GifCorpus, EveryImageDecodesToGiflibsIndices) {
    for (const std::string folder : {"gif/pygif", "gif/pillow"}) {
        for (const auto& path : gifsIn(folder)) {
            SCOPED_TRACE(path.filename().string());
            const Bytes file = kfm::test::readFileBytes(path);
            // An empty result means giflib refused the file.
            const auto theirs = giflib::slurp(file);
            if (!theirs)
                continue; // giflib rejects it; the damaged-file test covers such files
            const GifFileIndex index = scanGif(file);
            // Because this is an ASSERT, a frame-count mismatch returns from the whole test, so
            // later files in both folders go unchecked.
            ASSERT_EQ(index.frames.size(), theirs->images.size());
            for (std::size_t i = 0; i < index.frames.size(); ++i) {
                const FrameLocation& f = index.frames[i];
                const giflib::Image& image = theirs->images[i];
                EXPECT_EQ(f.left, image.left);
                EXPECT_EQ(f.width, image.width);
                EXPECT_EQ(f.height, image.height);
                const OurFrame ours = decodeFrame(file, f);
                // The frame number is streamed into the message because SCOPED_TRACE names only
                // the file.
                EXPECT_EQ(ours.indices, image.indices) << "image " << i;
            }
        }
    }
}

TEST(GifCorpus, PygifSingleImagesMatchTheirExpectedPixels) {
    // Counts the files actually compared, so that the check at the end catches a run in which
    // every file was skipped.
    int compared = 0;
    for (const auto& path : gifsIn("gif/pygif")) {
        auto conf = path;
        conf.replace_extension(".conf");
        if (!std::filesystem::exists(conf))
            continue;
        SCOPED_TRACE(path.filename().string());
        const auto keys = readConf(conf);
        // An empty frames value marks a file the suite expects a reader to refuse.
        if (keys.at("frames").empty())
            continue; // the suite expects a reader to refuse the file
        const Bytes file = kfm::test::readFileBytes(path);
        const GifFileIndex index = scanGif(file);
        ASSERT_FALSE(index.frames.empty());
        EXPECT_EQ(index.description, keys.at("version"));
        EXPECT_EQ(std::to_string(index.screenWidth), keys.at("width"));
        const FrameLocation& f = index.frames[0];
        // The pixels file is named in the .conf file and found beside the .gif. It holds four
        // bytes per pixel.
        const Bytes expected = kfm::test::readFileBytes(path.parent_path() / keys.at("pixels"));
        // Only images that cover the screen without transparency map straight to the pixels.
        if (f.left != 0 || f.top != 0 || f.width != index.screenWidth ||
            f.height != index.screenHeight || f.control.transparent != kNoTransparency)
            continue;
        const OurFrame ours = decodeFrame(file, f);
        const auto palette = framePalette(file, index, f);
        Bytes rgba;
        // Each index picks a three-byte palette entry, and alpha is always 255. For example, index
        // 2 reads palette bytes 6, 7 and 8.
        for (std::uint8_t i : ours.indices)
            rgba.insert(rgba.end(),
                        {palette[3u * i], palette[3u * i + 1], palette[3u * i + 2], 255});
        EXPECT_EQ(rgba, expected);
        ++compared;
    }
    EXPECT_GE(compared, 10);
}

TEST(GifCorpus, DamagedFilesEndCleanly) {
    for (const auto& path : gifsIn("gif-damaged")) {
        SCOPED_TRACE(path.filename().string());
        const Bytes file = kfm::test::readFileBytes(path);
        std::vector<BlockEntry> list;
        // The block list may hold at most 64 entries. The next check confirms that scanning a
        // damaged file never grows it past that.
        const GifFileIndex index = scanGif(file, {.list = &list, .listCapacity = 64});
        EXPECT_LE(list.size(), 64u);
        for (const FrameLocation& f : index.frames) {
            // Frames over 4,194,304 pixels are skipped to keep the index buffer small. For
            // example, 4096 by 1024 is decoded, but 4096 by 1025 is not.
            if (std::size_t{f.width} * f.height > 1u << 22)
                continue;
            const OurFrame ours = decodeFrame(file, f);
            // However damaged the data, the decoder must never report more rows than the frame
            // has.
            EXPECT_LE(ours.result.rowsDone, f.height);
        }
    }
}
