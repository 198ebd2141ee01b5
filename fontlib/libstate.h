// The library's global state, shared by the set loader and the text output.
#pragma once

#include "glyphmap.h"
#include "win/types.h"

namespace qorl {

// Slot k holds the font of face number k + 1; 0 = no font.
extern HFONT FaceTable[kFaceSlots];
// Glyph places the loaded set leaves out: 470 or 0.
extern uint16_t RowSkip;
// Faces of the set chosen last, which bounds the slots drawing may use.
extern int16_t SetFaceCount;
// Fonts of the extension set (GBK beyond GB2312), slot k for face k + 1;
// all 0 while it is not loaded.
extern HFONT ExtFaceTable[kExtFaces];
// Text metrics of face 01 of the set loaded last; zeros until then.
extern TEXTMETRIC FontMetrics;

}  // namespace qorl
