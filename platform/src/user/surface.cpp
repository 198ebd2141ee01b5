// The pixels of windows: made when first needed, resized, kept in Qt's buffer.
#include <QRect>

#include <algorithm>
#include <cstring>
#include <vector>

#include "user/widget.h"
#include "user/window.h"

namespace plat {
namespace {

constexpr uint32_t kWhite = 0x00FFFFFFu;

// Resizes a surface keeping the pixels both sizes share; new parts are white.
// The buffer is reshaped in place when it is big enough, so a window that is
// resized (or whose scroll bar comes and goes) does not get fresh memory,
// with its page faults, each time. reserve is the size worth keeping room for.
void ResizeKeeping(Surface& s, int32_t w, int32_t h, size_t reserve) {
    w = std::max<int32_t>(w, 0);
    h = std::max<int32_t>(h, 0);
    if (w == s.width && h == s.height) return;
    const size_t need = static_cast<size_t>(w) * static_cast<size_t>(h);
    const int32_t cw = std::min(w, s.width), ch = std::min(h, s.height);
    auto row = [](int32_t y, int32_t width) { return static_cast<size_t>(y) * static_cast<size_t>(width); };
    if (need > s.px.capacity()) {
        std::vector<uint32_t> px;
        px.reserve(std::max(need, reserve));
        px.assign(need, 0x00FFFFFFu);
        for (int32_t y = 0; y < ch; ++y) std::copy_n(s.px.data() + row(y, s.width), cw, px.data() + row(y, w));
        s.px.swap(px);
    } else {
        const int32_t oldW = s.width;
        const size_t oldSize = s.px.size();
        if (need > oldSize) s.px.resize(need, 0x00FFFFFFu);
        uint32_t* p = s.px.data();
        // Rows move towards the start when they get narrower, towards the end
        // when they get wider: the order keeps every source intact until read.
        // Rows of an unchanged width are already where they belong.
        if (w < oldW) {
            for (int32_t y = 0; y < ch; ++y) std::memmove(p + row(y, w), p + row(y, oldW), sizeof(uint32_t) * cw);
        } else if (w > oldW) {
            for (int32_t y = ch - 1; y >= 0; --y) std::memmove(p + row(y, w), p + row(y, oldW), sizeof(uint32_t) * cw);
        }
        if (need < s.px.size()) s.px.resize(need);
        for (int32_t y = 0; y < ch; ++y) std::fill(p + row(y, w) + cw, p + row(y, w) + w, 0x00FFFFFFu);
        // Below the kept rows no row has moved: what lies past the old end is
        // white from the resize already.
        const size_t below = row(ch, w);
        std::fill(p + below, p + std::max(below, std::min(need, oldSize)), 0x00FFFFFFu);
    }
    s.width = w;
    s.height = h;
}

bool DrawsDirect(const Window& w) { return w.frame && w.frame->view()->Direct() && !w.directFailed; }

// Moves a surface's pixels out of Qt's buffer into memory of its own, at
// cw x ch: the pixels both sizes share are kept, the rest is white.
void KeepAside(Surface& s, int32_t cw, int32_t ch) {
    cw = std::max<int32_t>(cw, 0);
    ch = std::max<int32_t>(ch, 0);
    std::vector<uint32_t> px(static_cast<size_t>(cw) * static_cast<size_t>(ch), kWhite);
    const int32_t kw = std::min(cw, s.width), kh = std::min(ch, s.height);
    if (s.ext || !s.px.empty())
        for (int32_t y = 0; y < kh; ++y)
            std::copy_n(s.Row(y), kw, px.data() + static_cast<size_t>(y) * static_cast<size_t>(cw));
    s.ext = nullptr;
    s.px.swap(px);
    s.width = cw;
    s.height = ch;
}

// Puts the pixels of a window that draws straight into Qt's buffer there;
// false while they cannot be there, and the window keeps them itself.
bool DirectSurface(Window& w) {
    Surface& s = w.surface;
    if (s.width <= 0 || s.height <= 0) {
        s.ext = nullptr;
        std::vector<uint32_t>().swap(s.px);
        w.pixelsMade = true;
        return true;
    }
    int32_t stride = 0;
    bool fresh = false, unusable = false;
    uint32_t* p = w.frame->view()->DirectPixels(s.width, s.height, &stride, &fresh, &unusable);
    const size_t need = static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
    if (!p) {
        if (unusable) w.directFailed = true;
        if (s.ext && !unusable && w.frame->view()->BufferUnchanged()) {
            // Qt is about to remake its buffer: the pixels go aside meanwhile.
            KeepAside(s, s.width, s.height);
        } else if (s.ext) {
            // What the buffer held is not to be trusted: all of it is painted again.
            s.ext = nullptr;
            s.px.assign(need, kWhite);
            InvalidateRect(w.hwnd, nullptr, TRUE);
        }
        return false;
    }
    const bool keptAside = !s.ext && w.pixelsMade && s.px.size() == need;
    s.ext = p;
    s.stride = stride;
    if (keptAside) {
        for (int32_t y = 0; y < s.height; ++y)
            std::copy_n(s.px.data() + static_cast<size_t>(y) * static_cast<size_t>(s.width), s.width, s.Row(y));
        std::vector<uint32_t>().swap(s.px);
    } else if (fresh || !w.pixelsMade) {
        for (int32_t y = 0; y < s.height; ++y) std::fill_n(s.Row(y), s.width, kWhite);
        // A buffer that Qt replaced behind the window's back lost its pixels.
        if (w.pixelsMade) InvalidateRect(w.hwnd, nullptr, TRUE);
    }
    w.pixelsMade = true;
    return true;
}

// The client of a window that draws into Qt's buffer changes size: the
// pixels both sizes share are kept aside until the buffer is there again.
void ResizeDirect(Window& w, int32_t cw, int32_t ch) {
    w.frame->view()->EndDirectPaint();
    KeepAside(w.surface, cw, ch);
}

// A window with child windows keeps its pixels itself: Qt draws the
// children over the parent's pixels in its buffer, where the parent's own

}  // namespace

// Pixels worth keeping room for: a window that can be resized or maximised
// keeps room for the screen.
size_t SurfaceRoom(const Window& w) {
    if (!IsTopLevel(w) || !(w.style & (WS_THICKFRAME | WS_MAXIMIZEBOX))) return 0;
    QRect a = AvailableScreen();
    return static_cast<size_t>(a.width()) * static_cast<size_t>(a.height());
}

void LeaveDirect(Window& w) {
    if (!DrawsDirect(w)) return;
    w.frame->view()->EndDirectPaint();
    if (w.surface.ext) KeepAside(w.surface, w.surface.width, w.surface.height);
    w.directFailed = true;
}

Surface& WindowPixels(Window& w) {
    if (DrawsDirect(w) && DirectSurface(w)) return w.surface;
    if (!w.pixelsMade) {
        Surface& s = w.surface;
        const size_t need = static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
        // Pixels that move into Qt's buffer once it is there need no room.
        s.px.reserve(DrawsDirect(w) ? need : std::max(need, SurfaceRoom(w)));
        s.px.assign(need, 0x00FFFFFFu);
        w.pixelsMade = true;
    }
    return w.surface;
}

void ResizeSurface(Window& w, int32_t cw, int32_t ch) {
    if (w.pixelsMade && DrawsDirect(w)) {
        ResizeDirect(w, cw, ch);
    } else if (w.pixelsMade) {
        ResizeKeeping(w.surface, cw, ch, SurfaceRoom(w));
    } else {
        w.surface.width = std::max<int32_t>(cw, 0);
        w.surface.height = std::max<int32_t>(ch, 0);
    }
}

void ShowSurfaceRect(HWND hwnd, const RECT& r) {
    QWidget* v = ClientWidget(hwnd);
    if (Window* w = LookupWindow(hwnd); w && w->frame) w->frame->view()->EndDirectPaint();
    if (!v || RectEmpty(r)) return;
    v->update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
}

}  // namespace plat
