// The pop-up menu the copy commands gray, and the view whose characters the
// clipboard copy reads, owned here instead of by the window code.
#include "commands.h"
#include "mainwnd.h"

HMENU PopupMenu = 0;
ViewGeometryRecord ViewGeometry;
