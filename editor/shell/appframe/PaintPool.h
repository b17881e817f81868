#pragma once
// Qt's raster engine hands every fill of more than about a hundred spans to the global thread
// pool, in pieces, and waits for them. The editor's window is mostly the frames of its panes,
// scroll bars and group boxes (outlines a pixel wide and hundreds of rows tall), so each paint
// pass would wake a thread for each core (and start them, at the first paint) to draw a few
// thousand pixels, which takes longer than the rest of the paint. The window therefore paints
// with the pool held to one thread. Outside its paints the pool has its own limit, and Qt's image
// conversions and scaling start threads as they need them.

#include <QObject>

class QWidget;

namespace kfm::ui {

// Holds the pool to one thread for its life (a paint pass), then gives the earlier limit back,
// unless someone set another meanwhile. Does nothing where the pool has one thread anyway, so
// holds made within a hold leave it to the outer one.
class PaintPassPool {
public:
    PaintPassPool();
    ~PaintPassPool();
    PaintPassPool(const PaintPassPool&) = delete;
    PaintPassPool& operator=(const PaintPassPool&) = delete;

    bool Holding() const { return heldLimit_ != 0; }
    // Gives the limit back now.
    void Release();

private:
    // The pool's limit before it was held; 0 once given back.
    int heldLimit_ = 0;
};

// Holds the pool from its making (before the window shows) to the end of the window's first
// paint, which the window system asks for (an expose), not an update of the window's own.
class FirstPaintPool : public QObject {
public:
    explicit FirstPaintPool(QWidget& window);
    // Gives the limit back if the window never painted.
    ~FirstPaintPool() override = default;
    FirstPaintPool(const FirstPaintPool&) = delete;
    FirstPaintPool& operator=(const FirstPaintPool&) = delete;

    // True until the window's first paint has ended.
    bool Holding() const { return hold_.Holding(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    PaintPassPool hold_;
};

} // namespace kfm::ui
