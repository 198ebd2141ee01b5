// The piece-wise driver of the conversions in place.
#include "document/convert.h"

#include <cstring>

#include "document/parallel.h"

namespace {

// Below this a conversion runs on one thread: starting threads costs about
// what they save (measured with bench/document: see the README).
constexpr size_t kParallelConvertBytes = size_t{1} << 20;
constexpr size_t kConvertPieceBytes = size_t{256} << 10;
constexpr int32_t kMostPieces = 64;
constexpr int32_t kPiecesPerThread = 4;

struct Stretch {
    size_t from = 0;
    size_t end = 0;
    size_t written = 0;
    size_t to = 0;  // where its bytes belong once the gaps are closed
};

// Where each piece's bytes belong once the gaps are closed, and the rounds
// that move them there. A piece's bytes belong no later than where they
// are, so moving pieces in order is sound; a round also takes the pieces
// after the first to move whose places lie wholly before the first one's
// bytes: no piece of the round then writes over bytes another has still to
// read, and the round moves them side by side. Returns the rounds; round r
// moves pieces first[r] up to ends[r].
int32_t PlanRounds(Stretch* pieces, int32_t count, int32_t* first, int32_t* ends) {
    size_t to = 0;
    for (int32_t i = 0; i < count; ++i) {
        pieces[i].to = to;
        to += pieces[i].written;
    }
    int32_t n = 0;
    int32_t i = 0;
    while (i < count) {
        if (pieces[i].to == pieces[i].from || pieces[i].written == 0) {
            ++i;
            continue;
        }
        int32_t j = i + 1;
        while (j < count && pieces[j].to + pieces[j].written <= pieces[i].from) ++j;
        first[n] = i;
        ends[n++] = j;
        i = j;
    }
    return n;
}

}  // namespace

size_t CutAfterNewline(const char* text, size_t at, size_t limit) {
    if (at >= limit) return limit;
    const void* nl = std::memchr(text + at, '\n', limit - at);
    return nl ? static_cast<size_t>(static_cast<const char*>(nl) - text) + 1 : limit;
}

int32_t ConvertInGivenPieces(char* text, int32_t size, StretchConversion convert, StretchCut cut, int32_t wanted,
                             size_t pieceBytes) {
    if (!text || size <= 0) return 0;
    const auto n = static_cast<size_t>(size);
    if (wanted > kMostPieces) wanted = kMostPieces;
    if (pieceBytes < 1) pieceBytes = 1;
    Stretch pieces[kMostPieces];
    int32_t count = 0;
    size_t from = 0;
    for (int32_t i = 1; i <= wanted && from < n; ++i) {
        size_t end = n;
        if (i < wanted) {
            // A stretch without a place to cut joins the piece before it.
            const size_t c = static_cast<size_t>(i) * pieceBytes;
            if (c <= from || c >= n) continue;
            const size_t next = static_cast<size_t>(i + 1) * pieceBytes;
            const size_t limit = i + 1 < wanted && next < n ? next : n;
            end = cut(text, c, limit);
            if (end >= limit) continue;
        }
        pieces[count].from = from;
        pieces[count].end = end;
        ++count;
        from = end;
    }
    if (count <= 1) return convert(text, size, true);
    // One team converts every piece, then moves them round by round.
    int32_t first[kMostPieces] = {}, ends[kMostPieces] = {};
    int32_t roundCount = 0;
    auto stepSize = [&](int32_t step) {
        if (step == 0) return count;
        if (step == 1) roundCount = PlanRounds(pieces, count, first, ends);
        return step <= roundCount ? ends[step - 1] - first[step - 1] : -1;
    };
    auto work = [&](int32_t step, int32_t i) {
        if (step == 0) {
            Stretch& p = pieces[i];
            const int32_t w = convert(text + p.from, static_cast<int32_t>(p.end - p.from), i == 0);
            p.written = w > 0 ? static_cast<size_t>(w) : 0;
            return;
        }
        const Stretch& p = pieces[first[step - 1] + i];
        std::memmove(text + p.to, text + p.from, p.written);
    };
    RunStepsOnThreads(WalkThreadsFor(count), stepSize, work);
    return static_cast<int32_t>(pieces[count - 1].to + pieces[count - 1].written);
}

int32_t ConvertInPieces(char* text, int32_t size, StretchConversion convert, StretchCut cut) {
    const size_t n = size > 0 ? static_cast<size_t>(size) : 0;
    const unsigned threads = WalkThreadsFor(kMostPieces);
    if (n < kParallelConvertBytes || threads < 2) return ConvertInGivenPieces(text, size, convert, cut, 1, n);
    size_t pieces = n / kConvertPieceBytes;
    const size_t byThreads = static_cast<size_t>(threads) * kPiecesPerThread;
    if (pieces > byThreads) pieces = byThreads;
    if (pieces > static_cast<size_t>(kMostPieces)) pieces = kMostPieces;
    if (pieces < 2) return ConvertInGivenPieces(text, size, convert, cut, 1, n);
    return ConvertInGivenPieces(text, size, convert, cut, static_cast<int32_t>(pieces), n / pieces);
}
