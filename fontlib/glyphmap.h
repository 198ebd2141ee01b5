// Where a GB2312 character lies in a font set: which face and which
// single-byte glyph code of it.
#pragma once

#include <cstdint>

namespace qorl {

inline constexpr int kFaceSlots = 37;
inline constexpr int kGlyphsPerFace = 224;
inline constexpr uint8_t kFirstGlyphCode = 32;
inline constexpr uint8_t kGbFirstByte = 0xA1;
inline constexpr int kGbCellsPerRow = 94;
// Rows from lead byte 0xAF on: sets that skip rows 0xAA..0xAE place them
// right after row 0xA9.
inline constexpr uint8_t kFirstRowAfterSkip = 0xAF;

struct GlyphPlace {
    int16_t slot;  // face number - 1; may lie beyond any set for unassigned codes
    uint8_t code;
};

// Both bytes must be 0xA1 or more: a pair as drawing sees it.
inline GlyphPlace MapGbPair(uint8_t lead, uint8_t trail, uint16_t rowSkip) {
    int32_t index = (lead - kGbFirstByte) * kGbCellsPerRow + (trail - kGbFirstByte);
    if (lead >= kFirstRowAfterSkip) index -= rowSkip;
    return {static_cast<int16_t>(index / kGlyphsPerFace),
            static_cast<uint8_t>(index % kGlyphsPerFace + kFirstGlyphCode)};
}

// Whether GB2312 assigns a character to the pair (both bytes 0xA1 or
// more). Rows 0xB0..0xF7 are full but for the last five cells of 0xD7;
// the symbol rows 0xA1..0xA9 have gaps, and rows 0xAA..0xAF and 0xF8..0xFE
// are empty. Each symbol row is its assigned runs of trail bytes.
inline bool IsGb2312Pair(uint8_t lead, uint8_t trail) {
    struct Run {
        uint8_t first, last;
    };
    static constexpr Run kSymbolRows[9][3] = {
        {{0xA1, 0xFE}, {0, 0}, {0, 0}},              // 0xA1
        {{0xB1, 0xE2}, {0xE5, 0xEE}, {0xF1, 0xFC}},  // 0xA2
        {{0xA1, 0xFE}, {0, 0}, {0, 0}},              // 0xA3
        {{0xA1, 0xF3}, {0, 0}, {0, 0}},              // 0xA4
        {{0xA1, 0xF6}, {0, 0}, {0, 0}},              // 0xA5
        {{0xA1, 0xB8}, {0xC1, 0xD8}, {0, 0}},        // 0xA6
        {{0xA1, 0xC1}, {0xD1, 0xF1}, {0, 0}},        // 0xA7
        {{0xA1, 0xBA}, {0xC5, 0xE9}, {0, 0}},        // 0xA8
        {{0xA4, 0xEF}, {0, 0}, {0, 0}},              // 0xA9
    };
    if (lead < kGbFirstByte || trail < kGbFirstByte || trail == 0xFF) return false;
    if (lead <= 0xA9) {
        for (const Run& r : kSymbolRows[lead - kGbFirstByte])
            if (r.first && trail >= r.first && trail <= r.last) return true;
        return false;
    }
    if (lead < 0xB0 || lead > 0xF7) return false;
    return lead != 0xD7 || trail <= 0xF9;
}

// The extension set holds the pairs of GBK that are not GB2312 characters,
// one glyph place for each place below, in faces of 224 glyphs like the
// other sets. A trail byte t of 0x40..0xFE (0x7F excluded) counts as
// t' = t - 0x40, less one more above 0x7F, so 0x40..0xFE give 0..189.
//   lead 0x81..0xA0, any trail:      index = (lead - 0x81) * 190 + t'
//   lead 0xA1..0xFE, trail ..0xA0:   index = 6080 + (lead - 0xA1) * 96 + t'
//   lead 0xA1..0xA9, trail 0xA1..:   index = 15104 + (lead - 0xA1) * 94 + (trail - 0xA1)
// The last region covers the symbol rows, where GBK adds a few characters
// to the cells GB2312 leaves empty (A2A1 and on); its other places stay
// unused. face = index / 224 + 1, glyph code = index % 224 + 32.
inline constexpr int kExtLowTrails = 96;                                              // 0x40..0xA0 without 0x7F
inline constexpr int kExtAllTrails = 190;                                             // 0x40..0xFE without 0x7F
inline constexpr int32_t kExtLowStart = 32 * kExtAllTrails;                           // 6080
inline constexpr int32_t kExtSymbolStart = kExtLowStart + 94 * kExtLowTrails;         // 15104
inline constexpr int32_t kExtPlaces = kExtSymbolStart + 9 * kGbCellsPerRow;           // 15950
inline constexpr int kExtFaces = (kExtPlaces + kGlyphsPerFace - 1) / kGlyphsPerFace;  // 72

// Whether two bytes form a pair when text is read as GBK.
inline bool IsGbkPair(uint8_t lead, uint8_t trail) {
    return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
}

// The place of a GBK pair in the extension set; -1 for a pair it has no
// place for (GB2312 rows outside the symbol rows, or not a GBK pair).
inline int32_t ExtIndex(uint8_t lead, uint8_t trail) {
    if (!IsGbkPair(lead, trail)) return -1;
    const int32_t t = trail - 0x40 - (trail > 0x7F ? 1 : 0);
    if (lead <= 0xA0) return (lead - 0x81) * kExtAllTrails + t;
    if (trail <= 0xA0) return kExtLowStart + (lead - kGbFirstByte) * kExtLowTrails + t;
    if (lead <= 0xA9) return kExtSymbolStart + (lead - kGbFirstByte) * kGbCellsPerRow + (trail - kGbFirstByte);
    return -1;
}

inline GlyphPlace ExtPlace(int32_t index) {
    return {static_cast<int16_t>(index / kGlyphsPerFace),
            static_cast<uint8_t>(index % kGlyphsPerFace + kFirstGlyphCode)};
}

}  // namespace qorl
