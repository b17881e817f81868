#pragma once
// A test's hold on the image library's spare images, to bring the library to its limit without
// thousands of frames.

#include "Bitra5.h"

#include <gtest/gtest.h>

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
