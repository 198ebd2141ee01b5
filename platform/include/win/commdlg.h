// COMMDLG operations of the layer, under their Windows names.
#pragma once

#include "win/types.h"

// ---------------------------------------------------------------- save dialog (bitmap export)
extern "C" {

// Asks for a file to save to. The dialog asks no question about an existing
// file (the caller replaces it). A typed name without an extension gets
// lpstrDefExt appended; the filter index in and out is 1-based. The path
// must fit nMaxFile with its NUL, else 0. 0 also when cancelled.
BOOL GetSaveFileName(OPENFILENAME* ofn);

}  // extern "C"
