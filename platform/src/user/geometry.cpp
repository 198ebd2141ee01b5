// Window geometry and position: sizes held to the screen, the frame's
// layout of client and scroll bars, WM_SIZE, rectangles, coordinates and
// the system metrics.
#include <QApplication>
#include <QScreen>
#include <QStyle>

#include <algorithm>

#include "clamp.h"
#include "user/loop.h"
#include "user/widget.h"
#include "user/window.h"

namespace plat {
namespace {

// No window is larger than the screen with room for a frame and a caption
// around it, as Windows holds windows to their largest tracking size. Every
// window keeps pixels for its whole area (Qt its buffer too), so a window
// of 32767 x 32767, which a dialog template can ask for, would otherwise
// take 4 GB. Children are held to the same size.
constexpr int32_t kFrameRoom = 64;

void SyncGeometryFromFrame(Window& w) {
    if (!w.frame) return;
    QRect g = w.frame->geometry();
    w.x = g.x();
    w.y = g.y();
    w.w = g.width();
    w.h = g.height();
}

// The desktop has no record of ours: its rectangle is the screen.
bool DesktopRect(HWND hwnd, RECT* rect) {
    if (hwnd == 0 || hwnd != DesktopWindowHandle()) return false;
    EnsureApplication();
    QScreen* s = QGuiApplication::primaryScreen();
    QRect g = s ? s->geometry() : QRect(0, 0, 1024, 768);
    *rect = MakeRect(0, 0, g.width(), g.height());
    return true;
}

// A captioned top-level frame without a thick frame keeps the size the
// program gives it: the window manager offers no resizing.
bool FixedFrame(const Window& w) {
    return IsTopLevel(w) && (w.style & WS_CAPTION) == WS_CAPTION && !(w.style & WS_THICKFRAME);
}

int32_t ScrollBarExtent() {
    EnsureApplication();
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

}  // namespace

void HoldToScreen(int32_t* width, int32_t* height) {
    QScreen* s = QGuiApplication::primaryScreen();
    const QSize screen = s ? s->geometry().size() : QSize(1024, 768);
    *width = std::clamp<int32_t>(*width, 0, screen.width() + kFrameRoom);
    *height = std::clamp<int32_t>(*height, 0, screen.height() + kFrameRoom);
}

void SetFrameGeometry(Window& w, const QRect& g) {
    if (FixedFrame(w)) w.frame->setFixedSize(g.size());
    w.frame->setGeometry(g);
}

bool DesktopTellsPlaces() { return !QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

QRect AvailableScreen() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

QWidget* ClientWidget(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    return w && w->frame ? w->frame->view() : nullptr;
}

QWidget* FrameWidgetOf(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    return w ? w->frame : nullptr;
}

void LayoutWindow(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    if (!w || !w->frame) return;
    SyncGeometryFromFrame(*w);
    int32_t e = ScrollBarExtent();
    bool vs = w->vbar.shown(), hs = w->hbar.shown();
    int32_t cw = std::max<int32_t>(0, w->w - (vs ? e : 0));
    int32_t ch = std::max<int32_t>(0, w->h - (hs ? e : 0));
    w->frame->view()->setGeometry(0, 0, cw, ch);
    if (QScrollBar* b = w->frame->bar(SB_VERT)) {
        b->setGeometry(cw, 0, e, ch);
        b->setVisible(vs);
    }
    if (QScrollBar* b = w->frame->bar(SB_HORZ)) {
        b->setGeometry(0, ch, cw, e);
        b->setVisible(hs);
    }
    // A shown window hears of its size at least once, even if it never changed.
    bool changed = cw != w->clientW || ch != w->clientH;
    if (changed || (!w->sizeSent && w->created && w->visible)) ClientResized(*w, cw, ch);
}

void ClientResized(Window& w, int32_t cw, int32_t ch) {
    HWND hwnd = w.hwnd;
    int32_t oldW = w.clientW, oldH = w.clientH;
    ResizeSurface(w, cw, ch);
    w.clientW = cw;
    w.clientH = ch;
    UINT cs = w.cls ? w.cls->style : 0;
    if (((cs & CS_HREDRAW) && cw != oldW) || ((cs & CS_VREDRAW) && ch != oldH)) {
        InvalidateRect(hwnd, nullptr, TRUE);
    } else {
        if (cw > oldW) {
            RECT r = MakeRect(oldW, 0, cw, ch);
            InvalidateRect(hwnd, &r, TRUE);
        }
        if (ch > oldH) {
            RECT r = MakeRect(0, oldH, cw, ch);
            InvalidateRect(hwnd, &r, TRUE);
        }
    }
    if (!w.created) return;
    w.sizeSent = true;
    WPARAM kind = w.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    SendMessage(hwnd, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(Clamp16(cw)), static_cast<WORD>(Clamp16(ch))));
}

}  // namespace plat

using namespace plat;

extern "C" {

void GetClientRect(HWND hwnd, RECT* rect) {
    if (!rect || DesktopRect(hwnd, rect)) return;
    Window* w = LookupWindow(hwnd);
    *rect = w ? MakeRect(0, 0, w->clientW, w->clientH) : RECT{0, 0, 0, 0};
}

void GetWindowRect(HWND hwnd, RECT* rect) {
    if (!rect || DesktopRect(hwnd, rect)) return;
    Window* w = LookupWindow(hwnd);
    if (!w || !w->frame) {
        *rect = RECT{0, 0, 0, 0};
        return;
    }
    QPoint tl = w->frame->mapToGlobal(QPoint(0, 0));
    if (IsTopLevel(*w)) tl = w->frame->geometry().topLeft();
    *rect = MakeRect(tl.x(), tl.y(), tl.x() + w->frame->width(), tl.y() + w->frame->height());
}

BOOL SetWindowPos(HWND hwnd, HWND, int16_t x, int16_t y, int16_t cx, int16_t cy, UINT flags) {
    Window* w = LookupWindow(hwnd);
    if (!w || !w->frame) return FALSE;
    QRect g = w->frame->geometry();
    if (!(flags & SWP_NOMOVE)) g.moveTo(x, y);
    if (!(flags & SWP_NOSIZE)) {
        int32_t width = cx, height = cy;
        HoldToScreen(&width, &height);
        g.setSize(QSize(width, height));
    }
    SetFrameGeometry(*w, g);
    w->placedX = g.x();
    w->placedY = g.y();
    LayoutWindow(hwnd);
    if ((flags & SWP_SHOWWINDOW) && LookupWindow(hwnd)) ShowWindow(hwnd, SW_SHOWNA);
    if ((flags & SWP_HIDEWINDOW) && LookupWindow(hwnd)) ShowWindow(hwnd, SW_HIDE);
    if (!(flags & SWP_NOZORDER) && LookupWindow(hwnd)) w->frame->raise();
    return TRUE;
}

void MoveWindow(HWND hwnd, int16_t x, int16_t y, int16_t width, int16_t height, BOOL repaint) {
    SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER | (repaint ? 0 : SWP_NOREDRAW));
}

void ClientToScreen(HWND hwnd, POINT* pt) {
    QWidget* v = ClientWidget(hwnd);
    if (!v || !pt) return;
    QPoint g = v->mapToGlobal(QPoint(pt->x, pt->y));
    pt->x = Clamp16(g.x());
    pt->y = Clamp16(g.y());
}

void ScreenToClient(HWND hwnd, POINT* pt) {
    QWidget* v = ClientWidget(hwnd);
    if (!v || !pt) return;
    QPoint l = v->mapFromGlobal(QPoint(pt->x, pt->y));
    pt->x = Clamp16(l.x());
    pt->y = Clamp16(l.y());
}

int16_t GetSystemMetrics(int16_t index) {
    EnsureApplication();
    QRect s = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
    QRect a = AvailableScreen();
    switch (index) {
    case SM_CXSCREEN: return Clamp16(s.width());
    case SM_CYSCREEN: return Clamp16(s.height());
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return Clamp16(ScrollBarExtent());
    case SM_CYCAPTION: return 20;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 20;
    case SM_CXFULLSCREEN: return Clamp16(a.width());
    case SM_CYFULLSCREEN: return Clamp16(a.height());
    default: return 0;
    }
}

}  // extern "C"
