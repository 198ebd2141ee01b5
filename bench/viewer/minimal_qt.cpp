// The yardstick for the viewer's start-up: the least a Qt 6 widget program
// does to put one painted window on the screen, ending right after its
// first paint.
#include <unistd.h>

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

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
    w.showMaximized();
    return app.exec();
}
