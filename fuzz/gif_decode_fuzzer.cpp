// Fuzz target of the GIF block scanner, the reader of the own object blocks and the LZW
// decoder. Every image the scanner finds (up to 64, none larger than 512 x 512, while the images
// before it hold fewer than 256 x 256 pixels between them) is decoded, encoded again and decoded
// once more: the second decode must give the same indices. Inputs of up to 512 x 512 pixels in all
// are then loaded as a whole animation through the library's file load, which must return a chain
// or nothing and never crash (the load target takes larger animations).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "GifBlocks.h"
#include "GifInputBounds.h"
#include "GifLzw.h"
#include "GifObjectBlocks.h"
#include "ImageCreation.h"
#include "MemoryFile.h"
#include "MultiFrameFiles.h"

namespace {

using gif_fuzz::kMaxFrames;
using gif_fuzz::kMaxPixels;

// The images of an input are coded while those before hold fewer pixels than this. Every road of
// the coder is within it: the code table fills after 4096 codes, and any image, up to the largest,
// can come first.
constexpr std::size_t kRoundTripPixels = 256 * 256;

// The index buffers of the two decodes, kept from input to input: a new buffer of a frame's size
// for every frame would be fresh memory to clear and map each time.
std::vector<std::uint8_t>& firstDecode() {
    static std::vector<std::uint8_t> pixels;
    return pixels;
}

std::vector<std::uint8_t>& secondDecode() {
    static std::vector<std::uint8_t> pixels;
    return pixels;
}

void checkFrame(std::span<const std::uint8_t> file, const kpx::gif::FrameLocation& frame) {
    using kpx::CodecStatus;
    using namespace kpx::gif;
    const std::size_t pixels = gif_fuzz::pixelsOf(frame);
    if (pixels > kMaxPixels)
        return;
    const RowOrder order = frame.interlaced() ? RowOrder::Interlaced : RowOrder::Sequential;
    std::vector<std::uint8_t>& image = firstDecode();
    image.assign(pixels, 0);
    const auto data = file.subspan(frame.dataStart, frame.dataEnd - frame.dataStart);
    const LzwDecodeResult decoded =
        decodeLzwImage(data, frame.minimumCodeSize, frame.width, frame.height, order, image);
    if (decoded.rowsDone > frame.height)
        std::abort();
    if (decoded.status != CodecStatus::Ok || decoded.rowsDone != frame.height)
        return;
    // Data read at a code size past 8 holds indices of a byte: encoded again at 8.
    const int codeSize = std::min<int>(frame.minimumCodeSize, 8);
    std::vector<std::uint8_t> encoded;
    if (encodeLzwImage(image, frame.width, frame.height, codeSize, order, encoded) !=
        CodecStatus::Ok)
        std::abort();
    std::vector<std::uint8_t>& again = secondDecode();
    again.assign(pixels, 0);
    const auto chain = std::span<const std::uint8_t>(encoded).subspan(1);
    const LzwDecodeResult second =
        decodeLzwImage(chain, encoded[0], frame.width, frame.height, order, again);
    if (second.status != CodecStatus::Ok || again != image)
        std::abort();
}

void loadThroughLibrary(std::span<const std::uint8_t> file) {
    static MemoryFile input("gif_decode_fuzzer", ".gif");
    const char* path = input.write(file);
    if (!path)
        return;
    const KpxHandle first = KPXLoadImageFramesOffset(path, 0, nullptr, nullptr);
    if (first > 0)
        KPXDeleteImage(first);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kpx::CodecStatus;
    using namespace kpx::gif;
    const std::span<const std::uint8_t> file(data, size);
    std::vector<BlockEntry> list;
    const GifFileIndex index = scanGif(file, {.list = &list, .listCapacity = 256});
    std::size_t pixelsChecked = 0;
    for (std::size_t i = 0; i < index.frames.size() && i < kMaxFrames; ++i) {
        const FrameLocation& frame = index.frames[i];
        // The extensions before each image, with the own object blocks read into records.
        PendingItemsReader items(true);
        visitExtensions(file, frame.runStart, items);
        framePalette(file, index, frame);
        if (pixelsChecked < kRoundTripPixels) {
            checkFrame(file, frame);
            pixelsChecked += gif_fuzz::pixelsOf(frame);
        }
    }
    PendingItemsReader trailing(true);
    visitExtensions(file, index.trailingRunStart, trailing);
    if (gif_fuzz::withinLoadBounds(index, kMaxPixels))
        loadThroughLibrary(file);
    return 0;
}
