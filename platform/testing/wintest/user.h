// What tests (and the soak test) use to drive windows from inside the
// program: a hook that runs whenever the layer's loops are idle, real input
// events sent to the widgets of windows, the open menu, message box and file
// dialog, and the pixels of a window. Nothing of Qt shows here.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win/types.h"

// ---------------------------------------------------------------- loops
// Called whenever the queue is empty: in GetMessage, and inside the loops of
// menus, message boxes and file dialogs. A hook may be called again from a
// modal loop that it opened itself, so hooks are written as state machines.
// An empty function removes the hook.
void PlatformTest_SetIdleHook(std::function<void()> hook);
bool PlatformTest_HasIdleHook();
// Handles Qt's events and dispatches every posted message and paint until
// nothing is left (for tests that run no message loop of their own). A
// WM_QUIT stays queued.
void PlatformTest_Pump();
// Pumps until done() is true; false when timeoutMs passed first.
bool PlatformTest_PumpUntil(const std::function<bool()>& done, int timeoutMs);
// Takes a posted WM_QUIT, if any, with its exit code.
bool PlatformTest_TakeQuit(int16_t* code);
// Empties the queue (and drops a posted WM_QUIT).
void PlatformTest_ClearQueue();

// ---------------------------------------------------------------- menus
struct TestMenuItem {
    std::string text;  // as given, '&' included
    bool checked = false;
    bool grayed = false;
    bool separator = false;
    bool popup = false;
};
// Whether TrackPopupMenu is showing a menu now.
bool PlatformTest_MenuOpen();
// The items of the open menu, or of the pop-up reached by the item texts of
// path ('&' may be left out).
std::vector<TestMenuItem> PlatformTest_MenuItems(const std::vector<std::string>& path = {});
// Chooses the item at the end of path as a click would; false when it does
// not exist, is grayed, or is a pop-up.
bool PlatformTest_MenuChoose(const std::vector<std::string>& path);
// Closes the menu without a choice.
void PlatformTest_MenuClose();
// Screen position of the open menu's top-left corner.
bool PlatformTest_MenuPosition(POINT* pt);

// ---------------------------------------------------------------- message boxes
// A real message box is open (no scripted answer was armed for it). On Qt's
// offscreen platform boxes, menus and file dialogs are shown only while an
// idle hook is set, since only a test can answer them there; without one a
// box answers with its first button and a menu or dialog chooses nothing.
bool PlatformTest_MessageBoxOpen();
std::string PlatformTest_MessageBoxText();
// Clicks the box's button of that answer (IDOK, IDCANCEL, IDYES, ...).
bool PlatformTest_MessageBoxAnswer(int16_t id);

// ---------------------------------------------------------------- the open dialog
// The fields of the last OPENFILENAME handed to GetOpenFileName (also when a
// script answered it). GetOpenFileName answers by script with kind
// "GetOpenFileName": a nonzero result with the path as text, or 0 to cancel.
struct RecordedOpenFileName {
    DWORD structSize = 0;
    HWND owner = 0;
    std::vector<std::string> filters;  // "description|pattern"
    DWORD filterIndex = 0;
    DWORD maxFile = 0;
    std::string initialFile;
    std::string title;
    DWORD flags = 0;
    bool customFilter = false, fileTitle = false, initialDir = false, defExt = false, hook = false,
         templateName = false;
};
RecordedOpenFileName PlatformTest_LastOpenFileName();
// A real open dialog is showing.
bool PlatformTest_FileDialogOpen();
// Chooses the path in the open dialog and presses Open; or cancels it.
bool PlatformTest_FileDialogAccept(const char* path);
bool PlatformTest_FileDialogCancel();
// The folder the open dialog shows; "" when none is open.
std::string PlatformTest_FileDialogFolder();

// ---------------------------------------------------------------- input
// Real Qt events sent to the widget that shows a window's client area, at
// client coordinates (outside the client area and negative ones too).
// keys holds MK_SHIFT / MK_CONTROL and the buttons held (MK_LBUTTON, ...).
enum class TestMouse { Press, Release, DoubleClick, Move };
enum class TestButton { Left, Right, Middle };
bool PlatformTest_Mouse(HWND hwnd, TestMouse kind, TestButton button, int16_t x, int16_t y, unsigned keys = 0);
bool PlatformTest_Wheel(HWND hwnd, int16_t x, int16_t y, int16_t delta, unsigned keys = 0);
// A key by its virtual-key code; a held key repeats as press events with
// autoRepeat set, and ends with one release without it.
bool PlatformTest_Key(HWND hwnd, WORD vk, bool press, bool autoRepeat = false, unsigned keys = 0);

// Text typed into a window, each character as a key that brings only its
// text, or with committed set as one string an input method commits.
bool PlatformTest_TypeText(HWND hwnd, const char* utf8, bool committed = false);
// Addresses dropped in the middle of a window's client area, as a file
// manager drops them; true when the window took the drop.
bool PlatformTest_DropUrls(HWND hwnd, const std::vector<std::string>& urls);

// ---------------------------------------------------------------- scroll bars
enum class TestScrollPart { LineUp, LineDown, PageUp, PageDown, Top, Bottom };
// A mouse click (press and release) on an arrow or on the trough of a
// window's bar (not Top/Bottom); false when the bar is not shown.
bool PlatformTest_ScrollClick(HWND hwnd, int16_t bar, TestScrollPart part);
// The bar's own action, as its context menu or keyboard triggers it.
bool PlatformTest_ScrollAction(HWND hwnd, int16_t bar, TestScrollPart part);
// Opens the bar's context menu (Top, Bottom, page and line steps) as a
// right click on it does; the menu is worked like any tracked menu.
bool PlatformTest_ScrollContextMenu(HWND hwnd, int16_t bar);
// Drags the thumb through the positions, then releases it (if release).
bool PlatformTest_ScrollDrag(HWND hwnd, int16_t bar, const std::vector<int32_t>& positions, bool release = true);
bool PlatformTest_ScrollBarShown(HWND hwnd, int16_t bar);
// Where the bar's thumb stands, -1 without a bar.
int32_t PlatformTest_ScrollBarValue(HWND hwnd, int16_t bar);

// ---------------------------------------------------------------- windows
// The client surface of a window as it stands (0x00RRGGBB, rows top first).
bool PlatformTest_WindowPixels(HWND hwnd, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height);
// The client area as its widget shows it, in device pixels.
bool PlatformTest_ShownPixels(HWND hwnd, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height);
// One pixel as a COLORREF; 0xFFFFFFFF outside the surface.
COLORREF PlatformTest_WindowPixel(HWND hwnd, int32_t x, int32_t y);
// Qt widgets alive in the program: the widgets of destroyed windows go too.
int32_t PlatformTest_LiveWidgets();
// Resizes a window's frame as a person dragging its border would.
bool PlatformTest_Resize(HWND hwnd, int16_t width, int16_t height);
