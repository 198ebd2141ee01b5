// QORL, the Chinese font library: which GB2312 font sets are installed,
// loading and unloading one, and drawing mixed GB2312 and single-byte text.
//
// The font sets are Windows font resource files beside libQORL.so:
// "GBJ16.FON" (simplified, 35 faces; "CH16.FON", 37 faces, when it is
// missing) and "GBF16.FON" (traditional, 35 faces). The library looks for
// them once, when it is loaded.
//
// Library state is per process here: the probe results, the fonts of the
// loaded set and its metrics belong to the process that loaded the library
// (one process cannot share a data segment with another). A set loaded in
// one program is not seen by another.
//
// Usage: ISAVAILABLECHFONT for the sets a program offers; INITCHINESEFONTS
// for one available set; CHNTEXTOUT as often as needed; CLEARCHINESEFONTS
// with the same id before loading another set and before the program ends.
#pragma once

#include "win/types.h"

extern "C" {

// Font set ids.
enum : int16_t { QORL_JIANTI = 1, QORL_FANTI = 2 };

// Loads set id and stores the address of the set's metrics (the text
// metrics of its face 01) through metrics; that record stays valid while
// the library is loaded. Returns the number of faces for which a font was
// made, 0 on failure (unknown id, set not installed, file not registered).
int16_t INITCHINESEFONTS(int16_t id, const TEXTMETRIC** metrics);

// Deletes the fonts of set id and unregisters its file. 1 when the id names
// an installed set, also when the file could not be unregistered; 0
// otherwise.
int16_t CLEARCHINESEFONTS(int16_t id);

// 1 when the file of set id was found beside the library, else 0.
int16_t ISAVAILABLECHFONT(int16_t id);

// Draws count bytes of str on one line starting at (x, y), with the
// context's colours, background mode and alignment. Two consecutive bytes
// that are both 0xA1 or more are one Chinese character, drawn from the
// loaded set and advancing by the set's character width; every other byte
// is drawn in the context's own font. A NUL ends the text early. The byte
// right after the last counted one is read as well, as the possible second
// half of a character: str must be readable one byte past count. Returns
// nonzero when everything drawn was drawn, 0 when count <= 0, the text
// starts with a NUL, or drawing failed. The context's font is the same
// afterwards.
int16_t CHNTEXTOUT(HDC hdc, int16_t x, int16_t y, LPCSTR str, int16_t count);

// Called back by EnumFontFamilies while a set is loaded; data is the token
// (PlatformPointerToLParam) of the caller's int16_t face counter. Always 0.
int16_t ENUMCHFONTPROC(const LOGFONT* logfont, const TEXTMETRIC* metrics, int16_t fontType, LPARAM data);

// Library exit: 1. Fonts still loaded then are not released.
int16_t WEP(int16_t exitType);

// ---------------------------------------------------------------- test hooks
// For tests only, not for programs: the font in face slot k (0..36; 0 for
// an empty slot or any other k), and the glyph places the loaded set skips.
HFONT QorlTest_FaceSlot(int16_t k);
uint16_t QorlTest_RowSkip();

}  // extern "C"
