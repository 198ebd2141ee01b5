// Dialogs and their controls, under their Windows names.
//
// A dialog is built from a 16-bit dialog template: a header (style, item
// count, position and size in dialog units, menu, class, caption and, with
// DS_SETFONT, a point size and face name) followed by its items (position,
// size, id, style, class, text, extra bytes). Every control is a child window
// of the dialog, created in template order, which is also the tab order.
#pragma once

#include <vector>

#include "win/types.h"

WIN_API_BEGIN

// Notification codes in the high word of a control's WM_COMMAND lParam.
enum : WORD { BN_CLICKED = 0 };
// Button and edit messages (the 16-bit numbers, counted from WM_USER).
enum : UINT {
    BM_GETCHECK = WM_USER + 0,
    BM_SETCHECK = WM_USER + 1,
    BM_GETSTATE = WM_USER + 2,
    BM_SETSTATE = WM_USER + 3,
    EM_GETSEL = WM_USER + 0,
    EM_SETSEL = WM_USER + 1,  // lParam: start in the low word, end in the high word
};
enum : UINT { BST_UNCHECKED = 0, BST_CHECKED = 1 };
// WM_SYSCOMMAND codes.
enum : WPARAM { SC_CLOSE = 0xF060 };
// Class bytes of a template item.
enum : BYTE { DLGCLASS_BUTTON = 0x80, DLGCLASS_EDIT = 0x81, DLGCLASS_STATIC = 0x82 };

extern "C" {

// Runs a modal dialog from the template of that name (RT_DIALOG) and returns
// what EndDialog was given; -1 when the template cannot be found or read, or
// when the dialog went with its owner. The owner is disabled while the dialog
// runs; every other window goes on. Each call is recorded (kind "DialogBox",
// the template name, its caption and style); an answer armed for
// "DialogBox" is returned instead, without opening anything.
int16_t DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
int16_t DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam);
// The same from a loaded template (the handle LoadResource gave).
int16_t DialogBoxIndirect(HINSTANCE instance, HGLOBAL templateHandle, HWND owner, DLGPROC proc);
// A modeless dialog: shown when its style has WS_VISIBLE; 0 on failure.
HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
// Ends the dialog's modal loop; DialogBox returns result.
void EndDialog(HWND dialog, int16_t result);
// Keyboard work of a dialog: Tab and Shift+Tab move between tab stops,
// Enter presses the focused push button or else the default one (IDOK when
// there is none), Escape gives IDCANCEL. TRUE when msg was used up.
BOOL IsDialogMessage(HWND dialog, MSG* msg);

HWND GetDlgItem(HWND dialog, int16_t id);
int16_t GetDlgCtrlID(HWND control);
void SetDlgItemInt(HWND dialog, int16_t id, UINT value, BOOL isSigned);
// Reads the control's text as a decimal number. Unsigned: digits only
// (leading blanks allowed), at most 65535; anything else reads as 0 with
// *translated FALSE. translated may be null.
UINT GetDlgItemInt(HWND dialog, int16_t id, BOOL* translated, BOOL isSigned);
void SetDlgItemText(HWND dialog, int16_t id, LPCSTR text);
int16_t GetDlgItemText(HWND dialog, int16_t id, LPSTR buffer, int16_t size);
void CheckRadioButton(HWND dialog, int16_t firstId, int16_t lastId, int16_t checkId);
void CheckDlgButton(HWND dialog, int16_t id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int16_t id);
LRESULT SendDlgItemMessage(HWND dialog, int16_t id, UINT msg, WPARAM wParam, LPARAM lParam);
// Width (low word) and height (high word) of the face dialog units are
// measured with: four horizontal and eight vertical units make one of each.
DWORD GetDialogBaseUnits(void);

COLORREF GetSysColor(int16_t index);

// Layer extension: how edits, buttons and statics draw text that holds
// double-byte characters of the code page in use. proc draws count bytes at
// (x, y) as TextOut would, single bytes in the context's font, and may read
// one byte past count; pairWidth is the advance of each double-byte
// character. A program with Chinese fonts of its own hands them in; with a
// null proc or a pairWidth below 1 the controls draw every byte themselves.
typedef int16_t (*CONTROLTEXTPROC)(HDC dc, int16_t x, int16_t y, LPCSTR text, int16_t count);
void PlatformSetControlTextOut(CONTROLTEXTPROC proc, int16_t pairWidth);

}  // extern "C"

// ---------------------------------------------------------------- writing templates
// What a resource compiler made of a dialog script: the 16-bit template bytes.
struct DLGITEMTEMPLATE {
    int16_t x, y, cx, cy;
    int16_t id;
    DWORD style;   // WS_CHILD | WS_VISIBLE are not implied
    BYTE classId;  // DLGCLASS_*, or 0 with className
    LPCSTR className;
    LPCSTR text;  // an icon static names its icon here
};
struct DLGTEMPLATE {
    DWORD style;
    int16_t x, y, cx, cy;
    LPCSTR caption;
    WORD pointSize;  // with DS_SETFONT
    LPCSTR faceName;
};
// Writes the template bytes of the dialog and its count items into out
// when size holds them, and returns how many bytes the template takes.
extern "C" DWORD WriteDialogTemplate(const DLGTEMPLATE* dialog, const DLGITEMTEMPLATE* items, BYTE count, BYTE* out,
                                     DWORD size);

WIN_API_END

// The same bytes, for C++ callers.
inline std::vector<uint8_t> BuildDialogTemplate(const DLGTEMPLATE& dialog, const DLGITEMTEMPLATE* items, BYTE count) {
    std::vector<uint8_t> bytes(WriteDialogTemplate(&dialog, items, count, nullptr, 0));
    WriteDialogTemplate(&dialog, items, count, bytes.data(), static_cast<DWORD>(bytes.size()));
    return bytes;
}
