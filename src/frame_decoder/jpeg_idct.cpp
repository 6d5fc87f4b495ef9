// Accurate integer inverse DCT: scalar reference and SSE2 version.
#include "frame_decoder/jpeg_idct.h"

#include <cstring>

#include "frame_decoder/jpeg_tables.h"
#include "frame_decoder/routine_levels.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

constexpr int CONST_BITS = 13;
constexpr int PASS1_BITS = 2;

constexpr int FIX_0_298631336 = 2446;
constexpr int FIX_0_390180644 = 3196;
constexpr int FIX_0_541196100 = 4433;
constexpr int FIX_0_765366865 = 6270;
constexpr int FIX_0_899976223 = 7373;
constexpr int FIX_1_175875602 = 9633;
constexpr int FIX_1_501321110 = 12299;
constexpr int FIX_1_847759065 = 15137;
constexpr int FIX_1_961570560 = 16069;
constexpr int FIX_2_053119869 = 16819;
constexpr int FIX_2_562915447 = 20995;
constexpr int FIX_3_072711026 = 25172;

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
// Eight columns (pass 1) or eight rows (pass 2, after a transpose) in the eight 16-bit lanes.
// A constant multiplication of a 16-bit operand is one lane of _mm_madd_epi16, which multiplies
// pairs of 16-bit values and adds them into 32 bits; sums that feed a multiplication are formed
// with 16-bit wrapping adds, which is the operand truncation itself.

namespace {

inline __m128i Pair(int16_t a, int16_t b)
{
    return _mm_set_epi16(b, a, b, a, b, a, b, a);
}

struct Half {
    __m128i lo, hi;  // lanes 0..3 and 4..7 as 32-bit values
};

// a x ca + b x cb per lane, 32-bit.
inline Half MulAdd(__m128i a, __m128i b, __m128i constants)
{
    return {_mm_madd_epi16(_mm_unpacklo_epi16(a, b), constants), _mm_madd_epi16(_mm_unpackhi_epi16(a, b), constants)};
}

inline Half Add(Half a, Half b)
{
    return {_mm_add_epi32(a.lo, b.lo), _mm_add_epi32(a.hi, b.hi)};
}

inline Half Sub(Half a, Half b)
{
    return {_mm_sub_epi32(a.lo, b.lo), _mm_sub_epi32(a.hi, b.hi)};
}

// v << 13 as 32-bit lanes, from 16-bit lanes (sign-extended).
inline Half Scale13(__m128i v)
{
    return {_mm_srai_epi32(_mm_unpacklo_epi16(_mm_setzero_si128(), v), 16 - CONST_BITS),
            _mm_srai_epi32(_mm_unpackhi_epi16(_mm_setzero_si128(), v), 16 - CONST_BITS)};
}

// The butterfly on eight lanes; outputs are 32-bit sums before descaling.
inline void ButterflySse2(const __m128i x[8], Half out[8])
{
    // Even part.
    const __m128i s26 = _mm_add_epi16(x[2], x[6]);
    const Half tmp3e = MulAdd(s26, x[2], Pair(FIX_0_541196100, FIX_0_765366865));
    const Half tmp2e = MulAdd(s26, x[6], Pair(FIX_0_541196100, -FIX_1_847759065));
    const Half tmp0e = Scale13(_mm_add_epi16(x[0], x[4]));
    const Half tmp1e = Scale13(_mm_sub_epi16(x[0], x[4]));
    const Half tmp10 = Add(tmp0e, tmp3e);
    const Half tmp13 = Sub(tmp0e, tmp3e);
    const Half tmp11 = Add(tmp1e, tmp2e);
    const Half tmp12 = Sub(tmp1e, tmp2e);

    // Odd part.
    const __m128i z1 = _mm_add_epi16(x[7], x[1]);
    const __m128i z2 = _mm_add_epi16(x[5], x[3]);
    const __m128i z3 = _mm_add_epi16(x[7], x[3]);
    const __m128i z4 = _mm_add_epi16(x[5], x[1]);
    const __m128i z34 = _mm_add_epi16(z3, z4);
    const Half z3z5 = MulAdd(z3, z34, Pair(-FIX_1_961570560, FIX_1_175875602));
    const Half z4z5 = MulAdd(z4, z34, Pair(-FIX_0_390180644, FIX_1_175875602));
    const Half t0 = Add(MulAdd(x[7], z1, Pair(FIX_0_298631336, -FIX_0_899976223)), z3z5);
    const Half t1 = Add(MulAdd(x[5], z2, Pair(FIX_2_053119869, -FIX_2_562915447)), z4z5);
    const Half t2 = Add(MulAdd(x[3], z2, Pair(FIX_3_072711026, -FIX_2_562915447)), z3z5);
    const Half t3 = Add(MulAdd(x[1], z1, Pair(FIX_1_501321110, -FIX_0_899976223)), z4z5);

    out[0] = Add(tmp10, t3);
    out[7] = Sub(tmp10, t3);
    out[1] = Add(tmp11, t2);
    out[6] = Sub(tmp11, t2);
    out[2] = Add(tmp12, t1);
    out[5] = Sub(tmp12, t1);
    out[3] = Add(tmp13, t0);
    out[4] = Sub(tmp13, t0);
}

// (v + 2^(shift-1)) >> shift, keeping the low 16 bits of each result.
template <int shift> inline __m128i Descale16(Half v)
{
    const __m128i round = _mm_set1_epi32(1 << (shift - 1));
    __m128i lo = _mm_srai_epi32(_mm_add_epi32(v.lo, round), shift);
    __m128i hi = _mm_srai_epi32(_mm_add_epi32(v.hi, round), shift);
    // Truncate to 16 bits (sign-extend the low half) so the saturating pack is exact.
    lo = _mm_srai_epi32(_mm_slli_epi32(lo, 16), 16);
    hi = _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16);
    return _mm_packs_epi32(lo, hi);
}

inline void Transpose8x8(__m128i r[8])
{
    const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]);
    const __m128i a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]);
    const __m128i a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]);
    const __m128i a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]);
    const __m128i a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2);
    const __m128i b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3);
    const __m128i b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6);
    const __m128i b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7);
    const __m128i b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
}

// Range limit of a row result: the table maps a 10-bit index m to clamp(m as a signed 10-bit
// value + 128, 0, 255), which is what this computes.
inline __m128i RangeLimit(__m128i v)
{
    v = _mm_srai_epi16(_mm_slli_epi16(v, 6), 6);
    return _mm_add_epi16(v, _mm_set1_epi16(128));
}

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
    Half o[8];
    ButterflySse2(x, o);
    for (int r = 0; r < 8; ++r)
        x[r] = Descale16<CONST_BITS - PASS1_BITS>(o[r]);

    Transpose8x8(x);
    ButterflySse2(x, o);
    __m128i rows[8];
    for (int r = 0; r < 8; ++r)
        rows[r] = RangeLimit(Descale16<CONST_BITS + PASS1_BITS + 3>(o[r]));
    // Lane j of rows[k] is output row j, column k: transpose back, then pack to bytes.
    Transpose8x8(rows);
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

// ---- AVX2 ------------------------------------------------------------------------------------
// The SSE2 arithmetic on two blocks at once: block A in the low 128-bit half of every register,
// block B in the high half. Every step (madd, unpack, pack, shift) works within halves, so each
// half computes exactly what the SSE2 routine computes for its block.

namespace {

#define IDCT_AVX2 __attribute__((target("avx2")))

struct Half2 {
    __m256i lo, hi;
};

IDCT_AVX2 inline __m256i Pair2(int16_t a, int16_t b)
{
    return _mm256_set1_epi32(
        static_cast<int>(static_cast<uint16_t>(a) | (static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16)));
}

IDCT_AVX2 inline Half2 MulAdd2(__m256i a, __m256i b, __m256i constants)
{
    return {_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), constants),
            _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), constants)};
}

IDCT_AVX2 inline Half2 Add2(Half2 a, Half2 b)
{
    return {_mm256_add_epi32(a.lo, b.lo), _mm256_add_epi32(a.hi, b.hi)};
}

IDCT_AVX2 inline Half2 Sub2(Half2 a, Half2 b)
{
    return {_mm256_sub_epi32(a.lo, b.lo), _mm256_sub_epi32(a.hi, b.hi)};
}

IDCT_AVX2 inline Half2 Scale13x2(__m256i v)
{
    return {_mm256_srai_epi32(_mm256_unpacklo_epi16(_mm256_setzero_si256(), v), 16 - CONST_BITS),
            _mm256_srai_epi32(_mm256_unpackhi_epi16(_mm256_setzero_si256(), v), 16 - CONST_BITS)};
}

IDCT_AVX2 inline void ButterflyAvx2(const __m256i x[8], Half2 out[8])
{
    // Even part.
    const __m256i s26 = _mm256_add_epi16(x[2], x[6]);
    const Half2 tmp3e = MulAdd2(s26, x[2], Pair2(FIX_0_541196100, FIX_0_765366865));
    const Half2 tmp2e = MulAdd2(s26, x[6], Pair2(FIX_0_541196100, -FIX_1_847759065));
    const Half2 tmp0e = Scale13x2(_mm256_add_epi16(x[0], x[4]));
    const Half2 tmp1e = Scale13x2(_mm256_sub_epi16(x[0], x[4]));
    const Half2 tmp10 = Add2(tmp0e, tmp3e);
    const Half2 tmp13 = Sub2(tmp0e, tmp3e);
    const Half2 tmp11 = Add2(tmp1e, tmp2e);
    const Half2 tmp12 = Sub2(tmp1e, tmp2e);

    // Odd part.
    const __m256i z1 = _mm256_add_epi16(x[7], x[1]);
    const __m256i z2 = _mm256_add_epi16(x[5], x[3]);
    const __m256i z3 = _mm256_add_epi16(x[7], x[3]);
    const __m256i z4 = _mm256_add_epi16(x[5], x[1]);
    const __m256i z34 = _mm256_add_epi16(z3, z4);
    const Half2 z3z5 = MulAdd2(z3, z34, Pair2(-FIX_1_961570560, FIX_1_175875602));
    const Half2 z4z5 = MulAdd2(z4, z34, Pair2(-FIX_0_390180644, FIX_1_175875602));
    const Half2 t0 = Add2(MulAdd2(x[7], z1, Pair2(FIX_0_298631336, -FIX_0_899976223)), z3z5);
    const Half2 t1 = Add2(MulAdd2(x[5], z2, Pair2(FIX_2_053119869, -FIX_2_562915447)), z4z5);
    const Half2 t2 = Add2(MulAdd2(x[3], z2, Pair2(FIX_3_072711026, -FIX_2_562915447)), z3z5);
    const Half2 t3 = Add2(MulAdd2(x[1], z1, Pair2(FIX_1_501321110, -FIX_0_899976223)), z4z5);

    out[0] = Add2(tmp10, t3);
    out[7] = Sub2(tmp10, t3);
    out[1] = Add2(tmp11, t2);
    out[6] = Sub2(tmp11, t2);
    out[2] = Add2(tmp12, t1);
    out[5] = Sub2(tmp12, t1);
    out[3] = Add2(tmp13, t0);
    out[4] = Sub2(tmp13, t0);
}

// (v + 2^(shift-1)) >> shift, keeping bits shift..shift+15 of each sum (all that any later step
// reads) as 16-bit lanes. No pack: the low halves come from v.lo, the high halves from v.hi, so
// lane j holds result INTERLEAVED[j] (0, 4, 1, 5, 2, 6, 3, 7); TransposeInterleaved undoes that.
template <int shift> IDCT_AVX2 inline __m256i Descale16x2(Half2 v)
{
    const __m256i round = _mm256_set1_epi32(1 << (shift - 1));
    const __m256i lo = _mm256_srli_epi32(_mm256_add_epi32(v.lo, round), shift);
    const __m256i hiSum = _mm256_add_epi32(v.hi, round);
    const __m256i hi = shift >= 16 ? _mm256_srli_epi32(hiSum, shift - 16) : _mm256_slli_epi32(hiSum, 16 - shift);
    return _mm256_blend_epi16(lo, hi, 0xAA);
}

IDCT_AVX2 inline void Transpose8x8x2(__m256i r[8])
{
    const __m256i a0 = _mm256_unpacklo_epi16(r[0], r[1]);
    const __m256i a1 = _mm256_unpackhi_epi16(r[0], r[1]);
    const __m256i a2 = _mm256_unpacklo_epi16(r[2], r[3]);
    const __m256i a3 = _mm256_unpackhi_epi16(r[2], r[3]);
    const __m256i a4 = _mm256_unpacklo_epi16(r[4], r[5]);
    const __m256i a5 = _mm256_unpackhi_epi16(r[4], r[5]);
    const __m256i a6 = _mm256_unpacklo_epi16(r[6], r[7]);
    const __m256i a7 = _mm256_unpackhi_epi16(r[6], r[7]);
    const __m256i b0 = _mm256_unpacklo_epi32(a0, a2);
    const __m256i b1 = _mm256_unpackhi_epi32(a0, a2);
    const __m256i b2 = _mm256_unpacklo_epi32(a1, a3);
    const __m256i b3 = _mm256_unpackhi_epi32(a1, a3);
    const __m256i b4 = _mm256_unpacklo_epi32(a4, a6);
    const __m256i b5 = _mm256_unpackhi_epi32(a4, a6);
    const __m256i b6 = _mm256_unpacklo_epi32(a5, a7);
    const __m256i b7 = _mm256_unpackhi_epi32(a5, a7);
    r[0] = _mm256_unpacklo_epi64(b0, b4);
    r[1] = _mm256_unpackhi_epi64(b0, b4);
    r[2] = _mm256_unpacklo_epi64(b1, b5);
    r[3] = _mm256_unpackhi_epi64(b1, b5);
    r[4] = _mm256_unpacklo_epi64(b2, b6);
    r[5] = _mm256_unpackhi_epi64(b2, b6);
    r[6] = _mm256_unpacklo_epi64(b3, b7);
    r[7] = _mm256_unpackhi_epi64(b3, b7);
}

IDCT_AVX2 inline __m256i RangeLimitx2(__m256i v)
{
    v = _mm256_srai_epi16(_mm256_slli_epi16(v, 6), 6);
    return _mm256_add_epi16(v, _mm256_set1_epi16(128));
}

IDCT_AVX2 inline void IdctAvx2PairRows(const int16_t* coef, const uint16_t* quantA, const uint16_t* quantB,
                                       uint8_t* outA, uint8_t* outB, int stride)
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
    // After a descale, lane j holds column (pass 1) or row (pass 2) INTERLEAVED[j]; after the
    // transpose that follows, vector j does. Vector AT[k] therefore holds column (row) k.
    static constexpr int AT[8] = {0, 2, 4, 6, 1, 3, 5, 7};
    Half2 o[8];
    ButterflyAvx2(x, o);
    for (int r = 0; r < 8; ++r)
        x[r] = Descale16x2<CONST_BITS - PASS1_BITS>(o[r]);

    Transpose8x8x2(x);
    const __m256i columns[8] = {x[AT[0]], x[AT[1]], x[AT[2]], x[AT[3]], x[AT[4]], x[AT[5]], x[AT[6]], x[AT[7]]};
    ButterflyAvx2(columns, o);
    __m256i rows[8];
    for (int r = 0; r < 8; ++r)
        rows[r] = RangeLimitx2(Descale16x2<CONST_BITS + PASS1_BITS + 3>(o[r]));
    Transpose8x8x2(rows);
    for (int r = 0; r < 8; r += 2) {
        // A r, A r+1 | B r, B r+1
        const __m256i bytes = _mm256_packus_epi16(rows[AT[r]], rows[AT[r + 1]]);
        const __m128i a = _mm256_castsi256_si128(bytes);
        const __m128i b = _mm256_extracti128_si256(bytes, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outA + r * stride), a);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outA + (r + 1) * stride), _mm_unpackhi_epi64(a, a));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outB + r * stride), b);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outB + (r + 1) * stride), _mm_unpackhi_epi64(b, b));
    }
}

}  // namespace

IDCT_AVX2 void IdctIslowAvx2Pair(const int16_t* coef, const uint16_t* quantA, const uint16_t* quantB, uint8_t* outA,
                                 uint8_t* outB, int stride)
{
    IdctAvx2PairRows(coef, quantA, quantB, outA, outB, stride);
}

IDCT_AVX2 void IdctIslowAvx2PairAndClear(int16_t* coef, const uint16_t* quantA, const uint16_t* quantB, uint8_t* outA,
                                         uint8_t* outB, int stride)
{
    IdctAvx2PairRows(coef, quantA, quantB, outA, outB, stride);
    for (int i = 0; i < 128; i += 16)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(coef + i), _mm256_setzero_si256());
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
