// Test hooks over QORL's state, in libQORL_testing.so alone: the same
// library as libQORL.so with these three functions more. Tests link or load
// that library; the product's exports none of them.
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
