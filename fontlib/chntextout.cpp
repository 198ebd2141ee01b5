// Drawing mixed GB2312 and single-byte text: each Chinese character is one
// glyph of one face of the loaded set, each other byte a character of the
// context's own font.
#include "libstate.h"
#include "qorl.h"
#include "win/gdi.h"

namespace qorl {
namespace {

// The context's own font, kept so every single byte is drawn in it.
struct DrawState {
    HDC dc;
    HFONT saved;
    HFONT current;
};

void Select(DrawState& s, HFONT font) {
    // Fonts switch only where the text does: a run of characters from one
    // face costs one selection.
    if (font != s.current) {
        SelectObject(s.dc, font);
        s.current = font;
    }
}

// The font of a slot the loaded set owns; 0 when the set has none there.
HFONT FaceFont(int16_t slot) {
    if (slot < 0 || slot >= SetFaceCount || slot >= kFaceSlots) return 0;
    return FaceTable[slot];
}

BOOL FillBox(HDC dc, int16_t x, int16_t y, int16_t w, int16_t h, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    if (!brush) return FALSE;
    HGDIOBJ old = SelectObject(dc, brush);
    BOOL ok = old && PatBlt(dc, x, y, w, h, PATCOPY);
    if (old) SelectObject(dc, old);
    DeleteObject(brush);
    return ok;
}

// A character the set has no font for (an unassigned code, or no set
// loaded) shows as a hollow box one Chinese character wide, in the text
// colour, placed as the context's alignment would place a glyph.
BOOL DrawPlaceholder(DrawState& s, int32_t pen, int16_t y, int16_t* advance) {
    Select(s, s.saved);
    TEXTMETRIC own{};
    GetTextMetrics(s.dc, &own);
    // Without a set's metrics the box takes the room of two single bytes,
    // as the layout reckons a character.
    const int32_t w = FontMetrics.tmAveCharWidth > 0 ? FontMetrics.tmAveCharWidth : 2 * int32_t{own.tmAveCharWidth};
    const int32_t h = FontMetrics.tmHeight > 0 ? FontMetrics.tmHeight : own.tmHeight;
    const int32_t ascent = FontMetrics.tmHeight > 0 ? FontMetrics.tmAscent : own.tmAscent;
    *advance = static_cast<int16_t>(w);
    if (w <= 0 || h <= 0) return TRUE;

    const UINT align = GetTextAlign(s.dc);
    int32_t left = pen, top = y;
    if ((align & TA_CENTER) == TA_CENTER) left -= w / 2;
    else if (align & TA_RIGHT) left -= w;
    if ((align & TA_BASELINE) == TA_BASELINE) top -= ascent;
    else if (align & TA_BOTTOM) top -= h;
    if (left < -32768 || left + w > 32767 || top < -32768 || top + h > 32767) return TRUE;
    const auto L = static_cast<int16_t>(left), T = static_cast<int16_t>(top);
    const auto W = static_cast<int16_t>(w), H = static_cast<int16_t>(h);

    if (GetBkMode(s.dc) == OPAQUE && !FillBox(s.dc, L, T, W, H, GetBkColor(s.dc))) return FALSE;
    const COLORREF ink = GetTextColor(s.dc);
    if (W < 3 || H < 3) return FillBox(s.dc, L, T, W, H, ink);
    // One pixel in from the cell, so that boxes side by side stay apart.
    return FillBox(s.dc, L + 1, T + 1, W - 2, 1, ink) && FillBox(s.dc, L + 1, T + H - 2, W - 2, 1, ink) &&
           FillBox(s.dc, L + 1, T + 2, 1, H - 4, ink) && FillBox(s.dc, L + W - 2, T + 2, 1, H - 4, ink);
}

int16_t WidthOf(HDC dc, const char* ch) { return static_cast<int16_t>(LOWORD(GetTextExtent(dc, ch, 1))); }

}  // namespace
}  // namespace qorl

using namespace qorl;

namespace qorl {
namespace {

// The font of a place of the extension set; 0 when it is not loaded or
// has no face there.
HFONT ExtFaceFont(int32_t index) {
    if (index < 0 || index >= kExtPlaces) return 0;
    return ExtFaceTable[index / kGlyphsPerFace];
}

// Draws one glyph of font at pen; the advance is the set's character width.
int16_t DrawGlyph(DrawState& s, HFONT font, uint8_t code, int32_t pen, int16_t y, int16_t* advance) {
    Select(s, font);
    const char glyph = static_cast<char>(code);
    const int16_t result = TextOut(s.dc, static_cast<int16_t>(pen), y, &glyph, 1);
    // A set without face 01 has no character width: take the glyph's.
    *advance = FontMetrics.tmAveCharWidth > 0 ? FontMetrics.tmAveCharWidth : WidthOf(s.dc, &glyph);
    return result;
}

// Both forms of drawing. Read as GB, two bytes of 0xA1 or more are one
// character; read as GBK, so is any GBK pair, and the pairs that GB2312
// does not hold come from the extension set.
int16_t DrawMixedText(HDC hdc, int16_t x, int16_t y, LPCSTR str, int16_t count, bool gbk) {
    if (!str || count <= 0) return 0;
    // With face 01 missing the system font stands in while the context's
    // own font is taken; it is never drawn with.
    HFONT first = FaceFont(0) ? FaceFont(0) : GetStockObject(SYSTEM_FONT);
    DrawState s{hdc, SelectObject(hdc, first), first};
    if (!s.saved) return 0;

    const auto* text = reinterpret_cast<const unsigned char*>(str);
    int32_t pen = x;
    int16_t result = 0;
    // 32 bits: stepping over the second byte of a pair at the very end of a
    // 32767-byte text must not wrap round to a negative index.
    for (int32_t i = 0; i < count; ++i) {
        const unsigned char b = text[i];
        if (b == 0) break;
        // Nothing further along can be placed in 16-bit coordinates.
        if (pen > 32767) break;
        const unsigned char c = text[i + 1];
        int16_t advance = 0;
        if (gbk ? IsGbkPair(b, c) : b >= kGbFirstByte && c >= kGbFirstByte) {
            HFONT font;
            uint8_t code;
            if (!gbk || IsGb2312Pair(b, c)) {
                const GlyphPlace place = MapGbPair(b, c, RowSkip);
                font = FaceFont(place.slot);
                code = place.code;
            } else {
                const int32_t index = ExtIndex(b, c);
                font = ExtFaceFont(index);
                code = ExtPlace(index).code;
            }
            result = font ? DrawGlyph(s, font, code, pen, y, &advance) : DrawPlaceholder(s, pen, y, &advance);
            if (!result) break;
            ++i;  // the second byte of the pair is drawn
        } else {
            Select(s, s.saved);
            const char ch = static_cast<char>(b);
            result = TextOut(hdc, static_cast<int16_t>(pen), y, &ch, 1);
            if (!result) break;
            advance = WidthOf(hdc, &ch);
        }
        pen += advance;
    }
    SelectObject(hdc, s.saved);
    return result;
}

}  // namespace
}  // namespace qorl

extern "C" int16_t CHNTEXTOUT(HDC hdc, int16_t x, int16_t y, LPCSTR str, int16_t count) {
    return DrawMixedText(hdc, x, y, str, count, false);
}

extern "C" int16_t CHNTEXTOUTEX(HDC hdc, int16_t x, int16_t y, LPCSTR str, int16_t count, uint16_t flags) {
    return DrawMixedText(hdc, x, y, str, count, (flags & QORL_TEXT_GBK) != 0);
}
