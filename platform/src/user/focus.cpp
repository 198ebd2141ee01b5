// Activation and enabling: which top-level window is in front and holds
// the keyboard, owned windows kept above their owners, disabled windows.
#include <QWindow>

#include <vector>

#include "user/widget.h"
#include "user/window.h"

namespace plat {
namespace {

// Whether owner owns hwnd, directly or through owners of owners.
bool Owns(HWND owner, HWND hwnd) {
    for (Window* w = LookupWindow(hwnd); w && w->owner; w = LookupWindow(w->owner))
        if (w->owner == owner) return true;
    return false;
}

}  // namespace

void KeepAboveOwner(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    if (!w || !w->frame || !IsTopLevel(*w) || !w->owner) return;
    QWindow* own = w->frame->windowHandle();
    // The owner may be a hidden window (the colour dialog's): the nearest
    // owner that shows is the one to stay above.
    for (Window* o = LookupWindow(w->owner); o && own; o = LookupWindow(o->owner)) {
        if (!o->frame || !o->visible || !o->frame->isVisible() || !o->frame->windowHandle()) continue;
        own->setTransientParent(o->frame->windowHandle());
        return;
    }
}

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

}  // namespace plat

using namespace plat;

extern "C" {

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = LookupWindow(hwnd);
    if (!w) return FALSE;
    BOOL wasDisabled = w->enabled ? FALSE : TRUE;
    bool now = enable != 0;
    if (now == w->enabled) return wasDisabled;
    w->enabled = now;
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

}  // extern "C"
