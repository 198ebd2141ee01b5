// UTF-16 text converted in place to GBK bytes, which the layout and the
// drawing then read as GBK.
//
// A byte-order mark at the very start (FF FE little-endian, FE FF
// big-endian) sets the order and is dropped; without one the caller's
// order holds. A unit below 0x80 becomes that byte, any other character
// its GBK bytes or what WriteGbk writes for one GBK lacks (so a surrogate
// pair, a character beyond U+FFFF, becomes the white square); a lone
// surrogate, and an odd last byte, "?". The text never grows.
#pragma once

#include <cstdint>

// Converts size bytes at text in place; returns the new byte count (0 for
// no text).
int32_t Utf16ToGbk(char* text, int32_t size, bool bigEndian);
