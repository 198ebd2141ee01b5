// Edits: one line of text with a caret and a selection. An edit asks its
// parent for its colours with WM_CTLCOLOR each time it paints.
#include <algorithm>
#include <string>

#include "dialogs/controls.h"
#include "dialogs/internal.h"
#include "kernel/handles.h"
#include "rect.h"
#include "user/widget.h"
#include "user/window.h"
#include "clipboard/systemtext.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/resource.h"

namespace plat {
namespace {

size_t SelStart(const ControlState& st) { return std::min(st.caret, st.anchor); }

// Character steps in the code page in use: a double-byte character is one
// step, so the caret never stands between its two bytes.
size_t CharacterAfter(const std::string& text, size_t pos) {
    if (pos >= text.size()) return text.size();
    const size_t step = IsDBCSLeadByte(static_cast<BYTE>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
    return pos + step;
}
size_t CharacterBefore(const std::string& text, size_t pos) {
    size_t at = 0;
    for (size_t next; (next = CharacterAfter(text, at)) < pos;) at = next;
    return pos == 0 ? 0 : at;
}
// The character start at or before pos.
size_t CharacterStart(const std::string& text, size_t pos) {
    if (pos >= text.size()) return text.size();
    size_t at = 0;
    for (size_t next; (next = CharacterAfter(text, at)) <= pos;) at = next;
    return at;
}
size_t SelEnd(const ControlState& st) { return std::max(st.caret, st.anchor); }

// Keeps the caret inside the part of the text that is shown.
void ScrollToCaret(HWND hwnd, ControlState& st, const std::string& text) {
    HDC hdc = GetDC(hwnd);
    if (!hdc) return;
    {
        ControlFont font(hwnd, hdc);
        int32_t room = std::max<int32_t>(ClientRectOf(hwnd).right - 4, 1);
        if (st.caret < st.scroll) st.scroll = st.caret;
        while (st.scroll < st.caret && TextWidth(hdc, text.substr(st.scroll), st.caret - st.scroll) > room) ++st.scroll;
    }
    ReleaseDC(hwnd, hdc);
}

void EditChanged(HWND hwnd, ControlState& st, const std::string& text) {
    SetControlText(hwnd, text);
    ScrollToCaret(hwnd, st, text);
}

void EditReplaceSelection(HWND hwnd, const std::string& with) {
    ControlState& st = State(hwnd);
    std::string text = TextOf(hwnd);
    size_t a = std::min(SelStart(st), text.size()), b = std::min(SelEnd(st), text.size());
    text.replace(a, b - a, with);
    st.caret = st.anchor = a + with.size();
    EditChanged(hwnd, st, text);
}

void EditKey(HWND hwnd, WPARAM key) {
    ControlState& st = State(hwnd);
    std::string text = TextOf(hwnd);
    bool shift = GetKeyState(VK_SHIFT) < 0;
    size_t caret = std::min(st.caret, text.size());
    switch (key) {
    case VK_LEFT: caret = CharacterBefore(text, caret); break;
    case VK_RIGHT: caret = CharacterAfter(text, caret); break;
    case VK_HOME: caret = 0; break;
    case VK_END: caret = text.size(); break;
    case VK_BACK:
        if (SelStart(st) == SelEnd(st) && caret > 0) st.anchor = CharacterBefore(text, caret);
        EditReplaceSelection(hwnd, "");
        return;
    case VK_DELETE:
        if (SelStart(st) == SelEnd(st) && caret < text.size()) st.anchor = CharacterAfter(text, caret);
        EditReplaceSelection(hwnd, "");
        return;
    case 'V':
        // Ctrl+V pastes, as Shift+Insert does.
        if (GetKeyState(VK_CONTROL) < 0) PostTextAsChars(hwnd, SystemClipboardText(false));
        return;
    case VK_INSERT:
        if (shift) PostTextAsChars(hwnd, SystemClipboardText(false));
        return;
    default: return;
    }
    st.caret = caret;
    if (!shift) st.anchor = caret;
    ScrollToCaret(hwnd, st, text);
    InvalidateRect(hwnd, nullptr, TRUE);
}

size_t EditHit(HWND hwnd, int16_t x) {
    const ControlState& st = State(hwnd);
    std::string text = TextOf(hwnd);
    HDC hdc = GetDC(hwnd);
    if (!hdc) return text.size();
    size_t pos = st.scroll;
    {
        ControlFont font(hwnd, hdc);
        std::string shown = text.substr(std::min(st.scroll, text.size()));
        for (size_t n = 0; n < shown.size(); ++n) {
            int32_t mid = (TextWidth(hdc, shown, n) + TextWidth(hdc, shown, n + 1)) / 2;
            if (x - 2 < mid) break;
            pos = st.scroll + n + 1;
        }
    }
    ReleaseDC(hwnd, hdc);
    return CharacterStart(text, std::min(pos, text.size()));
}

void PaintEdit(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc) return;
    ControlFont font(hwnd, hdc);
    ControlState& st = State(hwnd);
    RECT r = ClientRectOf(hwnd);
    HBRUSH made = 0;
    HBRUSH brush = ControlBrush(hwnd, hdc, CTLCOLOR_EDIT, COLOR_WINDOW, &made);
    FillRect(hdc, &r, brush);
    if (made) DeleteObject(made);
    if (StyleOf(hwnd) & WS_BORDER) FrameSolid(hdc, r, GetSysColor(COLOR_WINDOWFRAME));
    std::string text = TextOf(hwnd);
    size_t from = std::min(st.scroll, text.size());
    std::string shown = text.substr(from);
    int16_t th = TextHeight(hdc);
    int16_t y = static_cast<int16_t>((r.bottom - th) / 2);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    DrawControlText(hdc, 2, y, shown, 0, shown.size());
    if (st.focused) {
        size_t a = std::clamp(SelStart(st), from, text.size()) - from;
        size_t b = std::clamp(SelEnd(st), from, text.size()) - from;
        if (a < b) {
            // The selection shows inverted.
            int32_t xa = 2 + TextWidth(hdc, shown, a), xb = 2 + TextWidth(hdc, shown, b);
            FillSolid(hdc, MakeRect(xa, y, xb, y + th), 0);
            SetTextColor(hdc, RGB(255, 255, 255));
            DrawControlText(hdc, xa, y, shown, a, b - a);
        }
        int32_t xc = 2 + TextWidth(hdc, shown, std::min(st.caret, text.size()) - std::min(from, st.caret));
        FillSolid(hdc, MakeRect(xc, y, xc + 1, y + th), 0);
    }
    EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (LRESULT r = 0; FontMessage(hwnd, msg, wParam, lParam, &r)) return r;
    switch (msg) {
    case WM_PAINT: PaintEdit(hwnd); return 0;
    case WM_SETFOCUS:
        // Typed text of any script reaches an edit, an input method's too.
        AcceptInputMethod(hwnd);
        return ShowFocus(hwnd, true);
    case WM_KILLFOCUS: return ShowFocus(hwnd, false);
    case WM_MBUTTONDOWN:
        // The middle button pastes the primary selection, as X programs do.
        SetFocus(hwnd);
        PostTextAsChars(hwnd, SystemClipboardText(true));
        return 0;
    case WM_SETTEXT: {
        // New text from the program: the caret goes to its end.
        ControlState& st = State(hwnd);
        st.caret = st.anchor = TextOf(hwnd).size();
        st.scroll = 0;
        ScrollToCaret(hwnd, st, TextOf(hwnd));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd);
        ControlState& st = State(hwnd);
        st.caret = st.anchor = EditHit(hwnd, GET_X_LPARAM(lParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        ControlState& st = State(hwnd);
        st.anchor = 0;
        st.caret = TextOf(hwnd).size();
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_KEYDOWN: EditKey(hwnd, wParam); return 0;
    case WM_CHAR:
        // Control characters (Backspace among them) are keys, not text.
        if (wParam >= 0x20 && wParam != 0x7F && wParam <= 0xFF)
            EditReplaceSelection(hwnd, std::string(1, static_cast<char>(wParam)));
        return 0;
    case EM_GETSEL: {
        const ControlState& st = State(hwnd);
        return MAKELONG(static_cast<WORD>(std::min<size_t>(SelStart(st), 0xFFFF)),
                        static_cast<WORD>(std::min<size_t>(SelEnd(st), 0xFFFF)));
    }
    case EM_SETSEL: {
        ControlState& st = State(hwnd);
        size_t size = TextOf(hwnd).size();
        st.anchor = std::min<size_t>(LOWORD(static_cast<DWORD>(lParam)), size);
        st.caret = std::min<size_t>(HIWORD(static_cast<DWORD>(lParam)), size);
        ScrollToCaret(hwnd, st, TextOf(hwnd));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_NCDESTROY: States().erase(hwnd); break;
    default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool IsEditClass(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    return w && w->proc == EditProc;
}

}  // namespace plat
