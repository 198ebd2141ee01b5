// KERNEL's memory blocks, as the layer's own files see them.
#pragma once

#include "win/kernel.h"

namespace plat {

// Lock count of a live global block, -1 for a bad handle.
int16_t GlobalLockCount(HGLOBAL block);

}  // namespace plat
