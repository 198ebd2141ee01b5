// CreateDC of the display: a DC over the desktop surface, refreshed with the
// screen as the person sees it at the moment the DC is made.
#include "ascii.h"
#include "gdi/display.h"

#include <strings.h>

#include "gdi/objects.h"

namespace plat {
namespace {
ScreenPictureFn g_screenPicture = nullptr;
}  // namespace

void SetScreenPictureHook(ScreenPictureFn fn) { g_screenPicture = fn; }

}  // namespace plat

extern "C" HDC CreateDC(LPCSTR driver, LPCSTR /*device*/, LPCSTR /*output*/, const void* /*initData*/) {
    if (!driver || !plat::SameAsciiName(driver, "DISPLAY")) return 0;
    // Without a window system the desktop surface is the whole screen there
    // is: what was drawn on it through GetDC(0) stays.
    if (plat::g_screenPicture) plat::g_screenPicture(plat::DesktopSurface());
    return plat::gdi::CreateDisplayDC();
}
