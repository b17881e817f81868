#pragma once
// The Photo CD resolution dialog in a window: the default size or one of the pack's resolutions
// with a depth, and the memory the picture will take. The choice itself is worked out by the
// platform's ResolutionDialog; this window shows it and hands it the user's clicks.

#include "framework/ResourceDialog.h"
#include "photocd/ResolutionDialog.h"

class QLabel;

namespace kpx::dialogs {

class PhotoCdResolutionDialog final : public kfm::ui::ResourceDialog {
    Q_OBJECT
public:
    // choice stays the caller's; on OK the caller accepts it into its block.
    PhotoCdResolutionDialog(QWidget* owner, kfm::photocd::ResolutionDialog& choice);

private:
    void buildControls();
    void enableChoosing(bool choosing);
    void showMemory();

    kfm::photocd::ResolutionDialog& choice_;
    QLabel* memory_ = nullptr;
};

// Shows the dialog over the active window when the library asks for a resolution. Loads on
// other threads (previews) are answered with Cancel, which keeps the default size, and so is a
// request made while no widget application runs.
class PhotoCdResolutionHost final : public kfm::photocd::ResolutionDialogHost {
public:
    // Installs itself for its lifetime.
    PhotoCdResolutionHost();
    ~PhotoCdResolutionHost() override;
    PhotoCdResolutionHost(const PhotoCdResolutionHost&) = delete;
    PhotoCdResolutionHost& operator=(const PhotoCdResolutionHost&) = delete;

    int run(HWND owner, kfm::photocd::ResolutionDialog& dialog) override;
};

} // namespace kpx::dialogs
