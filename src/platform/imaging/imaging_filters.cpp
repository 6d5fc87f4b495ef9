// Resizing, sharpening and colour rows on pixel memory, in integer fixed point. Sharpening and
// the colour rows run on SSE2 (every x86-64 processor) or, chosen once at run time, AVX2.
#include "platform/imaging/imaging_filters.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Bilinear weights are 8-bit fractions: 256 is a whole pixel.
constexpr int WEIGHT_ONE = 256;

// For each output coordinate, the two source coordinates it lies between and the weight of the
// second, with pixel centres aligned: source = (out + 0.5) x in / out_size - 0.5, clamped to the
// image. Integer arithmetic in units of 1 / (2 x outSize) avoids rounding drift.
struct Tap {
    int first;
    int second;
    int weight;  // of `second`, 0..256
};

std::vector<Tap> BilinearTaps(int inSize, int outSize)
{
    std::vector<Tap> taps(static_cast<size_t>(outSize));
    const int64_t denominator = 2 * static_cast<int64_t>(outSize);
    for (int out = 0; out < outSize; ++out) {
        // Position in source pixels times `denominator`.
        int64_t position = (2 * static_cast<int64_t>(out) + 1) * inSize - outSize;
        if (position < 0)
            position = 0;
        int first = static_cast<int>(position / denominator);
        int weight = static_cast<int>((position % denominator) * WEIGHT_ONE / denominator);
        if (first >= inSize - 1) {
            first = inSize - 1;
            weight = 0;
        }
        taps[static_cast<size_t>(out)] = {first, first + 1 < inSize ? first + 1 : first, weight};
    }
    return taps;
}

}  // namespace

int ImageResize(ImageBitmap* bitmap, int width, int height, int mode)
{
    if (bitmap == nullptr || !ImageIsAllocated(*bitmap) || mode != RESIZE_BILINEAR || width <= 0 || height <= 0 ||
        width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE)
        return IMAGE_INVALID;
    ImageBitmap result;
    const int allocated = ImageAllocate(&result, width, height);
    if (allocated != IMAGE_SUCCESS)
        return allocated;
    const std::vector<Tap> columns = BilinearTaps(bitmap->width, width);
    const std::vector<Tap> rows = BilinearTaps(bitmap->height, height);
    for (int y = 0; y < height; ++y) {
        const Tap& r = rows[static_cast<size_t>(y)];
        const uint8_t* upper = ImageRow(*bitmap, r.first);
        const uint8_t* lower = ImageRow(*bitmap, r.second);
        const int wy = r.weight;
        uint8_t* out = ImageRow(result, y);
        for (int x = 0; x < width; ++x) {
            const Tap& c = columns[static_cast<size_t>(x)];
            const int wx = c.weight;
            const uint8_t* a = upper + c.first * 3;
            const uint8_t* b = upper + c.second * 3;
            const uint8_t* d = lower + c.first * 3;
            const uint8_t* e = lower + c.second * 3;
            for (int k = 0; k < 3; ++k) {
                const int top = a[k] * (WEIGHT_ONE - wx) + b[k] * wx;
                const int bottom = d[k] * (WEIGHT_ONE - wx) + e[k] * wx;
                out[x * 3 + k] = static_cast<uint8_t>((top * (WEIGHT_ONE - wy) + bottom * wy + 32768) >> 16);
            }
        }
    }
    ImageFree(bitmap);
    *bitmap = result;
    return IMAGE_SUCCESS;
}

// ---- Sharpening ------------------------------------------------------------------------------
//
// The unsharp mask of one channel value p with its 3 x 3 binomial blur: the blur's sum B (weights
// 1 2 1 / 2 4 2 / 1 2 1, 16 times the blur) is separable into vertical 1 2 1 sums V of three rows
// and their horizontal 1 2 1 sum, three values (one pixel) apart. With the detail d = 16 p - B and
// amount A = strength / 500 in 1/256 units, the result is p + ((d x A + 2048) >> 12), clamped to
// 0..255. The shift is arithmetic, so negative details round to nearest too. Every step is exact
// integer arithmetic, so the vector routines give the same bytes as the scalar ones.

namespace {

int SharpenAmount(int strength)
{
    return (strength * WEIGHT_ONE + 250) / 500;
}

uint8_t ClampByte(int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// The routines for one row, chosen once for the processor.
struct SharpenRoutines {
    // sums[i] = above[i] + 2 here[i] + below[i] for i in 0..count-1.
    void (*vertical)(const uint8_t* above, const uint8_t* here, const uint8_t* below, int count, int16_t* sums);
    // out[i] = the mask of here[i] for i in 0..count-1, whose vertical sums are sums[i], sums[i + 3] (its own)
    // and sums[i + 6].
    void (*mask)(const int16_t* sums, const uint8_t* here, int count, int amount, uint8_t* out);
};

void VerticalScalar(const uint8_t* above, const uint8_t* here, const uint8_t* below, int from, int count, int16_t* sums)
{
    for (int i = from; i < count; ++i)
        sums[i] = static_cast<int16_t>(above[i] + 2 * here[i] + below[i]);
}

void MaskScalar(const int16_t* sums, const uint8_t* here, int from, int count, int amount, uint8_t* out)
{
    for (int i = from; i < count; ++i) {
        const int blur16 = sums[i] + 2 * sums[i + 3] + sums[i + 6];
        const int detail16 = here[i] * 16 - blur16;
        out[i] = ClampByte(here[i] + ((detail16 * amount + 2048) >> 12));
    }
}

void VerticalSse2(const uint8_t* above, const uint8_t* here, const uint8_t* below, int count, int16_t* sums)
{
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(here + i));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + i));
        const __m128i low = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(c, zero)),
                                          _mm_slli_epi16(_mm_unpacklo_epi8(b, zero), 1));
        const __m128i high = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(c, zero)),
                                           _mm_slli_epi16(_mm_unpackhi_epi8(b, zero), 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i + 8), high);
    }
    VerticalScalar(above, here, below, i, count, sums);
}

// Eight results of the mask as 16-bit values. 8 d fits 16 bits (|d| <= 4080), and with twice the
// amount the product is 16 d A: its high half plus the top bit of its low half is
// (16 d A + 32768) >> 16 = (d A + 2048) >> 12, exactly.
inline __m128i MaskEightSse2(const int16_t* sums, __m128i p, __m128i twiceAmount)
{
    const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums));
    const __m128i s3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 3));
    const __m128i s6 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 6));
    const __m128i blur16 = _mm_add_epi16(_mm_add_epi16(s0, s6), _mm_slli_epi16(s3, 1));
    const __m128i detail8 = _mm_sub_epi16(_mm_slli_epi16(p, 7), _mm_slli_epi16(blur16, 3));
    const __m128i high = _mm_mulhi_epi16(detail8, twiceAmount);
    const __m128i low = _mm_mullo_epi16(detail8, twiceAmount);
    return _mm_add_epi16(p, _mm_add_epi16(high, _mm_srli_epi16(low, 15)));
}

void MaskSse2(const int16_t* sums, const uint8_t* here, int count, int amount, uint8_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i twiceAmount = _mm_set1_epi16(static_cast<int16_t>(2 * amount));
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(here + i));
        const __m128i low = MaskEightSse2(sums + i, _mm_unpacklo_epi8(p, zero), twiceAmount);
        const __m128i high = MaskEightSse2(sums + i + 8, _mm_unpackhi_epi8(p, zero), twiceAmount);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
    MaskScalar(sums, here, i, count, amount, out);
}

__attribute__((target("avx2"))) void VerticalAvx2(const uint8_t* above, const uint8_t* here, const uint8_t* below,
                                                  int count, int16_t* sums)
{
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i)));
        const __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(here + i)));
        const __m256i c = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(below + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i),
                            _mm256_add_epi16(_mm256_add_epi16(a, c), _mm256_slli_epi16(b, 1)));
    }
    VerticalScalar(above, here, below, i, count, sums);
}

// Sixteen values at once; the rounding multiply gives (8 d x A + 16384) >> 15 = (d A + 2048) >> 12.
__attribute__((target("avx2"))) void MaskAvx2(const int16_t* sums, const uint8_t* here, int count, int amount,
                                              uint8_t* out)
{
    const __m256i amountVector = _mm256_set1_epi16(static_cast<int16_t>(amount));
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i p = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(here + i)));
        const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + i));
        const __m256i s3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + i + 3));
        const __m256i s6 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + i + 6));
        const __m256i blur16 = _mm256_add_epi16(_mm256_add_epi16(s0, s6), _mm256_slli_epi16(s3, 1));
        const __m256i detail8 = _mm256_sub_epi16(_mm256_slli_epi16(p, 7), _mm256_slli_epi16(blur16, 3));
        const __m256i v = _mm256_add_epi16(p, _mm256_mulhrs_epi16(detail8, amountVector));
        const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
    }
    MaskScalar(sums, here, i, count, amount, out);
}

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}

ImageVectorSet& VectorSet()
{
    static ImageVectorSet set = HasAvx2() ? ImageVectorSet::Avx2 : ImageVectorSet::Sse2;
    return set;
}

const SharpenRoutines& Sharpen()
{
    static constexpr SharpenRoutines SSE2{VerticalSse2, MaskSse2};
    static constexpr SharpenRoutines AVX2{VerticalAvx2, MaskAvx2};
    return VectorSet() == ImageVectorSet::Avx2 ? AVX2 : SSE2;
}

// The vertical sums of one row of a rectangle `width` pixels wide: sums[3 ..] are the
// rectangle's, sums[0 .. 2] the pixel left of it and the three after the rectangle's the pixel right
// of it. `above`, `here` and `below` point at the rectangle's first pixel in the three rows; a
// neighbour outside the picture (`hasLeft`, `hasRight` false) is the edge pixel repeated.
void RowSums(const SharpenRoutines& r, const uint8_t* above, const uint8_t* here, const uint8_t* below, int width,
             bool hasLeft, bool hasRight, int16_t* sums)
{
    const int first = hasLeft ? -3 : 0;
    const int count = (width + (hasLeft ? 1 : 0) + (hasRight ? 1 : 0)) * 3;
    r.vertical(above + first, here + first, below + first, count, sums + 3 + first);
    int16_t* own = sums + 3;
    const size_t pixel = 3 * sizeof(int16_t);
    if (!hasLeft)
        std::memcpy(sums, own, pixel);
    if (!hasRight)
        std::memcpy(own + width * 3, own + (width - 1) * 3, pixel);
}

// Room for one row's sums: the rectangle and one pixel either side.
bool RowSumsBuffer(int width, std::vector<int16_t>* sums)
{
    try {
        sums->resize(static_cast<size_t>(width + 2) * 3);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

int ImageSharpen(ImageBitmap* bitmap, int strength)
{
    if (bitmap == nullptr || !ImageIsAllocated(*bitmap) || strength < 0 || strength > 1000)
        return IMAGE_INVALID;
    if (strength == 0)
        return IMAGE_SUCCESS;
    const int width = bitmap->width;
    const int height = bitmap->height;
    const size_t rowValues = static_cast<size_t>(width) * 3;
    // In place: each row's vertical sums are made before the row changes, and the row as it was is
    // kept for the mask and as the next row's upper neighbour. So no copy of the picture is made.
    std::vector<int16_t> sums;
    std::vector<uint8_t> before;
    try {
        before.resize(rowValues);
    } catch (const std::bad_alloc&) {
        return IMAGE_NO_MEMORY;
    }
    if (!RowSumsBuffer(width, &sums))
        return IMAGE_NO_MEMORY;
    const SharpenRoutines& r = Sharpen();
    const int amount = SharpenAmount(strength);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = ImageRow(*bitmap, y);
        const uint8_t* above = y > 0 ? before.data() : row;  // the top row repeated
        const uint8_t* below = y + 1 < height ? ImageRow(*bitmap, y + 1) : row;
        RowSums(r, above, row, below, width, false, false, sums.data());
        std::memcpy(before.data(), row, rowValues);
        r.mask(sums.data(), before.data(), static_cast<int>(rowValues), amount, row);
    }
    return IMAGE_SUCCESS;
}

int ImageCreateSharpenedFromDib(ImageBitmap* bitmap, const BitmapInfoHeader& header, const uint8_t* bits,
                                size_t bitsLength, int left, int top, int width, int height, int strength)
{
    DibRows source;
    if (bitmap == nullptr || !ImageDibRows(header, bits, bitsLength, &source) || width <= 0 || height <= 0 ||
        left < 0 || top < 0 || left > source.width - width || top > source.height - height || strength < 0 ||
        strength > 1000)
        return IMAGE_INVALID;
    ImageBitmap result;
    const int allocated = ImageAllocateUnfilled(&result, width, height);
    if (allocated != IMAGE_SUCCESS)
        return allocated;
    const size_t rowValues = static_cast<size_t>(width) * 3;
    std::vector<int16_t> sums;
    // Without room for the row sums the rectangle stays unsharpened, as ImageSharpen's failure leaves it.
    if (strength == 0 || !RowSumsBuffer(width, &sums)) {
        for (int y = 0; y < height; ++y)
            std::memcpy(ImageRow(result, y), source.Row(top + y) + static_cast<size_t>(left) * 3, rowValues);
    } else {
        const SharpenRoutines& r = Sharpen();
        const int amount = SharpenAmount(strength);
        const bool hasLeft = left > 0;
        const bool hasRight = left + width < source.width;
        const size_t offset = static_cast<size_t>(left) * 3;
        const size_t readValues = rowValues + (hasLeft ? 3 : 0) + (hasRight ? 3 : 0);
        for (int y = 0; y < height; ++y) {
            const int row = top + y;
            // Rows beyond the picture's top and bottom are its edge rows repeated.
            const uint8_t* above = source.Row(row > 0 ? row - 1 : row) + offset;
            const uint8_t* here = source.Row(row) + offset;
            const uint8_t* below = source.Row(row + 1 < source.height ? row + 1 : row) + offset;
            // The capture bitmap is usually out of the cache, and a bottom-up one is read backwards
            // row by row, which the processor's own prefetching does not follow: ask for the row
            // after `below` while this one is worked on.
            if (row + 2 < source.height) {
                const uint8_t* next = source.Row(row + 2) + offset - (hasLeft ? 3 : 0);
                for (size_t i = 0; i < readValues; i += 64)
                    _mm_prefetch(reinterpret_cast<const char*>(next + i), _MM_HINT_T0);
            }
            RowSums(r, above, here, below, width, hasLeft, hasRight, sums.data());
            r.mask(sums.data(), here, static_cast<int>(rowValues), amount, ImageRow(result, y));
        }
    }
    ImageFree(bitmap);
    *bitmap = result;
    return IMAGE_SUCCESS;
}

// ---- Colour rows ----------------------------------------------------------------------------

namespace {

struct ColourRoutines {
    void (*toColours)(const uint8_t* bgr, int count, ColourValue* colours);
    void (*toRow)(const ColourValue* colours, int count, int redOffset, int blueOffset, uint8_t* bgr);
};

// A pixel read as four bytes (B, G, R and the next pixel's blue), byte-swapped and shifted, is its
// colour value: one load instead of three. The last pixel is read byte by byte, as the row may end
// with it.
void ToColoursScalar(const uint8_t* bgr, int from, int count, ColourValue* colours)
{
    int j = from;
    for (; j + 1 < count; ++j) {
        uint32_t v;
        std::memcpy(&v, bgr + static_cast<size_t>(j) * 3, sizeof v);
        colours[j] = __builtin_bswap32(v) >> 8;
    }
    for (; j < count; ++j) {
        const uint8_t* p = bgr + static_cast<size_t>(j) * 3;
        colours[j] = MakeColour(p[2], p[1], p[0]);
    }
}

void ToRowScalar(const ColourValue* colours, int from, int count, int redOffset, int blueOffset, uint8_t* bgr)
{
    for (int j = from; j < count; ++j) {
        const ColourValue v = colours[j];
        uint8_t* p = bgr + static_cast<size_t>(j) * 3;
        p[0] = ClampByte(ColourBlue(v) + blueOffset);
        p[1] = static_cast<uint8_t>(ColourGreen(v));
        p[2] = ClampByte(ColourRed(v) + redOffset);
    }
}

void ToColoursPlain(const uint8_t* bgr, int count, ColourValue* colours)
{
    ToColoursScalar(bgr, 0, count, colours);
}

void ToRowPlain(const ColourValue* colours, int count, int redOffset, int blueOffset, uint8_t* bgr)
{
    ToRowScalar(colours, 0, count, redOffset, blueOffset, bgr);
}

// Eight pixels at once: 24 bytes in (read as two overlapping 16-byte halves, 28 bytes in all),
// eight colour values out; each lane reorders its four pixels with one byte shuffle.
__attribute__((target("avx2"))) void ToColoursAvx2(const uint8_t* bgr, int count, ColourValue* colours)
{
    const __m256i order = _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1,  //
                                           2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    int j = 0;
    for (; (j + 8) * 3 + 4 <= count * 3; j += 8) {
        const uint8_t* p = bgr + static_cast<size_t>(j) * 3;
        const __m256i pixels =
            _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 12), reinterpret_cast<const __m128i*>(p));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(colours + j), _mm256_shuffle_epi8(pixels, order));
    }
    ToColoursScalar(bgr, j, count, colours);
}

// Eight colour values at once: red and blue moved by saturating byte additions and subtractions,
// each lane's four pixels packed into 12 bytes, the two lanes' 12 bytes joined and stored as 24.
__attribute__((target("avx2"))) void ToRowAvx2(const ColourValue* colours, int count, int redOffset, int blueOffset,
                                               uint8_t* bgr)
{
    auto up = [](int offset) { return static_cast<uint32_t>(offset > 0 ? offset : 0); };
    auto down = [](int offset) { return static_cast<uint32_t>(offset < 0 ? -offset : 0); };
    const __m256i add = _mm256_set1_epi32(static_cast<int>(up(redOffset) | up(blueOffset) << 16));
    const __m256i subtract = _mm256_set1_epi32(static_cast<int>(down(redOffset) | down(blueOffset) << 16));
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
                                           2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    int j = 0;
    for (; j + 8 <= count; j += 8) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours + j));
        v = _mm256_subs_epu8(_mm256_adds_epu8(v, add), subtract);
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, order), join);
        uint8_t* out = bgr + static_cast<size_t>(j) * 3;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(packed, 1));
    }
    ToRowScalar(colours, j, count, redOffset, blueOffset, bgr);
}

// Without AVX2 the colour rows are plain loops: SSE2 has no byte shuffle to regroup 3-byte pixels.
const ColourRoutines& Colours()
{
    static constexpr ColourRoutines PLAIN{ToColoursPlain, ToRowPlain};
    static constexpr ColourRoutines AVX2{ToColoursAvx2, ToRowAvx2};
    return VectorSet() == ImageVectorSet::Avx2 ? AVX2 : PLAIN;
}

}  // namespace

bool ImageSelectVectorSet(ImageVectorSet set)
{
    if (set == ImageVectorSet::Avx2 && !HasAvx2())
        return false;
    VectorSet() = set;
    return true;
}

void ImageRowToColours(const uint8_t* bgr, int count, ColourValue* colours)
{
    Colours().toColours(bgr, count, colours);
}

void ImageColoursToRow(const ColourValue* colours, int count, int redOffset, int blueOffset, uint8_t* bgr)
{
    Colours().toRow(colours, count, std::clamp(redOffset, -255, 255), std::clamp(blueOffset, -255, 255), bgr);
}
