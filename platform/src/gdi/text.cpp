// Text output in bitmap faces: TextOut, GetTextExtent, GetTextMetrics.
//
// QORL draws every character with its own one-byte TextOut, so this path
// looks nothing up beyond the DC and allocates nothing.
#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gdi/objects.h"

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

// The eight pixels of one byte of glyph bits: fg where a bit is set; where
// it is clear bg when opaque, else what was there.
#if defined(__SSE2__)
struct EightPixels {
    __m128i fg, bg, high, low;
    EightPixels(uint32_t f, uint32_t b)
        : fg(_mm_set1_epi32(static_cast<int>(f))),
          bg(_mm_set1_epi32(static_cast<int>(b))),
          high(_mm_setr_epi32(0x80, 0x40, 0x20, 0x10)),
          low(_mm_setr_epi32(0x08, 0x04, 0x02, 0x01)) {}
    void Put(uint32_t* out, uint32_t byte, bool opaque) const {
        const __m128i b = _mm_set1_epi32(static_cast<int>(byte));
        Half(reinterpret_cast<__m128i*>(out), _mm_cmpeq_epi32(_mm_and_si128(b, high), high), opaque);
        Half(reinterpret_cast<__m128i*>(out + 4), _mm_cmpeq_epi32(_mm_and_si128(b, low), low), opaque);
    }
    void Half(__m128i* out, __m128i ink, bool opaque) const {
        const __m128i under = opaque ? bg : _mm_loadu_si128(out);
        _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(ink, fg), _mm_andnot_si128(ink, under)));
    }
};
#else
struct EightPixels {
    uint32_t fg, bg;
    EightPixels(uint32_t f, uint32_t b) : fg(f), bg(b) {}
    void Put(uint32_t* out, uint32_t byte, bool opaque) const {
        for (int k = 0; k < 8; ++k) out[k] = Pick(byte >> (7 - k), fg, opaque ? bg : out[k]);
    }
};
#endif

// Draws the visible columns [c0, c1) of one glyph whose cell starts at
// surface x `pen`, rows [r0, r1) of the cell whose top is `top`. Whole bytes
// of bits, the bulk of every glyph that is not cut by the clip, go eight
// pixels at a time.
void DrawGlyph(Surface& s, const Face& f, uint8_t code, int32_t pen, int32_t top, int32_t c0, int32_t c1, int32_t r0,
               int32_t r1, const EightPixels& ink, uint32_t fg, uint32_t bg, bool opaque) {
    const Glyph& g = f.glyphs[code];
    const uint8_t* bits = f.Rows(code) + static_cast<size_t>(r0) * g.rowBytes;
    auto one = [&](uint32_t* out, int32_t c) {
        uint32_t bit = bits[c >> 3] >> (7 - (c & 7));
        if (opaque) out[c] = Pick(bit, fg, bg);
        else if (bit & 1u) out[c] = fg;
    };
    for (int32_t r = r0; r < r1; ++r, bits += g.rowBytes) {
        uint32_t* out = s.Row(top + r) + pen;
        int32_t c = c0;
        for (; c < c1 && (c & 7) != 0; ++c) one(out, c);
        for (; c + 8 <= c1; c += 8) ink.Put(out + c, bits[c >> 3], opaque);
        for (; c < c1; ++c) one(out, c);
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

    Box vis = Intersection(Box{left, top, left + total, top + f.height}, DrawableBox(*dc));
    if (IsEmpty(vis)) return TRUE;
    uint32_t fg = DevicePixel(*dc, dc->textColor);
    uint32_t bg = DevicePixel(*dc, dc->bkColor);
    bool opaque = dc->bkMode == OPAQUE;
    const EightPixels ink(fg, bg);
    int32_t r0 = vis.top - top, r1 = vis.bottom - top;

    int32_t pen = left;
    for (int32_t i = 0; i < count && pen < vis.right; ++i) {
        int32_t end = pen + f.glyphs[s[i]].width;
        if (end > vis.left)
            DrawGlyph(*dc->surface, f, s[i], pen, top, std::max(vis.left, pen) - pen, std::min(vis.right, end) - pen,
                      r0, r1, ink, fg, bg, opaque);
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
