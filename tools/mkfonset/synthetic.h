// The glyphs of a synthetic font set: each one draws its own face number
// and code, so a test can tell from pixels alone which glyph of which face
// was drawn. Shared by the tool that writes the sets and the tests that
// read them back.
#pragma once

#include <cstdint>

namespace mkfonset {

inline constexpr int kSyntheticWidth = 16;
inline constexpr int kSyntheticHeight = 16;
inline constexpr int kSyntheticAscent = 14;
// Row 0 is solid, so the cell's top edge and width show; row 2 holds the
// face number (left 8 pixels) and the code (right 8), row 3 their
// complements, so a cell that holds anything else does not decode.
inline constexpr int kSyntheticCodeRow = 2;

// Row r (0 = top) of the glyph of code in face; leftmost pixel in bit 15.
inline uint16_t SyntheticRow(int face, int code, int r) {
    const uint16_t f = static_cast<uint16_t>(face & 0xFF), c = static_cast<uint16_t>(code & 0xFF);
    switch (r) {
    case 0: return 0xFFFF;
    case kSyntheticCodeRow: return static_cast<uint16_t>(f << 8 | c);
    case kSyntheticCodeRow + 1: return static_cast<uint16_t>((~f & 0xFF) << 8 | (~c & 0xFF));
    default: return 0;
    }
}

}  // namespace mkfonset
