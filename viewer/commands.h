// The pop-up menu and the commands it carries.
#pragma once

#include "win/types.h"

// Command numbers of the pop-up menu items. The dialogs, the selection and
// the copy commands refer to the same numbers.
enum : WORD {
    IDM_OPEN = 2,
    IDM_EXIT = 5,
    IDM_USAGE = 30,
    IDM_ABOUT = 31,
    IDM_TO_CLIPBOARD = 43,
    IDM_TO_DIB = 44,
    IDM_COLORS = 45,
    IDM_PAGE = 46,
    IDM_JIANTI = 51,
    IDM_FANTI = 52,
    IDM_GB = 56,
    IDM_HZ = 57,
    IDM_GBK = 58,
    IDM_UTF8 = 59,
};

// The loaded menu resource and its pop-up 0, which the right button shows
// and in which every command is checked and grayed by number.
extern HMENU LoadedMenu;
extern HMENU PopupMenu;

// Loads the menu and sets its marks from the settings; first step of the
// main window's creation.
void LoadPopupMenu();
// Destroys both menus where they still exist (close and destroy both do it).
void DestroyPopupMenus();

// Loads the font library's extension set the first time GBK or UTF-8 is
// in use; the pairs it holds draw as boxes until then. ReleaseExtFonts
// unloads it when it was loaded.
void UseExtFonts();
void ReleaseExtFonts();

// The step after a change of line width, spacing or code: top line, lines
// counted again, line height recomputed, ranges recomputed, repainted.
void Reflow(HWND hwnd);

LRESULT OnRButtonDown(HWND hwnd, LPARAM lParam);
LRESULT OnCommand(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The usage text of the program; shown at start without a file and by the
// help command.
void ShowUsage(HWND owner);
