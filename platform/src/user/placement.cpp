// Window placement: the normal rectangle and show state of a top-level
// window, as a program keeps them between runs and gives them back.
#include <QRect>

#include <algorithm>

#include "clamp.h"
#include "user/rect16.h"
#include "user/widget.h"
#include "user/window.h"
#include "win/user.h"

using namespace plat;

namespace {

// The rectangle made no larger than the work area, then moved into it, with
// room for the frame around it where the frame is known (once the window was
// shown), so title bar and borders stay on the screen too.
QRect InsideWorkArea(QRect r, const QWidget& frame) {
    const QRect outer = frame.frameGeometry(), inner = frame.geometry();
    const QRect area = AvailableScreen().adjusted(inner.left() - outer.left(), inner.top() - outer.top(),
                                                  inner.right() - outer.right(), inner.bottom() - outer.bottom());
    r.setWidth(std::clamp(r.width(), 1, std::max(1, area.width())));
    r.setHeight(std::clamp(r.height(), 1, std::max(1, area.height())));
    r.moveLeft(std::clamp(r.left(), area.left(), area.left() + area.width() - r.width()));
    r.moveTop(std::clamp(r.top(), area.top(), area.top() + area.height() - r.height()));
    return r;
}

Window* TopLevelWindow(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    return w && w->frame && IsTopLevel(*w) ? w : nullptr;
}

}  // namespace

extern "C" {

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
    Window* w = TopLevelWindow(hwnd);
    if (!w || !placement) return FALSE;
    *placement = WINDOWPLACEMENT{};
    placement->length = sizeof(WINDOWPLACEMENT);
    const bool minimised = w->frame->isMinimized();
    placement->showCmd = w->maximized ? SW_SHOWMAXIMIZED : minimised ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    QRect normal = w->frame->geometry();
    // Maximised by the layer, the window holds what it takes back; by the
    // window manager (or minimised), Qt keeps it.
    if (w->maximized && w->restoreToNormal && w->normalW > 0 && w->normalH > 0)
        normal = QRect(w->normalX, w->normalY, w->normalW, w->normalH);
    else if ((w->maximized || minimised) && w->frame->normalGeometry().isValid())
        normal = w->frame->normalGeometry();
    // The place kept is the one the program gave where the desktop tells
    // none: a remembered place then outlives a run there unchanged.
    if (!DesktopTellsPlaces()) normal.moveTo(w->placedX, w->placedY);
    placement->rcNormalPosition = MakeRect(normal.left(), normal.top(), normal.left() + normal.width(),
                                           normal.top() + normal.height());
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
    Window* w = TopLevelWindow(hwnd);
    if (!w || !placement) return FALSE;
    const RECT& r = placement->rcNormalPosition;
    const QRect normal = InsideWorkArea(QRect(r.left, r.top, int32_t{r.right} - r.left, int32_t{r.bottom} - r.top), *w->frame);
    // A maximised window takes its normal rectangle back when restored.
    if (w->maximized) ShowWindow(hwnd, SW_RESTORE);
    SetWindowPos(hwnd, 0, Clamp16(normal.left()), Clamp16(normal.top()), Clamp16(normal.width()),
                 Clamp16(normal.height()), SWP_NOZORDER);
    ShowWindow(hwnd, static_cast<int16_t>(placement->showCmd));
    return TRUE;
}

}  // extern "C"
