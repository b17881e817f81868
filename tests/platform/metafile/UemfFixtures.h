#pragma once
// Metafiles that libUEMF writes, for the tests of the EMF player and the WMF conversion: an
// independent writer of the record layouts. An EMF picture of width x height pixels on a
// reference device of one pixel per millimetre (so one logical unit is one pixel); a placeable
// WMF whose box is width x height units at 96 units per inch (one unit is one pixel of the
// converted picture). Records are appended as libUEMF makes them. Also DIBs built from pixels
// given top row first.

#include <uemf.h>
#include <uwmf.h>

#include "TestSupport.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace kfm::test {

class UemfWriter {
public:
    UemfWriter(int width, int height) : path_(dir_.file("fixture.emf")) {
        emf_start(path_.c_str(), 4096, 4096, &track_);
        emf_htable_create(64, 64, &handles_);
        const U_RECTL bounds{0, 0, width - 1, height - 1};
        const U_RECTL frame{0, 0, width * 100 - 1, height * 100 - 1};
        append(U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr, sizel_set(1000, 1000),
                               sizel_set(1000, 1000), 0));
    }
    ~UemfWriter() {
        emf_htable_free(&handles_);
        emf_free(&track_);
    }
    UemfWriter(const UemfWriter&) = delete;
    UemfWriter& operator=(const UemfWriter&) = delete;

    void append(char* record) {
        ASSERT_NE(record, nullptr);
        emf_append(reinterpret_cast<U_ENHMETARECORD*>(record), track_, 1);
    }
    std::uint32_t newHandle() {
        std::uint32_t handle = 0;
        emf_htable_insert(&handle, handles_);
        return handle;
    }
    std::vector<std::uint8_t> finish() {
        append(U_EMREOF_set(0, nullptr, track_));
        emf_finish(track_, handles_);
        return readFileBytes(path_);
    }

private:
    TempDir dir_;
    std::string path_;
    EMFTRACK* track_ = nullptr;
    EMFHANDLES* handles_ = nullptr;
};

class UwmfWriter {
public:
    UwmfWriter(int width, int height) : path_(dir_.file("fixture.wmf")) {
        wmf_start(path_.c_str(), 4096, 4096, &track_);
        wmf_htable_create(64, 64, &handles_);
        U_PAIRF size{float(width) / 96.0f, float(height) / 96.0f}; // inches
        wmf_header_append(reinterpret_cast<U_METARECORD*>(U_WMRHEADER_set(&size, 96)), track_, 1);
        append(U_WMRSETWINDOWORG_set(point16_set(0, 0)));
        append(U_WMRSETWINDOWEXT_set(point16_set(std::int16_t(width), std::int16_t(height))));
    }
    ~UwmfWriter() {
        wmf_htable_free(&handles_);
        wmf_free(&track_);
    }
    UwmfWriter(const UwmfWriter&) = delete;
    UwmfWriter& operator=(const UwmfWriter&) = delete;

    void append(char* record) {
        ASSERT_NE(record, nullptr);
        wmf_append(reinterpret_cast<U_METARECORD*>(record), track_, 1);
    }
    // A record given as its 16-bit words after the size and function.
    void appendWords(std::uint16_t function, const std::vector<std::uint16_t>& words) {
        std::vector<std::uint16_t> record(3 + words.size());
        const auto size = static_cast<std::uint32_t>(record.size());
        std::memcpy(record.data(), &size, 4);
        record[2] = function;
        std::copy(words.begin(), words.end(), record.begin() + 3);
        auto* copy = static_cast<char*>(std::malloc(record.size() * 2));
        std::memcpy(copy, record.data(), record.size() * 2);
        append(copy);
    }
    WMFHANDLES* handles() { return handles_; }
    // Takes the object slot of a create record written word by word (libUEMF counts its handles
    // from 1, the records from 0).
    std::uint16_t newObjectSlot() {
        std::uint32_t handle = 0;
        wmf_htable_insert(&handle, handles_);
        return static_cast<std::uint16_t>(handle - 1);
    }
    std::vector<std::uint8_t> finish() {
        append(U_WMREOF_set());
        wmf_finish(track_);
        return readFileBytes(path_);
    }

private:
    TempDir dir_;
    std::string path_;
    WMFTRACK* track_ = nullptr;
    WMFHANDLES* handles_ = nullptr;
};

// A DIB of pixels given top row first, stored bottom-up: its BITMAPINFO (malloc'ed, as libUEMF
// takes it) and its rows.
class TestDib {
public:
    // 24 bits per pixel.
    static TestDib trueColour(int width, int height, const std::vector<QRgb>& pixels) {
        TestDib dib(width, height, 24, {});
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QRgb p = pixels[std::size_t(y) * width + x];
                std::uint8_t* at = dib.pixel(x, y, 3);
                at[0] = std::uint8_t(qBlue(p)), at[1] = std::uint8_t(qGreen(p));
                at[2] = std::uint8_t(qRed(p));
            }
        return dib;
    }
    // 8 bits per pixel with a colour table.
    static TestDib indexed(int width, int height, const std::vector<std::uint8_t>& indexes,
                           const std::vector<QRgb>& table) {
        TestDib dib(width, height, 8, table);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                *dib.pixel(x, y, 1) = indexes[std::size_t(y) * width + x];
        return dib;
    }
    // 32 bits per pixel: blue, green, red and alpha bytes as given (QRgb's alpha).
    static TestDib withAlpha(int width, int height, const std::vector<QRgb>& pixels) {
        TestDib dib(width, height, 32, {});
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QRgb p = pixels[std::size_t(y) * width + x];
                std::uint8_t* at = dib.pixel(x, y, 4);
                at[0] = std::uint8_t(qBlue(p)), at[1] = std::uint8_t(qGreen(p));
                at[2] = std::uint8_t(qRed(p)), at[3] = std::uint8_t(qAlpha(p));
            }
        return dib;
    }

    // Bits as given, of any depth and compression.
    static TestDib raw(int width, int height, int bitCount, std::uint32_t compression,
                       std::vector<std::uint8_t> bits, const std::vector<QRgb>& table) {
        TestDib dib(width, height, bitCount, table, compression, std::uint32_t(bits.size()));
        dib.bits_ = std::move(bits);
        return dib;
    }

    ~TestDib() { std::free(info_); }
    TestDib(TestDib&& other) noexcept
        : info_(std::exchange(other.info_, nullptr)), bits_(std::move(other.bits_)),
          stride_(other.stride_), height_(other.height_) {}
    TestDib(const TestDib&) = delete;
    TestDib& operator=(const TestDib&) = delete;
    TestDib& operator=(TestDib&&) = delete;

    PU_BITMAPINFO info() const { return info_; }
    std::uint32_t bitsSize() const { return static_cast<std::uint32_t>(bits_.size()); }
    char* bits() { return reinterpret_cast<char*>(bits_.data()); }
    // The rows of the stored picture from the bottom one up, from first on, count of them.
    std::vector<std::uint8_t> storedRows(int first, int count) const {
        return {bits_.begin() + std::ptrdiff_t(stride_) * first,
                bits_.begin() + std::ptrdiff_t(stride_) * (first + count)};
    }

private:
    TestDib(int width, int height, int bitCount, const std::vector<QRgb>& table,
            std::uint32_t compression = U_BI_RGB, std::uint32_t imageSize = 0)
        : stride_(std::size_t((width * bitCount + 31) / 32 * 4)), height_(height) {
        bits_.assign(stride_ * std::size_t(height), 0);
        std::vector<U_RGBQUAD> colours;
        for (const QRgb c : table)
            colours.push_back(U_RGBQUAD{std::uint8_t(qBlue(c)), std::uint8_t(qGreen(c)),
                                        std::uint8_t(qRed(c)), 0});
        const U_BITMAPINFOHEADER header =
            bitmapinfoheader_set(width, height, 1, std::uint16_t(bitCount), compression, imageSize,
                                 0, 0, std::uint32_t(colours.size()), 0);
        info_ = bitmapinfo_set(header, colours.empty() ? nullptr : colours.data());
    }
    std::uint8_t* pixel(int x, int y, int bytes) {
        return bits_.data() + stride_ * std::size_t(height_ - 1 - y) + std::size_t(x) * bytes;
    }

    PU_BITMAPINFO info_ = nullptr;
    std::vector<std::uint8_t> bits_;
    std::size_t stride_ = 0;
    int height_ = 0;
};

// The pixels that differ from what expected gives for them by more than the tolerance in a
// channel; the first is reported.
inline int mismatches(const QImage& image, const std::function<QRgb(int, int)>& expected,
                      int tolerance = 0) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb got = image.pixel(x, y), want = expected(x, y);
            const int d =
                std::max({std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                          std::abs(qBlue(got) - qBlue(want))});
            if (d > tolerance) {
                if (count == 0)
                    ADD_FAILURE() << "first at (" << x << ", " << y << "): " << std::hex << got
                                  << " for " << want;
                ++count;
            }
        }
    return count;
}

inline bool inside(int x, int y, int left, int top, int width, int height) {
    return x >= left && x < left + width && y >= top && y < top + height;
}

} // namespace kfm::test
