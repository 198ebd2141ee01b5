// The Qt widgets that show a window: a frame holding the client view (which
// paints the window's surface as it stands) and the window's scroll bars.
#pragma once

#include <QBackingStore>
#include <QScrollBar>
#include <QWidget>

#include "win/types.h"

namespace plat {

struct Window;

class ClientView : public QWidget {
public:
    ClientView(HWND hwnd, QWidget* parent);
    HWND hwnd() const { return hwnd_; }
    // The window is gone: events that still arrive are dropped.
    void Detach() { hwnd_ = 0; }

    // The view of a big top-level window draws straight into the buffer that
    // Qt shows the window from (see user_widget.cpp).
    void MakeDirect() { direct_ = true; }
    bool Direct() const { return direct_; }
    // The view's pixels in that buffer at width x height, rows `stride`
    // pixels apart; `fresh` tells that the buffer is new, so what the window
    // drew is not in it. nullptr with `unusable` false: no buffer yet; with
    // it true: the buffer cannot hold the window's pixels as they are.
    uint32_t* DirectPixels(int32_t width, int32_t height, int32_t* stride, bool* fresh, bool* unusable);
    // Drawing into the buffer is over until the next DirectPixels.
    void EndDirectPaint();
    // The buffer is the one DirectPixels last handed out, as it was then.
    bool BufferUnchanged() const;
    // Qt's buffer for the window reads the top byte of a pixel as alpha.
    bool BufferHasAlpha() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    bool event(QEvent* e) override;

private:
    HWND hwnd_;
    bool direct_ = false;
    QBackingStore* painting_ = nullptr;  // the buffer between our beginPaint and endPaint
    // The buffer as DirectPixels last handed it out.
    const uchar* bufferBits_ = nullptr;
    QSize bufferSize_;
    qsizetype bufferStride_ = 0;
};

class FrameWidget : public QWidget {
public:
    FrameWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags);
    HWND hwnd() const { return hwnd_; }
    ClientView* view() const { return view_; }
    QScrollBar* bar(int16_t which) const { return which == 1 ? vbar_ : hbar_; }
    void AddBar(int16_t which);
    void Detach();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    HWND hwnd_;
    ClientView* view_;
    QScrollBar* vbar_ = nullptr;
    QScrollBar* hbar_ = nullptr;
};

// The screen less the desktop's panels.
QRect AvailableScreen();
// Whether the desktop says where a window is (X does; Wayland tells a program
// nothing of a window's place, nor lets it choose one).
bool DesktopTellsPlaces();
// Lets a top-level widget of one fixed size be maximised after all when Qt's
// own title bar asks for it (Wayland).
void LetMaximise(QWidget* top);
// Holds a window's size to the screen with room for a frame around it.
void HoldToScreen(int32_t* width, int32_t* height);
// Moves and sizes a window's frame (a fixed frame keeps that size).
void SetFrameGeometry(Window& w, const QRect& g);

// Whether big windows can draw straight into the buffers that show them.
bool DirectDrawingWorks();

// Input events of the client view, turned into queued messages.
void MouseEventToMessage(HWND hwnd, QMouseEvent* e, bool doubleClick);
void WheelEventToMessage(HWND hwnd, QWheelEvent* e);
void KeyEventToMessage(HWND hwnd, QKeyEvent* e, bool press);
// Text a key or an input method delivers, as WM_CHAR messages to the window
// with the focus (else hwnd): the bytes of each character in the code page
// in use, a double-byte one as its lead byte and then its trail byte. A
// character the code page has not is refused with a beep.
void PostTextAsChars(HWND hwnd, const QString& text);
// The window takes an input method's text (edit controls do).
void AcceptInputMethod(HWND hwnd);
void FocusEventToMessage(HWND hwnd, QFocusEvent* e, bool in);
// Scroll bar activity of a window.
void ScrollBarAction(HWND hwnd, int16_t which, int action);
void ScrollBarReleased(HWND hwnd, int16_t which);
bool ScrollBarEvent(HWND hwnd, int16_t which, QEvent* e);

}  // namespace plat
