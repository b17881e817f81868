// The box blur of the image processing layer, which works only where a picture differs from its
// background value, against OpenCV's blur of the whole picture: the bytes must be the same for
// every kernel shape and anchor, backgrounds of any value, patches at the edges and corners,
// blank pictures and pictures of one row or column. Given the columns of each row that differ
// from the background (or more), the blur onto a target of the background gives the same bytes.

#include "ipl/IplFilters.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using kfm::ipl::Image;
using kfm::ipl::Kernel;
using kfm::ipl::Status;

Image describe(cv::Mat& mat) {
    Image image;
    image.channels = 1;
    image.bitsPerChannel = 8;
    image.width = mat.cols;
    image.height = mat.rows;
    image.rowBytes = mat.step;
    image.data = mat.data;
    image.bottomUp = false;
    return image;
}

// A picture of one background value with random patches; patch 0 sits in the top left
// corner and the last one at the bottom right, so that the edges are reached.
cv::Mat patchedPicture(cv::Size size, std::uint8_t background, int patches, cv::RNG& rng) {
    cv::Mat picture(size, CV_8UC1, cv::Scalar(background));
    for (int i = 0; i < patches; ++i) {
        const int w = rng.uniform(1, std::max(2, size.width / 4));
        const int h = rng.uniform(1, std::max(2, size.height / 4));
        int x = rng.uniform(0, size.width);
        int y = rng.uniform(0, size.height);
        if (i == 0)
            x = y = 0;
        if (i == patches - 1) {
            x = size.width - 1;
            y = size.height - 1;
        }
        cv::Mat part =
            picture(cv::Rect(x, y, std::min(w, size.width - x), std::min(h, size.height - y)));
        rng.fill(part, cv::RNG::UNIFORM, 0, 256);
    }
    return picture;
}

struct BlurCase {
    cv::Size picture;
    Kernel kernel;
    std::uint8_t background;
    int patches;
};

const BlurCase kCases[] = {
    {{300, 130}, {7, 7, 3, 3}, 255, 6}, {{300, 130}, {3, 3, 1, 1}, 255, 1},
    {{300, 130}, {4, 6, 0, 5}, 0, 4},   {{300, 130}, {9, 2, 8, 0}, 37, 3},
    {{77, 70}, {1, 1, 0, 0}, 255, 3},   {{77, 70}, {5, 5, 2, 2}, 255, 0},
    {{77, 70}, {12, 12, 6, 6}, 200, 2}, {{1, 90}, {3, 3, 1, 1}, 255, 2},
    {{90, 1}, {3, 3, 1, 1}, 255, 2},    {{33, 200}, {6, 3, 3, 1}, 255, 5},
};

TEST(IplBlur, PicturesOfOneBackgroundBlurAsOneWholeBlur) {
    cv::RNG rng(12345);
    for (const BlurCase& c : kCases) {
        cv::Mat picture = patchedPicture(c.picture, c.background, c.patches, rng);
        cv::Mat expected;
        cv::blur(picture, expected, {c.kernel.cols, c.kernel.rows},
                 {c.kernel.anchorX, c.kernel.anchorY}, cv::BORDER_REPLICATE);
        cv::Mat blurred(picture.size(), CV_8UC1, cv::Scalar(1));
        ASSERT_EQ(kfm::ipl::blur(describe(picture), describe(blurred), c.kernel), Status::Ok);
        EXPECT_EQ(cv::countNonZero(blurred != expected), 0)
            << c.picture << " kernel " << c.kernel.cols << "x" << c.kernel.rows << " background "
            << int(c.background) << " patches " << c.patches;
    }
}

TEST(IplBlur, EveryKernelShapeMatchesOneWholeBlur) {
    // Each cell count has its own fixed-point division; anchors anywhere in the kernel, and
    // kernels past 256 cells, whose sums OpenCV takes in 32 bits.
    cv::RNG rng(777);
    for (int rows = 1; rows <= 17; ++rows)
        for (int cols = 1; cols <= 17; ++cols) {
            if (rows * cols == 2)
                continue; // OpenCV's own mean of two cells is wrong; blur() halves the sum.
            const Kernel kernel{cols, rows, rng.uniform(0, cols), rng.uniform(0, rows)};
            const auto background = static_cast<std::uint8_t>(rng.uniform(0, 2) ? 255 : 90);
            cv::Mat picture = patchedPicture({61, 47}, background, 4, rng);
            cv::Mat expected;
            cv::blur(picture, expected, {cols, rows}, {kernel.anchorX, kernel.anchorY},
                     cv::BORDER_REPLICATE);
            cv::Mat blurred(picture.size(), CV_8UC1, cv::Scalar(1));
            ASSERT_EQ(kfm::ipl::blur(describe(picture), describe(blurred), kernel), Status::Ok);
            EXPECT_EQ(cv::countNonZero(blurred != expected), 0)
                << "kernel " << cols << "x" << rows << " anchor " << kernel.anchorX << ","
                << kernel.anchorY << " background " << int(background);
        }
}

// The columns of each row of a picture (from its top) that differ from the background, each
// widened by up to `slack` columns on either side.
std::vector<kfm::ipl::Columns> differingColumns(const cv::Mat& picture, std::uint8_t background,
                                                int slack, cv::RNG& rng) {
    std::vector<kfm::ipl::Columns> rows(static_cast<std::size_t>(picture.rows));
    for (int y = 0; y < picture.rows; ++y) {
        int first = picture.cols;
        int last = 0;
        for (int x = 0; x < picture.cols; ++x)
            if (picture.at<std::uint8_t>(y, x) != background) {
                first = std::min(first, x);
                last = x + 1;
            }
        if (first < last)
            rows[static_cast<std::size_t>(y)] = {first - rng.uniform(0, slack + 1),
                                                 last + rng.uniform(0, slack + 1)};
    }
    return rows;
}

TEST(IplBlur, OntoTheBackgroundGivenColumnsBlurAsOneWholeBlur) {
    // The columns exactly, widened (past the edges too), and pictures stored bottom-up, whose
    // columns still count from the top of the picture.
    cv::RNG rng(4242);
    for (const BlurCase& c : kCases)
        for (const int slack : {0, 40})
            for (const bool bottomUp : {false, true}) {
                cv::Mat picture = patchedPicture(c.picture, c.background, c.patches, rng);
                const std::vector<kfm::ipl::Columns> rows =
                    differingColumns(picture, c.background, slack, rng);
                cv::Mat expected;
                cv::blur(picture, expected, {c.kernel.cols, c.kernel.rows},
                         {c.kernel.anchorX, c.kernel.anchorY}, cv::BORDER_REPLICATE);
                cv::Mat stored;
                cv::Mat blurred(picture.size(), CV_8UC1, cv::Scalar(c.background));
                if (bottomUp)
                    cv::flip(picture, stored, 0);
                else
                    stored = picture;
                Image from = describe(stored);
                Image to = describe(blurred);
                from.bottomUp = to.bottomUp = bottomUp;
                ASSERT_EQ(
                    kfm::ipl::blurOntoBackground(from, to, c.kernel, c.background, rows.data()),
                    Status::Ok);
                if (bottomUp)
                    cv::flip(blurred, blurred, 0);
                EXPECT_EQ(cv::countNonZero(blurred != expected), 0)
                    << c.picture << " kernel " << c.kernel.cols << "x" << c.kernel.rows
                    << " background " << int(c.background) << " patches " << c.patches << " slack "
                    << slack << (bottomUp ? " bottom-up" : "");
            }
}

// Blocks of the kernel's size stacked down one column of blocks, block s holding cells that add
// up to s, for every sum the kernel's cells can make: 255s as far as they go, then the rest.
cv::Mat everySumPicture(const Kernel& kernel) {
    const int cells = kernel.cols * kernel.rows;
    const int sums = 255 * cells + 1;
    cv::Mat picture(sums * kernel.rows, kernel.cols, CV_8UC1, cv::Scalar(0));
    for (int sum = 0; sum < sums; ++sum)
        for (int cell = 0; cell < cells; ++cell)
            picture.at<std::uint8_t>(sum * kernel.rows + cell / kernel.cols, cell % kernel.cols) =
                static_cast<std::uint8_t>(std::clamp(sum - 255 * cell, 0, 255));
    return picture;
}

TEST(IplBlur, EverySumOfABoxDividesAsOpenCVDivides) {
    // The mean of each cell count is a fixed-point division of its own: every sum is tried,
    // over the boxes that the block at each kernel's anchor covers exactly.
    for (const Kernel kernel : {Kernel{3, 1, 1, 0}, Kernel{1, 5, 0, 2}, Kernel{7, 7, 3, 3},
                                Kernel{5, 9, 0, 8}, Kernel{16, 2, 8, 1}, Kernel{11, 13, 10, 0}}) {
        cv::Mat picture = everySumPicture(kernel);
        cv::Mat expected;
        cv::blur(picture, expected, {kernel.cols, kernel.rows}, {kernel.anchorX, kernel.anchorY},
                 cv::BORDER_REPLICATE);
        cv::Mat blurred(picture.size(), CV_8UC1, cv::Scalar(1));
        ASSERT_EQ(kfm::ipl::blur(describe(picture), describe(blurred), kernel), Status::Ok);
        EXPECT_EQ(cv::countNonZero(blurred != expected), 0)
            << "kernel " << kernel.cols << "x" << kernel.rows;
    }
}

} // namespace
