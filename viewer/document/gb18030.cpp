// GB18030 to GBK in place.
#include "document/gb18030.h"

#include <cstddef>

#include "document/gbkwrite.h"

namespace {

// Four-byte sequences of the Basic Multilingual Plane and, from 0x90308130
// on, of the planes above it.
constexpr int32_t kFourByteBmp = 39420;
constexpr uint8_t kFirstSupplementaryLead = 0x90;

}  // namespace

uint32_t Gb18030FourByteChar(const uint8_t* p) {
    const int32_t low = (p[2] - 0x81) * 10 + (p[3] - 0x30);
    if (p[0] < kFirstSupplementaryLead) {
        const int32_t n = ((p[0] - 0x81) * 10 + (p[1] - 0x30)) * 1260 + low;
        return n < kFourByteBmp ? kUnicodeOfGb18030Four[n] : 0;
    }
    const uint32_t cp = 0x10000u + static_cast<uint32_t>(((p[0] - kFirstSupplementaryLead) * 10 + (p[1] - 0x30)) * 1260 + low);
    return cp <= 0x10FFFF ? cp : 0;
}

int32_t Gb18030ToGbk(char* text, int32_t size) {
    return ConvertInPlace(text, size, 0, [](const uint8_t*& r, uint8_t*& w, const uint8_t* end) {
        const uint8_t b = *r;
        const std::ptrdiff_t room = end - r;
        if (IsGbkLead(b) && room >= 2 && IsGbkTrail(r[1])) {
            w[0] = b;
            w[1] = r[1];
            w += 2;
            r += 2;
        } else if (IsGbkLead(b) && room >= 4 && IsGb18030Digit(r[1]) && IsGbkLead(r[2]) && IsGb18030Digit(r[3])) {
            const uint32_t cp = Gb18030FourByteChar(r);
            r += 4;
            if (cp) {
                w = WriteGbk(w, cp);
            } else {
                w[0] = w[1] = w[2] = w[3] = '?';
                w += 4;
            }
        } else {
            *w++ = '?';
            ++r;
        }
    });
}
