// UTF-8 text converted in place to GBK bytes, which the layout and the
// drawing then read as GBK.
//
// Each well-formed UTF-8 character becomes its GBK bytes (ASCII stays as it
// is); a character GBK lacks as WriteGbk writes it (gbkwrite.h); each byte of a
// sequence that is ill-formed or cut short becomes "?"; a byte-order mark
// at the very start is dropped. Well-formed means the shortest form of a
// code point up to U+10FFFF that is no surrogate. No character takes more
// bytes in GBK than in UTF-8, so the text never grows.
#pragma once

#include <cstdint>
#include <string>

// Converts size bytes at text in place; returns the new byte count (0 for
// no text).
int32_t Utf8ToGbk(char* text, int32_t size);
// The same for a stretch of a text, which opens the text when atStart (only
// there is a byte-order mark dropped). Nothing past the stretch is read.
int32_t Utf8StretchToGbk(char* text, int32_t size, bool atStart);
// The same with the wider vector instructions when `wide` and the
// processor has them, else the narrower ones: the bytes are the same.
int32_t Utf8StretchToGbkAs(char* text, int32_t size, bool atStart, bool wide);

// The length of the well-formed sequence at p (1 to 4), or 0 when there is
// none; end bounds what may be read.
int Utf8SequenceLength(const uint8_t* p, const uint8_t* end);

// Appends the UTF-8 form of code point cp (at most U+10FFFF) to out.
void AppendUtf8(std::string& out, uint32_t cp);
