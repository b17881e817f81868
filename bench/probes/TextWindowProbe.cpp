// A bare QMainWindow that shows text: a menu bar with one menu and a status line. Beside the
// bare window it shows what any window with text pays before its first paint (the system's font
// configuration and the first glyphs), which the editor pays as well.

#include "FirstPaint.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"));
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(800, 600);
    FirstPaintExit probe(&window);
    window.show();
    return QApplication::exec();
}
