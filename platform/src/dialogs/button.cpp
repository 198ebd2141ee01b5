// Buttons: push, default push, group box, radio and check boxes. Each paints
// itself with GDI and tells its parent of a click through WM_COMMAND.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dialogs/controls.h"
#include "dialogs/internal.h"
#include "kernel/handles.h"
#include "rect.h"
#include "user/window.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/resource.h"

namespace plat {
namespace {

// The auto radio buttons of hwnd's group: the siblings from the last one
// with WS_GROUP up to hwnd, and on until the next WS_GROUP.
std::vector<HWND> RadioGroup(HWND hwnd) {
    std::vector<HWND> group;
    Window* parent = LookupWindow(GetParent(hwnd));
    if (!parent) return group;
    const std::vector<HWND>& kids = parent->children;
    auto self = std::find(kids.begin(), kids.end(), hwnd);
    if (self == kids.end()) return group;
    auto first = self;
    while (first != kids.begin() && !(StyleOf(*first) & WS_GROUP)) --first;
    for (auto it = first; it != kids.end(); ++it) {
        if (it != first && (StyleOf(*it) & WS_GROUP)) break;
        if (IsButtonClass(*it) && ButtonType(*it) == BS_AUTORADIOBUTTON) group.push_back(*it);
    }
    return group;
}

constexpr int32_t kMarkSize = 12;  // the box or circle of a check or radio button

// A disk of the radius centred in the square, row by row: each row covers
// the pixels whose centres lie inside the circle.
void FillDisk(HDC hdc, const RECT& square, double radius, COLORREF colour) {
    const double centre = (square.right - square.left) / 2.0;
    for (int32_t y = 0; y < square.bottom - square.top; ++y) {
        const double dy = y + 0.5 - centre;
        if (dy * dy >= radius * radius) continue;
        const double half = std::sqrt(radius * radius - dy * dy);
        const auto left = static_cast<int32_t>(std::lround(centre - half));
        const auto right = static_cast<int32_t>(std::lround(centre + half));
        FillSolid(hdc, MakeRect(square.left + left, square.top + y, square.left + right, square.top + y + 1), colour);
    }
}

void SetCheck(HWND hwnd, bool checked) {
    ControlState& st = State(hwnd);
    if (st.checked == checked) return;
    st.checked = checked;
    InvalidateRect(hwnd, nullptr, TRUE);
}

void PaintButton(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc) return;
    ControlFont font(hwnd, hdc);
    const ControlState& st = State(hwnd);
    RECT r = ClientRectOf(hwnd);
    std::string text = TextOf(hwnd);
    DWORD type = ButtonType(hwnd);
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
        FillSolid(hdc, r, GetSysColor(COLOR_BTNFACE));
        FrameSolid(hdc, r, GetSysColor(COLOR_WINDOWFRAME));
        RECT inner = MakeRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
        // The default button's border is twice as thick: it is what Enter presses.
        if (type == BS_DEFPUSHBUTTON) {
            FrameSolid(hdc, inner, GetSysColor(COLOR_WINDOWFRAME));
            inner = MakeRect(inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1);
        }
        if (st.pressed) {
            FrameSolid(hdc, inner, RGB(128, 128, 128));
        } else {
            FillSolid(hdc, MakeRect(inner.left, inner.top, inner.right, inner.top + 1), RGB(255, 255, 255));
            FillSolid(hdc, MakeRect(inner.left, inner.top, inner.left + 1, inner.bottom), RGB(255, 255, 255));
            FillSolid(hdc, MakeRect(inner.left, inner.bottom - 1, inner.right, inner.bottom), RGB(128, 128, 128));
            FillSolid(hdc, MakeRect(inner.right - 1, inner.top, inner.right, inner.bottom), RGB(128, 128, 128));
        }
        RECT label = st.pressed ? MakeRect(r.left + 1, r.top + 1, r.right + 1, r.bottom + 1) : r;
        DrawLabel(hdc, text, label, SS_CENTER, true, GetSysColor(COLOR_BTNTEXT));
        if (st.focused) FrameSolid(hdc, MakeRect(r.left + 4, r.top + 3, r.right - 4, r.bottom - 3), RGB(64, 64, 64));
    } else {
        HBRUSH made = 0;
        HBRUSH brush = ControlBrush(hwnd, hdc, CTLCOLOR_BTN, COLOR_WINDOW, &made);
        FillRect(hdc, &r, brush);
        if (made) DeleteObject(made);
        int16_t th = TextHeight(hdc);
        if (type == BS_GROUPBOX) {
            int32_t line = r.top + th / 2;
            FrameSolid(hdc, MakeRect(r.left, line, r.right, r.bottom), GetSysColor(COLOR_WINDOWFRAME));
            if (!text.empty()) {
                int marked;
                std::string s = StripMnemonic(text, &marked);
                RECT gap = MakeRect(r.left + 6, r.top, r.left + 10 + TextWidth(hdc, s, s.size()), r.top + th);
                FillSolid(hdc, gap, GetSysColor(COLOR_WINDOW));
                DrawLabel(hdc, text, MakeRect(r.left + 8, r.top, r.right, r.top + th), SS_LEFT, false,
                          GetSysColor(COLOR_WINDOWTEXT));
            }
        } else {
            // Radio and check boxes: a 12-pixel mark, filled in the middle when
            // checked; round for radio buttons, square for check boxes.
            int32_t top = r.top + (r.bottom - r.top - kMarkSize) / 2;
            RECT box = MakeRect(r.left, top, r.left + kMarkSize, top + kMarkSize);
            if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) {
                FillDisk(hdc, box, 6.0, GetSysColor(COLOR_WINDOWFRAME));
                FillDisk(hdc, box, 5.0, RGB(255, 255, 255));
                if (st.checked) FillDisk(hdc, box, 2.5, 0);
            } else {
                FillSolid(hdc, box, RGB(255, 255, 255));
                FrameSolid(hdc, box, GetSysColor(COLOR_WINDOWFRAME));
                if (st.checked) FillSolid(hdc, MakeRect(box.left + 3, box.top + 3, box.right - 3, box.bottom - 3), 0);
            }
            RECT label = MakeRect(r.left + 16, r.top, r.right, r.bottom);
            DrawLabel(hdc, text, label, SS_LEFT, true, GetSysColor(COLOR_WINDOWTEXT));
            if (st.focused) FrameSolid(hdc, MakeRect(label.left - 2, r.top, r.right, r.bottom), RGB(64, 64, 64));
        }
    }
    EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (LRESULT r = 0; FontMessage(hwnd, msg, wParam, lParam, &r)) return r;
    switch (msg) {
    case WM_PAINT: PaintButton(hwnd); return 0;
    case WM_SETFOCUS: return ShowFocus(hwnd, true);
    case WM_KILLFOCUS: return ShowFocus(hwnd, false);
    case WM_SETTEXT: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (ButtonType(hwnd) == BS_GROUPBOX) return 0;
        SetFocus(hwnd);
        SetCapture(hwnd);
        State(hwnd).pressed = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == hwnd) {
            RECT r = ClientRectOf(hwnd);
            int16_t x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
            bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            if (inside != State(hwnd).pressed) {
                State(hwnd).pressed = inside;
                InvalidateRect(hwnd, nullptr, TRUE);
            }
        }
        return 0;
    case WM_LBUTTONUP: {
        if (GetCapture() != hwnd) return 0;
        ReleaseCapture();
        bool click = State(hwnd).pressed;
        State(hwnd).pressed = false;
        InvalidateRect(hwnd, nullptr, TRUE);
        if (click) ClickButton(hwnd);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && ButtonType(hwnd) != BS_GROUPBOX) ClickButton(hwnd);
        return 0;
    case BM_GETCHECK: return State(hwnd).checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK: SetCheck(hwnd, wParam != 0); return 0;
    case BM_GETSTATE:
        return (State(hwnd).checked ? 1 : 0) | (State(hwnd).pressed ? 4 : 0) | (State(hwnd).focused ? 8 : 0);
    case WM_NCDESTROY: States().erase(hwnd); break;
    default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool IsButtonClass(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    return w && w->proc == ButtonProc;
}
bool IsPushButton(HWND hwnd) {
    return IsButtonClass(hwnd) && (ButtonType(hwnd) == BS_PUSHBUTTON || ButtonType(hwnd) == BS_DEFPUSHBUTTON);
}
bool IsDefPushButton(HWND hwnd) { return IsButtonClass(hwnd) && ButtonType(hwnd) == BS_DEFPUSHBUTTON; }
void ClickButton(HWND hwnd) {
    if (!IsWindowEnabled(hwnd)) return;
    DWORD type = ButtonType(hwnd);
    if (type == BS_AUTORADIOBUTTON) {
        for (HWND other : RadioGroup(hwnd)) SetCheck(other, other == hwnd);
    } else if (type == BS_AUTOCHECKBOX) {
        SetCheck(hwnd, !State(hwnd).checked);
    }
    HWND parent = GetParent(hwnd);
    if (parent) SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(hwnd)), MAKELONG(hwnd, BN_CLICKED));
}
HWND NextInRadioGroup(HWND hwnd, bool backwards) {
    if (!IsButtonClass(hwnd) || ButtonType(hwnd) != BS_AUTORADIOBUTTON) return 0;
    std::vector<HWND> group = RadioGroup(hwnd);
    auto at = std::find(group.begin(), group.end(), hwnd);
    if (at == group.end() || group.size() < 2) return 0;
    size_t i = static_cast<size_t>(at - group.begin());
    return group[(i + (backwards ? group.size() - 1 : 1)) % group.size()];
}

}  // namespace plat
