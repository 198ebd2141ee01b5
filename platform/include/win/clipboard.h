// The clipboard of the layer, over the system clipboard.
#pragma once

#include "win/types.h"

WIN_API_BEGIN

extern "C" {

// A format of the layer's own: text in UTF-8. The data is a movable global
// memory block holding the text, ended by a NUL or by the end of the block.
// The block then belongs to the clipboard, which frees it when it is
// emptied or given other text, and offers the text to other programs as
// text/plain;charset=utf-8 and UTF8_STRING, beside the image of a bitmap
// given to it as well.
enum : UINT { CF_UTF8TEXT = 0x0200 };

// The clipboard is opened by one window at a time; 0 when it is open already.
BOOL OpenClipboard(HWND hwnd);
// Gives up what the clipboard holds; a bitmap it owns is deleted.
BOOL EmptyClipboard(void);
// CF_BITMAP: the bitmap (selected into no DC) now belongs to the clipboard,
// which puts its pixels on the system clipboard as an image that other
// programs read as image/png or image/bmp. CF_UTF8TEXT: a block of text, as
// above. Returns the handle, 0 when the clipboard is not open or the format
// is not taken (the caller keeps it).
HANDLE SetClipboardData(UINT format, HANDLE data);
BOOL CloseClipboard(void);
// The bitmap the clipboard owns for CF_BITMAP, or its block for
// CF_UTF8TEXT; 0 when none. It stays the clipboard's.
HANDLE GetClipboardData(UINT format);

// Layer extension: the primary selection of X11, which a middle click in
// another program pastes. With a source the program holds it: whenever
// another program reads it, source is called for the text (a block as for
// CF_UTF8TEXT, or 0 for none), which the layer frees after use. It is held
// until the next call (0 lets it go, if it is still the program's) or until
// another program takes it. FALSE where there is no primary selection.
typedef HGLOBAL (*PRIMARYTEXTPROC)(void);
BOOL PlatformSetPrimarySelection(PRIMARYTEXTPROC source);

}  // extern "C"

WIN_API_END
