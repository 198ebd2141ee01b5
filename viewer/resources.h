// The viewer's resources: the pop-up menu and the three icons.
#pragma once

#include "win/types.h"

// Puts the menu "PopMenu", the icons "MainIcon", "YinIcon1", "YinIcon2" and
// the dialog templates into the program's resource tables. Called once at
// start, before anything loads a resource.
void RegisterViewerResources(HINSTANCE instance);
