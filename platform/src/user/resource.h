// Icons and cursors of USER as Qt sees them.
#pragma once

#include <QCursor>
#include <QIcon>

#include <cstdint>
#include <string>

#include "win/types.h"

namespace plat {

// The picture of a loaded icon (an empty icon for anything else).
QIcon IconOf(HICON icon);
// The Qt shape of a loaded cursor (the arrow for anything else).
QCursor CursorOf(HCURSOR cursor);
// "#12": how a resource given by number is named.
std::string NumberName(uintptr_t number);
// The bytes of a registered resource, or nullptr.
const uint8_t* ResourceBytes(HINSTANCE instance, WORD type, LPCSTR name, DWORD* size);

}  // namespace plat
