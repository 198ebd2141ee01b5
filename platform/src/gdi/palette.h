// The display's hardware palette and how a logical palette entry resolves to
// a colour, for the DIB code.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace plat::gdi {

inline constexpr int kHardwareColors = 256;
// The fixed 256 colours the layer's display palette holds: the twenty
// reserved colours at both ends, a 6x6x6 colour cube and a grey ramp between.
const uint32_t* HardwarePalette();
// 0x00RRGGBB of an entry; PC_EXPLICIT names a hardware slot by number.
uint32_t PaletteEntryPixel(const PALETTEENTRY& e);

}  // namespace plat::gdi
