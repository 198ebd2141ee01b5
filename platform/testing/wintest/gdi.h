// Fault hook of the GDI part: DIB headers completed as another platform
// might complete them.
#pragma once

#include "win/gdi.h"

WIN_API_BEGIN

extern "C" {
// Completes DIB headers leaving biSizeImage 0 and/or setting biClrUsed (0
// keeps it as given).
void PlatformTest_SetDibHeaderCompletion(BOOL leaveSizeImageZero, DWORD clrUsed);
}

WIN_API_END
