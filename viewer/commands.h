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
    // No item carries it: Shift+F10 and the Menu key open the menu with it.
    IDM_KEYMENU = 60,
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

// The step after a change of line width, spacing or code: top line, lines
// counted again, line height recomputed, ranges recomputed, repainted.
void Reflow(HWND hwnd);

LRESULT OnRButtonDown(HWND hwnd, LPARAM lParam);
// A file dropped on the window, or handed over by a second launch, opens as
// Open opens the chosen one.
LRESULT OnDropFiles(HWND hwnd, WPARAM wParam);
LRESULT OnCommand(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The usage text of the program; shown at start without a file and by the
// help command.
void ShowUsage(HWND owner);
