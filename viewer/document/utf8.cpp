// UTF-8 to GBK in place.
#include "document/utf8.h"

#include <cstddef>
#include <cstring>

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

// The pairs of kGbkPairOf, made at build time: one load where the pages
// of kGbkPages take two, and nothing to fill in before the first text.
using PairTable = const uint8_t (*)[2];

// Takes the run of three-byte characters at r that GBK has, the bulk of
// Chinese text: four bytes read as one word, the lead and trail bits
// checked at once, and the pair found in one table. Stops at the first
// character of another kind, or where fewer than four bytes are left.
[[gnu::always_inline]] inline void ThreeByteRun(const uint8_t*& r, uint8_t*& w, const uint8_t* end, PairTable table) {
    // Two at a time while eight bytes can be read.
    while (end - r >= 8) {
        uint64_t x;
        std::memcpy(&x, r, 8);
        x = __builtin_bswap64(x);  // first byte highest
        if ((x & 0xF0C0C0F0C0C00000ull) != 0xE08080E080800000ull) break;
        const auto c0 = static_cast<uint32_t>((x >> 44 & 0xF000) | (x >> 42 & 0x0FC0) | (x >> 40 & 0x3F));
        const auto c1 = static_cast<uint32_t>((x >> 20 & 0xF000) | (x >> 18 & 0x0FC0) | (x >> 16 & 0x3F));
        const uint8_t* p0 = table[c0];
        const uint8_t* p1 = table[c1];
        if (p0[0] == 0 || p1[0] == 0) break;
        w[0] = p0[0];
        w[1] = p0[1];
        w[2] = p1[0];
        w[3] = p1[1];
        w += 4;
        r += 6;
    }
    while (end - r >= 4) {
        const uint32_t x =
            static_cast<uint32_t>(r[0]) | static_cast<uint32_t>(r[1]) << 8 | static_cast<uint32_t>(r[2]) << 16;
        if ((x & 0xC0C0F0u) != 0x8080E0u) return;
        const uint32_t cp = (x & 0x0Fu) << 12 | (x & 0x3F00u) >> 2 | (x & 0x3F0000u) >> 16;
        const uint8_t* pair = table[cp];
        if (pair[0] == 0) return;
        w[0] = pair[0];
        w[1] = pair[1];
        w += 2;
        r += 3;
    }
}

template <class V>
[[gnu::always_inline]] inline int32_t Utf8Walk(char* text, int32_t size, int32_t skip) {
    const PairTable table = kGbkPairOf;
    return ConvertInPlace<V>(text, size, skip, [table](const uint8_t*& r, uint8_t*& w, const uint8_t* end) {
        ThreeByteRun(r, w, end, table);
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
