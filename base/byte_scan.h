#pragma once
// Finding the first of a few special bytes in a run of text, sixteen bytes at a time where the
// processor allows it. Used by the CSV splitter and the vCard value escaping, the hot loops of a
// conversion.
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The first position in [p, end) holding any of the Count bytes in `set`, or end.
template <int Count>
inline const char* FindFirstOfBytes(const char* p, const char* end, const char (&set)[Count]) {
#if defined(__SSE2__)
    __m128i wanted[Count];
    for (int k = 0; k < Count; ++k) wanted[k] = _mm_set1_epi8(set[k]);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hit = _mm_cmpeq_epi8(v, wanted[0]);
        for (int k = 1; k < Count; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, wanted[k]));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0) return p + __builtin_ctz(mask);
        p += 16;
    }
#endif
    for (; p < end; ++p)
        for (int k = 0; k < Count; ++k)
            if (*p == set[k]) return p;
    return end;
}

// One bit per byte of the 64 at p (bit i for p[i]), set where the byte is any of the Count bytes
// in `set`: a scan that finds many short runs (lines) takes them from one mask per 64 bytes.
template <int Count>
inline uint64_t BytesMask64(const char* p, const char (&set)[Count]) {
    uint64_t mask = 0;
#if defined(__SSE2__)
    for (int block = 0; block < 4; ++block) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * block));
        __m128i hit = _mm_cmpeq_epi8(v, _mm_set1_epi8(set[0]));
        for (int k = 1; k < Count; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(set[k])));
        mask |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(hit))) << (16 * block);
    }
#else
    for (int i = 0; i < 64; ++i)
        for (int k = 0; k < Count; ++k)
            if (p[i] == set[k]) mask |= uint64_t{1} << i;
#endif
    return mask;
}
