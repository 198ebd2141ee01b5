// Statics: text, frames and icons. A static asks its parent for its
// colours with WM_CTLCOLOR each time it paints, so a dialog can draw over a
// static right after it has painted.
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/controls.h"
#include "dialogs/internal.h"
#include "kernel/handles.h"
#include "gdi/surface.h"
#include "rect.h"
#include "user/resource.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/resource.h"

namespace plat {
namespace {

// The icon as USER decodes it, when it is the 32 x 32 a static shows.
void LoadIconPixels(HINSTANCE instance, const std::string& name, ControlState* st) {
    const QImage img = IconImage(instance, name.c_str());
    if (img.width() != kIconSize || img.height() != kIconSize) return;
    st->icon.assign(kIconSize * kIconSize, 0);
    st->iconMask.assign(kIconSize * kIconSize, true);
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            const QRgb p = img.pixel(x, y);
            st->icon[static_cast<size_t>(y * kIconSize + x)] = p & 0x00FFFFFFu;
            st->iconMask[static_cast<size_t>(y * kIconSize + x)] = qAlpha(p) == 0;
        }
    }
}

void DrawIconPixels(HDC hdc, const ControlState& st, COLORREF background) {
    if (st.icon.empty()) return;
    std::vector<uint32_t> px(st.icon.size());
    uint32_t bg = ColorRefToPixel(background);
    for (size_t i = 0; i < px.size(); ++i) px[i] = st.iconMask[i] ? bg : st.icon[i];
    HBITMAP bitmap = CreateBitmap(kIconSize, kIconSize, 1, 32, px.data());
    HDC mem = bitmap ? CreateCompatibleDC(hdc) : 0;
    if (mem) {
        HGDIOBJ old = SelectObject(mem, bitmap);
        BitBlt(hdc, 0, 0, kIconSize, kIconSize, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    if (bitmap) DeleteObject(bitmap);
}

void PaintStatic(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc) return;
    ControlFont font(hwnd, hdc);
    RECT r = ClientRectOf(hwnd);
    DWORD type = StyleOf(hwnd) & 0x0F;
    HBRUSH made = 0;
    HBRUSH brush = ControlBrush(hwnd, hdc, CTLCOLOR_STATIC, COLOR_WINDOW, &made);
    FillRect(hdc, &r, brush);
    if (type == SS_BLACKFRAME) {
        FrameSolid(hdc, r, GetSysColor(COLOR_WINDOWFRAME));
    } else if (type == SS_BLACKRECT) {
        FillSolid(hdc, r, GetSysColor(COLOR_WINDOWFRAME));
    } else if (type == SS_ICON) {
        LOGBRUSH lb{};
        GetObject(brush, sizeof lb, &lb);
        DrawIconPixels(hdc, State(hwnd), lb.lbColor);
    } else {
        DWORD align = (type == SS_CENTER || type == SS_RIGHT) ? type : SS_LEFT;
        DrawLabel(hdc, TextOf(hwnd), r, align, false, GetSysColor(COLOR_WINDOWTEXT));
    }
    if (made) DeleteObject(made);
    EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (LRESULT r = 0; FontMessage(hwnd, msg, wParam, lParam, &r)) return r;
    switch (msg) {
    case WM_CREATE:
        if ((StyleOf(hwnd) & 0x0F) == SS_ICON) {
            // An icon static takes the size of its icon, whatever the template said.
            LoadIconPixels(static_cast<HINSTANCE>(GetWindowWord(hwnd, GWW_HINSTANCE)), TextOf(hwnd), &State(hwnd));
            SetWindowPos(hwnd, 0, 0, 0, kIconSize, kIconSize, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    case WM_PAINT: PaintStatic(hwnd); return 0;
    case WM_SETTEXT: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_NCDESTROY: States().erase(hwnd); break;
    default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace plat
