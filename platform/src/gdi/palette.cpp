// Logical palettes. The display is true colour, so selecting and realising a
// palette maps nothing on the screen; a palette only decides the colour
// table of 8-bit DIBs made through the DC that holds it.
#include "gdi/palette.h"

#include <cstddef>
#include <new>

#include "gdi/objects.h"

namespace plat::gdi {

const uint32_t* HardwarePalette() {
    static const auto* table = [] {
        auto* t = new uint32_t[kHardwareColors];
        // The reserved colours, first ten at the start and last ten at the end.
        constexpr uint32_t kLow[10] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                       0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
        constexpr uint32_t kHigh[10] = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                        0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        int i = 0;
        for (uint32_t c : kLow) t[i++] = c;
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    t[i++] = static_cast<uint32_t>(r * 51) << 16 | static_cast<uint32_t>(g * 51) << 8 |
                             static_cast<uint32_t>(b * 51);
        for (int k = 0; i < kHardwareColors - 10; ++k) {
            uint32_t v = static_cast<uint32_t>(8 + k * 12);
            t[i++] = v << 16 | v << 8 | v;
        }
        for (uint32_t c : kHigh) t[i++] = c;
        return t;
    }();
    return table;
}

uint32_t PaletteEntryPixel(const PALETTEENTRY& e) {
    if (e.peFlags & PC_EXPLICIT) {
        const unsigned slot = static_cast<unsigned>(e.peRed) | static_cast<unsigned>(e.peGreen) << 8;
        return slot < kHardwareColors ? HardwarePalette()[slot] : 0;
    }
    return static_cast<uint32_t>(e.peRed) << 16 | static_cast<uint32_t>(e.peGreen) << 8 | e.peBlue;
}

}  // namespace plat::gdi

using namespace plat;
using namespace plat::gdi;

extern "C" {

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) return 0;
    // The entries follow the head; the record only declares the first.
    const auto* first = reinterpret_cast<const PALETTEENTRY*>(reinterpret_cast<const BYTE*>(palette) +
                                                              offsetof(LOGPALETTE, palPalEntry));
    auto* p = new (std::nothrow) PaletteObj;
    if (!p) return 0;
    try {
        p->entries.assign(first, first + palette->palNumEntries);
    } catch (const std::bad_alloc&) {
        delete p;
        return 0;
    }
    HPALETTE h = HandleAlloc(ObjectKind::Palette, p);
    if (!h) delete p;
    return h;
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL /*forceBackground*/) {
    DCObj* dc = LookupDC(hdc);
    PaletteObj* p = LookupPalette(palette);
    if (!dc || !p) return 0;
    HPALETTE old = dc->palette;
    if (dc->paletteObj) --dc->paletteObj->selected;
    ++p->selected;
    dc->palette = palette;
    dc->paletteObj = p;
    return old;
}

UINT RealizePalette(HDC hdc) {
    (void)hdc;
    return 0;
}

}  // extern "C"
