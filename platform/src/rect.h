// Rectangle arithmetic of the layer, for USER's 16-bit RECTs and GDI's 32-bit
// boxes alike: half-open, and empty when right <= left or bottom <= top
// (signed comparisons).
#pragma once

#include <algorithm>

namespace plat {

template <typename R>
constexpr bool IsEmpty(const R& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// The part both share; an empty one when they do not overlap.
template <typename R>
constexpr R Intersection(const R& a, const R& b) {
    R r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return IsEmpty(r) ? R{} : r;
}

// The smallest rectangle that holds both; an empty side is left out.
template <typename R>
constexpr R Union(const R& a, const R& b) {
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return R{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
             std::max(a.bottom, b.bottom)};
}

}  // namespace plat
