// The Page Setup and About dialogs and the two commands that open them.
#pragma once

#include "document/layout.h"
#include "win/types.h"

// Each dialog posts itself one of these whenever a static control asks for
// its colours; the message draws the dialog's Chinese text after the control
// has painted itself.
inline constexpr UINT WM_DRAWCREDIT = WM_USER + 2;  // About: the credit line
inline constexpr UINT WM_DRAWLABELS = WM_USER + 3;  // Page Setup: the two labels

// Controls of the two templates the procedures talk to.
enum : int16_t {
    IDC_CREDIT = 61,      // About: empty static that receives the credit line
    IDC_WIDTHLABEL = 71,  // Page Setup: label of the width field
    IDC_SPACELABEL = 72,  // Page Setup: label of the spacing field
    IDC_WIDTH = 601,      // Page Setup: width in Chinese characters
    IDC_SPACING = 602,    // Page Setup: spacing in pixels
    IDC_LINENUMBER = 603, // Go To: the display line, from 1
};

// The widest line a paint's line buffer holds, in characters (two bytes
// each), with room for the NUL and the end mark after it.
inline constexpr int16_t kMaxLineChars = (kLineBufferBytes - 3) / 2;

extern "C" {
BOOL LINESETUPPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL GOTOLINEPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}

// About (31): the About box, modal to the main window. Returns 0.
LRESULT OnAboutCommand(HWND window);
// Page (46): Page Setup, modal to the main window, then Reflow whichever
// button ended it. Returns 0.
LRESULT OnPageCommand(HWND window);

// With on, the dialogs' controls draw double-byte characters with the font
// set loaded (read as GBK while GBK text is in use); off gives them back
// their own drawing, before the set is unloaded.
void DrawChineseInControls(BOOL on);

// Go To (73): asks for a display line, 1 to LineCount, and makes it the top
// line, clamped as scrolling clamps; anything else is refused with a beep
// and the dialog stays. Returns 0.
LRESULT OnGoToCommand(HWND window);

// Puts the dialog templates "Line_Setup", "AboutBox", "ChooseColor16",
// "FindText16" and "GoToLine"
// into the program's resources; called by RegisterViewerResources.
void RegisterDialogResources(HINSTANCE instance);
