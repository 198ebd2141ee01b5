// UTF-8 to GBK in place.
#include "document/utf8.h"

#include <cstddef>
#include <cstring>

#include "document/gbktable.h"

namespace {

constexpr uint8_t kWhiteSquare[2] = {0xA1, 0xF5};

bool IsTrail(uint8_t b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed sequence at p (1 to 4), or 0 when there is
// none; end bounds what may be read. The second byte's range rules out
// overlong forms, surrogates and code points past U+10FFFF.
int SequenceLength(const uint8_t* p, const uint8_t* end) {
    const uint8_t b = p[0];
    const std::ptrdiff_t room = end - p;
    if (b < 0x80) return 1;
    if (b < 0xC2) return 0;
    if (b < 0xE0) return room >= 2 && IsTrail(p[1]) ? 2 : 0;
    if (b < 0xF0) {
        if (room < 3) return 0;
        const uint8_t lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
        return p[1] >= lo && p[1] <= hi && IsTrail(p[2]) ? 3 : 0;
    }
    if (b < 0xF5) {
        if (room < 4) return 0;
        const uint8_t lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
        return p[1] >= lo && p[1] <= hi && IsTrail(p[2]) && IsTrail(p[3]) ? 4 : 0;
    }
    return 0;
}

}  // namespace

int32_t Utf8ToGbk(char* text, int32_t size) { return Utf8StretchToGbk(text, size, true); }

int32_t Utf8StretchToGbk(char* text, int32_t size, bool atStart) {
    if (!text || size <= 0) return 0;
    auto* const start = reinterpret_cast<uint8_t*>(text);
    const uint8_t* const end = start + size;
    const uint8_t* r = start;
    uint8_t* w = start;
    if (atStart && size >= 3 && r[0] == 0xEF && r[1] == 0xBB && r[2] == 0xBF) r += 3;
    while (r < end) {
        // Runs of ASCII, the bulk of most texts, move eight bytes at a time.
        // Reading the word before writing it keeps the overlapping copy sound.
        while (end - r >= 8) {
            uint64_t word;
            std::memcpy(&word, r, 8);
            if (word & 0x8080808080808080ull) break;
            std::memcpy(w, &word, 8);
            r += 8;
            w += 8;
        }
        if (r >= end) break;
        const uint8_t b = *r;
        if (b < 0x80) {
            *w++ = b;
            ++r;
            continue;
        }
        const int n = SequenceLength(r, end);
        if (n == 0) {
            *w++ = '?';
            ++r;
            continue;
        }
        uint32_t cp;
        if (n == 2) cp = (b & 0x1Fu) << 6 | (r[1] & 0x3Fu);
        else if (n == 3) cp = (b & 0x0Fu) << 12 | (r[1] & 0x3Fu) << 6 | (r[2] & 0x3Fu);
        else cp = 0x10000;  // beyond the plane GBK draws from
        r += n;
        const uint16_t code = cp < 0x10000 ? kGbkPages[kGbkPageOf[cp >> 8]][cp & 0xFF] : 0;
        if (code) {
            w[0] = static_cast<uint8_t>(code >> 8);
            w[1] = static_cast<uint8_t>(code);
        } else {
            w[0] = kWhiteSquare[0];
            w[1] = kWhiteSquare[1];
        }
        w += 2;
    }
    return static_cast<int32_t>(w - start);
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
