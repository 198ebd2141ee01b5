// The clipboard of the layer, over the system clipboard.
#pragma once

#include "win/types.h"

WIN_API_BEGIN

extern "C" {

// The clipboard is opened by one window at a time; 0 when it is open already.
BOOL OpenClipboard(HWND hwnd);
// Gives up what the clipboard holds; a bitmap it owns is deleted.
BOOL EmptyClipboard(void);
// CF_BITMAP: the bitmap (selected into no DC) now belongs to the clipboard,
// which puts its pixels on the system clipboard as an image that other
// programs read as image/png or image/bmp. Returns the handle, 0 when the
// clipboard is not open or the format is not taken (the caller keeps it).
HANDLE SetClipboardData(UINT format, HANDLE data);
BOOL CloseClipboard(void);
// The bitmap the clipboard owns for CF_BITMAP, 0 when none; it stays the
// clipboard's.
HANDLE GetClipboardData(UINT format);

}  // extern "C"

WIN_API_END
