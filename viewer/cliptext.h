// The characters under the selection band as text, for the clipboard beside
// its picture.
#pragma once

#include <cstdint>
#include <string>

#include "win/types.h"

// The characters of the shown document whose cells have their centre (half
// the character's advance right of where it is drawn, 8 pixels above the
// bottom of its line) inside band, an ordered rectangle of client
// coordinates: each display line's left to right, the lines top to bottom,
// with "\n" between two of them only where the text has a line end, as
// UTF-8. Bytes are read in the code in use: GB and HZ as GB2312, GBK and
// the converted codes as GBK; a cell that is no character of that code
// gives U+FFFD, and with FanTi in use a GB2312 character gives the
// traditional character its glyph shows. Single-byte widths come from dc's font, as painting draws
// them. Empty while no document is shown.
std::string SelectionText(HDC dc, const RECT& band);

// The same in a movable global memory block, ended by a NUL, for
// SetClipboardData(CF_UTF8TEXT); 0 when the block cannot be had.
HGLOBAL SelectionTextBlock(HWND hwnd, const RECT& band);

// The advance of the character at `at` (a line buffer, NUL-ended) as the
// paint draws it: CharWidth for a pair, dc's width of the byte otherwise;
// *pair tells which it was.
int32_t CellAdvance(HDC dc, const unsigned char* at, bool gbk, bool* pair);

// The whole text as UTF-8, read as a band's copy reads it, with the text's
// own newlines, in a movable block ended by a NUL; 0 without a document, or
// when the block cannot be had.
HGLOBAL WholeTextBlock();

// The text of the selection as it stands (the band's characters, or the
// whole text after Select All), for the primary selection; 0 for none.
HGLOBAL SelectionPrimaryText();

// One drawn character as UTF-8: a pair (lead, trail) when pair is set, else
// the single byte lead; gbk chooses how pairs are read.
void AppendCharacter(std::string& out, uint8_t lead, uint8_t trail, bool pair, bool gbk);
