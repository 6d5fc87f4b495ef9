// The accurate inverse DCT's constants, and its butterfly, transpose and range limit on vector
// lanes. The SSE2 routine (jpeg_idct.cpp: eight 16-bit lanes) and the AVX2 one
// (jpeg_idct_avx2.cpp: sixteen, two blocks side by side, every step within its 128-bit half) run
// the same steps on a lane set `L` of their own instruction set: the operations of
// SIMD_LANE_OPERATIONS (simd_lanes.h), and Descale<shift>, which rounds the 32-bit sums, shifts
// them right by `shift` and keeps them as 16-bit lanes, and ORDER (see TwoPasses). Each file
// defines its lane set in its anonymous namespace, so its instances of these templates are its
// own, compiled for its own instruction set.
#pragma once

#include <cstdint>

#include "frame_decoder/simd_lanes.h"

constexpr int IDCT_CONST_BITS = 13;
constexpr int IDCT_PASS1_BITS = 2;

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

namespace idct_lanes {

// Products and sums as 32-bit lanes: `lo` from 16-bit lanes 0..3, `hi` from lanes 4..7 (of each
// 128-bit half).
template <class L> struct Wide {
    typename L::V lo, hi;
};

// a x ca + b x cb per lane, 32-bit; `constants` holds the pair (ca, cb) in every 32-bit lane.
template <class L> SIMD_INLINE Wide<L> MulAdd(typename L::V a, typename L::V b, typename L::V constants)
{
    return {L::MulAddPairs(L::UnpackLo16(a, b), constants), L::MulAddPairs(L::UnpackHi16(a, b), constants)};
}

template <class L> SIMD_INLINE Wide<L> Add(Wide<L> a, Wide<L> b)
{
    return {L::Add32(a.lo, b.lo), L::Add32(a.hi, b.hi)};
}

template <class L> SIMD_INLINE Wide<L> Sub(Wide<L> a, Wide<L> b)
{
    return {L::Sub32(a.lo, b.lo), L::Sub32(a.hi, b.hi)};
}

// v << 13 as 32-bit lanes, from 16-bit lanes (sign-extended).
template <class L> SIMD_INLINE Wide<L> Scale13(typename L::V v)
{
    return {L::template ShiftRight32<16 - IDCT_CONST_BITS>(L::UnpackLo16(L::Zero(), v)),
            L::template ShiftRight32<16 - IDCT_CONST_BITS>(L::UnpackHi16(L::Zero(), v))};
}

// The butterfly of one pass on every lane; outputs are 32-bit sums before descaling. A constant
// multiplication of a 16-bit operand is one half of a pair multiply-add; sums that feed a
// multiplication are formed with 16-bit wrapping adds, which is the operand truncation itself.
template <class L> SIMD_INLINE void Butterfly(const typename L::V x[8], Wide<L> out[8])
{
    using V = typename L::V;
    // Even part.
    const V s26 = L::Add16(x[2], x[6]);
    const Wide<L> tmp3e = MulAdd<L>(s26, x[2], L::Pair(FIX_0_541196100, FIX_0_765366865));
    const Wide<L> tmp2e = MulAdd<L>(s26, x[6], L::Pair(FIX_0_541196100, -FIX_1_847759065));
    const Wide<L> tmp0e = Scale13<L>(L::Add16(x[0], x[4]));
    const Wide<L> tmp1e = Scale13<L>(L::Sub16(x[0], x[4]));
    const Wide<L> tmp10 = Add(tmp0e, tmp3e);
    const Wide<L> tmp13 = Sub(tmp0e, tmp3e);
    const Wide<L> tmp11 = Add(tmp1e, tmp2e);
    const Wide<L> tmp12 = Sub(tmp1e, tmp2e);

    // Odd part.
    const V z1 = L::Add16(x[7], x[1]);
    const V z2 = L::Add16(x[5], x[3]);
    const V z3 = L::Add16(x[7], x[3]);
    const V z4 = L::Add16(x[5], x[1]);
    const V z34 = L::Add16(z3, z4);
    const Wide<L> z3z5 = MulAdd<L>(z3, z34, L::Pair(-FIX_1_961570560, FIX_1_175875602));
    const Wide<L> z4z5 = MulAdd<L>(z4, z34, L::Pair(-FIX_0_390180644, FIX_1_175875602));
    const Wide<L> t0 = Add(MulAdd<L>(x[7], z1, L::Pair(FIX_0_298631336, -FIX_0_899976223)), z3z5);
    const Wide<L> t1 = Add(MulAdd<L>(x[5], z2, L::Pair(FIX_2_053119869, -FIX_2_562915447)), z4z5);
    const Wide<L> t2 = Add(MulAdd<L>(x[3], z2, L::Pair(FIX_3_072711026, -FIX_2_562915447)), z3z5);
    const Wide<L> t3 = Add(MulAdd<L>(x[1], z1, L::Pair(FIX_1_501321110, -FIX_0_899976223)), z4z5);

    out[0] = Add(tmp10, t3);
    out[7] = Sub(tmp10, t3);
    out[1] = Add(tmp11, t2);
    out[6] = Sub(tmp11, t2);
    out[2] = Add(tmp12, t1);
    out[5] = Sub(tmp12, t1);
    out[3] = Add(tmp13, t0);
    out[4] = Sub(tmp13, t0);
}

// Transposes the 8 x 8 matrix of 16-bit lanes in r[0..7] (in each 128-bit half).
template <class L> SIMD_INLINE void Transpose8x8(typename L::V r[8])
{
    using V = typename L::V;
    const V a0 = L::UnpackLo16(r[0], r[1]);
    const V a1 = L::UnpackHi16(r[0], r[1]);
    const V a2 = L::UnpackLo16(r[2], r[3]);
    const V a3 = L::UnpackHi16(r[2], r[3]);
    const V a4 = L::UnpackLo16(r[4], r[5]);
    const V a5 = L::UnpackHi16(r[4], r[5]);
    const V a6 = L::UnpackLo16(r[6], r[7]);
    const V a7 = L::UnpackHi16(r[6], r[7]);
    const V b0 = L::UnpackLo32(a0, a2);
    const V b1 = L::UnpackHi32(a0, a2);
    const V b2 = L::UnpackLo32(a1, a3);
    const V b3 = L::UnpackHi32(a1, a3);
    const V b4 = L::UnpackLo32(a4, a6);
    const V b5 = L::UnpackHi32(a4, a6);
    const V b6 = L::UnpackLo32(a5, a7);
    const V b7 = L::UnpackHi32(a5, a7);
    r[0] = L::UnpackLo64(b0, b4);
    r[1] = L::UnpackHi64(b0, b4);
    r[2] = L::UnpackLo64(b1, b5);
    r[3] = L::UnpackHi64(b1, b5);
    r[4] = L::UnpackLo64(b2, b6);
    r[5] = L::UnpackHi64(b2, b6);
    r[6] = L::UnpackLo64(b3, b7);
    r[7] = L::UnpackHi64(b3, b7);
}

// Range limit of a row result: the table maps a 10-bit index m to clamp(m as a signed 10-bit
// value + 128, 0, 255), which is what this computes (the clamp is the caller's saturating pack).
template <class L> SIMD_INLINE typename L::V RangeLimit(typename L::V v)
{
    v = L::template ShiftRight16<6>(L::template ShiftLeft16<6>(v));
    return L::Add16(v, L::Splat16(128));
}

// Both passes on the dequantised coefficients `x` (vector r holds row r): `rows` gets the output
// rows as range-limited 16-bit lanes (vector r holds row r), for the caller to pack to bytes.
// After a descale and a transpose, vector L::ORDER[k] holds column (pass 1) or row (pass 2) k.
template <class L> SIMD_INLINE void TwoPasses(typename L::V x[8], typename L::V rows[8])
{
    using V = typename L::V;
    Wide<L> o[8];
    Butterfly<L>(x, o);
    for (int r = 0; r < 8; ++r)
        x[r] = L::template Descale<IDCT_CONST_BITS - IDCT_PASS1_BITS>(o[r]);
    Transpose8x8<L>(x);
    const V columns[8] = {x[L::ORDER[0]], x[L::ORDER[1]], x[L::ORDER[2]], x[L::ORDER[3]],
                          x[L::ORDER[4]], x[L::ORDER[5]], x[L::ORDER[6]], x[L::ORDER[7]]};
    Butterfly<L>(columns, o);
    V t[8];
    for (int r = 0; r < 8; ++r)
        t[r] = RangeLimit<L>(L::template Descale<IDCT_CONST_BITS + IDCT_PASS1_BITS + 3>(o[r]));
    // Lane j of t[k] is output row j, column k: transpose back.
    Transpose8x8<L>(t);
    for (int r = 0; r < 8; ++r)
        rows[r] = t[L::ORDER[r]];
}

}  // namespace idct_lanes
