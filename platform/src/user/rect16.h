// USER's 16-bit rectangles as the layer's own files make them.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace plat {

// A RECT of 32-bit sides, each held to the 16 bits a RECT has.
RECT MakeRect(int32_t l, int32_t t, int32_t r, int32_t b);
bool RectEmpty(const RECT& r);

}  // namespace plat
