// Showing, hiding, maximising and restoring windows, their titles, the
// first paint and DestroyWindow.
#include <QString>

#include <vector>

#include "kernel/handles.h"
#include "observer.h"
#include "user/input.h"
#include "user/loop.h"
#include "user/widget.h"
#include "user/window.h"

namespace plat {
namespace {

// The frame goes back to the rectangle it had before the layer maximised it.
void RestoreNormal(Window& w) {
    if (!w.restoreToNormal) return;
    w.restoreToNormal = false;
    if (w.normalW <= 0 || w.normalH <= 0) return;
    w.frame->setGeometry(w.normalX, w.normalY, w.normalW, w.normalH);
}

}  // namespace

void FrameStateChanged(HWND hwnd, bool maximized) {
    Window* w = LookupWindow(hwnd);
    if (!w || !w->frame || !IsTopLevel(*w) || maximized == w->maximized) return;
    w->maximized = maximized;
    if (!maximized) RestoreNormal(*w);
    LayoutWindow(hwnd);
}

}  // namespace plat

using namespace plat;

extern "C" {

BOOL DestroyWindow(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    if (!w || w->destroying) return FALSE;
    w->destroying = true;
    // Owned windows go first, then this window, then its children.
    for (HWND h : AllWindows())
        if (Window* o = LookupWindow(h); o && o->owner == hwnd) DestroyWindow(h);
    if (w->frame && w->visible) w->frame->hide();
    HWND focus = GetFocus();
    bool hadFocus = focus && (focus == hwnd || IsChild(hwnd, focus));
    HWND heir = IsTopLevel(*w) ? w->owner : 0;
    ForgetInputState(hwnd);
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> kids = w->children;
    for (HWND k : kids) DestroyWindow(k);
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);

    if (Window* p = LookupWindow(w->parent)) std::erase(p->children, hwnd);
    UnlistWindow(hwnd);
    if (w->cls) --w->cls->windows;
    PurgeQueue(hwnd);
    HandleFree(hwnd);
    if (w->frame) {
        w->frame->Detach();
        DeleteWidgetSoon(w->frame);
    }
    delete w;
    // A window that goes with the focus hands it to its owner, as closing a
    // dialog gives the keyboard back to the window that opened it.
    if (hadFocus && GetFocus() == 0 && IsWindowEnabled(heir)) MoveFocus(heir);
    return TRUE;
}

BOOL ShowWindow(HWND hwnd, int16_t cmdShow) {
    Window* w = LookupWindow(hwnd);
    if (!w || !w->frame) return FALSE;
    BOOL was = w->visible ? TRUE : FALSE;
    if (cmdShow == SW_HIDE) {
        if (!w->visible) return was;
        SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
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
        if (!w->maximized) {
            // The rectangle of GetWindowRect: the frame's title bar and
            // borders are not known before the window is first shown, so
            // a rectangle counted with them would move the window by their
            // size each time it is restored or placed again.
            w->normalX = w->frame->geometry().x();
            w->normalY = w->frame->geometry().y();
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
        w->maximized = false;
        w->frame->showNormal();
        RestoreNormal(*w);
    } else {
        w->frame->show();
    }
    LayoutWindow(hwnd);
    if (!(w = LookupWindow(hwnd))) return was;
    if (!was) InvalidateRect(hwnd, nullptr, TRUE);
    bool activate = cmdShow != SW_SHOWNA && cmdShow != SW_SHOWNOACTIVATE && cmdShow != SW_SHOWMINNOACTIVE &&
                    cmdShow != SW_SHOWMINIMIZED && cmdShow != SW_MINIMIZE;
    if (top && activate && LookupWindow(hwnd)) {
        w->frame->raise();
        w->frame->activateWindow();
        HWND f = GetFocus();
        if (!(f && (f == hwnd || IsChild(hwnd, f)))) MoveFocus(hwnd);
    }
    return was;
}

void UpdateWindow(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    if (!w || !w->hasUpdate || !IsShownDeep(hwnd)) return;
    SendMessage(hwnd, WM_PAINT, 0, 0);
    if ((w = LookupWindow(hwnd)) && w->hasUpdate) ValidateRect(hwnd, nullptr);
}

void SetWindowText(HWND hwnd, LPCSTR text) {
    Record("SetWindowText", hwnd, text ? text : "", "", 0);
    Window* w = LookupWindow(hwnd);
    if (!w) return;
    w->title = text ? text : "";
    if (w->frame && IsTopLevel(*w)) w->frame->setWindowTitle(QString::fromLocal8Bit(w->title.c_str()));
    SendMessage(hwnd, WM_SETTEXT, 0, 0);
}

}  // extern "C"
