#pragma once
// Finding the first of a few special bytes in a run of text, sixteen bytes at a time where the
// processor allows it. Used by the CSV splitter and the vCard value escaping, the hot loops of a
// conversion.
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)
// One bit per byte of the sixteen in `v`, set where the byte is any of the Count bytes in `set`.
template <int Count>
inline unsigned BytesMask16(__m128i v, const char (&set)[Count]) {
    __m128i hit = _mm_cmpeq_epi8(v, _mm_set1_epi8(set[0]));
    for (int k = 1; k < Count; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(set[k])));
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
#endif

// The first position in [p, end) holding any of the Count bytes in `set`, or end. Most runs are
// short: the last bytes of a run of sixteen or more are looked at in one load that overlaps the
// ones before it, a run of eight to fifteen in two such loads of eight, never past `end`.
template <int Count>
inline const char* FindFirstOfBytes(const char* p, const char* end, const char (&set)[Count]) {
#if defined(__SSE2__)
    if (end - p >= 16) {
        for (; end - p >= 16; p += 16)
            if (const unsigned mask = BytesMask16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), set))
                return p + __builtin_ctz(mask);
        if (p == end) return end;
        const char* last = end - 16;
        const unsigned mask = BytesMask16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(last)), set) >> (p - last);
        return mask != 0 ? p + __builtin_ctz(mask) : end;
    }
    if (end - p >= 8) {
        // the first eight bytes and the last eight
        const __m128i v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(end - 8)));
        const unsigned mask = BytesMask16(v, set);
        if (mask & 0xFF) return p + __builtin_ctz(mask);
        if (mask >> 8) return end - 8 + __builtin_ctz(mask >> 8);
        return end;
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
