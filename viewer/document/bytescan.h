// Scans over runs of bytes for the converters, 16 bytes at a time with the
// instructions every x86-64 processor has, 32 with the wider ones of those
// that have them (as the layout chooses: WideVectorsInUse in tuning.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace bytescan {

// Without vector instructions, one word of eight bytes at a time.
struct Plain {
    static constexpr size_t kBytes = 8;
    static uint32_t HighBits(const uint8_t* p) {
        uint32_t m = 0;
        for (size_t k = 0; k < kBytes; ++k) m |= static_cast<uint32_t>(p[k] >> 7) << k;
        return m;
    }
    static uint32_t BitsOf(const uint8_t* p, uint8_t a, uint8_t b, uint8_t c) {
        uint32_t m = 0;
        for (size_t k = 0; k < kBytes; ++k) m |= static_cast<uint32_t>(p[k] == a || p[k] == b || p[k] == c) << k;
        return m;
    }
    static void Copy(uint8_t* w, const uint8_t* r) { std::memmove(w, r, kBytes); }
    static void CopyWithHigh(uint8_t* w, const uint8_t* r) {
        for (size_t k = 0; k < kBytes; ++k) w[k] = static_cast<uint8_t>(r[k] | 0x80);
    }
};

#if defined(__SSE2__)
struct Narrow {
    static constexpr size_t kBytes = 16;
    [[gnu::always_inline]] static inline __m128i Load(const uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    [[gnu::always_inline]] static inline uint32_t HighBits(const uint8_t* p) {
        return static_cast<uint32_t>(_mm_movemask_epi8(Load(p)));
    }
    [[gnu::always_inline]] static inline uint32_t BitsOf(const uint8_t* p, uint8_t a, uint8_t b, uint8_t c) {
        const __m128i x = Load(p);
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(a))),
                                                      _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(b)))),
                                         _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(c))));
        return static_cast<uint32_t>(_mm_movemask_epi8(hit));
    }
    [[gnu::always_inline]] static inline void Copy(uint8_t* w, const uint8_t* r) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w), Load(r));
    }
    [[gnu::always_inline]] static inline void CopyWithHigh(uint8_t* w, const uint8_t* r) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_or_si128(Load(r), _mm_set1_epi8(static_cast<char>(0x80))));
    }
};

struct Wide {
    static constexpr size_t kBytes = 32;
    [[gnu::target("avx2")]] static inline __m256i Load(const uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    [[gnu::target("avx2")]] static inline uint32_t HighBits(const uint8_t* p) {
        return static_cast<uint32_t>(_mm256_movemask_epi8(Load(p)));
    }
    [[gnu::target("avx2")]] static inline uint32_t BitsOf(const uint8_t* p, uint8_t a, uint8_t b, uint8_t c) {
        const __m256i x = Load(p);
        const __m256i hit =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8(static_cast<char>(a))),
                                            _mm256_cmpeq_epi8(x, _mm256_set1_epi8(static_cast<char>(b)))),
                            _mm256_cmpeq_epi8(x, _mm256_set1_epi8(static_cast<char>(c))));
        return static_cast<uint32_t>(_mm256_movemask_epi8(hit));
    }
    [[gnu::target("avx2")]] static inline void Copy(uint8_t* w, const uint8_t* r) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(w), Load(r));
    }
    [[gnu::target("avx2")]] static inline void CopyWithHigh(uint8_t* w, const uint8_t* r) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(w),
                            _mm256_or_si256(Load(r), _mm256_set1_epi8(static_cast<char>(0x80))));
    }
};
#else
using Narrow = Plain;
using Wide = Plain;
#endif

// Copies the run of ASCII at r to w (never ahead of r) and moves both past
// it, a vector at a time; stops within a vector of end or at the first
// vector holding a byte of 0x80 or more, whose ASCII head it copies too.
// Each vector is read whole before it is written, so the overlapping copy
// is sound; a vector is written whole only when all of it is ASCII, as
// its other bytes may lie where w has not yet caught up with r.
template <class V>
[[gnu::always_inline]] inline void CopyAscii(const uint8_t*& r, uint8_t*& w, const uint8_t* end) {
    while (static_cast<size_t>(end - r) >= V::kBytes) {
        const uint32_t high = V::HighBits(r);
        if (high != 0) {
            const auto head = static_cast<size_t>(__builtin_ctz(high));
            std::memmove(w, r, head);
            r += head;
            w += head;
            return;
        }
        V::Copy(w, r);
        r += V::kBytes;
        w += V::kBytes;
    }
}

}  // namespace bytescan
