// The seam between the window system (USER, over Qt) and GDI (plain C++).
//
// Every window owns a Surface: a 32-bit pixel buffer that a Qt widget shows.
// GDI draws into surfaces and knows nothing of Qt; USER tells GDI where a
// window's pixels are through the hooks below and learns from GDI when a
// device context of a window has been released, so it can show the pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "win/types.h"

namespace plat {

// Pixels are 0x00RRGGBB (the layout of QImage::Format_RGB32), rows top first.
struct Surface {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> px;
    // Pixels kept elsewhere (a window drawn straight into the buffer that
    // shows it): rows of `stride` pixels from `ext`, and px stays empty.
    uint32_t* ext = nullptr;
    int32_t stride = 0;

    void Resize(int32_t w, int32_t h, uint32_t fill = 0x00FFFFFFu);
    uint32_t* Row(int32_t y) {
        return ext ? ext + static_cast<size_t>(y) * static_cast<size_t>(stride)
                   : px.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    }
    const uint32_t* Row(int32_t y) const { return const_cast<Surface*>(this)->Row(y); }
    // Pixels from one row start to the next.
    int32_t RowPixels() const { return ext ? stride : width; }
};

inline uint32_t ColorRefToPixel(COLORREF c) {
    return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}
inline COLORREF PixelToColorRef(uint32_t p) {
    return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
}

// Where a window's device context draws: its surface, the surface position of
// the DC's logical origin, and the clip rectangle in surface coordinates.
struct WindowTarget {
    Surface* surface = nullptr;
    int32_t originX = 0;
    int32_t originY = 0;
    RECT clip{0, 0, 0, 0};
};

// USER answers for a window handle (client area or whole window); false for
// a handle that is not a window. Without a hook, only the desktop exists.
using WindowTargetFn = bool (*)(HWND hwnd, bool wholeWindow, WindowTarget* out);
// GDI calls this when a DC of a window is released or deleted, with the
// surface rectangle that its drawing touched (empty when nothing was drawn).
using WindowDCReleasedFn = void (*)(HWND hwnd, const RECT& touched);
void SetWindowSurfaceHooks(WindowTargetFn target, WindowDCReleasedFn released);

// GDI: a device context over a window's surface (GetDC, BeginPaint and
// GetWindowDC all make theirs this way). The DC is counted like any other.
HDC CreateWindowDC(HWND hwnd, const WindowTarget& target);
// The window a DC belongs to (0 for memory DCs and the display DC).
HWND WindowOfDC(HDC hdc);
// Rectangle, in surface coordinates, that drawing through hdc has touched
// since it was made; used by USER to show only what changed.
RECT TouchedRect(HDC hdc);

// The desktop: a surface the size of the screen, the target of GetDC(0) and
// GetDC(GetDesktopWindow()) until USER supplies the real screen's contents.
Surface& DesktopSurface();
HWND DesktopWindowHandle();

}  // namespace plat
