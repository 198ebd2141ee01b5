// Rectangle helpers of USER: the API's and the layer's own.
#include "clamp.h"
#include "rect.h"
#include "user/rect16.h"
#include "win/user.h"

namespace plat {

RECT MakeRect(int32_t l, int32_t t, int32_t r, int32_t b) {
    return RECT{Clamp16(l), Clamp16(t), Clamp16(r), Clamp16(b)};
}
bool RectEmpty(const RECT& r) { return IsEmpty(r); }

}  // namespace plat

extern "C" {

// A null pointer counts as an empty rectangle.
BOOL IsRectEmpty(const RECT* rect) { return !rect || plat::IsEmpty(*rect); }

void SetRectEmpty(RECT* rect) {
    if (rect) *rect = RECT{0, 0, 0, 0};
}

void SetRect(RECT* rect, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (rect) *rect = RECT{left, top, right, bottom};
}

void CopyRect(RECT* dst, const RECT* src) {
    if (dst && src) *dst = *src;
}

BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
    // With a pointer missing, dst stays untouched; otherwise it is written even when FALSE reports
    // no overlap.
    if (!dst || !a || !b) return FALSE;
    *dst = plat::Intersection(*a, *b);
    return !plat::IsEmpty(*dst);
}

}  // extern "C"
