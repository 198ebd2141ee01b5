// The pop-up menu's command numbers and its two handles: what the commands,
// the selection and the resources share, with nothing above it.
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
    // No item carries it: Shift+F10 and the Menu key open the menu with it.
    IDM_KEYMENU = 60,
    IDM_BIG5 = 61,
    IDM_UTF16 = 62,
    IDM_GB18030 = 63,
    IDM_DETECT = 64,
    IDM_FIND = 70,
    // No item carries these two: F3 and Shift+F3 search again.
    IDM_FINDNEXT = 71,
    IDM_FINDPREV = 72,
    IDM_GOTO = 73,
    IDM_SELECTALL = 74,
    // The items of the Recent pop-up, the newest file first.
    IDM_RECENT_FIRST = 80,
    IDM_RECENT_LAST = 88,
    IDM_FITWINDOW = 89,
    // No item carries these: Ctrl with plus, minus and 0 (and the wheel).
    IDM_ZOOMIN = 90,
    IDM_ZOOMOUT = 91,
    IDM_ZOOMRESET = 92,
    // No item carries it: F5 reads the shown file again.
    IDM_RELOAD = 93,
};

// The Recent pop-up's place in the File pop-up.
inline constexpr UINT kRecentMenuPosition = 1;

// The loaded menu resource and its pop-up 0, which the right button shows
// and in which every command is checked and grayed by number.
extern HMENU LoadedMenu;
extern HMENU PopupMenu;
