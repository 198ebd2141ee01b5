// The pop-up menu and the commands it carries.
#pragma once

#include "menu.h"
#include "win/types.h"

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

LRESULT OnRButtonDown(HWND hwnd, LPARAM lParam);
// A file dropped on the window, or handed over by a second launch, opens as
// Open opens the chosen one.
LRESULT OnDropFiles(HWND hwnd, WPARAM wParam);
LRESULT OnCommand(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Opens a file as every open does (the command line, Open, a drop, a
// second launch, Recent): a file the recent list holds opens in its
// remembered code and at its remembered top line; the place of the file
// shown until then is noted first. 1 when it opened.
int16_t OpenKnownDocument(LPCSTR file);

// The usage text of the program; shown at start without a file and by the
// help command.
void ShowUsage(HWND owner);
