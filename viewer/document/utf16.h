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

#include <cstddef>
#include <cstdint>

// Converts size bytes at text in place; returns the new byte count (0 for
// no text).
int32_t Utf16ToGbk(char* text, int32_t size, bool bigEndian);
// The order of the text: the one its mark sets, else bigEndian.
bool Utf16OrderOf(const char* text, int32_t size, bool bigEndian);
// The same for a stretch of a text in the order given; a stretch that
// opens the text (atStart) drops its mark. Nothing past the stretch is read.
int32_t Utf16StretchToGbk(char* text, int32_t size, bool bigEndian, bool atStart);
// Where a stretch of UTF-16 text may start, at or after `at` and before
// `limit` (else limit): an even offset that no first half of a surrogate
// pair stands right before, in either order.
size_t CutAfterUtf16Unit(const char* text, size_t at, size_t limit);
