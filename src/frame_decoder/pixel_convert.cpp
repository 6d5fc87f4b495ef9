// Output packers of the JPEG decoder and the frame-read conversions.
#include "frame_decoder/pixel_convert.h"

#include <cstddef>

#include "frame_decoder/pixel_rows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Turns decoded 4:2:2 pictures, in which two neighbouring pixels share one Cb and one Cr sample,
// into packed YCbCr, 24-bit colour, 16-bit 5-6-5 or luma-only rows. Three input layouts arrive
// here: an MCU work buffer (left luma, right luma, Cb, Cr, one slot each), three separate planes,
// and packed Y Cb Y Cr rows. Planar and MCU input goes through row routines of one shared
// signature, so ChooseRow can swap scalar and SIMD versions freely. SIMD loops handle whole groups
// of pixels and pass the remainder to the scalar routine with the same arithmetic. The frame-read
// conversions write their rows bottom-up.
constexpr int SLOT = 128;  // bytes between the blocks of an MCU in the work buffer

inline uint8_t Clamp255(int x)
{
    return static_cast<uint8_t>(x < 0 ? 0 : (x > 255 ? 255 : x));
}

// Row r of an MCU's left (half 0) or right (half 1) luma block.
inline const uint8_t* LumaRow(const uint8_t* mcu, int r, int half)
{
    return mcu + half * SLOT + r * 8;
}

// Full-range conversion of one packed pair to B, G, R for each of its two pixels.
struct PairRgb {
    uint8_t b0, g0, r0, b1, g1, r1;
};

inline PairRgb ConvertPair(int y0, int y1, int cb, int cr)
{
    // Coefficients are scaled by 1024 and the final shift by 10 rounds down, with no rounding
    // constant. For y0 = 100, cb = 128, cr = 228: red is (102400 + 139800) >> 10 = 236, green is
    // (102400 - 71600) >> 10 = 30 and blue stays 100. Sums can be negative or exceed 255 << 10, so
    // the clamp comes after the shift.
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
    // Packed bytes are Y0, Cb, Y1, Cr, so the two luma samples sit at offsets 0 and 2.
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
    // Red takes bits 11..15, green 5..10 and blue 0..4; the low byte is stored first whatever the
    // machine's byte order. For r = 236, g = 30, b = 100 the word is 0xE8EC, stored as EC, E8.
    const unsigned v = ((r >> 3) << 11) | ((g & 0xFCu) << 3) | (b >> 3);
    d[0] = static_cast<uint8_t>(v);
    d[1] = static_cast<uint8_t>(v >> 8);
}

// ---- Scalar rows ---------------------------------------------------------------------------

template <bool yFirst>
void PlanarRow16Scalar(uint8_t* o, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int pairs)
{
    for (int j = 0; j < pairs; ++j, o += 4) {
        // With yFirst the four bytes are Y0, Cb, Y1, Cr; without it they are Cb, Y0, Cr, Y1.
        o[yFirst ? 0 : 1] = y[2 * j];
        o[yFirst ? 1 : 0] = cb[j];
        o[yFirst ? 2 : 3] = y[2 * j + 1];
        o[yFirst ? 3 : 2] = cr[j];
    }
}

// The video-range BT.601 conversion (10-bit fixed point) of output types 3 and 4.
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
            // Luma 16 maps to 0, and darker samples go negative and rely on the clamp. Luma 235
            // with neutral chroma gives 1192 * 219 >> 10 = 254, and 236 and above saturate at 255.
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

// Packs an MCU with a scalar row routine: each of its eight rows is two rows of four pixel pairs,
// one per luma block, `pairBytes` bytes per pair in the output.
template <PlanarRowRoutine row, int pairBytes> inline void PackMcuRows(const uint8_t* mcu, uint8_t* out, int stride)
{
    for (int r = 0; r < 8; ++r)
        for (int half = 0; half < 2; ++half) {
            // The chroma blocks span all 16 pixels of the MCU, so the left luma block uses chroma
            // columns 0..3 and the right one columns 4..7. For row 3, half 1, the chroma index is
            // 3 * 8 + 4 = 28, while the luma row starts at 128 + 24 = 152.
            const int chroma = r * 8 + 4 * half;
            row(out + r * stride + 4 * pairBytes * half, LumaRow(mcu, r, half), mcu + 2 * SLOT + chroma,
                mcu + 3 * SLOT + chroma, 4);
        }
}

}  // namespace

// ---- Decoder packers and band writers ------------------------------------------------------

void PackMcuYCbYCr(const uint8_t* mcu, uint8_t* out, int stride)
{
    // A pair takes 4 bytes in the 16-bit formats and 6 in the 24-bit ones; this second argument
    // must match the row routine, because it places the right half of each output row.
    PackMcuRows<PlanarRow16Scalar<true>, 4>(mcu, out, stride);
}

void PackMcuCbYCrY(const uint8_t* mcu, uint8_t* out, int stride)
{
    PackMcuRows<PlanarRow16Scalar<false>, 4>(mcu, out, stride);
}

void PackMcuBgr(const uint8_t* mcu, uint8_t* out, int stride)
{
    PackMcuRows<PlanarRow24Scalar<true>, 6>(mcu, out, stride);
}

void PackMcuRgb(const uint8_t* mcu, uint8_t* out, int stride)
{
    PackMcuRows<PlanarRow24Scalar<false>, 6>(mcu, out, stride);
}

// ---- Planar rows ---------------------------------------------------------------------------

namespace {

// The SIMD rows convert pixels through pixel_rows::ConvertPixels, whose exact arithmetic gives
// the scalar routines' bytes; the AVX2 level's rows are in pixel_convert_avx2.cpp.

#if defined(__x86_64__) || defined(__i386__)

struct Sse2Lanes {
    // The lane set handed to pixel_rows::ConvertPixels. Being in the anonymous namespace, it does
    // not clash with the type of the same name in jpeg_idct.cpp.
    SIMD_LANE_OPERATIONS(__m128i, _mm, si128)
};

constexpr pixel_rows::InterleaveMasks<16> INTERLEAVE = pixel_rows::MakeInterleaveMasks<16>();

// B, G, R of sixteen pixels (eight pairs) as bytes.
struct Rgb16 {
    __m128i b, g, r;
};

// `y`: sixteen luma samples; `cb`, `cr`: eight chroma samples each, in their low halves.
__attribute__((target("ssse3"))) inline Rgb16 ConvertSixteen(__m128i yv, __m128i cb, __m128i cr, const RgbConstants& k)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(128);
    // Widened to 16 bits and centred, chroma lies in -128..127, as in the scalar routines.
    const __m128i u = _mm_sub_epi16(_mm_unpacklo_epi8(cb, zero), bias);
    const __m128i v = _mm_sub_epi16(_mm_unpacklo_epi8(cr, zero), bias);
    const __m128i yOffset = _mm_set1_epi16(k.yOffset);
    pixel_rows::Channels<Sse2Lanes> c[2];
    for (int half = 0; half < 2; ++half) {
        const __m128i yy =
            _mm_sub_epi16(half == 0 ? _mm_unpacklo_epi8(yv, zero) : _mm_unpackhi_epi8(yv, zero), yOffset);
        // Each chroma sample is doubled to cover its two pixels: u0, u0, u1, u1 and so on, lined
        // up with the eight luma lanes of this half.
        const __m128i uu = half == 0 ? _mm_unpacklo_epi16(u, u) : _mm_unpackhi_epi16(u, u);
        const __m128i vv = half == 0 ? _mm_unpacklo_epi16(v, v) : _mm_unpackhi_epi16(v, v);
        c[half] = pixel_rows::ConvertPixels<Sse2Lanes>(yy, uu, vv, k);
    }
    // The unsigned saturating pack does the work of Clamp255 and joins the two halves in pixel
    // order.
    return {_mm_packus_epi16(c[0].b, c[1].b), _mm_packus_epi16(c[0].g, c[1].g), _mm_packus_epi16(c[0].r, c[1].r)};
}

// 48 bytes of three interleaved channels: first, second, third, first, ...
__attribute__((target("ssse3"))) inline void StoreInterleaved(uint8_t* o, __m128i c0, __m128i c1, __m128i c2)
{
    for (int block = 0; block < 3; ++block) {
        const __m128i* m = reinterpret_cast<const __m128i*>(INTERLEAVE.m[block]);
        // Three consecutive masks per block, one per channel, pick the bytes that channel
        // contributes. The OR merges them correctly only if each output byte is selected by one
        // mask and zeroed by the other two. The aligned loads need the table to be 16-byte
        // aligned.
        const __m128i v = _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(c0, _mm_load_si128(m)), _mm_shuffle_epi8(c1, _mm_load_si128(m + 1))),
            _mm_shuffle_epi8(c2, _mm_load_si128(m + 2)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16 * block), v);
    }
}

}  // namespace

// ---- The SSE level's rows, also the tails of the AVX2 level's --------------------------------

namespace pixel_rows {

template <bool yFirst>
void PlanarRow16Sse2(uint8_t* o, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int pairs)
{
    int j = 0;
    // A step runs only when eight whole pairs remain, since it reads 16 luma and 8 + 8 chroma
    // bytes and writes 32; nothing beyond the row is touched.
    for (; j + 8 <= pairs; j += 8, o += 32) {
        const __m128i yv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 2 * j));
        // Chroma is first interleaved as Cb0, Cr0, Cb1, Cr1; interleaving that with luma then
        // yields Y0, Cb0, Y1, Cr0, or the chroma-first order when the operands are swapped.
        const __m128i c = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + j)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + j)));
        const __m128i lo = yFirst ? _mm_unpacklo_epi8(yv, c) : _mm_unpacklo_epi8(c, yv);
        const __m128i hi = yFirst ? _mm_unpackhi_epi8(yv, c) : _mm_unpackhi_epi8(c, yv);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), hi);
    }
    // Finishes the pairs that do not fill a step: with 11 pairs, j is 8 and 3 remain. The loop has
    // already advanced `o`, but the inputs still need the offset j. With nothing left the call
    // does nothing.
    PlanarRow16Scalar<yFirst>(o, y + 2 * j, cb + j, cr + j, pairs - j);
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
    // The tail must use the same coefficients as the vector part, or the last pixels of a row
    // would differ in colour. PlanarRowFormat2Scalar writes B, G, R regardless of `bgr`, so the
    // full-range constants go with bgr = true only.
    if constexpr (k == VIDEO_RANGE)
        PlanarRow24Scalar<bgr>(o, y + 2 * j, cb + j, cr + j, pairs - j);
    else
        PlanarRowFormat2Scalar(o, y + 2 * j, cb + j, cr + j, pairs - j);
}

// The template bodies live in this source file, so other translation units can link only to the
// combinations instantiated here; a new combination needs its own line.
template void PlanarRow16Sse2<true>(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int);
template void PlanarRow16Sse2<false>(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int);
template void PlanarRow24Ssse3<true, VIDEO_RANGE>(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int);
template void PlanarRow24Ssse3<false, VIDEO_RANGE>(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int);
template void PlanarRow24Ssse3<true, FULL_RANGE>(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int);

}  // namespace pixel_rows

namespace {

bool HasSsse3()
{
    // ROW_FORMAT2 reaches this function from a namespace-scope initialiser, which may run before
    // the CPU feature data has been set up, hence the explicit call.
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}

#endif

// Index: 0 scalar, 1 SSE, 2 AVX2; columns: output types 1..4, then format 2.
PlanarRowRoutine ChooseRow(int column, int level)
{
    // Caps the request at what the CPU runs, so asking for AVX2 on an SSE-only machine gives level
    // 1. This precedes the SSSE3 test so that a lowered level is tested too.
    if (level > JpegBestSimdLevel())
        level = JpegBestSimdLevel();
#if defined(__x86_64__) || defined(__i386__)
    static const bool ssse3 = HasSsse3();
    // Columns 0 and 1 need only SSE2, but the 24-bit rows use the SSSE3 byte shuffle. Without it
    // those columns drop to scalar while the 16-bit ones stay at the SSE level.
    if (level == JPEG_SIMD_SSE && column >= 2 && !ssse3)
        level = JPEG_SIMD_SCALAR;
    static constexpr PlanarRowRoutine ROWS[3][5] = {
        {PlanarRow16Scalar<true>, PlanarRow16Scalar<false>, PlanarRow24Scalar<true>, PlanarRow24Scalar<false>,
         PlanarRowFormat2Scalar},
        {pixel_rows::PlanarRow16Sse2<true>, pixel_rows::PlanarRow16Sse2<false>,
         pixel_rows::PlanarRow24Ssse3<true, VIDEO_RANGE>, pixel_rows::PlanarRow24Ssse3<false, VIDEO_RANGE>,
         pixel_rows::PlanarRow24Ssse3<true, FULL_RANGE>},
        {pixel_rows::PlanarRow16Avx2<true>, pixel_rows::PlanarRow16Avx2<false>,
         pixel_rows::PlanarRow24Avx2<true, VIDEO_RANGE>, pixel_rows::PlanarRow24Avx2<false, VIDEO_RANGE>,
         pixel_rows::PlanarRow24Avx2<true, FULL_RANGE>},
    };
#else
    // The table has a single row on this build, so any requested level must become index 0.
    level = JPEG_SIMD_SCALAR;
    static constexpr PlanarRowRoutine ROWS[1][5] = {{PlanarRow16Scalar<true>, PlanarRow16Scalar<false>,
                                                     PlanarRow24Scalar<true>, PlanarRow24Scalar<false>,
                                                     PlanarRowFormat2Scalar}};
#endif
    // Negative levels count as scalar. `column` is not checked and must be 0..4.
    return ROWS[level < 0 ? 0 : level][column];
}

}  // namespace

PlanarRowRoutine PlanarRowForOutputType(int outputType, int level)
{
    // The range test and the subtraction below rely on the four output types being consecutive and
    // starting at 1. Any other type yields a null pointer instead of a routine.
    if (outputType < JPEG_OUTPUT_YCBYCR || outputType > JPEG_OUTPUT_RGB)
        return nullptr;
    return ChooseRow(outputType - 1, level);
}

void ConvertPlanarToFormat2(uint8_t* dest, int width, int height, const uint8_t* planar, int level)
{
    const PlanarRowRoutine row = ChooseRow(4, level);
    const int pairs = width / 2;
    // The planes follow one another without padding: for 640 x 480, Cb starts at byte 307200 and
    // Cr at 460800. Widening before the multiplication keeps large sizes from overflowing int.
    const size_t lumaSize = static_cast<size_t>(width) * height;
    const uint8_t* cb = planar + lumaSize;
    const uint8_t* cr = cb + static_cast<size_t>(pairs) * height;
    // Source row 0 lands in the last destination row. With an odd width the final column belongs
    // to no pair and its destination bytes are left unwritten.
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
    // Mask entries of -1 produce zero bytes. Each 16-byte load holds four packed pairs, giving
    // eight luma, four Cb and four Cr samples, gathered at the bottom of the register.
    const __m128i yMask = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i cbMask = _mm_setr_epi8(1, 5, 9, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i crMask = _mm_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    int j = 0;
    for (; j + 8 <= pairs; j += 8, s += 32, d += 48) {
        const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        const __m128i y = _mm_unpacklo_epi64(_mm_shuffle_epi8(s0, yMask), _mm_shuffle_epi8(s1, yMask));
        // Joining the low 32 bits of both shuffles puts the eight Cb samples in the low half,
        // where ConvertSixteen reads them; Cr is treated likewise.
        const __m128i cb = _mm_unpacklo_epi32(_mm_shuffle_epi8(s0, cbMask), _mm_shuffle_epi8(s1, cbMask));
        const __m128i cr = _mm_unpacklo_epi32(_mm_shuffle_epi8(s0, crMask), _mm_shuffle_epi8(s1, crMask));
        const Rgb16 p = ConvertSixteen(y, cb, cr, FULL_RANGE);
        StoreInterleaved(d, p.b, p.g, p.r);
    }
    // Both pointers were advanced by the loop, so only the count needs adjusting here.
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
    // Packed source rows take two bytes per pixel and output rows three, both without padding.
    // Rows are reversed vertically, so source and destination must be separate buffers.
    for (int r = 0; r < height; ++r)
        ROW_FORMAT2(dest + static_cast<size_t>(height - 1 - r) * width * 3, source + static_cast<size_t>(r) * width * 2,
                    pairs);
}

void ConvertPackedToFormat2Scalar(uint8_t* dest, int width, int height, const uint8_t* source)
{
    const int pairs = width / 2;
    // Same traversal as ConvertPackedToFormat2, but bound to the scalar row whatever the CPU
    // supports.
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
            // Store565 takes red first, unlike the B, G, R order of PairRgb's fields.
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
            // Keeps just the two luma samples, unscaled, and skips the chroma at s[1] and s[3], so
            // each pixel becomes one byte.
            d[0] = s[0];
            d[1] = s[2];
        }
    }
}
