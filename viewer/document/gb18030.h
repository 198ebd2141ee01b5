// GB18030 text converted in place to GBK bytes, which the layout and the
// drawing then read as GBK.
//
// One- and two-byte sequences stay as they are: the two-byte part of
// GB18030 is GBK (a lead 0x81..0xFE with a trail 0x40..0x7E or
// 0x80..0xFE). A four-byte sequence (0x81..0xFE, 0x30..0x39, 0x81..0xFE,
// 0x30..0x39) becomes its character's GBK bytes, or what WriteGbk writes
// for one GBK lacks; one that stands for no character becomes "????". A
// lead byte that starts no sequence, and 0x80 and 0xFF, become "?". The
// text never grows.
#pragma once

#include <cstdint>

// Converts size bytes at text in place; returns the new byte count (0 for
// no text).
int32_t Gb18030ToGbk(char* text, int32_t size);

// The character of the four-byte sequence at p (by its bytes), 0 when it
// stands for none. p must have four bytes of the sequence's form.
uint32_t Gb18030FourByteChar(const uint8_t* p);

inline constexpr bool IsGb18030Digit(uint8_t b) { return b >= 0x30 && b <= 0x39; }
inline constexpr bool IsGbkLead(uint8_t b) { return b >= 0x81 && b <= 0xFE; }
inline constexpr bool IsGbkTrail(uint8_t b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }
