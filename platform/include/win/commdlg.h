// COMMDLG operations of the layer, under their Windows names.
#pragma once

#include "win/types.h"

WIN_API_BEGIN

// ---------------------------------------------------------------- open dialog
extern "C" {

// Asks for an existing file to open (a non-native Qt dialog). Filters are
// pairs of NUL-ended strings ended by an empty one; nFilterIndex is 1-based
// in and out. OFN_FILEMUSTEXIST and OFN_PATHMUSTEXIST keep the dialog open
// until the choice exists. The path must fit nMaxFile with its NUL: one that
// does not gives 0 and leaves the buffer as it was. 0 also when cancelled.
// nFileOffset and nFileExtension index the name and its extension (the NUL
// when there is none); lpstrFileTitle, when given, gets the bare name.
BOOL GetOpenFileName(OPENFILENAME* ofn);

}  // extern "C"

// ---------------------------------------------------------------- save dialog (bitmap export)
extern "C" {

// Asks for a file to save to. The dialog asks no question about an existing
// file (the caller replaces it). A typed name without an extension gets
// lpstrDefExt appended; the filter index in and out is 1-based. The path
// must fit nMaxFile with its NUL, else 0. 0 also when cancelled.
BOOL GetSaveFileName(OPENFILENAME* ofn);

}  // extern "C"

// ---------------------------------------------------------------- colour dialog
extern "C" {

// Our own colour dialog, built from the template handle in hInstance
// (CC_ENABLETEMPLATEHANDLE; without one nothing opens and the result is 0).
// It runs modally with hwndOwner as its only disabled window and starts with
// rgbResult (CC_RGBINIT). Control 721 shows the 16 lpCustColors; a click
// makes one current. Edits 706, 707, 708 hold the current red, green, blue.
// With CC_ENABLEHOOK the hook sees WM_INITDIALOG (lParam: a token for the
// record, see PlatformLParamToPointer) and every later message first; a
// nonzero answer means handled. IDOK ends with TRUE and the edits' colour in
// rgbResult; IDCANCEL, Escape and Close end with FALSE. Recorded as
// "ChooseColor"; an armed answer is the result (its text, when given, the
// decimal COLORREF put into rgbResult) and nothing opens.
BOOL ChooseColor(CHOOSECOLOR* cc);

}  // extern "C"

// ---------------------------------------------------------------- find dialog
// The message a FindText dialog sends its owner: RegisterWindowMessage of
// this name. lParam is a token for the FINDREPLACE record
// (PlatformLParamToPointer), good while the dialog lives.
#define FINDMSGSTRING "commdlg_FindReplace"

// Controls of the find dialog, in its own template and in any template a
// program hands over: the string, "Match case", the direction, the label
// and Help.
enum : int16_t {
    pshHelp = 0x040E,
    chx1 = 0x0410,
    chx2 = 0x0411,
    rad1 = 0x0420,
    rad2 = 0x0421,
    grp1 = 0x0430,
    stc1 = 0x0440,
    edt1 = 0x0480,
};

extern "C" {

// The modeless find dialog: "Find what" (edt1) starts with lpstrFindWhat,
// "Match case" (chx2) with FR_MATCHCASE, "Up" (rad1) or "Down" (rad2) with
// FR_DOWN. "Find Next" (IDOK) copies the string into lpstrFindWhat (at most
// wFindWhatLen bytes with the NUL), sets FR_FINDNEXT, FR_MATCHCASE and
// FR_DOWN as the controls say and sends hwndOwner the FINDMSGSTRING message;
// an empty string beeps instead. "Cancel" (IDCANCEL), Escape and Close send it
// with FR_DIALOGTERM and destroy the dialog. FR_NOUPDOWN and FR_NOMATCHCASE
// gray, FR_HIDEUPDOWN and FR_HIDEMATCHCASE hide their controls; Help shows
// only with FR_SHOWHELP. With FR_ENABLETEMPLATEHANDLE, hInstance is the
// loaded template to build instead of the layer's own; with FR_ENABLEHOOK
// the hook sees WM_INITDIALOG (lParam: the record's token) and every later
// message first, a nonzero answer meaning handled. The owner stays enabled;
// its message loop hands the dialog's keys to IsDialogMessage. Returns the
// dialog, 0 when the record is unfit (no owner, no buffer, wFindWhatLen
// below 1) or the dialog cannot be made. Recorded as "FindText" (the string,
// the caption, the flags).
HWND FindText(FINDREPLACE* fr);

}  // extern "C"

WIN_API_END
