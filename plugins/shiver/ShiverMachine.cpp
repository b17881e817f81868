/*
 * Create allocates the machine and a black grid with each side clamped, while keeping the
 * unclamped size it was asked for. Render packs the grid into a grey 8-bit bitmap and runs it
 * through the plug-in's interface table. It then shows the first result frame on the host window
 * and hands the result to the plug-in's clean-up. Render returns the frame count.
 */
#include "ShiverMachine.h"

#include "MachineFrameView.h"
#include "ShiverPlugin.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace kfm::shiver {

std::unique_ptr<CShiverMachine> CShiverMachine::Create(int width, int height) {
    // Allocation failure returns null instead of throwing.
    std::unique_ptr<CShiverMachine> machine(new (std::nothrow) CShiverMachine);
    if (!machine)
        return nullptr;
    machine->requestedWidth_ = width;
    machine->requestedHeight_ = height;
    auto picture =
        kfm::noise::CGrid::create(std::clamp(width, 1, kMaxSide), std::clamp(height, 1, kMaxSide));
    if (!picture)
        return nullptr;
    picture->fill(0);
    machine->picture_ = std::move(*picture);
    return machine;
}

int CShiverMachine::Render() {
    const int width = picture_.width();
    const int height = picture_.height();
    // Rows are padded to 4 bytes, the same layout pictureOf expects: a width of 5 gives 8.
    const int rowBytes = (width + 3) / 4 * 4;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rowBytes) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(rowBytes) * y + x] =
                static_cast<std::uint8_t>(std::clamp(picture_.get(x, y), 0, 255));
    PALETTEENTRY grey[256];
    for (int i = 0; i < 256; ++i)
        grey[i] = PALETTEENTRY{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};

    PluginFrame frame{};
    // The pixels and the grey palette live only for the duration of this call.
    frame.image = BITMAP{0, width, height, rowBytes, 1, 8, pixels.data()};
    frame.palette = grey;
    frame.transparentIndex = -1;
    frame.delay = 100;
    PluginRunInput input{width, height, 0, 1, &frame, nullptr};

    PluginInterface table{};
    // Without an interface table the plug-in is not run and the result is 0.
    if (!KFMGetPluginInterface(&table))
        return 0;
    PluginResult* result = table.pfnRunPlugin(&input, nullptr);
    // A null result counts as zero frames.
    const int count = result ? result->count : 0;
    if (count > 0 && result->frames)
        if (QMainWindow* window = HostMainWindow())
            ShowFrameOnWindow(*window, result->frames[0]);
    // Clean-up is called in every case, including when the result is null.
    table.pfnCleanUp(result);
    return count;
}

} // namespace kfm::shiver
