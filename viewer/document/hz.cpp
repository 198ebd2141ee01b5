// HZ decoding in place. Outside HZ mode only a tilde can start anything, so
// the walk jumps from tilde to tilde; inside it, every byte up to the closing
// escape or the line end gets its high bit.
#include "document/hz.h"

#include <cstring>

#include "document/text.h"

namespace {

constexpr unsigned char kTilde = 0x7E;
constexpr unsigned char kOpen = 0x7B;
constexpr unsigned char kClose = 0x7D;

}  // namespace

int16_t DecodeHz() {
    auto* t = reinterpret_cast<unsigned char*>(TextDocument.Text);
    if (!t || TextDocument.Size <= 0) return 1;
    const size_t size = static_cast<size_t>(TextDocument.Size);
    // t[size] is the NUL, so looking one byte ahead never leaves the block.
    bool hz = false;
    size_t i = 0;
    while (i < size) {
        if (!hz) {
            void* next = std::memchr(t + i, kTilde, size - i);
            if (!next) break;
            i = static_cast<size_t>(static_cast<unsigned char*>(next) - t);
        }
        if (t[i] == kTilde && t[i + 1] == kOpen) {
            hz = true;
            t[i++] = ' ';
            t[i] = ' ';
        }
        if (t[i] == kTilde && t[i + 1] == kClose) {
            hz = false;
            t[i++] = ' ';
            t[i] = ' ';
        }
        if (t[i] == '\r' || t[i] == '\n') hz = false;
        if (hz) t[i] |= 0x80;
        ++i;
    }
    return 1;
}
