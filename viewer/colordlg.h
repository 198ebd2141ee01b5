// The colour dialog: text and background colours chosen from a grid of 16,
// applied at once while the dialog stays open beside a usable main window.
#pragma once

#include "win/types.h"

// The grid the dialog shows; kept for the whole run, never saved.
extern COLORREF CustomColours[16];
// 1 exactly while the colour dialog runs; the only guard against a second.
extern int16_t ColourDialogOpen;

// Controls of the colour template the hook talks to.
enum : int16_t {
    IDC_COLOURGRID = 721,
    IDC_TEXTRADIO = 111,
    IDC_BACKRADIO = 112,
    IDC_RED = 706,
    IDC_GREEN = 707,
    IDC_BLUE = 708,
};

// Class of the hidden window that owns the colour dialog (registered at
// start-up), so that the modal dialog disables only it, never the main window.
inline constexpr LPCSTR kHiddenOwnerClass = "ModelessPopup";

extern "C" UINT COLORMODELESSHOOK(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Runs the dialog; the result colour when it ended with a colour, else
// 0xFFFFFFFF (also at once when a colour dialog is already open).
DWORD ChooseColours(HWND mainWindow);

// Colors (45): ChooseColours, message 1025 unless it gave 0xFFFFFFFF, focus
// back to the main window. Returns 0.
LRESULT OnColorsCommand(HWND window);
