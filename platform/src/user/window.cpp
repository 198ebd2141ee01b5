// Windows: creation, destruction, showing, geometry, owners and window words.
#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kernel/handles.h"
#include "user/input.h"
#include "user/loop.h"
#include "user/widget.h"
#include "user/window.h"
#include "user/resource.h"
#include "clamp.h"
#include "recorder.h"

namespace plat {
namespace {

// Handles enter here in CreateWindow before WM_CREATE is sent and leave in DestroyWindow.
// GetWindow takes its order of top-level windows from this list, and BringOwnedForward walks it
// backwards to find the newest dialog.
std::vector<HWND> g_order;  // live windows, creation order
// CW_USEDEFAULT: top-level windows cascade from the screen's corner down and
// to the right, a step for each, and start over after the last slot; their
// default size is three quarters of the available screen.
constexpr int kCascadeSlots = 8;
// With slots counted from 0, the first default window stands 24 pixels in from the corner of the
// available screen, the eighth 192, and the ninth is back at 24.
constexpr int kCascadeStep = 24;
constexpr int kDefaultSizeQuarters = 3;
int g_defaultSlot = 0;

// No window is larger than the screen with room for a frame and a caption
// around it, as Windows holds windows to their largest tracking size. Every
// window keeps pixels for its whole area (Qt its buffer too), so a window
// of 32767 x 32767, which a dialog template can ask for, would otherwise
// take 4 GB. Children are held to the same size.
constexpr int32_t kFrameRoom = 64;
// Negative sizes become 0. On the 1024 x 768 fallback, a request for 32767 x 32767 comes out as
// 1088 x 832.
void HoldToScreen(int32_t* width, int32_t* height) {
    QScreen* s = QGuiApplication::primaryScreen();
    const QSize screen = s ? s->geometry().size() : QSize(1024, 768);
    *width = std::clamp<int32_t>(*width, 0, screen.width() + kFrameRoom);
    *height = std::clamp<int32_t>(*height, 0, screen.height() + kFrameRoom);
}

// The frame widget is the authority on geometry and the record is a copy. For a top-level frame,
// geometry() leaves out the title bar, so the copy describes the area inside the decoration.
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
    // Zero is ruled out before the comparison, so a null handle is not taken for the desktop even
    // if the desktop has no handle yet.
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

// The fixed size must be set first: setGeometry keeps a widget within its minimum and maximum
// size, so the limits of an earlier fixed size would otherwise hold the frame at that size.
void SetFrameGeometry(Window& w, const QRect& g) {
    if (FixedFrame(w)) w.frame->setFixedSize(g.size());
    w.frame->setGeometry(g);
}

// Whether owner owns hwnd, directly or through owners of owners.
bool Owns(HWND owner, HWND hwnd) {
    // The walk climbs from the owned window towards its owners. If A owns B and B owns C, Owns(A,
    // C) looks at B first and then finds A; a window does not own itself through this test.
    for (Window* w = LookupWindow(hwnd); w && w->owner; w = LookupWindow(w->owner))
        if (w->owner == owner) return true;
    return false;
}

// The frame goes back to the rectangle it had before the layer maximised it.
void RestoreNormal(Window& w) {
    // The saved rectangle is good for one restore: the flag is cleared before the frame moves, so
    // a second call does nothing until ShowWindow maximises the window again.
    if (!w.restoreToNormal) return;
    w.restoreToNormal = false;
    if (w.normalW <= 0 || w.normalH <= 0) return;
    // resize() takes the size without the title bar and move() the position with it, which matches
    // how ShowWindow saved them from width(), height(), x() and y().
    w.frame->resize(w.normalW, w.normalH);
    w.frame->move(w.normalX, w.normalY);
}

}  // namespace

void KeepAboveOwner(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    if (!w || !w->frame || !IsTopLevel(*w) || !w->owner) return;
    // windowHandle() is null until Qt has made the native window, and a transient parent can only
    // be named between two native windows. Called too early, this loop ends without doing
    // anything.
    QWindow* own = w->frame->windowHandle();
    // The owner may be a hidden window (the colour dialog's): the nearest
    // owner that shows is the one to stay above.
    for (Window* o = LookupWindow(w->owner); o && own; o = LookupWindow(o->owner)) {
        if (!o->frame || !o->visible || !o->frame->isVisible() || !o->frame->windowHandle()) continue;
        own->setTransientParent(o->frame->windowHandle());
        return;
    }
}

// The argument may be a child that was clicked, so the search starts from its top-level window.
// Owns follows whole chains, so a dialog opened from another dialog is found too.
void BringOwnedForward(HWND hwnd) {
    HWND top = TopLevelOf(hwnd);
    std::vector<HWND> all = AllWindows();
    // The newest such window is the dialog that runs.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        Window* o = LookupWindow(*it);
        if (o && IsTopLevel(*o) && o->visible && o->enabled && o->frame && Owns(top, *it)) {
            SetActiveWindow(*it);
            return;
        }
    }
}

void FrameStateChanged(HWND hwnd, bool maximized) {
    Window* w = LookupWindow(hwnd);
    // ShowWindow sets the maximized flag before it asks Qt for the new state, so a report of that
    // same state ends here and the layout is not run twice. What passes is a change that came from
    // outside ShowWindow.
    if (!w || !w->frame || !IsTopLevel(*w) || maximized == w->maximized) return;
    w->maximized = maximized;
    if (!maximized) RestoreNormal(*w);
    LayoutWindow(hwnd);
}

QRect AvailableScreen() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The pointer is good only until a message is sent: a window procedure may destroy the window, and
// DestroyWindow deletes the record. Code that goes on after SendMessage has to look the handle up
// again.
Window* LookupWindow(HWND hwnd) { return HandleGet<Window>(ObjectKind::Window, hwnd); }

// The list is returned by value, so a caller can destroy windows while it walks the copy. Handles
// in the copy may be gone by the time they are reached and need a fresh LookupWindow.
std::vector<HWND> AllWindows() { return g_order; }

bool IsTopLevel(const Window& w) { return (w.style & WS_CHILD) == 0; }

// The climb ends at the first top-level window, so a hidden owner does not make its dialog count
// as hidden. A child whose chain of parents breaks off counts as not shown.
bool IsShownDeep(HWND hwnd) {
    for (Window* w = LookupWindow(hwnd); w; w = LookupWindow(w->parent)) {
        if (!w->visible) return false;
        if (IsTopLevel(*w)) return true;
    }
    return false;
}

// Only parents are followed, not owners, so a control in a dialog gives the dialog and not the
// window that owns it. An unknown handle gives 0.
HWND TopLevelOf(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    while (w && !IsTopLevel(*w)) {
        Window* p = LookupWindow(w->parent);
        if (!p) break;
        w = p;
    }
    return w ? w->hwnd : 0;
}

QWidget* ClientWidget(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    return w && w->frame ? w->frame->view() : nullptr;
}

QWidget* FrameWidgetOf(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    return w ? w->frame : nullptr;
}

int32_t ScrollBarExtent() {
    EnsureApplication();
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

// With a frame of 400 x 300, a bar extent of 16 and just the vertical bar shown, the client
// becomes 384 x 300 and the bar stands at x = 384. With both bars, the corner where they meet
// belongs to neither. This may send WM_SIZE, so callers must look the window up again afterwards.
void LayoutWindow(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    if (!w || !w->frame) return;
    SyncGeometryFromFrame(*w);
    int32_t e = ScrollBarExtent();
    bool vs = w->vbar.shown(), hs = w->hbar.shown();
    // A frame narrower than its bar would give a negative client size; it is held at 0.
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
    // The first layout in CreateWindow runs before `created` is set, so it sizes the client
    // without a message. ShowWindow sets `visible` and lays out again, and that pass sends the
    // first WM_SIZE even though the size is the same.
    if (changed || (!w->sizeSent && w->created && w->visible)) ClientResized(*w, cw, ch);
}

void ClientResized(Window& w, int32_t cw, int32_t ch) {
    HWND hwnd = w.hwnd;
    // The old size is kept because it decides below which parts are new, and the record is
    // overwritten before that.
    int32_t oldW = w.clientW, oldH = w.clientH;
    ResizeSurface(w, cw, ch);
    w.clientW = cw;
    w.clientH = ch;
    UINT cs = w.cls ? w.cls->style : 0;
    // A class that asks for a redraw on a change of width or height gets its whole client damaged,
    // on shrinking as well as growing. Other classes get just the uncovered strips.
    if (((cs & CS_HREDRAW) && cw != oldW) || ((cs & CS_VREDRAW) && ch != oldH)) {
        InvalidateRect(hwnd, nullptr, TRUE);
    } else {
        // Growing from 100 x 80 to 120 x 90 damages (100, 0)-(120, 90) and then (0, 80)-(120, 90).
        // Both strips cover the new corner, and shrinking damages nothing.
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
    // This stays the last step: the procedure may destroy the window, after which `w` is a
    // dangling reference. The record already holds the new size, so GetClientRect gives it inside
    // the handler.
    SendMessage(hwnd, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(Clamp16(cw)), static_cast<WORD>(Clamp16(ch))));
}

namespace {

// The steps of CreateWindow.

// An owned window is a dialog to the window manager, which keeps it above
// its owner (KeepAboveOwner names the owner once Qt has made its window). A captioned frame without a thick frame
// cannot be resized and has only the buttons its style asks for.
Qt::WindowFlags TopLevelFlags(DWORD style, bool owned) {
    Qt::WindowFlags flags = owned ? Qt::Dialog : Qt::Window;
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so it is compared as a whole. A
    // pop-up with just a border has no caption and gets no decoration from the window manager.
    if ((style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION) return flags | Qt::FramelessWindowHint;
    if ((style & WS_CAPTION) == WS_CAPTION && !(style & WS_THICKFRAME)) {
        // CustomizeWindowHint turns off Qt's default decoration, so the buttons present are those
        // added from the style bits below.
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
    // The record needs its handle before anything else, as the widgets and messages refer to the
    // window by handle. If none is left, the record has no other user yet and can be deleted on
    // the spot.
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
    // For a child, the hMenu argument is its identifier, and the parent is taken as given because
    // CreateWindow has checked it. For other windows hwndParent names an owner: passing a button
    // of a dialog makes the dialog itself the owner.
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
            // The slot advances only for windows that ask for a default position, so windows with
            // explicit coordinates leave no gaps in the cascade.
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
        // The parent must be non-null for a child, which CreateWindow makes sure of. Placing the
        // frame inside the parent's view, not its frame, makes the child's coordinates relative to
        // the parent's client.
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
        // A new bar runs from 0 to 100, so once `present` is set it counts as shown, and the first
        // LayoutWindow already takes its width from the client.
        w.vbar.present = true;
        w.frame->AddBar(SB_VERT);
    }
    if (w.style & WS_HSCROLL) {
        w.hbar.present = true;
        w.frame->AddBar(SB_HORZ);
    }
    SetFrameGeometry(w, geometry);
    if (!child) {
        w.frame->setWindowTitle(QString::fromLatin1(w.title.c_str()));
        if (w.cls->icon) w.frame->setWindowIcon(IconOf(w.cls->icon));
    }
    w.frame->setEnabled(w.enabled);
    if (w.cls->cursor) w.frame->view()->setCursor(CursorOf(w.cls->cursor));
}

// WM_CREATE; a window whose procedure refuses it, or destroys it, is gone.
bool SendCreate(HWND hwnd, CREATESTRUCT& cs) {
    // The token stands for the address of the CREATESTRUCT while the message runs. It is released
    // as soon as the procedure returns, so a program must copy what it wants to keep.
    LPARAM token = PlatformPointerToLParam(&cs);
    LRESULT created = SendMessage(hwnd, WM_CREATE, 0, token);
    PlatformReleaseLParam(token);
    // If the procedure already destroyed the window, this DestroyWindow finds no record and
    // returns FALSE. If it answered -1, the same call undoes the list entries, the class count and
    // the widgets.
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
    // The window is entered in the lists and counted before WM_CREATE, so a handler can already
    // find it and create children in it, and DestroyWindow can undo everything if creation is
    // refused.
    g_order.push_back(hwnd);
    if (child) {
        parent->children.push_back(hwnd);
        LeaveDirect(*parent);
    }
    ++cls->windows;
    // The client size must be known before WM_CREATE, as handlers often place controls by
    // GetClientRect.
    LayoutWindow(hwnd);

    // The structure lists height before width and y before x. It carries the rectangle after
    // defaults and limits were applied, not the raw arguments.
    CREATESTRUCT cs{param,          hInstance,      hMenu, hwndParent, Clamp16(g.height()), Clamp16(g.width()),
                    Clamp16(g.y()), Clamp16(g.x()), style, windowName, className,           0};
    if (!SendCreate(hwnd, cs)) return 0;
    if (style & WS_VISIBLE) ShowWindow(hwnd, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
    return hwnd;
}

// WM_DESTROY reaches a window before its children, and WM_NCDESTROY after they are gone. The
// record stays alive until all these messages have returned.
BOOL DestroyWindow(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    if (!w || w->destroying) return FALSE;
    // Handlers below may call DestroyWindow on the same handle again. The flag turns that call
    // away, which keeps `w` valid to the end of this function.
    w->destroying = true;
    // Owned windows go first, then this window, then its children.
    for (HWND h : AllWindows())
        if (Window* o = LookupWindow(h); o && o->owner == hwnd) DestroyWindow(h);
    if (w->frame && w->visible) w->frame->hide();
    // Whether the focus was inside has to be found now: IsChild climbs through the parent records,
    // and the children are destroyed further down.
    HWND focus = GetFocus();
    bool hadFocus = focus && (focus == hwnd || IsChild(hwnd, focus));
    HWND heir = IsTopLevel(*w) ? w->owner : 0;
    ForgetInputState(hwnd);
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    // Each child erases itself from the parent's list as it goes, so the loop runs over a copy.
    std::vector<HWND> kids = w->children;
    for (HWND k : kids) DestroyWindow(k);
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);

    if (Window* p = LookupWindow(w->parent)) std::erase(p->children, hwnd);
    std::erase(g_order, hwnd);
    if (w->cls) --w->cls->windows;
    PurgeQueue(hwnd);
    // From here LookupWindow no longer finds the window, so the steps that need the handle, such
    // as purging its queue, come before.
    HandleFree(hwnd);
    if (w->frame) {
        // The widget outlives the record for a while, because a destroy can start inside one of
        // its own event handlers. It is cut off from the handle first, so late events do not reach
        // a window that is gone.
        w->frame->Detach();
        DeleteWidgetSoon(w->frame);
    }
    delete w;
    // A window that goes with the focus hands it to its owner, as closing a
    // dialog gives the keyboard back to the window that opened it.
    if (hadFocus && GetFocus() == 0 && IsWindowEnabled(heir)) MoveFocus(heir);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return LookupWindow(hwnd) ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND hwnd) { return IsShownDeep(hwnd) ? TRUE : FALSE; }

// The result tells whether the window was visible before, not whether the call worked.
// WM_SHOWWINDOW is sent only when visibility changes, while the record still holds the old state.
BOOL ShowWindow(HWND hwnd, int16_t cmdShow) {
    Window* w = LookupWindow(hwnd);
    if (!w || !w->frame) return FALSE;
    BOOL was = w->visible ? TRUE : FALSE;
    if (cmdShow == SW_HIDE) {
        if (!w->visible) return was;
        SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
        // The handler of WM_SHOWWINDOW may have destroyed the window, so the record is fetched
        // anew before it is touched.
        if (!(w = LookupWindow(hwnd))) return was;
        w->visible = false;
        w->frame->hide();
        HWND f = GetFocus();
        if (f && (f == hwnd || IsChild(hwnd, f))) MoveFocus(w->owner ? w->owner : w->parent);
        return was;
    }
    if (!w->visible) {
        SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (!(w = LookupWindow(hwnd))) return was;
    }
    bool top = IsTopLevel(*w);
    w->visible = true;
    if (top && (cmdShow == SW_SHOWMAXIMIZED)) {
        // The normal rectangle is saved only on the way from normal to maximised. Saving it on a
        // second SW_SHOWMAXIMIZED would store the full-screen rectangle, and restoring would then
        // change nothing.
        if (!w->maximized) {
            // Where the frame stands (title bar and all) and the client's size.
            w->normalX = w->frame->x();
            w->normalY = w->frame->y();
            w->normalW = w->frame->width();
            w->normalH = w->frame->height();
            w->restoreToNormal = true;
        }
        w->maximized = true;
        // Without a window manager nothing would maximise the window, so the
        // layer sizes it to the screen itself.
        SetFrameGeometry(*w, AvailableScreen());
        w->frame->showMaximized();
    } else if (top && (cmdShow == SW_SHOWMINIMIZED || cmdShow == SW_MINIMIZE || cmdShow == SW_SHOWMINNOACTIVE)) {
        w->frame->showMinimized();
    } else if (top && (cmdShow == SW_SHOWNORMAL || cmdShow == SW_RESTORE) && w->maximized) {
        // The flag changes before showNormal(), so FrameStateChanged sees no difference. The saved
        // rectangle is applied after Qt has left the maximised state.
        w->maximized = false;
        w->frame->showNormal();
        RestoreNormal(*w);
    } else {
        w->frame->show();
    }
    LayoutWindow(hwnd);
    // LayoutWindow may have sent WM_SIZE, whose handler can destroy the window.
    if (!(w = LookupWindow(hwnd))) return was;
    if (!was) InvalidateRect(hwnd, nullptr, TRUE);
    bool activate = cmdShow != SW_SHOWNA && cmdShow != SW_SHOWNOACTIVATE && cmdShow != SW_SHOWMINNOACTIVE &&
                    cmdShow != SW_SHOWMINIMIZED && cmdShow != SW_MINIMIZE;
    if (top && activate && LookupWindow(hwnd)) {
        w->frame->raise();
        w->frame->activateWindow();
        HWND f = GetFocus();
        // A focus already inside the window stays where it is, so showing a dialog again does not
        // take the keyboard from the control being used.
        if (!(f && (f == hwnd || IsChild(hwnd, f)))) MoveFocus(hwnd);
    }
    return was;
}

// WM_PAINT is sent directly instead of waiting for the message loop. A window without damage, or
// one that is hidden itself or through a parent, gets nothing.
void UpdateWindow(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    if (!w || !w->hasUpdate || !IsShownDeep(hwnd)) return;
    SendMessage(hwnd, WM_PAINT, 0, 0);
    // A procedure that handles WM_PAINT without validating leaves the damage standing. It is
    // cleared here, so the same damage does not ask for painting again.
    if ((w = LookupWindow(hwnd)) && w->hasUpdate) ValidateRect(hwnd, nullptr);
}

void SetWindowText(HWND hwnd, LPCSTR text) {
    Record(RecordedCall{"SetWindowText", hwnd, text ? text : "", "", 0});
    Window* w = LookupWindow(hwnd);
    if (!w) return;
    w->title = text ? text : "";
    if (w->frame && IsTopLevel(*w)) w->frame->setWindowTitle(QString::fromLocal8Bit(w->title.c_str()));
    // The new title is stored before the message goes out, so a handler that calls GetWindowText
    // reads it. The message itself carries no text.
    SendMessage(hwnd, WM_SETTEXT, 0, 0);
}

int16_t GetWindowText(HWND hwnd, LPSTR buffer, int16_t size) {
    Window* w = LookupWindow(hwnd);
    if (!w || !buffer || size <= 0) return 0;
    // The size includes the terminating zero. "Hello" into a buffer of 4 gives "Hel" and the
    // terminator, and 3 is returned.
    size_t n = std::min<size_t>(w->title.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, w->title.data(), n);
    buffer[n] = 0;
    return static_cast<int16_t>(n);
}

int16_t GetWindowTextLength(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    // The limit is applied while the length is still a size_t, so a very long title gives 32767
    // instead of a number that wrapped on conversion.
    return w ? Clamp16(static_cast<int32_t>(std::min<size_t>(w->title.size(), 32767))) : 0;
}

HWND GetParent(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    if (!w) return 0;
    // A record has a parent or an owner, not both, so a dialog answers with its owner and a
    // control with its parent. A top-level window without an owner gives 0.
    return w->parent ? w->parent : w->owner;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    Window* w = LookupWindow(hwnd);
    if (!w) return 0;
    if (cmd == GW_OWNER) return w->owner;
    if (cmd == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
    // Siblings are the parent's children or, for windows without a parent, all top-level windows.
    // Both lists are in creation order: of children A, B and C, the next after B is C, and the one
    // before A is 0.
    std::vector<HWND> sibs;
    if (Window* p = LookupWindow(w->parent)) {
        sibs = p->children;
    } else {
        for (HWND h : g_order)
            if (Window* o = LookupWindow(h); o && IsTopLevel(*o)) sibs.push_back(h);
    }
    auto it = std::find(sibs.begin(), sibs.end(), hwnd);
    switch (cmd) {
    case GW_HWNDFIRST: return sibs.empty() ? 0 : sibs.front();
    case GW_HWNDLAST: return sibs.empty() ? 0 : sibs.back();
    case GW_HWNDNEXT: return (it == sibs.end() || it + 1 == sibs.end()) ? 0 : *(it + 1);
    case GW_HWNDPREV: return (it == sibs.end() || it == sibs.begin()) ? 0 : *(it - 1);
    default: return 0;
    }
}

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
    // For a top-level frame, geometry() is already in screen coordinates without the title bar. A
    // child's geometry is relative to its parent, so it needs mapToGlobal.
    if (IsTopLevel(*w)) tl = w->frame->geometry().topLeft();
    *rect = MakeRect(tl.x(), tl.y(), tl.x() + w->frame->width(), tl.y() + w->frame->height());
}

BOOL SetWindowPos(HWND hwnd, HWND, int16_t x, int16_t y, int16_t cx, int16_t cy, UINT flags) {
    Window* w = LookupWindow(hwnd);
    if (!w || !w->frame) return FALSE;
    // Starting from the current rectangle lets SWP_NOMOVE and SWP_NOSIZE each leave their half as
    // it stands.
    QRect g = w->frame->geometry();
    if (!(flags & SWP_NOMOVE)) g.moveTo(x, y);
    if (!(flags & SWP_NOSIZE)) {
        int32_t width = cx, height = cy;
        HoldToScreen(&width, &height);
        g.setSize(QSize(width, height));
    }
    SetFrameGeometry(*w, g);
    LayoutWindow(hwnd);
    // WM_SIZE from the layout may have ended the window, so each later step checks the handle
    // first. SW_SHOWNA shows it without taking activation or focus.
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
    // The view starts at the client's corner, so its mapping is the client's own. The result is
    // held to 16 bits, and a point given with an unknown window is left unchanged.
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

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = LookupWindow(hwnd);
    if (!w) return FALSE;
    // The result is the earlier state, TRUE if the window was disabled, so it does not report
    // success. Asking for the state it already has sends no WM_ENABLE.
    BOOL wasDisabled = w->enabled ? FALSE : TRUE;
    bool now = enable != 0;
    if (now == w->enabled) return wasDisabled;
    w->enabled = now;
    // The style bit follows the flag, so a program that reads GWL_STYLE sees the same state as
    // IsWindowEnabled.
    if (now) w->style &= ~WS_DISABLED;
    else w->style |= WS_DISABLED;
    if (w->frame) w->frame->setEnabled(now);
    if (!now) {
        // Qt disables an owner's windows with it; an owned window of ours keeps
        // its own state, so a dialog stays usable while its owner is disabled.
        for (HWND h : AllWindows()) {
            Window* v = LookupWindow(h);
            if (!v || !v->frame || !IsTopLevel(*v) || !v->enabled) continue;
            for (HWND o = v->owner; o; o = LookupWindow(o) ? LookupWindow(o)->owner : 0)
                if (o == hwnd) {
                    v->frame->setEnabled(true);
                    break;
                }
        }
        // A disabled window cannot keep the keyboard. The focus goes to no window at all; the
        // program or the next activation has to place it.
        HWND f = GetFocus();
        if (f && (f == hwnd || IsChild(hwnd, f))) MoveFocus(0);
    }
    SendMessage(hwnd, WM_ENABLE, now ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    return w && w->enabled ? TRUE : FALSE;
}

BOOL IsChild(HWND parent, HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    // The climb stops at a top-level window, so owned dialogs are not children. A window is not
    // its own child either, which is why callers compare the handle with the focus separately.
    while (w && !IsTopLevel(*w)) {
        if (w->parent == parent) return TRUE;
        w = LookupWindow(w->parent);
    }
    return FALSE;
}

// No active window is stored: it is the top-level window around the focus, and 0 while no window
// of ours has the focus.
HWND GetActiveWindow(void) { return TopLevelOf(GetFocus()); }

HWND SetActiveWindow(HWND hwnd) {
    HWND old = GetActiveWindow();
    Window* w = LookupWindow(TopLevelOf(hwnd));
    if (!w || !w->frame) return old;
    w->frame->raise();
    w->frame->activateWindow();
    HWND f = GetFocus();
    if (!(f && (f == w->hwnd || IsChild(w->hwnd, f)))) MoveFocus(w->hwnd);
    return old;
}

BOOL BringWindowToTop(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    if (!w || !w->frame) return FALSE;
    w->frame->raise();
    return TRUE;
}

WORD GetWindowWord(HWND hwnd, int16_t index) {
    Window* w = LookupWindow(hwnd);
    if (!w) return 0;
    if (index >= 0) {
        size_t i = static_cast<size_t>(index);
        // Both bytes must lie within the extra bytes. With four of them, index 2 is the last valid
        // one, and 3 gives 0.
        if (i + 2 > w->extra.size()) return 0;
        // The low byte comes first: the bytes 34 12 in hexadecimal read as 0x1234. SetWindowWord
        // writes them in the same order, and the long versions use the same layout.
        return static_cast<WORD>(w->extra[i] | (w->extra[i + 1] << 8));
    }
    switch (index) {
    case GWW_HINSTANCE: return w->instance;
    case GWW_HWNDPARENT: return w->parent ? w->parent : w->owner;
    case GWW_ID: return w->id;
    default: return 0;
    }
}

WORD SetWindowWord(HWND hwnd, int16_t index, WORD value) {
    Window* w = LookupWindow(hwnd);
    if (!w) return 0;
    // The old value is read before the bytes are overwritten, since it is the result.
    WORD old = GetWindowWord(hwnd, index);
    if (index >= 0) {
        size_t i = static_cast<size_t>(index);
        if (i + 2 > w->extra.size()) return 0;
        w->extra[i] = static_cast<uint8_t>(value & 0xFF);
        w->extra[i + 1] = static_cast<uint8_t>(value >> 8);
    } else if (index == GWW_ID) {
        w->id = value;
    }
    return old;
}

LONG GetWindowLong(HWND hwnd, int16_t index) {
    Window* w = LookupWindow(hwnd);
    if (!w) return 0;
    if (index == GWL_STYLE) return static_cast<LONG>(w->style);
    if (index >= 0) {
        size_t i = static_cast<size_t>(index);
        if (i + 4 > w->extra.size()) return 0;
        uint32_t v = 0;
        // The loop starts at the highest byte and shifts it up, so the stored bytes 78 56 34 12
        // give 0x12345678. It works in uint32_t to keep the shifts clear of the sign bit.
        for (int k = 3; k >= 0; --k) v = (v << 8) | w->extra[i + static_cast<size_t>(k)];
        return static_cast<LONG>(v);
    }
    return 0;
}

LONG SetWindowLong(HWND hwnd, int16_t index, LONG value) {
    Window* w = LookupWindow(hwnd);
    if (!w) return 0;
    LONG old = GetWindowLong(hwnd, index);
    if (index == GWL_STYLE) {
        w->style = static_cast<DWORD>(value);
    } else if (index >= 0) {
        size_t i = static_cast<size_t>(index);
        if (i + 4 > w->extra.size()) return 0;
        // The value is taken apart as unsigned, lowest byte first, so a negative number is stored
        // bit for bit and GetWindowLong returns it unchanged.
        uint32_t v = static_cast<uint32_t>(value);
        for (int k = 0; k < 4; ++k) w->extra[i + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
    }
    return old;
}

LRESULT CallWindowProc(WNDPROC_T proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

int16_t GetSystemMetrics(int16_t index) {
    EnsureApplication();
    QRect s = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
    // The full-screen metrics use the area less the panels, the screen metrics the whole screen.
    // With a panel of 40 on a height of 1080, SM_CYSCREEN is 1080 and SM_CYFULLSCREEN 1040.
    QRect a = AvailableScreen();
    switch (index) {
    case SM_CXSCREEN: return Clamp16(s.width());
    case SM_CYSCREEN: return Clamp16(s.height());
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return Clamp16(ScrollBarExtent());
    // The caption, border, icon and menu sizes are fixed numbers that do not follow the desktop's
    // theme, unlike the scroll bar extent, which comes from the Qt style.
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
