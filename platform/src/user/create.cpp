// CreateWindow: the record, the widgets that show it, the first geometry
// and WM_CREATE.
#include <QRect>

#include "clamp.h"
#include "kernel/handles.h"
#include "user/loop.h"
#include "user/resource.h"
#include "user/widget.h"
#include "user/window.h"

namespace plat {
namespace {

// CW_USEDEFAULT: top-level windows cascade from the screen's corner down and
// to the right, a step for each, and start over after the last slot; their
// default size is three quarters of the available screen.
constexpr int kCascadeSlots = 8;
constexpr int kCascadeStep = 24;
constexpr int kDefaultSizeQuarters = 3;
int g_defaultSlot = 0;

// An owned window is a dialog to the window manager, which keeps it above
// its owner (KeepAboveOwner names the owner once Qt has made its window). A captioned frame without a thick frame
// cannot be resized and has only the buttons its style asks for.
Qt::WindowFlags TopLevelFlags(DWORD style, bool owned) {
    Qt::WindowFlags flags = owned ? Qt::Dialog : Qt::Window;
    if ((style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION) return flags | Qt::FramelessWindowHint;
    if ((style & WS_CAPTION) == WS_CAPTION && !(style & WS_THICKFRAME)) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
        if (style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
    }
    return flags;
}

// A window record under a fresh handle, with what the arguments say of it;
// nullptr when no handle is left.
Window* NewWindowRecord(WindowClass* cls, LPCSTR windowName, DWORD style, HWND hwndParent, HMENU hMenu,
                        HINSTANCE hInstance) {
    auto* w = new Window;
    HWND hwnd = HandleAlloc(ObjectKind::Window, w);
    if (!hwnd) {
        delete w;
        return nullptr;
    }
    w->hwnd = hwnd;
    w->cls = cls;
    w->proc = cls->proc;
    w->style = style;
    w->title = windowName ? windowName : "";
    w->instance = hInstance;
    w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    if (style & WS_CHILD) {
        w->parent = hwndParent;
        w->id = hMenu;
    } else if (LookupWindow(hwndParent)) {
        w->owner = TopLevelOf(hwndParent);
    }
    w->enabled = (style & WS_DISABLED) == 0;
    return w;
}

// The frame rectangle asked for, with the defaults of CW_USEDEFAULT.
QRect InitialGeometry(bool child, int16_t x, int16_t y, int16_t width, int16_t height) {
    int32_t gx = x, gy = y, gw = width, gh = height;
    if (!child) {
        QRect avail = AvailableScreen();
        if (x == CW_USEDEFAULT) {
            int slot = g_defaultSlot++ % kCascadeSlots;
            gx = avail.x() + kCascadeStep * (slot + 1);
            gy = avail.y() + kCascadeStep * (slot + 1);
        }
        if (width == CW_USEDEFAULT) {
            gw = avail.width() * kDefaultSizeQuarters / 4;
            gh = avail.height() * kDefaultSizeQuarters / 4;
        }
    } else {
        if (x == CW_USEDEFAULT) gx = gy = 0;
        if (width == CW_USEDEFAULT) gw = gh = 0;
    }
    HoldToScreen(&gw, &gh);
    return QRect(gx, gy, gw, gh);
}

// The widgets that show the window: a frame inside its parent's client, or a
// top-level frame that Qt keeps with its owner's.
void MakeFrame(Window& w, Window* parent, const QRect& geometry) {
    const bool child = (w.style & WS_CHILD) != 0;
    QWidget* parentWidget = nullptr;
    Qt::WindowFlags flags;
    if (child) {
        parentWidget = parent->frame->view();
        flags = Qt::Widget;
    } else {
        Window* owner = LookupWindow(w.owner);
        parentWidget = owner ? owner->frame : nullptr;
        flags = TopLevelFlags(w.style, owner != nullptr);
    }
    w.frame = new FrameWidget(w.hwnd, parentWidget, flags);
    if (!child && SurfaceRoom(w) > 0 && DirectDrawingWorks()) w.frame->view()->MakeDirect();
    if (w.style & WS_VSCROLL) {
        w.vbar.present = true;
        w.frame->AddBar(SB_VERT);
    }
    if (w.style & WS_HSCROLL) {
        w.hbar.present = true;
        w.frame->AddBar(SB_HORZ);
    }
    SetFrameGeometry(w, geometry);
    w.placedX = geometry.x();
    w.placedY = geometry.y();
    if (!child) {
        w.frame->setWindowTitle(QString::fromLatin1(w.title.c_str()));
        if (w.cls->icon) w.frame->setWindowIcon(IconOf(w.cls->icon));
    }
    w.frame->setEnabled(w.enabled);
    if (w.cls->cursor) w.frame->view()->setCursor(CursorOf(w.cls->cursor));
}

// WM_CREATE; a window whose procedure refuses it, or destroys it, is gone.
bool SendCreate(HWND hwnd, CREATESTRUCT& cs) {
    LPARAM token = PlatformPointerToLParam(&cs);
    LRESULT created = SendMessage(hwnd, WM_CREATE, 0, token);
    PlatformReleaseLParam(token);
    if (created == -1 || !LookupWindow(hwnd)) {
        DestroyWindow(hwnd);
        return false;
    }
    if (Window* again = LookupWindow(hwnd)) again->created = true;
    return true;
}

}  // namespace

}  // namespace plat

using namespace plat;

extern "C" {

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int16_t x, int16_t y, int16_t width, int16_t height,
                  HWND hwndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID param) {
    WindowClass* cls = FindClass(className);
    if (!cls) return 0;
    const bool child = (style & WS_CHILD) != 0;
    Window* parent = LookupWindow(hwndParent);
    if (child && !parent) return 0;
    EnsureApplication();

    Window* w = NewWindowRecord(cls, windowName, style, hwndParent, hMenu, hInstance);
    if (!w) return 0;
    const HWND hwnd = w->hwnd;
    const QRect g = InitialGeometry(child, x, y, width, height);
    MakeFrame(*w, parent, g);
    // A default position is where the frame goes, title bar and all.
    if (!child && x == CW_USEDEFAULT) w->frame->move(g.topLeft());
    ListWindow(hwnd);
    if (child) {
        parent->children.push_back(hwnd);
        LeaveDirect(*parent);
    }
    ++cls->windows;
    LayoutWindow(hwnd);

    CREATESTRUCT cs{param,          hInstance,      hMenu, hwndParent, Clamp16(g.height()), Clamp16(g.width()),
                    Clamp16(g.y()), Clamp16(g.x()), style, windowName, className,           0};
    if (!SendCreate(hwnd, cs)) return 0;
    if (style & WS_VISIBLE) ShowWindow(hwnd, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
    return hwnd;
}

}  // extern "C"
