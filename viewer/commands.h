// The pop-up menu and the commands it carries.
#pragma once

#include "menu.h"
#include "win/types.h"

// Loads the menu and sets its marks from the settings; first step of the
// main window's creation.
void LoadPopupMenu();
// Destroys both menus where they still exist (close and destroy both do it).
void DestroyPopupMenus();

LRESULT OnRButtonDown(HWND hwnd, LPARAM lParam);
LRESULT OnCommand(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The usage text of the program; shown at start without a file and by the
// help command.
void ShowUsage(HWND owner);
