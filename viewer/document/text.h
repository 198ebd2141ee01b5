// The one text the viewer holds: the record every algorithm over the text
// reads and the loader fills. It stands alone so that the walks over the
// text need nothing of the loader that runs them.
#pragma once

#include <cstdint>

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
