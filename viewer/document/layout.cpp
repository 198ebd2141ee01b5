// Line layout over the text of the document.
//
// Columns and bytes advance together (a two-byte character is two columns),
// so a display line is simply the bytes from its start up to the first
// newline that is not the second half of a character, or up to the first
// character boundary at or past the width. The walk only has to respect
// character boundaries; runs of eight bytes that keep the boundary where it
// was are skipped whole, which keeps a pass over a large text cheap.
#include "document/layout.h"

#include <cstring>

#include "document/document.h"
#include "document/viewsettings.h"

namespace {

constexpr unsigned char kNewline = 10;
constexpr unsigned char kReturn = 13;
constexpr unsigned char kLeadMin = 0xA1;
constexpr int32_t kMaxWidth = kLineBufferBytes - 3;

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHigh = 0x8080808080808080ull;

// Eight bytes, all 0xA1 or more, starting on a boundary: four whole
// two-byte characters, so the next boundary is eight bytes on.
bool AllLeadBytes(uint64_t x) {
    uint64_t low7AtLeast21 = ((x & ~kHigh) + 0x5F5F5F5F5F5F5F5Full) & kHigh;
    return (x & low7AtLeast21 & kHigh) == kHigh;
}

bool HasByte(uint64_t x, unsigned char b) {
    uint64_t y = x ^ (kOnes * b);
    return ((y - kOnes) & ~y & kHigh) != 0;
}

// Eight bytes below 0x80 with no newline or carriage return: eight
// single-byte characters.
bool AllPlainBytes(uint64_t x) {
    return (x & kHigh) == 0 && !HasByte(x, kNewline) && !HasByte(x, kReturn);
}

// Walks characters from the boundary at i while i < limit; stops at a
// newline that starts a character. With fixReturns, each carriage return
// that starts a character becomes a space. Returns where the walk stopped:
// the newline, or the first boundary at or past limit (at most limit + 1).
template <bool fixReturns>
size_t WalkLine(unsigned char* t, size_t i, size_t limit) {
    while (i < limit) {
        if (i + 8 <= limit) {
            uint64_t x;
            std::memcpy(&x, t + i, 8);
            if (AllLeadBytes(x) || AllPlainBytes(x)) {
                i += 8;
                continue;
            }
        }
        unsigned char c = t[i];
        if (c >= kLeadMin) {
            i += 2;
            continue;
        }
        if (c == kNewline) break;
        if (fixReturns && c == kReturn) t[i] = ' ';
        ++i;
    }
    return i;
}

unsigned char* TextBytes() { return reinterpret_cast<unsigned char*>(TextDocument.Text); }

size_t TextSize() {
    return TextDocument.Text && TextDocument.Size > 0 ? static_cast<size_t>(TextDocument.Size) : 0;
}

// Start of the line after the one starting at s (never past size).
size_t NextLine(unsigned char* t, size_t s, size_t size, size_t width) {
    size_t limit = s + width < size ? s + width : size;
    size_t i = WalkLine<false>(t, s, limit);
    if (i < size && t[i] == kNewline) ++i;
    return i < size ? i : size;
}

}  // namespace

int32_t LayoutWidth() {
    int32_t b = ViewSettings.BytePerLine;
    return b < 1 ? 1 : (b > kMaxWidth ? kMaxWidth : b);
}

int32_t CountLines() {
    unsigned char* t = TextBytes();
    size_t size = TextSize();
    size_t width = static_cast<size_t>(LayoutWidth());
    int32_t lines = 0;
    size_t widest = 0;
    bool wrapped = false;
    size_t s = 0;
    while (s < size) {
        size_t limit = s + width < size ? s + width : size;
        size_t i = WalkLine<true>(t, s, limit);
        if (i < limit) {
            // Ended by a newline.
            if (!wrapped && i - s > widest) widest = i - s;
            ++lines;
            s = i + 1;
        } else if (i - s >= width) {
            ++lines;
            widest = width;
            wrapped = true;
            if (i < size && t[i] == kNewline) ++i;
            s = i;
        } else {
            // The text ran out inside a character or before the width: a
            // line without an end is not a line.
            break;
        }
    }
    TextDocument.Width = static_cast<int16_t>(widest * 8);
    return lines;
}

int32_t LineOffset(int32_t n) {
    unsigned char* t = TextBytes();
    size_t size = TextSize();
    size_t width = static_cast<size_t>(LayoutWidth());
    size_t offset = 0;
    for (int32_t k = 0; k < n && offset < size; ++k) offset = NextLine(t, offset, size, width);
    return static_cast<int32_t>(offset);
}

int16_t ExtractLine(LPSTR buffer, int32_t offset) {
    unsigned char* t = TextBytes();
    size_t size = TextSize();
    size_t width = static_cast<size_t>(LayoutWidth());
    size_t s = offset < 0 ? 0 : static_cast<size_t>(offset);
    if (s > size) s = size;
    size_t limit = s + width < size ? s + width : size;
    // At most limit + 1: a lead byte as the last text byte could take the
    // NUL as its second half, but nothing beyond it.
    size_t end = WalkLine<false>(t, s, limit);
    size_t k = end - s;
    if (k > 0) std::memcpy(buffer, t + s, k);
    buffer[k] = '\0';
    buffer[k + 1] = (end < size && t[end] == kNewline) ? '\n' : '\0';
    return static_cast<int16_t>(k);
}
