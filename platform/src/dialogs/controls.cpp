// The controls of dialogs: buttons (push, default push, group box, radio and
// check boxes), edits and statics (text, frames, icons). Each is an ordinary
// child window that paints itself with GDI and tells its parent what the
// user did through WM_COMMAND. Statics and edits ask the parent for their
// colours with WM_CTLCOLOR each time they paint, so a dialog can draw over a
// static right after it has painted.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "dialogs/internal.h"
#include "kernel/handles.h"
#include "rect.h"
#include "user/window.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/resource.h"

namespace plat {
namespace {

// What a control remembers beyond its window. The text of a control is not here but in its
// Window's title, so caret, anchor and scroll are byte positions into a string that can change
// without them; the edit code clamps them before use. One struct serves all three classes, and a
// field its class has no use for stays at its default. A record comes into being at the first
// State() call for a window and goes at WM_NCDESTROY.
struct ControlState {
    bool checked = false;
    bool pressed = false;
    bool focused = false;
    size_t caret = 0;            // edits: byte position of the caret
    size_t anchor = 0;           // edits: other end of the selection
    size_t scroll = 0;           // edits: first byte shown
    std::vector<uint32_t> icon;  // icon statics: 32 x 32 pixels, top row first
    std::vector<bool> iconMask;  // true where the icon is transparent
    HFONT font = 0;              // WM_SETFONT: the face of its text; 0 for the system face
};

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

constexpr int kIconSize = 32;

// The control's font selected into a DC of it for as long as this lives.
class ControlFont {
public:
    // A handle that is 0 or no longer names a font leaves the DC with the face it had, and old_
    // stays 0 so that the destructor has nothing to undo.
    ControlFont(HWND hwnd, HDC hdc) : hdc_(hdc) {
        HFONT font = State(hwnd).font;
        if (hdc && font && HandleKind(font) == ObjectKind::Font) old_ = SelectObject(hdc, font);
    }
    ~ControlFont() {
        if (old_) SelectObject(hdc_, old_);
    }
    // A copy would put the old font back a second time, when the DC may already be released.
    ControlFont(const ControlFont&) = delete;
    ControlFont& operator=(const ControlFont&) = delete;

private:
    HDC hdc_;
    HGDIOBJ old_ = 0;
};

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

// Measures the first n bytes, at most 255, the same limit the TextOut calls here use, so that what
// is measured matches what is drawn.
int16_t TextWidth(HDC hdc, const std::string& s, size_t n) {
    if (n == 0) return 0;
    return static_cast<int16_t>(LOWORD(GetTextExtent(hdc, s.data(), static_cast<int16_t>(std::min<size_t>(n, 255)))));
}
// Falls back to 16 pixels when the metrics cannot be read, so layout still gets a usable height.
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
    // In a rect from 0 to 100, a label 40 wide starts at 0 + (100 - 40) / 2 = 30. A label wider
    // than its rect gets a start left of it when centred or right-aligned.
    if (align == SS_CENTER) x = rect.left + (rect.right - rect.left - width) / 2;
    else if (align == SS_RIGHT) x = rect.right - width;
    int32_t y = vcentre ? rect.top + (rect.bottom - rect.top - height) / 2 : rect.top;
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, colour);
    TextOut(hdc, static_cast<int16_t>(x), static_cast<int16_t>(y), s.data(),
            static_cast<int16_t>(std::min<size_t>(s.size(), 255)));
    // The letter's place is found by measuring the text before it and the text through it. For
    // "Save &As" marked is 5; if five bytes measure 40 and six measure 48, the line starts at x +
    // 40 and is 8 wide. It is one pixel high, on the second row from the bottom of the text.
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

// ---------------------------------------------------------------- buttons

// The auto radio buttons of hwnd's group: the siblings from the last one
// with WS_GROUP up to hwnd, and on until the next WS_GROUP.
std::vector<HWND> RadioGroup(HWND hwnd) {
    // Depends on the order of the parent's children. With R1 (WS_GROUP), R2, R3 and an edit with
    // WS_GROUP, asking for R2 walks back to R1 and then collects R1, R2 and R3, stopping at the
    // edit. The result is empty when hwnd has no known parent or is not among its children.
    std::vector<HWND> group;
    Window* parent = LookupWindow(GetParent(hwnd));
    if (!parent) return group;
    const std::vector<HWND>& kids = parent->children;
    auto self = std::find(kids.begin(), kids.end(), hwnd);
    if (self == kids.end()) return group;
    // If no sibling at or before hwnd has WS_GROUP, the walk ends at the first child, which then
    // starts the group.
    auto first = self;
    while (first != kids.begin() && !(StyleOf(*first) & WS_GROUP)) --first;
    for (auto it = first; it != kids.end(); ++it) {
        // The starting window usually has WS_GROUP itself, so it must not end the group it opens.
        if (it != first && (StyleOf(*it) & WS_GROUP)) break;
        // Other controls between the radio buttons are passed over without ending the group.
        if (IsButtonClass(*it) && ButtonType(*it) == BS_AUTORADIOBUTTON) group.push_back(*it);
    }
    return group;
}

constexpr int32_t kMarkSize = 12;  // the box or circle of a check or radio button

// A disk of the radius centred in the square, row by row: each row covers
// the pixels whose centres lie inside the circle.
void FillDisk(HDC hdc, const RECT& square, double radius, COLORREF colour) {
    // For a 12-pixel square and radius 6, the top row has dy = -5.5 and half = sqrt(36 - 30.25),
    // about 2.4; it covers columns 4 to 7, since the right edge, 8, is exclusive. The 0.5 added to
    // y measures from the pixel's middle, which keeps the disk symmetric from top to bottom.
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

// Changes the mark and repaints, but does not tell the parent. Setting a check by message thus
// raises no WM_COMMAND; that comes from ClickButton.
void SetCheck(HWND hwnd, bool checked) {
    ControlState& st = State(hwnd);
    if (st.checked == checked) return;
    st.checked = checked;
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Two ways of painting: push buttons draw their own face, while the other kinds first fill with
// the brush the parent chooses and then draw their mark or frame and label over it.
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
        // A raised button has white top and left edges and grey bottom and right ones; a pressed
        // one has a flat grey frame, and its label moves one pixel right and down.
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
            // The frame starts at half the text height, so its top line runs through the middle of
            // the caption: at row 8 for a text 16 high.
            int32_t line = r.top + th / 2;
            FrameSolid(hdc, MakeRect(r.left, line, r.right, r.bottom), GetSysColor(COLOR_WINDOWFRAME));
            if (!text.empty()) {
                int marked;
                std::string s = StripMnemonic(text, &marked);
                // Clears the frame line behind the caption before the text goes over it. The text
                // starts at 8 and is w wide, so a gap from 6 to 10 + w leaves two pixels free on
                // both sides.
                RECT gap = MakeRect(r.left + 6, r.top, r.left + 10 + TextWidth(hdc, s, s.size()), r.top + th);
                FillSolid(hdc, gap, GetSysColor(COLOR_WINDOW));
                DrawLabel(hdc, text, MakeRect(r.left + 8, r.top, r.right, r.top + th), SS_LEFT, false,
                          GetSysColor(COLOR_WINDOWTEXT));
            }
        } else {
            // Radio and check boxes: a 12-pixel mark, filled in the middle when
            // checked; round for radio buttons, square for check boxes.
            int32_t top = r.top + (r.bottom - r.top - kMarkSize) / 2;
            // Centred vertically: in a control 20 high the mark starts at (20 - 12) / 2 = 4.
            RECT box = MakeRect(r.left, top, r.left + kMarkSize, top + kMarkSize);
            if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) {
                // The white disk of radius 5 over the frame-coloured one of radius 6 leaves a ring
                // about one pixel wide, so the order of these two calls matters.
                FillDisk(hdc, box, 6.0, GetSysColor(COLOR_WINDOWFRAME));
                FillDisk(hdc, box, 5.0, RGB(255, 255, 255));
                if (st.checked) FillDisk(hdc, box, 2.5, 0);
            } else {
                FillSolid(hdc, box, RGB(255, 255, 255));
                FrameSolid(hdc, box, GetSysColor(COLOR_WINDOWFRAME));
                if (st.checked) FillSolid(hdc, MakeRect(box.left + 3, box.top + 3, box.right - 3, box.bottom - 3), 0);
            }
            // The label begins at 16: the 12 pixels of the mark and a gap of 4. The focus frame
            // starts two pixels into that gap and leaves the mark outside.
            RECT label = MakeRect(r.left + 16, r.top, r.right, r.bottom);
            DrawLabel(hdc, text, label, SS_LEFT, true, GetSysColor(COLOR_WINDOWTEXT));
            if (st.focused) FrameSolid(hdc, MakeRect(label.left - 2, r.top, r.right, r.bottom), RGB(64, 64, 64));
        }
    }
    EndPaint(hwnd, &ps);
}

// A mouse click is spread over three messages: the press takes the capture and sets pressed, moves
// keep pressed in step with the pointer, and the release turns it into a click if it is still set.
// Space goes to ClickButton directly.
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (LRESULT r = 0; FontMessage(hwnd, msg, wParam, lParam, &r)) return r;
    switch (msg) {
    case WM_PAINT: PaintButton(hwnd); return 0;
    case WM_SETFOCUS: return ShowFocus(hwnd, true);
    case WM_KILLFOCUS: return ShowFocus(hwnd, false);
    case WM_SETTEXT: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_LBUTTONDOWN:
    // With CS_DBLCLKS the second of two quick presses arrives as a double click; handling it as a
    // press makes both count.
    case WM_LBUTTONDBLCLK:
        if (ButtonType(hwnd) == BS_GROUPBOX) return 0;
        SetFocus(hwnd);
        SetCapture(hwnd);
        State(hwnd).pressed = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_MOUSEMOVE:
        // While captured, moves outside the button arrive too. Dragging off clears pressed and
        // dragging back sets it, which lets the user call off a click by releasing elsewhere.
        // Repainting on a change alone avoids flicker.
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
        // Without the capture, the press did not begin on this button, or it was a group box,
        // which takes none.
        if (GetCapture() != hwnd) return 0;
        ReleaseCapture();
        // pressed is read before it is cleared, and all of the button's own state is settled
        // before ClickButton. The parent's WM_COMMAND handler may close the dialog and destroy
        // this window, so nothing may touch State(hwnd) after that call.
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
    // The answer is a sum of bits: a checked button with the focus that is not held down gives 1 +
    // 8 = 9.
    case BM_GETSTATE:
        return (State(hwnd).checked ? 1 : 0) | (State(hwnd).pressed ? 4 : 0) | (State(hwnd).focused ? 8 : 0);
    // Forgets the record so that a later window with the same handle value starts fresh; break
    // still lets DefWindowProc see the message.
    case WM_NCDESTROY: States().erase(hwnd); break;
    default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---------------------------------------------------------------- edits

size_t SelStart(const ControlState& st) { return std::min(st.caret, st.anchor); }
// The selection runs from SelStart up to but not including SelEnd. The caret may be at either end,
// and equal ends mean nothing is selected.
size_t SelEnd(const ControlState& st) { return std::max(st.caret, st.anchor); }

// Keeps the caret inside the part of the text that is shown.
void ScrollToCaret(HWND hwnd, ControlState& st, const std::string& text) {
    // The caret must already lie within text. Scrolling moves no further than needed: back to the
    // caret if it is left of the view, or forward byte by byte until the text between fits. With
    // letters 8 wide, room for 40 and the caret at 8, scroll goes from 0 to 3, as five letters fit
    // exactly.
    HDC hdc = GetDC(hwnd);
    if (!hdc) return;
    {
        // The inner block ends the font's selection before the DC is released below.
        ControlFont font(hwnd, hdc);
        // The text is drawn two pixels from the left edge, and two more are left free at the
        // right. The minimum of 1 covers a control narrower than that.
        int32_t room = std::max<int32_t>(ClientRectOf(hwnd).right - 4, 1);
        if (st.caret < st.scroll) st.scroll = st.caret;
        while (st.scroll < st.caret && TextWidth(hdc, text.substr(st.scroll), st.caret - st.scroll) > room) ++st.scroll;
    }
    ReleaseDC(hwnd, hdc);
}

// Goes through SetControlText, not WM_SETTEXT, whose handler would throw the caret to the end
// after every typed letter. The caller sets st.caret for the new text first, because scrolling
// follows it.
void EditChanged(HWND hwnd, ControlState& st, const std::string& text) {
    SetControlText(hwnd, text);
    ScrollToCaret(hwnd, st, text);
}

// The one way that typing, Backspace and Delete change the text. An empty selection makes it an
// insertion, an empty string a deletion. In "hello" with anchor 1 and caret 3, "X" gives "hXlo"
// and puts the caret at 2, with no selection left.
void EditReplaceSelection(HWND hwnd, const std::string& with) {
    ControlState& st = State(hwnd);
    std::string text = TextOf(hwnd);
    // The title may have been shortened since the positions were set, and std::string::replace
    // throws for a start beyond the end.
    size_t a = std::min(SelStart(st), text.size()), b = std::min(SelEnd(st), text.size());
    text.replace(a, b - a, with);
    st.caret = st.anchor = a + with.size();
    EditChanged(hwnd, st, text);
}

void EditKey(HWND hwnd, WPARAM key) {
    ControlState& st = State(hwnd);
    std::string text = TextOf(hwnd);
    // GetKeyState sets the top bit of its 16-bit result while a key is down, which makes it
    // negative.
    bool shift = GetKeyState(VK_SHIFT) < 0;
    size_t caret = std::min(st.caret, text.size());
    switch (key) {
    case VK_LEFT: caret = caret > 0 ? caret - 1 : 0; break;
    case VK_RIGHT: caret = std::min(caret + 1, text.size()); break;
    case VK_HOME: caret = 0; break;
    case VK_END: caret = text.size(); break;
    case VK_BACK:
        // With nothing selected, the byte before the caret is selected and then removed like any
        // selection: "abc" with the caret at 2 becomes "ac" with the caret at 1. At position 0
        // nothing is removed. Delete does the same with the byte after the caret.
        if (SelStart(st) == SelEnd(st) && caret > 0) st.anchor = caret - 1;
        EditReplaceSelection(hwnd, "");
        return;
    case VK_DELETE:
        if (SelStart(st) == SelEnd(st) && caret < text.size()) st.anchor = caret + 1;
        EditReplaceSelection(hwnd, "");
        return;
    default: return;
    }
    st.caret = caret;
    // With Shift held the anchor stays behind and the selection stretches to the new caret;
    // otherwise it collapses there.
    if (!shift) st.anchor = caret;
    ScrollToCaret(hwnd, st, text);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Finds the caret position nearest to a click by comparing it with the middle of each letter
// shown. With letters 8 wide and no scrolling, x = 15 is 13 into the text: past the middles 4 and
// 12 but before 20, so the answer is 2. A click beyond the last letter gives the end of the text,
// as does a missing DC.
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
            // The 2 is the left margin at which PaintEdit draws the text; both must change
            // together.
            if (x - 2 < mid) break;
            pos = st.scroll + n + 1;
        }
    }
    ReleaseDC(hwnd, hdc);
    return std::min(pos, text.size());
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
    // scroll may lie past the end of a text that has since become shorter, and substr throws for
    // that.
    size_t from = std::min(st.scroll, text.size());
    std::string shown = text.substr(from);
    int16_t th = TextHeight(hdc);
    int16_t y = static_cast<int16_t>((r.bottom - th) / 2);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    TextOut(hdc, 2, y, shown.data(), static_cast<int16_t>(std::min<size_t>(shown.size(), 255)));
    if (st.focused) {
        // Cuts the selection to the part in view and makes it relative to the first byte shown:
        // with scroll 3 and a selection from 1 to 6, a is 0 and b is 3. Selection and caret are
        // drawn just while the edit has the focus.
        size_t a = std::clamp(SelStart(st), from, text.size()) - from;
        size_t b = std::clamp(SelEnd(st), from, text.size()) - from;
        if (a < b) {
            // The selection shows inverted.
            int32_t xa = 2 + TextWidth(hdc, shown, a), xb = 2 + TextWidth(hdc, shown, b);
            FillSolid(hdc, MakeRect(xa, y, xb, y + th), 0);
            SetTextColor(hdc, RGB(255, 255, 255));
            // The selected part is drawn a second time in white, over the black block that covered
            // the first drawing.
            TextOut(hdc, static_cast<int16_t>(xa), y, shown.data() + a,
                    static_cast<int16_t>(std::min<size_t>(b - a, 255)));
        }
        // Subtracting the smaller of from and caret keeps the unsigned difference from wrapping
        // when the caret is left of the view; it is then drawn at the left margin.
        int32_t xc = 2 + TextWidth(hdc, shown, std::min(st.caret, text.size()) - std::min(from, st.caret));
        FillSolid(hdc, MakeRect(xc, y, xc + 1, y + th), 0);
    }
    EndPaint(hwnd, &ps);
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (LRESULT r = 0; FontMessage(hwnd, msg, wParam, lParam, &r)) return r;
    switch (msg) {
    case WM_PAINT: PaintEdit(hwnd); return 0;
    case WM_SETFOCUS: return ShowFocus(hwnd, true);
    case WM_KILLFOCUS: return ShowFocus(hwnd, false);
    case WM_SETTEXT: {
        // New text from the program: the caret goes to its end.
        ControlState& st = State(hwnd);
        // Reads the title, so the new text must already be stored there when this message arrives.
        st.caret = st.anchor = TextOf(hwnd).size();
        // Starting again from 0 lets ScrollToCaret show as much of the text before the caret as
        // fits.
        st.scroll = 0;
        ScrollToCaret(hwnd, st, TextOf(hwnd));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd);
        ControlState& st = State(hwnd);
        // Equal caret and anchor drop any earlier selection.
        st.caret = st.anchor = EditHit(hwnd, GET_X_LPARAM(lParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        ControlState& st = State(hwnd);
        // A double click selects the whole text, with the caret at its end.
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
        // Start in the low word, end in the high word, whichever end the caret is at. Positions
        // too big for 16 bits are reported as 0xFFFF.
        return MAKELONG(static_cast<WORD>(std::min<size_t>(SelStart(st), 0xFFFF)),
                        static_cast<WORD>(std::min<size_t>(SelEnd(st), 0xFFFF)));
    }
    case EM_SETSEL: {
        ControlState& st = State(hwnd);
        size_t size = TextOf(hwnd).size();
        // The low word becomes the anchor and the high word the caret, both cut to the text's
        // length. MAKELONG(0, 0xFFFF) on a text of five bytes thus selects all of it, with the
        // caret at 5.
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

// ---------------------------------------------------------------- statics

// Reads the first image of the named icon group into 32 x 32 pixels. Only
// palette images (1, 4 or 8 bits a pixel) are read; anything else, or bytes
// that end too soon, leave the icon empty.
void LoadIconPixels(HINSTANCE instance, const std::string& name, ControlState* st) {
    // Icons take two lookups: the group resource lists the images, and the image itself is a
    // separate resource found by the number in that list.
    HRSRC groupInfo = FindResource(instance, name.c_str(), MAKEINTRESOURCE(RT_GROUP_ICON));
    HGLOBAL group = groupInfo ? LoadResource(instance, groupInfo) : 0;
    const auto* g = group ? static_cast<const uint8_t*>(LockResource(group)) : nullptr;
    DWORD gsize = groupInfo ? SizeofResource(instance, groupInfo) : 0;
    WORD imageId = 0;
    // The list has a 6-byte header with the count at byte 4, then entries of 14 bytes whose last
    // two hold the image's number: 6 + 12 = 18 for the first entry. The size is checked before
    // that entry is read.
    if (g && gsize >= 6 + 14 && (g[4] | (g[5] << 8)) >= 1) imageId = static_cast<WORD>(g[18] | (g[19] << 8));
    if (group) FreeResource(group);
    if (!imageId) return;
    HRSRC imageInfo = FindResource(instance, MAKEINTRESOURCE(imageId), MAKEINTRESOURCE(RT_ICON));
    HGLOBAL image = imageInfo ? LoadResource(instance, imageInfo) : 0;
    const auto* p = image ? static_cast<const uint8_t*>(LockResource(image)) : nullptr;
    size_t size = imageInfo ? SizeofResource(instance, imageInfo) : 0;
    // Reads little-endian numbers without checking bounds, so every use has to come after a test
    // of size that covers it.
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) | (p[at + 3] << 24));
    };
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(p[at] | (p[at + 1] << 8)); };
    // The header gives twice the icon's height because the colour rows and the mask rows are
    // counted together.
    if (p && size >= 40 && u32(0) == 40 && u32(4) == kIconSize && u32(8) == 2 * kIconSize) {
        uint32_t bits = u16(14);
        // A colour count of 0 means the full palette, such as 16 entries for 4 bits. The shift is
        // done for small depths alone, as shifting by 32 or more is undefined.
        uint32_t colours = u32(32) ? u32(32) : (bits <= 8 ? (1u << bits) : 0);
        if ((bits == 1 || bits == 4 || bits == 8) && colours <= (1u << bits)) {
            // Rows are padded to whole groups of 4 bytes. At 4 bits a pixel, a colour row takes
            // (128 + 31) / 32 * 4 = 16 bytes and a mask row 4. With 16 colours the pixels start at
            // 40 + 64 = 104 and the mask at 104 + 512 = 616, and 744 bytes are needed in all.
            size_t xorStride = (kIconSize * bits + 31) / 32 * 4;
            size_t andStride = (kIconSize + 31) / 32 * 4;
            size_t paletteAt = 40, xorAt = paletteAt + 4 * colours, andAt = xorAt + xorStride * kIconSize;
            // This one test covers the palette, pixel and mask reads in the loops. The vectors are
            // filled after it, so a short image leaves them empty and DrawIconPixels draws
            // nothing.
            if (andAt + andStride * kIconSize <= size) {
                st->icon.assign(kIconSize * kIconSize, 0);
                st->iconMask.assign(kIconSize * kIconSize, true);
                for (int y = 0; y < kIconSize; ++y) {
                    int row = kIconSize - 1 - y;  // bottom row first
                    for (int x = 0; x < kIconSize; ++x) {
                        // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x =
                        // 3 gives bit 12: byte 1, shifted by 8 - 4 - 4 = 0, which is the low half.
                        size_t bit = static_cast<size_t>(x) * bits;
                        uint32_t v =
                            (p[xorAt + xorStride * row + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                        // An index beyond a shortened palette becomes black and does not read
                        // pixel data as a colour. The mask drops the entry's unused fourth byte.
                        uint32_t rgb = v < colours ? (u32(paletteAt + 4 * v) & 0x00FFFFFFu) : 0;
                        bool clear = (p[andAt + andStride * row + x / 8] >> (7 - x % 8)) & 1;
                        st->icon[static_cast<size_t>(y * kIconSize + x)] = rgb;
                        st->iconMask[static_cast<size_t>(y * kIconSize + x)] = clear;
                    }
                }
            }
        }
    }
    if (image) FreeResource(image);
}

// Transparent pixels are replaced by the background colour first, so one plain copy is enough and
// no masked blit is needed.
void DrawIconPixels(HDC hdc, const ControlState& st, COLORREF background) {
    if (st.icon.empty()) return;
    std::vector<uint32_t> px(st.icon.size());
    uint32_t bg = ColorRefToPixel(background);
    for (size_t i = 0; i < px.size(); ++i) px[i] = st.iconMask[i] ? bg : st.icon[i];
    HBITMAP bitmap = CreateBitmap(kIconSize, kIconSize, 1, 32, px.data());
    HDC mem = bitmap ? CreateCompatibleDC(hdc) : 0;
    if (mem) {
        HGDIOBJ old = SelectObject(mem, bitmap);
        BitBlt(hdc, 0, 0, kIconSize, kIconSize, mem, 0, 0, SRCCOPY);
        // The bitmap is taken out of the memory DC before either is deleted, since GDI does not
        // delete a bitmap that is still selected.
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    if (bitmap) DeleteObject(bitmap);
}

void PaintStatic(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc) return;
    ControlFont font(hwnd, hdc);
    RECT r = ClientRectOf(hwnd);
    DWORD type = StyleOf(hwnd) & 0x0F;
    HBRUSH made = 0;
    HBRUSH brush = ControlBrush(hwnd, hdc, CTLCOLOR_STATIC, COLOR_WINDOW, &made);
    FillRect(hdc, &r, brush);
    if (type == SS_BLACKFRAME) {
        FrameSolid(hdc, r, GetSysColor(COLOR_WINDOWFRAME));
    } else if (type == SS_BLACKRECT) {
        FillSolid(hdc, r, GetSysColor(COLOR_WINDOWFRAME));
    } else if (type == SS_ICON) {
        // The background colour for the icon's transparent pixels is read back from the brush the
        // control was just filled with, so they blend in with the parent's choice.
        LOGBRUSH lb{};
        GetObject(brush, sizeof lb, &lb);
        DrawIconPixels(hdc, State(hwnd), lb.lbColor);
    } else {
        DWORD align = (type == SS_CENTER || type == SS_RIGHT) ? type : SS_LEFT;
        DrawLabel(hdc, TextOf(hwnd), r, align, false, GetSysColor(COLOR_WINDOWTEXT));
    }
    // Deleted here and not straight after FillRect, as the other controls do, because the icon
    // branch still reads the brush.
    if (made) DeleteObject(made);
    EndPaint(hwnd, &ps);
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (LRESULT r = 0; FontMessage(hwnd, msg, wParam, lParam, &r)) return r;
    switch (msg) {
    case WM_CREATE:
        if ((StyleOf(hwnd) & 0x0F) == SS_ICON) {
            // An icon static takes the size of its icon, whatever the template said.
            LoadIconPixels(static_cast<HINSTANCE>(GetWindowWord(hwnd, GWW_HINSTANCE)), TextOf(hwnd), &State(hwnd));
            // Width and height change, while the flags leave position, stacking order and
            // activation as they were. The title names the icon, which is read at creation; a
            // later WM_SETTEXT just repaints.
            SetWindowPos(hwnd, 0, 0, 0, kIconSize, kIconSize, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    case WM_PAINT: PaintStatic(hwnd); return 0;
    case WM_SETTEXT: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_NCDESTROY: States().erase(hwnd); break;
    default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---------------------------------------------------------------- classes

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

// Goes by the window's procedure, not by a class name, and is false for an unknown handle. Callers
// test this before ButtonType where the window may be of another class, since the low style bits
// mean something else there.
bool IsButtonClass(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    return w && w->proc == ButtonProc;
}
bool IsEditClass(HWND hwnd) {
    Window* w = LookupWindow(hwnd);
    return w && w->proc == EditProc;
}
bool IsPushButton(HWND hwnd) {
    return IsButtonClass(hwnd) && (ButtonType(hwnd) == BS_PUSHBUTTON || ButtonType(hwnd) == BS_DEFPUSHBUTTON);
}
bool IsDefPushButton(HWND hwnd) { return IsButtonClass(hwnd) && ButtonType(hwnd) == BS_DEFPUSHBUTTON; }

// Does what a click does, whether it came from the mouse, a key or other code. The marks change
// before WM_COMMAND goes out, so a parent that asks with BM_GETCHECK in its handler sees the new
// state. Kinds without the automatic styles keep their mark until the parent sets it.
void ClickButton(HWND hwnd) {
    if (!IsWindowEnabled(hwnd)) return;
    DWORD type = ButtonType(hwnd);
    if (type == BS_AUTORADIOBUTTON) {
        for (HWND other : RadioGroup(hwnd)) SetCheck(other, other == hwnd);
    } else if (type == BS_AUTOCHECKBOX) {
        SetCheck(hwnd, !State(hwnd).checked);
    }
    HWND parent = GetParent(hwnd);
    // The control's number goes in wParam; lParam holds its handle in the low word and the
    // notification code in the high word. The parent may destroy the control during this call.
    if (parent) SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(hwnd)), MAKELONG(hwnd, BN_CLICKED));
}

HWND NextInRadioGroup(HWND hwnd, bool backwards) {
    if (!IsButtonClass(hwnd) || ButtonType(hwnd) != BS_AUTORADIOBUTTON) return 0;
    std::vector<HWND> group = RadioGroup(hwnd);
    auto at = std::find(group.begin(), group.end(), hwnd);
    if (at == group.end() || group.size() < 2) return 0;
    size_t i = static_cast<size_t>(at - group.begin());
    // Wraps round at both ends. In a group of three, backwards from 0 is (0 + 2) % 3 = 2 and
    // forwards from 2 is 3 % 3 = 0. Adding size - 1 instead of subtracting 1 keeps the unsigned
    // index from wrapping below zero.
    return group[(i + (backwards ? group.size() - 1 : 1)) % group.size()];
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
