// The planar row routines of the SIMD levels, split by instruction set: pixel_convert.cpp holds
// the SSE level's (SSE2 and SSSE3) and picks every level's rows; pixel_convert_avx2.cpp, compiled
// for AVX2 as a whole, holds the AVX2 level's. Both convert pixels through ConvertPixels on their
// own register width, and the AVX2 rows hand the last pixels of a row to the SSE level's.
#pragma once

#include <cstdint>

#include "frame_decoder/simd_lanes.h"

// Constants of a YCbCr -> RGB conversion: channel = (yMul x (Y - yOffset) + chroma terms) >> 10.
struct RgbConstants {
    int16_t yOffset, yMul, bU, gU, gV, rV;

    constexpr bool operator==(const RgbConstants&) const = default;
};
inline constexpr RgbConstants VIDEO_RANGE{16, 1192, 2066, -400, -832, 1634};
inline constexpr RgbConstants FULL_RANGE{0, 1024, 1774, -342, -716, 1398};

namespace pixel_rows {

// The rows of each level (their contracts: PlanarRowRoutine, pixel_convert.h). The 16-bit rows
// put luma first (Y Cb Y Cr) or chroma first; the 24-bit rows write B G R or R G B. Defined for
// the instances ChooseRow uses.
template <bool yFirst>
void PlanarRow16Sse2(uint8_t* o, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int pairs);
template <bool bgr, const RgbConstants& k>
__attribute__((target("ssse3"))) void PlanarRow24Ssse3(uint8_t* o, const uint8_t* y, const uint8_t* cb,
                                                       const uint8_t* cr, int pairs);
template <bool yFirst>
void PlanarRow16Avx2(uint8_t* o, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int pairs);
template <bool bgr, const RgbConstants& k>
void PlanarRow24Avx2(uint8_t* o, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int pairs);

// Shuffle masks that interleave 16 B, 16 G and 16 R bytes into 48 bytes B G R B G R ..., in each
// 16-byte half of a register of `width` bytes.
template <int width> struct InterleaveMasks {
    alignas(width) int8_t m[3][3][width];  // [output block][channel][byte]
};

template <int width> constexpr InterleaveMasks<width> MakeInterleaveMasks()
{
    InterleaveMasks<width> masks{};
    for (int block = 0; block < 3; ++block)
        for (int channel = 0; channel < 3; ++channel)
            for (int k = 0; k < width; ++k) {
                const int byte = 16 * block + k % 16;
                masks.m[block][channel][k] = static_cast<int8_t>(byte % 3 == channel ? byte / 3 : -1);
            }
    return masks;
}

// B, G and R of the pixels in 16-bit lanes, saturated to 16 bits.
template <class L> struct Channels {
    typename L::V b, g, r;
};

// One channel: (a x ka + b x kb) >> 10 per pixel, with (ka, kb) in every 32-bit lane of k.
template <class L> SIMD_INLINE typename L::V Channel(typename L::V a, typename L::V b, typename L::V k)
{
    const typename L::V lo = L::template ShiftRight32<10>(L::MulAddPairs(L::UnpackLo16(a, b), k));
    const typename L::V hi = L::template ShiftRight32<10>(L::MulAddPairs(L::UnpackHi16(a, b), k));
    return L::Packs32(lo, hi);
}

// The conversion of pixels whose luma less yOffset is in the 16-bit lanes of `yy`, and whose
// chroma less 128 is in the same lanes of `uu` (Cb) and `vv` (Cr). Exact 32-bit arithmetic (the
// products and sums of MulAddPairs), arithmetic shifts, and saturating packs, so that the bytes
// the caller packs equal the scalar routine's.
template <class L>
SIMD_INLINE Channels<L> ConvertPixels(typename L::V yy, typename L::V uu, typename L::V vv, const RgbConstants& k)
{
    using V = typename L::V;
    const V kB = L::Pair(k.yMul, k.bU);
    const V kR = L::Pair(k.yMul, k.rV);
    const V kG = L::Pair(k.gU, k.gV);
    const V kY = L::Pair(k.yMul, 0);
    const V b = Channel<L>(yy, uu, kB);
    const V r = Channel<L>(yy, vv, kR);
    // G has two chroma terms: its Y x yMul comes from a multiply-add of its own.
    const V lo = L::Add32(L::MulAddPairs(L::UnpackLo16(uu, vv), kG), L::MulAddPairs(L::UnpackLo16(yy, L::Zero()), kY));
    const V hi = L::Add32(L::MulAddPairs(L::UnpackHi16(uu, vv), kG), L::MulAddPairs(L::UnpackHi16(yy, L::Zero()), kY));
    return {b, L::Packs32(L::template ShiftRight32<10>(lo), L::template ShiftRight32<10>(hi)), r};
}

}  // namespace pixel_rows
