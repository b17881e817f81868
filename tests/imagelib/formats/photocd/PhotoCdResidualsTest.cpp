// 4Base and 16Base read from packs the tests' own encoder wrote, against ffmpeg's reading of the
// same packs (tests/data/pcd/SOURCES.md), and chosen in the resolution dialog of the load.

#include "FormatDispatch.h"
#include "photocd/PhotoCd.h"
#include "photocd/ResolutionDialog.h"

#include "../stills/StillImageSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <sstream>

namespace {

namespace pcd = kfm::photocd;

std::vector<std::uint8_t> unpackedTestData(const kfm::test::TempDir& dir, const std::string& name) {
    const std::string path = dir.file(name);
    EXPECT_TRUE(kfm::test::gunzipTo(kfm::test::testDataPath("pcd/" + name + ".gz"), path));
    return kfm::test::readFileBytes(path);
}

// ffmpeg's reading: the Photo YCC planes one after the other (luma, then chroma 1 and chroma 2
// at half width and height), the chroma moved from Kodak's neutral 156 and 137 to 128.
struct PeerPlanes {
    int width;
    int height;
    std::vector<std::uint8_t> bytes;

    int luma(int x, int y) const { return bytes[std::size_t(y) * width + x]; }
    int chroma(int plane, int x, int y) const {
        const std::size_t quarter = std::size_t(width) * height / 4;
        const std::size_t at = std::size_t(width) * height + (plane - 1) * quarter +
                               std::size_t(y / 2) * (width / 2) + x / 2;
        return bytes[at] + (plane == 1 ? 28 : 9);
    }
};

std::uint8_t roundedByte(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// Kodak's Photo YCC to colour (blue, green, red), written out here as the check.
std::array<std::uint8_t, 3> kodakBgr(int y, int c1, int c2) {
    const double l = 1.3584 * y;
    const double a = 2.2179 * (c1 - 156);
    const double b = 1.8215 * (c2 - 137);
    return {roundedByte(l + a), roundedByte(l - 0.194 * a - 0.509 * b), roundedByte(l + b)};
}

struct Mismatches {
    int count = 0;
    std::string first;
    void note(int x, int y, const std::string& what) {
        if (count++ == 0)
            first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") " + what;
    }
};

// Compares the colour and grey readings of the pack with the peer's planes, pixel by pixel.
Mismatches compareWithPeer(const pcd::ImagePack& pack, int resolution, const PeerPlanes& peer,
                           bool skipPeerQuirk) {
    Mismatches mismatches;
    pcd::Picture colour;
    pcd::Picture grey;
    if (pack.decode(resolution, pcd::Output::Colour24, colour) != pcd::Status::Ok ||
        pack.decode(resolution, pcd::Output::Grey8, grey) != pcd::Status::Ok) {
        mismatches.note(0, 0, "does not decode");
        return mismatches;
    }
    if (colour.width != peer.width || colour.height != peer.height) {
        mismatches.note(colour.width, colour.height, "is the size");
        return mismatches;
    }
    for (int y = 0; y < peer.height; ++y) {
        const std::uint8_t* colourRow = colour.storedRow(colour.height - 1 - y);
        const std::uint8_t* greyRow = grey.storedRow(grey.height - 1 - y);
        for (int x = 0; x < peer.width; ++x) {
            // ffmpeg 5.1 gives the fourth sample of the first row of each 16Base plane its left
            // neighbour's value rather than the mean of its neighbours.
            if (skipPeerQuirk && y < 2 && (x == 3 || x / 2 == 3))
                continue;
            const auto bgr = kodakBgr(peer.luma(x, y), peer.chroma(1, x, y), peer.chroma(2, x, y));
            if (!std::equal(bgr.begin(), bgr.end(), colourRow + 3 * x))
                mismatches.note(x, y, "colour");
            if (greyRow[x] != roundedByte(1.3584 * peer.luma(x, y)))
                mismatches.note(x, y, "luma");
        }
    }
    return mismatches;
}

TEST(PhotoCdResiduals, FourBaseAndSixteenBaseReadAsFfmpegReadsThem) {
    const kfm::test::TempDir dir;
    const auto fourBasePack = unpackedTestData(dir, "4base.pcd");
    const auto sixteenBasePack = unpackedTestData(dir, "16base.pcd");
    const PeerPlanes fourBase{1536, 1024, unpackedTestData(dir, "4base.yuv")};
    const PeerPlanes sixteenBase{3072, 2048, unpackedTestData(dir, "16base.yuv")};
    ASSERT_EQ(fourBase.bytes.size(), 1536u * 1024 * 3 / 2);
    ASSERT_EQ(sixteenBase.bytes.size(), 3072u * 2048 * 3 / 2);
    struct Case {
        const char* name;
        const std::vector<std::uint8_t>& bytes;
        unsigned mask;
        int resolution;
        const PeerPlanes& expected;
    } const cases[] = {
        {"4Base", fourBasePack, 0x1E, pcd::kBase + 1, fourBase},
        // The same 4Base component, its records after zero bytes.
        {"4Base of the 16Base pack", sixteenBasePack, 0x3E, pcd::kBase + 1, fourBase},
        {"16Base", sixteenBasePack, 0x3E, pcd::kBase + 2, sixteenBase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<pcd::ImagePack> pack;
        ASSERT_EQ(pcd::ImagePack::openBytes(c.bytes, pack), pcd::Status::Ok);
        EXPECT_EQ(pack->availableResolutions(), c.mask);
        const Mismatches found =
            compareWithPeer(*pack, c.resolution, c.expected, c.resolution == pcd::kBase + 2);
        EXPECT_EQ(found.count, 0) << "first at " << found.first;
    }
}

// A dialog host that picks an entry of the resolution combo in 24-bit colour.
class PickingHost : public pcd::ResolutionDialogHost {
public:
    explicit PickingHost(int entry) : entry_(entry) { pcd::setResolutionDialogHost(this); }
    ~PickingHost() override { pcd::setResolutionDialogHost(nullptr); }
    int run(HWND, pcd::ResolutionDialog& dialog) override {
        entries = dialog.entries();
        dialog.chooseResolution();
        dialog.selectEntry(entry_);
        return IDOK;
    }
    std::vector<std::string> entries;

private:
    int entry_;
};

TEST(PhotoCdResiduals, TheDialogOffersTheHigherResolutionsAndTheyLoad) {
    const kfm::test::TempDir dir;
    const std::string path = dir.file("16base.pcd");
    ASSERT_TRUE(kfm::test::writeFileBytes(path, unpackedTestData(dir, "16base.pcd")));
    for (const auto& [entry, width] : {std::pair{3, 1536}, {4, 3072}}) {
        SCOPED_TRACE(width);
        PickingHost host(entry);
        const KpxHandle image = KPXLoadImage(nullptr, path.c_str(), nullptr);
        ASSERT_NE(image, 0);
        EXPECT_EQ(host.entries.size(), 5u);
        EXPECT_EQ(host.entries[entry],
                  std::to_string(width) + " x " + std::to_string(width * 2 / 3) + " pixels");
        EXPECT_EQ(KPXWidth(image), width);
        EXPECT_EQ(KPXHeight(image), width * 2 / 3);
        EXPECT_EQ(KPXbpp(image), 24);
        KPXDeleteImage(image);
    }
}

// The 16Base pack cut short: the info request reports, and the dialog offers, only the
// resolutions the file holds whole, and the highest of them loads.
TEST(PhotoCdResiduals, APackCutShortOffersOnlyTheResolutionsItHolds) {
    const kfm::test::TempDir dir;
    const auto whole = unpackedTestData(dir, "16base.pcd");
    constexpr std::size_t kSector = 2048;
    struct Case {
        const char* name;
        std::size_t size;
        std::int16_t mask;
        int width;
    } const cases[] = {
        {"inside 4Base", 400 * kSector, 0x0E, 768},
        // 16Base's records fill more than the last two sectors.
        {"inside 16Base", whole.size() - 2 * kSector, 0x1E, 1536},
        {"whole", whole.size(), 0x3E, 3072},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("cut.pcd");
        ASSERT_TRUE(kfm::test::writeFileBytes(
            path, std::vector<std::uint8_t>(whole.begin(), whole.begin() + c.size)));
        KpxCodecContext context;
        context.disposal = -3;
        ASSERT_EQ(KpxGetInfoByFormat(&context, path.c_str(), 0, 120, nullptr, nullptr), kKpxOk);
        EXPECT_EQ(context.disposal, c.mask);
        const int entries = std::popcount(static_cast<unsigned>(c.mask));
        PickingHost host(entries - 1);
        const KpxHandle image = KPXLoadImage(nullptr, path.c_str(), nullptr);
        ASSERT_NE(image, 0);
        EXPECT_EQ(host.entries.size(), static_cast<std::size_t>(entries));
        EXPECT_EQ(KPXWidth(image), c.width);
        KPXDeleteImage(image);
    }
}

} // namespace
