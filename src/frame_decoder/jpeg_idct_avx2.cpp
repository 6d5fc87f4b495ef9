// The accurate integer inverse DCT on two blocks at once with AVX2. This file alone is compiled
// for AVX2 (CMakeLists.txt); the decoder calls it only on a CPU that has it (IdctHasAvx2).
#include "frame_decoder/jpeg_idct.h"

#if defined(__SSE2__)

#if !defined(__AVX2__)
#error "jpeg_idct_avx2.cpp is compiled for AVX2 (-mavx2)"
#endif

#include <immintrin.h>

#include "frame_decoder/jpeg_idct_lanes.h"

// The SSE2 arithmetic on two blocks at once: block A in the low 128-bit half of every register,
// block B in the high half. Every step (madd, unpack, pack, shift) works within halves, so each
// half computes exactly what the SSE2 routine computes for its block.

namespace {

struct Avx2Lanes {
    SIMD_LANE_OPERATIONS(__m256i, _mm256, si256)

    // (v + 2^(shift-1)) >> shift, keeping bits shift..shift+15 of each sum (all that any later
    // step reads) as 16-bit lanes. No pack: the low halves come from v.lo, the high halves from
    // v.hi, so lane j holds result 0, 4, 1, 5, 2, 6, 3, 7 for j = 0..7.
    template <int shift, class Sums> static SIMD_INLINE V Descale(Sums v)
    {
        const __m256i round = _mm256_set1_epi32(1 << (shift - 1));
        const __m256i lo = _mm256_srli_epi32(_mm256_add_epi32(v.lo, round), shift);
        const __m256i hiSum = _mm256_add_epi32(v.hi, round);
        const __m256i hi = shift >= 16 ? _mm256_srli_epi32(hiSum, shift - 16) : _mm256_slli_epi32(hiSum, 16 - shift);
        return _mm256_blend_epi16(lo, hi, 0xAA);
    }
    // After the transpose that follows a descale, vector j holds result 0, 4, 1, 5, 2, 6, 3, 7 for
    // j = 0..7: vector ORDER[k] holds result k.
    static constexpr int ORDER[8] = {0, 2, 4, 6, 1, 3, 5, 7};
};

inline void IdctAvx2PairRows(const int16_t* coef, const uint16_t* quantA, const uint16_t* quantB, uint8_t* outA,
                             uint8_t* outB, int stride)
{
    __m256i x[8];
    for (int r = 0; r < 8; ++r) {
        // Rows r of A and B side by side.
        const __m256i rows = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coef + 8 * r))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(coef + 64 + 8 * r)), 1);
        const __m256i q = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(quantA + 8 * r))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(quantB + 8 * r)), 1);
        x[r] = _mm256_mullo_epi16(rows, q);
    }
    __m256i rows[8];
    idct_lanes::TwoPasses<Avx2Lanes>(x, rows);
    for (int r = 0; r < 8; r += 2) {
        // A r, A r+1 | B r, B r+1
        const __m256i bytes = _mm256_packus_epi16(rows[r], rows[r + 1]);
        const __m128i a = _mm256_castsi256_si128(bytes);
        const __m128i b = _mm256_extracti128_si256(bytes, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outA + r * stride), a);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outA + (r + 1) * stride), _mm_unpackhi_epi64(a, a));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outB + r * stride), b);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outB + (r + 1) * stride), _mm_unpackhi_epi64(b, b));
    }
}

}  // namespace

void IdctIslowAvx2Pair(const int16_t* coef, const uint16_t* quantA, const uint16_t* quantB, uint8_t* outA,
                       uint8_t* outB, int stride)
{
    IdctAvx2PairRows(coef, quantA, quantB, outA, outB, stride);
}

void IdctIslowAvx2PairAndClear(int16_t* coef, const uint16_t* quantA, const uint16_t* quantB, uint8_t* outA,
                               uint8_t* outB, int stride)
{
    IdctAvx2PairRows(coef, quantA, quantB, outA, outB, stride);
    for (int i = 0; i < 128; i += 16)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(coef + i), _mm256_setzero_si256());
}

#endif
