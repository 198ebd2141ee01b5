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

}  // namespace qorl
