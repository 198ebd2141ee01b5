// Loading a file into the one text document of the viewer. Its header
// brings the record and the algorithms the loader runs over it.
#pragma once

#include <cstdint>

#include "document/hz.h"
#include "document/layout.h"
#include "document/text.h"
#include "win/types.h"

// Reads the file into memory, ends it with a newline and a NUL, decodes HZ
// or converts UTF-8 when that is the code in use, counts the lines and captions the main
// window. 1 on success; 0 after telling the user why (a file that cannot be
// opened leaves the current document untouched).
int16_t OpenDocument(LPCSTR path);
// Releases the current block, then allocates one of Size + 2 bytes.
int16_t AllocDocument();
// Nonzero once the document's text was converted from UTF-8 since its file
// was read; loading clears it.
extern int16_t Utf8Converted;
// Converts the document's text from UTF-8 to GBK in place (Utf8ToGbk),
// unless it was converted already since the file was read: a second
// conversion would take GBK bytes for UTF-8. The text keeps its final
// newline and the NUL after it; the lines are not counted again here.
void ConvertUtf8Once();
// Unlocks and frees the block and clears every field.
void ReleaseDocument();
