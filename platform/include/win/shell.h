// SHELL operations of the layer: files dropped on a window.
#pragma once

#include "win/types.h"

WIN_API_BEGIN

extern "C" {

// A window that accepts files gets WM_DROPFILES when local files are
// dropped on it, and when a second launch of the program hands its file
// over. Addresses that name no local file are refused.
void DragAcceptFiles(HWND hwnd, BOOL accept);
// With index 0xFFFF the number of files; else the length of that file's
// path (without its NUL) when buffer is null, or the bytes copied into
// buffer (at most size - 1, always NUL-ended). 0 for a bad drop or index.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
// Where the files were dropped, in the window's client coordinates; FALSE
// when they came from a second launch rather than the mouse.
BOOL DragQueryPoint(HDROP drop, POINT* pt);
// The drop is done with: its handle goes.
void DragFinish(HDROP drop);

}  // extern "C"

WIN_API_END
