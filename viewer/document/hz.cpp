// HZ decoding in place. Outside HZ mode only a tilde can start anything, so
// the walk jumps from tilde to tilde; inside it, every byte up to the closing
// escape or the line end gets its high bit.
#include "document/hz.h"

#include <cstring>

#include "document/convert.h"
#include "document/text.h"

namespace {

constexpr unsigned char kTilde = 0x7E;
constexpr unsigned char kOpen = 0x7B;
constexpr unsigned char kClose = 0x7D;

// The byte after i. Past the stretch there is no escape to finish: there
// lies the NUL after the text, or the next piece that another thread may
// be decoding.
unsigned char After(const unsigned char* t, size_t i, size_t n) { return i + 1 < n ? t[i + 1] : 0; }

}  // namespace

int32_t DecodeHzStretch(char* text, int32_t size, bool) {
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

int16_t DecodeHz() {
    // Every line end ends HZ mode, so pieces cut after newlines decode alone.
    if (TextDocument.Text && TextDocument.Size > 0)
        ConvertInPieces(TextDocument.Text, TextDocument.Size, DecodeHzStretch);
    return 1;
}
