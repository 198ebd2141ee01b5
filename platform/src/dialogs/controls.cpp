// The controls of dialogs: buttons (button.cpp), edits (edit.cpp) and
// statics (static.cpp), each an ordinary child window that paints itself
// with GDI and tells its parent what the user did through WM_COMMAND. Here
// is what they share, and the registration of their classes.
#include <algorithm>
#include <map>
#include <string>

#include "dialogs/controls.h"
#include "dialogs/internal.h"
#include "kernel/handles.h"
#include "rect.h"
#include "user/window.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/resource.h"

namespace plat {
namespace {

bool RegisterOne(LPCSTR name, WNDPROC_T proc, UINT style) {
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = 0;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    // A system colour is given to a class as its index plus one, so that index 0 can be told from
    // no brush at all.
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = name;
    return RegisterClass(&wc) != 0;
}

}  // namespace

// A std::map and not a hash table or vector: its nodes stay put, so the ControlState references
// held across calls here survive other controls being added. Erasing the entry of that same window
// does end them.
std::map<HWND, ControlState>& States() {
    static std::map<HWND, ControlState> states;
    return states;
}
// Adds a default record when the window has none, so this cannot be used to ask whether a record
// exists.
ControlState& State(HWND hwnd) { return States()[hwnd]; }

// WM_SETFONT and WM_GETFONT, which every control answers alike.
bool FontMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // True means the message is answered and *result holds the reply; the window procedures call
    // this before their own switch and return at once. On false *result is left alone.
    if (msg == WM_GETFONT) {
        *result = State(hwnd).font;
        return true;
    }
    if (msg != WM_SETFONT) return false;
    // The handle is kept but not owned: dropping the record at WM_NCDESTROY does not delete the
    // font, so whoever sent it has to.
    State(hwnd).font = static_cast<HFONT>(wParam);
    // The low word of lParam is the sender's redraw flag; without it the new face shows at the
    // next paint.
    if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
    *result = 0;
    return true;
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
// The low four bits of the style hold one button kind as a number, not as flags, so it has to be
// compared with == and not tested with &.
DWORD ButtonType(HWND hwnd) { return StyleOf(hwnd) & 0x0F; }

// Gives a copy, empty for an unknown window. Code that edits the copy has to write it back with
// SetControlText.
std::string TextOf(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    return w ? w->title : std::string();
}

RECT ClientRectOf(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return r;
}

// Asks the parent for the colours of one control: the brush it gives, or
// the system colour of that kind of control when it gives none.
HBRUSH ControlBrush(HWND hwnd, HDC hdc, WORD type, int16_t fallbackColour, HBRUSH* made) {
    // The control's handle travels in the low word of lParam and the kind of control in the high
    // word. The message is sent while the control paints, so the parent may also set up hdc here.
    HWND parent = GetParent(hwnd);
    LRESULT r = parent ? SendMessage(parent, WM_CTLCOLOR, hdc, MAKELONG(hwnd, type)) : 0;
    HBRUSH brush = static_cast<HBRUSH>(r & 0xFFFF);
    // An answer of 0, or a number that is not a brush handle, falls through to the system colour.
    // A brush from the parent stays the parent's, and *made is not written.
    if (brush && HandleKind(brush) == ObjectKind::Brush) return brush;
    *made = CreateSolidBrush(GetSysColor(fallbackColour));
    // Set just when the brush was created here, which tells the caller to delete it. The caller
    // must therefore start its variable at 0.
    return *made;
}

// A label's text without its '&' marks, and where the marked letter is.
std::string StripMnemonic(const std::string& text, int* marked) {
    // "&Save" gives "Save" with marked 0. "A&&B" gives "A&B" with marked -1, since a doubled mark
    // stands for a real '&'. A '&' at the very end has no letter to mark and is kept as text. With
    // several marks the last one wins.
    std::string out;
    *marked = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&') *marked = static_cast<int>(out.size());
        }
        out += text[i];
    }
    return out;
}

namespace {

// The program's drawing of double-byte text, and the advance of each such
// character; none until the program hands one in.
CONTROLTEXTPROC g_controlTextOut = nullptr;
int16_t g_pairWidth = 0;

bool HasPairs(const std::string& s, size_t from, size_t n) {
    if (!g_controlTextOut) return false;
    for (size_t i = from; i < from + n && i < s.size(); ++i)
        if (IsDBCSLeadByte(static_cast<BYTE>(s[i]))) return true;
    return false;
}

}  // namespace

int16_t TextWidth(HDC hdc, const std::string& s, size_t n) {
    n = std::min<size_t>(n, s.size());
    if (n == 0) return 0;
    if (!HasPairs(s, 0, n))
        return static_cast<int16_t>(LOWORD(GetTextExtent(hdc, s.data(), static_cast<int16_t>(std::min<size_t>(n, 255)))));
    int32_t width = 0;
    for (size_t i = 0; i < n;) {
        if (IsDBCSLeadByte(static_cast<BYTE>(s[i])) && i + 1 < s.size()) {
            width += g_pairWidth;
            i += 2;
        } else {
            width += LOWORD(GetTextExtent(hdc, s.data() + i, 1));
            i += 1;
        }
    }
    return static_cast<int16_t>(std::min<int32_t>(width, INT16_MAX));
}

void DrawControlText(HDC hdc, int32_t x, int32_t y, const std::string& s, size_t from, size_t n) {
    if (from >= s.size()) return;
    n = std::min<size_t>({n, s.size() - from, 255});
    if (n == 0) return;
    const auto px = static_cast<int16_t>(std::clamp<int32_t>(x, INT16_MIN, INT16_MAX));
    const auto py = static_cast<int16_t>(std::clamp<int32_t>(y, INT16_MIN, INT16_MAX));
    // The drawing may read one byte past the count: a std::string has its NUL there.
    if (HasPairs(s, from, n)) g_controlTextOut(hdc, px, py, s.c_str() + from, static_cast<int16_t>(n));
    else TextOut(hdc, px, py, s.data() + from, static_cast<int16_t>(n));
}
int16_t TextHeight(HDC hdc) {
    TEXTMETRIC tm{};
    return GetTextMetrics(hdc, &tm) ? tm.tmHeight : 16;
}

// Draws a label in rect: left, centred or right, vertically centred when
// asked, the mnemonic letter underlined.
void DrawLabel(HDC hdc, const std::string& text, const RECT& rect, DWORD align, bool vcentre, COLORREF colour) {
    int marked;
    std::string s = StripMnemonic(text, &marked);
    int16_t width = TextWidth(hdc, s, s.size());
    int16_t height = TextHeight(hdc);
    int32_t x = rect.left;
    if (align == SS_CENTER) x = rect.left + (rect.right - rect.left - width) / 2;
    else if (align == SS_RIGHT) x = rect.right - width;
    int32_t y = vcentre ? rect.top + (rect.bottom - rect.top - height) / 2 : rect.top;
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, colour);
    DrawControlText(hdc, x, y, s, 0, s.size());
    if (marked >= 0) {
        int32_t ux = x + TextWidth(hdc, s, static_cast<size_t>(marked));
        int32_t uw = TextWidth(hdc, s, static_cast<size_t>(marked) + 1) - (ux - x);
        int32_t uy = y + height - 2;
        FillSolid(hdc, MakeRect(ux, uy, ux + uw, uy + 1), colour);
    }
}

// Buttons and edits draw their focus mark themselves.
LRESULT ShowFocus(HWND hwnd, bool focused) {
    // The whole control is repainted, since the focus mark is drawn by the paint code and must
    // vanish as well as appear.
    State(hwnd).focused = focused;
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
}

void EnsureDialogClasses() {
    // Becomes true when all four registrations have succeeded. The chain stops at the first
    // failure, and the next call then starts over.
    static bool done = false;
    if (done) return;
    // CS_DBLCLKS is what makes double clicks arrive at buttons and edits; statics have no use for
    // them.
    done = RegisterOne("BUTTON", ButtonProc, CS_DBLCLKS) && RegisterOne("EDIT", EditProc, CS_DBLCLKS) &&
           RegisterOne("STATIC", StaticProc, 0) && RegisterOne(kDialogClass, DialogWindowProc, 0);
}

// Writes the title directly and sends no WM_SETTEXT, so an edit's caret, anchor and scroll stay as
// they are; the caller adjusts them or relies on the clamping in the edit code.
void SetControlText(HWND hwnd, const std::string& text) {
    Window* w = LookupWindow(hwnd);
    if (!w) return;
    w->title = text;
    InvalidateRect(hwnd, nullptr, TRUE);
}

// The brush lives just for this one fill. Empty rectangles are skipped, so callers can pass
// computed strips without checking them.
void FillSolid(HDC hdc, const RECT& r, COLORREF colour) {
    if (IsEmpty(r)) return;
    HBRUSH b = CreateSolidBrush(colour);
    if (!b) return;
    FillRect(hdc, &r, b);
    DeleteObject(b);
}

// The four strips lie inside r, whose right and bottom are exclusive: with right at 10 the
// right-hand strip is column 9. The inside is left as it was, so the order with a fill matters to
// callers.
void FrameSolid(HDC hdc, const RECT& r, COLORREF colour) {
    FillSolid(hdc, MakeRect(r.left, r.top, r.right, r.top + 1), colour);
    FillSolid(hdc, MakeRect(r.left, r.bottom - 1, r.right, r.bottom), colour);
    FillSolid(hdc, MakeRect(r.left, r.top, r.left + 1, r.bottom), colour);
    FillSolid(hdc, MakeRect(r.right - 1, r.top, r.right, r.bottom), colour);
}

}  // namespace plat

extern "C" void PlatformSetControlTextOut(CONTROLTEXTPROC proc, int16_t pairWidth) {
    plat::g_controlTextOut = pairWidth > 0 ? proc : nullptr;
    plat::g_pairWidth = pairWidth > 0 ? pairWidth : 0;
}
