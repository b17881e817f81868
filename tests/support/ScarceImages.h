#pragma once
// A test's hold on the image library's spare images, to bring the library to its limit without
// thousands of frames, and GIFs of many tiny frames to fill it.

#include "Bitra5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Holds plain images until the library can make exactly the number asked for; gives them back
// when it goes.
class ScarceImages {
public:
    explicit ScarceImages(int left) { leave(left); }
    ~ScarceImages() {
        for (const KpxHandle image : held_)
            KPXDeleteImage(image);
    }
    ScarceImages(const ScarceImages&) = delete;
    ScarceImages& operator=(const ScarceImages&) = delete;

    void leave(int left) {
        while (KPXGetFreeImageCount() > left) {
            const KpxHandle image = KPXCreateImage(1, 1, 8);
            ASSERT_NE(image, 0);
            held_.push_back(image);
        }
        while (KPXGetFreeImageCount() < left && !held_.empty()) {
            KPXDeleteImage(held_.back());
            held_.pop_back();
        }
        ASSERT_EQ(KPXGetFreeImageCount(), left);
    }

private:
    std::vector<KpxHandle> held_;
};

// A GIF of a 4 x 4 screen and `frames` images of 1 x 1 each, frame i at x = i % 4; the images
// listed in `lost` lie wholly outside the screen's coordinates the library takes, so the load
// leaves them out.
inline std::string gifOfFrames(int frames, const std::vector<int>& lost = {}) {
    std::string f = "GIF89a";
    const auto put16 = [&f](int v) {
        f.push_back(static_cast<char>(v & 0xFF));
        f.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    put16(4);
    put16(4);
    f += std::string("\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 9);
    f.reserve(f.size() + static_cast<std::size_t>(frames) * 15 + 1);
    for (int i = 0; i < frames; ++i) {
        const bool isLost = std::find(lost.begin(), lost.end(), i) != lost.end();
        f.push_back(',');
        put16(isLost ? 40000 : i % 4);
        put16(0);
        put16(1);
        put16(1);
        f.push_back(0);
        f += std::string("\x02\x02\x4C\x01\x00", 5);
    }
    f.push_back(';');
    return f;
}
