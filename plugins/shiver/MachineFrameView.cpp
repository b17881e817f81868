/*
 * Turns a plug-in's 8-bit frame into an indexed QImage and shows it in a child widget at the top
 * left of a main window. HostMainWindow chooses the window. ShowFrameOnWindow finds the window's
 * existing view by object name or creates one, then hands it the picture. setPicture sizes the
 * view to the picture and raises it above its siblings.
 */
#include "MachineFrameView.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <cstring>

namespace kfm::shiver {

namespace {

// This object name is how ShowFrameOnWindow finds the view again instead of stacking a new one on
// each render.
constexpr const char* kViewName = "shiverMachineFrame";

class FrameView : public QWidget {
public:
    explicit FrameView(QWidget* parent) : QWidget(parent) {
        setObjectName(QString::fromLatin1(kViewName));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void setPicture(QImage picture) {
        picture_ = std::move(picture);
        // The view is sized exactly to the image, so the opaque paint covers the whole widget.
        setGeometry(0, 0, picture_.width(), picture_.height());
        raise();
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, picture_);
    }

private:
    QImage picture_;
};

// The frame's rows as an indexed image; a null image for anything but 8 bits per pixel.
QImage pictureOf(const PluginFrame& frame) {
    const BITMAP& image = frame.image;
    if (!image.bmBits || image.bmBitsPixel != 8 || image.bmWidth < 1 || image.bmHeight < 1)
        return {};
    // This is the stride used when rows are padded to 4 bytes: a width of 5 gives (40 + 31) / 32 *
    // 4 = 8.
    const qsizetype packed = (qsizetype{image.bmWidth} * 8 + 31) / 32 * 4;
    // A bmWidthBytes smaller than the width cannot hold a row, so the packed stride is used
    // instead.
    const qsizetype stride = image.bmWidthBytes >= image.bmWidth ? image.bmWidthBytes : packed;
    QImage picture(image.bmWidth, image.bmHeight, QImage::Format_Indexed8);
    if (picture.isNull())
        return {};
    QList<QRgb> colours(256);
    // The palette is read as 256 entries. With no palette, entry i is grey (i, i, i).
    for (int i = 0; i < 256; ++i)
        colours[i] = frame.palette ? qRgb(frame.palette[i].peRed, frame.palette[i].peGreen,
                                          frame.palette[i].peBlue)
                                   : qRgb(i, i, i);
    picture.setColorTable(colours);
    const auto* rows = static_cast<const std::uint8_t*>(image.bmBits);
    // Only bmWidth bytes are copied per row, so the QImage's own row padding is left as it is.
    for (int y = 0; y < image.bmHeight; ++y)
        std::memcpy(picture.scanLine(y), rows + stride * y,
                    static_cast<std::size_t>(image.bmWidth));
    return picture;
}

} // namespace

QMainWindow* HostMainWindow() {
    // topLevelWidgets needs a widget application; a plain QCoreApplication gives null.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    QMainWindow* first = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<QMainWindow*>(widget);
        if (!window)
            continue;
        // A visible window wins over any hidden one listed before it.
        if (window->isVisible())
            return window;
        if (!first)
            first = window;
    }
    return first;
}

bool ShowFrameOnWindow(QMainWindow& window, const PluginFrame& frame) {
    QImage picture = pictureOf(frame);
    if (picture.isNull())
        return false;
    auto* view = dynamic_cast<FrameView*>(
        window.findChild<QWidget*>(QString::fromLatin1(kViewName), Qt::FindDirectChildrenOnly));
    if (!view)
        view = new FrameView(&window); // owned by the window
    view->setPicture(std::move(picture));
    return true;
}

} // namespace kfm::shiver
