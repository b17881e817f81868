// Fuzz target of the Photo CD image pack reader. The input is the start of a pack; its first
// byte also says how far the pack goes on (that many 4096-byte steps, filled by repeating the
// input), so a short input can still reach the plain resolutions at their fixed sectors and the
// residuals of 4Base and 16Base beyond them, cut anywhere. Its second byte chooses the output
// (the byte modulo 3; grey above Base) and the resolution decoded (the byte divided by 3, modulo 9,
// less 1: -1 to 7, past both ends of the resolutions too). The decode either fails with a status
// and no picture, or gives a picture of the size the pack reports with rows of its stride.
//
// One resolution an input keeps each input to one picture's work: a pack that reaches Base
// would otherwise decode three pictures of up to 768 x 512 for every input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "photocd/PhotoCd.h"

namespace {

namespace pcd = kfm::photocd;

constexpr std::size_t kStep = 4096;
constexpr int kChoices = pcd::kResolutionCount + 2;

// The input repeated for as many bytes as the pack goes on, read where the reader asks rather
// than laid out whole for every input.
class RepeatedInput final : public pcd::ByteSource {
public:
    explicit RepeatedInput(std::span<const std::uint8_t> input)
        : input_(input), size_(input.size() + (input.empty() ? 0 : input[0] * kStep)) {}
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
        if (offset > size_ || out.size() > size_ - offset)
            return false;
        for (std::size_t done = 0; done < out.size();) {
            const std::size_t from = static_cast<std::size_t>((offset + done) % input_.size());
            const std::size_t count = std::min(input_.size() - from, out.size() - done);
            std::copy_n(input_.begin() + static_cast<std::ptrdiff_t>(from), count,
                        out.begin() + static_cast<std::ptrdiff_t>(done));
            done += count;
        }
        return true;
    }

private:
    std::span<const std::uint8_t> input_;
    std::uint64_t size_;
};

void checkPicture(const pcd::ImagePack& pack, int resolution, const pcd::Picture& picture,
                  pcd::Output output) {
    const pcd::Size size = pack.size(resolution);
    const int bytes = output == pcd::Output::Colour24 ? 3 : 1;
    if (picture.width != size.width || picture.height != size.height ||
        picture.bitsPerPixel != bytes * 8 ||
        picture.rowBytes < static_cast<std::uint32_t>(picture.width * bytes) ||
        picture.pixels.size() != std::size_t{picture.rowBytes} * picture.height)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<pcd::ImagePack> pack;
    if (pcd::ImagePack::openSource(std::make_unique<RepeatedInput>(std::span(data, size)), pack) !=
        pcd::Status::Ok) {
        if (pack)
            std::abort();
        return 0;
    }
    constexpr pcd::Output kOutputs[] = {pcd::Output::Colour24, pcd::Output::Palette8,
                                        pcd::Output::Grey8};
    const int choice = size > 1 ? data[1] : 0;
    const int resolution = choice / 3 % kChoices - 1;
    // Above Base the colour outputs run the same conversions as below it, over 4 to 16 times the
    // pixels: the grey output keeps those pictures to the work that is theirs alone.
    const pcd::Output output = resolution > pcd::kBase ? pcd::Output::Grey8 : kOutputs[choice % 3];
    pcd::Picture picture;
    if (pack->decode(resolution, output, picture) == pcd::Status::Ok)
        checkPicture(*pack, resolution, picture, output);
    else if (!picture.pixels.empty())
        std::abort();
    return 0;
}
