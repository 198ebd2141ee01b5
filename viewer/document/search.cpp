// Searching the text: candidates found sixteen bytes at a time by the first
// and last byte of the string, then checked whole and for their alignment.
//
// Whether a byte starts a character needs no walk from the top: any byte
// outside the lead range ends a character (it is a single byte or a second
// half), so a byte starts one exactly when the run of lead bytes right
// before it has even length. The runs met are remembered, so a search walks
// every byte back at most once whichever way it goes.
//
// A big text is searched in pieces on several threads; a forward search
// stops looking at pieces that lie after a hit already found, a backward
// one at pieces before it.
#include "document/search.h"

#include <atomic>
#include <climits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "document/layout.h"
#include "document/parallel.h"
#include "document/text.h"
#include "document/tuning.h"

namespace {

// Below this a search is over before threads would have started.
constexpr int64_t kParallelBytes = int64_t{16} << 20;
constexpr int64_t kMinPieceBytes = int64_t{4} << 20;
constexpr unsigned kMaxThreads = 16;
constexpr int32_t kPiecesPerThread = 4;
constexpr int32_t kMaxKey = 256;

inline unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// The string as the comparisons want it: each byte to compare, lower case
// where the byte is a single-byte letter that folds.
struct Pattern {
    unsigned char bytes[kMaxKey];
    bool folds[kMaxKey];
    int64_t length = 0;
    unsigned char leadMin = 0, leadSpan = 0;
};

bool MakePattern(const SearchKey& key, Pattern* p) {
    if (!key.bytes || key.length < 1 || key.length > kMaxKey) return false;
    unsigned char last = 0;
    LeadByteRange(&p->leadMin, &last);
    p->leadSpan = static_cast<unsigned char>(last - p->leadMin);
    p->length = key.length;
    for (int32_t j = 0; j < key.length; ++j) {
        const auto b = static_cast<unsigned char>(key.bytes[j]);
        const bool lead = static_cast<unsigned char>(b - p->leadMin) <= p->leadSpan;
        // A pair's bytes are taken as they are, the second one too.
        p->bytes[j] = b;
        p->folds[j] = false;
        if (lead && j + 1 < key.length) {
            p->bytes[j + 1] = static_cast<unsigned char>(key.bytes[j + 1]);
            p->folds[j + 1] = false;
            ++j;
            continue;
        }
        if (!key.matchCase && ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'))) {
            p->bytes[j] = Lower(b);
            p->folds[j] = true;
        }
    }
    return true;
}

// Where the runs of lead bytes stand that a search has walked back over.
struct Aligner {
    const unsigned char* text;
    unsigned char leadMin, leadSpan;
    // Every byte strictly between runStart and runEnd leads; the byte at
    // runStart does not (or runStart is -1, before the text). -2: none known.
    int64_t runStart = -2;
    int64_t runEnd = -2;

    bool Lead(int64_t i) const { return static_cast<unsigned char>(text[i] - leadMin) <= leadSpan; }

    bool StartsCharacter(int64_t q) {
        if (runStart >= -1 && q > runStart && q <= runEnd) return ((q - runStart - 1) & 1) == 0;
        int64_t p = q - 1;
        while (p >= 0 && Lead(p)) {
            if (runStart >= -1 && p > runStart && p < runEnd) {
                p = runStart;  // the known run goes on down to its start
                break;
            }
            --p;
        }
        runStart = p;
        runEnd = q;
        return ((q - p - 1) & 1) == 0;
    }
};

inline bool Matches(const Pattern& pat, const unsigned char* at) {
    for (int64_t j = 0; j < pat.length; ++j) {
        const unsigned char c = pat.folds[j] ? Lower(at[j]) : at[j];
        if (c != pat.bytes[j]) return false;
    }
    return true;
}

// Bit k: the first and last bytes of the string stand at i + k.
#if defined(__SSE2__)
inline unsigned Candidates(const Pattern& pat, const unsigned char* t, int64_t i) {
    const __m128i fold = _mm_set1_epi8(0x20);
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + pat.length - 1));
    // A letter or'ed with 0x20 is its lower case; what else lands on the
    // letter is a letter too, and the whole check sorts it out.
    if (pat.folds[0]) a = _mm_or_si128(a, fold);
    if (pat.folds[pat.length - 1]) b = _mm_or_si128(b, fold);
    const __m128i first = _mm_set1_epi8(static_cast<char>(pat.bytes[0]));
    const __m128i last = _mm_set1_epi8(static_cast<char>(pat.bytes[pat.length - 1]));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
}
constexpr int64_t kStep = 16;
#else
inline unsigned Candidates(const Pattern& pat, const unsigned char* t, int64_t i) {
    unsigned m = 0;
    for (int64_t k = 0; k < 16; ++k) {
        unsigned char a = t[i + k], b = t[i + k + pat.length - 1];
        if (pat.folds[0]) a = Lower(a);
        if (pat.folds[pat.length - 1]) b = Lower(b);
        if (a == pat.bytes[0] && b == pat.bytes[pat.length - 1]) m |= 1u << k;
    }
    return m;
}
constexpr int64_t kStep = 16;
#endif

bool HitAt(const Pattern& pat, Aligner& align, const unsigned char* t, int64_t p) {
    return Matches(pat, t + p) && align.StartsCharacter(p);
}

// Hits that start in [from, to), in order: each is handed to take, which
// answers whether to go on. Every vector load stays within the text and
// its NUL: the last byte read is at most `size`.
template <typename Take>
void ScanForward(const Pattern& pat, const unsigned char* t, int64_t size, int64_t from, int64_t to, Take take) {
    Aligner align{t, pat.leadMin, pat.leadSpan};
    int64_t i = from;
    const int64_t vectorEnd = size - pat.length - 14;  // i + length + 14 <= size
    while (i + kStep <= to && i < vectorEnd) {
        unsigned m = Candidates(pat, t, i);
        while (m) {
            const int64_t p = i + __builtin_ctz(m);
            m &= m - 1;
            if (HitAt(pat, align, t, p) && !take(p)) return;
        }
        i += kStep;
    }
    for (; i < to; ++i)
        if (HitAt(pat, align, t, i) && !take(i)) return;
}

// The last hit that starts in [from, to), or -1.
int64_t ScanBackward(const Pattern& pat, const unsigned char* t, int64_t size, int64_t from, int64_t to) {
    Aligner align{t, pat.leadMin, pat.leadSpan};
    int64_t i = to;
    const int64_t vectorEnd = size - pat.length - 14;
    // Byte by byte down to where a whole vector fits, then vectors.
    while (i > from && (i - kStep < from || i - kStep >= vectorEnd)) {
        --i;
        if (HitAt(pat, align, t, i)) return i;
    }
    while (i - kStep >= from) {
        i -= kStep;
        unsigned m = Candidates(pat, t, i);
        while (m) {
            const int k = 31 - __builtin_clz(m);
            m &= ~(1u << k);
            if (HitAt(pat, align, t, i + k)) return i + k;
        }
    }
    while (i > from) {
        --i;
        if (HitAt(pat, align, t, i)) return i;
    }
    return -1;
}

struct Pieces {
    int64_t from = 0, to = 0, bytes = 0;
    int32_t count = 1;
    unsigned threads = 1;
    int64_t Start(int32_t k) const { return from + k * bytes; }
    int64_t End(int32_t k) const { return k + 1 == count ? to : from + (k + 1) * bytes; }
};

Pieces CutIntoPieces(int64_t from, int64_t to) {
    Pieces p;
    p.from = from;
    p.to = to;
    p.bytes = to - from;
    const int64_t span = to - from;
    if (span <= 0 || (g_walkTuning.searchPieceBytes == 0 && span < kParallelBytes)) return p;
    const UINT cores = GetUsableProcessorCount();
    p.threads = cores < 1 ? 1 : (cores > kMaxThreads ? kMaxThreads : cores);
    int64_t bytes = g_walkTuning.searchPieceBytes;
    if (bytes == 0) {
        bytes = span / (int64_t{p.threads} * kPiecesPerThread);
        if (bytes < kMinPieceBytes) bytes = kMinPieceBytes;
    }
    p.bytes = bytes;
    p.count = static_cast<int32_t>((span + bytes - 1) / bytes);
    if (static_cast<unsigned>(p.count) < p.threads) p.threads = static_cast<unsigned>(p.count);
    if (p.threads < 2 && g_walkTuning.searchPieceBytes != 0) p.threads = 2;
    return p;
}

// Runs work(k) for every piece k, on this thread and a few more; a thread
// that cannot be started leaves its share to the others.
template <typename Work>
void OnThreads(const Pieces& pieces, Work work) {
    ForEachOnThreads(pieces.count, pieces.threads, work);
}

// Offsets of candidate starts: a hit lies wholly within the text.
int64_t LastStart(const Pattern& pat) { return int64_t{TextDocument.Size} - pat.length; }

const unsigned char* TextBytes() { return reinterpret_cast<const unsigned char*>(TextDocument.Text); }

}  // namespace

int32_t FindForward(const SearchKey& key, int32_t from) {
    Pattern pat;
    if (!TextDocument.Text || !MakePattern(key, &pat)) return -1;
    const int64_t start = from < 0 ? 0 : from;
    const int64_t end = LastStart(pat) + 1;
    if (start >= end) return -1;
    const unsigned char* t = TextBytes();
    const int64_t size = TextDocument.Size;
    const Pieces pieces = CutIntoPieces(start, end);
    std::atomic<int64_t> best{INT64_MAX};
    OnThreads(pieces, [&](int32_t k) {
        const int64_t a = pieces.Start(k);
        if (a >= best.load(std::memory_order_relaxed)) return;
        ScanForward(pat, t, size, a, pieces.End(k), [&](int64_t p) {
            int64_t seen = best.load(std::memory_order_relaxed);
            while (p < seen && !best.compare_exchange_weak(seen, p, std::memory_order_relaxed)) {
            }
            return false;
        });
    });
    const int64_t hit = best.load();
    return hit == INT64_MAX ? -1 : static_cast<int32_t>(hit);
}

int32_t FindBackward(const SearchKey& key, int32_t before) {
    Pattern pat;
    if (!TextDocument.Text || !MakePattern(key, &pat)) return -1;
    int64_t end = int64_t{before} - pat.length + 1;  // candidate starts below this
    if (end > LastStart(pat) + 1) end = LastStart(pat) + 1;
    if (end <= 0) return -1;
    const unsigned char* t = TextBytes();
    const int64_t size = TextDocument.Size;
    const Pieces pieces = CutIntoPieces(0, end);
    std::atomic<int64_t> best{-1};
    OnThreads(pieces, [&](int32_t n) {
        const int32_t k = pieces.count - 1 - n;  // from the end down
        if (pieces.End(k) <= best.load(std::memory_order_relaxed)) return;
        const int64_t p = ScanBackward(pat, t, size, pieces.Start(k), pieces.End(k));
        int64_t seen = best.load(std::memory_order_relaxed);
        while (p > seen && !best.compare_exchange_weak(seen, p, std::memory_order_relaxed)) {
        }
    });
    return static_cast<int32_t>(best.load());
}

int32_t CountHits(const SearchKey& key, int32_t from, int32_t to) {
    Pattern pat;
    if (!TextDocument.Text || !MakePattern(key, &pat)) return 0;
    const int64_t start = from < 0 ? 0 : from;
    int64_t end = to;
    if (end > LastStart(pat) + 1) end = LastStart(pat) + 1;
    if (start >= end) return 0;
    const unsigned char* t = TextBytes();
    const int64_t size = TextDocument.Size;
    const Pieces pieces = CutIntoPieces(start, end);
    std::atomic<int64_t> total{0};
    OnThreads(pieces, [&](int32_t k) {
        int64_t n = 0;
        ScanForward(pat, t, size, pieces.Start(k), pieces.End(k), [&n](int64_t) {
            ++n;
            return true;
        });
        total.fetch_add(n, std::memory_order_relaxed);
    });
    const int64_t n = total.load();
    return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}
