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
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/resource.h"

namespace plat {
namespace {

// Reads the first image of the named icon group into 32 x 32 pixels. Only
// palette images (1, 4 or 8 bits a pixel) are read; anything else, or bytes
// that end too soon, leave the icon empty.
void LoadIconPixels(HINSTANCE instance, const std::string& name, ControlState* st) {
    HRSRC groupInfo = FindResource(instance, name.c_str(), MAKEINTRESOURCE(RT_GROUP_ICON));
    HGLOBAL group = groupInfo ? LoadResource(instance, groupInfo) : 0;
    const auto* g = group ? static_cast<const uint8_t*>(LockResource(group)) : nullptr;
    DWORD gsize = groupInfo ? SizeofResource(instance, groupInfo) : 0;
    WORD imageId = 0;
    if (g && gsize >= 6 + 14 && (g[4] | (g[5] << 8)) >= 1) imageId = static_cast<WORD>(g[18] | (g[19] << 8));
    if (group) FreeResource(group);
    if (!imageId) return;
    HRSRC imageInfo = FindResource(instance, MAKEINTRESOURCE(imageId), MAKEINTRESOURCE(RT_ICON));
    HGLOBAL image = imageInfo ? LoadResource(instance, imageInfo) : 0;
    const auto* p = image ? static_cast<const uint8_t*>(LockResource(image)) : nullptr;
    size_t size = imageInfo ? SizeofResource(instance, imageInfo) : 0;
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) | (p[at + 3] << 24));
    };
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(p[at] | (p[at + 1] << 8)); };
    if (p && size >= 40 && u32(0) == 40 && u32(4) == kIconSize && u32(8) == 2 * kIconSize) {
        uint32_t bits = u16(14);
        uint32_t colours = u32(32) ? u32(32) : (bits <= 8 ? (1u << bits) : 0);
        if ((bits == 1 || bits == 4 || bits == 8) && colours <= (1u << bits)) {
            size_t xorStride = (kIconSize * bits + 31) / 32 * 4;
            size_t andStride = (kIconSize + 31) / 32 * 4;
            size_t paletteAt = 40, xorAt = paletteAt + 4 * colours, andAt = xorAt + xorStride * kIconSize;
            if (andAt + andStride * kIconSize <= size) {
                st->icon.assign(kIconSize * kIconSize, 0);
                st->iconMask.assign(kIconSize * kIconSize, true);
                for (int y = 0; y < kIconSize; ++y) {
                    int row = kIconSize - 1 - y;  // bottom row first
                    for (int x = 0; x < kIconSize; ++x) {
                        size_t bit = static_cast<size_t>(x) * bits;
                        uint32_t v =
                            (p[xorAt + xorStride * row + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                        uint32_t rgb = v < colours ? (u32(paletteAt + 4 * v) & 0x00FFFFFFu) : 0;
                        bool clear = (p[andAt + andStride * row + x / 8] >> (7 - x % 8)) & 1;
                        st->icon[static_cast<size_t>(y * kIconSize + x)] = rgb;
                        st->iconMask[static_cast<size_t>(y * kIconSize + x)] = clear;
                    }
                }
            }
        }
    }
    if (image) FreeResource(image);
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
