// UTF-8 to GBK in place.
#include "document/utf8.h"

#include <cstddef>

#include "document/gbkwrite.h"
#include "document/tuning.h"

namespace {

bool IsTrail(uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

// The second byte's range rules out overlong forms, surrogates and code
// points past U+10FFFF.
int Utf8SequenceLength(const uint8_t* p, const uint8_t* end) {
    const uint8_t b = p[0];
    const std::ptrdiff_t room = end - p;
    if (b < 0x80) return 1;
    if (b < 0xC2) return 0;
    if (b < 0xE0) return room >= 2 && IsTrail(p[1]) ? 2 : 0;
    if (b < 0xF0) {
        if (room < 3) return 0;
        const uint8_t lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
        return p[1] >= lo && p[1] <= hi && IsTrail(p[2]) ? 3 : 0;
    }
    if (b < 0xF5) {
        if (room < 4) return 0;
        const uint8_t lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
        return p[1] >= lo && p[1] <= hi && IsTrail(p[2]) && IsTrail(p[3]) ? 4 : 0;
    }
    return 0;
}

int32_t Utf8ToGbk(char* text, int32_t size) { return Utf8StretchToGbk(text, size, true); }

namespace {

// Any character at r that the runs below do not take.
[[gnu::always_inline]] inline void Utf8Step(const uint8_t*& r, uint8_t*& w, const uint8_t* end) {
    const uint8_t b = *r;
    const int n = Utf8SequenceLength(r, end);
    if (n == 0) {
        *w++ = '?';
        ++r;
        return;
    }
    uint32_t cp;
    if (n == 2) cp = (b & 0x1Fu) << 6 | (r[1] & 0x3Fu);
    else if (n == 3) cp = (b & 0x0Fu) << 12 | (r[1] & 0x3Fu) << 6 | (r[2] & 0x3Fu);
    else cp = 0x10000;  // beyond the plane GBK draws from
    r += n;
    w = WriteGbk(w, cp);
}

// Takes the run of three-byte characters at r that GBK has, the bulk of
// Chinese text, with no call and no branch on the length: the forms that
// are overlong or surrogates are turned away by the character's value, and
// the pair comes from the table. Stops at the first character of another
// kind.
[[gnu::always_inline]] inline void ThreeByteRun(const uint8_t*& r, uint8_t*& w, const uint8_t* end) {
    while (end - r >= 3) {
        const uint32_t b0 = r[0], b1 = r[1], b2 = r[2];
        if ((b0 & 0xF0) != 0xE0 || (((b1 & 0xC0) ^ 0x80) | ((b2 & 0xC0) ^ 0x80)) != 0) return;
        const uint32_t cp = (b0 & 0x0Fu) << 12 | (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu);
        if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return;
        const uint16_t code = kGbkPages[kGbkPageOf[cp >> 8]][cp & 0xFF];
        if (code == 0) return;
        w[0] = static_cast<uint8_t>(code >> 8);
        w[1] = static_cast<uint8_t>(code);
        w += 2;
        r += 3;
    }
}

template <class V>
[[gnu::always_inline]] inline int32_t Utf8Walk(char* text, int32_t size, int32_t skip) {
    return ConvertInPlace<V>(text, size, skip, [](const uint8_t*& r, uint8_t*& w, const uint8_t* end) {
        ThreeByteRun(r, w, end);
        if (r < end && *r >= 0x80) Utf8Step(r, w, end);
    });
}

#if defined(__SSE2__)
[[gnu::target("avx2"), gnu::flatten]] int32_t Utf8WalkWide(char* text, int32_t size, int32_t skip) {
    return Utf8Walk<bytescan::Wide>(text, size, skip);
}
#endif

}  // namespace

int32_t Utf8StretchToGbkAs(char* text, int32_t size, bool atStart, bool wide) {
    const bool mark = atStart && text && size >= 3 && static_cast<uint8_t>(text[0]) == 0xEF &&
                      static_cast<uint8_t>(text[1]) == 0xBB && static_cast<uint8_t>(text[2]) == 0xBF;
    const int32_t skip = mark ? 3 : 0;
#if defined(__SSE2__)
    if (wide && WideVectorsInUse()) return Utf8WalkWide(text, size, skip);
#else
    (void)wide;
#endif
    return Utf8Walk<bytescan::Narrow>(text, size, skip);
}

int32_t Utf8StretchToGbk(char* text, int32_t size, bool atStart) {
    return Utf8StretchToGbkAs(text, size, atStart, true);
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
