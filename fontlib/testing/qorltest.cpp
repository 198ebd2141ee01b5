#include "qorltest.h"

#include "libstate.h"

using namespace qorl;

extern "C" {

HFONT QorlTest_FaceSlot(int16_t k) { return k >= 0 && k < kFaceSlots ? FaceTable[k] : 0; }
uint16_t QorlTest_RowSkip() { return RowSkip; }
HFONT QorlTest_ExtFaceSlot(int16_t k) { return k >= 0 && k < kExtFaces ? ExtFaceTable[k] : 0; }

}  // extern "C"
