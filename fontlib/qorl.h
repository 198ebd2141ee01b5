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
//
// Where a GB2312 character (lead L, trail T, both 0xA1 or more) is drawn
// from: index = (L - 0xA1) * 94 + (T - 0xA1), less 470 for L >= 0xAF in a
// set that skips rows 0xAA..0xAE (GBJ16, GBF16); face index / 224 + 1,
// glyph code index % 224 + 32.
//
// The extension set "GBKX16.FON" (72 faces GBKX16_01..GBKX16_72, 224
// glyphs under codes 32 to 255 each) holds GBK's characters beyond GB2312,
// for text read as GBK (CHNTEXTOUTEX). A GBK pair is a lead byte 0x81..0xFE
// and a trail byte 0x40..0xFE other than 0x7F. With t = T - 0x40, less one
// more when T > 0x7F (so t runs 0..189):
//   L 0x81..0xA0, any trail:          index = (L - 0x81) * 190 + t
//   L 0xA1..0xFE, T 0x40..0xA0:       index = 6080 + (L - 0xA1) * 96 + t
//   L 0xA1..0xA9, T 0xA1..0xFE:       index = 15104 + (L - 0xA1) * 94 + (T - 0xA1)
// The last region, GB2312's symbol rows, is used only for the cells that
// GB2312 leaves empty (GBK puts A2A1 "ⅰ" and a few more there). Face
// index / 224 + 1, glyph code index % 224 + 32: 15950 places. Places that
// hold no character, or one the set cannot draw, hold the hollow box that
// a pair without a glyph draws as. Pairs in rows 0xAA..0xAF and 0xF8..0xFE
// with a trail of 0xA1 or more have no place.
#ifndef QORL_H
#define QORL_H

// A C interface: C programs include it as well as C++ ones.
#include "win/base.h"

#ifdef __cplusplus
extern "C" {
#endif
// The library is built with its symbols hidden: what is declared here is
// what libQORL.so exports (qorl.map lists it).
#pragma GCC visibility push(default)

// Font set ids.
enum { QORL_JIANTI = 1, QORL_FANTI = 2 };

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

// Flags of CHNTEXTOUTEX.
enum { QORL_TEXT_GBK = 1 };

// CHNTEXTOUT with flags. With QORL_TEXT_GBK the text is read as GBK: a
// byte 0x81..0xFE and the byte after it are one Chinese character when
// that byte is 0x40..0xFE but not 0x7F. A pair that is a GB2312 character
// is drawn exactly as CHNTEXTOUT draws it; any other pair comes from the
// extension set (INITEXTFONTS), or is a hollow box one character wide when
// the set has no glyph for it or is not loaded; each advances by the set's
// character width. Every other byte, 0x80 and 0xFF too, is a single byte.
// Without the flag it is CHNTEXTOUT.
int16_t CHNTEXTOUTEX(HDC hdc, int16_t x, int16_t y, LPCSTR str, int16_t count, uint16_t flags);

// Registers the extension set "GBKX16.FON" beside the library and makes a
// font for each of its faces. Returns the number of faces made, 0 when the
// file is missing or no font came of it. While it is loaded a second call
// registers nothing more and returns the same count.
int16_t INITEXTFONTS(void);

// Deletes the extension set's fonts and unregisters its file: 1 when it
// was loaded, else 0.
int16_t CLEAREXTFONTS(void);

// Called back by EnumFontFamilies while a set is loaded; data is the token
// (PlatformPointerToLParam) of the caller's int16_t face counter. Always 0.
int16_t ENUMCHFONTPROC(const LOGFONT* logfont, const TEXTMETRIC* metrics, int16_t fontType, LPARAM data);

// Library exit: 1. Fonts still loaded then are not released.
int16_t WEP(int16_t exitType);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
