// Accurate integer inverse DCT: scalar reference and SSE2 version (the AVX2 one is in
// jpeg_idct_avx2.cpp).
#include "frame_decoder/jpeg_idct.h"

#include <cstring>

#include "frame_decoder/jpeg_idct_lanes.h"
#include "frame_decoder/jpeg_tables.h"
#include "frame_decoder/routine_levels.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

constexpr int CONST_BITS = IDCT_CONST_BITS;
constexpr int PASS1_BITS = IDCT_PASS1_BITS;

// 64-bit accumulation keeps every sum exact whatever the coefficients; only the operand of a
// constant multiplication is cut to 16 bits.
inline int64_t Mul(int64_t v, int c)
{
    return static_cast<int64_t>(static_cast<int16_t>(v)) * c;
}

struct IdctOut {
    int64_t o0, o1, o2, o3, o4, o5, o6, o7;
};

// The butterfly shared by both passes; x0..x7 are the eight inputs in frequency order.
inline IdctOut Butterfly(int64_t x0, int64_t x1, int64_t x2, int64_t x3, int64_t x4, int64_t x5, int64_t x6, int64_t x7)
{
    // Even part.
    int64_t z2 = x2;
    int64_t z3 = x6;
    int64_t z1 = Mul(z2 + z3, FIX_0_541196100);
    const int64_t tmp2e = z1 + Mul(z3, -FIX_1_847759065);
    const int64_t tmp3e = z1 + Mul(z2, FIX_0_765366865);
    const int64_t tmp0e = (x0 + x4) * (1 << CONST_BITS);
    const int64_t tmp1e = (x0 - x4) * (1 << CONST_BITS);
    const int64_t tmp10 = tmp0e + tmp3e;
    const int64_t tmp13 = tmp0e - tmp3e;
    const int64_t tmp11 = tmp1e + tmp2e;
    const int64_t tmp12 = tmp1e - tmp2e;

    // Odd part.
    int64_t tmp0 = x7;
    int64_t tmp1 = x5;
    int64_t tmp2 = x3;
    int64_t tmp3 = x1;
    z1 = tmp0 + tmp3;
    z2 = tmp1 + tmp2;
    z3 = tmp0 + tmp2;
    int64_t z4 = tmp1 + tmp3;
    const int64_t z5 = Mul(z3 + z4, FIX_1_175875602);
    tmp0 = Mul(tmp0, FIX_0_298631336);
    tmp1 = Mul(tmp1, FIX_2_053119869);
    tmp2 = Mul(tmp2, FIX_3_072711026);
    tmp3 = Mul(tmp3, FIX_1_501321110);
    z1 = Mul(z1, -FIX_0_899976223);
    z2 = Mul(z2, -FIX_2_562915447);
    z3 = Mul(z3, -FIX_1_961570560) + z5;
    z4 = Mul(z4, -FIX_0_390180644) + z5;
    tmp0 += z1 + z3;
    tmp1 += z2 + z4;
    tmp2 += z2 + z3;
    tmp3 += z1 + z4;

    return {tmp10 + tmp3, tmp11 + tmp2, tmp12 + tmp1, tmp13 + tmp0,
            tmp13 - tmp0, tmp12 - tmp1, tmp11 - tmp2, tmp10 - tmp3};
}

}  // namespace

// ---- Scalar ----------------------------------------------------------------------------------

void IdctIslowScalar(int16_t* block, const uint16_t* quantTable)
{
    int32_t ws[64];
    const int16_t* q = reinterpret_cast<const int16_t*>(quantTable);

    // Pass 1: columns.
    for (int c = 0; c < 8; ++c) {
        const int16_t* in = block + c;
        auto deq = [&](int row) { return static_cast<int64_t>(in[row * 8]) * q[row * 8 + c]; };
        if ((in[8] | in[16] | in[24] | in[32] | in[40] | in[48] | in[56]) == 0) {
            const int32_t dc = static_cast<int32_t>(deq(0) * (1 << PASS1_BITS));
            for (int r = 0; r < 8; ++r)
                ws[r * 8 + c] = dc;
            continue;
        }
        const IdctOut o = Butterfly(deq(0), deq(1), deq(2), deq(3), deq(4), deq(5), deq(6), deq(7));
        constexpr int shift = CONST_BITS - PASS1_BITS;
        constexpr int64_t round = int64_t{1} << (shift - 1);
        ws[0 * 8 + c] = static_cast<int32_t>((o.o0 + round) >> shift);
        ws[1 * 8 + c] = static_cast<int32_t>((o.o1 + round) >> shift);
        ws[2 * 8 + c] = static_cast<int32_t>((o.o2 + round) >> shift);
        ws[3 * 8 + c] = static_cast<int32_t>((o.o3 + round) >> shift);
        ws[4 * 8 + c] = static_cast<int32_t>((o.o4 + round) >> shift);
        ws[5 * 8 + c] = static_cast<int32_t>((o.o5 + round) >> shift);
        ws[6 * 8 + c] = static_cast<int32_t>((o.o6 + round) >> shift);
        ws[7 * 8 + c] = static_cast<int32_t>((o.o7 + round) >> shift);
    }

    // Pass 2: rows, written as bytes over the start of the block.
    const uint8_t* limit = RANGE_LIMIT + RANGE_LIMIT_CENTRE;
    uint8_t* out = reinterpret_cast<uint8_t*>(block);
    for (int r = 0; r < 8; ++r, out += 8) {
        const int32_t* w = ws + r * 8;
        if ((w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) == 0) {
            const int64_t shift = PASS1_BITS + 3;
            const uint8_t v = limit[((w[0] + (int64_t{1} << (shift - 1))) >> shift) & 1023];
            std::memset(out, v, 8);
            continue;
        }
        const IdctOut o = Butterfly(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
        constexpr int shift = CONST_BITS + PASS1_BITS + 3;
        constexpr int64_t round = int64_t{1} << (shift - 1);
        out[0] = limit[((o.o0 + round) >> shift) & 1023];
        out[1] = limit[((o.o1 + round) >> shift) & 1023];
        out[2] = limit[((o.o2 + round) >> shift) & 1023];
        out[3] = limit[((o.o3 + round) >> shift) & 1023];
        out[4] = limit[((o.o4 + round) >> shift) & 1023];
        out[5] = limit[((o.o5 + round) >> shift) & 1023];
        out[6] = limit[((o.o6 + round) >> shift) & 1023];
        out[7] = limit[((o.o7 + round) >> shift) & 1023];
    }
}

void IdctDcOnly(int16_t* block, const uint16_t* quantTable)
{
    std::memset(block, IdctDcValue(block[0], quantTable[0]), 64);
}

#if defined(__SSE2__)

// ---- SSE2 ------------------------------------------------------------------------------------
// Eight columns (pass 1) or eight rows (pass 2, after a transpose) in the eight 16-bit lanes,
// through the steps of jpeg_idct_lanes.h.

namespace {

struct Sse2Lanes {
    SIMD_LANE_OPERATIONS(__m128i, _mm, si128)

    // (v + 2^(shift-1)) >> shift, keeping the low 16 bits of each result, in natural lane order.
    template <int shift, class Sums> static SIMD_INLINE V Descale(Sums v)
    {
        const __m128i round = _mm_set1_epi32(1 << (shift - 1));
        __m128i lo = _mm_srai_epi32(_mm_add_epi32(v.lo, round), shift);
        __m128i hi = _mm_srai_epi32(_mm_add_epi32(v.hi, round), shift);
        // Truncate to 16 bits (sign-extend the low half) so the saturating pack is exact.
        lo = _mm_srai_epi32(_mm_slli_epi32(lo, 16), 16);
        hi = _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16);
        return _mm_packs_epi32(lo, hi);
    }
    static constexpr int ORDER[8] = {0, 1, 2, 3, 4, 5, 6, 7};
};

}  // namespace

void IdctIslowSse2(int16_t* block, const uint16_t* quantTable)
{
    // Every coefficient is loaded before the first output byte is stored.
    IdctIslowSse2ToRows(block, quantTable, reinterpret_cast<uint8_t*>(block), 8);
}

void IdctIslowSse2ToRows(const int16_t* coef, const uint16_t* quantTable, uint8_t* out, int stride)
{
    __m128i x[8];
    for (int r = 0; r < 8; ++r) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coef + 8 * r));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(quantTable + 8 * r));
        x[r] = _mm_mullo_epi16(c, q);  // low 16 bits of the dequantised coefficient
    }
    __m128i rows[8];
    idct_lanes::TwoPasses<Sse2Lanes>(x, rows);
    for (int r = 0; r < 8; r += 2) {
        const __m128i bytes = _mm_packus_epi16(rows[r], rows[r + 1]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + r * stride), bytes);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (r + 1) * stride), _mm_unpackhi_epi64(bytes, bytes));
    }
}

void IdctIslow(int16_t* block, const uint16_t* quantTable)
{
    IdctIslowSse2(block, quantTable);
}

bool IdctHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#else

void IdctIslow(int16_t* block, const uint16_t* quantTable)
{
    IdctIslowScalar(block, quantTable);
}

bool IdctHasAvx2()
{
    return false;
}

#endif

// The level follows the inverse DCT's routines: AVX2 where this CPU runs them, otherwise SSE2
// (every x86-64 CPU), scalar on a build without SSE2.
int JpegBestSimdLevel()
{
#if defined(__SSE2__)
    static const int best = IdctHasAvx2() ? JPEG_SIMD_AVX2 : JPEG_SIMD_SSE;
    return best;
#else
    return JPEG_SIMD_SCALAR;
#endif
}
