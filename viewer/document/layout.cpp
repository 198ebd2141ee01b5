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
//
// A big text is counted in pieces side by side. A piece starts right after
// a newline that is no second half: any byte outside the lead range ends a
// character, so the parity of the run of lead bytes before a newline tells,
// without a walk from the top, that the next byte starts a display line.
#include "document/layout.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "document/parallel.h"
#include "document/text.h"
#include "document/tuning.h"
#include "document/viewsettings.h"

namespace {

constexpr unsigned char kNewline = 10;
constexpr unsigned char kReturn = 13;
constexpr int32_t kMaxWidth = kLineBufferBytes - 3;
constexpr size_t kBlock = 64;

// The bytes that lead a two-byte character: min to min + span. GB (and HZ,
// decoded to GB) leads from 0xA1 up; GBK, and UTF-8 once converted to it,
// from 0x81 to 0xFE, so 0x80 and 0xFF stay single.
struct LeadRule {
    unsigned char min;
    unsigned char span;
};
constexpr LeadRule kGbLeads{0xA1, 0xFF - 0xA1};
constexpr LeadRule kGbkLeads{0x81, 0xFE - 0x81};

LeadRule RuleInUse() {
    const int16_t code = ViewSettings.CodeUsed;
    return IsGbkText(code) ? kGbkLeads : kGbLeads;
}

inline bool IsLead(unsigned char c, LeadRule rule) { return static_cast<unsigned char>(c - rule.min) <= rule.span; }

// Vectors compare bytes as signed numbers. Shifted so that the top of the
// lead range lands on 127, the lead bytes are exactly those above
// 127 - span - 1, whatever the code: one add and one compare per byte.
inline unsigned char LeadShift(LeadRule rule) { return static_cast<unsigned char>(0x7F - (rule.min + rule.span)); }
inline signed char LeadAbove(LeadRule rule) { return static_cast<signed char>(0x7F - rule.span - 1); }

// Bit n of each mask stands for byte n of a 64-byte block.
struct ByteMasks {
    uint64_t high = 0;  // in the lead range: a lead byte unless it is a second half
    uint64_t newline = 0;
    uint64_t ret = 0;  // carriage returns
};

// Carriage returns are rare: the block is first asked whether it holds any,
// and only then are they located.
#if defined(__SSE2__)
struct Sse2 {
    template <bool wantReturns>
    [[gnu::always_inline]] static inline ByteMasks Classify(const unsigned char* p, LeadRule rule) {
        const __m128i shift = _mm_set1_epi8(static_cast<char>(LeadShift(rule)));
        const __m128i above = _mm_set1_epi8(static_cast<char>(LeadAbove(rule)));
        const __m128i nl = _mm_set1_epi8(kNewline);
        const __m128i cr = _mm_set1_epi8(kReturn);
        ByteMasks m;
        __m128i anyReturn = _mm_setzero_si128();
        for (int k = 0; k < 4; ++k) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            m.high |= Bits(_mm_cmpgt_epi8(_mm_add_epi8(x, shift), above), k);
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
    [[gnu::target("avx2")]] static inline ByteMasks Classify(const unsigned char* p, LeadRule rule) {
        const __m256i shift = _mm256_set1_epi8(static_cast<char>(LeadShift(rule)));
        const __m256i above = _mm256_set1_epi8(static_cast<char>(LeadAbove(rule)));
        const __m256i nl = _mm256_set1_epi8(kNewline);
        const __m256i cr = _mm256_set1_epi8(kReturn);
        __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        ByteMasks m;
        m.high = Bits(_mm256_cmpgt_epi8(_mm256_add_epi8(lo, shift), above),
                      _mm256_cmpgt_epi8(_mm256_add_epi8(hi, shift), above));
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
    static inline ByteMasks Classify(const unsigned char* p, LeadRule rule) {
        ByteMasks m;
        for (size_t k = 0; k < kBlock; ++k) {
            m.high |= static_cast<uint64_t>(IsLead(p[k], rule)) << k;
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

// Below kParallelBytes a count is too quick for threads to pay (measured:
// starting them costs about what they save on a text of some 16 MiB);
// above it, the text is cut into as many pieces of kPieceBytes as it holds,
// up to kMaxPieces, however few the threads. Small pieces let a thread that
// started late or runs slow leave its share to the others: two lent
// processors here ran at up to twice each other's pace, and with four
// pieces a thread (128 MiB each at 1 GiB on two) the faster one waited up
// to 50 ms for the other at the end; with 16 MiB pieces, a few ms.
constexpr size_t kParallelBytes = size_t{16} << 20;
constexpr size_t kPieceBytes = size_t{4} << 20;
constexpr int32_t kMaxPieces = 64;
// A count aside adds the settled first lines to the pieces.
constexpr int32_t kMaxParts = kMaxPieces + 1;

struct LayoutResult {
    int32_t lines = 0;
    size_t next = 0;  // start of the line after the last one counted
    size_t widest = 0;
};

// Where every step-th display line of a walk starts. The document's index
// holds one offset per kLineIndexStep lines from the top, which is little
// beside the text itself (at worst a sixty-fourth of it, for a text of empty
// lines), and walking a step of lines of the widest layout is a small part
// of painting a page.
struct LineNotes {
    int32_t* starts = nullptr;  // starts[i]: where line (i + 1) * step starts
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t step = kLineIndexStep;
    bool refused = false;  // a table that could not grow, and so holds nothing
    bool shared = false;   // a piece's share of a bigger table, which never grows
};

// Where the notes of one piece of the last count begin: the document's
// line it starts with, where that line starts, and its first entry in the
// table. The whole text counted in one walk is one piece.
struct NotedPiece {
    int32_t firstLine = 0;
    int32_t from = 0;
    int32_t firstNote = 0;
    int32_t notes = 0;
};

// The document's notes, for the text, size, width and lead rule they were
// laid out from.
struct LineIndex {
    const unsigned char* text = nullptr;
    size_t size = 0;
    size_t width = 0;
    unsigned char leadMin = 0;
    bool valid = false;
    LineNotes notes;  // every piece's notes, each at its own place
    NotedPiece pieces[kMaxParts];
    int32_t pieceCount = 0;
};

LineIndex g_index;
// Whether a table may grow once more, as far as the tuning is concerned.
bool MayGrow() {
    int32_t left = g_walkTuning.indexGrowthsLeft.load(std::memory_order_relaxed);
    while (left != 0) {
        if (left < 0 || g_walkTuning.indexGrowthsLeft.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
            return true;
    }
    return false;
}

void DropNotes(LineNotes& x) {
    std::free(x.starts);
    x.starts = nullptr;
    x.count = x.capacity = 0;
}

void DropIndex() {
    DropNotes(g_index.notes);
    g_index = LineIndex{};
}

// Notes that the line after `lines` others starts at s and returns where
// the walk is to stop next: at the next line to note, or at maxLines. A
// table that cannot grow is dropped: LineOffset then lays out from the
// top, which is slow but right.
[[gnu::noinline]] int32_t NoteLineStart(LineNotes& x, int32_t lines, size_t s, int32_t maxLines) {
    if (x.count == x.capacity) {
        const int32_t grown = x.capacity ? x.capacity * 2 : 64;
        void* p =
            !x.shared && MayGrow() ? std::realloc(x.starts, sizeof(int32_t) * static_cast<size_t>(grown)) : nullptr;
        if (!p) {
            if (!x.shared) DropNotes(x);
            x.refused = true;
            return maxLines;
        }
        x.starts = static_cast<int32_t*>(p);
        x.capacity = grown;
    }
    x.starts[x.count++] = static_cast<int32_t>(s);
    return lines < maxLines - x.step ? lines + x.step : maxLines;
}

// Lays out up to maxLines display lines from offset `from`, a line start,
// up to `size`. A line start is a character boundary, so the pairing of
// bytes into characters begins afresh there. A line that would reach past
// `size` has no end and is not counted; with the text's final newline that
// is only a line whose last character took that newline as its second half
// without filling the width, and in a text filled in by hand without one,
// also a line whose last character would take the NUL. Bytes from
// `readable` on are neither read nor written: the end of the text and its
// NUL, or the end of a piece, which another walk may be changing.
//
// With `noteStarts`, every notes->step-th line start from `from` goes into
// the notes. The walk stops at the next line to note as it stops at
// maxLines, so the count per line costs no compare it did not make already.
template <bool fixReturns, bool noteStarts, class Bytes>
LayoutResult Layout(unsigned char* t, size_t size, size_t readable, size_t from, size_t width, LeadRule rule,
                    int32_t maxLines, LineNotes* notes) {
    int32_t lines = 0;
    int32_t stopAt = noteStarts && notes->step < maxLines ? notes->step : maxLines;
    size_t widest = 0;
    bool wrapped = false;
    size_t s = from;
    uint64_t carry = 0;
    for (size_t base = from; base < size && lines < maxLines; base += kBlock) {
        ByteMasks m;
        if (base + kBlock <= readable) {
            m = Bytes::template Classify<fixReturns>(t + base, rule);
        } else {
            unsigned char tail[kBlock] = {};
            std::memcpy(tail, t + base, readable - base);
            m = Bytes::template Classify<fixReturns>(tail, rule);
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
            stopAt = NoteLineStart(*notes, lines, s, maxLines);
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
        if (noteStarts && lines == stopAt && lines < maxLines) NoteLineStart(*notes, lines, s, maxLines);
    }
    return LayoutResult{lines, s < size ? s : size, widest};
}

#if defined(__SSE2__)
template <bool fixReturns, bool noteStarts>
// Flattened, so the whole walk is compiled for the wider instructions.
[[gnu::target("avx2"), gnu::flatten]] LayoutResult LayoutAvx2(unsigned char* t, size_t size, size_t readable,
                                                              size_t from, size_t width, LeadRule rule,
                                                              int32_t maxLines, LineNotes* notes) {
    return Layout<fixReturns, noteStarts, Avx2>(t, size, readable, from, width, rule, maxLines, notes);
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
LayoutResult LayoutText(unsigned char* t, size_t size, size_t readable, size_t from, size_t width, LeadRule rule,
                        int32_t maxLines, LineNotes* notes = nullptr) {
#if defined(__SSE2__)
    if (g_wide && g_walkTuning.wideVectors)
        return LayoutAvx2<fixReturns, noteStarts>(t, size, readable, from, width, rule, maxLines, notes);
    return Layout<fixReturns, noteStarts, Sse2>(t, size, readable, from, width, rule, maxLines, notes);
#else
    return Layout<fixReturns, noteStarts, Plain>(t, size, readable, from, width, rule, maxLines, notes);
#endif
}

unsigned char* TextBytes() { return reinterpret_cast<unsigned char*>(TextDocument.Text); }

size_t WholeSize() { return TextDocument.Text && TextDocument.Size > 0 ? static_cast<size_t>(TextDocument.Size) : 0; }

// The end of the lines a count aside settled before it went on with the
// rest, or 0 when no count runs aside (the window's thread's alone).
size_t g_settledEnd = 0;

// What the window's thread lays out: while the rest of the text is counted
// aside, the settled lines alone, so that no walk reads a byte the counting
// threads may be writing; those lines end at a line start, so every one of
// them is laid out as in the whole text.
size_t TextSize() { return g_settledEnd ? g_settledEnd : WholeSize(); }
// And the bytes it may read: the text and its NUL, or the settled lines.
size_t Readable() { return g_settledEnd ? g_settledEnd : WholeSize() + 1; }

size_t Width() { return static_cast<size_t>(LayoutWidth()); }

// ---------------------------------------------------------------- pieces
struct Piece {
    size_t from = 0;
    size_t end = 0;       // where the next piece starts, or the text's size
    size_t readable = 0;  // end, or for the last piece the NUL after the text too
    LayoutResult result;
    LineNotes notes;  // its share of the document's table
};

struct PieceWalk {
    unsigned char* text = nullptr;
    size_t width = 0;
    LeadRule rule{};
    Piece pieces[kMaxParts];
    int32_t count = 0;
    unsigned threads = 1;
    bool noting = false;  // the pieces have their shares of the notes
};

// The first line start at or after c that is known without a walk from the
// top, looked for before `limit`; SIZE_MAX when there is none. A newline
// starts one after it unless it is the second half of a character, which it
// is exactly when an odd run of lead bytes stands right before it.
size_t KnownLineStartAfter(const unsigned char* t, size_t c, size_t limit, LeadRule rule) {
    while (c < limit) {
        const void* q = std::memchr(t + c, kNewline, limit - c);
        if (!q) return SIZE_MAX;
        const size_t nl = static_cast<size_t>(static_cast<const unsigned char*>(q) - t);
        size_t k = nl;
        while (k > 0 && IsLead(t[k - 1], rule)) --k;
        if (((nl - k) & 1u) == 0) return nl + 1;
        c = nl + 1;
    }
    return SIZE_MAX;
}

// Cuts the text into pieces at known line starts; one piece when it is too
// small to share out, or when the process has a single processor to run on.
int32_t CutIntoPieces(PieceWalk& w, size_t size) {
    int32_t wanted = 1;
    size_t every = size;
    w.threads = 1;
    const int32_t forcedPieces = g_walkTuning.countPieces;
    if (forcedPieces == 0 && size < kParallelBytes) return 1;
    w.threads = WalkThreadsFor(kMaxPieces);
    if (forcedPieces > 0) {
        wanted = forcedPieces < kMaxPieces ? forcedPieces : kMaxPieces;
        every = g_walkTuning.countPieceBytes > 0 ? static_cast<size_t>(g_walkTuning.countPieceBytes) : 1;
    } else if (w.threads > 1) {
        const size_t bySize = size / kPieceBytes;
        wanted = static_cast<int32_t>(bySize < kMaxPieces ? bySize : kMaxPieces);
        every = size / static_cast<size_t>(wanted);
    }
    w.count = 0;
    size_t from = 0;
    for (int32_t i = 1; i <= wanted; ++i) {
        size_t cut = SIZE_MAX;
        if (i < wanted) {
            const size_t c = static_cast<size_t>(i) * every;
            const size_t limit = i + 1 < wanted ? static_cast<size_t>(i + 1) * every : size;
            if (c > from && c < size) cut = KnownLineStartAfter(w.text, c, limit < size ? limit : size, w.rule);
            if (cut >= size) continue;  // no known start in this stretch: the piece runs on
        }
        Piece& p = w.pieces[w.count++];
        p.from = from;
        p.end = i < wanted ? cut : size;
        p.readable = i < wanted ? cut : size + 1;
        from = p.end;
    }
    if (static_cast<unsigned>(w.count) < w.threads) w.threads = static_cast<unsigned>(w.count);
    return w.count;
}

// Each piece notes every step-th of its own lines while it counts, so the
// text is walked once. Its notes go to a share of one table with room for
// any text of the piece's size (a display line holds a byte at least). A
// page of the table is touched only where notes land, so the table takes
// about the memory one of the exact size would, and nothing is copied.
size_t ShareOf(const Piece& p) { return (p.end - p.from) / kLineIndexStep + 1; }

size_t SharesOf(const PieceWalk& w) {
    size_t total = 0;
    for (int32_t i = 0; i < w.count; ++i) total += ShareOf(w.pieces[i]);
    return total;
}

// Gives the pieces from `first` on their shares of the table, from entry
// `at` on. A share the table has no room for left is cut short, and its
// piece's notes are then refused rather than written past the table.
void GiveShares(PieceWalk& w, int32_t first, size_t at) {
    const LineNotes& x = g_index.notes;
    const auto room = static_cast<size_t>(x.capacity);
    for (int32_t i = first; i < w.count; ++i) {
        Piece& p = w.pieces[i];
        const size_t from = at < room ? at : room;
        const size_t share = ShareOf(p) < room - from ? ShareOf(p) : room - from;
        p.notes.starts = x.starts + from;
        p.notes.capacity = static_cast<int32_t>(share);
        p.notes.shared = true;
        at = from + share;
    }
}

// One table of `total` entries, shared out among the pieces cut so far.
bool ShareOutNotes(PieceWalk& w, size_t total) {
    LineNotes& x = g_index.notes;
    if (!MayGrow() || total > static_cast<size_t>(INT32_MAX)) return false;
    auto* table = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * total));
    if (!table) return false;
    x.starts = table;
    x.count = x.capacity = static_cast<int32_t>(total);
    GiveShares(w, 0, 0);
    return true;
}

void CountPiece(PieceWalk& w, Piece& p) {
    if (w.noting)
        p.result = LayoutText<true, true>(w.text, p.end, p.readable, p.from, w.width, w.rule, INT32_MAX, &p.notes);
    else p.result = LayoutText<true, false>(w.text, p.end, p.readable, p.from, w.width, w.rule, INT32_MAX);
}

// Once every piece is counted: the lines add up, the widest line is the
// widest of all pieces (a piece broken by width reports the width, as the
// whole walk would from then on), and each piece's notes take their place
// in the document's index after the lines of the pieces before it.
LayoutResult JoinPieces(PieceWalk& w) {
    LayoutResult total;
    LineIndex& x = g_index;
    for (int32_t i = 0; i < w.count; ++i) {
        const Piece& p = w.pieces[i];
        if (w.noting) {
            x.pieces[i] = NotedPiece{total.lines, static_cast<int32_t>(p.from),
                                     static_cast<int32_t>(p.notes.starts - x.notes.starts), p.notes.count};
            if (p.notes.refused) x.notes.refused = true;
        }
        total.lines += p.result.lines;
        if (p.result.widest > total.widest) total.widest = p.result.widest;
    }
    x.pieceCount = w.noting ? w.count : 0;
    total.next = w.pieces[w.count - 1].result.next;
    return total;
}

// Counts the pieces on a few threads and this one. The result is the one
// walk's in every field; carriage returns are blanked by whichever thread
// counts the piece that holds them, and no thread reads a byte another
// may be writing. A thread that cannot be started leaves its share to the
// others; none is left running on return.
LayoutResult CountInPieces(PieceWalk& w) {
    w.noting = ShareOutNotes(w, SharesOf(w));
    if (!w.noting) g_index.notes.refused = true;
    ForEachOnThreads(w.count, w.threads, [&w](int32_t i) { CountPiece(w, w.pieces[i]); });
    return JoinPieces(w);
}

// The noted line nearest before n (at most a step before it) and where it
// starts, from the index of the last count.
struct NotedLine {
    int32_t line = 0;
    size_t offset = 0;
};

NotedLine NotedLineBefore(int32_t n) {
    const LineIndex& x = g_index;
    int32_t i = x.pieceCount - 1;
    while (i > 0 && x.pieces[i].firstLine > n) --i;
    const NotedPiece& p = x.pieces[i];
    int32_t k = (n - p.firstLine) / kLineIndexStep;
    if (k > p.notes) k = p.notes;
    const size_t at = k > 0 ? static_cast<size_t>(x.notes.starts[p.firstNote + k - 1]) : static_cast<size_t>(p.from);
    return NotedLine{p.firstLine + k * kLineIndexStep, at};
}

bool IndexHolds() {
    const LineIndex& x = g_index;
    return x.valid && x.pieceCount > 0 && x.text == TextBytes() && x.size == TextSize() && x.width == Width() &&
           x.leadMin == RuleInUse().min;
}

// ---------------------------------------------------------------- aside
// A big text is counted without holding the window: the first lines are
// settled on the window's thread (carriage returns blanked, laid out and
// noted exactly as the whole count would), and the rest is counted on a
// thread of its own, in the pieces the whole count would cut, with the
// settled lines as one piece more in front of them. The window's thread
// reads only the settled bytes, the head's share of the notes and its own
// copy of the index until it takes the result, after the thread is joined.
//
// Texts below kAsideBytes are counted at once: their whole count costs
// less than the thread and the second setting of the scroll ranges are
// worth (16 MiB took 2 ms on one core here, its pages in memory).
// kSettledLines is a multiple of the note step, so the notes come out where
// the whole count puts them, and covers several screens of the tallest
// window.
constexpr size_t kAsideBytes = size_t{16} << 20;
constexpr int32_t kSettledLines = 16 * kLineIndexStep;
// A text still being made (converted) settles fewer: each of its lines is
// converted before the first page shows, and four screens of the tallest
// window are plenty for the few hundred milliseconds until the rest is.
constexpr int32_t kSettledMadeLines = 4 * kLineIndexStep;
// The counting threads fault in the pages of the whole text, and the
// window's thread, painting its first page meanwhile, waits on the same
// memory map (measured: a third longer to the first page of 1 GiB). So the
// count goes on once the window's loop finds nothing more to do after the
// open (LetCountGoOn), or after this at the latest (a loop kept busy).
constexpr auto kFirstPaintWait = std::chrono::milliseconds(250);

struct AsideCount {
    PieceWalk walk;  // piece 0: the settled lines, counted before the thread starts
    TextStillToMake rest;  // no make: the text is whole already
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    CountEnded notice = nullptr;
    size_t size = 0;  // the whole text, once it is made
    int32_t settledLines = 0;
    int32_t estimate = 0;
    std::mutex goLock;
    std::condition_variable goSignal;
    bool go = false;     // under goLock, for the counting thread
    bool letGo = false;  // the same, for the window's thread alone
};

AsideCount* g_aside = nullptr;  // the window's thread's alone

void CountRest(AsideCount* a) {
    PieceWalk& w = a->walk;
    // A stop is looked at between pieces: the pieces are a few MiB each.
    ForEachOnThreads(w.count - 1, w.threads, [a, &w](int32_t i) {
        if (!a->stop.load(std::memory_order_relaxed)) CountPiece(w, w.pieces[i + 1]);
    });
}

// Cuts the text after the settled lines (piece 0) into the pieces the
// whole count would cut, the first of them starting where those end.
void CutTheRest(PieceWalk& w, size_t size) {
    const size_t settled = w.pieces[0].end;
    PieceWalk whole;
    whole.text = w.text;
    whole.width = w.width;
    whole.rule = w.rule;
    if (CutIntoPieces(whole, size) == 1 && whole.count == 0) {
        whole.pieces[whole.count++] = Piece{0, size, size + 1, {}, {}};
        whole.threads = 1;
    }
    for (int32_t i = 0; i < whole.count; ++i) {
        Piece p = whole.pieces[i];
        if (p.end <= settled) continue;
        if (p.from < settled) p.from = settled;
        w.pieces[w.count++] = p;
    }
    w.threads = whole.threads;
}

// The rest of the text made when it is still to be, then cut into pieces,
// which take their shares of the notes, and counted. The cut reads a page
// of the text for every piece, so it waits until the first page is shown.
void GoOnCounting(AsideCount* a) {
    PieceWalk& w = a->walk;
    if (a->rest.make) {
        const int32_t made = a->rest.make(a->rest.context);
        a->size = made > 0 ? static_cast<size_t>(made) : 0;
        if (a->size < w.pieces[0].end) a->size = w.pieces[0].end;
    }
    CutTheRest(w, a->size);
    if (w.noting) GiveShares(w, 1, ShareOf(w.pieces[0]));
    CountRest(a);
}

void CountRestAside(AsideCount* a) {
    {
        std::unique_lock<std::mutex> lock(a->goLock);
        a->goSignal.wait_for(lock, kFirstPaintWait, [a] { return a->go; });
    }
    if (g_walkTuning.asideBegins) g_walkTuning.asideBegins(a);
    GoOnCounting(a);
    a->ended.store(true, std::memory_order_release);
    if (!a->stop.load(std::memory_order_relaxed)) a->notice();
}

// Joins the counting thread and forgets the count aside; the caller owns it.
std::unique_ptr<AsideCount> JoinAside() {
    LetCountGoOn();
    std::unique_ptr<AsideCount> a(g_aside);
    g_aside = nullptr;
    g_settledEnd = 0;
    if (g_walkTuning.asideAwaited) g_walkTuning.asideAwaited(a.get());
    if (a->thread.joinable()) a->thread.join();
    if (a->rest.taken) a->rest.taken(a->rest.context);
    return a;
}

// Before a new count: one aside with the same lead bytes is stopped, since
// its carriage returns are blanked again the same way whatever the width;
// one with others is finished first, so that the bytes come out as after
// a count to the end under those.
void EndCountAside() {
    if (!g_aside) return;
    if (g_aside->walk.rule.min == RuleInUse().min) StopCountingLines();
    else FinishCountingLines();
}

}  // namespace

int32_t LayoutWidth() {
    int32_t b = ViewSettings.BytePerLine;
    return b < 1 ? 1 : (b > kMaxWidth ? kMaxWidth : b);
}

int32_t LayoutRuleKey() { return LayoutWidth() | static_cast<int32_t>(RuleInUse().min) << 16; }

int32_t CountLines() {
    EndCountAside();
    DropIndex();
    unsigned char* t = TextBytes();
    const size_t size = TextSize();
    PieceWalk w;
    w.text = t;
    w.width = Width();
    w.rule = RuleInUse();
    LayoutResult r;
    LineNotes& x = g_index.notes;
    if (CutIntoPieces(w, size) > 1) {
        r = CountInPieces(w);
    } else {
        r = LayoutText<true, true>(t, size, size + 1, 0, w.width, w.rule, INT32_MAX, &x);
        if (x.capacity > x.count) {
            // Growth by doubling leaves up to half the table unused.
            void* p = std::realloc(x.starts, sizeof(int32_t) * static_cast<size_t>(x.count));
            if (p) {
                x.starts = static_cast<int32_t*>(p);
                x.capacity = x.count;
            }
        }
        g_index.pieces[0] = NotedPiece{0, 0, 0, x.count};
        g_index.pieceCount = 1;
    }
    TextDocument.Width = static_cast<int16_t>(r.widest * 8);
    if (x.refused) {
        DropIndex();  // noting failed part way: no index rather than part of one
        return r.lines;
    }
    g_index.text = t;
    g_index.size = size;
    g_index.width = w.width;
    g_index.leadMin = w.rule.min;
    g_index.valid = true;
    return r.lines;
}

namespace {

// The rest made here and now and the document made whole, before a count
// at once.
int32_t MakeThenCount(const TextStillToMake* rest) {
    if (rest) {
        rest->make(rest->context);
        rest->taken(rest->context);
    }
    return CountLines();
}

int32_t BeginCounting(CountEnded ended, const TextStillToMake* rest) {
    EndCountAside();
    const size_t size = rest ? rest->bound : WholeSize();
    const size_t from =
        g_walkTuning.asideFromBytes > 0 ? static_cast<size_t>(g_walkTuning.asideFromBytes) : kAsideBytes;
    const int32_t first = g_walkTuning.asideFirstLines > 0 ? g_walkTuning.asideFirstLines
                          : rest                           ? kSettledMadeLines
                                                           : kSettledLines;
    if (!ended || size < from) return MakeThenCount(rest);
    DropIndex();
    auto a = std::make_unique<AsideCount>();
    PieceWalk& w = a->walk;
    w.text = TextBytes();
    w.width = Width();
    w.rule = RuleInUse();
    // Where the settled lines end is found by a walk that writes nothing,
    // and reads only the bytes made; a text that ends within them, or
    // whose made bytes do not hold them, is counted at once.
    size_t ready = rest ? rest->ready : size;
    auto settle = [&] {
        return LayoutText<false, false>(w.text, ready, rest ? ready : size + 1, 0, w.width, w.rule, first);
    };
    LayoutResult head = settle();
    while (rest && rest->more && (head.lines < first || head.next >= ready)) {
        const size_t more = rest->more(rest->context);
        if (more <= ready) break;
        ready = more;
        head = settle();
    }
    if (head.lines < first || head.next >= ready) return MakeThenCount(rest);
    const size_t settled = head.next;
    w.pieces[w.count++] = Piece{0, settled, settled, {}, {}};
    // The rest is cut on the counting thread (once it is made, if it is
    // still to be), and its pieces' shares of the notes then come from a
    // table with room for the most the text may hold.
    w.noting = ShareOutNotes(w, size / kLineIndexStep + kMaxParts + 1);
    if (!w.noting) g_index.notes.refused = true;
    CountPiece(w, w.pieces[0]);
    const Piece& p0 = w.pieces[0];
    if (w.noting) {
        g_index.pieces[0] = NotedPiece{0, 0, 0, p0.notes.count};
        g_index.pieceCount = 1;
        g_index.text = w.text;
        g_index.size = settled;
        g_index.width = w.width;
        g_index.leadMin = w.rule.min;
        g_index.valid = true;
    }
    TextDocument.Width = static_cast<int16_t>(p0.result.widest * 8);
    a->notice = ended;
    a->size = rest ? 0 : size;
    if (rest) a->rest = *rest;
    a->settledLines = p0.result.lines;
    // The scroll bar's range until the count ends: the settled lines' share
    // of the bytes, taken for the whole text.
    const double whole = static_cast<double>(rest ? rest->expected : size);
    const double guess = static_cast<double>(a->settledLines) * whole / static_cast<double>(settled);
    a->estimate = guess >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(guess);
    const int32_t lines = a->settledLines;
    AsideCount* running = a.get();
    g_aside = a.release();
    g_settledEnd = settled;
    try {
        running->thread = std::thread(CountRestAside, running);
    } catch (const std::system_error&) {
        // No thread to count on: the rest is made and counted here, as before.
        g_settledEnd = 0;
        GoOnCounting(running);
        return FinishCountingLines();
    }
    return lines;
}

}  // namespace

int32_t BeginCountingLines(CountEnded ended) { return BeginCounting(ended, nullptr); }

int32_t BeginCountingLines(CountEnded ended, const TextStillToMake& rest) { return BeginCounting(ended, &rest); }

bool LinesBeingCounted() { return g_aside != nullptr; }

void LetCountGoOn() {
    if (!g_aside || g_aside->letGo) return;
    g_aside->letGo = true;
    std::lock_guard<std::mutex> lock(g_aside->goLock);
    g_aside->go = true;
    g_aside->goSignal.notify_all();
}

bool CountWaitsToGoOn() { return g_aside && !g_aside->letGo; }

bool AsideCountEnded() { return g_aside && g_aside->ended.load(std::memory_order_acquire); }

int32_t EstimatedLineCount() { return g_aside ? g_aside->estimate : 0; }

int32_t FinishCountingLines() {
    if (!g_aside) return -1;
    std::unique_ptr<AsideCount> a = JoinAside();
    PieceWalk& w = a->walk;
    const LayoutResult r = JoinPieces(w);
    TextDocument.Width = static_cast<int16_t>(r.widest * 8);
    if (!w.noting || g_index.notes.refused) {
        DropIndex();
        return r.lines;
    }
    g_index.text = w.text;
    g_index.size = a->size;
    g_index.width = w.width;
    g_index.leadMin = w.rule.min;
    g_index.valid = true;
    return r.lines;
}

void StopCountingLines() {
    if (!g_aside) return;
    g_aside->stop.store(true, std::memory_order_relaxed);
    JoinAside();
    DropIndex();
}

int32_t IndexedLineBefore(int32_t n) { return n > 0 && IndexHolds() ? NotedLineBefore(n).line : 0; }

void ForgetLineIndex() {
    StopCountingLines();
    DropIndex();
}

int32_t LineOffset(int32_t n) {
    if (n <= 0) return 0;
    const NotedLine from = IndexHolds() ? NotedLineBefore(n) : NotedLine{};
    if (from.line == n) return static_cast<int32_t>(from.offset);
    const size_t size = TextSize();
    LayoutResult r =
        LayoutText<false, false>(TextBytes(), size, Readable(), from.offset, Width(), RuleInUse(), n - from.line);
    return static_cast<int32_t>(r.lines == n - from.line ? r.next : size);
}

int32_t WalkLines(int32_t offset, int32_t lines) {
    const size_t size = TextSize();
    const size_t from = offset < 0 ? 0 : (static_cast<size_t>(offset) > size ? size : static_cast<size_t>(offset));
    if (lines <= 0 || from == size) return static_cast<int32_t>(from);
    LayoutResult r = LayoutText<false, false>(TextBytes(), size, Readable(), from, Width(), RuleInUse(), lines);
    return static_cast<int32_t>(r.lines == lines ? r.next : size);
}

int16_t ExtractLine(LPSTR buffer, int32_t offset) {
    const unsigned char* t = TextBytes();
    const size_t size = TextSize();
    const LeadRule rule = RuleInUse();
    size_t s = offset < 0 ? 0 : static_cast<size_t>(offset);
    if (s > size) s = size;
    const size_t limit = s + Width() < size ? s + Width() : size;
    // Stops at most one byte past limit: a lead byte just before it takes
    // its second half along, which is at worst the NUL after the text.
    size_t i = s;
    while (i < limit && t[i] != kNewline) i += IsLead(t[i], rule) ? 2 : 1;
    size_t k = i - s;
    if (k > 0) std::memcpy(buffer, t + s, k);
    buffer[k] = '\0';
    buffer[k + 1] = (i < size && t[i] == kNewline) ? '\n' : '\0';
    return static_cast<int16_t>(k);
}

void LeadByteRange(unsigned char* first, unsigned char* last) {
    const LeadRule rule = RuleInUse();
    *first = rule.min;
    *last = static_cast<unsigned char>(rule.min + rule.span);
}

WalkTuning g_walkTuning;

bool WideVectorsInUse() {
#if defined(__SSE2__)
    return g_wide && g_walkTuning.wideVectors;
#else
    return false;
#endif
}
