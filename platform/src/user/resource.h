// Icons and cursors of USER as Qt sees them.
#pragma once

#include <QCursor>
#include <QIcon>
#include <QImage>

#include <cstdint>
#include <string>

#include "win/types.h"

namespace plat {

// The first image of the named icon group (or the icon of that name) of the
// instance, transparent where its mask is; a null image when there is none
// or its bytes hold no whole image. The one icon decoder of the layer.
QImage IconImage(HINSTANCE instance, LPCSTR name);
// The picture of a loaded icon (an empty icon for anything else).
QIcon IconOf(HICON icon);
// The Qt shape of a loaded cursor (the arrow for anything else).
QCursor CursorOf(HCURSOR cursor);
// "#12": how a resource given by number is named.
std::string NumberName(uintptr_t number);
// The bytes of a registered resource, or nullptr.
const uint8_t* ResourceBytes(HINSTANCE instance, WORD type, LPCSTR name, DWORD* size);

}  // namespace plat
