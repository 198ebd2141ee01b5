// Bitmap export: copies of a screen rectangle as a display-compatible bitmap
// or as a packed device-independent bitmap, the two copy commands, and the
// writer of DIB files.
#pragma once

#include "win/types.h"

// A packed DIB: one movable global block (handed out unlocked) holding a
// 40-byte BITMAPINFOHEADER, its colour table and the pixel rows, bottom row
// first, each row a whole number of 32-bit words. Its receiver frees it.
typedef HGLOBAL PackedDib;

// Error numbers of the bitmap module; 0 is success.
enum : WORD {
    DIBERR_NONE = 0,
    DIBERR_LOCK = 3,     // "Error locking memory!"
    DIBERR_OPEN = 4,     // "Error opening file!"
    DIBERR_HANDLE = 20,  // "Invalid Handle"
    DIBERR_WRITE = 21,   // "Error writing file!"
};
// The text of an error number; "" for 0 and numbers the module does not use.
LPCSTR DibErrorText(WORD error);

// Screen rectangle (not changed) -> bitmap compatible with the display,
// selected into no DC, owned by the caller; 0 when the rectangle is empty or
// lies off the screen.
HBITMAP CaptureScreenBitmap(const RECT* rect);
// Screen rectangle (not changed) -> PackedDib owned by the caller, or 0.
PackedDib CaptureScreenDib(const RECT* rect);
// The bitmap (selected into no DC) and palette (0: the stock palette) stay
// the caller's.
PackedDib BitmapToDib(HBITMAP bitmap, HPALETTE palette);
// One explicit entry per hardware colour of the display, or 0 when the
// display has no palette.
HPALETTE CreateDevicePalette();
// SIZEPALETTE, else NUMCOLORS; stops the program when both are 0.
int16_t DeviceColorCount(HDC hdc);
// Colour-table entries / bytes after a BITMAPINFOHEADER or BITMAPCOREHEADER.
WORD DibNumColors(const void* header);
WORD DibPaletteSize(const void* header);

// Writes "BM" file header + the whole block. The file is replaced only when
// every byte was written; the block stays the caller's.
WORD WriteDibFile(PackedDib dib, LPCSTR path);
// count when every byte went out, 0 when a write came up short; pieces of at
// most 32767 bytes.
DWORD WriteHuge(HFILE file, const void* data, DWORD count);
WORD FreeDib(PackedDib dib);

// Commands of the pop-up menu, run by the main window procedure.
void CopySelectionToClipboard(HWND hwnd);  // "to C&lipboard"
void SaveSelectionToFile(HWND hwnd);       // "to .&DIB file"
