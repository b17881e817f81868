#pragma once
// The probes' common part: when the first paint of a window's widgets begins, the probe notes
// the monotonic clock; when that paint has ended (the next turn of the event loop), it prints
// both readings in nanoseconds and ends, so its parent can time process start to paint.

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

class FirstPaintExit : public QObject {
public:
    explicit FirstPaintExit(QWidget* window) : window_(window) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (begun_ == 0 && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_) {
            begun_ = now();
            QTimer::singleShot(0, [this] {
                std::printf("%lld %lld\n", begun_, now());
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    static long long now() {
        timespec clock{};
        clock_gettime(CLOCK_MONOTONIC, &clock);
        return static_cast<long long>(clock.tv_sec) * 1000000000LL + clock.tv_nsec;
    }

    QWidget* window_;
    long long begun_ = 0;
};
