// Painting by invalid rectangles, window DCs over the surfaces, scrolling of
// pixels, and the default window procedure.
#include <algorithm>
#include <cstring>

#include "kernel/handles.h"
#include "rect.h"
#include "user/loop.h"
#include "user/window.h"
#include "win/dialog.h"
#include "win/gdi.h"

namespace plat {
namespace {

RECT ClientBox(const Window& w) { return MakeRect(0, 0, w.clientW, w.clientH); }

RECT Shift(const RECT& r, int32_t dx, int32_t dy) {
    if (IsEmpty(r)) return r;
    return MakeRect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
}

void AddDamage(Window& w, const RECT& r, bool erase) {
    RECT c = Intersection(r, ClientBox(w));
    if (IsEmpty(c)) return;
    w.update = w.hasUpdate ? Union(w.update, c) : c;
    w.hasUpdate = true;
    if (erase) w.erasePending = true;
    QueueChanged();
}

bool TargetOfWindow(HWND hwnd, bool, WindowTarget* out) {
    Window* w = LookupWindow(hwnd);
    if (!w || !out) return false;
    w->pixelsFresh = false;
    out->surface = &WindowPixels(*w);
    out->originX = 0;
    out->originY = 0;
    out->clip = ClientBox(*w);
    return true;
}

void WindowDCReleased(HWND hwnd, const RECT& touched) { ShowSurfaceRect(hwnd, touched); }

// A class background is a brush or a system colour + 1. So the two can never
// be mistaken for each other, the numbers a system colour can take are kept
// out of use as handles, taken (as nothing) before the layer makes anything.
constexpr HANDLE kLastSysColorValue = 32;

// GetDC of a window draws into its surface from the first window on.
[[maybe_unused]] const bool g_hooksInstalled = [] {
    for (HANDLE i = 0; i < kLastSysColorValue; ++i)
        if (HandleAlloc(ObjectKind::None, nullptr, true) >= kLastSysColorValue) break;
    SetWindowSurfaceHooks(&TargetOfWindow, &WindowDCReleased);
    return true;
}();

// The colour a class background fills with: a solid brush's, or a system
// colour's; anything else gives no colour (0xFFFFFFFF).
COLORREF BrushColor(HBRUSH brush) {
    if (HandleKind(brush) == ObjectKind::Brush) {
        LOGBRUSH lb{};
        const auto size = static_cast<int16_t>(sizeof lb);
        return GetObject(brush, size, &lb) == size && lb.lbStyle == BS_SOLID ? lb.lbColor & 0x00FFFFFFu : 0xFFFFFFFFu;
    }
    if (brush > 0 && brush <= kLastSysColorValue) return GetSysColor(static_cast<int16_t>(brush - 1));
    return 0xFFFFFFFFu;
}

LRESULT EraseBackground(HWND hwnd, HDC hdc) {
    Window* w = LookupWindow(hwnd);
    if (!w || !w->cls || !hdc) return 0;
    HBRUSH brush = w->cls->background;
    if (!brush) return 0;
    RECT all = ClientBox(*w);
    if (w->pixelsFresh && IsEmpty(TouchedRect(hdc)) && BrushColor(brush) == RGB(255, 255, 255)) return 1;
    if (HandleKind(brush) == ObjectKind::Brush) {
        FillRect(hdc, &all, brush);
        return 1;
    }
    if (brush <= kLastSysColorValue) {
        HBRUSH temp = CreateSolidBrush(GetSysColor(static_cast<int16_t>(brush - 1)));
        if (!temp) return 0;
        FillRect(hdc, &all, temp);
        DeleteObject(temp);
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace plat

using namespace plat;

extern "C" {

void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (hwnd == 0) {
        for (HWND h : AllWindows()) InvalidateRect(h, nullptr, erase);
        return;
    }
    Window* w = LookupWindow(hwnd);
    if (!w) return;
    AddDamage(*w, rect ? *rect : ClientBox(*w), erase != 0);
}

void ValidateRect(HWND hwnd, const RECT* rect) {
    Window* w = LookupWindow(hwnd);
    if (!w || !w->hasUpdate) return;
    if (rect) {
        // A rectangle can only shrink the update area when it covers a whole
        // side of it; anything else leaves the bounding rectangle as it is.
        RECT u = w->update;
        RECT v = Intersection(*rect, u);
        if (IsEmpty(v)) return;
        if (v.left <= u.left && v.right >= u.right) {
            if (v.top <= u.top) u.top = v.bottom;
            else if (v.bottom >= u.bottom) u.bottom = v.top;
        } else if (v.top <= u.top && v.bottom >= u.bottom) {
            if (v.left <= u.left) u.left = v.right;
            else if (v.right >= u.right) u.right = v.left;
        }
        if (!IsEmpty(u)) {
            w->update = u;
            return;
        }
    }
    w->hasUpdate = false;
    w->erasePending = false;
    w->update = RECT{0, 0, 0, 0};
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
    Window* w = LookupWindow(hwnd);
    if (!w) return FALSE;
    if (rect) *rect = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
    if (w->hasUpdate && erase && w->erasePending) {
        HDC hdc = GetDC(hwnd);
        if (hdc) {
            if (SendMessage(hwnd, WM_ERASEBKGND, hdc, 0)) {
                if (Window* again = LookupWindow(hwnd)) again->erasePending = false;
            }
            ReleaseDC(hwnd, hdc);
        }
    }
    return w->hasUpdate ? TRUE : FALSE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    Window* w = LookupWindow(hwnd);
    if (!w || !ps) return 0;
    std::memset(ps, 0, sizeof *ps);
    RECT r = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
    bool erase = w->erasePending;
    w->hasUpdate = false;
    w->erasePending = false;
    w->update = RECT{0, 0, 0, 0};
    const bool fresh = !w->pixelsMade;
    WindowTarget t{&WindowPixels(*w), 0, 0, r};
    HDC hdc = CreateWindowDC(hwnd, t);
    ps->hdc = hdc;
    ps->rcPaint = r;
    ps->fErase = FALSE;
    if (hdc && erase) {
        w->pixelsFresh = fresh;
        // fErase tells the procedure that the background is still to be done.
        ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, hdc, 0) ? FALSE : TRUE;
        if (Window* again = LookupWindow(hwnd)) again->pixelsFresh = false;
    }
    return hdc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (!ps || !ps->hdc) return;
    ReleaseDC(hwnd, ps->hdc);
}

void ScrollWindow(HWND hwnd, int16_t dx, int16_t dy, const RECT* rect, const RECT* clip) {
    Window* w = LookupWindow(hwnd);
    if (!w) return;
    RECT area = rect ? Intersection(*rect, ClientBox(*w)) : ClientBox(*w);
    RECT a = clip ? Intersection(*clip, area) : area;
    if (IsEmpty(a) || (dx == 0 && dy == 0)) return;
    RECT m = Intersection(Shift(area, dx, dy), a);  // pixels that receive moved ones

    // Pixels not made yet are all white: moving them changes nothing.
    Surface& s = w->surface;
    if (w->pixelsMade && !IsEmpty(m)) {
        int32_t width = m.right - m.left;
        auto copyRow = [&](int32_t y) {
            uint32_t* dst = s.Row(y) + m.left;
            const uint32_t* src = s.Row(y - dy) + (m.left - dx);
            std::memmove(dst, src, static_cast<size_t>(width) * sizeof(uint32_t));
        };
        if (dy > 0)
            for (int32_t y = m.bottom - 1; y >= m.top; --y) copyRow(y);
        else
            for (int32_t y = m.top; y < m.bottom; ++y) copyRow(y);
    }

    // Damage that was waiting moves with the pixels.
    if (w->hasUpdate) {
        RECT u = w->update;
        RECT inside = Intersection(u, area);
        if (!IsEmpty(inside)) {
            RECT moved = Intersection(Shift(inside, dx, dy), a);
            bool whollyInside =
                inside.left == u.left && inside.top == u.top && inside.right == u.right && inside.bottom == u.bottom;
            if (whollyInside) {
                w->hasUpdate = false;
                w->update = RECT{0, 0, 0, 0};
            }
            if (!IsEmpty(moved)) AddDamage(*w, moved, w->erasePending);
        }
    }
    // The strips left uncovered.
    if (IsEmpty(m)) {
        AddDamage(*w, a, true);
    } else {
        if (m.top > a.top) AddDamage(*w, MakeRect(a.left, a.top, a.right, m.top), true);
        if (m.bottom < a.bottom) AddDamage(*w, MakeRect(a.left, m.bottom, a.right, a.bottom), true);
        if (m.left > a.left) AddDamage(*w, MakeRect(a.left, m.top, m.left, m.bottom), true);
        if (m.right < a.right) AddDamage(*w, MakeRect(m.right, m.top, a.right, m.bottom), true);
    }
    ShowSurfaceRect(hwnd, a);
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_ERASEBKGND: return EraseBackground(hwnd, wParam);
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default: return 0;
    }
}

}  // extern "C"
