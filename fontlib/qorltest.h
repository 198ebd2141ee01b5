// Test hooks of libQORL.so, for tests only, not for programs. They stay
// exported until QORL's internals have a seam of their own (see the README).
#pragma once

#include "qorl.h"

extern "C" {
#pragma GCC visibility push(default)

// The font in face slot k (0..36; 0 for an empty slot or any other k), and
// the glyph places the loaded set skips.
HFONT QorlTest_FaceSlot(int16_t k);
uint16_t QorlTest_RowSkip(void);
// The font in face slot k (0..71) of the extension set; 0 for an empty slot.
HFONT QorlTest_ExtFaceSlot(int16_t k);

#pragma GCC visibility pop
}  // extern "C"
