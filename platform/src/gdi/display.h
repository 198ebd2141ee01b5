// What the person sees, for the display DC: USER paints the screen as shown
// into a surface when a DC of the display is made.
#pragma once

#include "gdi/surface.h"

namespace plat {

// Resizes screen to the screen's size and fills it; false when there is no
// screen to read (no window system yet), leaving it as it was.
using ScreenPictureFn = bool (*)(Surface& screen);
void SetScreenPictureHook(ScreenPictureFn fn);

}  // namespace plat
