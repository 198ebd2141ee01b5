// Numbers of any width brought into the layer's 16-bit fields. Two ranges:
// coordinates and distances are signed, sizes and counts are not negative.
#pragma once

#include <cstdint>
#include <type_traits>

namespace plat {

// The signed 16-bit value nearest to v: coordinates, distances and sizes
// that Qt or the caller gives in a wider type. A fraction is cut toward 0;
// a NaN gives 0.
template <typename T>
constexpr int16_t Clamp16(T v) {
    static_assert(std::is_arithmetic_v<T>);
    if constexpr (std::is_floating_point_v<T>) {
        if (!(v == v)) return 0;
        if (v <= static_cast<T>(INT16_MIN)) return INT16_MIN;
        if (v >= static_cast<T>(INT16_MAX)) return INT16_MAX;
        return static_cast<int16_t>(v);
    } else if constexpr (std::is_signed_v<T>) {
        if (v < INT16_MIN) return INT16_MIN;
        if (v > INT16_MAX) return INT16_MAX;
        return static_cast<int16_t>(v);
    } else {
        return v > static_cast<T>(INT16_MAX) ? INT16_MAX : static_cast<int16_t>(v);
    }
}

// A size or count of 0 to 32767: a negative value, which a size cannot
// be, gives 0.
template <typename T>
constexpr int16_t ClampSize16(T v) {
    if constexpr (std::is_signed_v<T>) {
        if (v < 0) return 0;
    }
    return Clamp16(v);
}

}  // namespace plat
