#include "ipl/IplFilters.h"

#include "ipl/MatView.h"

#include <opencv2/imgproc.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kfm::ipl {

namespace {

using detail::guarded;
using detail::MatView;
using detail::Use;

bool sameSizedPair(const Image& src, const Image& dst) {
    if (!isUsable(src) || !isUsable(dst) || !sameLayout(src, dst))
        return false;
    const Rect from = workArea(src);
    const Rect to = workArea(dst);
    return from.width == to.width && from.height == to.height;
}

// The bytes of 16 at `at` that differ from value, one bit each from the first.
unsigned differingBits(const std::uint8_t* at, std::uint8_t value) {
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const int same =
        _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(value))));
    return ~static_cast<unsigned>(same) & 0xffffu;
#else
    unsigned bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= at[i] != value ? 1u << i : 0u;
    return bits;
#endif
}

// True when the 64 bytes at `at` all hold the value.
bool sameLine(const std::uint8_t* at, std::uint8_t value) {
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi8(static_cast<char>(value));
    const auto same = [at, v](int i) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i)), v);
    };
    const __m128i all =
        _mm_and_si128(_mm_and_si128(same(0), same(16)), _mm_and_si128(same(32), same(48)));
    return _mm_movemask_epi8(all) == 0xffff;
#else
    return std::all_of(at, at + 64, [value](std::uint8_t b) { return b == value; });
#endif
}

// The columns [first, last) of a row whose bytes differ from a value; first == last when none.
// Stretches of the value are passed over 64 and then 16 bytes at a time from either end.
std::pair<int, int> differingColumns(const std::uint8_t* row, int width, std::uint8_t value) {
    int first = 0;
    while (first + 64 <= width && sameLine(row + first, value))
        first += 64;
    for (; first + 16 <= width; first += 16)
        if (const unsigned bits = differingBits(row + first, value)) {
            first += std::countr_zero(bits);
            break;
        }
    while (first < width && row[first] == value)
        ++first;
    int last = width;
    while (last - 64 >= first && sameLine(row + last - 64, value))
        last -= 64;
    for (; last - 16 >= first; last -= 16)
        if (const unsigned bits = differingBits(row + last - 16, value)) {
            last = last - 16 + (31 - std::countl_zero(bits)) + 1;
            break;
        }
    while (last > first && row[last - 1] == value)
        --last;
    return {first, last};
}

// Rows [top, bottom) of a picture blurred over the columns [left, right); empty when
// left == right.
struct BlurPart {
    int top;
    int bottom;
    int left;
    int right;

    long long area() const { return static_cast<long long>(bottom - top) * (right - left); }
};

// The part that covers two parts of adjacent rows.
BlurPart joined(const BlurPart& upper, const BlurPart& lower) {
    if (upper.left >= upper.right)
        return {upper.top, lower.bottom, lower.left, lower.right};
    if (lower.left >= lower.right)
        return {upper.top, lower.bottom, upper.left, upper.right};
    return {upper.top, lower.bottom, std::min(upper.left, lower.left),
            std::max(upper.right, lower.right)};
}

// OpenCV divides the 16-bit sum s of a box of n cells (3 <= n <= 256) into an 8-bit mean as
// ((s + delta) * scale) >> 23, with these two numbers rounded from 2^23 / n.
struct BoxDivision {
    static constexpr int kShift = 23;

    explicit BoxDivision(int cells) {
        double scaled = static_cast<double>(1 << kShift) / cells;
        scale = static_cast<std::uint64_t>(std::floor(scaled));
        scaled -= static_cast<double>(scale);
        delta = static_cast<std::uint32_t>(cells / 2);
        if (scaled < 0.5)
            ++delta;
        else
            ++scale;
    }

    std::uint8_t mean(std::uint32_t sum) const {
        return static_cast<std::uint8_t>(((sum + delta) * scale) >> kShift);
    }

    std::uint32_t delta;
    std::uint64_t scale;
};

// Kernels this narrow and of this many cells are summed here; the others go to OpenCV.
constexpr int kOwnBoxWidth = 16;
constexpr int kOwnBoxCells = 256;

bool ownBox(const cv::Size& size) {
    return size.width <= kOwnBoxWidth && size.area() >= 3 && size.area() <= kOwnBoxCells;
}

// Adds a source row to the column sums of columns [first, first + n), the picture's edge
// columns standing for those beyond it. The sums wrap in 16 bits, which leaves every whole box's
// sum exact.
void addRow(std::uint16_t* sums, const std::uint8_t* row, int first, int n, int cols) {
    const int inside = std::clamp(-first, 0, n);
    const int beyond = std::clamp(cols - first, inside, n);
    for (int i = 0; i < inside; ++i)
        sums[i] = static_cast<std::uint16_t>(sums[i] + row[0]);
    int i = inside;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= beyond; i += 8) {
        auto* at = reinterpret_cast<__m128i*>(sums + i);
        const __m128i values = _mm_unpacklo_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + first + i)), zero);
        _mm_storeu_si128(at, _mm_add_epi16(_mm_loadu_si128(at), values));
    }
#endif
    for (; i < beyond; ++i)
        sums[i] = static_cast<std::uint16_t>(sums[i] + row[first + i]);
    for (i = beyond; i < n; ++i)
        sums[i] = static_cast<std::uint16_t>(sums[i] + row[cols - 1]);
}

// Moves the column sums of columns [first, first + n) down a row: adds the row that enters the
// boxes and takes away the one that leaves them, edge columns standing for those beyond.
void moveRows(std::uint16_t* sums, const std::uint8_t* entering, const std::uint8_t* leaving,
              int first, int n, int cols) {
    const int inside = std::clamp(-first, 0, n);
    const int beyond = std::clamp(cols - first, inside, n);
    const auto move = [sums](int i, std::uint8_t in, std::uint8_t out) {
        sums[i] = static_cast<std::uint16_t>(sums[i] + in - out);
    };
    for (int i = 0; i < inside; ++i)
        move(i, entering[0], leaving[0]);
    int i = inside;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const auto load8 = [zero](const std::uint8_t* at) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)), zero);
    };
    for (; i + 8 <= beyond; i += 8) {
        auto* at = reinterpret_cast<__m128i*>(sums + i);
        const __m128i moved =
            _mm_sub_epi16(_mm_add_epi16(_mm_loadu_si128(at), load8(entering + first + i)),
                          load8(leaving + first + i));
        _mm_storeu_si128(at, moved);
    }
#endif
    for (; i < beyond; ++i)
        move(i, entering[first + i], leaving[first + i]);
    for (i = beyond; i < n; ++i)
        move(i, entering[cols - 1], leaving[cols - 1]);
}

#if defined(__SSE2__)
// The means of the eight boxes whose column sums start at `columns`, written to `target`, by
// OpenCV's division in 16-bit lanes: with the scale split into its high and low 16 bits, the
// sum (s + delta) * scale >> 23 is ((s + delta) * high + ((s + delta) * low >> 16)) >> 7, as the
// low 16 bits of the second product cannot carry into the bits kept. s + delta stays below 2^16
// for boxes of up to 256 cells, and the sum before the last shift below 2^16, as the mean is at
// most 255.
void meansOf8(const std::uint16_t* columns, int width, const BoxDivision& division,
              std::uint8_t* target) {
    __m128i boxes = _mm_setzero_si128();
    for (int k = 0; k < width; ++k)
        boxes =
            _mm_add_epi16(boxes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + k)));
    const auto lane = [](std::uint64_t value) {
        return _mm_set1_epi16(static_cast<short>(static_cast<std::uint16_t>(value)));
    };
    const __m128i rounded = _mm_add_epi16(boxes, lane(division.delta));
    const __m128i scaled = _mm_add_epi16(_mm_mullo_epi16(rounded, lane(division.scale >> 16)),
                                         _mm_mulhi_epu16(rounded, lane(division.scale)));
    const __m128i means = _mm_srli_epi16(scaled, BoxDivision::kShift - 16);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(target),
                     _mm_packus_epi16(means, _mm_setzero_si128()));
}
#endif

// cv::blur with replicated edges of a part of a one-channel 8-bit picture, for kernels that
// ownBox takes, with the same bytes: running column sums down the part's rows, the kernel's
// columns added across, and OpenCV's division. The column sums are kept in `columns`, which the
// parts of one picture share.
void boxMean(const cv::Mat& in, cv::Mat& out, const cv::Rect& part, const cv::Size& size,
             const cv::Point& anchor, std::vector<std::uint16_t>& columns) {
    const int first = part.x - anchor.x;
    const int n = part.width + size.width - 1;
    const auto clampedRow = [&in](int r) {
        return in.ptr<std::uint8_t>(std::clamp(r, 0, in.rows - 1));
    };
    columns.assign(static_cast<std::size_t>(n), 0);
    for (int k = 0; k < size.height; ++k)
        addRow(columns.data(), clampedRow(part.y - anchor.y + k), first, n, in.cols);
    const BoxDivision division(size.area());
    for (int r = part.y; r < part.y + part.height; ++r) {
        if (r > part.y)
            moveRows(columns.data(), clampedRow(r + size.height - 1 - anchor.y),
                     clampedRow(r - 1 - anchor.y), first, n, in.cols);
        std::uint8_t* target = out.ptr<std::uint8_t>(r) + part.x;
        int x = 0;
#if defined(__SSE2__)
        for (; x + 8 <= part.width; x += 8)
            meansOf8(columns.data() + x, size.width, division, target + x);
#endif
        for (; x < part.width; ++x) {
            std::uint32_t box = 0;
            for (int k = 0; k < size.width; ++k)
                box += columns[static_cast<std::size_t>(x + k)];
            target[x] = division.mean(box);
        }
    }
}

// The columns of each stored row of a picture that hold values other than the background, or
// more; empty when none.
using RowColumns = std::vector<std::pair<int, int>>;

// The box mean of a neighbourhood of one value is that value, so a one-channel picture that
// is mostly one background value (a text's shadow plane) is blurred only where other values
// reach: in strips of rows, over the columns that the strip's neighbourhoods of such values
// span (`differing` gives them for each stored row). Each part is blurred as a region of the
// whole picture, so OpenCV reads its neighbours, and replicates the picture's own edges, as in
// one blur of the whole. The rest is the background, which is written unless the target holds
// it already.
void blurDifferingParts(const cv::Mat& in, cv::Mat& out, const cv::Size& size,
                        const cv::Point& anchor, std::uint8_t background,
                        const RowColumns& differing, bool targetIsBackground) {
    // Each OpenCV call costs about as much as blurring this many more pixels, so neighbouring
    // strips are blurred in one call when the pixels that adds cost less. The own box sums
    // start a part with a few rows of column sums only, so their strips are joined only when
    // that adds no pixels, and are shorter for short kernels: a band of ink that runs aslant
    // is then blurred over fewer columns.
    const bool own = ownBox(size);
    const int stripRows = own ? std::clamp(2 * size.height, 8, 16) : 16;
    const long long callPixels = own ? 0 : 1024;
    std::vector<std::uint16_t> columns;
    const auto blurPart = [&](const BlurPart& part) {
        if (!targetIsBackground)
            for (int r = part.top; r < part.bottom; ++r) {
                std::uint8_t* row = out.ptr<std::uint8_t>(r);
                std::fill(row, row + part.left, background);
                std::fill(row + part.right, row + out.cols, background);
            }
        if (part.left < part.right) {
            const cv::Rect rect(part.left, part.top, part.right - part.left,
                                part.bottom - part.top);
            if (own) {
                boxMean(in, out, rect, size, anchor, columns);
                return;
            }
            cv::Mat target = out(rect);
            cv::blur(in(rect), target, size, anchor, cv::BORDER_REPLICATE);
        }
    };
    std::optional<BlurPart> pending;
    for (int top = 0; top < in.rows; top += stripRows) {
        const int bottom = std::min(top + stripRows, in.rows);
        int first = in.cols;
        int last = 0;
        const int reachFirst = std::max(top - anchor.y, 0);
        const int reachEnd = std::min(bottom + size.height - 1 - anchor.y, in.rows);
        for (int r = reachFirst; r < reachEnd; ++r) {
            const auto [from, to] = differing[static_cast<std::size_t>(r)];
            if (from < to) {
                first = std::min(first, from);
                last = std::max(last, to);
            }
        }
        const int left = first < last ? std::max(first - (size.width - 1 - anchor.x), 0) : 0;
        const int right = first < last ? std::min(last + anchor.x, in.cols) : 0;
        const BlurPart strip{top, bottom, left, right};
        if (!pending) {
            pending = strip;
            continue;
        }
        const BlurPart both = joined(*pending, strip);
        if (both.area() <= pending->area() + strip.area() + callPixels) {
            pending = both;
            continue;
        }
        blurPart(*pending);
        pending = strip;
    }
    if (pending)
        blurPart(*pending);
}

// True when the picture is a region of a larger one: OpenCV reads the larger picture's pixels
// around it, so it is blurred whole.
bool regionOfLarger(const cv::Mat& in) {
    cv::Size whole;
    cv::Point offset;
    in.locateROI(whole, offset);
    return whole != in.size();
}

// blurDifferingParts of a picture whose background is its first pixel, finding the columns of
// other values itself. Other pictures are blurred whole.
void blurVaryingParts(const cv::Mat& in, cv::Mat& out, const cv::Size& size,
                      const cv::Point& anchor) {
    if (in.type() != CV_8UC1 || regionOfLarger(in)) {
        cv::blur(in, out, size, anchor, cv::BORDER_REPLICATE);
        return;
    }
    const std::uint8_t background = in.at<std::uint8_t>(0, 0);
    RowColumns differing(static_cast<std::size_t>(in.rows));
    for (int r = 0; r < in.rows; ++r)
        differing[static_cast<std::size_t>(r)] =
            differingColumns(in.ptr<std::uint8_t>(r), in.cols, background);
    blurDifferingParts(in, out, size, anchor, background, differing, false);
}

// The blur of OpenCV 4.6 with replicated edges, but for the mean of two cells, which it gets
// wrong (0 gives 1, 255 gives 0): there the sum is taken in 16 bits and halved here.
bool blurOfTwoCells(const cv::Mat& in, cv::Mat& out, const cv::Size& size,
                    const cv::Point& anchor) {
    if (size.area() != 2)
        return false;
    cv::Mat sums;
    cv::boxFilter(in, sums, CV_16U, size, anchor, false, cv::BORDER_REPLICATE);
    sums.convertTo(out, CV_8U, 0.5);
    return true;
}

// The anchor in the order of the source's stored rows.
cv::Point storedAnchor(const Image& image, const Kernel& kernel) {
    return {kernel.anchorX, image.bottomUp ? kernel.rows - 1 - kernel.anchorY : kernel.anchorY};
}

// Runs one OpenCV filter from the source's work area into the destination's.
template <class Filter> Status filterInto(const Image& src, const Image& dst, Filter filter) {
    return guarded([&] {
        MatView source(src, Use::Read);
        MatView target(dst, Use::Write);
        const cv::Mat in = detail::independentSource(source, src, dst);
        filter(in, target.mat());
        target.commit();
        return Status::Ok;
    });
}

// The median of every kernel-sized neighbourhood, for kernels that OpenCV's median does not
// take (not square, even-sized or with the anchor off centre). Of an even number of cells the
// upper middle value is taken.
void medianOverKernel(const cv::Mat& in, cv::Mat& out, const Kernel& kernel, cv::Point anchor) {
    cv::Mat padded;
    cv::copyMakeBorder(in, padded, anchor.y, kernel.rows - 1 - anchor.y, anchor.x,
                       kernel.cols - 1 - anchor.x, cv::BORDER_REPLICATE);
    const int channels = in.channels();
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(kernel.cols) * kernel.rows);
    const auto middle = cells.begin() + static_cast<std::ptrdiff_t>(cells.size() / 2);
    for (int r = 0; r < in.rows; ++r) {
        auto* row = out.ptr<std::uint8_t>(r);
        for (int c = 0; c < in.cols; ++c)
            for (int ch = 0; ch < channels; ++ch) {
                auto cell = cells.begin();
                for (int kr = 0; kr < kernel.rows; ++kr) {
                    const auto* p = padded.ptr<std::uint8_t>(r + kr) + c * channels + ch;
                    for (int kc = 0; kc < kernel.cols; ++kc, p += channels)
                        *cell++ = *p;
                }
                std::nth_element(cells.begin(), middle, cells.end());
                row[c * channels + ch] = *middle;
            }
    }
}

// Correlation kernels as the picture is seen, with their divisors.
cv::Mat fixedKernel(FixedFilter filter) {
    switch (filter) {
    case FixedFilter::Prewitt3x3Vertical:
        return (cv::Mat_<float>(3, 3) << -1, 0, 1, -1, 0, 1, -1, 0, 1);
    case FixedFilter::Prewitt3x3Horizontal:
        return (cv::Mat_<float>(3, 3) << 1, 1, 1, 0, 0, 0, -1, -1, -1);
    case FixedFilter::Sobel3x3Vertical:
        return (cv::Mat_<float>(3, 3) << -1, 0, 1, -2, 0, 2, -1, 0, 1);
    case FixedFilter::Sobel3x3Horizontal:
        return (cv::Mat_<float>(3, 3) << 1, 2, 1, 0, 0, 0, -1, -2, -1);
    case FixedFilter::Laplacian3x3:
        return (cv::Mat_<float>(3, 3) << -1, -1, -1, -1, 8, -1, -1, -1, -1);
    case FixedFilter::Laplacian5x5:
        return (cv::Mat_<float>(5, 5) << -1, -3, -4, -3, -1, -3, 0, 6, 0, -3, -4, 6, 20, 6, -4, -3,
                0, 6, 0, -3, -1, -3, -4, -3, -1);
    case FixedFilter::Gaussian3x3:
        return (cv::Mat_<float>(3, 3) << 1, 2, 1, 2, 4, 2, 1, 2, 1) / 16.0;
    case FixedFilter::Gaussian5x5:
        return (cv::Mat_<float>(5, 5) << 2, 7, 12, 7, 2, 7, 31, 52, 31, 7, 12, 52, 127, 52, 12, 7,
                31, 52, 31, 7, 2, 7, 12, 7, 2) /
               571.0;
    case FixedFilter::Hipass3x3:
        return (cv::Mat_<float>(3, 3) << -1, -1, -1, -1, 8, -1, -1, -1, -1);
    case FixedFilter::Hipass5x5: {
        cv::Mat k(5, 5, CV_32F, cv::Scalar(-1));
        k.at<float>(2, 2) = 24;
        return k;
    }
    case FixedFilter::Sharpen3x3:
        return (cv::Mat_<float>(3, 3) << -1, -1, -1, -1, 16, -1, -1, -1, -1) / 8.0;
    }
    return {};
}

Status morphology(const Image& src, const Image& dst, int iterations, int operation) {
    if (!sameSizedPair(src, dst) || iterations < 0)
        return Status::BadArgument;
    return filterInto(src, dst, [&](const cv::Mat& in, cv::Mat& out) {
        if (iterations == 0)
            in.copyTo(out);
        else
            cv::morphologyEx(in, out, operation, cv::Mat(), cv::Point(-1, -1), iterations);
    });
}

Status extremeFilter(const Image& src, const Image& dst, const Kernel& kernel, int operation) {
    if (!sameSizedPair(src, dst) || !isKernel(kernel))
        return Status::BadArgument;
    const cv::Mat shape = cv::getStructuringElement(cv::MORPH_RECT, {kernel.cols, kernel.rows});
    return filterInto(src, dst, [&](const cv::Mat& in, cv::Mat& out) {
        cv::morphologyEx(in, out, operation, shape, storedAnchor(src, kernel), 1,
                         cv::BORDER_REPLICATE);
    });
}

} // namespace

bool isKernel(const Kernel& kernel) {
    return kernel.cols >= 1 && kernel.rows >= 1 && kernel.cols <= kMaxKernel &&
           kernel.rows <= kMaxKernel && kernel.anchorX >= 0 && kernel.anchorY >= 0 &&
           kernel.anchorX < kernel.cols && kernel.anchorY < kernel.rows;
}

Status blur(const Image& src, const Image& dst, const Kernel& kernel) {
    if (!sameSizedPair(src, dst) || !isKernel(kernel))
        return Status::BadArgument;
    return filterInto(src, dst, [&](const cv::Mat& in, cv::Mat& out) {
        const cv::Size size(kernel.cols, kernel.rows);
        const cv::Point anchor = storedAnchor(src, kernel);
        if (!blurOfTwoCells(in, out, size, anchor))
            blurVaryingParts(in, out, size, anchor);
    });
}

Status blurOntoBackground(const Image& src, const Image& dst, const Kernel& kernel, int background,
                          const Columns* rows) {
    if (!sameSizedPair(src, dst) || !isKernel(kernel) || !rows || background < 0 ||
        background > 255)
        return Status::BadArgument;
    if (src.channels != 1 || src.bitsPerChannel != 8)
        return Status::Unsupported;
    return filterInto(src, dst, [&](const cv::Mat& in, cv::Mat& out) {
        const cv::Size size(kernel.cols, kernel.rows);
        const cv::Point anchor = storedAnchor(src, kernel);
        if (blurOfTwoCells(in, out, size, anchor))
            return;
        if (regionOfLarger(in)) {
            cv::blur(in, out, size, anchor, cv::BORDER_REPLICATE);
            return;
        }
        // The columns by stored row, kept inside the picture.
        RowColumns differing(static_cast<std::size_t>(in.rows));
        for (int r = 0; r < in.rows; ++r) {
            const Columns& c = rows[src.bottomUp ? in.rows - 1 - r : r];
            const int first = std::max(c.first, 0);
            const int last = std::min(c.last, in.cols);
            differing[static_cast<std::size_t>(r)] =
                first < last ? std::pair<int, int>{first, last} : std::pair<int, int>{0, 0};
        }
        blurDifferingParts(in, out, size, anchor, static_cast<std::uint8_t>(background), differing,
                           true);
    });
}

Status medianFilter(const Image& src, const Image& dst, const Kernel& kernel) {
    if (!sameSizedPair(src, dst) || !isKernel(kernel))
        return Status::BadArgument;
    const cv::Point anchor = storedAnchor(src, kernel);
    const bool centredSquare = kernel.cols == kernel.rows && kernel.cols % 2 == 1 &&
                               anchor.x == kernel.cols / 2 && anchor.y == kernel.rows / 2;
    return filterInto(src, dst, [&](const cv::Mat& in, cv::Mat& out) {
        if (centredSquare)
            cv::medianBlur(in, out, kernel.cols);
        else
            medianOverKernel(in, out, kernel, anchor);
    });
}

Status minFilter(const Image& src, const Image& dst, const Kernel& kernel) {
    return extremeFilter(src, dst, kernel, cv::MORPH_ERODE);
}

Status maxFilter(const Image& src, const Image& dst, const Kernel& kernel) {
    return extremeFilter(src, dst, kernel, cv::MORPH_DILATE);
}

Status fixedFilter(const Image& src, const Image& dst, FixedFilter filter) {
    if (!sameSizedPair(src, dst))
        return Status::BadArgument;
    cv::Mat kernel = fixedKernel(filter);
    if (kernel.empty())
        return Status::BadArgument;
    if (src.bottomUp)
        cv::flip(kernel, kernel, 0);
    return filterInto(src, dst, [&](const cv::Mat& in, cv::Mat& out) {
        cv::filter2D(in, out, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    });
}

Status erode(const Image& src, const Image& dst, int iterations) {
    return morphology(src, dst, iterations, cv::MORPH_ERODE);
}

Status dilate(const Image& src, const Image& dst, int iterations) {
    return morphology(src, dst, iterations, cv::MORPH_DILATE);
}

} // namespace kfm::ipl
