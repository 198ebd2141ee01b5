// GNU Unifont's hex file: one line per character, "XXXX:" and the bits of
// an 8x16 (32 hex digits) or 16x16 (64 hex digits) glyph, rows top first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mkfonset {

struct UnifontGlyph {
    uint8_t width = 0;                // 8 or 16; 0: Unifont has no glyph for the character
    std::array<uint16_t, 16> rows{};  // leftmost pixel in bit 15
};

class Unifont {
public:
    // False, with the reason, when the file cannot be read or holds no glyph.
    bool Load(const std::string& path, std::string* error);
    // The glyph of a character of plane 0; width 0 when there is none.
    const UnifontGlyph& Find(char32_t cp) const;

private:
    std::vector<UnifontGlyph> glyphs_;
};

}  // namespace mkfonset
