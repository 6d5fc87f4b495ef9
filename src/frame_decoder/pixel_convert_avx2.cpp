// The AVX2 level's planar rows. This file alone is compiled for AVX2 (CMakeLists.txt); its rows
// are chosen only on a CPU that has it (pixel_convert.cpp, ChooseRow).
#include "frame_decoder/pixel_rows.h"

#if defined(__x86_64__) || defined(__i386__)

#if !defined(__AVX2__)
#error "pixel_convert_avx2.cpp is compiled for AVX2 (-mavx2)"
#endif

#include <immintrin.h>

namespace {

// Turns one row of separate luma and chroma planes into packed 16- or 24-bit pixels, 32 pixels per
// step. The 16-bit rows only interleave bytes; the 24-bit rows compute three channels in 16-bit
// lanes, clamp them to bytes and shuffle them together. The unpacks, packs and byte shuffles work
// within 128-bit halves, so permutes across the halves put the pixels back in order before they
// are stored. The fewer than 16 pairs left at the end of a row go to the SSE level's routines.
struct Avx2Lanes {
    SIMD_LANE_OPERATIONS(__m256i, _mm256, si256)
};

constexpr pixel_rows::InterleaveMasks<32> INTERLEAVE_256 = pixel_rows::MakeInterleaveMasks<32>();

// Pixels 0..15 and 16..31 as clamped bytes. The pack leaves pixels 0..7 16..23 | 8..15 24..31;
// the permute restores pixel order.
inline __m256i PackInOrder(__m256i first, __m256i second)
{
    // 0xD8 takes the 64-bit quarters in the order 0, 2, 1, 3. The pack clamps signed lanes: -19
    // becomes 0 and 278 becomes 255.
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
}

// B, G, R of 32 pixels (sixteen pairs) as bytes in pixel order.
struct Rgb32 {
    __m256i b, g, r;
};

inline Rgb32 ConvertThirtyTwo(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, const RgbConstants& k)
{
    // Samples are widened to 16 bits before the subtraction because the differences are signed:
    // chroma 0 gives -128.
    const __m256i bias = _mm256_set1_epi16(128);
    const __m256i yOffset = _mm256_set1_epi16(k.yOffset);
    // Chroma 0..15 as 16-bit lanes, each doubled for its two pixels: pixels 0..15 and 16..31.
    const __m256i u =
        _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cb))), bias);
    const __m256i v =
        _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cr))), bias);
    // Doubling works within halves: uLo holds chroma 0..3 | 8..11 and uHi 4..7 | 12..15, each
    // value twice.
    const __m256i uLo = _mm256_unpacklo_epi16(u, u);
    const __m256i uHi = _mm256_unpackhi_epi16(u, u);
    const __m256i vLo = _mm256_unpacklo_epi16(v, v);
    const __m256i vHi = _mm256_unpackhi_epi16(v, v);
    pixel_rows::Channels<Avx2Lanes> c[2];
    for (int half = 0; half < 2; ++half) {
        const __m256i yy = _mm256_sub_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 16 * half))), yOffset);
        // 0x20 joins the low halves (chroma 0..7, for pixels 0..15), 0x31 the high halves (chroma
        // 8..15, for pixels 16..31).
        const __m256i uu =
            half == 0 ? _mm256_permute2x128_si256(uLo, uHi, 0x20) : _mm256_permute2x128_si256(uLo, uHi, 0x31);
        const __m256i vv =
            half == 0 ? _mm256_permute2x128_si256(vLo, vHi, 0x20) : _mm256_permute2x128_si256(vLo, vHi, 0x31);
        c[half] = pixel_rows::ConvertPixels<Avx2Lanes>(yy, uu, vv, k);
    }
    return {PackInOrder(c[0].b, c[1].b), PackInOrder(c[0].g, c[1].g), PackInOrder(c[0].r, c[1].r)};
}

// 96 bytes of three interleaved channels of 32 pixels.
inline void StoreInterleaved32(uint8_t* o, __m256i c0, __m256i c1, __m256i c2)
{
    __m256i v[3];
    for (int block = 0; block < 3; ++block) {
        const __m256i* m = reinterpret_cast<const __m256i*>(INTERLEAVE_256.m[block]);
        // A mask byte of -1 yields zero, so each output byte comes from one channel and the ORs
        // merge them. In block 0, byte 15 is c0 of pixel 5; block 1 goes on with c1 of that pixel.
        // The aligned loads rely on the table's alignas.
        v[block] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(c0, _mm256_load_si256(m)),
                                                   _mm256_shuffle_epi8(c1, _mm256_load_si256(m + 1))),
                                   _mm256_shuffle_epi8(c2, _mm256_load_si256(m + 2)));
    }
    // Each half holds sixteen pixels: the low halves are bytes 0..47, the high halves 48..95.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_permute2x128_si256(v[0], v[1], 0x20));
    // 0x30 takes the low half of v[2] (bytes 32..47) and the high half of v[0] (bytes 48..63).
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32), _mm256_permute2x128_si256(v[2], v[0], 0x30));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 64), _mm256_permute2x128_si256(v[1], v[2], 0x31));
}

}  // namespace

namespace pixel_rows {

template <bool yFirst>
void PlanarRow16Avx2(uint8_t* o, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int pairs)
{
    int j = 0;
    // A step runs only with 16 whole pairs left, so loads and stores stay inside the row: 20 pairs
    // take one step and leave 4.
    for (; j + 16 <= pairs; j += 16, o += 64) {
        const __m256i yv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + 2 * j));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + j));
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + j));
        // Cb and Cr alternate, pairs 0..7 in the low half and 8..15 in the high, matching the luma
        // halves.
        const __m256i c = _mm256_set_m128i(_mm_unpackhi_epi8(b, r), _mm_unpacklo_epi8(b, r));
        // Within halves: lo holds pixels 0..7 | 16..23, hi pixels 8..15 | 24..31.
        const __m256i lo = yFirst ? _mm256_unpacklo_epi8(yv, c) : _mm256_unpacklo_epi8(c, yv);
        const __m256i hi = yFirst ? _mm256_unpackhi_epi8(yv, c) : _mm256_unpackhi_epi8(c, yv);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    // `o` has already advanced, while the planes are still offset by j here.
    PlanarRow16Sse2<yFirst>(o, y + 2 * j, cb + j, cr + j, pairs - j);
}

template <bool bgr, const RgbConstants& k>
void PlanarRow24Avx2(uint8_t* o, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int pairs)
{
    int j = 0;
    for (; j + 16 <= pairs; j += 16, o += 96) {
        const Rgb32 p = ConvertThirtyTwo(y + 2 * j, cb + j, cr + j, k);
        if constexpr (bgr)
            StoreInterleaved32(o, p.b, p.g, p.r);
        else
            StoreInterleaved32(o, p.r, p.g, p.b);
    }
    PlanarRow24Ssse3<bgr, k>(o, y + 2 * j, cb + j, cr + j, pairs - j);
}

// The templates' bodies are visible only in this file, so a combination used elsewhere must be
// instantiated here.
template void PlanarRow16Avx2<true>(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int);
template void PlanarRow16Avx2<false>(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int);
template void PlanarRow24Avx2<true, VIDEO_RANGE>(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int);
template void PlanarRow24Avx2<false, VIDEO_RANGE>(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int);
template void PlanarRow24Avx2<true, FULL_RANGE>(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int);

}  // namespace pixel_rows

#endif
