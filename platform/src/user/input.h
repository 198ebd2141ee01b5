// Input state of USER shared by its files: key codes, capture and focus.
#pragma once

#include "win/types.h"

class QAction;
class QMenu;
class QPoint;
class QWheelEvent;

namespace plat {

// Qt key numbers and virtual-key codes, both ways (0 for keys with none).
WPARAM VirtualKeyOf(int qtKey);
int QtKeyOf(WPARAM vk);
// Queues the wheel's turn for target, at pt of its client area: along and
// across, as WM_MOUSEWHEEL and WM_MOUSEHWHEEL.
void PostWheel(HWND target, QWheelEvent* e, const QPoint& pt);
// A window is going: it no longer holds the capture or the focus, and it is
// told nothing more about them.
void ForgetInputState(HWND hwnd);
// While a menu is open, Qt moves its focus to the menu; the window keeps
// ours, as menus never take the focus.
class MenuTrackingScope {
public:
    MenuTrackingScope();
    ~MenuTrackingScope();
    MenuTrackingScope(const MenuTrackingScope&) = delete;
    MenuTrackingScope& operator=(const MenuTrackingScope&) = delete;
};

// Shows a menu of ours at the screen point and returns the chosen action
// (nullptr for none); tests can see and work it while it is open.
QAction* ExecTrackedMenu(QMenu& menu, int x, int y);

}  // namespace plat
