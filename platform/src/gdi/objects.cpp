// GDI objects: stock objects, bitmaps, brushes, selection and deletion.
#include "gdi/objects.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "clamp.h"

namespace plat::gdi {
namespace {

// The stock table is sized from this, so SYSTEM_FIXED_FONT has to stay the highest index filled
// in; GetStockObject turns away anything at or above the count.
constexpr int kStockCount = SYSTEM_FIXED_FONT + 1;

// The twenty colours every Windows display palette reserves.
constexpr uint32_t kDefaultPalette[20] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
    0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// Indices that Stocks() does not fill stay 0, which GetStockObject then returns as its failure
// value. The bitmap is held apart because it has no index of its own and is reached through
// StockMonoBitmap.
struct Stock {
    HGDIOBJ handles[kStockCount] = {};
    HBITMAP mono = 0;
};

HBRUSH StockBrush(uint32_t style, COLORREF c) {
    auto* b = new BrushObj;
    b->lb = LOGBRUSH{static_cast<UINT>(style), c, 0};
    return HandleAlloc(ObjectKind::Brush, b, true);
}

HPEN StockPen(int16_t style, COLORREF c) {
    auto* p = new PenObj;
    p->style = style;
    p->color = c;
    return HandleAlloc(ObjectKind::Pen, p, true);
}

const Stock& Stocks() {
    // The initialiser runs once, on the first call, so whichever stock request comes first builds
    // the whole set and later ones only read it.
    static const Stock* s = [] {
        auto* st = new Stock;  // never destroyed: stock objects outlive every DC
        HGDIOBJ* h = st->handles;
        h[WHITE_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255));
        h[LTGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(192, 192, 192));
        h[GRAY_BRUSH] = StockBrush(BS_SOLID, RGB(128, 128, 128));
        h[DKGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(64, 64, 64));
        h[BLACK_BRUSH] = StockBrush(BS_SOLID, RGB(0, 0, 0));
        h[NULL_BRUSH] = StockBrush(BS_NULL, 0);
        h[WHITE_PEN] = StockPen(0, RGB(255, 255, 255));
        h[BLACK_PEN] = StockPen(0, RGB(0, 0, 0));
        h[NULL_PEN] = StockPen(5, 0);

        // One system face serves every stock font: the viewer and QORL only
        // ever draw single bytes in it, and 8 pixels a byte is what the
        // document width reckons with.
        auto* f = new FontObj;
        f->face = SystemFace();
        f->lf = FaceLogFont(*f->face);
        HFONT font = HandleAlloc(ObjectKind::Font, f, true);
        // All six indices share one handle and one FontObj, so its selection count is the sum over
        // every DC holding any of them.
        for (int i :
             {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT, SYSTEM_FIXED_FONT})
            h[i] = font;

        auto* pal = new PaletteObj;
        // Each constant is 0xRRGGBB, so 0xA6CAF0 becomes red 0xA6, green 0xCA, blue 0xF0.
        for (uint32_t rgb : kDefaultPalette)
            pal->entries.push_back(
                PALETTEENTRY{static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb), 0});
        h[DEFAULT_PALETTE] = HandleAlloc(ObjectKind::Palette, pal, true);

        auto* mono = new BitmapObj;
        mono->bitsPixel = 1;
        mono->surface.Resize(1, 1, 0);
        st->mono = HandleAlloc(ObjectKind::Bitmap, mono, true);
        return st;
    }();
    return *s;
}

// Gives 0 for an empty or negative size and when memory or handles run out. Until AdoptObject
// takes the record it belongs to this function, which is why a failing Resize has to delete it
// here.
HBITMAP NewBitmap(int16_t width, int16_t height, uint8_t bitsPixel) {
    if (width <= 0 || height <= 0) return 0;
    auto* b = new (std::nothrow) BitmapObj;
    if (!b) return 0;
    b->bitsPixel = bitsPixel;
    try {
        b->surface.Resize(width, height, 0);
    } catch (const std::bad_alloc&) {
        delete b;
        return 0;
    }
    return AdoptObject(ObjectKind::Bitmap, b);
}

// Moves a DC's selection of one kind from old to new and keeps the counts
// that stop DeleteObject from freeing what a DC still uses.
template <class T>
HGDIOBJ Swap(HGDIOBJ& slot, T*& slotObj, HGDIOBJ h, T* obj) {
    // The handle and the pointer must change together, as drawing follows the pointer while
    // callers get the handle back. Selecting the object already held takes its count from 1 to 0
    // and back to 1. obj must not be null.
    HGDIOBJ old = slot;
    if (slotObj) --slotObj->selected;
    ++obj->selected;
    slot = h;
    slotObj = obj;
    return old;
}

// Bitmaps use a single owner instead of a count: one held by another DC is refused, while
// selecting it again into the same DC is fine. Stock bitmaps skip the check, since many DCs hold
// them at once.
HGDIOBJ SelectBitmap(DCObj& dc, HDC hdc, HBITMAP h, BitmapObj* b) {
    if (dc.kind != DCKind::Memory) return 0;
    bool stock = HandleIsStock(h);
    if (!stock && b->selectedIn != 0 && b->selectedIn != hdc) return 0;
    HBITMAP old = dc.bitmap;
    // Release comes before the claim below. When the same bitmap is selected again, the reverse
    // order would leave selectedIn at 0, and DeleteObject could free it under the DC.
    if (dc.bitmapObj && dc.bitmapObj->selectedIn == hdc) dc.bitmapObj->selectedIn = 0;
    if (!stock) b->selectedIn = hdc;
    dc.bitmap = h;
    dc.bitmapObj = b;
    // Surface, clip and mono are all derived from the bitmap and must be renewed with it. Any
    // earlier clip is lost: a 640x480 bitmap resets it to 0, 0, 640, 480.
    dc.surface = &b->surface;
    dc.clip = Box{0, 0, b->surface.width, b->surface.height};
    dc.mono = b->bitsPixel == 1;
    return old;
}

// Windows refuses to delete what a DC still holds; so do we, rather than
// leave the DC pointing at freed memory.
bool InUse(const BitmapObj& b) { return b.selectedIn != 0; }
// Serves the kinds that count their selections; BitmapObj has no such count and takes the plain
// overload above.
template <class T>
bool InUse(const T& o) {
    return o.selected > 0;
}

// A null obj, from a failed lookup, gives FALSE. The handle goes first, so the table never leads
// to a deleted record.
template <class T>
BOOL DeleteUnused(HGDIOBJ h, T* obj) {
    if (!obj || InUse(*obj)) return FALSE;
    HandleFree(h);
    delete obj;
    return TRUE;
}

}  // namespace

HBITMAP StockMonoBitmap() { return Stocks().mono; }

}  // namespace plat::gdi

using namespace plat;
using namespace plat::gdi;

extern "C" {

HGDIOBJ GetStockObject(int16_t index) {
    if (index < 0 || index >= kStockCount) return 0;
    return Stocks().handles[index];
}

// A zero hdc is accepted and gives a 32-bit bitmap, but a nonzero handle that is no DC fails.
HBITMAP CreateCompatibleBitmap(HDC hdc, int16_t width, int16_t height) {
    DCObj* dc = LookupDC(hdc);
    if (hdc != 0 && !dc) return 0;
    // Compatible with a memory DC means with the bitmap it holds, so a fresh
    // memory DC (1x1 monochrome) gives monochrome bitmaps, as on Windows.
    return NewBitmap(width, height, dc && dc->mono ? 1 : 32);
}

HBITMAP CreateBitmap(int16_t width, int16_t height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) return 0;
    HBITMAP h = NewBitmap(width, height, static_cast<uint8_t>(bitsPerPixel));
    if (!h || !bits) return h;
    Surface& s = LookupBitmap(h)->surface;
    const auto* src = static_cast<const uint8_t*>(bits);
    if (bitsPerPixel == 1) {
        // Source rows are padded to 16-bit words: a width of 17 takes (17 + 15) / 16 * 2 = 4
        // bytes.
        size_t stride = (static_cast<size_t>(width) + 15) / 16 * 2;
        for (int32_t y = 0; y < s.height; ++y) {
            const uint8_t* row = src + stride * static_cast<size_t>(y);
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 with mask 0x20.
            for (int32_t x = 0; x < s.width; ++x) s.Row(y)[x] = (row[x >> 3] & (0x80u >> (x & 7))) ? 0x00FFFFFFu : 0;
        }
    } else {
        std::memcpy(s.px.data(), src, s.px.size() * sizeof(uint32_t));
        // Surface pixels are 0x00RRGGBB, so the caller's top byte is cleared; BitBlt compares
        // whole values when turning colour into monochrome.
        for (uint32_t& p : s.px) p &= 0x00FFFFFFu;
    }
    return h;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto* b = new (std::nothrow) BrushObj;
    if (!b) return 0;
    b->lb = LOGBRUSH{BS_SOLID, color & 0x00FFFFFFu, 0};
    return AdoptObject(ObjectKind::Brush, b);
}

// Returns the handle previously held, so 0 can mean either failure or that nothing of that kind
// was selected before.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    DCObj* dc = LookupDC(hdc);
    if (!dc) return 0;
    switch (HandleKind(obj)) {
    case ObjectKind::Font: return Swap(dc->font, dc->fontObj, obj, LookupFont(obj));
    case ObjectKind::Brush: return Swap(dc->brush, dc->brushObj, obj, LookupBrush(obj));
    case ObjectKind::Pen: return Swap(dc->pen, dc->penObj, obj, HandleGet<PenObj>(ObjectKind::Pen, obj));
    case ObjectKind::Bitmap: return SelectBitmap(*dc, hdc, obj, LookupBitmap(obj));
    default: return 0;  // palettes go through SelectPalette
    }
}

BOOL DeleteObject(HGDIOBJ obj) {
    // The stock test cannot be left to InUse: SelectBitmap never records an owner for a stock
    // bitmap, so it would look unused even while DCs hold it.
    if (obj == 0 || HandleIsStock(obj)) return FALSE;
    switch (HandleKind(obj)) {
    case ObjectKind::Font: return DeleteUnused(obj, LookupFont(obj));
    case ObjectKind::Brush: return DeleteUnused(obj, LookupBrush(obj));
    case ObjectKind::Pen: return DeleteUnused(obj, HandleGet<PenObj>(ObjectKind::Pen, obj));
    case ObjectKind::Bitmap: return DeleteUnused(obj, LookupBitmap(obj));
    // SelectPalette keeps this count, in the same way as Swap does for the other kinds.
    case ObjectKind::Palette: return DeleteUnused(obj, LookupPalette(obj));
    default: return FALSE;
    }
}

int16_t GetObject(HGDIOBJ obj, int16_t cb, void* out) {
    // With no buffer the answer is the full record size, so a caller can ask first and allocate
    // after. A short buffer gets only the leading cb bytes, and the return value is the number
    // copied.
    auto give = [&](const void* rec, size_t size) -> int16_t {
        if (!out) return static_cast<int16_t>(size);
        if (cb <= 0) return 0;
        size_t n = std::min(size, static_cast<size_t>(cb));
        std::memcpy(out, rec, n);
        return static_cast<int16_t>(n);
    };
    switch (HandleKind(obj)) {
    case ObjectKind::Bitmap: {
        const BitmapObj* b = LookupBitmap(obj);
        BITMAP bm{};
        bm.bmType = 0;
        bm.bmWidth = static_cast<int16_t>(b->surface.width);
        bm.bmHeight = static_cast<int16_t>(b->surface.height);
        // Rows of whole 16-bit words, as the 16-bit system counts them.
        int32_t bytes = b->bitsPixel == 1 ? (b->surface.width + 15) / 16 * 2 : b->surface.width * 4;
        // A 32-bit bitmap 10000 pixels wide needs 40000 bytes a row, more than a signed 16-bit
        // value can hold.
        bm.bmWidthBytes = Clamp16(bytes);
        bm.bmPlanes = 1;
        bm.bmBitsPixel = b->bitsPixel;
        bm.bmBits = 0;
        return give(&bm, sizeof bm);
    }
    case ObjectKind::Font: return give(&LookupFont(obj)->lf, sizeof(LOGFONT));
    case ObjectKind::Brush: return give(&LookupBrush(obj)->lb, sizeof(LOGBRUSH));
    case ObjectKind::Palette: {
        // For a palette the record is just its entry count, so the default palette reports 20 in
        // two bytes.
        WORD n = static_cast<WORD>(LookupPalette(obj)->entries.size());
        return give(&n, sizeof n);
    }
    default: return 0;
    }
}

}  // extern "C"
