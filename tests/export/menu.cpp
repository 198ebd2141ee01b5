// The pop-up menu the copy commands gray, owned here instead of by the
// window code.
#include "commands.h"

HMENU PopupMenu = 0;
