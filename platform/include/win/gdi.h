// GDI operations of the layer, under their Windows names.
//
// Device contexts draw into 32-bit pixel surfaces (memory bitmaps, window
// surfaces that USER shows, and the desktop). The display is true colour:
// 32 bits a pixel, no hardware palette. Fonts are bitmap faces read from
// Windows .FON files; each font resource of a file is one face.
#pragma once

#include "win/types.h"

WIN_API_BEGIN

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    int16_t lbHatch;
};
enum : UINT { BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1 };
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

extern "C" {

// ---------------------------------------------------------------- device contexts
// A memory DC compatible with hdc (0 = the display). It starts with a 1x1
// monochrome bitmap selected, so a bitmap made compatible with a fresh
// memory DC is monochrome.
HDC CreateCompatibleDC(HDC hdc);
// Releases a DC of any kind; what is selected into it stays with its owner.
BOOL DeleteDC(HDC hdc);

// The desktop window, and device contexts of windows. GetDC(0) and
// GetDC(GetDesktopWindow()) draw on the whole screen; for any other window
// the DC covers its client area (GetWindowDC: the whole window). ReleaseDC
// returns 1 when it released hdc, 0 when hdc is no DC of that window.
HWND GetDesktopWindow();
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int16_t ReleaseDC(HWND hwnd, HDC hdc);

// Device capabilities of the display (memory DCs answer as the display).
int16_t GetDeviceCaps(HDC hdc, int16_t index);

// ---------------------------------------------------------------- objects
HBITMAP CreateCompatibleBitmap(HDC hdc, int16_t width, int16_t height);
// A bitmap of 1 plane with 1 or 32 bits a pixel; bits (rows of whole 16-bit
// words, as the 16-bit system lays them out) may be null for a cleared bitmap.
HBITMAP CreateBitmap(int16_t width, int16_t height, UINT planes, UINT bitsPerPixel, const void* bits);
HBRUSH CreateSolidBrush(COLORREF color);
// The registered face of that name (any case) nearest in height; a
// negative lfHeight asks for that character height. 0 when no registered
// face has the name: there is no stand-in, so a missing font set shows as a
// failure. An empty name gives the system face.
HFONT CreateFontIndirect(const LOGFONT* lf);
HGDIOBJ GetStockObject(int16_t index);
// Returns the object of the same kind that was selected before, or 0 when
// the object cannot be selected (a bitmap already in another DC, a bitmap
// into a window DC, an unknown handle).
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
// Refuses (returns 0) stock objects, objects selected into a DC, and
// handles that are not GDI objects.
BOOL DeleteObject(HGDIOBJ obj);
// Copies at most cb bytes of the object's record (BITMAP, LOGFONT, LOGBRUSH,
// or the entry count of a palette as a WORD); returns the bytes copied.
int16_t GetObject(HGDIOBJ obj, int16_t cb, void* out);

// ---------------------------------------------------------------- attributes
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int16_t SetBkMode(HDC hdc, int16_t mode);
int16_t GetBkMode(HDC hdc);
// TA_LEFT, TA_CENTER, TA_RIGHT with TA_TOP, TA_BASELINE, TA_BOTTOM.
// TA_UPDATECP has no effect: DCs keep no current position.
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);

// ---------------------------------------------------------------- drawing
// One line of single-byte text in the selected font. In OPAQUE mode every
// character cell is filled with the background colour first.
BOOL TextOut(HDC hdc, int16_t x, int16_t y, LPCSTR text, int16_t count);
// Width of the text in the low word, height of the font in the high word.
DWORD GetTextExtent(HDC hdc, LPCSTR text, int16_t count);
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm);
int16_t FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
// Negative extents cover the half-open span towards smaller coordinates,
// so (x, y, w, h) means the pixels between x and x + w, y and y + h.
BOOL PatBlt(HDC hdc, int16_t x, int16_t y, int16_t width, int16_t height, DWORD rop);
BOOL BitBlt(HDC dst, int16_t x, int16_t y, int16_t width, int16_t height, HDC src, int16_t xSrc, int16_t ySrc,
            DWORD rop);
// BitBlt between rectangles of any two sizes: each destination pixel takes
// the source pixel its centre falls on, so a whole-number enlargement
// repeats each pixel as a square. Negative extents (mirroring) are refused.
BOOL StretchBlt(HDC dst, int16_t x, int16_t y, int16_t width, int16_t height, HDC src, int16_t xSrc, int16_t ySrc,
                int16_t srcWidth, int16_t srcHeight, DWORD rop);
// The colour of one pixel; CLR_INVALID outside what the DC may draw.
COLORREF GetPixel(HDC hdc, int16_t x, int16_t y);

// ---------------------------------------------------------------- font registry
// A name without a '/' is looked for in the directory of the library (or
// program) that calls, and nowhere else. Registration is counted per file:
// each AddFontResource needs its RemoveFontResource. AddFontResource returns
// the number of faces the file holds, 0 when it cannot be read as fonts;
// RemoveFontResource returns 0 when the file is not registered.
//
// The caller is named by an address inside it: the inline forms below pass
// one of the calling module's own, so neither inlining nor a tail call can
// make the file be looked for in the wrong directory.
int16_t AddFontResourceFor(LPCSTR file, const void* addressInCaller);
BOOL RemoveFontResourceFor(LPCSTR file, const void* addressInCaller);
static inline int16_t AddFontResource(LPCSTR file) {
    return AddFontResourceFor(file, reinterpret_cast<const void*>(&AddFontResource));
}
static inline BOOL RemoveFontResource(LPCSTR file) {
    return RemoveFontResourceFor(file, reinterpret_cast<const void*>(&RemoveFontResource));
}
// Calls proc for each face of the family (case-insensitive), or for the
// first face of every family when family is null, until proc returns 0.
// Returns the last value proc returned (0 when it was never called).
int16_t EnumFontFamilies(HDC hdc, LPCSTR family, FONTENUMPROC proc, LPARAM data);

}  // extern "C"

// ---------------------------------------------------------------- display, DIBs, palettes (bitmap export)
extern "C" {

// CreateDC("DISPLAY", ...): a DC of the whole screen whose pixels are what
// the person sees at the moment it is made: the program's windows as they
// are shown, over the real screen where the window system lets a program
// read it, black elsewhere. Drawing into it changes only that copy. Any
// other driver name gives 0.
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData);

// Copies rows of a bitmap (not selected into any DC) into a DIB. The header
// in info says the layout wanted: biBitCount 1, 4, 8, 24 or 32, BI_RGB,
// biHeight > 0 for bottom-up rows. With bits null only the header is
// completed (biSizeImage; biClrUsed is left as given) and the colour table
// filled. Otherwise the colour table (the colours of the palette selected
// into hdc for 8 bits, fixed tables for 1 and 4) and the rows start..start+
// lines-1 counted from the bottom are written; returns the rows copied, 0 on
// failure. usage must be DIB_RGB_COLORS.
int16_t GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);

// Logical palettes. An entry with PC_EXPLICIT names a slot of the hardware
// palette by the 16-bit number in peRed/peGreen; the display's hardware
// palette is the layer's fixed 256-colour table.
HPALETTE CreatePalette(const LOGPALETTE* palette);
// Returns the palette selected before (the stock palette for a fresh DC).
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL forceBackground);
// The display is true colour: realising maps nothing and returns 0.
UINT RealizePalette(HDC hdc);

}  // extern "C"

WIN_API_END
