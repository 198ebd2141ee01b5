// The viewer's resources: the pop-up menu and the three icons.
#pragma once

#include <cstdint>
#include <vector>

#include "win/types.h"

// Puts the menu "PopMenu", the icons "MainIcon", "YinIcon1", "YinIcon2" and
// the dialog templates into the program's resource tables. Called once at
// start, before anything loads a resource.
void RegisterViewerResources(HINSTANCE instance);

// The menu as a 16-bit menu resource: a header of two words, then every item
// as flags, command number (not for pop-ups) and NUL-terminated text.
const std::vector<uint8_t>& PopupMenuResource();

enum class ViewerIcon { Main, Yin1, Yin2 };
// One 32 x 32 icon image of 16 colours: BITMAPINFOHEADER with the height
// doubled, 16 palette entries, the 4-bit colour rows, then the 1-bit mask
// rows (1 = transparent), both bottom row first.
const std::vector<uint8_t>& IconImage(ViewerIcon which);
