#include "metafile/EmfPlayer.h"

#include "ClipShapes.h"
#include "EmfFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <array>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

using kfm::metafile::emfClipBytesPeak;
using kfm::metafile::emfClipSpansWalked;
using kfm::metafile::EmfPlayResult;
using kfm::metafile::EmfPlayStatus;
using kfm::metafile::playEmf;
using kfm::metafile::readEmfHeader;

// Text needs the font database, which needs a GUI application.
class EmfPlayer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kfm::test::ensureGuiApplication(); }

    static QImage render(const std::vector<std::uint8_t>& emf, QSize size,
                         EmfPlayResult* result = nullptr) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        const EmfPlayResult played = playEmf(emf, painter, QRectF(QPointF(0, 0), size));
        painter.end();
        if (result)
            *result = played;
        return image;
    }
};

// Share of pixels whose largest channel difference exceeds the tolerance.
double differingShare(const QImage& a, const QImage& b, int tolerance) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    std::size_t differing = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            differing += d > tolerance;
        }
    return double(differing) / (double(x.width()) * x.height());
}

void putU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

// The Windows renderings of the same drawing. GDI draws without anti-aliasing and so does the
// player here; shape edges may still fall one pixel apart. Tolerance: a pixel differs when a
// channel is off by more than 32; at most 2% of the pixels may differ at full size, 3.5% in the
// 82 x 164 rendering, where the one-pixel edge shifts weigh more.
TEST_F(EmfPlayer, MatchesTheWindowsRenderingsOfTheDrawing) {
    const auto emf = kfm::test::readFileBytes(kfm::test::testDataPath("metafile/drawing.emf"));
    struct Case {
        const char* reference;
        double share;
    } cases[] = {{"metafile/drawing_emf_ref.png", 0.02},
                 {"metafile/drawing_emf_ref_72_144.png", 0.035}};
    for (const Case& c : cases) {
        const QImage reference(
            QString::fromStdString(kfm::test::testDataPath(c.reference).string()));
        ASSERT_FALSE(reference.isNull()) << c.reference;
        EmfPlayResult result;
        const QImage image = render(emf, reference.size(), &result);
        EXPECT_EQ(result.status, EmfPlayStatus::Ok);
        EXPECT_EQ(result.malformed, 0u);
        EXPECT_LE(differingShare(image, reference, 32), c.share) << c.reference;
    }
}

// The same rectangle, L shape and texts in every mapping mode: each plays every record, and
// each draws something inside the frame.
TEST_F(EmfPlayer, PlaysEveryMappingMode) {
    for (const char* mode : {"text", "lometric", "himetric", "loenglish", "hienglish", "twips",
                             "isotropic", "anisotropic"}) {
        const auto emf = kfm::test::readFileBytes(
            kfm::test::testDataPath(std::string("metafile/test_mm_") + mode + "_ref.emf"));
        ASSERT_FALSE(emf.empty()) << mode;
        EmfPlayResult result;
        const QImage image = render(emf, QSize(200, 200), &result);
        EXPECT_EQ(result.status, EmfPlayStatus::Ok) << mode;
        EXPECT_EQ(result.malformed, 0u) << mode;
        EXPECT_GT(result.played, 10u) << mode;
        QImage white(image.size(), image.format());
        white.fill(Qt::white);
        EXPECT_GT(differingShare(image, white, 0), 0.001) << mode;
    }
}

// A record type the player does not know is skipped and counted; the rest still draws.
TEST_F(EmfPlayer, SkipsAndCountsUnknownRecords) {
    auto emf = kfm::test::readFileBytes(kfm::test::testDataPath("metafile/drawing.emf"));
    const std::size_t headerSize = emf[4] | (emf[5] << 8);
    const std::vector<std::uint8_t> unknown = {0xE7, 0x03, 0, 0, 12, 0, 0, 0, 1, 2, 3, 4};
    emf.insert(emf.begin() + static_cast<std::ptrdiff_t>(headerSize), unknown.begin(),
               unknown.end());
    EmfPlayResult result;
    const QImage image = render(emf, QSize(82, 82), &result);
    EXPECT_EQ(result.status, EmfPlayStatus::Ok);
    EXPECT_EQ(result.skipped, 1u);
    QImage white(image.size(), image.format());
    white.fill(Qt::white);
    EXPECT_GT(differingShare(image, white, 0), 0.01);
}

// Damaged streams: the header is refused, or the chain stops cleanly, or the record with bad
// counts is skipped as malformed.
TEST_F(EmfPlayer, DamagedStreamsFailCleanly) {
    const auto good = kfm::test::readFileBytes(kfm::test::testDataPath("metafile/drawing.emf"));
    const std::size_t header = good[4] | (good[5] << 8);
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        EmfPlayStatus status;
        bool malformed;
    } cases[] = {
        {"empty", [](auto& b) { b.clear(); }, EmfPlayStatus::NotEmf, false},
        {"truncated header", [](auto& b) { b.resize(60); }, EmfPlayStatus::NotEmf, false},
        {"header size past end", [](auto& b) { putU32(b, 4, 0x7FFFFFF0); }, EmfPlayStatus::NotEmf,
         false},
        {"inverted frame and bounds",
         [](auto& b) {
             for (std::size_t at = 8; at < 40; at += 4)
                 putU32(b, at, at % 16 == 8 || at % 16 == 12 ? 0 : 0xFFFFFF00u);
         },
         EmfPlayStatus::NotEmf, false},
        {"record size 0", [&](auto& b) { putU32(b, header + 4, 0); }, EmfPlayStatus::Damaged,
         false},
        {"record size past end", [&](auto& b) { putU32(b, header + 4, 0xFFFFFFF0u); },
         EmfPlayStatus::Damaged, false},
        {"truncated in a record", [&](auto& b) { b.resize(header + 6); }, EmfPlayStatus::Damaged,
         false},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        c.damage(bytes);
        EmfPlayResult result;
        render(bytes, QSize(64, 64), &result);
        EXPECT_EQ(result.status, c.status) << c.name;
    }
    // Bounds and frame running backwards over the whole 32-bit range: their widths do not fit
    // 32 bits, so the header is refused before any size is formed.
    const auto backwards =
        kfm::test::readFileBytes(kfm::test::testDataPath("metafile/damaged-backwards-bounds.emf"));
    ASSERT_FALSE(backwards.empty());
    EXPECT_FALSE(readEmfHeader(backwards));
    EmfPlayResult result;
    render(backwards, QSize(64, 64), &result);
    EXPECT_EQ(result.status, EmfPlayStatus::NotEmf);
}

// A 2 x 1 picture of 32 bits, red then blue, drawn by StretchDIBits from the source rectangle
// onto the destination rectangle of a 4 x 2 picture.
std::vector<std::uint8_t> stretchedDib(int xDest, int cxDest, int xSrc, int cxSrc) {
    const auto u = [](int v) { return static_cast<std::uint32_t>(v); };
    return kfm::test::EmfBuilder(4, 2)
        .words(81,
               {0,  0,          3,   1, u(xDest), 0,          u(xSrc),   0, u(cxSrc),   1,
                80, 40,         120, 8, 0,        0x00CC0020, u(cxDest), 2, 40,         2,
                1,  0x00200001, 0,   8, 0,        0,          0,         0, 0x00FF0000, 0x000000FF})
        .finish();
}

// Destinations given right to left mirror the picture; a source reaching past the picture
// draws only the part inside it, onto the matching part of the destination.
TEST_F(EmfPlayer, StretchedPicturesMirrorAndStayInsideTheirSource) {
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
    const struct {
        const char* name;
        int xDest, cxDest, xSrc, cxSrc;
        QRgb left, right;
    } cases[] = {
        {"as given", 0, 4, 0, 2, red, blue},
        {"right to left", 4, -4, 0, 2, blue, red},
        {"source right to left", 0, 4, 2, -2, blue, red},
        {"source past the picture", 0, 4, 0, 4, red, white},
        {"source before the picture", 0, 4, -2, 4, white, blue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmfPlayResult result;
        const QImage image =
            render(stretchedDib(c.xDest, c.cxDest, c.xSrc, c.cxSrc), QSize(4, 2), &result);
        EXPECT_EQ(result.status, EmfPlayStatus::Ok);
        EXPECT_EQ(image.pixel(0, 0), c.left);
        EXPECT_EQ(image.pixel(3, 1), c.right);
    }
    // A damaged file whose mirrored picture once made Qt read outside it plays without a fault.
    const auto damaged =
        kfm::test::readFileBytes(kfm::test::testDataPath("metafile/damaged-mirrored-dib.emf"));
    ASSERT_FALSE(damaged.empty());
    render(damaged, QSize(64, 64));
}

// Counts that would read past the record (or overflow when multiplied) make the record
// malformed; it is skipped and the picture plays on.
TEST_F(EmfPlayer, RecordsWithCountsPastTheirSizeAreMalformed) {
    auto emf = kfm::test::readFileBytes(kfm::test::testDataPath("metafile/drawing.emf"));
    const std::size_t header = emf[4] | (emf[5] << 8);
    struct Case {
        const char* name;
        std::vector<std::uint32_t> words; // the record after type and size
        std::uint32_t type;
    } cases[] = {
        {"polyline16 count", {0, 0, 10, 10, 0x40000001u, 0}, 87},
        {"polygon count overflow", {0, 0, 10, 10, 0x20000000u, 0}, 3},
        {"polypolygon16 counts", {0, 0, 10, 10, 2, 3, 0xFFFFFFFFu, 4, 0, 0}, 91},
        {"text string offset", {0, 0, 10, 10, 1, 0, 0, 0, 0, 5, 0xFFFFFF00u, 0, 0, 0, 0, 0, 0}, 84},
        {"clip region count", {32, 5, 32, 1, 0x10000000u, 0, 0, 0, 0, 0}, 75},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> record(8 + c.words.size() * 4);
        putU32(record, 0, c.type);
        putU32(record, 4, static_cast<std::uint32_t>(record.size()));
        for (std::size_t i = 0; i < c.words.size(); ++i)
            putU32(record, 8 + i * 4, c.words[i]);
        auto bytes = emf;
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(header), record.begin(),
                     record.end());
        EmfPlayResult result;
        render(bytes, QSize(64, 64), &result);
        EXPECT_EQ(result.status, EmfPlayStatus::Ok) << c.name;
        EXPECT_EQ(result.malformed, 1u) << c.name;
    }
}

// A step of a clip test: a clip record, SaveDC or RestoreDC(-1), or a fill of the whole picture.
struct ClipStep {
    // Offset moves the clip by the first rectangle's left and top; Meta makes it the meta region.
    enum Kind { Intersect, Exclude, Region, Reset, Save, Restore, Fill, Offset, Meta } kind;
    int mode = 0;                  // of a region: 1 and, 2 or, 3 exclusive or, 4 difference, 5 copy
    std::vector<QRect> rects = {}; // left, top, right, bottom (QRect's own corners unused)
    QRgb colour = 0;
};

ClipStep rectStep(ClipStep::Kind kind, int left, int top, int right, int bottom) {
    return {kind, 0, {QRect(QPoint(left, top), QPoint(right, bottom))}};
}
ClipStep regionStep(int mode, std::initializer_list<std::array<int, 4>> rects) {
    ClipStep step{ClipStep::Region, mode, {}};
    for (const auto& r : rects)
        step.rects.push_back(QRect(QPoint(r[0], r[1]), QPoint(r[2], r[3])));
    return step;
}
ClipStep fillStep(QRgb colour) {
    return {ClipStep::Fill, 0, {}, colour};
}
ClipStep offsetStep(int dx, int dy) {
    return {ClipStep::Offset, 0, {QRect(dx, dy, 1, 1)}};
}
// A region of many 1 x 1 rectangles, every `every`-th pixel of the rectangle given, moved by
// (dx, dy): more than the clip keeps exactly, so it is kept as the device's pixels.
ClipStep dottedRegion(int mode, QRect area, int every, int dx = 0, int dy = 0) {
    ClipStep step{ClipStep::Region, mode, {}};
    int i = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (i++ % every == 0)
                step.rects.push_back(QRect(QPoint(x + dx, y + dy), QPoint(x + dx + 1, y + dy + 1)));
    return step;
}

std::vector<std::uint8_t> clipMetafile(const std::vector<ClipStep>& steps) {
    const auto u = [](int v) { return static_cast<std::uint32_t>(v); };
    const auto edges = [&](const QRect& r) {
        return std::vector<std::uint32_t>{u(r.left()), u(r.top()), u(r.right()), u(r.bottom())};
    };
    kfm::test::EmfBuilder emf(16, 16);
    for (const ClipStep& step : steps) {
        switch (step.kind) {
        case ClipStep::Intersect:
            emf.words(30, edges(step.rects.front()));
            break;
        case ClipStep::Exclude:
            emf.words(29, edges(step.rects.front()));
            break;
        case ClipStep::Region: { // EMR_EXTSELECTCLIPRGN with an RGNDATA of the rectangles
            const auto count = static_cast<std::uint32_t>(step.rects.size());
            std::vector<std::uint32_t> fields{
                32 + 16 * count, u(step.mode), 32, 1, count, 16 * count, 0, 0, 16, 16};
            for (const QRect& r : step.rects)
                for (const std::uint32_t v : edges(r))
                    fields.push_back(v);
            emf.words(75, fields);
            break;
        }
        case ClipStep::Reset:
            emf.words(75, {0, 5});
            break;
        case ClipStep::Save:
            emf.words(33, {});
            break;
        case ClipStep::Restore:
            emf.words(34, {u(-1)});
            break;
        case ClipStep::Offset: // EMR_OFFSETCLIPRGN
            emf.words(26, {u(step.rects.front().left()), u(step.rects.front().top())});
            break;
        case ClipStep::Meta: // EMR_SETMETARGN
            emf.words(28, {});
            break;
        case ClipStep::Fill: // COLORREF is 0x00BBGGRR
            emf.solidBrush(
                   u(qBlue(step.colour) << 16 | qGreen(step.colour) << 8 | qRed(step.colour)))
                .rectangle(-1, -1, 17, 17);
            break;
        }
    }
    return emf.finish();
}

// What the steps draw, worked out pixel by pixel: a pixel is inside a rectangle when its centre,
// in the picture's units, is (the right and bottom edges excluded).
QImage expectedClipPicture(const std::vector<ClipStep>& steps, const QTransform& toDevice,
                           QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QTransform toPicture = toDevice.inverted();
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QPointF at = toPicture.map(QPointF(x + 0.5, y + 0.5));
            const auto inside = [&](const QRect& r) {
                const double l = std::min(r.left(), r.right()), h = std::max(r.left(), r.right());
                const double t = std::min(r.top(), r.bottom()), b = std::max(r.top(), r.bottom());
                return l <= at.x() && at.x() < h && t <= at.y() && at.y() < b;
            };
            bool clip = true;
            std::vector<bool> saved;
            for (const ClipStep& step : steps) {
                bool shape = false;
                for (const QRect& r : step.rects)
                    shape = shape || inside(r);
                switch (step.kind) {
                case ClipStep::Intersect:
                    clip = clip && shape;
                    break;
                case ClipStep::Exclude:
                    clip = clip && !shape;
                    break;
                case ClipStep::Region:
                    clip = step.mode == 1   ? clip && shape
                           : step.mode == 2 ? clip || shape
                           : step.mode == 3 ? clip != shape
                           : step.mode == 4 ? clip && !shape
                                            : shape;
                    break;
                case ClipStep::Reset:
                    clip = true;
                    break;
                case ClipStep::Save:
                    saved.push_back(clip);
                    break;
                case ClipStep::Restore:
                    clip = saved.back();
                    saved.pop_back();
                    break;
                case ClipStep::Fill:
                    if (clip)
                        image.setPixel(x, y, step.colour);
                    break;
                case ClipStep::Offset: // compared with the same clips made in place instead
                case ClipStep::Meta:
                    ADD_FAILURE() << "not worked out pixel by pixel";
                    break;
                }
            }
        }
    return image;
}

// The clip records and their region modes, SaveDC and RestoreDC, with fills between them: each
// fill covers what the clip holds at its time, pixel for pixel, at the picture's own size, at
// twice it and on a painter turned upside down (as the DC of a bottom-up picture is).
TEST_F(EmfPlayer, ClipRecordsCombineByTheirModes) {
    using K = ClipStep::Kind;
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 160, 0), blue = qRgb(0, 0, 255);
    const struct {
        const char* name;
        std::vector<ClipStep> steps;
    } cases[] = {
        {"intersect then exclude",
         {rectStep(K::Intersect, 2, 2, 14, 14), rectStep(K::Exclude, 5, 5, 8, 8), fillStep(red)}},
        {"overlapping exclusions",
         {rectStep(K::Exclude, 0, 0, 8, 8), rectStep(K::Exclude, 4, 4, 12, 12),
          rectStep(K::Exclude, 10, 0, 16, 3), rectStep(K::Exclude, 12, 8, 4, 6), fillStep(red)}},
        {"intersections",
         {rectStep(K::Intersect, 1, 1, 10, 10), rectStep(K::Intersect, 5, 3, 15, 12),
          fillStep(red)}},
        {"excluded past the picture, then a region united",
         {rectStep(K::Exclude, -5, -5, 30, 30), regionStep(2, {{4, 4, 6, 6}}), fillStep(red)}},
        {"region and",
         {rectStep(K::Exclude, 0, 7, 16, 9), regionStep(1, {{0, 0, 6, 16}, {10, 0, 16, 16}}),
          fillStep(red)}},
        {"region or",
         {rectStep(K::Intersect, 4, 4, 8, 8), regionStep(2, {{10, 10, 14, 14}, {12, 0, 13, 16}}),
          fillStep(red)}},
        {"region exclusive or of overlapping rectangles",
         {rectStep(K::Intersect, 2, 2, 12, 12), regionStep(3, {{0, 0, 8, 8}, {4, 4, 10, 10}}),
          fillStep(red)}},
        {"region difference", {regionStep(4, {{3, 3, 6, 13}, {9, 3, 12, 13}}), fillStep(red)}},
        {"region copy, then exclude",
         {rectStep(K::Intersect, 0, 0, 4, 4), regionStep(5, {{2, 2, 14, 14}, {0, 12, 3, 16}}),
          rectStep(K::Exclude, 6, 6, 10, 10), fillStep(red)}},
        {"empty region and", {rectStep(K::Exclude, 0, 0, 2, 2), regionStep(1, {}), fillStep(red)}},
        {"reset", {rectStep(K::Intersect, 0, 0, 4, 4), {K::Reset}, fillStep(red)}},
        {"saved states keep their clip",
         {rectStep(K::Exclude, 0, 0, 4, 16),
          {K::Save},
          rectStep(K::Exclude, 8, 0, 16, 16),
          fillStep(red),
          {K::Restore},
          fillStep(green),
          {K::Save},
          rectStep(K::Intersect, 0, 0, 16, 6),
          fillStep(blue),
          {K::Restore},
          rectStep(K::Exclude, 12, 12, 16, 16),
          fillStep(red)}},
        {"fills between changes",
         {fillStep(blue), rectStep(K::Exclude, 0, 0, 8, 16), fillStep(green),
          rectStep(K::Intersect, 0, 0, 16, 8), rectStep(K::Exclude, 9, 1, 10, 2), fillStep(red),
          regionStep(3, {{0, 0, 16, 16}}), fillStep(blue)}},
        // Clips of more rectangles than are kept exactly, kept as the device's pixels.
        {"a region of many rectangles in every mode",
         {dottedRegion(5, QRect(0, 0, 16, 16), 3), fillStep(red),
          dottedRegion(2, QRect(2, 2, 12, 12), 2), fillStep(green),
          dottedRegion(3, QRect(0, 4, 16, 8), 5), rectStep(K::Exclude, 3, 3, 7, 12), fillStep(blue),
          dottedRegion(4, QRect(0, 0, 16, 16), 7), rectStep(K::Intersect, 1, 1, 15, 14),
          fillStep(red), dottedRegion(1, QRect(0, 0, 16, 16), 2), fillStep(green),
          regionStep(2, {{6, 6, 10, 10}}), fillStep(blue)}},
        {"saved states share a clip of many rectangles",
         {dottedRegion(5, QRect(0, 0, 16, 16), 2),
          {K::Save},
          rectStep(K::Exclude, 4, 0, 12, 16),
          fillStep(red),
          {K::Save},
          regionStep(3, {{0, 0, 16, 8}}),
          fillStep(blue),
          {K::Restore},
          {K::Restore},
          rectStep(K::Intersect, 0, 6, 16, 10),
          fillStep(green)}},
    };
    const struct {
        const char* name;
        QSize size;
        QTransform base;
    } painters[] = {{"own size", {16, 16}, {}},
                    {"twice the size", {32, 32}, {}},
                    {"upside down", {16, 16}, QTransform(1, 0, 0, -1, 0, 16)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto emf = clipMetafile(c.steps);
        for (const auto& p : painters) {
            SCOPED_TRACE(p.name);
            QImage image(p.size, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setTransform(p.base);
            const EmfPlayResult result = playEmf(emf, painter, QRectF(QPointF(0, 0), p.size));
            painter.end();
            EXPECT_EQ(result.malformed, 0u);
            const double scale = p.size.width() / 16.0;
            const QImage expected =
                expectedClipPicture(c.steps, QTransform::fromScale(scale, scale) * p.base, p.size);
            EXPECT_EQ(differingShare(image, expected, 0), 0.0);
        }
    }
}

// EMR_OFFSETCLIPRGN and EMR_SETMETARGN draw what the same clips made in place draw, for a clip of
// a few rectangles and one of the device's pixels, at the picture's size and twice it.
TEST_F(EmfPlayer, ClipOffsetsAndMetaRegionsDrawAsTheClipsTheyMake) {
    using K = ClipStep::Kind;
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 160, 0);
    const struct {
        const char* name;
        std::vector<ClipStep> steps, same;
    } cases[] = {
        {"a rectangle moved",
         {rectStep(K::Intersect, 2, 2, 6, 6), offsetStep(4, 3), fillStep(red)},
         {rectStep(K::Intersect, 6, 5, 10, 9), fillStep(red)}},
        {"a clip of pixels moved",
         {dottedRegion(5, QRect(1, 3, 12, 10), 2), offsetStep(3, -2), fillStep(red)},
         {dottedRegion(5, QRect(1, 3, 12, 10), 2, 3, -2), fillStep(red)}},
        {"a rectangle with a hole moved",
         {rectStep(K::Intersect, 1, 1, 15, 15), rectStep(K::Exclude, 4, 4, 8, 8), offsetStep(-1, 2),
          fillStep(red)},
         {rectStep(K::Intersect, 0, 3, 14, 17), rectStep(K::Exclude, 3, 6, 7, 10), fillStep(red)}},
        {"no clip: nothing moves", {offsetStep(5, 5), fillStep(red)}, {fillStep(red)}},
        {"later clips within the meta region",
         {rectStep(K::Intersect, 0, 0, 10, 10),
          {K::Meta},
          rectStep(K::Intersect, 5, 5, 16, 16),
          fillStep(red)},
         {rectStep(K::Intersect, 0, 0, 10, 10), rectStep(K::Intersect, 5, 5, 16, 16),
          fillStep(red)}},
        {"the meta region stays when the clip is reset",
         {rectStep(K::Intersect, 2, 2, 12, 12), {K::Meta}, {K::Reset}, fillStep(red)},
         {rectStep(K::Intersect, 2, 2, 12, 12), fillStep(red)}},
        {"a meta region of pixels, then a region united",
         {dottedRegion(5, QRect(0, 0, 16, 16), 2),
          {K::Meta},
          regionStep(2, {{0, 0, 8, 8}}),
          fillStep(red)},
         {dottedRegion(5, QRect(0, 0, 16, 16), 2), fillStep(red)}},
        {"a saved state keeps the meta region",
         {{K::Save},
          rectStep(K::Intersect, 0, 0, 8, 16),
          {K::Meta},
          fillStep(red),
          {K::Restore},
          rectStep(K::Exclude, 0, 0, 4, 4),
          fillStep(green)},
         {{K::Save},
          rectStep(K::Intersect, 0, 0, 8, 16),
          fillStep(red),
          {K::Restore},
          rectStep(K::Exclude, 0, 0, 4, 4),
          fillStep(green)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QSize size : {QSize(16, 16), QSize(32, 32)}) {
            EmfPlayResult result;
            const QImage image = render(clipMetafile(c.steps), size, &result);
            EXPECT_EQ(result.malformed, 0u);
            EXPECT_EQ(result.skipped, 0u);
            EXPECT_EQ(differingShare(image, render(clipMetafile(c.same), size), 0), 0.0);
        }
    }
}

// A clip path of another shape than rectangles stays that shape when rectangles are taken from
// it, and a region made the clip after it is rectangles again.
TEST_F(EmfPlayer, ClipPathsOfOtherShapesCombineWithRectangles) {
    const auto emf = kfm::test::EmfBuilder(16, 16)
                         .words(59, {})             // EMR_BEGINPATH
                         .words(42, {0, 0, 16, 16}) // EMR_ELLIPSE
                         .words(60, {})             // EMR_ENDPATH
                         .words(67, {5})            // EMR_SELECTCLIPPATH, RGN_COPY
                         .words(29, {6, 6, 10, 10}) // EMR_EXCLUDECLIPRECT
                         .words(30, {0, 0, 16, 12}) // EMR_INTERSECTCLIPRECT
                         .solidBrush(0x0000FF)      // red
                         .rectangle(-1, -1, 17, 17)
                         .words(75, {48, 5, 32, 1, 1, 16, 0, 0, 16, 16, 0, 13, 4, 16})
                         .solidBrush(0xFF0000) // blue
                         .rectangle(-1, -1, 17, 17)
                         .finish();
    const QImage image = render(emf, QSize(16, 16));
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
    EXPECT_EQ(image.pixel(0, 0), white);  // outside the ellipse
    EXPECT_EQ(image.pixel(8, 8), white);  // the rectangle taken out
    EXPECT_EQ(image.pixel(3, 8), red);    // in the ellipse
    EXPECT_EQ(image.pixel(8, 2), red);    // in the ellipse
    EXPECT_EQ(image.pixel(15, 8), white); // outside the ellipse
    EXPECT_EQ(image.pixel(0, 14), blue);  // the region made the clip
    EXPECT_EQ(image.pixel(3, 15), blue);
    EXPECT_EQ(image.pixel(8, 14), white); // below the ellipse's clip, outside the region
}

// 4,000 rectangles taken out of the clip, one by one in rows of their own, then a fill: each
// one's pixel stays as it was and every other pixel is filled. The clip walks a bounded number
// of spans for each rectangle; it once cut every rectangle out of a path holding every earlier
// hole, which took about a minute.
TEST_F(EmfPlayer, ClipExclusionsCostWhatTheirBandsHold) {
    constexpr int kHoles = 4000, kWidth = 64;
    const auto hole = [](int i) { return QPoint(1 + (i * 7) % (kWidth - 2), i); };
    kfm::test::EmfBuilder emf(kWidth, kHoles);
    for (int i = 0; i < kHoles; ++i) {
        const QPoint at = hole(i);
        emf.words(29, {std::uint32_t(at.x()), std::uint32_t(at.y()), std::uint32_t(at.x() + 1),
                       std::uint32_t(at.y() + 1)});
    }
    emf.solidBrush(0x0000FF).rectangle(-1, -1, kWidth + 1, kHoles + 1);
    const auto bytes = emf.finish();
    const std::uint64_t walked = emfClipSpansWalked();
    EmfPlayResult result;
    const QImage image = render(bytes, QSize(kWidth, kHoles), &result);
    const std::uint64_t spans = emfClipSpansWalked() - walked;
    EXPECT_EQ(result.malformed, 0u);
    std::size_t wrong = 0;
    for (int y = 0; y < kHoles; ++y)
        for (int x = 0; x < kWidth; ++x)
            wrong += image.pixel(x, y) !=
                     (QPoint(x, y) == hole(y) ? qRgb(255, 255, 255) : qRgb(255, 0, 0));
    EXPECT_EQ(wrong, 0u);
    EXPECT_LE(spans, std::uint64_t{16} * kHoles);
}

// The clip records that grew an exact clip with the square of their count, played onto 64 x 64
// and 1000 x 1000: the spans walked stay within a few for each row a record reaches, and the
// clips (saved states included) hold what the device's rows hold, within the player's budget of
// 64 MB, not what the records made. Kept exactly, the stair walked about 8 million spans and
// the saves held gigabytes. The last shape, saved states each changing every row of a clip of
// 1000 x 1000 that holds a span for every other pixel, needs more than the budget there.
TEST_F(EmfPlayer, ClipsOfThousandsOfRecordsStayWithinTheDevice) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> (*make)();
        std::uint64_t records;
    } shapes[] = {
        {"stair of 4,000 exclusions", [] { return kfm::test::clipStair(4000); }, 4000},
        {"grid of 2,000 columns and 2,000 rows", [] { return kfm::test::clipGrid(2000); }, 4000},
        {"stair of 1,000, then 1,024 saved states each with an exclusion",
         [] { return kfm::test::clipSaves(1000, 1024); }, 2024},
        {"region of 128,000 rectangles side by side", [] { return kfm::test::clipRegion(128000); },
         128000},
        {"a comb of 500 exclusions, then 1,024 saved states each with an exclusion",
         [] {
             const auto u = [](int v) { return static_cast<std::uint32_t>(v); };
             kfm::test::EmfBuilder emf(1000, 1000);
             for (int i = 0; i < 500; ++i)
                 emf.words(29, {u(2 * i + 1), u(2 * i), u(2 * i + 2), 1000});
             for (int i = 0; i < 1024; ++i)
                 emf.words(33, {}).words(29, {u(2 * (i % 500)), 0, u(2 * (i % 500) + 1), 1000});
             return emf.solidBrush(0x0000FF).rectangle(-1, -1, 1001, 1001).finish();
         },
         1524},
        // Fills between clip changes, each drawing under a clip of thousands of spans that has
        // just changed; with an opaque background the painter once clipped each through a path
        // of all the clip's rectangles, most of a second a fill onto 1000 x 1000.
        {"a comb of 500 exclusions, then 400 pairs of an exclusion and a fill",
         [] { return kfm::test::clipInterleaved(500, 400); }, 1300},
        {"the same with a saved or restored state before each exclusion",
         [] {
             return kfm::test::clipInterleaved(500, 400, kfm::test::ClipBetweenDraws::SavedState);
         },
         1700},
        {"the same with a region record in place of each exclusion",
         [] { return kfm::test::clipInterleaved(500, 400, kfm::test::ClipBetweenDraws::Region); },
         1300},
        {"the same with saved states, a character of text in place of each fill",
         [] {
             return kfm::test::clipInterleaved(500, 400, kfm::test::ClipBetweenDraws::SavedState,
                                               kfm::test::DrawUnderClip::Text);
         },
         1700},
    };
    const struct {
        int side;
        std::size_t bytes;
    } devices[] = {{64, std::size_t{2} << 20}, {1000, std::size_t{64} << 20}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const auto bytes = shape.make();
        for (const auto& device : devices) {
            SCOPED_TRACE(device.side);
            emfClipBytesPeak();
            const std::uint64_t walked = emfClipSpansWalked();
            EmfPlayResult result;
            const QImage image = render(bytes, QSize(device.side, device.side), &result);
            const std::uint64_t spans = emfClipSpansWalked() - walked;
            EXPECT_EQ(result.malformed, 0u);
            EXPECT_EQ(result.status, EmfPlayStatus::Ok);
            EXPECT_LE(spans, shape.records * std::uint64_t(device.side) * 4);
            EXPECT_LE(emfClipBytesPeak(), device.bytes);
            // The fill went through the clip: some pixels are filled.
            QImage white(image.size(), QImage::Format_RGB32);
            white.fill(Qt::white);
            EXPECT_GT(differingShare(image, white, 0), 0.0);
        }
    }
}

TEST_F(EmfPlayer, ReadsTheHeader) {
    const auto emf = kfm::test::readFileBytes(kfm::test::testDataPath("metafile/drawing.emf"));
    const auto header = readEmfHeader(emf);
    ASSERT_TRUE(header);
    EXPECT_GT(header->framePixels().width(), 0);
    EXPECT_GT(header->handleCount, 0u);
}

} // namespace
