// Display lines break at a newline that starts a character, or at the first
// character boundary at or past the width. Whether a byte starts a character
// needs no walk from the line start: a byte below 0xA1 always ends a
// character (it is a character of its own or the second half of one), so the
// byte after it is a boundary, and from there the run of bytes of 0xA1 or
// more alternates between first and second halves. So a line is settled by
// where its first newline lies and by the last byte below 0xA1 before it,
// both of which whole blocks of bytes show at once. Only a newline taken as
// the second half of a character needs the walk byte by byte.
#include "linewalk.h"

#include <cstring>

#include "document/document.h"
#include "document/layout.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr unsigned char kNewline = 10;
constexpr unsigned char kLeadMin = 0xA1;

// Bit i of *lead: byte i is 0xA1 or more; of *newline: byte i is a newline.
void MasksTail(const unsigned char* p, int32_t count, uint64_t* lead, uint64_t* newline) {
    uint64_t l = 0, n = 0;
    for (int32_t i = 0; i < count; ++i) {
        l |= static_cast<uint64_t>(p[i] >= kLeadMin) << i;
        n |= static_cast<uint64_t>(p[i] == kNewline) << i;
    }
    *lead = l;
    *newline = n;
}

// Bit i of *lead: byte i is 0xA1 or more; of *newline: byte i is a newline.
// The 64 bytes at p must be readable.
void Masks64(const unsigned char* p, uint64_t* lead, uint64_t* newline) {
#if defined(__SSE2__)
    const __m128i leadMin = _mm_set1_epi8(static_cast<char>(kLeadMin));
    const __m128i nl = _mm_set1_epi8(static_cast<char>(kNewline));
    uint64_t l = 0, n = 0;
    for (int k = 0; k < 4; ++k) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        // Unsigned x >= 0xA1 exactly when max(x, 0xA1) == x.
        __m128i ge = _mm_cmpeq_epi8(_mm_max_epu8(x, leadMin), x);
        l |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(ge))) << (16 * k);
        n |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, nl)))) << (16 * k);
    }
    *lead = l;
    *newline = n;
#else
    MasksTail(p, 64, lead, newline);
#endif
}

// The layout's own rule, one character at a time.
int32_t StepSlowly(const unsigned char* t, int32_t s, int32_t size, int32_t width) {
    int32_t k = 0;
    while (k < width && s + k < size && t[s + k] != kNewline) k += t[s + k] >= kLeadMin ? 2 : 1;
    if (s + k < size && t[s + k] == kNewline) ++k;
    return s + k;
}

int32_t HighestBit(uint64_t x) { return 63 - __builtin_clzll(x); }

// The start after the display line at s, or -1 when a newline inside the
// width is the second half of a character, or the text ends inside it.
int32_t StepByBlocks(const unsigned char* t, int32_t s, int32_t size, int32_t width) {
    // The width ends the line only while the text reaches past it.
    const int32_t window = width < size - s ? width : size - s;
    int32_t lastLow = s - 1;  // s is a boundary, as if a byte below 0xA1 stood before it
    for (int32_t base = s; base < s + window; base += 64) {
        const int32_t count = s + window - base < 64 ? s + window - base : 64;
        uint64_t lead, newline;
        // Bytes up to the NUL at Size belong to the block.
        if (base + 64 <= size + 1) Masks64(t + base, &lead, &newline);
        else MasksTail(t + base, count, &lead, &newline);
        const uint64_t valid = count == 64 ? ~0ull : (1ull << count) - 1;
        newline &= valid;
        if (newline) {
            const int32_t k = __builtin_ctzll(newline);
            const uint64_t low = ~lead & ((1ull << k) - 1);
            if (low) lastLow = base + HighestBit(low);
            const int32_t p = base + k;
            return ((p - lastLow - 1) & 1) ? -1 : p + 1;
        }
        const uint64_t low = ~lead & valid;
        if (low) lastLow = base + HighestBit(low);
    }
    if (window < width) return -1;
    // Broken by width: one byte more when the last column holds a first half.
    const int32_t last = s + width - 1;
    int32_t end = ((last - lastLow) & 1) ? s + width + 1 : s + width;
    if (end < size && t[end] == kNewline) ++end;
    return end < size ? end : size;
}

}  // namespace

int32_t WalkLines(int32_t offset, int32_t lines) {
    const unsigned char* t = reinterpret_cast<const unsigned char*>(TextDocument.Text);
    const int32_t size = t && TextDocument.Size > 0 ? TextDocument.Size : 0;
    const int32_t width = LayoutWidth();
    int32_t s = offset < 0 ? 0 : (offset > size ? size : offset);
    for (int32_t n = 0; n < lines && s < size; ++n) {
        int32_t next = StepByBlocks(t, s, size, width);
        s = next >= 0 ? next : StepSlowly(t, s, size, width);
    }
    return s;
}
