// UTF-16 to GBK in place.
#include "document/utf16.h"

#include "document/gbkwrite.h"

namespace {

bool IsHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

int32_t Utf16ToGbk(char* text, int32_t size, bool bigEndian) {
    if (!text || size <= 0) return 0;
    auto* const start = reinterpret_cast<uint8_t*>(text);
    const uint8_t* const end = start + size;
    const uint8_t* r = start;
    uint8_t* w = start;
    if (size >= 2 && r[0] == 0xFF && r[1] == 0xFE) {
        bigEndian = false;
        r += 2;
    } else if (size >= 2 && r[0] == 0xFE && r[1] == 0xFF) {
        bigEndian = true;
        r += 2;
    }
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
