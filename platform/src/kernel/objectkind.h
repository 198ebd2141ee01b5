// The kinds of object the handle table holds.
#pragma once

#include <cstdint>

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
