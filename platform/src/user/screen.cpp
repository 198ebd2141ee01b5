// The screen as the person sees it, for the display DC: the real screen where
// the window system lets a program read it (black elsewhere), with the
// program's own windows over it exactly as their surfaces show them.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cstring>

#include "gdi/display.h"
#include "user/window.h"

namespace plat {
namespace {

void CopyImage(const QImage& img, Surface& screen) {
    const int32_t w = std::min<int32_t>(img.width(), screen.width);
    const int32_t h = std::min<int32_t>(img.height(), screen.height);
    for (int32_t y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        uint32_t* dst = screen.Row(y);
        for (int32_t x = 0; x < w; ++x) dst[x] = src[x] & 0x00FFFFFFu;
    }
}

// Lays a window's client surface at its place on the screen, clipped to it.
void PaintWindow(HWND hwnd, Window& w, const QRect& geometry, Surface& screen) {
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const int32_t ox = origin.x - geometry.x();
    const int32_t oy = origin.y - geometry.y();
    const Surface& s = WindowPixels(w);
    const int32_t x0 = std::max<int32_t>(0, -ox);
    const int32_t x1 = std::min<int32_t>(s.width, screen.width - ox);
    const int32_t y0 = std::max<int32_t>(0, -oy);
    const int32_t y1 = std::min<int32_t>(s.height, screen.height - oy);
    if (x1 <= x0) return;
    for (int32_t y = y0; y < y1; ++y) {
        const uint32_t* src = s.Row(y);
        std::memcpy(screen.Row(oy + y) + ox + x0, src + x0, static_cast<size_t>(x1 - x0) * sizeof(uint32_t));
    }
}

bool PaintScreen(Surface& screen) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    QScreen* qs = QGuiApplication::primaryScreen();
    if (!qs) return false;
    const QRect geometry = qs->geometry();
    const int32_t w = std::clamp(geometry.width(), 1, int32_t{INT16_MAX});
    const int32_t h = std::clamp(geometry.height(), 1, int32_t{INT16_MAX});
    screen.Resize(w, h, 0);

    QPixmap shot = qs->grabWindow(0);
    if (!shot.isNull()) {
        QImage img = shot.toImage().convertToFormat(QImage::Format_RGB32);
        // The grab comes in device pixels; the screen is counted in logical ones.
        if (img.width() != w || img.height() != h)
            img = img.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        CopyImage(img, screen);
    }
    // Creation order puts parents before their children and owners before
    // what they own, which is how they stack.
    for (HWND hwnd : AllWindows()) {
        Window* win = LookupWindow(hwnd);
        if (win && IsShownDeep(hwnd)) PaintWindow(hwnd, *win, geometry, screen);
    }
    return true;
}

const bool g_registered = (SetScreenPictureHook(PaintScreen), true);

}  // namespace
}  // namespace plat
