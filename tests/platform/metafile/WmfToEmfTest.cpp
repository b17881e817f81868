#include "metafile/WmfToEmf.h"
#include "metafile/EmfPlayer.h"
#include "metafile/EnhMetafile.h"
#include "metafile/WinMetafile.h"

#include "EmfFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using kfm::metafile::convertWmfToEmf;
using kfm::metafile::EmfPlayResult;
using kfm::metafile::EmfPlayStatus;
using kfm::metafile::playEmf;
using kfm::metafile::readEmfHeader;
using kfm::metafile::wmfObjectSlotsExamined;

class WmfToEmf : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kfm::test::ensureGuiApplication(); }
    static std::vector<std::uint8_t> drawing() {
        return kfm::test::readFileBytes(kfm::test::testDataPath("metafile/drawing.wmf"));
    }
};

// The converted drawing: its size follows the placeable box (82 pixels at 72 per inch), every
// record plays and the red disc is drawn.
TEST_F(WmfToEmf, ConvertedDrawingPlaysAtTheSizeOfItsBox) {
    const auto converted = convertWmfToEmf(drawing());
    ASSERT_FALSE(converted.emf.empty());
    const auto header = readEmfHeader(converted.emf);
    ASSERT_TRUE(header);
    EXPECT_NEAR(header->framePixels().width(), 109, 1); // the same box at 96 per inch
    QImage image(82, 82, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const EmfPlayResult played = playEmf(converted.emf, painter, QRectF(image.rect()));
    painter.end();
    EXPECT_EQ(played.status, EmfPlayStatus::Ok);
    EXPECT_EQ(played.malformed, 0u);
    EXPECT_EQ(played.skipped, 0u);
    EXPECT_EQ(image.pixelColor(60, 60), QColor(Qt::red));
}

void putWmfU16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    std::memcpy(b.data() + at, &v, 2);
}
void putWmfU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}

// Damaged files give no EMF: a zero "inch", an empty box, a broken header, record sizes of 0 or
// past the end, truncation.
TEST_F(WmfToEmf, DamagedFilesGiveNothing) {
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    } cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"zero units per inch", [](auto& b) { putWmfU16(b, 14, 0); }},
        {"empty box", [](auto& b) { putWmfU16(b, 10, 0), putWmfU16(b, 6, 0); }},
        {"header words", [](auto& b) { putWmfU16(b, 24, 7); }},
        {"first record size 0", [](auto& b) { putWmfU32(b, 40, 0); }},
        {"record size past end", [](auto& b) { putWmfU32(b, 40, 0x7FFFFFFF); }},
        {"truncated before the header ends", [](auto& b) { b.resize(30); }},
    };
    for (const Case& c : cases) {
        auto bytes = drawing();
        c.damage(bytes);
        EXPECT_TRUE(convertWmfToEmf(bytes).emf.empty()) << c.name;
    }
}

// A polygon whose count runs past its record is left out; the rest converts.
TEST_F(WmfToEmf, RecordsWithCountsPastTheirSizeAreLeftOut) {
    auto bytes = drawing();
    const std::vector<std::uint8_t> polygon = {5, 0, 0, 0, 0x24, 0x03, 0xFF, 0x7F, 0, 0};
    bytes.insert(bytes.begin() + 40, polygon.begin(), polygon.end());
    const auto converted = convertWmfToEmf(bytes);
    ASSERT_FALSE(converted.emf.empty());
    EXPECT_EQ(converted.skipped, convertWmfToEmf(drawing()).skipped + 1);
}

// The records of the drawing without its placeable header.
std::vector<std::uint8_t> drawingRecords() {
    auto bytes = kfm::test::readFileBytes(kfm::test::testDataPath("metafile/drawing.wmf"));
    bytes.erase(bytes.begin(), bytes.begin() + 22);
    return bytes;
}

// A Windows metafile handle holds records that start with a metafile header; a placeable file,
// a cut header and other bytes make none.
TEST_F(WmfToEmf, MetafileHandlesHoldPlainRecords) {
    const auto records = drawingRecords();
    const HMETAFILE metafile = SetMetaFileBitsEx(UINT(records.size()), records.data());
    ASSERT_NE(metafile, nullptr);
    ASSERT_EQ(GetMetaFileBitsEx(metafile, 0, nullptr), records.size());
    std::vector<std::uint8_t> back(records.size());
    EXPECT_EQ(GetMetaFileBitsEx(metafile, UINT(back.size() - 1), back.data()), 0u);
    EXPECT_EQ(GetMetaFileBitsEx(metafile, UINT(back.size()), back.data()), records.size());
    EXPECT_EQ(back, records);
    const HMETAFILE copy = CopyMetaFileA(metafile, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(DeleteMetaFile(metafile));
    EXPECT_EQ(copy->bytes(), records);
    EXPECT_EQ(CopyMetaFileA(copy, "copy.wmf"), nullptr);
    EXPECT_TRUE(DeleteMetaFile(copy));
    EXPECT_FALSE(DeleteMetaFile(nullptr));

    const auto file = drawing();
    const std::vector<std::uint8_t> cut(records.begin(), records.begin() + 17);
    const std::vector<std::uint8_t> garbage(64, 0xFF);
    for (const auto* bytes : {&file, &cut, &garbage})
        EXPECT_EQ(SetMetaFileBitsEx(UINT(bytes->size()), bytes->data()), nullptr);
    EXPECT_EQ(SetMetaFileBitsEx(0, nullptr), nullptr);
}

// The picture's extents size the enhanced metafile in 0.01 mm; without them (or in another
// mapping mode) the records' own window extent does.
TEST_F(WmfToEmf, WindowsMetafilePicturesConvertAtTheirExtents) {
    const auto records = drawingRecords();
    const auto frameOf = [&](const METAFILEPICT* picture) {
        const HENHMETAFILE emf =
            SetWinMetaFileBits(UINT(records.size()), records.data(), nullptr, picture);
        EXPECT_NE(emf, nullptr);
        const auto header = emf ? readEmfHeader(emf->bytes()) : std::nullopt;
        DeleteEnhMetaFile(emf);
        return header ? header->frame : QRect();
    };
    const METAFILEPICT sized{MM_ANISOTROPIC, 5080, 2540, nullptr};
    EXPECT_NEAR(frameOf(&sized).width(), 5080, 30);
    EXPECT_NEAR(frameOf(&sized).height(), 2540, 30);
    const METAFILEPICT unsized{MM_ANISOTROPIC, 0, 0, nullptr};
    const METAFILEPICT otherMode{1, 5080, 2540, nullptr};
    const QRect own = frameOf(nullptr);
    EXPECT_GT(own.width(), 0);
    EXPECT_EQ(frameOf(&unsized), own);
    EXPECT_EQ(frameOf(&otherMode), own);
    const auto file = drawing();
    EXPECT_EQ(SetWinMetaFileBits(UINT(file.size()), file.data(), nullptr, &sized), nullptr);
}

// The EMF object indices of the pens a conversion creates (EMR_CREATEPEN), in order.
std::vector<std::uint32_t> createdPens(const std::vector<std::uint8_t>& emf) {
    std::vector<std::uint32_t> indices;
    for (std::size_t at = 0; at + 12 <= emf.size();) {
        std::uint32_t type = 0, size = 0, index = 0;
        std::memcpy(&type, emf.data() + at, 4);
        std::memcpy(&size, emf.data() + at + 4, 4);
        std::memcpy(&index, emf.data() + at + 8, 4);
        if (size < 8)
            break;
        if (type == 38)
            indices.push_back(index);
        at += size;
    }
    return indices;
}

// Each create takes the lowest free object slot (EMF index slot + 1), a delete frees its slot
// once, and a create finds no slot when all are taken. A create looks at one slot, not the
// table: 70,000 creates in a table of 65,535 slots once looked at 2.4 billion slots.
TEST_F(WmfToEmf, CreatesTakeTheLowestFreeSlotWithoutScanningTheTable) {
    constexpr std::uint16_t kCreatePen = 0x02FA, kDelete = 0x01F0;
    const std::vector<std::uint16_t> pen{0, 1, 0, 0, 0};
    struct Step {
        std::uint16_t function;
        std::uint16_t slot; // of a delete
    };
    const Step create{kCreatePen, 0};
    const auto del = [&](std::uint16_t slot) { return Step{kDelete, slot}; };
    const struct {
        const char* name;
        std::uint16_t tableSize;
        std::vector<Step> steps;
        std::vector<std::uint32_t> pens;
        std::size_t skipped;
    } cases[] = {
        {"in order", 3, {create, create, create}, {1, 2, 3}, 0},
        {"full table", 2, {create, create, create, create}, {1, 2}, 2},
        {"lowest freed first",
         4,
         {create, create, create, del(1), del(0), create, create, create},
         {1, 2, 3, 1, 2, 4},
         0},
        {"deleted twice, freed once",
         2,
         {create, del(0), del(0), create, create, create},
         {1, 1, 2},
         1},
        {"delete of a free or missing slot",
         2,
         {del(1), del(7), create, create, create},
         {1, 2},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kfm::test::WmfBuilder wmf(16, 16);
        wmf.objects(c.tableSize);
        for (const Step& step : c.steps)
            wmf.words(step.function,
                      step.function == kCreatePen ? pen : std::vector<std::uint16_t>{step.slot});
        const auto converted = convertWmfToEmf(wmf.finish());
        ASSERT_FALSE(converted.emf.empty());
        EXPECT_EQ(createdPens(converted.emf), c.pens);
        EXPECT_EQ(converted.skipped, c.skipped);
    }

    // The largest table, filled and overfilled, then two slots freed far apart.
    kfm::test::WmfBuilder wmf(16, 16);
    wmf.objects(65535);
    constexpr int kCreates = 70000;
    for (int i = 0; i < kCreates; ++i)
        wmf.words(kCreatePen, pen);
    wmf.words(kDelete, {40000}).words(kDelete, {7}).words(kCreatePen, pen).words(kCreatePen, pen);
    const std::uint64_t examined = wmfObjectSlotsExamined();
    const auto converted = convertWmfToEmf(wmf.finish());
    const std::uint64_t looked = wmfObjectSlotsExamined() - examined;
    ASSERT_FALSE(converted.emf.empty());
    const auto pens = createdPens(converted.emf);
    ASSERT_EQ(pens.size(), 65537u);
    EXPECT_EQ(pens[65534], 65535u);
    EXPECT_EQ(pens[65535], 8u);
    EXPECT_EQ(pens[65536], 40001u);
    EXPECT_EQ(converted.skipped, std::size_t{kCreates - 65535});
    EXPECT_LE(looked, std::uint64_t{kCreates + 2});
}

// META_SETPIXEL becomes EMR_SETPIXELV: the pixel at its point takes its colour; one too short
// for its fields is left out.
TEST_F(WmfToEmf, SetPixelSetsThePixel) {
    const auto wmf = kfm::test::WmfBuilder(8, 8)
                         .words(0x041F, {0x00FF, 0x0000, 5, 3}) // red at (3, 5)
                         .words(0x041F, {0x00FF, 0x0000, 1})
                         .finish();
    const auto converted = convertWmfToEmf(wmf);
    ASSERT_FALSE(converted.emf.empty());
    EXPECT_EQ(converted.skipped, 1u);
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const EmfPlayResult played = playEmf(converted.emf, painter, QRectF(image.rect()));
    painter.end();
    EXPECT_EQ(played.skipped, 0u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(image.pixel(x, y), x == 3 && y == 5 ? qRgb(255, 0, 0) : qRgb(255, 255, 255))
                << x << ", " << y;
}

} // namespace
