// What the layer tells tests about itself: live object counts by kind.
#pragma once

#include <cstdint>

#include "win/types.h"

WIN_API_BEGIN

enum class ObjectKind : uint8_t {
    None = 0,
    Window,
    DC,
    Font,
    Brush,
    Pen,
    Bitmap,
    Palette,
    GlobalMem,
    LocalMem,
    Menu,
    Icon,
    Cursor,
    Resource,
    Module,
    File,
    Drop,
    Count
};

// Number of live (non-stock) handles of one kind.
int32_t PlatformLiveCount(ObjectKind kind);

WIN_API_END
