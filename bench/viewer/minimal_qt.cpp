// The yardstick for the viewer's start-up: the least a Qt 6 widget program
// does to put one painted window on the screen, ending right after its
// first paint.
//
// With --screen-sized the window covers the screen's available area, as a
// maximised window does: without a window manager showMaximized() changes
// nothing, while the layer sizes a maximised window to the screen itself,
// so only then do both programs paint windows of the same size.
#include <unistd.h>

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The benchmark passes a pipe's writing end; one byte on it marks the moment.
void SignalFirstPaint() {
    if (const char* fd = std::getenv("FIRSTPAINT_FD")) {
        char byte = 1;
        if (write(std::atoi(fd), &byte, 1) != 1) std::perror("first paint signal");
    }
}

class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (!painted_) {
            painted_ = true;
            // After this paint has reached the screen: tell the benchmark, then end.
            QTimer::singleShot(0, qApp, [] {
                SignalFirstPaint();
                QApplication::quit();
            });
        }
    }

private:
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window w;
    w.setWindowTitle("minimal");
    if (argc > 1 && std::strcmp(argv[1], "--screen-sized") == 0)
        if (QScreen* s = QGuiApplication::primaryScreen()) w.setGeometry(s->availableGeometry());
    w.showMaximized();
    return app.exec();
}
