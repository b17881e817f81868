#include "Bitra5Qt.h"

#include "ImageTable.h"

#include "gdi/DeviceContext.h"

#include <QPainter>
#include <QRectF>
#include <QSysInfo>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// A device context over the caller's painter for the length of one call.
class PainterDC {
public:
    explicit PainterDC(QPainter& painter)
        : dc_(kfm::gdi::createPainterDC(&painter, kfm::gdi::DeviceKind::RasterDisplay, 32)) {}
    ~PainterDC() { DeleteDC(dc_); }
    PainterDC(const PainterDC&) = delete;
    PainterDC& operator=(const PainterDC&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
};

// The stored-row rectangle of a rectangle counted from the picture's top row.
QRectF storedSource(const QRectF& source, int height) {
    return QRectF(source.x(), height - source.y() - source.height(), source.width(),
                  source.height());
}

constexpr QRgb kOpaque = 0xFF000000u;

// Blue, green, red bytes to opaque 32-bit pixels, four pixels (three words) at a time.
void widenRowPlain(const std::uint8_t* source, QRgb* target, int width) {
    int x = 0;
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        for (; x + 4 <= width; x += 4, source += 12) {
            std::uint32_t a, b, c; // B0 G0 R0 B1 | G1 R1 B2 G2 | R2 B3 G3 R3
            std::memcpy(&a, source, 4);
            std::memcpy(&b, source + 4, 4);
            std::memcpy(&c, source + 8, 4);
            target[x] = kOpaque | (a & 0xFFFFFFu);
            target[x + 1] = kOpaque | (a >> 24) | ((b & 0xFFFFu) << 8);
            target[x + 2] = kOpaque | (b >> 16) | ((c & 0xFFu) << 16);
            target[x + 3] = kOpaque | (c >> 8);
        }
    }
    for (; x < width; ++x, source += 3)
        target[x] = kOpaque | (static_cast<QRgb>(source[2]) << 16) |
                    (static_cast<QRgb>(source[1]) << 8) | source[0];
}

#if defined(__x86_64__) || defined(__i386__)
// The shuffles are built for AVX2 machines: encoded as AVX instructions they run at full speed
// after the wide AVX code of the C library and Qt, where the plain SSE forms pay for every switch
// between the two and take five times as long.
// Four pixels from the first 12 of 16 bytes.
__attribute__((target("avx2"))) inline void storeFourPixels(QRgb* target, __m128i bytes) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(kOpaque));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target),
                     _mm_or_si128(_mm_shuffle_epi8(bytes, spread), alpha));
}

__attribute__((target("avx2"))) inline __m128i sixteenBytes(const std::uint8_t* source) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
}

// Sixteen pixels a step, each 16 bytes read spread into four pixels by one shuffle. The last read
// of a step ends at byte 48 (the fourth starts at 32 and drops its first 4), so no read passes
// the row's end.
__attribute__((target("avx2"))) void widenRowShuffled(const std::uint8_t* source, QRgb* target,
                                                      int width) {
    int x = 0;
    for (; x + 16 <= width; x += 16, source += 48) {
        storeFourPixels(target + x, sixteenBytes(source));
        storeFourPixels(target + x + 4, sixteenBytes(source + 12));
        storeFourPixels(target + x + 8, sixteenBytes(source + 24));
        storeFourPixels(target + x + 12, _mm_srli_si128(sixteenBytes(source + 32), 4));
    }
    widenRowPlain(source, target + x, width - x);
}

bool shuffleAvailable() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

// Sixteen pixels from 48 bytes, moved into place by one byte permute that fills the fourth byte
// of each pixel from the opaque alpha. Processors with these permutes (Ice Lake, Zen 4 and later)
// run 512-bit code at full clock.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i sixteenPixels(__m512i bytes) {
    alignas(64) static constexpr std::uint8_t kSpread[64] = {
        0,  1,  2,  0,  3,  4,  5,  0,  6,  7,  8,  0,  9,  10, 11, 0,  12, 13, 14, 0,  15, 16,
        17, 0,  18, 19, 20, 0,  21, 22, 23, 0,  24, 25, 26, 0,  27, 28, 29, 0,  30, 31, 32, 0,
        33, 34, 35, 0,  36, 37, 38, 0,  39, 40, 41, 0,  42, 43, 44, 0,  45, 46, 47, 0};
    constexpr __mmask64 kColourBytes = 0x7777777777777777ull;
    return _mm512_mask_permutexvar_epi8(_mm512_set1_epi32(static_cast<int>(kOpaque)), kColourBytes,
                                        _mm512_load_si512(kSpread), bytes);
}

// Sixteen pixels a step; the row's last pixels are read and written through masks, so nothing
// passes its end.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void
widenRowPermuted(const std::uint8_t* source, QRgb* target, int width) {
    int x = 0;
    for (; x + 16 <= width; x += 16, source += 48)
        _mm512_storeu_si512(target + x,
                            sixteenPixels(_mm512_maskz_loadu_epi8((1ull << 48) - 1, source)));
    const int rest = width - x;
    if (rest > 0)
        _mm512_mask_storeu_epi32(
            target + x, static_cast<__mmask16>((1u << rest) - 1),
            sixteenPixels(_mm512_maskz_loadu_epi8((1ull << (rest * 3)) - 1, source)));
}

bool permuteAvailable() {
    static const bool available = __builtin_cpu_supports("avx512f") &&
                                  __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vbmi");
    return available;
}
#endif

void widenRow(const std::uint8_t* source, QRgb* target, int width) {
#if defined(__x86_64__) || defined(__i386__)
    if (permuteAvailable()) {
        widenRowPermuted(source, target, width);
        return;
    }
    if (shuffleAvailable()) {
        widenRowShuffled(source, target, width);
        return;
    }
#endif
    widenRowPlain(source, target, width);
}

void copyRowsBottomUp(const QImage& picture, KpxHandle image, std::size_t rowBytes) {
    std::uint8_t* bits = KPXGetBits(image);
    const int scan = KPXGetScanBytes(image);
    const int height = picture.height();
    for (int y = 0; y < height; ++y)
        std::memcpy(bits + static_cast<std::size_t>(height - 1 - y) * scan,
                    picture.constScanLine(y), rowBytes);
}

bool setColourTable(KpxHandle image, const QList<QRgb>& table) {
    std::vector<PALETTEENTRY> entries;
    entries.reserve(static_cast<std::size_t>(table.size()));
    for (const QRgb colour : table)
        entries.push_back(PALETTEENTRY{static_cast<BYTE>(qRed(colour)),
                                       static_cast<BYTE>(qGreen(colour)),
                                       static_cast<BYTE>(qBlue(colour)), 0});
    return entries.empty() ||
           KPXSetNewPalette(image, entries.data(), static_cast<int>(entries.size())) != 0;
}

KpxHandle indexedImage(const QImage& picture, int depth) {
    const KpxHandle image = KPXCreateImage(picture.width(), picture.height(), depth);
    if (!image)
        return 0;
    if (!setColourTable(image, picture.colorTable())) {
        KPXDeleteImage(image);
        return 0;
    }
    copyRowsBottomUp(picture, image, (static_cast<std::size_t>(picture.width()) * depth + 7) / 8);
    return image;
}

} // namespace

short KPXStretchBlt(QPainter& painter, int left, int top, int right, int bottom, KpxHandle image,
                    int clipLeft, int clipTop, int clipRight, int clipBottom, int mode, DWORD rop) {
    const PainterDC dc(painter);
    return KPXStretchBlt(dc.get(), left, top, right, bottom, image, clipLeft, clipTop, clipRight,
                         clipBottom, mode, rop);
}

short KPXBitBlt(QPainter& painter, int left, int top, int right, int bottom, KpxHandle image,
                int clipLeft, int clipTop, int clipRight, int clipBottom, int mode, DWORD rop) {
    const PainterDC dc(painter);
    return KPXBitBlt(dc.get(), left, top, right, bottom, image, clipLeft, clipTop, clipRight,
                     clipBottom, mode, rop);
}

short KPXStretchBltZoom(QPainter& painter, int left, int top, int right, int bottom,
                        KpxHandle image, int clipLeft, int clipTop, int clipRight, int clipBottom,
                        int mode, DWORD rop, int unused, int zoom) {
    const PainterDC dc(painter);
    return KPXStretchBltZoom(dc.get(), left, top, right, bottom, image, clipLeft, clipTop,
                             clipRight, clipBottom, mode, rop, unused, zoom);
}

short KPXBitBltFrame(QPainter& painter, int x, int y, KpxHandle chain, int n, int clipLeft,
                     int clipTop, int clipRight, int clipBottom, int mode, DWORD rop) {
    const PainterDC dc(painter);
    return KPXBitBltFrame(dc.get(), x, y, chain, n, clipLeft, clipTop, clipRight, clipBottom, mode,
                          rop);
}

KpxImageView::KpxImageView(KpxHandle image) {
    if (!image)
        return;
    record_ = KpxLockImage(image, kKpxRead);
    if (!record_ || !record_->info || !record_->bits)
        return;
    rows_ = kfm::gdi::dibStoredRows(&record_->header(), record_->colors(), record_->bits);
    shared_ = !rows_.isNull() && rows_.constBits() == record_->bits;
}

KpxImageView::~KpxImageView() {
    // The QImage may view the record's memory: let it go before the lock.
    rows_ = QImage();
    if (record_)
        KpxUnlockImage(record_, 0);
}

void KpxImageView::draw(QPainter& painter, const QRectF& target, const QRectF& source) const {
    if (rows_.isNull())
        return;
    // The part turned the right way up first: painting through a turning transform is far slower
    // than copying the rows.
    const QRect part = storedSource(source, rows_.height()).toAlignedRect() & rows_.rect();
    if (part.isEmpty())
        return;
    const QImage piece = rows_.copy(part).mirrored(false, true);
    const QRectF uprightSource(source.x() - part.x(),
                               source.y() - (rows_.height() - part.bottom() - 1), source.width(),
                               source.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, piece, uprightSource);
    painter.restore();
}

QImage KpxImageView::upright() const {
    return rows_.mirrored(false, true);
}

void KpxImageView::uprightRgb32(QImage& target) const {
    if (rows_.isNull()) {
        target = QImage();
        return;
    }
    if (target.size() != rows_.size() || target.format() != QImage::Format_RGB32)
        target = QImage(rows_.size(), QImage::Format_RGB32);
    const int height = rows_.height();
    const int width = rows_.width();
    if (rows_.format() != QImage::Format_BGR888) {
        const QImage converted = rows_.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            std::memcpy(target.scanLine(y), converted.constScanLine(height - 1 - y),
                        static_cast<std::size_t>(width) * 4);
        return;
    }
    // The common case of composed canvases: 24-bit rows, turned and widened in one pass.
    uprightRgb32Into(target.bits(), target.bytesPerLine());
}

bool KpxImageView::uprightRgb32Into(uchar* top, qsizetype stride) const {
    if (rows_.format() != QImage::Format_BGR888)
        return false;
    const int height = rows_.height();
    const int width = rows_.width();
    const uchar* bottomRow = rows_.constBits();
    const qsizetype rowBytes = rows_.bytesPerLine();
    for (int y = 0; y < height; ++y)
        widenRow(bottomRow + (height - 1 - y) * rowBytes, reinterpret_cast<QRgb*>(top + y * stride),
                 width);
    return true;
}

QImage KpxImageToQImage(KpxHandle image, bool withTransparency) {
    QImage picture;
    {
        const KpxImageView view(image);
        if (!view)
            return {};
        picture = view.upright();
    }
    if (!withTransparency)
        return picture;
    const KpxHandle mask = KPXGetImageTransparentImage(image);
    if (!mask)
        return picture;
    picture = std::move(picture).convertToFormat(QImage::Format_ARGB32);
    {
        // The mask's stored rows are read in place, bottom row first.
        const KpxImageView maskView(mask);
        const QImage& maskRows = maskView.storedRows();
        const int width = std::min(picture.width(), maskRows.width());
        const int height = std::min(picture.height(), maskRows.height());
        std::vector<std::uint8_t> opacity(static_cast<std::size_t>(std::max(width, 0)));
        for (int y = 0; y < height; ++y) {
            KpxMaskRowOpacity(maskRows, maskRows.height() - 1 - y, width, opacity.data());
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = (line[x] & 0x00FFFFFFu) | (static_cast<QRgb>(opacity[x]) << 24);
        }
    }
    KPXDeleteImage(mask);
    return picture;
}

void KpxMaskRowOpacity(const QImage& mask, int y, int width, std::uint8_t* opacity) {
    const uchar* row = mask.constScanLine(y);
    switch (mask.format()) {
    case QImage::Format_Mono:
        for (int x = 0; x < width; ++x)
            opacity[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;
        return;
    case QImage::Format_MonoLSB:
        for (int x = 0; x < width; ++x)
            opacity[x] = (row[x >> 3] >> (x & 7)) & 1 ? 0 : 255;
        return;
    case QImage::Format_Indexed8:
        for (int x = 0; x < width; ++x)
            opacity[x] = static_cast<std::uint8_t>(255 - row[x]);
        return;
    default:
        std::fill_n(opacity, width, std::uint8_t{255});
        return;
    }
}

KpxHandle KPXCreateImageFromQImage(const QImage& picture) {
    if (picture.isNull())
        return 0;
    switch (picture.format()) {
    case QImage::Format_Indexed8:
        return indexedImage(picture, 8);
    case QImage::Format_Mono:
        return indexedImage(picture, 1);
    case QImage::Format_MonoLSB:
        return indexedImage(picture.convertToFormat(QImage::Format_Mono), 1);
    default:
        break;
    }
    const QImage colours = picture.convertToFormat(QImage::Format_BGR888);
    const KpxHandle image = KPXCreateImage(colours.width(), colours.height(), 24);
    if (image)
        copyRowsBottomUp(colours, image, static_cast<std::size_t>(colours.width()) * 3);
    return image;
}
