// What a test kit that installs its observer may reach of the layer.
#include <QScrollBar>

#include "kernel/handles.h"
#include "kernel/memory.h"
#include "observer.h"
#include "user/input.h"
#include "user/loop.h"
#include "user/widget.h"
#include "user/window.h"

namespace plat {
namespace {

QScrollBar* ScrollBarOf(HWND hwnd, int16_t bar) {
    Window* w = LookupWindow(hwnd);
    return w && w->frame ? w->frame->bar(bar) : nullptr;
}

bool SurfacePixels(HWND hwnd, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) {
    Window* w = LookupWindow(hwnd);
    if (!w) return false;
    if (pixels) {
        const Surface& s = WindowPixels(*w);
        pixels->clear();
        pixels->reserve(static_cast<size_t>(s.width) * static_cast<size_t>(s.height));
        for (int32_t y = 0; y < s.height; ++y) pixels->insert(pixels->end(), s.Row(y), s.Row(y) + s.width);
    }
    if (width) *width = w->surface.width;
    if (height) *height = w->surface.height;
    return true;
}

COLORREF SurfacePixel(HWND hwnd, int32_t x, int32_t y) {
    Window* w = LookupWindow(hwnd);
    if (!w || x < 0 || y < 0 || x >= w->surface.width || y >= w->surface.height) return 0xFFFFFFFFu;
    return PixelToColorRef(WindowPixels(*w).Row(y)[x]);
}

constexpr LayerAccess kAccess{DrainQueue,    ClearQueue,   TakeQuit,     NothingPending, InQtLoop,
                              DispatchPending, LiveCount,  GlobalLockCount, ClientWidget, FrameWidgetOf,
                              ScrollBarOf,   QtKeyOf,      SurfacePixels, SurfacePixel,  LayoutWindow};

}  // namespace

}  // namespace plat

const plat::LayerAccess* PlatformInstallObserver(plat::Observer* observer) {
    plat::SetObserver(observer);
    return &plat::kAccess;
}
