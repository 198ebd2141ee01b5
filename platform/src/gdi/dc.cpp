// Device contexts: memory, window and display DCs, their attributes, the
// desktop surface, and what the display tells about itself.
#include <algorithm>
#include <new>

#include "clamp.h"
#include "gdi/objects.h"

namespace plat {

void Surface::Resize(int32_t w, int32_t h, uint32_t fill) {
    width = std::max<int32_t>(w, 0);
    height = std::max<int32_t>(h, 0);
    px.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
    ext = nullptr;
    stride = 0;
}

namespace {

constexpr int32_t kScreenWidth = 1920;
constexpr int32_t kScreenHeight = 1080;

WindowTargetFn g_targetHook = nullptr;
WindowDCReleasedFn g_releasedHook = nullptr;

}  // namespace

void SetWindowSurfaceHooks(WindowTargetFn target, WindowDCReleasedFn released) {
    g_targetHook = target;
    g_releasedHook = released;
}

namespace {

// The desktop's size is known from the start, its pixels are made when
// something first draws on it or reads it: a program that only asks the
// display for fonts and metrics never pays for a screenful of memory.
Surface& DesktopShape() {
    static Surface* s = [] {
        auto* d = new Surface;  // lives for the process: DCs may be out at exit
        d->width = kScreenWidth;
        d->height = kScreenHeight;
        return d;
    }();
    return *s;
}

}  // namespace

Surface& DesktopSurface() {
    Surface& s = DesktopShape();
    if (s.px.empty()) s.Resize(s.width, s.height, 0x00008080u);
    return s;
}

HWND DesktopWindowHandle() {
    // A stock window number with no record behind it: USER's lookups of it
    // find nothing, so only GDI gives it meaning.
    static HWND h = HandleAlloc(ObjectKind::Window, nullptr, true);
    return h;
}

namespace gdi {

uint32_t DevicePixel(const DCObj& dc, COLORREF c) {
    uint32_t p = ColorRefToPixel(c);
    if (!dc.mono) return p;
    // Nearer of black and white by the sum of the channels.
    uint32_t sum = (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF);
    return sum >= 384 ? 0x00FFFFFFu : 0;
}

Box DrawableBox(const DCObj& dc) {
    if (!dc.surface) return Box{};
    // Every drawing and reading call asks for this box before it touches pixels.
    if (dc.kind == DCKind::Display) DesktopSurface();
    return Intersection(dc.clip, Box{0, 0, dc.surface->width, dc.surface->height});
}

namespace {

// An attribute of a DC: set it and give back the old value, or read it.
template <class T>
T Exchange(HDC hdc, T DCObj::*field, T value, T fail) {
    DCObj* dc = LookupDC(hdc);
    if (!dc) return fail;
    T old = dc->*field;
    dc->*field = value;
    return old;
}
template <class T>
T Read(HDC hdc, T DCObj::*field) {
    DCObj* dc = LookupDC(hdc);
    return dc ? dc->*field : T{};
}

// Every DC starts with the stock objects selected, as Windows DCs do.
HDC AdoptDC(DCObj* dc) {
    dc->font = GetStockObject(SYSTEM_FONT);
    dc->fontObj = LookupFont(dc->font);
    dc->brush = GetStockObject(WHITE_BRUSH);
    dc->brushObj = LookupBrush(dc->brush);
    dc->pen = GetStockObject(BLACK_PEN);
    dc->penObj = HandleGet<PenObj>(ObjectKind::Pen, dc->pen);
    dc->palette = GetStockObject(DEFAULT_PALETTE);
    dc->paletteObj = LookupPalette(dc->palette);
    // Counted like any selection, so DeleteDC can undo them all alike.
    ++dc->fontObj->selected;
    ++dc->brushObj->selected;
    ++dc->penObj->selected;
    ++dc->paletteObj->selected;
    return AdoptObject(ObjectKind::DC, dc);
}

}  // namespace

HDC CreateDisplayDC() {
    auto* dc = new (std::nothrow) DCObj;
    if (!dc) return 0;
    dc->kind = DCKind::Display;
    dc->surface = &DesktopShape();
    dc->clip = Box{0, 0, dc->surface->width, dc->surface->height};
    return AdoptDC(dc);
}

}  // namespace gdi

HDC CreateWindowDC(HWND hwnd, const WindowTarget& target) {
    auto* dc = new (std::nothrow) gdi::DCObj;
    if (!dc) return 0;
    dc->kind = gdi::DCKind::Window;
    dc->hwnd = hwnd;
    dc->surface = target.surface;
    dc->originX = target.originX;
    dc->originY = target.originY;
    dc->clip = gdi::Box{target.clip.left, target.clip.top, target.clip.right, target.clip.bottom};
    return gdi::AdoptDC(dc);
}

HWND WindowOfDC(HDC hdc) {
    gdi::DCObj* dc = gdi::LookupDC(hdc);
    return dc && dc->kind == gdi::DCKind::Window ? dc->hwnd : 0;
}

RECT TouchedRect(HDC hdc) {
    gdi::DCObj* dc = gdi::LookupDC(hdc);
    if (!dc || IsEmpty(dc->touched)) return RECT{0, 0, 0, 0};
    // Surfaces are at most 32767 pixels a side, so the box fits 16 bits.
    return RECT{Clamp16(dc->touched.left), Clamp16(dc->touched.top), Clamp16(dc->touched.right),
                Clamp16(dc->touched.bottom)};
}

}  // namespace plat

using namespace plat;
using namespace plat::gdi;

extern "C" {

HDC CreateCompatibleDC(HDC hdc) {
    if (hdc != 0 && !LookupDC(hdc)) return 0;
    auto* dc = new (std::nothrow) DCObj;
    if (!dc) return 0;
    dc->kind = DCKind::Memory;
    dc->bitmap = StockMonoBitmap();
    dc->bitmapObj = LookupBitmap(dc->bitmap);
    dc->surface = &dc->bitmapObj->surface;
    dc->clip = Box{0, 0, dc->surface->width, dc->surface->height};
    dc->mono = true;
    return AdoptDC(dc);
}

BOOL DeleteDC(HDC hdc) {
    DCObj* dc = LookupDC(hdc);
    if (!dc) return FALSE;
    if (dc->bitmapObj && dc->bitmapObj->selectedIn == hdc) dc->bitmapObj->selectedIn = 0;
    if (dc->fontObj) --dc->fontObj->selected;
    if (dc->brushObj) --dc->brushObj->selected;
    if (dc->penObj) --dc->penObj->selected;
    if (dc->paletteObj) --dc->paletteObj->selected;
    RECT touched = TouchedRect(hdc);
    HWND hwnd = dc->kind == DCKind::Window ? dc->hwnd : 0;
    HandleFree(hdc);
    delete dc;
    if (hwnd && g_releasedHook) g_releasedHook(hwnd, touched);
    return TRUE;
}

HWND GetDesktopWindow() { return DesktopWindowHandle(); }

static HDC WindowDC(HWND hwnd, bool whole) {
    if (hwnd == 0 || hwnd == DesktopWindowHandle()) return CreateDisplayDC();
    WindowTarget target;
    if (!g_targetHook || !g_targetHook(hwnd, whole, &target) || !target.surface) return 0;
    return CreateWindowDC(hwnd, target);
}

HDC GetDC(HWND hwnd) { return WindowDC(hwnd, false); }
HDC GetWindowDC(HWND hwnd) { return WindowDC(hwnd, true); }

int16_t ReleaseDC(HWND hwnd, HDC hdc) {
    DCObj* dc = LookupDC(hdc);
    if (!dc) return 0;
    bool mine = dc->kind == DCKind::Window
                    ? dc->hwnd == hwnd
                    : dc->kind == DCKind::Display && (hwnd == 0 || hwnd == DesktopWindowHandle());
    if (!mine) return 0;
    return DeleteDC(hdc) ? 1 : 0;
}

int16_t GetDeviceCaps(HDC hdc, int16_t index) {
    if (!LookupDC(hdc)) return 0;
    const Surface& screen = DesktopShape();
    switch (index) {
    case DRIVERVERSION: return 0x0300;
    case TECHNOLOGY: return 1;                                             // a raster display
    case HORZSIZE: return static_cast<int16_t>(screen.width * 254 / 960);  // millimetres at 96 dpi
    case VERTSIZE: return static_cast<int16_t>(screen.height * 254 / 960);
    case HORZRES: return static_cast<int16_t>(screen.width);
    case VERTRES: return static_cast<int16_t>(screen.height);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMBRUSHES: return -1;
    case NUMPENS: return -1;
    case NUMFONTS: return 0;
    case NUMCOLORS: return -1;                         // true colour: more colours than 16 bits count
    case RASTERCAPS: return 0x0001 | 0x0008 | 0x0080;  // bitblt, big bitmaps, DIBs; no palette
    case LOGPIXELSX: return 96;
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return 0;
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    default: return 0;
    }
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    return Exchange(hdc, &DCObj::textColor, color & 0x00FFFFFFu, 0x80000000u);
}
COLORREF GetTextColor(HDC hdc) { return Read(hdc, &DCObj::textColor); }
COLORREF SetBkColor(HDC hdc, COLORREF color) {
    return Exchange(hdc, &DCObj::bkColor, color & 0x00FFFFFFu, 0x80000000u);
}
COLORREF GetBkColor(HDC hdc) { return Read(hdc, &DCObj::bkColor); }
int16_t SetBkMode(HDC hdc, int16_t mode) {
    if (mode != OPAQUE && mode != TRANSPARENT) return 0;
    return Exchange<int16_t>(hdc, &DCObj::bkMode, mode, 0);
}
int16_t GetBkMode(HDC hdc) { return Read(hdc, &DCObj::bkMode); }
UINT SetTextAlign(HDC hdc, UINT align) { return Exchange<UINT>(hdc, &DCObj::textAlign, align, 0xFFFF); }
UINT GetTextAlign(HDC hdc) { return Read(hdc, &DCObj::textAlign); }

}  // extern "C"
