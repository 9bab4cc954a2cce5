#pragma once
// Finding the first of a few special bytes in a run of text, sixteen bytes at a time where the
// processor allows it. Used by the CSV splitter and the vCard value escaping, the hot loops of a
// conversion.
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The first position in [p, end) holding any of the `count` bytes in `set` (count 1 to 5), or end.
inline const char* FindFirstOfBytes(const char* p, const char* end, const char* set, int count) {
#if defined(__SSE2__)
    __m128i wanted[5];
    for (int k = 0; k < 5; ++k) wanted[k] = _mm_set1_epi8(set[k < count ? k : 0]);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hit = _mm_cmpeq_epi8(v, wanted[0]);
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, wanted[1]));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, wanted[2]));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, wanted[3]));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, wanted[4]));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0) return p + __builtin_ctz(mask);
        p += 16;
    }
#endif
    for (; p < end; ++p)
        for (int k = 0; k < count; ++k)
            if (*p == set[k]) return p;
    return end;
}
