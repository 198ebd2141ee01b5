// Line layout over the text of the document.
//
// Columns and bytes advance together (a two-byte character is two columns),
// so a display line is simply the bytes from its start up to the first
// newline that is not the second half of a character, or up to the first
// character boundary at or past the width. Counting lines therefore needs
// only two facts about each byte: whether it is the second half of a
// character, and whether it is a newline (or a carriage return to blank).
// Both are found for 64 bytes at a time, with the character pairing carried
// from block to block, and the lines are then read off those masks.
#include "document/layout.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "document/text.h"
#include "document/viewsettings.h"

namespace {

constexpr unsigned char kNewline = 10;
constexpr unsigned char kReturn = 13;
constexpr unsigned char kLeadMin = 0xA1;
constexpr int32_t kMaxWidth = kLineBufferBytes - 3;
constexpr size_t kBlock = 64;

// Bit n of each mask stands for byte n of a 64-byte block.
struct ByteMasks {
    uint64_t high = 0;     // 0xA1 or more: a lead byte unless it is a second half
    uint64_t newline = 0;
    uint64_t ret = 0;      // carriage returns
};

// Carriage returns are rare: the block is first asked whether it holds any,
// and only then are they located.
#if defined(__SSE2__)
struct Sse2 {
    template <bool wantReturns>
    [[gnu::always_inline]] static inline ByteMasks Classify(const unsigned char* p) {
        const __m128i leadMin = _mm_set1_epi8(static_cast<char>(kLeadMin));
        const __m128i nl = _mm_set1_epi8(kNewline);
        const __m128i cr = _mm_set1_epi8(kReturn);
        ByteMasks m;
        __m128i anyReturn = _mm_setzero_si128();
        for (int k = 0; k < 4; ++k) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            m.high |= Bits(_mm_cmpeq_epi8(_mm_max_epu8(x, leadMin), x), k);
            m.newline |= Bits(_mm_cmpeq_epi8(x, nl), k);
            if (wantReturns) anyReturn = _mm_or_si128(anyReturn, _mm_cmpeq_epi8(x, cr));
        }
        if (wantReturns && _mm_movemask_epi8(anyReturn) != 0)
            for (int k = 0; k < 4; ++k)
                m.ret |= Bits(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k)), cr), k);
        return m;
    }
    static inline uint64_t Bits(__m128i v, int k) {
        return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(v))) << (16 * k);
    }
};

// The same sixteen-byte steps, 32 bytes at a time, for processors that can.
struct Avx2 {
    template <bool wantReturns>
    [[gnu::target("avx2")]] static inline ByteMasks Classify(const unsigned char* p) {
        const __m256i leadMin = _mm256_set1_epi8(static_cast<char>(kLeadMin));
        const __m256i nl = _mm256_set1_epi8(kNewline);
        const __m256i cr = _mm256_set1_epi8(kReturn);
        __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        ByteMasks m;
        m.high = Bits(_mm256_cmpeq_epi8(_mm256_max_epu8(lo, leadMin), lo), _mm256_cmpeq_epi8(_mm256_max_epu8(hi, leadMin), hi));
        m.newline = Bits(_mm256_cmpeq_epi8(lo, nl), _mm256_cmpeq_epi8(hi, nl));
        if (wantReturns) {
            __m256i rlo = _mm256_cmpeq_epi8(lo, cr), rhi = _mm256_cmpeq_epi8(hi, cr);
            if (!_mm256_testz_si256(_mm256_or_si256(rlo, rhi), _mm256_or_si256(rlo, rhi))) m.ret = Bits(rlo, rhi);
        }
        return m;
    }
    [[gnu::target("avx2")]] static inline uint64_t Bits(__m256i lo, __m256i hi) {
        return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(lo))) |
               (static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hi))) << 32);
    }
};
#endif

// Without vector instructions, byte by byte.
struct Plain {
    template <bool wantReturns>
    static inline ByteMasks Classify(const unsigned char* p) {
        ByteMasks m;
        for (size_t k = 0; k < kBlock; ++k) {
            m.high |= static_cast<uint64_t>(p[k] >= kLeadMin) << k;
            m.newline |= static_cast<uint64_t>(p[k] == kNewline) << k;
            if (wantReturns) m.ret |= static_cast<uint64_t>(p[k] == kReturn) << k;
        }
        return m;
    }
};

// Second halves of characters within a block of high-byte mask `high`, when
// byte 0 is a second half itself if `carry` is 1. In a run of high bytes that
// starts on a character, the bytes at odd distance from the run's start are
// second halves, and so is the byte after a run of odd length. One
// subtraction finds the parity of every run at once: the borrow runs through
// each run from its start and lands on the byte after it.
inline uint64_t RunCode(uint64_t high, uint64_t carry) {
    constexpr uint64_t kOdd = 0xAAAAAAAAAAAAAAAAull;
    uint64_t starters = high & ~carry;
    return (((starters << 1) | kOdd) - starters) ^ kOdd;
}

inline uint64_t SecondHalves(uint64_t high, uint64_t carry) { return RunCode(high, carry) ^ (high | carry); }

// 1 when the block's last byte leads a character into the next block. Only
// a block of high bytes alone passes the incoming state on; otherwise the
// last run starts after a byte that ends a character, whatever came before,
// so the next state does not wait for this one.
inline uint64_t CarryOut(uint64_t high, uint64_t carry) {
    return high == ~0ull ? carry : (RunCode(high, 0) & high) >> 63;
}

struct LayoutResult {
    int32_t lines = 0;
    size_t next = 0;  // start of the line after the last one counted
    size_t widest = 0;
};

// Where every kLineIndexStep-th display line starts, for the text, size and
// width it was laid out from. One offset per step of lines is little beside
// the text itself (at worst a sixty-fourth of it, for a text of empty
// lines), and walking a step of lines of the widest layout is a small part
// of painting a page.
struct LineIndex {
    const unsigned char* text = nullptr;
    size_t size = 0;
    size_t width = 0;
    bool valid = false;
    int32_t* starts = nullptr;  // starts[i]: where line (i + 1) * kLineIndexStep starts
    int32_t count = 0;
    int32_t capacity = 0;
};

LineIndex g_index;
int32_t g_growthsLeft = -1;  // the test hook's budget; negative: unlimited

void DropIndex() {
    std::free(g_index.starts);
    g_index = LineIndex{};
}

// Notes that the line after `lines` others starts at s and returns where
// the walk is to stop next: at the next line to note, or at maxLines. A
// table that cannot grow is dropped: LineOffset then lays out from the
// top, which is slow but right.
[[gnu::noinline]] int32_t NoteLineStart(int32_t lines, size_t s, int32_t maxLines) {
    LineIndex& x = g_index;
    if (x.count == x.capacity) {
        const int32_t grown = x.capacity ? x.capacity * 2 : 64;
        void* p = g_growthsLeft == 0 ? nullptr : std::realloc(x.starts, sizeof(int32_t) * static_cast<size_t>(grown));
        if (!p) {
            DropIndex();
            return maxLines;
        }
        if (g_growthsLeft > 0) --g_growthsLeft;
        x.starts = static_cast<int32_t*>(p);
        x.capacity = grown;
    }
    x.starts[x.count++] = static_cast<int32_t>(s);
    return lines < maxLines - kLineIndexStep ? lines + kLineIndexStep : maxLines;
}

// Lays out up to maxLines display lines from offset `from`, a line start. A
// line start is a character boundary, so the pairing of bytes into
// characters begins afresh there. A line that would reach past the end of
// the text has no end and is not counted; with the text's final newline
// that is only a line whose last character took that newline as its second
// half without filling the width, and in a text filled in by hand without
// one, also a line whose last character would take the NUL.
//
// With `noteStarts`, every kLineIndexStep-th line start from offset 0 goes
// into the index. The walk stops at the next line to note as it stops at
// maxLines, so the count per line costs no compare it did not make already.
template <bool fixReturns, bool noteStarts, class Bytes>
LayoutResult Layout(unsigned char* t, size_t size, size_t from, size_t width, int32_t maxLines) {
    int32_t lines = 0;
    int32_t stopAt = noteStarts && kLineIndexStep < maxLines ? kLineIndexStep : maxLines;
    size_t widest = 0;
    bool wrapped = false;
    size_t s = from;
    uint64_t carry = 0;
    for (size_t base = from; base < size && lines < maxLines; base += kBlock) {
        ByteMasks m;
        if (base + kBlock <= size + 1) {
            m = Bytes::template Classify<fixReturns>(t + base);  // within the text and its NUL
        } else {
            unsigned char tail[kBlock] = {};
            std::memcpy(tail, t + base, size + 1 - base);
            m = Bytes::template Classify<fixReturns>(tail);
        }
        const uint64_t halves = SecondHalves(m.high, carry);
        carry = CarryOut(m.high, carry);
        const uint64_t newlines = m.newline & ~halves;
        if (fixReturns) {
            for (uint64_t cr = m.ret & ~halves; cr; cr &= cr - 1)
                t[base + static_cast<size_t>(__builtin_ctzll(cr))] = ' ';
        }
        const size_t blockEnd = base + kBlock;
        for (;;) {
            while (s < blockEnd && lines < stopAt) {
                uint64_t ahead = s > base ? newlines & (~0ull << (s - base)) : newlines;
                size_t nl = ahead ? base + static_cast<size_t>(__builtin_ctzll(ahead)) : SIZE_MAX;
                size_t e = s + width;
                if ((nl < e ? nl : e) >= blockEnd) break;  // the line ends in a later block
                if (nl < e) {
                    if (!wrapped && nl - s > widest) widest = nl - s;
                    ++lines;
                    s = nl + 1;
                    continue;
                }
                if (e > size) {
                    s = SIZE_MAX;  // runs out before it is full
                    break;
                }
                // Broken by width: the line ends at the first character
                // boundary at or past e, and takes a newline right after it
                // along.
                size_t end = e + ((halves >> (e - base)) & 1u);
                if (end < size) {
                    if (t[end] == kNewline) ++end;
                } else if (end > size) {
                    s = SIZE_MAX;  // its last character takes the NUL
                    break;
                }
                ++lines;
                widest = width;
                wrapped = true;
                s = end;
            }
            if (!noteStarts || lines < stopAt || lines >= maxLines) break;
            stopAt = NoteLineStart(lines, s, maxLines);
        }
    }
    // A line the width ends at the very end of the text, where a block ends
    // too, ends in no block the walk sees: it is one unless the NUL would be
    // the second half of its last character. Settled here, it costs the walk
    // through the blocks nothing.
    if (lines < maxLines && s < size && s + width == size && carry == 0) {
        ++lines;
        widest = width;
        s = size;
        if (noteStarts && lines == stopAt && lines < maxLines) NoteLineStart(lines, s, maxLines);
    }
    return LayoutResult{lines, s < size ? s : size, widest};
}

#if defined(__SSE2__)
template <bool fixReturns, bool noteStarts>
// Flattened, so the whole walk is compiled for the wider instructions.
[[gnu::target("avx2"), gnu::flatten]] LayoutResult LayoutAvx2(unsigned char* t, size_t size, size_t from, size_t width,
                                                              int32_t maxLines) {
    return Layout<fixReturns, noteStarts, Avx2>(t, size, from, width, maxLines);
}
#endif

#if defined(__SSE2__)
// Asked while globals are made, perhaps before the compiler's own start-up
// code has looked at the processor: make it look first.
bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
bool g_wide = HasAvx2();
#endif

template <bool fixReturns, bool noteStarts>
LayoutResult LayoutText(unsigned char* t, size_t size, size_t from, size_t width, int32_t maxLines) {
#if defined(__SSE2__)
    if (g_wide) return LayoutAvx2<fixReturns, noteStarts>(t, size, from, width, maxLines);
    return Layout<fixReturns, noteStarts, Sse2>(t, size, from, width, maxLines);
#else
    return Layout<fixReturns, noteStarts, Plain>(t, size, from, width, maxLines);
#endif
}

unsigned char* TextBytes() { return reinterpret_cast<unsigned char*>(TextDocument.Text); }

size_t TextSize() {
    return TextDocument.Text && TextDocument.Size > 0 ? static_cast<size_t>(TextDocument.Size) : 0;
}

size_t Width() { return static_cast<size_t>(LayoutWidth()); }

}  // namespace

int32_t LayoutWidth() {
    int32_t b = ViewSettings.BytePerLine;
    return b < 1 ? 1 : (b > kMaxWidth ? kMaxWidth : b);
}

int32_t CountLines() {
    DropIndex();
    LayoutResult r = LayoutText<true, true>(TextBytes(), TextSize(), 0, Width(), INT32_MAX);
    TextDocument.Width = static_cast<int16_t>(r.widest * 8);
    // Noting may have failed part way; then the index stays dropped.
    if (r.lines < kLineIndexStep || g_index.starts) {
        if (g_index.capacity > g_index.count) {
            // Growth by doubling leaves up to half the table unused.
            void* p = std::realloc(g_index.starts, sizeof(int32_t) * static_cast<size_t>(g_index.count));
            if (p) {
                g_index.starts = static_cast<int32_t*>(p);
                g_index.capacity = g_index.count;
            }
        }
        g_index.text = TextBytes();
        g_index.size = TextSize();
        g_index.width = Width();
        g_index.valid = true;
    }
    return r.lines;
}

int32_t IndexedLineBefore(int32_t n) {
    const LineIndex& x = g_index;
    if (!x.valid || x.text != TextBytes() || x.size != TextSize() || x.width != Width() || n < kLineIndexStep) return 0;
    const int32_t i = n / kLineIndexStep < x.count ? n / kLineIndexStep : x.count;
    return i * kLineIndexStep;
}

void ForgetLineIndex() { DropIndex(); }

int32_t LineOffset(int32_t n) {
    if (n <= 0) return 0;
    const int32_t from = IndexedLineBefore(n);
    const size_t start = from > 0 ? static_cast<size_t>(g_index.starts[from / kLineIndexStep - 1]) : 0;
    if (from == n) return static_cast<int32_t>(start);
    LayoutResult r = LayoutText<false, false>(TextBytes(), TextSize(), start, Width(), n - from);
    return static_cast<int32_t>(r.lines == n - from ? r.next : TextSize());
}

int32_t WalkLines(int32_t offset, int32_t lines) {
    const size_t size = TextSize();
    const size_t from = offset < 0 ? 0 : (static_cast<size_t>(offset) > size ? size : static_cast<size_t>(offset));
    if (lines <= 0 || from == size) return static_cast<int32_t>(from);
    LayoutResult r = LayoutText<false, false>(TextBytes(), size, from, Width(), lines);
    return static_cast<int32_t>(r.lines == lines ? r.next : size);
}

int16_t ExtractLine(LPSTR buffer, int32_t offset) {
    const unsigned char* t = TextBytes();
    const size_t size = TextSize();
    size_t s = offset < 0 ? 0 : static_cast<size_t>(offset);
    if (s > size) s = size;
    const size_t limit = s + Width() < size ? s + Width() : size;
    // Stops at most one byte past limit: a lead byte just before it takes
    // its second half along, which is at worst the NUL after the text.
    size_t i = s;
    while (i < limit && t[i] != kNewline) i += t[i] >= kLeadMin ? 2 : 1;
    size_t k = i - s;
    if (k > 0) std::memcpy(buffer, t + s, k);
    buffer[k] = '\0';
    buffer[k + 1] = (i < size && t[i] == kNewline) ? '\n' : '\0';
    return static_cast<int16_t>(k);
}

void LayoutTest_RefuseIndexGrowthAfter(int32_t times) { g_growthsLeft = times; }

bool LayoutTest_UseWideInstructions(bool wide) {
#if defined(__SSE2__)
    g_wide = wide && HasAvx2();
    return g_wide;
#else
    (void)wide;
    return false;
#endif
}
