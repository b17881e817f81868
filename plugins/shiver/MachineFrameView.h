#pragma once
// Where a machine shows its picture: a child widget at (0, 0) of the host's main window that
// paints an 8-bit frame. Each machine render replaces the picture of the one view the window
// has; the view stays until the window goes.

#include "PluginInterface.h"

class QMainWindow;

namespace kfm::shiver {

// The host's main window: the application's first visible top-level QMainWindow, else its
// first one; null without a QApplication or without such a window.
QMainWindow* HostMainWindow();

// Shows the 8-bit frame (rows top first, palette entries or grey without a palette) at (0, 0)
// of the window, at its own size. False when the frame is not a usable 8-bit picture.
bool ShowFrameOnWindow(QMainWindow& window, const PluginFrame& frame);

} // namespace kfm::shiver
