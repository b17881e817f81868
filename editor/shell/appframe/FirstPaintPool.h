#pragma once
// Qt's raster engine hands every fill of more than about a hundred spans to the global thread
// pool, in pieces. A window's first paint is mostly the frames of its panes (outlines a pixel
// wide and hundreds of rows tall), so the pool would start a thread for each core to draw a few
// thousand pixels, which takes longer than the rest of the paint. While a FirstPaintPool lives
// and its window has not finished its first paint, the pool runs at most one thread; then the
// pool's own limit comes back, and later fills and conversions start threads as they need them.

#include <QObject>

class QWidget;

namespace kfm::ui {

class FirstPaintPool : public QObject {
public:
    explicit FirstPaintPool(QWidget& window);
    // Gives the limit back if the window never painted.
    ~FirstPaintPool() override;
    FirstPaintPool(const FirstPaintPool&) = delete;
    FirstPaintPool& operator=(const FirstPaintPool&) = delete;

    // True until the window's first paint has ended.
    bool Holding() const { return heldLimit_ != 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void release();

    QWidget& window_;
    // The pool's limit before it was held; 0 once given back.
    int heldLimit_ = 0;
};

} // namespace kfm::ui
