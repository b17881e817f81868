#pragma once
// Benchmark animations written with giflib: full frames of one global 256-colour table, each with
// a graphic control block of its delay, optionally looping loopsForever.

#include <gif_lib.h>

#include <functional>
#include <string>
#include <vector>

namespace kfm::bench {

struct GiflibAnimation {
    int width = 0;
    int height = 0;
    int frames = 0;
    int delay = 0; // hundredths of a second
    bool loop = false;
    std::function<GifColorType(int index)> colour;
    // Called frame by frame, row by row, left to right.
    std::function<GifPixelType(int frame, int x, int y)> pixel;
};

// Writes the animation; false when the file cannot be made.
inline bool writeGiflibAnimation(const std::string& path, const GiflibAnimation& animation) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif)
        return false;
    std::vector<GifColorType> colours(256);
    for (int i = 0; i < 256; ++i)
        colours[static_cast<std::size_t>(i)] = animation.colour(i);
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    EGifPutScreenDesc(gif, animation.width, animation.height, 8, 0, map);
    if (animation.loop) {
        const unsigned char loopsForever[] = {1, 0, 0};
        EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
        EGifPutExtensionBlock(gif, 3, loopsForever);
        EGifPutExtensionTrailer(gif);
    }
    std::vector<GifPixelType> row(static_cast<std::size_t>(animation.width));
    const unsigned char control[] = {0x04, static_cast<unsigned char>(animation.delay & 0xFF),
                                     static_cast<unsigned char>(animation.delay >> 8), 0};
    for (int f = 0; f < animation.frames; ++f) {
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
        EGifPutImageDesc(gif, 0, 0, animation.width, animation.height, false, nullptr);
        for (int y = 0; y < animation.height; ++y) {
            for (int x = 0; x < animation.width; ++x)
                row[static_cast<std::size_t>(x)] = animation.pixel(f, x, y);
            EGifPutLine(gif, row.data(), animation.width);
        }
    }
    GifFreeMapObject(map);
    return EGifCloseFile(gif, &error) == GIF_OK;
}

} // namespace kfm::bench
