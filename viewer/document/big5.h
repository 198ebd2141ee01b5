// Big5 text converted in place to GBK bytes, which the layout and the
// drawing then read as GBK.
//
// A byte 0xA1..0xF9 followed by 0x40..0x7E or 0xA1..0xFE is a pair: its
// character (iconv's BIG5 table) becomes its GBK bytes, or what WriteGbk
// writes for a character GBK lacks; a pair with no character becomes "??".
// Any other byte of 0x80 or more becomes "?"; bytes below 0x80 stay. No
// character takes more bytes in GBK, so the text never grows.
#pragma once

#include <cstdint>

// Converts size bytes at text in place; returns the new byte count (0 for
// no text).
int32_t Big5ToGbk(char* text, int32_t size);

// Whether b1 b2 is a Big5 pair by its bytes, and its place in
// kUnicodeOfBig5 (gbktable.h).
inline constexpr bool IsBig5Lead(uint8_t b) { return b >= 0xA1 && b <= 0xF9; }
inline constexpr bool IsBig5Trail(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE); }
inline constexpr int32_t Big5Place(uint8_t lead, uint8_t trail) {
    return (lead - 0xA1) * 157 + (trail <= 0x7E ? trail - 0x40 : trail - 0xA1 + 63);
}
