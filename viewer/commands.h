// The pop-up menu and the commands it carries.
#pragma once

#include "menu.h"
#include "win/types.h"

// Loads the menu and sets its marks from the settings; first step of the
// main window's creation.
void LoadPopupMenu();
// Destroys both menus where they still exist (close and destroy both do it).
void DestroyPopupMenus();

// Reads the document's file again from its path with code as the code in
// use (ReadDocumentAgain), sets the Codes marks, and lays the text out and
// repaints it, keeping the top line where the text still has it. When the
// file cannot be read again, the text, the code and the marks stay as they
// were and the user sees the message Open would show; the result is 0.
// Also 0, and nothing happens, when no document is loaded.
int16_t ReadAgainWithCode(HWND hwnd, int16_t code);

// Loads the font library's extension set the first time a code of GBK text
// is in use; the pairs it holds draw as boxes until then. ReleaseExtFonts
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
