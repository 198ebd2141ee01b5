// Basic types, records and constants of the Windows-style layer.
//
// Widths follow the 16-bit system the viewer was written for: handles, wParam
// and most integers are 16-bit, lParam and colours 32-bit, coordinates signed
// 16-bit. Far pointers are ordinary pointers. Nothing here includes Qt,
// FreeType or POSIX headers: viewer and fontlib see only this layer.
#pragma once

#include <cstddef>
#include <cstdint>

// The layer is built with its symbols hidden: what the public headers
// declare between these two marks is what libplatform.so exports. They wrap
// whole headers, so a declaration added anywhere in one is exported too.
#define WIN_API_BEGIN _Pragma("GCC visibility push(default)")
#define WIN_API_END _Pragma("GCC visibility pop")

#include "win/base.h"

WIN_API_BEGIN

inline constexpr HFILE HFILE_ERROR = -1;
inline constexpr HWND HWND_BROADCAST = 0xFFFF;

// ---------------------------------------------------------------- helpers
inline constexpr WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFFu); }
// The unsigned parameter makes the shift bring in zeros. A negative LPARAM converts modulo 2^32
// first, so -1 yields 0xFFFF.
inline constexpr WORD HIWORD(DWORD v) { return static_cast<WORD>((v >> 16) & 0xFFFFu); }
inline constexpr BYTE LOBYTE(WORD v) { return static_cast<BYTE>(v & 0xFFu); }
inline constexpr BYTE HIBYTE(WORD v) { return static_cast<BYTE>((v >> 8) & 0xFFu); }
// Each half is widened to DWORD before the shift, because a WORD promotes to signed int and a high
// half of 0x8000 or more would shift into the sign bit. Example: lo 0x0010 and hi 0xFFFF give
// 0xFFFF0010, which is -65520 as an LPARAM.
inline constexpr LPARAM MAKELONG(WORD lo, WORD hi) {
    return static_cast<LPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
inline constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return MAKELONG(lo, hi); }
// Red sits in the lowest byte and the top byte stays 0: RGB(255, 128, 0) is 0x000080FF. This is
// the reverse of RGBQUAD, which starts with blue, so the two cannot be copied onto each other.
inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
inline constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
inline constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
inline constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
// Signed client coordinates packed into lParam (x low, y high).
inline constexpr int16_t GET_X_LPARAM(LPARAM lp) { return static_cast<int16_t>(LOWORD(static_cast<DWORD>(lp))); }
// The cast to int16_t restores the sign that packing dropped: a high word of 0xFFF6 comes back as
// -10. Plain HIWORD would give 65526 for a point above the client area.
inline constexpr int16_t GET_Y_LPARAM(LPARAM lp) { return static_cast<int16_t>(HIWORD(static_cast<DWORD>(lp))); }

// A resource named by number instead of by string.
inline LPCSTR MAKEINTRESOURCE(WORD id) { return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(id)); }
// True when no address bit above the low 16 is set, so MAKEINTRESOURCE(12) passes and so does a
// null pointer, as number 0. Test this before reading the name as text, because a number is not a
// readable address.
inline bool IS_INTRESOURCE(LPCSTR p) { return (reinterpret_cast<uintptr_t>(p) >> 16) == 0; }

// ---------------------------------------------------------------- records
struct RECT {
    // Compute widths and heights in int: from -32768 to 32767 is 65535, which no longer fits the
    // int16_t of the fields.
    int16_t left, top, right, bottom;
};
struct POINT {
    int16_t x, y;
};
typedef RECT* LPRECT;
typedef POINT* LPPOINT;

// Where a top-level window stands when it is neither minimised nor
// maximised, and how it is shown (an SW_ value).
struct WINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

// Not packed: the three 16-bit fields end at byte 6 and lParam is normally aligned to byte 8, so
// the record must not be treated as a byte image of the 16-bit one.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

typedef LRESULT (*WNDPROC_T)(HWND, UINT, WPARAM, LPARAM);
// Returns a 16-bit BOOL where a window procedure returns a 32-bit LRESULT. The types are not
// interchangeable, and calling one through the other's pointer type is undefined.
typedef BOOL (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
// A carrier for a procedure of unknown signature. Cast it back to the procedure's real type before
// calling it with arguments or using a result.
typedef void (*FARPROC)();

struct WNDCLASS {
    UINT style;
    WNDPROC_T lpfnWndProc;
    int16_t cbClsExtra;
    int16_t cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
};

static_assert(sizeof(TEXTMETRIC) == 31, "TEXTMETRIC is 31 bytes");


#pragma pack(push, 1)
// bmBits is kept as a 32-bit value so the record keeps its 14 bytes.
struct BITMAP {
    int16_t bmType;
    int16_t bmWidth;
    int16_t bmHeight;
    int16_t bmWidthBytes;
    BYTE bmPlanes;
    BYTE bmBitsPixel;
    uint32_t bmBits;
};
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
struct BITMAPCOREHEADER {
    DWORD bcSize;
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
};
struct RGBQUAD {
    BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
struct RGBTRIPLE {
    BYTE rgbtBlue, rgbtGreen, rgbtRed;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
struct PALETTEENTRY {
    BYTE peRed, peGreen, peBlue, peFlags;
};
struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};
#pragma pack(pop)
static_assert(sizeof(BITMAP) == 14, "BITMAP is 14 bytes");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
static_assert(sizeof(BITMAPCOREHEADER) == 12, "BITMAPCOREHEADER is 12 bytes");
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER is 14 bytes");

// By Windows convention a nonzero result continues the enumeration and 0 stops it. fontType is
// built from the *_FONTTYPE bits.
typedef int16_t (*FONTENUMPROC)(const LOGFONT*, const TEXTMETRIC*, int16_t fontType, LPARAM data);

// Common dialog records.
typedef UINT (*LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    // Conventionally pairs of NUL-ended strings, a label and then its pattern, with one more NUL
    // closing the list. Ordinary string functions see only the first label.
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    // By convention an index into lpstrFile where the bare name begins, with nFileExtension
    // pointing just past the dot: "/tmp/a.ps" has 5 and 7.
    UINT nFileOffset;
    UINT nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
};
// The record's size as the 16-bit system counted it; the layer accepts it
// as well as sizeof(OPENFILENAME).
inline constexpr DWORD OPENFILENAME_SIZE_16 = 72;

typedef UINT (*LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
struct CHOOSECOLOR {
    DWORD lStructSize;
    HWND hwndOwner;
    HANDLE hInstance;  // with CC_ENABLETEMPLATEHANDLE: the loaded template
    COLORREF rgbResult;
    COLORREF* lpCustColors;
    DWORD Flags;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
};
// The sum of the fields when pointers take 4 bytes: 4 + 2 + 2 + 4 + 4 + 4 + 4 + 4 + 4. With wider
// pointers sizeof(CHOOSECOLOR) is larger.
inline constexpr DWORD CHOOSECOLOR_SIZE_16 = 32;

typedef UINT (*LPFRHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
struct FINDREPLACE {
    DWORD lStructSize;
    HWND hwndOwner;
    HANDLE hInstance;  // with FR_ENABLETEMPLATEHANDLE: the loaded template
    DWORD Flags;
    LPSTR lpstrFindWhat;  // the string, in and out; wFindWhatLen bytes with its NUL
    LPSTR lpstrReplaceWith;
    UINT wFindWhatLen;
    UINT wReplaceWithLen;
    LPARAM lCustData;
    LPFRHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
};
inline constexpr DWORD FINDREPLACE_SIZE_16 = 36;

// ---------------------------------------------------------------- messages
enum : UINT {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_ENABLE = 0x000A,
    WM_SETTEXT = 0x000C,
    WM_GETTEXT = 0x000D,
    WM_GETTEXTLENGTH = 0x000E,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUERYENDSESSION = 0x0011,
    WM_QUIT = 0x0012,
    WM_ERASEBKGND = 0x0014,
    WM_ENDSESSION = 0x0016,
    WM_SHOWWINDOW = 0x0018,
    WM_CTLCOLOR = 0x0019,
    WM_FONTCHANGE = 0x001D,
    WM_SETFONT = 0x0030,
    WM_GETFONT = 0x0031,
    WM_NCDESTROY = 0x0082,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_INITDIALOG = 0x0110,
    // wParam has room for the command id alone, so in the 16-bit layout the control handle and the
    // notification code share lParam.
    WM_COMMAND = 0x0111,
    WM_SYSCOMMAND = 0x0112,
    WM_HSCROLL = 0x0114,
    WM_VSCROLL = 0x0115,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    // The 16-bit system had no wheel; the layer sends this message with the
    // signed wheel delta (120 a notch, positive away from the user) in wParam
    // and the client point in lParam.
    WM_MOUSEWHEEL = 0x020A,
    // The horizontal wheel, likewise: positive to the right.
    WM_MOUSEHWHEEL = 0x020E,
    // Files dropped on a window that accepts them: an HDROP in wParam
    // (DragQueryFile, DragFinish).
    WM_DROPFILES = 0x0233,
    WM_USER = 0x0400,
};

// Scroll bars.
enum : int16_t { SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3 };
// The vertical and horizontal names share values; whether 0 means up or left depends on WM_VSCROLL
// or WM_HSCROLL.
enum : WPARAM {
    SB_LINEUP = 0,
    SB_LINELEFT = 0,
    SB_LINEDOWN = 1,
    SB_LINERIGHT = 1,
    SB_PAGEUP = 2,
    SB_PAGELEFT = 2,
    SB_PAGEDOWN = 3,
    SB_PAGERIGHT = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_LEFT = 6,
    SB_BOTTOM = 7,
    SB_RIGHT = 7,
    SB_ENDSCROLL = 8,
};

// Virtual keys.
enum : WPARAM {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_F1 = 0x70,
    VK_F3 = 0x72,
    VK_F5 = 0x74,
    VK_APPS = 0x5D,
    VK_OEM_PLUS = 0xBB,
    VK_OEM_MINUS = 0xBD,
    VK_F10 = 0x79,
};

// Mouse key state in wParam.
enum : WPARAM { MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008, MK_MBUTTON = 0x0010 };

// Window styles.
enum : DWORD {
    WS_OVERLAPPED = 0x00000000u,
    WS_POPUP = 0x80000000u,
    WS_CHILD = 0x40000000u,
    WS_MINIMIZE = 0x20000000u,
    WS_VISIBLE = 0x10000000u,
    WS_DISABLED = 0x08000000u,
    WS_CLIPSIBLINGS = 0x04000000u,
    WS_CLIPCHILDREN = 0x02000000u,
    WS_MAXIMIZE = 0x01000000u,
    // WS_BORDER and WS_DLGFRAME together. Compare (style & WS_CAPTION) with WS_CAPTION, because a
    // nonzero test also succeeds for a plain border.
    WS_CAPTION = 0x00C00000u,
    WS_BORDER = 0x00800000u,
    WS_DLGFRAME = 0x00400000u,
    WS_VSCROLL = 0x00200000u,
    WS_HSCROLL = 0x00100000u,
    WS_SYSMENU = 0x00080000u,
    WS_THICKFRAME = 0x00040000u,
    WS_GROUP = 0x00020000u,
    WS_TABSTOP = 0x00010000u,
    // The same bits as WS_GROUP and WS_TABSTOP. Controls read them as grouping and tab stops,
    // framed top-level windows as caption buttons.
    WS_MINIMIZEBOX = 0x00020000u,
    WS_MAXIMIZEBOX = 0x00010000u,
    WS_OVERLAPPEDWINDOW = 0x00CF0000u,
};
// Dialog, control styles.
enum : DWORD {
    DS_MODALFRAME = 0x80,
    DS_SETFONT = 0x40,
    ES_LEFT = 0x0000,
    ES_AUTOHSCROLL = 0x0080,
    SS_LEFT = 0x00,
    SS_CENTER = 0x01,
    SS_RIGHT = 0x02,
    SS_ICON = 0x03,
    SS_BLACKRECT = 0x04,
    SS_BLACKFRAME = 0x07,
    SS_SIMPLE = 0x0B,
    // Button kinds are numbers, not flags: 3 is not a mix of 1 and 2. Mask the low four bits and
    // compare. The SS_ kinds above work the same way.
    BS_PUSHBUTTON = 0x00,
    BS_DEFPUSHBUTTON = 0x01,
    BS_CHECKBOX = 0x02,
    BS_AUTOCHECKBOX = 0x03,
    BS_RADIOBUTTON = 0x04,
    BS_GROUPBOX = 0x07,
    BS_AUTORADIOBUTTON = 0x09,
};
// Class styles.
enum : UINT { CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_DBLCLKS = 0x0008 };
// Becomes -32768, so that coordinate cannot also be requested as a real position.
inline constexpr int16_t CW_USEDEFAULT = static_cast<int16_t>(0x8000);
inline constexpr int16_t GCW_HBRBACKGROUND = -10;
inline constexpr int16_t GCW_HCURSOR = -12;
inline constexpr int16_t GCW_HICON = -14;

// ShowWindow.
enum : int16_t {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_NORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
    SW_MAXIMIZE = 3,
    SW_SHOWNOACTIVATE = 4,
    SW_SHOW = 5,
    SW_MINIMIZE = 6,
    SW_SHOWMINNOACTIVE = 7,
    SW_SHOWNA = 8,
    SW_RESTORE = 9,
};
// SetWindowPos.
enum : UINT {
    SWP_NOSIZE = 0x0001,
    SWP_NOMOVE = 0x0002,
    SWP_NOZORDER = 0x0004,
    SWP_NOREDRAW = 0x0008,
    SWP_NOACTIVATE = 0x0010,
    SWP_SHOWWINDOW = 0x0040,
    SWP_HIDEWINDOW = 0x0080,
};

// Menus.
enum : UINT {
    // The zero-valued names here describe the absence of a bit. Test for enabled by checking that
    // MF_GRAYED and MF_DISABLED are clear, never by masking with MF_ENABLED.
    MF_BYCOMMAND = 0x0000,
    MF_BYPOSITION = 0x0400,
    MF_ENABLED = 0x0000,
    MF_GRAYED = 0x0001,
    MF_DISABLED = 0x0002,
    MF_UNCHECKED = 0x0000,
    MF_CHECKED = 0x0008,
    MF_STRING = 0x0000,
    MF_POPUP = 0x0010,
    MF_SEPARATOR = 0x0800,
    MF_END = 0x0080,
};
enum : UINT { TPM_LEFTALIGN = 0x0000, TPM_LEFTBUTTON = 0x0000, TPM_RIGHTBUTTON = 0x0002 };

// Message boxes.
enum : UINT {
    MB_OK = 0x0000,
    MB_OKCANCEL = 0x0001,
    MB_YESNO = 0x0004,
    // The icons form a numeric field: 0x30 contains the bits of both 0x10 and 0x20. Mask with 0xF0
    // and compare whole values.
    MB_ICONHAND = 0x0010,
    MB_ICONSTOP = 0x0010,
    MB_ICONQUESTION = 0x0020,
    MB_ICONEXCLAMATION = 0x0030,
    MB_ICONINFORMATION = 0x0040,
    MB_ICONASTERISK = 0x0040,
    MB_APPLMODAL = 0x0000,
    MB_SYSTEMMODAL = 0x1000,
    MB_TASKMODAL = 0x2000,
};
enum : int16_t { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Colours of the system.
enum : int16_t {
    COLOR_SCROLLBAR = 0,
    COLOR_BACKGROUND = 1,
    COLOR_ACTIVECAPTION = 2,
    COLOR_INACTIVECAPTION = 3,
    COLOR_MENU = 4,
    COLOR_WINDOW = 5,
    COLOR_WINDOWFRAME = 6,
    COLOR_MENUTEXT = 7,
    COLOR_WINDOWTEXT = 8,
    COLOR_BTNFACE = 15,
    COLOR_BTNTEXT = 18,
};
// WM_CTLCOLOR control types (high word of lParam).
enum : WORD {
    CTLCOLOR_MSGBOX = 0,
    CTLCOLOR_EDIT = 1,
    CTLCOLOR_LISTBOX = 2,
    CTLCOLOR_BTN = 3,
    CTLCOLOR_DLG = 4,
    CTLCOLOR_SCROLLBAR = 5,
    CTLCOLOR_STATIC = 6,
};

// Cursors and icons of the system.
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDI_APPLICATION MAKEINTRESOURCE(32512)

// Resource types.
enum : WORD {
    RT_CURSOR = 1,
    RT_BITMAP = 2,
    RT_ICON = 3,
    RT_MENU = 4,
    RT_DIALOG = 5,
    RT_STRING = 6,
    RT_GROUP_CURSOR = 12,
    RT_GROUP_ICON = 14,
    RT_ACCELERATOR = 9
};

// ---------------------------------------------------------------- GDI constants
enum : int16_t {
    WHITE_BRUSH = 0,
    LTGRAY_BRUSH = 1,
    GRAY_BRUSH = 2,
    DKGRAY_BRUSH = 3,
    BLACK_BRUSH = 4,
    NULL_BRUSH = 5,
    WHITE_PEN = 6,
    BLACK_PEN = 7,
    NULL_PEN = 8,
    OEM_FIXED_FONT = 10,
    ANSI_FIXED_FONT = 11,
    ANSI_VAR_FONT = 12,
    SYSTEM_FONT = 13,
    DEVICE_DEFAULT_FONT = 14,
    DEFAULT_PALETTE = 15,
    SYSTEM_FIXED_FONT = 16,
};
enum : int16_t { TRANSPARENT = 1, OPAQUE = 2 };
enum : UINT {
    // Alignments overlap: TA_CENTER (6) includes the TA_RIGHT bit and TA_BASELINE (24) the
    // TA_BOTTOM bit, so test for the larger value first or compare the masked field.
    TA_NOUPDATECP = 0,
    TA_UPDATECP = 1,
    TA_LEFT = 0,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_TOP = 0,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
};
enum : DWORD {
    // Bits 16 to 23 are the truth table of the operation, with source 0xCC, destination 0xAA and
    // pattern 0xF0. SRCAND is 0xCC & 0xAA = 0x88, and SRCINVERT is 0xCC ^ 0xAA = 0x66.
    SRCCOPY = 0x00CC0020u,
    SRCPAINT = 0x00EE0086u,
    SRCAND = 0x008800C6u,
    SRCINVERT = 0x00660046u,
    NOTSRCCOPY = 0x00330008u,
    PATCOPY = 0x00F00021u,
    PATINVERT = 0x005A0049u,
    DSTINVERT = 0x00550009u,
    BLACKNESS = 0x00000042u,
    WHITENESS = 0x00FF0062u,
};
// GetDeviceCaps indices.
enum : int16_t {
    DRIVERVERSION = 0,
    TECHNOLOGY = 2,
    HORZSIZE = 4,
    VERTSIZE = 6,
    HORZRES = 8,
    VERTRES = 10,
    BITSPIXEL = 12,
    PLANES = 14,
    NUMBRUSHES = 16,
    NUMPENS = 18,
    NUMFONTS = 22,
    NUMCOLORS = 24,
    RASTERCAPS = 38,
    LOGPIXELSX = 88,
    LOGPIXELSY = 90,
    SIZEPALETTE = 104,
    NUMRESERVED = 106,
    COLORRES = 108,
};
enum : int16_t { RC_PALETTE = 0x0100 };
// With DIB_PAL_COLORS the colour table holds 16-bit palette indices instead of colours, so 16
// entries take 32 bytes rather than 64.
enum : UINT { DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1 };
enum : DWORD { BI_RGB = 0 };
enum : BYTE { PC_RESERVED = 1, PC_EXPLICIT = 2, PC_NOCOLLAPSE = 4 };
enum : int16_t { OBJ_PEN = 1, OBJ_BRUSH = 2 };
enum : BYTE { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, OEM_CHARSET = 255, GB2312_CHARSET = 134 };
enum : int16_t { RASTER_FONTTYPE = 0x0001, DEVICE_FONTTYPE = 0x0002, TRUETYPE_FONTTYPE = 0x0004 };
enum : UINT { CF_TEXT = 1, CF_BITMAP = 2, CF_DIB = 8 };

// ---------------------------------------------------------------- KERNEL constants
enum : UINT {
    GMEM_FIXED = 0x0000,
    GMEM_MOVEABLE = 0x0002,
    GMEM_NOCOMPACT = 0x0010,
    GMEM_NODISCARD = 0x0020,
    GMEM_ZEROINIT = 0x0040,
    GMEM_MODIFY = 0x0080,
    GMEM_DISCARDABLE = 0x0100,
    GMEM_SHARE = 0x2000,
    // GMEM_MOVEABLE and GMEM_ZEROINIT combined.
    GHND = 0x0042,
};
enum : UINT { LMEM_FIXED = 0x0000, LMEM_MOVEABLE = 0x0002, LMEM_ZEROINIT = 0x0040, LPTR = 0x0040 };
enum : int16_t {
    // The access mode is a number in the low two bits, and OF_READ is 0, so mask with 3 and
    // compare. The action bits from OF_PARSE on can be combined with it.
    OF_READ = 0x0000,
    OF_WRITE = 0x0001,
    OF_READWRITE = 0x0002,
    OF_SHARE_COMPAT = 0x0000,
    OF_PARSE = 0x0100,
    OF_DELETE = 0x0200,
    OF_EXIST = 0x4000,
    OF_CREATE = 0x1000
};
enum : int16_t { READ = 0, WRITE = 1, READ_WRITE = 2 };

// Common dialog flags.
enum : DWORD {
    OFN_READONLY = 0x00000001,
    OFN_OVERWRITEPROMPT = 0x00000002,
    OFN_HIDEREADONLY = 0x00000004,
    OFN_NOCHANGEDIR = 0x00000008,
    OFN_PATHMUSTEXIST = 0x00000800,
    OFN_FILEMUSTEXIST = 0x00001000,
    OFN_CREATEPROMPT = 0x00002000,
    OFN_NOTESTFILECREATE = 0x00010000,
};
enum : DWORD {
    CC_RGBINIT = 0x01,
    CC_FULLOPEN = 0x02,
    CC_PREVENTFULLOPEN = 0x04,
    CC_SHOWHELP = 0x08,
    CC_ENABLEHOOK = 0x10,
    CC_ENABLETEMPLATE = 0x20,
    CC_ENABLETEMPLATEHANDLE = 0x40,
};
enum : DWORD {
    FR_DOWN = 0x00000001,
    FR_WHOLEWORD = 0x00000002,
    FR_MATCHCASE = 0x00000004,
    FR_FINDNEXT = 0x00000008,
    FR_REPLACE = 0x00000010,
    FR_REPLACEALL = 0x00000020,
    FR_DIALOGTERM = 0x00000040,
    FR_SHOWHELP = 0x00000080,
    FR_ENABLEHOOK = 0x00000100,
    FR_ENABLETEMPLATE = 0x00000200,
    FR_NOUPDOWN = 0x00000400,
    FR_NOMATCHCASE = 0x00000800,
    FR_NOWHOLEWORD = 0x00001000,
    FR_ENABLETEMPLATEHANDLE = 0x00002000,
    FR_HIDEUPDOWN = 0x00004000,
    FR_HIDEMATCHCASE = 0x00008000,
    FR_HIDEWHOLEWORD = 0x00010000,
};

WIN_API_END
