#include "fontsets.h"

#include <cstdio>

#include "synthetic.h"

namespace mkfonset {
namespace {

constexpr const char* kCopyright = "Glyphs of GNU Unifont; laid out by mkfonset";

std::string FaceName(const std::string& prefix, int face) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", face);
    return prefix + digits;
}

// A half-width glyph sits in the middle of a full-width cell.
void PutGlyph(GlyphRows::iterator out, const UnifontGlyph& g, int cellWidth) {
    // An 8-pixel glyph in a 16-pixel cell moves right by 4, from bits 15..8 to bits 11..4. Equal
    // widths give no shift.
    const int shift = g.width < cellWidth ? (cellWidth - g.width) / 2 : 0;
    for (int r = 0; r < 16; ++r) out[r] = static_cast<uint16_t>(g.rows[static_cast<size_t>(r)] >> shift);
}

// One pixel in from the cell, 1 pixel thick, so boxes side by side stay apart.
void PutPlaceholder(GlyphRows::iterator out) {
    // Bits 14 to 1 make the top and bottom edges, bits 14 and 1 the sides. Rows 0 and 15 are not
    // written and must already be zero.
    out[1] = out[14] = 0x7FFE;
    for (int r = 2; r <= 13; ++r) out[r] = 0x4002;
}

}  // namespace

// With skipRows, face 4 code 205 gives 3 * 224 + 173 = 845, the last cell of row 9. Code 206 gives
// 846, which becomes 846 + 470 = 1316, the first cell of row 15.
int GbPlaceOf(const GbSetShape& shape, int face, int code) {
    if (face < 1 || face > shape.faces || code < 32 || code > 255) return -1;
    int place = (face - 1) * kGlyphsPerFace + (code - 32);
    // The places after row 9 belong to row 15 on, when the set skips rows.
    if (shape.skipRows && place >= 9 * kGbCells) place += kSkippedPlaces;
    return place < kGbRows * kGbCells ? place : -1;
}

std::vector<RasterFace> GbFaces(const GbSetShape& shape, const std::vector<char32_t>& gb, const Unifont& uni,
                                const Traditional* traditional) {
    std::vector<RasterFace> faces;
    for (int face = 1; face <= shape.faces; ++face) {
        RasterFace f = EmptyFace(FaceName(shape.prefix, face), 134, 16);
        f.copyright = kCopyright;
        for (int code = f.firstChar; code <= f.lastChar; ++code) {
            const int place = GbPlaceOf(shape, face, code);
            if (place < 0 || static_cast<size_t>(place) >= gb.size() || gb[static_cast<size_t>(place)] == 0) continue;
            char32_t cp = gb[static_cast<size_t>(place)];
            if (traditional) cp = FanTiCharacter(*traditional, uni, cp);
            const UnifontGlyph& g = uni.Find(cp);
            if (g.width) PutGlyph(f.Glyph(code), g, f.width);
        }
        faces.push_back(std::move(f));
    }
    return faces;
}

std::vector<RasterFace> GbkFaces(const std::string& prefix, const std::vector<char32_t>& table, const Unifont& uni) {
    std::vector<RasterFace> faces;
    // Rounds up: 225 entries need two faces, and the unused codes of the second get placeholders.
    const int count = (static_cast<int>(table.size()) + kGlyphsPerFace - 1) / kGlyphsPerFace;
    for (int face = 1; face <= count; ++face) {
        RasterFace f = EmptyFace(FaceName(prefix, face), 134, 16);
        f.copyright = kCopyright;
        for (int code = f.firstChar; code <= f.lastChar; ++code) {
            const size_t place = static_cast<size_t>(face - 1) * kGlyphsPerFace + static_cast<size_t>(code - 32);
            // Past the end of the table this looks up 0 only to have something to bind; the next
            // test checks the place again.
            const UnifontGlyph& g = uni.Find(place < table.size() ? table[place] : 0);
            if (place < table.size() && table[place] != 0 && g.width) PutGlyph(f.Glyph(code), g, f.width);
            else PutPlaceholder(f.Glyph(code));
        }
        faces.push_back(std::move(f));
    }
    return faces;
}

RasterFace SystemFace(const Unifont& uni) {
    RasterFace f = EmptyFace("System", 0, 8);
    f.copyright = kCopyright;
    f.defaultChar = '?';
    // The control bytes a text may hold (a tab, a form feed, ...) have
    // places of their own, blank, so they draw as an empty cell, not as
    // the default "?"; so does 0x7F.
    f.firstChar = 0;
    f.rows.assign(static_cast<size_t>(f.lastChar - f.firstChar + 1) * f.height, 0);
    for (int code = f.firstChar; code <= f.lastChar; ++code) {
        if (code < 0x20 || code == 0x7F) continue;
        // Unifont draws the C1 controls as wide boxes: those places stay empty.
        const UnifontGlyph& g = uni.Find(static_cast<char32_t>(code));
        if (g.width == 8) PutGlyph(f.Glyph(code), g, f.width);
    }
    return f;
}

std::vector<RasterFace> SyntheticFaces(const std::string& prefix, int first, int last) {
    std::vector<RasterFace> faces;
    // A range with first above last yields no faces, which FonImage rejects.
    for (int face = first; face <= last; ++face) {
        RasterFace f = EmptyFace(FaceName(prefix, face), 134, kSyntheticWidth);
        f.copyright = "Synthetic set of mkfonset";
        f.ascent = kSyntheticAscent;
        for (int code = f.firstChar; code <= f.lastChar; ++code) {
            auto out = f.Glyph(code);
            for (int r = 0; r < kSyntheticHeight; ++r) out[r] = SyntheticRow(face, code, r);
        }
        faces.push_back(std::move(f));
    }
    return faces;
}

}  // namespace mkfonset
