// What the control classes of dialogs share: the state each control keeps,
// its font, its text and label drawing, and the window procedures that the
// dialog manager registers (button.cpp, edit.cpp, static.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kernel/handles.h"
#include "win/gdi.h"
#include "win/user.h"

namespace plat {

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

std::map<HWND, ControlState>& States();
ControlState& State(HWND hwnd);

inline constexpr int kIconSize = 32;

// The control's font selected into a DC of it for as long as this lives.
class ControlFont {
public:
    ControlFont(HWND hwnd, HDC hdc) : hdc_(hdc) {
        HFONT font = State(hwnd).font;
        if (hdc && font && HandleKind(font) == ObjectKind::Font) old_ = SelectObject(hdc, font);
    }
    ~ControlFont() {
        if (old_) SelectObject(hdc_, old_);
    }
    ControlFont(const ControlFont&) = delete;
    ControlFont& operator=(const ControlFont&) = delete;

private:
    HDC hdc_;
    HGDIOBJ old_ = 0;
};

// WM_SETFONT and WM_GETFONT, which every control answers alike.
bool FontMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
DWORD StyleOf(HWND hwnd);
DWORD ButtonType(HWND hwnd);
std::string TextOf(HWND hwnd);
RECT ClientRectOf(HWND hwnd);
// Asks the parent for the colours of one control: the brush it gives, or
// the system colour of that kind of control when it gives none.
HBRUSH ControlBrush(HWND hwnd, HDC hdc, WORD type, int16_t fallbackColour, HBRUSH* made);
// A label's text without its '&' marks, and where the marked letter is.
std::string StripMnemonic(const std::string& text, int* marked);
// The width of the first n bytes of s: a double-byte character of the code
// page in use is as wide as the program's drawing of it says, once the
// program handed one in (PlatformSetControlTextOut).
int16_t TextWidth(HDC hdc, const std::string& s, size_t n);
// Draws n bytes of s from byte `from` at (x, y) with the DC's font, through
// the program's drawing when they hold a double-byte character.
void DrawControlText(HDC hdc, int32_t x, int32_t y, const std::string& s, size_t from, size_t n);
int16_t TextHeight(HDC hdc);
// Draws a label in rect: left, centred or right, vertically centred when
// asked, the mnemonic letter underlined.
void DrawLabel(HDC hdc, const std::string& text, const RECT& rect, DWORD align, bool vcentre, COLORREF colour);
// Buttons and edits draw their focus mark themselves.
LRESULT ShowFocus(HWND hwnd, bool focused);

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace plat
