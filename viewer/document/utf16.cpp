// UTF-16 to GBK in place.
#include "document/utf16.h"

#include "document/gbkwrite.h"

namespace {

bool IsHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

size_t CutAfterUtf16Unit(const char* text, size_t at, size_t limit) {
    // Only after a unit that is not the first half of a pair, in either order.
    auto isHigh = [](char c) { return (static_cast<uint8_t>(c) & 0xFC) == 0xD8; };
    for (size_t p = (at + 1) & ~size_t{1}; p < limit; p += 2)
        if (p >= 2 && !isHigh(text[p - 2]) && !isHigh(text[p - 1])) return p;
    return limit;
}

int32_t Utf16ToGbk(char* text, int32_t size, bool bigEndian) {
    return Utf16StretchToGbk(text, size, Utf16OrderOf(text, size, bigEndian), true);
}

bool Utf16OrderOf(const char* text, int32_t size, bool bigEndian) {
    if (!text || size < 2) return bigEndian;
    const auto b0 = static_cast<uint8_t>(text[0]), b1 = static_cast<uint8_t>(text[1]);
    if (b0 == 0xFF && b1 == 0xFE) return false;
    if (b0 == 0xFE && b1 == 0xFF) return true;
    return bigEndian;
}

int32_t Utf16StretchToGbk(char* text, int32_t size, bool bigEndian, bool atStart) {
    if (!text || size <= 0) return 0;
    auto* const start = reinterpret_cast<uint8_t*>(text);
    const uint8_t* const end = start + size;
    const uint8_t* r = start;
    uint8_t* w = start;
    if (atStart && size >= 2 && ((r[0] == 0xFF && r[1] == 0xFE) || (r[0] == 0xFE && r[1] == 0xFF))) r += 2;
    const int high = bigEndian ? 0 : 1;
    auto unit = [&](const uint8_t* p) { return static_cast<uint32_t>(p[high] << 8 | p[1 - high]); };
    while (end - r >= 2) {
        const uint32_t u = unit(r);
        r += 2;
        if (IsHighSurrogate(u) && end - r >= 2 && IsLowSurrogate(unit(r))) {
            r += 2;
            w = WriteGbk(w, 0x10000);  // beyond the plane GBK draws from
        } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
            *w++ = '?';
        } else {
            w = WriteGbk(w, u);
        }
    }
    if (r < end) *w++ = '?';
    return static_cast<int32_t>(w - start);
}
