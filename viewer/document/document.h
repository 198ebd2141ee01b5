// The one loaded text document of the viewer.
#pragma once

#include <cstdint>

#include "document/hz.h"
#include "document/layout.h"
#include "win/types.h"

struct TextDocumentRecord {
    HGLOBAL Block;      // movable block holding the text, 0 when none
    LPSTR Text;         // the block, locked for the whole life of the document
    int32_t Size;       // text bytes; Text[Size - 1] is a newline, Text[Size] a NUL
    int32_t LineCount;  // display lines
    int16_t Width;      // pixels of the widest display line (8 per byte)
    int16_t Loaded;     // nonzero while there is a document to paint
};

extern TextDocumentRecord TextDocument;

// Reads the file into memory, ends it with a newline and a NUL, decodes HZ
// or converts UTF-8 when that is the code in use, counts the lines and captions the main
// window. 1 on success; 0 after telling the user why (a file that cannot be
// opened leaves the current document untouched).
int16_t OpenDocument(LPCSTR path);
// Releases the current block, then allocates one of Size + 2 bytes.
int16_t AllocDocument();
// Unlocks and frees the block and clears every field.
void ReleaseDocument();
