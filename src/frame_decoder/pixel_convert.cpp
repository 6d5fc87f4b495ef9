// Output packers of the JPEG decoder and the frame-read conversions.
#include "frame_decoder/pixel_convert.h"

#include <cstddef>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

constexpr int SLOT = 128;  // bytes between the blocks of an MCU in the work buffer

inline uint8_t Clamp255(int x)
{
    return static_cast<uint8_t>(x < 0 ? 0 : (x > 255 ? 255 : x));
}

// Luma sample of pixel p (0..15) in row r of an MCU.
inline const uint8_t* LumaRow(const uint8_t* mcu, int r, int half)
{
    return mcu + half * SLOT + r * 8;
}

// Packs the 16-bit types; `yFirst` selects Y Cb Y Cr (type 1) or Cb Y Cr Y (type 2).
template <bool yFirst> inline void PackMcu16(const uint8_t* mcu, uint8_t* out, int stride)
{
    for (int r = 0; r < 8; ++r) {
        const uint8_t* cb = mcu + 2 * SLOT + r * 8;
        const uint8_t* cr = mcu + 3 * SLOT + r * 8;
        uint8_t* o = out + r * stride;
        for (int half = 0; half < 2; ++half) {
            const uint8_t* y = LumaRow(mcu, r, half);
            for (int k = 0; k < 4; ++k) {
                const int j = half * 4 + k;
                if constexpr (yFirst) {
                    o[4 * j + 0] = y[2 * k];
                    o[4 * j + 1] = cb[j];
                    o[4 * j + 2] = y[2 * k + 1];
                    o[4 * j + 3] = cr[j];
                } else {
                    o[4 * j + 0] = cb[j];
                    o[4 * j + 1] = y[2 * k];
                    o[4 * j + 2] = cr[j];
                    o[4 * j + 3] = y[2 * k + 1];
                }
            }
        }
    }
}

// Packs the 24-bit types with the video-range BT.601 conversion (10-bit fixed point);
// `bgr` selects B G R (type 3) or R G B (type 4) byte order.
template <bool bgr> inline void PackMcu24(const uint8_t* mcu, uint8_t* out, int stride)
{
    for (int r = 0; r < 8; ++r) {
        const uint8_t* cbRow = mcu + 2 * SLOT + r * 8;
        const uint8_t* crRow = mcu + 3 * SLOT + r * 8;
        uint8_t* o = out + r * stride;
        for (int j = 0; j < 8; ++j) {
            const uint8_t* y = LumaRow(mcu, r, j >> 2) + 2 * (j & 3);
            const int cb = cbRow[j] - 128;
            const int cr = crRow[j] - 128;
            const int bTerm = 2066 * cb;
            const int gTerm = -832 * cr - 400 * cb;
            const int rTerm = 1634 * cr;
            for (int p = 0; p < 2; ++p) {
                const int yy = 1192 * (y[p] - 16);
                const uint8_t b = Clamp255((yy + bTerm) >> 10);
                const uint8_t g = Clamp255((yy + gTerm) >> 10);
                const uint8_t rr = Clamp255((yy + rTerm) >> 10);
                uint8_t* px = o + 6 * j + 3 * p;
                px[0] = bgr ? b : rr;
                px[1] = g;
                px[2] = bgr ? rr : b;
            }
        }
    }
}

// Full-range conversion of one packed pair to B, G, R for each of its two pixels.
struct PairRgb {
    uint8_t b0, g0, r0, b1, g1, r1;
};

inline PairRgb ConvertPair(int y0, int y1, int cb, int cr)
{
    const int l0 = y0 * 1024;
    const int l1 = y1 * 1024;
    const int u = cb - 128;
    const int v = cr - 128;
    const int bTerm = 1774 * u;
    const int gTerm = -(716 * v + 342 * u);
    const int rTerm = 1398 * v;
    return {Clamp255((l0 + bTerm) >> 10), Clamp255((l0 + gTerm) >> 10), Clamp255((l0 + rTerm) >> 10),
            Clamp255((l1 + bTerm) >> 10), Clamp255((l1 + gTerm) >> 10), Clamp255((l1 + rTerm) >> 10)};
}

inline PairRgb ConvertPair(const uint8_t* s)
{
    return ConvertPair(s[0], s[2], s[1], s[3]);
}

// The pair's six bytes B, G, R, B, G, R (format 2).
inline void StoreBgrPair(uint8_t* d, const PairRgb& p)
{
    d[0] = p.b0;
    d[1] = p.g0;
    d[2] = p.r0;
    d[3] = p.b1;
    d[4] = p.g1;
    d[5] = p.r1;
}

inline void Store565(uint8_t* d, uint8_t r, uint8_t g, uint8_t b)
{
    const unsigned v = ((r >> 3) << 11) | ((g & 0xFCu) << 3) | (b >> 3);
    d[0] = static_cast<uint8_t>(v);
    d[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// ---- Decoder packers and band writers ------------------------------------------------------

void PackMcuYCbYCr(const uint8_t* mcu, uint8_t* out, int stride)
{
    PackMcu16<true>(mcu, out, stride);
}

void PackMcuCbYCrY(const uint8_t* mcu, uint8_t* out, int stride)
{
    PackMcu16<false>(mcu, out, stride);
}

void PackMcuBgr(const uint8_t* mcu, uint8_t* out, int stride)
{
    PackMcu24<true>(mcu, out, stride);
}

void PackMcuRgb(const uint8_t* mcu, uint8_t* out, int stride)
{
    PackMcu24<false>(mcu, out, stride);
}

// ---- Planar rows ---------------------------------------------------------------------------

namespace {

template <bool yFirst>
void PlanarRow16Scalar(uint8_t* o, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int pairs)
{
    for (int j = 0; j < pairs; ++j, o += 4) {
        o[yFirst ? 0 : 1] = y[2 * j];
        o[yFirst ? 1 : 0] = cb[j];
        o[yFirst ? 2 : 3] = y[2 * j + 1];
        o[yFirst ? 3 : 2] = cr[j];
    }
}

// The video-range conversion of PackMcu24.
template <bool bgr>
void PlanarRow24Scalar(uint8_t* o, const uint8_t* y, const uint8_t* cbRow, const uint8_t* crRow, int pairs)
{
    for (int j = 0; j < pairs; ++j) {
        const int cb = cbRow[j] - 128;
        const int cr = crRow[j] - 128;
        const int bTerm = 2066 * cb;
        const int gTerm = -832 * cr - 400 * cb;
        const int rTerm = 1634 * cr;
        for (int p = 0; p < 2; ++p, o += 3) {
            const int yy = 1192 * (y[2 * j + p] - 16);
            const uint8_t b = Clamp255((yy + bTerm) >> 10);
            const uint8_t g = Clamp255((yy + gTerm) >> 10);
            const uint8_t rr = Clamp255((yy + rTerm) >> 10);
            o[0] = bgr ? b : rr;
            o[1] = g;
            o[2] = bgr ? rr : b;
        }
    }
}

// The full-range conversion of format 2.
void PlanarRowFormat2Scalar(uint8_t* o, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int pairs)
{
    for (int j = 0; j < pairs; ++j, o += 6)
        StoreBgrPair(o, ConvertPair(y[2 * j], y[2 * j + 1], cb[j], cr[j]));
}

// Constants of a YCbCr -> RGB conversion: channel = (yMul x (Y - yOffset) + chroma terms) >> 10.
struct RgbConstants {
    int16_t yOffset, yMul, bU, gU, gV, rV;
};
constexpr RgbConstants VIDEO_RANGE{16, 1192, 2066, -400, -832, 1634};
constexpr RgbConstants FULL_RANGE{0, 1024, 1774, -342, -716, 1398};

// The SIMD rows compute each channel in exact 32-bit arithmetic (_mm_madd_epi16 of 16-bit
// samples and constants), shift arithmetically and clamp with the saturating packs, so every
// byte equals the scalar routine's.

#if defined(__x86_64__) || defined(__i386__)

// Shuffle masks that interleave 16 B, 16 G and 16 R bytes into 48 bytes B G R B G R ...
struct InterleaveMasks {
    alignas(16) int8_t m[3][3][16];  // [output block][channel][byte]
};

constexpr InterleaveMasks MakeInterleaveMasks()
{
    InterleaveMasks masks{};
    for (int block = 0; block < 3; ++block)
        for (int channel = 0; channel < 3; ++channel)
            for (int k = 0; k < 16; ++k) {
                const int byte = 16 * block + k;
                masks.m[block][channel][k] = static_cast<int8_t>(byte % 3 == channel ? byte / 3 : -1);
            }
    return masks;
}

constexpr InterleaveMasks INTERLEAVE = MakeInterleaveMasks();

// The same masks twice over, for the two 128-bit halves of an AVX2 register.
struct InterleaveMasks256 {
    alignas(32) int8_t m[3][3][32];
};

constexpr InterleaveMasks256 MakeInterleaveMasks256()
{
    InterleaveMasks256 masks{};
    for (int block = 0; block < 3; ++block)
        for (int channel = 0; channel < 3; ++channel)
            for (int k = 0; k < 32; ++k)
                masks.m[block][channel][k] = INTERLEAVE.m[block][channel][k % 16];
    return masks;
}

constexpr InterleaveMasks256 INTERLEAVE_256 = MakeInterleaveMasks256();

inline int PairConstant(int16_t a, int16_t b)
{
    return static_cast<int>(static_cast<uint16_t>(a) | (static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16));
}

template <bool yFirst>
void PlanarRow16Sse2(uint8_t* o, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int pairs)
{
    int j = 0;
    for (; j + 8 <= pairs; j += 8, o += 32) {
        const __m128i yv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 2 * j));
        const __m128i c = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + j)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + j)));
        const __m128i lo = yFirst ? _mm_unpacklo_epi8(yv, c) : _mm_unpacklo_epi8(c, yv);
        const __m128i hi = yFirst ? _mm_unpackhi_epi8(yv, c) : _mm_unpackhi_epi8(c, yv);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), hi);
    }
    PlanarRow16Scalar<yFirst>(o, y + 2 * j, cb + j, cr + j, pairs - j);
}

template <bool yFirst>
__attribute__((target("avx2"))) void PlanarRow16Avx2(uint8_t* o, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                                     int pairs)
{
    int j = 0;
    for (; j + 16 <= pairs; j += 16, o += 64) {
        const __m256i yv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + 2 * j));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + j));
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + j));
        const __m256i c = _mm256_set_m128i(_mm_unpackhi_epi8(b, r), _mm_unpacklo_epi8(b, r));
        // Within halves: lo holds pixels 0..7 | 16..23, hi pixels 8..15 | 24..31.
        const __m256i lo = yFirst ? _mm256_unpacklo_epi8(yv, c) : _mm256_unpacklo_epi8(c, yv);
        const __m256i hi = yFirst ? _mm256_unpackhi_epi8(yv, c) : _mm256_unpackhi_epi8(c, yv);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    PlanarRow16Sse2<yFirst>(o, y + 2 * j, cb + j, cr + j, pairs - j);
}

// One channel of eight pixels as 16-bit lanes: (a x ka + b x kb) >> 10 (+ add, 32-bit).
__attribute__((target("ssse3"))) inline __m128i Channel8(__m128i a, __m128i b, __m128i k)
{
    const __m128i lo = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), k), 10);
    const __m128i hi = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), k), 10);
    return _mm_packs_epi32(lo, hi);
}

// B, G, R of sixteen pixels (eight pairs) as bytes.
struct Rgb16 {
    __m128i b, g, r;
};

// `y`: sixteen luma samples; `cb`, `cr`: eight chroma samples each, in their low halves.
__attribute__((target("ssse3"))) inline Rgb16 ConvertSixteen(__m128i yv, __m128i cb, __m128i cr, const RgbConstants& k)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i kB = _mm_set1_epi32(PairConstant(k.yMul, k.bU));
    const __m128i kR = _mm_set1_epi32(PairConstant(k.yMul, k.rV));
    const __m128i kG = _mm_set1_epi32(PairConstant(k.gU, k.gV));
    const __m128i kY = _mm_set1_epi32(PairConstant(k.yMul, 0));
    const __m128i bias = _mm_set1_epi16(128);
    const __m128i u = _mm_sub_epi16(_mm_unpacklo_epi8(cb, zero), bias);
    const __m128i v = _mm_sub_epi16(_mm_unpacklo_epi8(cr, zero), bias);
    const __m128i yOffset = _mm_set1_epi16(k.yOffset);
    __m128i b[2], g[2], r[2];
    for (int half = 0; half < 2; ++half) {
        const __m128i yy =
            _mm_sub_epi16(half == 0 ? _mm_unpacklo_epi8(yv, zero) : _mm_unpackhi_epi8(yv, zero), yOffset);
        const __m128i uu = half == 0 ? _mm_unpacklo_epi16(u, u) : _mm_unpackhi_epi16(u, u);
        const __m128i vv = half == 0 ? _mm_unpacklo_epi16(v, v) : _mm_unpackhi_epi16(v, v);
        b[half] = Channel8(yy, uu, kB);
        r[half] = Channel8(yy, vv, kR);
        const __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(uu, vv), kG),
                                         _mm_madd_epi16(_mm_unpacklo_epi16(yy, zero), kY));
        const __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(uu, vv), kG),
                                         _mm_madd_epi16(_mm_unpackhi_epi16(yy, zero), kY));
        g[half] = _mm_packs_epi32(_mm_srai_epi32(lo, 10), _mm_srai_epi32(hi, 10));
    }
    return {_mm_packus_epi16(b[0], b[1]), _mm_packus_epi16(g[0], g[1]), _mm_packus_epi16(r[0], r[1])};
}

// 48 bytes of three interleaved channels: first, second, third, first, ...
__attribute__((target("ssse3"))) inline void StoreInterleaved(uint8_t* o, __m128i c0, __m128i c1, __m128i c2)
{
    for (int block = 0; block < 3; ++block) {
        const __m128i* m = reinterpret_cast<const __m128i*>(INTERLEAVE.m[block]);
        const __m128i v = _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(c0, _mm_load_si128(m)), _mm_shuffle_epi8(c1, _mm_load_si128(m + 1))),
            _mm_shuffle_epi8(c2, _mm_load_si128(m + 2)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16 * block), v);
    }
}

template <bool bgr, const RgbConstants& k>
__attribute__((target("ssse3"))) void PlanarRow24Ssse3(uint8_t* o, const uint8_t* y, const uint8_t* cb,
                                                       const uint8_t* cr, int pairs)
{
    int j = 0;
    for (; j + 8 <= pairs; j += 8, o += 48) {
        const Rgb16 p = ConvertSixteen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 2 * j)),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + j)),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + j)), k);
        if constexpr (bgr)
            StoreInterleaved(o, p.b, p.g, p.r);
        else
            StoreInterleaved(o, p.r, p.g, p.b);
    }
    if constexpr (&k == &VIDEO_RANGE)
        PlanarRow24Scalar<bgr>(o, y + 2 * j, cb + j, cr + j, pairs - j);
    else
        PlanarRowFormat2Scalar(o, y + 2 * j, cb + j, cr + j, pairs - j);
}

#define PIXEL_AVX2 __attribute__((target("avx2")))

PIXEL_AVX2 inline __m256i Channel16(__m256i a, __m256i b, __m256i k)
{
    const __m256i lo = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), k), 10);
    const __m256i hi = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), k), 10);
    return _mm256_packs_epi32(lo, hi);
}

// Pixels 0..15 and 16..31 as clamped bytes. The pack leaves pixels 0..7 16..23 | 8..15 24..31;
// the permute restores pixel order.
PIXEL_AVX2 inline __m256i PackInOrder(__m256i first, __m256i second)
{
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
}

// B, G, R of 32 pixels (sixteen pairs) as bytes in pixel order.
struct Rgb32 {
    __m256i b, g, r;
};

PIXEL_AVX2 inline Rgb32 ConvertThirtyTwo(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, const RgbConstants& k)
{
    const __m256i kB = _mm256_set1_epi32(PairConstant(k.yMul, k.bU));
    const __m256i kR = _mm256_set1_epi32(PairConstant(k.yMul, k.rV));
    const __m256i kG = _mm256_set1_epi32(PairConstant(k.gU, k.gV));
    const __m256i kY = _mm256_set1_epi32(PairConstant(k.yMul, 0));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i bias = _mm256_set1_epi16(128);
    const __m256i yOffset = _mm256_set1_epi16(k.yOffset);
    // Chroma 0..15 as 16-bit lanes, each doubled for its two pixels: pixels 0..15 and 16..31.
    const __m256i u =
        _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cb))), bias);
    const __m256i v =
        _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cr))), bias);
    const __m256i uLo = _mm256_unpacklo_epi16(u, u);
    const __m256i uHi = _mm256_unpackhi_epi16(u, u);
    const __m256i vLo = _mm256_unpacklo_epi16(v, v);
    const __m256i vHi = _mm256_unpackhi_epi16(v, v);
    __m256i b[2], g[2], r[2];
    for (int half = 0; half < 2; ++half) {
        const __m256i yy = _mm256_sub_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 16 * half))), yOffset);
        const __m256i uu =
            half == 0 ? _mm256_permute2x128_si256(uLo, uHi, 0x20) : _mm256_permute2x128_si256(uLo, uHi, 0x31);
        const __m256i vv =
            half == 0 ? _mm256_permute2x128_si256(vLo, vHi, 0x20) : _mm256_permute2x128_si256(vLo, vHi, 0x31);
        b[half] = Channel16(yy, uu, kB);
        r[half] = Channel16(yy, vv, kR);
        const __m256i lo = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(uu, vv), kG),
                                            _mm256_madd_epi16(_mm256_unpacklo_epi16(yy, zero), kY));
        const __m256i hi = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(uu, vv), kG),
                                            _mm256_madd_epi16(_mm256_unpackhi_epi16(yy, zero), kY));
        g[half] = _mm256_packs_epi32(_mm256_srai_epi32(lo, 10), _mm256_srai_epi32(hi, 10));
    }
    return {PackInOrder(b[0], b[1]), PackInOrder(g[0], g[1]), PackInOrder(r[0], r[1])};
}

// 96 bytes of three interleaved channels of 32 pixels.
PIXEL_AVX2 inline void StoreInterleaved32(uint8_t* o, __m256i c0, __m256i c1, __m256i c2)
{
    __m256i v[3];
    for (int block = 0; block < 3; ++block) {
        const __m256i* m = reinterpret_cast<const __m256i*>(INTERLEAVE_256.m[block]);
        v[block] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(c0, _mm256_load_si256(m)),
                                                   _mm256_shuffle_epi8(c1, _mm256_load_si256(m + 1))),
                                   _mm256_shuffle_epi8(c2, _mm256_load_si256(m + 2)));
    }
    // Each half holds sixteen pixels: the low halves are bytes 0..47, the high halves 48..95.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_permute2x128_si256(v[0], v[1], 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32), _mm256_permute2x128_si256(v[2], v[0], 0x30));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 64), _mm256_permute2x128_si256(v[1], v[2], 0x31));
}

template <bool bgr, const RgbConstants& k>
PIXEL_AVX2 void PlanarRow24Avx2(uint8_t* o, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int pairs)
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

bool HasSsse3()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}

#endif

// Index: 0 scalar, 1 SSE, 2 AVX2; columns: output types 1..4, then format 2.
PlanarRowRoutine ChooseRow(int column, int level)
{
    if (level > JpegBestSimdLevel())
        level = JpegBestSimdLevel();
#if defined(__x86_64__) || defined(__i386__)
    static const bool ssse3 = HasSsse3();
    if (level == JPEG_SIMD_SSE && column >= 2 && !ssse3)
        level = JPEG_SIMD_SCALAR;
    static constexpr PlanarRowRoutine ROWS[3][5] = {
        {PlanarRow16Scalar<true>, PlanarRow16Scalar<false>, PlanarRow24Scalar<true>, PlanarRow24Scalar<false>,
         PlanarRowFormat2Scalar},
        {PlanarRow16Sse2<true>, PlanarRow16Sse2<false>, PlanarRow24Ssse3<true, VIDEO_RANGE>,
         PlanarRow24Ssse3<false, VIDEO_RANGE>, PlanarRow24Ssse3<true, FULL_RANGE>},
        {PlanarRow16Avx2<true>, PlanarRow16Avx2<false>, PlanarRow24Avx2<true, VIDEO_RANGE>,
         PlanarRow24Avx2<false, VIDEO_RANGE>, PlanarRow24Avx2<true, FULL_RANGE>},
    };
#else
    level = JPEG_SIMD_SCALAR;
    static constexpr PlanarRowRoutine ROWS[1][5] = {{PlanarRow16Scalar<true>, PlanarRow16Scalar<false>,
                                                     PlanarRow24Scalar<true>, PlanarRow24Scalar<false>,
                                                     PlanarRowFormat2Scalar}};
#endif
    return ROWS[level < 0 ? 0 : level][column];
}

}  // namespace

PlanarRowRoutine PlanarRowForOutputType(int outputType, int level)
{
    if (outputType < JPEG_OUTPUT_YCBYCR || outputType > JPEG_OUTPUT_RGB)
        return nullptr;
    return ChooseRow(outputType - 1, level);
}

void ConvertPlanarToFormat2(uint8_t* dest, int width, int height, const uint8_t* planar, int level)
{
    const PlanarRowRoutine row = ChooseRow(4, level);
    const int pairs = width / 2;
    const size_t lumaSize = static_cast<size_t>(width) * height;
    const uint8_t* cb = planar + lumaSize;
    const uint8_t* cr = cb + static_cast<size_t>(pairs) * height;
    for (int r = 0; r < height; ++r)
        row(dest + static_cast<size_t>(height - 1 - r) * width * 3, planar + static_cast<size_t>(r) * width,
            cb + static_cast<size_t>(r) * pairs, cr + static_cast<size_t>(r) * pairs, pairs);
}

// ---- Frame-read conversions ----------------------------------------------------------------

namespace {

using RowConverter = void (*)(uint8_t* d, const uint8_t* s, int pairs);

void ConvertRowFormat2Scalar(uint8_t* d, const uint8_t* s, int pairs)
{
    for (int j = 0; j < pairs; ++j, s += 4, d += 6)
        StoreBgrPair(d, ConvertPair(s));
}

#if defined(__x86_64__) || defined(__i386__)

// Sixteen pixels per step: the samples of eight packed pairs are gathered and converted as the
// planar rows convert theirs (full range), so every byte equals the scalar routine's.
__attribute__((target("ssse3"))) void ConvertRowFormat2Ssse3(uint8_t* d, const uint8_t* s, int pairs)
{
    const __m128i yMask = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i cbMask = _mm_setr_epi8(1, 5, 9, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i crMask = _mm_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    int j = 0;
    for (; j + 8 <= pairs; j += 8, s += 32, d += 48) {
        const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        const __m128i y = _mm_unpacklo_epi64(_mm_shuffle_epi8(s0, yMask), _mm_shuffle_epi8(s1, yMask));
        const __m128i cb = _mm_unpacklo_epi32(_mm_shuffle_epi8(s0, cbMask), _mm_shuffle_epi8(s1, cbMask));
        const __m128i cr = _mm_unpacklo_epi32(_mm_shuffle_epi8(s0, crMask), _mm_shuffle_epi8(s1, crMask));
        const Rgb16 p = ConvertSixteen(y, cb, cr, FULL_RANGE);
        StoreInterleaved(d, p.b, p.g, p.r);
    }
    ConvertRowFormat2Scalar(d, s, pairs - j);
}

RowConverter ChooseRowFormat2()
{
    return HasSsse3() ? ConvertRowFormat2Ssse3 : ConvertRowFormat2Scalar;
}

#else

RowConverter ChooseRowFormat2()
{
    return ConvertRowFormat2Scalar;
}

#endif

// Chosen once, on first use.
const RowConverter ROW_FORMAT2 = ChooseRowFormat2();

}  // namespace

void ConvertPackedToFormat2(uint8_t* dest, int width, int height, const uint8_t* source)
{
    const int pairs = width / 2;
    for (int r = 0; r < height; ++r)
        ROW_FORMAT2(dest + static_cast<size_t>(height - 1 - r) * width * 3, source + static_cast<size_t>(r) * width * 2,
                    pairs);
}

void ConvertPackedToFormat2Scalar(uint8_t* dest, int width, int height, const uint8_t* source)
{
    const int pairs = width / 2;
    for (int r = 0; r < height; ++r)
        ConvertRowFormat2Scalar(dest + static_cast<size_t>(height - 1 - r) * width * 3,
                                source + static_cast<size_t>(r) * width * 2, pairs);
}

void ConvertPackedToFormat4(uint8_t* dest, int width, int height, const uint8_t* source)
{
    const int pairs = width / 2;
    for (int r = 0; r < height; ++r) {
        const uint8_t* s = source + static_cast<size_t>(r) * width * 2;
        uint8_t* d = dest + static_cast<size_t>(height - 1 - r) * width * 2;
        for (int j = 0; j < pairs; ++j, s += 4, d += 4) {
            const PairRgb p = ConvertPair(s);
            Store565(d, p.r0, p.g0, p.b0);
            Store565(d + 2, p.r1, p.g1, p.b1);
        }
    }
}

void ConvertPackedToFormat6(uint8_t* dest, int width, int height, const uint8_t* source)
{
    const int pairs = width / 2;
    for (int r = 0; r < height; ++r) {
        const uint8_t* s = source + static_cast<size_t>(r) * width * 2;
        uint8_t* d = dest + static_cast<size_t>(height - 1 - r) * width;
        for (int j = 0; j < pairs; ++j, s += 4, d += 2) {
            d[0] = s[0];
            d[1] = s[2];
        }
    }
}
