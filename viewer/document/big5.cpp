// Big5 to GBK in place.
#include "document/big5.h"

#include "document/gbkwrite.h"

int32_t Big5ToGbk(char* text, int32_t size) {
    return ConvertInPlace(text, size, 0, [](const uint8_t*& r, uint8_t*& w, const uint8_t* end) {
        if (!IsBig5Lead(*r) || end - r < 2 || !IsBig5Trail(r[1])) {
            *w++ = '?';
            ++r;
            return;
        }
        const uint16_t cp = kUnicodeOfBig5[Big5Place(r[0], r[1])];
        r += 2;
        if (cp) {
            w = WriteGbk(w, cp);
        } else {
            w[0] = w[1] = '?';
            w += 2;
        }
    });
}
