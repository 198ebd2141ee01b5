// What the layer tells tests about itself: live object counts by kind.
#pragma once

#include <cstdint>

// The kinds are the handle table's own.
#include "../../src/kernel/objectkind.h"
#include "win/types.h"

// Number of live (non-stock) handles of one kind.
int32_t PlatformLiveCount(ObjectKind kind);
