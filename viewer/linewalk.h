// Stepping over display lines for painting.
//
// A paint needs the start of its first line. The walk follows exactly the
// layout of the document's lines, but looks at whole blocks of bytes at a
// time wherever it can, so scrolling far into a long text stays quick.
#pragma once

#include <cstdint>

// Offset of the display line that lies lines display lines after the one
// starting at offset (a line start of the loaded text); never past the end
// of the text. Walking from 0 gives what LineOffset(lines) gives.
int32_t WalkLines(int32_t offset, int32_t lines);
