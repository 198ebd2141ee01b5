/*
 * Stands in front of a few platform functions so that tests can bend their answers. Each function
 * in the extern "C" block carries a platform function's own name, finds the next definition
 * through dlsym with RTLD_NEXT and keeps that pointer in a static. Calls pass through unless a
 * field of the shared fakes record asks otherwise. Tests set the fields before the call under
 * test, and ResetFakes restores the defaults.
 */
#include "fakes.h"

#include <dlfcn.h>

#include <cstdio>

Fakes fakes;

void ResetFakes() { fakes = Fakes{}; }

namespace {
// Asks the real GetObject for the record size with a null buffer; going past the fake below keeps
// it out of this check.
bool HandleKindIsBitmap(HGDIOBJ obj) {
    BITMAP probe{};
    // Only a bitmap answers with a record of exactly this size.
    static auto real = reinterpret_cast<int16_t (*)(HGDIOBJ, int16_t, void*)>(dlsym(RTLD_NEXT, "GetObject"));
    return real(obj, 0, nullptr) == static_cast<int16_t>(sizeof probe);
}
template <class Fn>
Fn Next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" {

int16_t GetDeviceCaps(HDC hdc, int16_t index) {
    static auto real = Next<int16_t (*)(HDC, int16_t)>("GetDeviceCaps");
    if (fakes.colorCaps && index == SIZEPALETTE) return fakes.sizePalette;
    if (fakes.colorCaps && index == NUMCOLORS) return fakes.numColors;
    return real(hdc, index);
}

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init) {
    static auto real = Next<HDC (*)(LPCSTR, LPCSTR, LPCSTR, const void*)>("CreateDC");
    ++fakes.createDCCalls;
    return real(driver, device, output, init);
}

int16_t GetObject(HGDIOBJ obj, int16_t cb, void* out) {
    static auto real = Next<int16_t (*)(HGDIOBJ, int16_t, void*)>("GetObject");
    int16_t n = real(obj, cb, out);
    // Only a complete BITMAP record is altered; size queries and shorter reads keep the real
    // answer.
    if (fakes.bitmapLayout && out && HandleKindIsBitmap(obj) && n == static_cast<int16_t>(sizeof(BITMAP))) {
        auto* bm = static_cast<BITMAP*>(out);
        bm->bmPlanes = fakes.planes;
        bm->bmBitsPixel = fakes.bitsPixel;
    }
    return n;
}

UINT _lwrite(HFILE file, const void* buffer, UINT bytes) {
    static auto real = Next<UINT (*)(HFILE, const void*, UINT)>("_lwrite");
    // Pieces count from zero since the list was last cleared. With shortPiece 1, the second call
    // writes one byte less than asked and returns the real, smaller count.
    const int index = static_cast<int>(fakes.pieces.size());
    fakes.pieces.push_back(bytes);
    if (index == fakes.shortPiece && bytes > 0) return real(file, buffer, static_cast<UINT>(bytes - 1));
    return real(file, buffer, bytes);
}

int16_t MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    static auto real = Next<int16_t (*)(HWND, LPCSTR, LPCSTR, UINT)>("MessageBox");
    if (fakes.boxesToStderr) {
        std::fprintf(stderr, "[%s] %s (style 0x%04x, owner %u)\n", caption, text, style, owner);
        return IDOK;
    }
    return real(owner, text, caption, style);
}

}  // extern "C"
