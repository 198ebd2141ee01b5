// The layer's side of the recorder: what its modal operations call to record
// themselves and to take an answer a test armed.
#pragma once

#include "wintest/answerer.h"

namespace plat {
// For the layer's own operations.
void Record(RecordedCall call);
// Takes the next armed answer of that kind; false when none is armed (the
// operation then asks for real, or takes its default).
bool TakeScriptedAnswer(const char* kind, ScriptedAnswer* out);
}  // namespace plat
