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

WIN_API_END
