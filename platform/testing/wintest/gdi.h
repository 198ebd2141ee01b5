// Test hooks of the GDI part: DIB headers completed as another platform
// might complete them, and where the faces of dialogs come from.
#pragma once

#include "win/gdi.h"

// Completes DIB headers leaving biSizeImage 0 and/or setting biClrUsed (0
// keeps it as given).
void PlatformTest_SetDibHeaderCompletion(BOOL leaveSizeImageZero, DWORD clrUsed);
// Reads the Windows font files of dialog faces from dir from now on (null:
// from where the system keeps them).
void PlatformTest_SetDialogFontDir(const char* dir);
