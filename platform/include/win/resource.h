// The program's resource tables.
//
// A program on this platform carries no resource section: at start it
// registers each resource with the bytes the 16-bit resource compiler would
// have produced, and the usual Find/Load/Lock calls reach them. Names are
// strings (case-insensitive; "#12" means the number 12) or MAKEINTRESOURCE
// numbers. Formats the layer reads:
// - RT_MENU: a header of two words (version 0, offset 0), then the items,
//   each a flags word, an id word (absent with MF_POPUP) and NUL-ended text;
//   MF_END marks the last item of each level.
// - RT_ICON: one icon image: a BITMAPINFOHEADER with the height doubled, the
//   colour table (16 entries for 4 bits a pixel), the colour rows, then the
//   1-bit mask rows (1 = transparent), both bottom row first, each row
//   padded to 32 bits.
// - RT_GROUP_ICON: a header of three words (0, 1, count), then 14-byte
//   entries (width, height, colours, 0, planes, bits, bytes, image id); the
//   first entry names the RT_ICON image that LoadIcon shows.
// - RT_DIALOG: the 16-bit dialog template (read by the dialog code).
#pragma once

#include "win/types.h"

WIN_API_BEGIN

extern "C" {

// Copies the bytes; a second registration of the same instance, type and
// name replaces the first. FALSE for a null name or data with a size.
BOOL RegisterResource(HINSTANCE instance, WORD type, LPCSTR name, const void* data, DWORD size);
// type is MAKEINTRESOURCE(RT_...) or a type name.
HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type);
// The loaded resource's handle; its bytes stay valid for the whole run, as
// the resources of a running program do.
HGLOBAL LoadResource(HINSTANCE instance, HRSRC res);
LPVOID LockResource(HGLOBAL loaded);
BOOL UnlockResource(HGLOBAL loaded);
// Resources stay loaded for the whole run: FALSE (success, as on Windows)
// for a loaded resource, TRUE for anything else.
BOOL FreeResource(HGLOBAL loaded);
DWORD SizeofResource(HINSTANCE instance, HRSRC res);

}  // extern "C"

WIN_API_END
