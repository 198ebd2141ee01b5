// Writing one character as GBK bytes, with the one rule for a character
// GBK lacks, and the walk that copies runs of ASCII first. Shared by
// the converters of UTF-8, Big5, UTF-16 and GB18030 text; the walk of
// the byte-oriented ones.
#pragma once

#include <cstdint>
#include <cstring>

#include "document/bytescan.h"
#include "document/gbktable.h"

// The white square that stands for a character GBK lacks.
inline constexpr uint8_t kWhiteSquare[2] = {0xA1, 0xF5};

// Writes cp at w as GBK bytes and returns the place after them. ASCII is
// itself; a character of the Basic Multilingual Plane that GBK has takes
// its pair. Of those GBK lacks, only a few have a stand-in: the no-break
// space becomes a space, and the middle dots and bullets that GB2312 texts
// write as · (A1 A4) become that; every other one is the white square.
// Never more than two bytes.
inline uint8_t* WriteGbk(uint8_t* w, uint32_t cp) {
    if (cp < 0x80) {
        *w = static_cast<uint8_t>(cp);
        return w + 1;
    }
    const uint16_t code = cp < 0x10000 ? kGbkPages[kGbkPageOf[cp >> 8]][cp & 0xFF] : 0;
    if (code) {
        w[0] = static_cast<uint8_t>(code >> 8);
        w[1] = static_cast<uint8_t>(code);
        return w + 2;
    }
    if (cp == 0x00A0) {
        *w = ' ';
        return w + 1;
    }
    const bool dot = cp == 0x30FB || cp == 0x2027 || cp == 0x2022 || cp == 0x22C5 || cp == 0x2219;
    w[0] = dot ? 0xA1 : kWhiteSquare[0];
    w[1] = dot ? 0xA4 : kWhiteSquare[1];
    return w + 2;
}

// The walk of a converter of a code that keeps ASCII as it is, in place
// over size bytes at text from byte skip on (a mark to drop): ASCII is
// copied, and step(r, w, end) takes each other byte at r, writes what it
// becomes at w (never ahead of r) and moves both past it. Returns the new
// byte count (0 for no text). V is the width of the ASCII scan
// (bytescan.h).
template <class V = bytescan::Narrow, class Step>
[[gnu::always_inline]] inline int32_t ConvertInPlace(char* text, int32_t size, int32_t skip, Step step) {
    if (!text || size <= 0) return 0;
    auto* const start = reinterpret_cast<uint8_t*>(text);
    const uint8_t* const end = start + size;
    const uint8_t* r = start + skip;
    uint8_t* w = start;
    while (r < end) {
        // Runs of ASCII, the bulk of most texts, move a vector at a time.
        bytescan::CopyAscii<V>(r, w, end);
        if (r >= end) break;
        if (*r < 0x80) *w++ = *r++;
        else step(r, w, end);
    }
    return static_cast<int32_t>(w - start);
}
