// USER operations of the layer, under their Windows names.
//
// Windows are shown by Qt widgets, but nothing of Qt is visible here. Every
// window owns a backing surface that GDI draws into; the widget only shows it.
#pragma once

#include "win/types.h"

WIN_API_BEGIN

// ---------------------------------------------------------------- records and constants
struct CREATESTRUCT {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int16_t cy;
    int16_t cx;
    int16_t y;
    int16_t x;
    DWORD style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

// WM_SIZE wParam.
enum : WPARAM { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
// PeekMessage.
enum : UINT { PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001 };
// GetWindowWord / GetWindowLong indices for the layer's own fields; a
// non-negative index reaches the cbWndExtra bytes of the window.
inline constexpr int16_t GWW_HINSTANCE = -6;
inline constexpr int16_t GWW_HWNDPARENT = -8;
inline constexpr int16_t GWW_ID = -12;
inline constexpr int16_t GWL_STYLE = -16;
inline constexpr int16_t GWL_WNDPROC = -4;
// GetWindow.
enum : UINT { GW_HWNDFIRST = 0, GW_HWNDLAST = 1, GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4, GW_CHILD = 5 };
// WM_ACTIVATE wParam.
enum : WPARAM { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };

extern "C" {

// ---------------------------------------------------------------- pointers in lParam
// lParam is 32 bits wide but pointers here are wider. A message that carries
// a record (WM_CREATE's CREATESTRUCT, a dialog's init parameter) carries a
// token instead, good until it is released; 0 stands for the null pointer.
LPARAM PlatformPointerToLParam(const void* p);
void* PlatformLParamToPointer(LPARAM lParam);
void PlatformReleaseLParam(LPARAM lParam);

// ---------------------------------------------------------------- classes
BOOL RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCSTR className, HINSTANCE hInstance);
WORD GetClassWord(HWND hwnd, int16_t index);
// GCW_HBRBACKGROUND, GCW_HICON, GCW_HCURSOR; returns the previous value. The
// class is shared: every window of it sees the new value.
WORD SetClassWord(HWND hwnd, int16_t index, WORD value);
int16_t GetClassName(HWND hwnd, LPSTR buffer, int16_t size);

// ---------------------------------------------------------------- windows
// A WS_CHILD window lives inside hwndParent's client area; any other window
// with a hwndParent is owned by it: it stays above its owner and is destroyed
// with it. WM_CREATE's lParam is a token (PlatformLParamToPointer) for a
// CREATESTRUCT whose lpCreateParams is param; -1 from WM_CREATE fails it.
HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int16_t x, int16_t y, int16_t width, int16_t height,
                  HWND hwndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int16_t cmdShow);
void UpdateWindow(HWND hwnd);
// Sets the caption shown on the screen; every call is also recorded.
void SetWindowText(HWND hwnd, LPCSTR text);
int16_t GetWindowText(HWND hwnd, LPSTR buffer, int16_t size);
int16_t GetWindowTextLength(HWND hwnd);
HWND GetParent(HWND hwnd);
HWND GetWindow(HWND hwnd, UINT cmd);
void GetClientRect(HWND hwnd, RECT* rect);
void GetWindowRect(HWND hwnd, RECT* rect);
void MoveWindow(HWND hwnd, int16_t x, int16_t y, int16_t width, int16_t height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int16_t x, int16_t y, int16_t cx, int16_t cy, UINT flags);
// A top-level window's show state (SW_SHOWNORMAL, SW_SHOWMINIMIZED or
// SW_SHOWMAXIMIZED) and its normal rectangle, the one it has or takes back
// when restored, in GetWindowRect's terms. Set: the rectangle is first held
// to the work area (the screen less the desktop's panels), smaller and then
// moved, with room for the frame once the window has been shown, so a
// window remembered on a larger or another screen shows whole;
// the window is then shown with showCmd. FALSE for a window that is no
// top-level window of ours.
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);
void ClientToScreen(HWND hwnd, POINT* pt);
void ScreenToClient(HWND hwnd, POINT* pt);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetActiveWindow(void);
HWND SetActiveWindow(HWND hwnd);
BOOL BringWindowToTop(HWND hwnd);
WORD GetWindowWord(HWND hwnd, int16_t index);
WORD SetWindowWord(HWND hwnd, int16_t index, WORD value);
LONG GetWindowLong(HWND hwnd, int16_t index);
LONG SetWindowLong(HWND hwnd, int16_t index, LONG value);
LRESULT CallWindowProc(WNDPROC_T proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// WM_ERASEBKGND fills the update region with the class brush (a brush handle
// or a system colour + 1), WM_CLOSE destroys the window, WM_PAINT validates;
// everything else gives 0.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------- messages
// The program has one queue. SendMessage calls the window procedure at once;
// HWND_BROADCAST reaches every top-level window and gives 0.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// PostMessage alone may be called from any thread: a message posted from
// another one joins the queue behind what is there and wakes a loop that
// waits (a window destroyed meanwhile never gets it; HWND_BROADCAST is
// refused there).
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Hands out queued messages first, then WM_PAINT for a damaged window, and
// only then waits for input. Returns 0 for WM_QUIT, else nonzero.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT msgMin, UINT msgMax);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT msgMin, UINT msgMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
void PostQuitMessage(int16_t exitCode);
DWORD GetMessageTime(void);
DWORD GetTickCount(void);

// A message number of its own for a name, the same for the same name (in
// any case) for the life of the program: 0xC000 to 0xFFFF, 0 when the name
// is empty or the numbers are used up.
UINT RegisterWindowMessage(LPCSTR name);

// ---------------------------------------------------------------- painting
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
void ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
// Moves the client pixels by (dx, dy) within rect (whole client when null),
// clipped to clip when given, and damages the strip left uncovered.
void ScrollWindow(HWND hwnd, int16_t dx, int16_t dy, const RECT* rect, const RECT* clip);

// ---------------------------------------------------------------- input
HWND SetCapture(HWND hwnd);
void ReleaseCapture(void);
HWND GetCapture(void);
HWND SetFocus(HWND hwnd);
HWND GetFocus(void);
int16_t GetKeyState(int16_t virtKey);
BOOL GetCursorPos(POINT* pt);
HCURSOR SetCursor(HCURSOR cursor);

// ---------------------------------------------------------------- scroll bars
// A window's scroll bar shows while its range is not 0 to 0; showing or
// hiding it changes the client size (and sends WM_SIZE). The bar never moves
// by itself: the window procedure sets the position when it handles
// WM_VSCROLL / WM_HSCROLL. Positions and ranges are kept as 32-bit numbers;
// SB_THUMBTRACK and SB_THUMBPOSITION carry the position as the whole 32-bit
// lParam (the low word alone is the position whenever it is below 32768).
void SetScrollRange(HWND hwnd, int16_t bar, int16_t minPos, int16_t maxPos, BOOL redraw);
int16_t SetScrollPos(HWND hwnd, int16_t bar, int16_t pos, BOOL redraw);
int16_t GetScrollPos(HWND hwnd, int16_t bar);
void GetScrollRange(HWND hwnd, int16_t bar, int16_t* minPos, int16_t* maxPos);
void ShowScrollBar(HWND hwnd, int16_t bar, BOOL show);
// 32-bit forms of the above, for documents of more than 32767 lines.
void SetScrollRange32(HWND hwnd, int16_t bar, int32_t minPos, int32_t maxPos, BOOL redraw);
int32_t SetScrollPos32(HWND hwnd, int16_t bar, int32_t pos, BOOL redraw);
int32_t GetScrollPos32(HWND hwnd, int16_t bar);
void GetScrollRange32(HWND hwnd, int16_t bar, int32_t* minPos, int32_t* maxPos);

// ---------------------------------------------------------------- menus
HMENU CreateMenu(void);
HMENU CreatePopupMenu(void);
// MF_POPUP takes the sub-menu handle as id; the sub-menu then belongs to menu.
BOOL AppendMenu(HMENU menu, UINT flags, UINT idNewItem, LPCSTR text);
// Removes an item (by command or by position); a pop-up it holds is destroyed with it.
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
// Parses a MENU resource: a header of two words (version, offset), then the
// items, each a flags word, an id word (absent for MF_POPUP) and NUL-ended
// text; MF_END marks the last item of each level.
HMENU LoadMenu(HINSTANCE hInstance, LPCSTR name);
HMENU LoadMenuIndirect(const void* data, DWORD size);
HMENU GetSubMenu(HMENU menu, int16_t pos);
int16_t GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int16_t pos);
int16_t GetMenuString(HMENU menu, UINT item, LPSTR buffer, int16_t size, UINT flags);
// By command (MF_BYCOMMAND) the search reaches into nested pop-ups. Both
// return the previous state (MF_CHECKED / MF_GRAYED bits) or -1 (0xFFFF as
// DWORD for CheckMenuItem) when the item does not exist.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
BOOL IsMenu(HMENU menu);
// Destroys the menu and every pop-up nested in it.
BOOL DestroyMenu(HMENU menu);
// Shows the menu with its top-left corner at the screen point; the chosen
// command is posted to owner as WM_COMMAND. Returns after the menu closes.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int16_t x, int16_t y, int16_t reserved, HWND owner, const RECT* rect);

// ---------------------------------------------------------------- accelerators
// An RT_ACCELERATOR resource is a row of 5-byte entries: a flags byte
// (FVIRTKEY, FSHIFT, FCONTROL, FALT; 0x80 marks the last entry), the key
// word (a virtual key with FVIRTKEY, else a character) and the command word.
// The table is a resource: it lives as long as the program's resources.
HACCEL LoadAccelerators(HINSTANCE hInstance, LPCSTR name);
// A key-down (a character, for entries without FVIRTKEY) that matches an
// entry, with the shift keys held as it asks, is sent to hwnd at once as
// WM_COMMAND with the command in wParam and 1 in the high word of lParam;
// the caller then dispatches nothing for that message. TRUE when it did.
BOOL TranslateAccelerator(HWND hwnd, HACCEL accel, const MSG* msg);

// ---------------------------------------------------------------- message boxes
// A modal box over its owner (the program's other windows included with
// MB_TASKMODAL). Returns the button chosen (IDOK, IDCANCEL, ...). Every
// call is recorded; a scripted answer, when one is armed, is returned
// without showing anything.
int16_t MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);

// The system's warning sound; type is an MB_ICON* style or 0xFFFF. Recorded
// as "MessageBeep" with the type as its style.
void MessageBeep(UINT type);

// ---------------------------------------------------------------- icons, cursors
HICON LoadIcon(HINSTANCE hInstance, LPCSTR name);
HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR name);
BOOL DestroyIcon(HICON icon);

// ---------------------------------------------------------------- screen
int16_t GetSystemMetrics(int16_t index);

}  // extern "C"

// Accelerator entry flags.
enum : BYTE { FVIRTKEY = 0x01, FNOINVERT = 0x02, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10 };

// GetSystemMetrics indices.
enum : int16_t {
    SM_CXSCREEN = 0,
    SM_CYSCREEN = 1,
    SM_CXVSCROLL = 2,
    SM_CYHSCROLL = 3,
    SM_CYCAPTION = 4,
    SM_CXBORDER = 5,
    SM_CYBORDER = 6,
    SM_CXDLGFRAME = 7,
    SM_CYDLGFRAME = 8,
    SM_CXICON = 11,
    SM_CYICON = 12,
    SM_CXCURSOR = 13,
    SM_CYCURSOR = 14,
    SM_CYMENU = 15,
    SM_CXFULLSCREEN = 16,
    SM_CYFULLSCREEN = 17,
};

// ---------------------------------------------------------------- rectangles (selection and bitmap export)
extern "C" {

// Empty means no area: right <= left or bottom <= top (signed comparisons).
BOOL IsRectEmpty(const RECT* rect);
void SetRectEmpty(RECT* rect);
void SetRect(RECT* rect, int16_t left, int16_t top, int16_t right, int16_t bottom);
void CopyRect(RECT* dst, const RECT* src);
// Nonzero when the intersection has an area; dst is emptied otherwise.
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);

}  // extern "C"

WIN_API_END
