// Text output in bitmap faces: TextOut, GetTextExtent, GetTextMetrics.
//
// QORL draws every character with its own one-byte TextOut, so this path
// looks nothing up beyond the DC and allocates nothing.
#include <algorithm>

#include "gdi_objects.h"

namespace plat::gdi {

const Face& DCFace(const DCObj& dc) {
    if (dc.fontObj && dc.fontObj->face) return *dc.fontObj->face;
    static const std::shared_ptr<const Face> fallback = SystemFace();
    return *fallback;
}

namespace {

int32_t TextWidth(const Face& f, const uint8_t* s, int32_t n) {
    int32_t w = 0;
    for (int32_t i = 0; i < n; ++i) w += f.glyphs[s[i]].width;
    return w;
}

// fg where the lowest bit is set, else bg, without a branch: a glyph's bits
// are as good as random to the branch predictor.
inline uint32_t Pick(uint32_t bit, uint32_t fg, uint32_t bg) {
    uint32_t ink = 0u - (bit & 1u);
    return (fg & ink) | (bg & ~ink);
}

// Draws the visible columns [c0, c1) of one glyph whose cell starts at
// surface x `pen`, rows [r0, r1) of the cell whose top is `top`.
void DrawGlyph(Surface& s, const Face& f, uint8_t code, int32_t pen, int32_t top, int32_t c0, int32_t c1,
               int32_t r0, int32_t r1, uint32_t fg, uint32_t bg, bool opaque) {
    const Glyph& g = f.glyphs[code];
    const uint8_t* bits = f.Rows(code) + static_cast<size_t>(r0) * g.rowBytes;
    for (int32_t r = r0; r < r1; ++r, bits += g.rowBytes) {
        uint32_t* out = s.Row(top + r) + pen;
        if (opaque && c0 == 0 && c1 == g.width) {
            // The usual case, a whole glyph row: eight pixels from each byte.
            int32_t c = 0;
            for (; c + 8 <= c1; c += 8) {
                uint32_t byte = bits[c >> 3];
                for (int k = 0; k < 8; ++k) out[c + k] = Pick(byte >> (7 - k), fg, bg);
            }
            for (; c < c1; ++c) out[c] = Pick(bits[c >> 3] >> (7 - (c & 7)), fg, bg);
        } else if (opaque) {
            for (int32_t c = c0; c < c1; ++c) out[c] = Pick(bits[c >> 3] >> (7 - (c & 7)), fg, bg);
        } else {
            for (int32_t c = c0; c < c1; ++c)
                if (bits[c >> 3] & (0x80u >> (c & 7))) out[c] = fg;
        }
    }
}

}  // namespace
}  // namespace plat::gdi

using namespace plat;
using namespace plat::gdi;

extern "C" {

BOOL TextOut(HDC hdc, int16_t x, int16_t y, LPCSTR text, int16_t count) {
    DCObj* dc = LookupDC(hdc);
    if (!dc || count < 0 || (!text && count > 0)) return FALSE;
    if (count == 0) return TRUE;
    const Face& f = DCFace(*dc);
    const auto* s = reinterpret_cast<const uint8_t*>(text);

    int32_t left = x + dc->originX;
    int32_t total = TextWidth(f, s, count);
    UINT horiz = dc->textAlign & TA_CENTER;
    if (horiz == TA_CENTER) left -= total / 2;
    else if (horiz == TA_RIGHT) left -= total;
    int32_t top = y + dc->originY;
    UINT vert = dc->textAlign & TA_BASELINE;
    if (vert == TA_BASELINE) top -= f.ascent;
    else if (vert == TA_BOTTOM) top -= f.height;

    Box vis = Intersect(Box{left, top, left + total, top + f.height}, DrawableBox(*dc));
    if (vis.Empty()) return TRUE;
    uint32_t fg = DevicePixel(*dc, dc->textColor);
    uint32_t bg = DevicePixel(*dc, dc->bkColor);
    bool opaque = dc->bkMode == OPAQUE;
    int32_t r0 = vis.top - top, r1 = vis.bottom - top;

    int32_t pen = left;
    for (int32_t i = 0; i < count && pen < vis.right; ++i) {
        int32_t end = pen + f.glyphs[s[i]].width;
        if (end > vis.left)
            DrawGlyph(*dc->surface, f, s[i], pen, top, std::max(vis.left, pen) - pen, std::min(vis.right, end) - pen,
                      r0, r1, fg, bg, opaque);
        pen = end;
    }
    Touch(*dc, vis);
    return TRUE;
}

DWORD GetTextExtent(HDC hdc, LPCSTR text, int16_t count) {
    DCObj* dc = LookupDC(hdc);
    if (!dc || count < 0 || (!text && count > 0)) return 0;
    const Face& f = DCFace(*dc);
    int32_t w = TextWidth(f, reinterpret_cast<const uint8_t*>(text), count);
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(std::min<int32_t>(w, 0xFFFF)), static_cast<WORD>(f.height)));
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
    DCObj* dc = LookupDC(hdc);
    if (!dc || !tm) return FALSE;
    *tm = DCFace(*dc).tm;
    return TRUE;
}

}  // extern "C"
