// Mouse and keys as WM_ messages, mouse capture and the keyboard focus.
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <string>

#include "clamp.h"
#include "kernel/codepage.h"
#include "user/input.h"
#include "user/loop.h"
#include "user/widget.h"
#include "user/window.h"

namespace plat {
namespace {

// Turns Qt mouse, wheel and key events into queued window messages, and holds the capture and
// focus they are routed by. A mouse or wheel event goes through MouseTarget, which prefers the
// capturing window; a key goes to the window in g_focus. Both record key state on the way, which
// GetKeyState reads. Focus changes pass through MoveFocus, whether they come from Qt or from the
// program, and are sent at once instead of queued.
HWND g_capture = 0;
// The program's own idea of the focus. It can differ from Qt's, for example while a menu is open.
HWND g_focus = 0;
// True while MoveFocus itself calls setFocus, so that the Qt focus events this raises are not
// handled as new changes.
bool g_settingQtFocus = false;
// A count and not a flag, because one menu scope may open inside another.
int g_menuTracking = 0;
// Both tables are indexed by virtual-key code. The mouse buttons share g_keyDown, at 1, 2 and 4.
uint8_t g_keyDown[256] = {};
uint8_t g_keyToggle[256] = {};

WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    WPARAM k = 0;
    if (buttons & Qt::LeftButton) k |= MK_LBUTTON;
    if (buttons & Qt::RightButton) k |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) k |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) k |= MK_SHIFT;
    if (mods & Qt::ControlModifier) k |= MK_CONTROL;
    return k;
}

// Overwrites all three entries from Qt's mask, so a Shift released where no key event reached us
// is put right by the next event.
void NoteModifiers(Qt::KeyboardModifiers mods) {
    g_keyDown[VK_SHIFT] = (mods & Qt::ShiftModifier) ? 1 : 0;
    g_keyDown[VK_CONTROL] = (mods & Qt::ControlModifier) ? 1 : 0;
    g_keyDown[VK_MENU] = (mods & Qt::AltModifier) ? 1 : 0;
}

// Where a mouse event goes: the capturing window, in its own client
// coordinates (beyond its client area, or negative, when the mouse is
// outside), else the window under the mouse.
bool MouseTarget(HWND hwnd, const QPointF& global, const QPointF& local, bool insideOnly, HWND* target, QPoint* pt) {
    // A capture handle whose window is gone is passed over, and the event is routed as if nothing
    // were captured.
    if (g_capture && LookupWindow(g_capture)) {
        QWidget* v = ClientWidget(g_capture);
        if (!v) return false;
        *target = g_capture;
        *pt = v->mapFromGlobal(global.toPoint());
        // The event's own position is already in this window's coordinates, so it replaces the
        // mapped one.
        if (g_capture == hwnd) *pt = local.toPoint();
        return true;
    }
    Window* w = LookupWindow(hwnd);
    if (!w) return false;
    QPoint p = local.toPoint();
    // Without capture a window hears only of the mouse over its client area.
    if (insideOnly && (p.x() < 0 || p.y() < 0 || p.x() >= w->clientW || p.y() >= w->clientH)) return false;
    *target = hwnd;
    *pt = p;
    return true;
}

}  // namespace

WPARAM VirtualKeyOf(int qtKey) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<WPARAM>('A' + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<WPARAM>('0' + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return static_cast<WPARAM>(VK_F1 + (qtKey - Qt::Key_F1));
    switch (qtKey) {
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Menu: return VK_APPS;
    // The key of '=' and '+', and of '-', on the main block or the keypad.
    case Qt::Key_Plus:
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Minus: return VK_OEM_MINUS;
    default: return 0;
    }
}

int QtKeyOf(WPARAM vk) {
    if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
    if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
    if (vk >= VK_F1 && vk < VK_F1 + 24) return Qt::Key_F1 + (vk - VK_F1);
    switch (vk) {
    case VK_UP: return Qt::Key_Up;
    case VK_DOWN: return Qt::Key_Down;
    case VK_LEFT: return Qt::Key_Left;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_TAB: return Qt::Key_Tab;
    case VK_BACK: return Qt::Key_Backspace;
    case VK_SPACE: return Qt::Key_Space;
    case VK_SHIFT: return Qt::Key_Shift;
    case VK_CONTROL: return Qt::Key_Control;
    case VK_MENU: return Qt::Key_Alt;
    case VK_APPS: return Qt::Key_Menu;
    case VK_OEM_PLUS: return Qt::Key_Equal;
    case VK_OEM_MINUS: return Qt::Key_Minus;
    default: return 0;
    }
}

void MouseEventToMessage(HWND hwnd, QMouseEvent* e, bool doubleClick) {
    if (!hwnd) return;
    NoteModifiers(e->modifiers());
    UINT msg = 0;
    Qt::MouseButton b = e->button();
    bool press = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
    if (e->type() == QEvent::MouseMove) {
        msg = WM_MOUSEMOVE;
    } else if (press || e->type() == QEvent::MouseButtonRelease) {
        // These are the virtual-key codes of the buttons, used as indexes into g_keyDown. Other
        // buttons give 0 and are ignored.
        int vk = b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : b == Qt::MiddleButton ? 4 : 0;
        if (!vk) return;
        // Recorded before a target is sought, so the button state stays right even when the
        // message is dropped below.
        g_keyDown[vk] = press ? 1 : 0;
        if (b == Qt::LeftButton) msg = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        if (b == Qt::RightButton) msg = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        if (b == Qt::MiddleButton) msg = press ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    } else {
        return;
    }
    HWND target = 0;
    QPoint pt;
    // Qt keeps sending moves and the release to the widget that was pressed, even from outside it.
    // Passing !press drops those unless a window holds the capture.
    if (!MouseTarget(hwnd, e->globalPosition(), e->position(), !press, &target, &pt)) return;
    if (doubleClick && press) {
        // A class without CS_DBLCLKS sees the second click as a plain press.
        Window* w = LookupWindow(target);
        if (w && w->cls && (w->cls->style & CS_DBLCLKS)) {
            if (msg == WM_LBUTTONDOWN) msg = WM_LBUTTONDBLCLK;
            else if (msg == WM_RBUTTONDOWN) msg = WM_RBUTTONDBLCLK;
        }
    }
    // Qt leaves the released button out of buttons(), so WM_LBUTTONUP comes without MK_LBUTTON.
    // The cast to WORD keeps a negative coordinate as its 16-bit pattern: x = -5 travels as
    // 0xFFFB.
    PostInput(target, msg, MouseKeys(e->buttons(), e->modifiers()),
              MAKELPARAM(static_cast<WORD>(Clamp16(pt.x())), static_cast<WORD>(Clamp16(pt.y()))));
}

void PostWheel(HWND target, QWheelEvent* e, const QPoint& pt) {
    // The shift keys held with the wheel are asked of GetKeyState, as with
    // any message.
    NoteModifiers(e->modifiers());
    LPARAM where = MAKELPARAM(static_cast<WORD>(Clamp16(pt.x())), static_cast<WORD>(Clamp16(pt.y())));
    // Qt counts a turn to the left as positive; the message counts to the right.
    const int across = -e->angleDelta().x();
    const int along = e->angleDelta().y();
    // Each axis that moved gets its own message, the vertical one first. An angleDelta of (-120,
    // 0) posts a single WM_MOUSEHWHEEL with 120.
    if (along != 0) PostInput(target, WM_MOUSEWHEEL, static_cast<WPARAM>(Clamp16(along)), where);
    if (across != 0) PostInput(target, WM_MOUSEHWHEEL, static_cast<WPARAM>(Clamp16(across)), where);
}

void WheelEventToMessage(HWND hwnd, QWheelEvent* e) {
    if (!hwnd) return;
    HWND target = 0;
    QPoint pt;
    if (!MouseTarget(hwnd, e->globalPosition(), e->position(), false, &target, &pt)) return;
    PostWheel(target, e, pt);
    // Accepted once posted, so that Qt does not offer the same turn to the parent widget as well.
    e->accept();
}

void PostTextAsChars(HWND hwnd, const QString& text) {
    HWND target = (g_focus && LookupWindow(g_focus)) ? g_focus : hwnd;
    if (!target) return;
    for (char32_t cp : text.toUcs4()) {
        if (cp < 0x20 || cp == 0x7F) continue;  // control characters are keys
        std::string bytes;
        if (!EncodeCharacter(cp, &bytes)) {
            MessageBeep(0);
            continue;
        }
        for (char b : bytes) PostInput(target, WM_CHAR, static_cast<unsigned char>(b), 1);
    }
}

void KeyEventToMessage(HWND hwnd, QKeyEvent* e, bool press) {
    if (!hwnd) return;
    NoteModifiers(e->modifiers());
    WPARAM vk = VirtualKeyOf(e->key());
    // A key no virtual key stands for (a sign, a character of another
    // script, as a keyboard map or a typing tool sends it) brings only its
    // text.
    // The sign keys ('=' '+' and '-') are keys only with Ctrl or Alt, for
    // the shortcuts they carry; typed alone they are their text.
    const bool held = (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0;
    if (!vk || ((vk == VK_OEM_PLUS || vk == VK_OEM_MINUS) && !held)) {
        if (press && !held) PostTextAsChars(hwnd, e->text());
        e->accept();
        return;
    }
    // Auto-repeat comes as more key-downs; only the real release is a key-up.
    if (!press && e->isAutoRepeat()) return;
    if (press && !g_keyDown[vk]) g_keyToggle[vk] ^= 1;
    bool wasDown = g_keyDown[vk] != 0 || e->isAutoRepeat();
    g_keyDown[vk] = press ? 1 : 0;
    NoteModifiers(e->modifiers());
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) g_keyDown[vk] = press ? 1 : 0;
    HWND target = (g_focus && LookupWindow(g_focus)) ? g_focus : hwnd;
    bool alt = (e->modifiers() & Qt::AltModifier) && vk != VK_MENU;
    UINT msg = press ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    DWORD lp = 1u | ((e->nativeScanCode() & 0xFFu) << 16);
    if (alt) lp |= 1u << 29;
    if (press && wasDown) lp |= 1u << 30;
    if (!press) lp |= (1u << 30) | (1u << 31);
    PostInput(target, msg, vk, static_cast<LPARAM>(lp));
    e->accept();
}

void FocusEventToMessage(HWND hwnd, QFocusEvent* e, bool in) {
    if (!hwnd || g_settingQtFocus || g_menuTracking > 0) return;
    // Menus never take the focus from a window.
    if (e->reason() == Qt::PopupFocusReason) return;
    if (in) {
        if (IsWindowEnabled(hwnd)) MoveFocus(hwnd);
        return;
    }
    // When focus goes to another window of ours, its focus-in moves it.
    if (auto* other = dynamic_cast<ClientView*>(QApplication::focusWidget()); other && other->hwnd()) return;
    // Reached when Qt's focus went to something other than a window of ours, so no window of ours
    // keeps it.
    if (g_focus == hwnd) MoveFocus(0);
}

// Clears the state without sending WM_KILLFOCUS, unlike MoveFocus. Qt's mouse grab is released
// too, or it would outlast our capture.
void ForgetInputState(HWND hwnd) {
    if (g_capture == hwnd) {
        if (QWidget* v = ClientWidget(hwnd)) v->releaseMouse();
        g_capture = 0;
    }
    if (g_focus == hwnd) g_focus = 0;
}

MenuTrackingScope::MenuTrackingScope() { ++g_menuTracking; }
MenuTrackingScope::~MenuTrackingScope() { --g_menuTracking; }

// Returns the previous holder, or the present one, unchanged, when newFocus is not a window. With
// A focused, MoveFocus(B) sends WM_KILLFOCUS to A with B as wParam, then WM_SETFOCUS to B with A.
HWND MoveFocus(HWND newFocus) {
    if (newFocus && !LookupWindow(newFocus)) return g_focus;
    HWND old = g_focus;
    if (old == newFocus) return old;
    // Set before any message goes out, so a handler that asks GetFocus sees the new holder.
    g_focus = newFocus;
    if (old && LookupWindow(old)) SendMessage(old, WM_KILLFOCUS, newFocus, 0);
    // The WM_KILLFOCUS handler may have moved the focus on or destroyed newFocus. If it chose C,
    // the nested call has already told C, and newFocus must not get WM_SETFOCUS.
    if (newFocus && g_focus == newFocus && LookupWindow(newFocus)) {
        if (QWidget* v = ClientWidget(newFocus); v && !v->hasFocus()) {
            g_settingQtFocus = true;
            v->setFocus(Qt::OtherFocusReason);
            g_settingQtFocus = false;
        }
        SendMessage(newFocus, WM_SETFOCUS, old, 0);
    }
    return old;
}

// saved_ takes the holder before MoveFocus(0) clears it.
ForeignFocusScope::ForeignFocusScope() : saved_(g_focus) { MoveFocus(0); }

ForeignFocusScope::~ForeignFocusScope() {
    // Gives the focus back only if nobody took it in the meantime and the window still exists.
    if (saved_ && LookupWindow(saved_) && g_focus == 0) MoveFocus(saved_);
}

}  // namespace plat

using namespace plat;

extern "C" {

HWND SetCapture(HWND hwnd) {
    HWND old = g_capture;
    if (!LookupWindow(hwnd)) return old;
    if (old && old != hwnd)
        if (QWidget* v = ClientWidget(old)) v->releaseMouse();
    g_capture = hwnd;
    // Qt can grab the mouse only for a visible widget. For a hidden one g_capture still steers the
    // events that arrive through MouseTarget.
    if (QWidget* v = ClientWidget(hwnd); v && v->isVisible()) v->grabMouse();
    return old;
}

void ReleaseCapture(void) {
    if (!g_capture) return;
    if (QWidget* v = ClientWidget(g_capture)) v->releaseMouse();
    g_capture = 0;
}

HWND GetCapture(void) { return LookupWindow(g_capture) ? g_capture : 0; }

HWND SetFocus(HWND hwnd) { return MoveFocus(hwnd); }

HWND GetFocus(void) { return LookupWindow(g_focus) ? g_focus : 0; }

// The top bit says the key is down, the lowest is its toggle. For a letter the first press reads
// 0x8001, its release 1, the second press 0x8000 and its release 0.
int16_t GetKeyState(int16_t virtKey) {
    if (virtKey < 0 || virtKey > 255) return 0;
    int16_t r = g_keyToggle[virtKey] ? 1 : 0;
    if (g_keyDown[virtKey]) r = static_cast<int16_t>(r | static_cast<int16_t>(0x8000));
    return r;
}

BOOL GetCursorPos(POINT* pt) {
    if (!pt) return FALSE;
    EnsureApplication();
    QPoint p = QCursor::pos();
    pt->x = Clamp16(p.x());
    pt->y = Clamp16(p.y());
    return TRUE;
}

// The shape on the screen follows the class cursor of the window under the
// mouse; this keeps the program's notion of the current cursor.
HCURSOR SetCursor(HCURSOR cursor) {
    static HCURSOR current = 0;
    HCURSOR old = current;
    current = cursor;
    return old;
}

}  // extern "C"
