// Rectangle helpers of USER.
#include "rect.h"
#include "win/user.h"

extern "C" {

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
    if (!dst || !a || !b) return FALSE;
    *dst = plat::Intersection(*a, *b);
    return !plat::IsEmpty(*dst);
}

}  // extern "C"
