// Raster operations: PatBlt, BitBlt, StretchBlt, FillRect.
//
// A raster operation's middle byte is the truth table of the result over
// pattern (brush), source and destination bits; evaluating that table lets
// every operation work, with the common ones taking short cuts.
#include <algorithm>
#include <vector>

#include "gdi/objects.h"

namespace plat::gdi {
namespace {

constexpr uint32_t kWhite = 0x00FFFFFFu;

uint8_t RopCode(DWORD rop) { return static_cast<uint8_t>(rop >> 16); }
bool UsesSource(uint8_t code) { return ((code & 0xCC) >> 2) != (code & 0x33); }
bool UsesPattern(uint8_t code) { return ((code & 0xF0) >> 4) != (code & 0x0F); }

uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (code >> i & 1) r |= (i & 4 ? p : ~p) & (i & 2 ? s : ~s) & (i & 1 ? d : ~d);
    return r & kWhite;
}

// The span between a and a + extent, half-open, whichever way it points.
void Span(int32_t a, int32_t extent, int32_t& lo, int32_t& hi) {
    lo = std::min(a, a + extent);
    hi = std::max(a, a + extent);
}

Box LogicalBox(const DCObj& dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    Box b;
    Span(x + dc.originX, w, b.left, b.right);
    Span(y + dc.originY, h, b.top, b.bottom);
    return b;
}

// The brush as a pattern colour; false for a hollow brush (draws nothing).
bool PatternPixel(const DCObj& dc, const BrushObj* brush, uint32_t& out) {
    if (!brush || brush->lb.lbStyle == BS_NULL) return false;
    out = DevicePixel(dc, brush->lb.lbColor);
    return true;
}

void Fill(DCObj& dc, const Box& b, uint32_t pixel) {
    for (int32_t y = b.top; y < b.bottom; ++y)
        std::fill(dc.surface->Row(y) + b.left, dc.surface->Row(y) + b.right, pixel);
    Touch(dc, b);
}

// Operations without a source, on an already clipped box.
void DestOp(DCObj& dc, const Box& b, uint8_t code, uint32_t pattern) {
    switch (code) {
    case 0x00: Fill(dc, b, 0); return;
    case 0xFF: Fill(dc, b, kWhite); return;
    case 0xF0: Fill(dc, b, pattern); return;
    default: break;
    }
    for (int32_t y = b.top; y < b.bottom; ++y) {
        uint32_t* row = dc.surface->Row(y);
        if (code == 0x55) {
            for (int32_t x = b.left; x < b.right; ++x) row[x] ^= kWhite;
        } else {
            for (int32_t x = b.left; x < b.right; ++x) row[x] = Rop3(code, pattern, 0, row[x]);
        }
    }
    Touch(dc, b);
}

}  // namespace
}  // namespace plat::gdi

using namespace plat;
using namespace plat::gdi;

extern "C" {

BOOL PatBlt(HDC hdc, int16_t x, int16_t y, int16_t width, int16_t height, DWORD rop) {
    DCObj* dc = LookupDC(hdc);
    uint8_t code = RopCode(rop);
    if (!dc || UsesSource(code)) return FALSE;
    uint32_t pattern = 0;
    if (UsesPattern(code) && !PatternPixel(*dc, dc->brushObj, pattern)) return TRUE;
    Box b = Intersection(LogicalBox(*dc, x, y, width, height), DrawableBox(*dc));
    if (!IsEmpty(b)) DestOp(*dc, b, code, pattern);
    return TRUE;
}

int16_t FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    DCObj* dc = LookupDC(hdc);
    BrushObj* b = LookupBrush(brush);
    if (!dc || !rect || !b) return 0;
    uint32_t pixel = 0;
    if (!PatternPixel(*dc, b, pixel)) return 1;
    // FillRect takes the rectangle as given: an inverted one is empty.
    Box box{rect->left + dc->originX, rect->top + dc->originY, rect->right + dc->originX, rect->bottom + dc->originY};
    box = Intersection(box, DrawableBox(*dc));
    if (!IsEmpty(box)) Fill(*dc, box, pixel);
    return 1;
}

BOOL BitBlt(HDC dst, int16_t x, int16_t y, int16_t width, int16_t height, HDC src, int16_t xSrc, int16_t ySrc,
            DWORD rop) {
    uint8_t code = RopCode(rop);
    if (!UsesSource(code)) return PatBlt(dst, x, y, width, height, rop);
    DCObj* d = LookupDC(dst);
    DCObj* s = LookupDC(src);
    if (!d || !s || !s->surface) return FALSE;
    uint32_t pattern = 0;
    if (UsesPattern(code) && !PatternPixel(*d, d->brushObj, pattern)) return TRUE;

    // Both rectangles normalised the same way, then cut to what both the
    // destination's clip and the source's surface can give.
    int32_t w = width, h = height;
    int32_t dx = x + d->originX, dy = y + d->originY;
    int32_t sx = xSrc + s->originX, sy = ySrc + s->originY;
    if (w < 0) {
        dx += w;
        sx += w;
        w = -w;
    }
    if (h < 0) {
        dy += h;
        sy += h;
        h = -h;
    }
    Box db = Intersection(Box{dx, dy, dx + w, dy + h}, DrawableBox(*d));
    Box sb = Intersection(Box{db.left - dx + sx, db.top - dy + sy, db.right - dx + sx, db.bottom - dy + sy},
                          DrawableBox(*s));
    if (IsEmpty(db) || IsEmpty(sb)) return TRUE;
    db = Box{sb.left - sx + dx, sb.top - sy + dy, sb.right - sx + dx, sb.bottom - sy + dy};
    int32_t cw = db.right - db.left;

    // Monochrome to colour: black bits take the destination's text colour,
    // white ones its background colour. Colour to monochrome: the source's
    // background colour turns white, everything else black.
    bool toColour = s->mono && !d->mono;
    bool toMono = !s->mono && d->mono;
    uint32_t fg = DevicePixel(*d, d->textColor), bg = DevicePixel(*d, d->bkColor);
    uint32_t srcBk = ColorRefToPixel(s->bkColor);

    // A copy within one surface may overlap; take the source rows first.
    std::vector<uint32_t> copy;
    bool same = s->surface == d->surface;
    if (same) copy.resize(static_cast<size_t>(cw) * static_cast<size_t>(db.bottom - db.top));

    if (same) {
        for (int32_t r = 0; r < db.bottom - db.top; ++r) {
            const uint32_t* srow = s->surface->Row(sb.top + r) + sb.left;
            std::copy(srow, srow + cw, copy.data() + static_cast<size_t>(r) * static_cast<size_t>(cw));
        }
    }
    for (int32_t r = 0; r < db.bottom - db.top; ++r) {
        const uint32_t* srow = same ? copy.data() + static_cast<size_t>(r) * static_cast<size_t>(cw)
                                    : s->surface->Row(sb.top + r) + sb.left;
        uint32_t* drow = d->surface->Row(db.top + r) + db.left;
        for (int32_t i = 0; i < cw; ++i) {
            uint32_t sp = srow[i] & kWhite;
            if (toColour) sp = sp ? bg : fg;
            else if (toMono) sp = sp == srcBk ? kWhite : 0;
            drow[i] = code == 0xCC ? sp : Rop3(code, pattern, sp, drow[i]);
        }
    }
    Touch(*d, db);
    return TRUE;
}

BOOL StretchBlt(HDC dst, int16_t x, int16_t y, int16_t width, int16_t height, HDC src, int16_t xSrc, int16_t ySrc,
                int16_t srcWidth, int16_t srcHeight, DWORD rop) {
    if (width == srcWidth && height == srcHeight) return BitBlt(dst, x, y, width, height, src, xSrc, ySrc, rop);
    uint8_t code = RopCode(rop);
    if (!UsesSource(code)) return PatBlt(dst, x, y, width, height, rop);
    DCObj* d = LookupDC(dst);
    DCObj* s = LookupDC(src);
    // Mirrored copies (a negative extent) are not needed by any caller.
    if (!d || !s || !s->surface || width < 0 || height < 0 || srcWidth <= 0 || srcHeight <= 0) return FALSE;
    uint32_t pattern = 0;
    if (UsesPattern(code) && !PatternPixel(*d, d->brushObj, pattern)) return TRUE;
    const int32_t dx = x + d->originX, dy = y + d->originY;
    const int32_t sx = xSrc + s->originX, sy = ySrc + s->originY;
    const Box db = Intersection(Box{dx, dy, dx + width, dy + height}, DrawableBox(*d));
    const Box sbox = DrawableBox(*s);
    if (IsEmpty(db)) return TRUE;
    const bool toColour = s->mono && !d->mono;
    const bool toMono = !s->mono && d->mono;
    const uint32_t fg = DevicePixel(*d, d->textColor), bg = DevicePixel(*d, d->bkColor);
    const uint32_t srcBk = ColorRefToPixel(s->bkColor);

    // Each destination pixel takes the source pixel its centre falls on:
    // a whole-number enlargement repeats every pixel as a square, crisp.
    const int32_t cw = db.right - db.left;
    std::vector<int32_t> column(static_cast<size_t>(cw));
    for (int32_t i = 0; i < cw; ++i)
        column[static_cast<size_t>(i)] =
            sx + static_cast<int32_t>((int64_t{db.left + i - dx} * srcWidth + srcWidth / 2) / width);
    bool inside = true;
    for (int32_t c : column) inside = inside && c >= sbox.left && c < sbox.right;
    // A row that repeats a source row may repeat the row just made when
    // every pixel of it came from the source unchanged.
    const bool plainCopy = inside && code == 0xCC && !toColour && !toMono && s->surface != d->surface;
    int32_t lastRow = INT32_MIN;
    for (int32_t yy = db.top; yy < db.bottom; ++yy) {
        const int32_t row = sy + static_cast<int32_t>((int64_t{yy - dy} * srcHeight + srcHeight / 2) / height);
        if (row < sbox.top || row >= sbox.bottom) continue;
        uint32_t* drow = d->surface->Row(yy) + db.left;
        if (plainCopy && row == lastRow) {
            std::copy(drow - d->surface->RowPixels(), drow - d->surface->RowPixels() + cw, drow);
            continue;
        }
        const uint32_t* srow = s->surface->Row(row);
        for (int32_t i = 0; i < cw; ++i) {
            const int32_t c = column[static_cast<size_t>(i)];
            if (c < sbox.left || c >= sbox.right) continue;
            uint32_t sp = srow[c] & kWhite;
            if (toColour) sp = sp ? bg : fg;
            else if (toMono) sp = sp == srcBk ? kWhite : 0;
            drow[i] = code == 0xCC ? sp : Rop3(code, pattern, sp, drow[i]);
        }
        lastRow = row;
    }
    Touch(*d, db);
    return TRUE;
}

COLORREF GetPixel(HDC hdc, int16_t x, int16_t y) {
    DCObj* dc = LookupDC(hdc);
    if (!dc) return CLR_INVALID;
    int32_t sx = x + dc->originX, sy = y + dc->originY;
    Box b = DrawableBox(*dc);
    if (sx < b.left || sx >= b.right || sy < b.top || sy >= b.bottom) return CLR_INVALID;
    return PixelToColorRef(dc->surface->Row(sy)[sx]);
}

}  // extern "C"
