// The pop-up menu's two handles; the commands load and destroy the menu.
#include "menu.h"

HMENU LoadedMenu = 0;
HMENU PopupMenu = 0;
