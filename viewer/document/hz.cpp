// HZ decoding in place. Outside HZ mode only a tilde can start anything, so
// the walk jumps from tilde to tilde; inside it, every byte up to the closing
// escape or the line end gets its high bit, a vector at a time.
#include "document/hz.h"

#include <cstring>

#include "document/bytescan.h"
#include "document/convert.h"
#include "document/text.h"
#include "document/tuning.h"

namespace {

constexpr unsigned char kTilde = 0x7E;
constexpr unsigned char kOpen = 0x7B;
constexpr unsigned char kClose = 0x7D;

// The byte after i. Past the stretch there is no escape to finish: there
// lies the NUL after the text, or the next piece that another thread may
// be decoding.
unsigned char After(const unsigned char* t, size_t i, size_t n) { return i + 1 < n ? t[i + 1] : 0; }

// Inside HZ mode every byte but a tilde and a line end just takes its high
// bit: a vector at a time while none is in it, the head of the one that
// holds one byte by byte. Leaves i at that byte or within a vector of n.
template <class V>
[[gnu::always_inline]] inline void SetHighBitsOfRun(unsigned char* t, size_t& i, size_t n) {
    while (n - i >= V::kBytes) {
        const uint32_t stops = V::BitsOf(t + i, kTilde, '\r', '\n');
        if (stops != 0) {
            for (const size_t to = i + static_cast<size_t>(__builtin_ctz(stops)); i < to; ++i) t[i] |= 0x80;
            return;
        }
        V::CopyWithHigh(t + i, t + i);
        i += V::kBytes;
    }
}

template <class V>
[[gnu::always_inline]] inline int32_t DecodeHzWalk(char* text, int32_t size) {
    auto* t = reinterpret_cast<unsigned char*>(text);
    if (!t || size <= 0) return 0;
    const size_t n = static_cast<size_t>(size);
    bool hz = false;
    size_t i = 0;
    while (i < n) {
        if (!hz) {
            void* next = std::memchr(t + i, kTilde, n - i);
            if (!next) break;
            i = static_cast<size_t>(static_cast<unsigned char*>(next) - t);
        } else {
            SetHighBitsOfRun<V>(t, i, n);
            if (i >= n) break;
        }
        if (t[i] == kTilde && After(t, i, n) == kOpen) {
            hz = true;
            t[i++] = ' ';
            t[i] = ' ';
        }
        if (t[i] == kTilde && After(t, i, n) == kClose) {
            hz = false;
            t[i++] = ' ';
            t[i] = ' ';
        }
        if (t[i] == '\r' || t[i] == '\n') hz = false;
        if (hz) t[i] |= 0x80;
        ++i;
    }
    return size;
}

#if defined(__SSE2__)
[[gnu::target("avx2"), gnu::flatten]] int32_t DecodeHzWide(char* text, int32_t size) {
    return DecodeHzWalk<bytescan::Wide>(text, size);
}
#endif

}  // namespace

int32_t DecodeHzStretchAs(char* text, int32_t size, bool, bool wide) {
#if defined(__SSE2__)
    if (wide && WideVectorsInUse()) return DecodeHzWide(text, size);
#else
    (void)wide;
#endif
    return DecodeHzWalk<bytescan::Narrow>(text, size);
}

int32_t DecodeHzStretch(char* text, int32_t size, bool atStart) { return DecodeHzStretchAs(text, size, atStart, true); }

int16_t DecodeHz() {
    // Every line end ends HZ mode, so pieces cut after newlines decode alone.
    if (TextDocument.Text && TextDocument.Size > 0)
        ConvertInPieces(TextDocument.Text, TextDocument.Size, DecodeHzStretch);
    return 1;
}
