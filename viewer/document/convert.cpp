// The piece-wise driver of the conversions.
//
// Each piece is copied into a buffer of the thread's own, converted there
// while its bytes are still in the processor's cache, and written to its
// place in the result as soon as the pieces before it know their lengths:
// the text is read once and its result written once, with no later pass to
// close the gaps the shorter pieces would leave.
#include "document/convert.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "document/parallel.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// Below this a conversion runs on one thread, and above it takes a thread
// for every so many bytes: starting a thread costs about what it saves on
// a text of a few megabytes (measured with bench/document/utf8_bench's
// BM_ConvertInPieces, one walk beside pieces).
constexpr size_t kParallelConvertBytes = size_t{4} << 20;
constexpr size_t kBytesPerThread = size_t{2} << 20;
// A piece and its buffer stay well within a processor's own cache, beside
// the tables a conversion reads.
constexpr size_t kConvertPieceBytes = size_t{256} << 10;
constexpr int32_t kMostGivenPieces = 64;

// The buffer a thread converts its pieces in; grown for a long piece, kept
// for the next one, given back when the thread's conversion ends.
struct Scratch {
    std::unique_ptr<char[]> bytes;
    size_t capacity = 0;
    char* For(size_t n) {
        if (n > capacity) {
            bytes.reset(new (std::nothrow) char[n]);
            capacity = bytes ? n : 0;
        }
        return bytes.get();
    }
};
thread_local Scratch t_scratch;
// The longest piece converted in such a buffer.
constexpr size_t kMostScratchBytes = size_t{16} << 20;

size_t Converted(int32_t n) { return n > 0 ? static_cast<size_t>(n) : 0; }

void Pause(unsigned& spins) {
    if (++spins < 64) {
#if defined(__SSE2__)
        _mm_pause();
#endif
        return;
    }
    // The thread with the piece before may have lost its processor on a
    // busy machine: let it have ours.
    std::this_thread::yield();
}

// The cut after multiple i of pieceBytes (below `wanted`), or n when there
// is none before the next one.
size_t CutAt(const char* text, size_t n, StretchCut cut, size_t i, size_t wanted, size_t pieceBytes) {
    const size_t c = i * pieceBytes;
    if (c >= n) return n;
    const size_t next = (i + 1) * pieceBytes;
    const size_t limit = i + 1 < wanted && next < n ? next : n;
    const size_t end = cut(text, c, limit);
    return end < limit ? end : n;
}

int32_t OneWalk(const char* from, char* to, int32_t size, StretchConversion convert, bool opensText) {
    if (to != from) std::memmove(to, from, static_cast<size_t>(size));
    return convert(to, size, opensText);
}

// The stretch of fresh pages one thread faults in before the conversion
// writes them: a huge page's worth, so that where the block has huge pages
// no two threads fault in the same one (the pieces written side by side lie
// that close), which would make each of them clear it.
constexpr size_t kTouchBytes = size_t{2} << 20;
constexpr size_t kPageBytes = 4096;

// How much of the result's block the result will likely take: the text's
// first stretch converted on its own, in proportion, and a little more.
// Only that much is faulted in first: a text that shrinks (UTF-8 Chinese
// to two thirds) would otherwise clear pages it never writes. Pages past
// it fault in as the pieces write them.
size_t LikelyResultBytes(const char* from, size_t n, StretchConversion convert) {
    const size_t sample = n < kConvertPieceBytes ? n : kConvertPieceBytes;
    char* buffer = t_scratch.For(sample);
    if (!buffer || sample == 0) return n;
    std::memcpy(buffer, from, sample);
    const size_t written = Converted(convert(buffer, static_cast<int32_t>(sample), true));
    const size_t likely = n / sample * written + n % sample + n / 32 + kTouchBytes;
    return likely < n ? likely : n;
}

// Converts in `wanted` pieces cut after multiples of pieceBytes, on a
// thread for every threadBytes bytes (0: for every piece) as far as there
// are processors.
int32_t ConvertCut(const char* from, char* to, int32_t size, StretchConversion convert, StretchCut cut, size_t wanted,
                   size_t pieceBytes, size_t threadBytes, bool opensText) {
    if (!from || !to || size <= 0) return 0;
    const auto n = static_cast<size_t>(size);
    if (pieceBytes < 1) pieceBytes = 1;
    if (wanted <= 1) return OneWalk(from, to, size, convert, opensText);
    // Step 0 finds where each piece starts: the cut after every multiple of
    // pieceBytes, a stretch without a place to cut joining the piece before
    // it. All are found before any piece is written, as a conversion in
    // place would otherwise write over the bytes a later cut reads. Into
    // fresh memory, the same step faults in its pages.
    const auto cutCount = static_cast<int32_t>(wanted - 1);
    const size_t touched = to != from ? LikelyResultBytes(from, n, convert) : 0;
    const auto touchCount = static_cast<int32_t>((touched + kTouchBytes - 1) / kTouchBytes);
    std::vector<size_t> cuts(wanted);
    std::vector<size_t> starts;
    // Step 1 converts the pieces. The end of each one's bytes in the result
    // once it is known, else -1: a piece learns where it goes from the one
    // before, and all those before it have then read their bytes, so
    // writing over them in place is sound.
    std::unique_ptr<std::atomic<int64_t>[]> ends;
    int32_t count = 0;
    auto stepSize = [&](int32_t step) {
        if (step == 0) return cutCount + touchCount;
        if (step > 1) return -1;
        starts.push_back(0);
        for (size_t i = 1; i < wanted; ++i)
            if (cuts[i] < n) starts.push_back(cuts[i]);
        starts.push_back(n);
        count = static_cast<int32_t>(starts.size() - 1);
        ends.reset(new std::atomic<int64_t>[static_cast<size_t>(count)]);
        for (int32_t i = 0; i < count; ++i) ends[i].store(-1, std::memory_order_relaxed);
        return count;
    };
    auto work = [&](int32_t step, int32_t i) {
        if (step == 0) {
            if (i < cutCount) {
                const size_t k = static_cast<size_t>(i) + 1;
                cuts[k] = CutAt(from, n, cut, k, wanted, pieceBytes);
                return;
            }
            const size_t at = static_cast<size_t>(i - cutCount) * kTouchBytes;
            const size_t stop = at + kTouchBytes < touched ? at + kTouchBytes : touched;
            for (size_t p = at; p < stop; p += kPageBytes) to[p] = 0;
            return;
        }
        const size_t start = starts[static_cast<size_t>(i)];
        const size_t length = starts[static_cast<size_t>(i) + 1] - start;
        auto placeBefore = [&] {
            if (i == 0) return int64_t{0};
            // Pieces are handed out in order, so the one before is always
            // being converted already.
            int64_t at;
            unsigned spins = 0;
            while ((at = ends[i - 1].load(std::memory_order_acquire)) < 0) Pause(spins);
            return at;
        };
        char* buffer = length <= kMostScratchBytes ? t_scratch.For(length) : nullptr;
        if (buffer) {
            std::memcpy(buffer, from + start, length);
            const size_t written = Converted(convert(buffer, static_cast<int32_t>(length), opensText && i == 0));
            const int64_t at = placeBefore();
            ends[i].store(at + static_cast<int64_t>(written), std::memory_order_release);
            std::memcpy(to + at, buffer, written);
            return;
        }
        // A piece too long for a buffer (a line of many megabytes) is
        // converted where its bytes would lie in the result were nothing
        // shorter, and then moved: only then may the pieces after it, which
        // write where it lay, know their places.
        char* place = to + start;
        if (to != from) std::memcpy(place, from + start, length);
        const size_t written = Converted(convert(place, static_cast<int32_t>(length), opensText && i == 0));
        const int64_t at = placeBefore();
        std::memmove(to + at, place, written);
        ends[i].store(at + static_cast<int64_t>(written), std::memory_order_release);
    };
    unsigned threads = WalkThreadsFor(static_cast<int32_t>(wanted));
    const size_t byBytes = threadBytes > 0 ? n / threadBytes : threads;
    if (threads > byBytes) threads = byBytes > 1 ? static_cast<unsigned>(byBytes) : 1;
    RunStepsOnThreads(threads, stepSize, work);
    // Only this thread's buffer outlives the walk: give it back.
    t_scratch = Scratch{};
    return static_cast<int32_t>(ends[count - 1].load(std::memory_order_acquire));
}

}  // namespace

size_t CutAfterNewline(const char* text, size_t at, size_t limit) {
    if (at >= limit) return limit;
    const void* nl = std::memchr(text + at, '\n', limit - at);
    return nl ? static_cast<size_t>(static_cast<const char*>(nl) - text) + 1 : limit;
}

int32_t ConvertInGivenPiecesFrom(const char* from, char* to, int32_t size, StretchConversion convert, StretchCut cut,
                                 int32_t wanted, size_t pieceBytes) {
    if (wanted > kMostGivenPieces) wanted = kMostGivenPieces;
    return ConvertCut(from, to, size, convert, cut, wanted > 1 ? static_cast<size_t>(wanted) : 1, pieceBytes, 0, true);
}

int32_t ConvertInGivenPieces(char* text, int32_t size, StretchConversion convert, StretchCut cut, int32_t wanted,
                             size_t pieceBytes) {
    return ConvertInGivenPiecesFrom(text, text, size, convert, cut, wanted, pieceBytes);
}

int32_t ConvertInPiecesFrom(const char* from, char* to, int32_t size, StretchConversion convert, StretchCut cut,
                            bool opensText) {
    const size_t n = size > 0 ? static_cast<size_t>(size) : 0;
    // A big text is converted in pieces even on one processor: each is
    // converted while it is in the cache, which beats one walk over a text
    // far bigger than it.
    if (n < kParallelConvertBytes) return ConvertCut(from, to, size, convert, cut, 1, n, 0, opensText);
    return ConvertCut(from, to, size, convert, cut, n / kConvertPieceBytes, kConvertPieceBytes, kBytesPerThread,
                      opensText);
}

int32_t ConvertInPieces(char* text, int32_t size, StretchConversion convert, StretchCut cut) {
    return ConvertInPiecesFrom(text, text, size, convert, cut);
}
