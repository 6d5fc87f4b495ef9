// Resizing and sharpening on pixel memory, in integer fixed point.
#include "platform/imaging/imaging_filters.h"

#include <algorithm>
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

int ImageSharpen(ImageBitmap* bitmap, int strength)
{
    if (bitmap == nullptr || !ImageIsAllocated(*bitmap) || strength < 0 || strength > 1000)
        return IMAGE_INVALID;
    if (strength == 0)
        return IMAGE_SUCCESS;
    const int width = bitmap->width;
    const int height = bitmap->height;
    const size_t rowValues = static_cast<size_t>(width) * 3;
    // The blur is separable: each row's horizontal 1 2 1 sums are made once, from the row as it
    // was, before the row is sharpened; three rows of sums roll down the picture. So the
    // picture is sharpened in place without a copy of it.
    std::vector<int> sums;
    try {
        sums.resize(3 * rowValues);
    } catch (const std::bad_alloc&) {
        return IMAGE_NO_MEMORY;
    }
    auto horizontal = [width](const uint8_t* row, int* out) {
        const int last = (width - 1) * 3;
        for (int k = 0; k < 3; ++k) {
            const int right = width > 1 ? row[3 + k] : row[k];
            const int left = width > 1 ? row[last - 3 + k] : row[last + k];
            out[k] = 3 * row[k] + right;  // the edge pixel repeated: 1 + 2 on itself
            out[last + k] = 3 * row[last + k] + left;
        }
        for (int i = 3; i < last; ++i)
            out[i] = row[i - 3] + 2 * row[i] + row[i + 3];
    };
    // amount = strength / 500 in 1/256 units; the blur sum carries a factor of 16.
    const int amount = (strength * WEIGHT_ONE + 250) / 500;
    int* above = sums.data();
    int* here = above + rowValues;
    int* below = here + rowValues;
    horizontal(ImageRow(*bitmap, 0), here);
    std::copy(here, here + rowValues, above);  // the top row repeated
    for (int y = 0; y < height; ++y) {
        uint8_t* row = ImageRow(*bitmap, y);
        if (y + 1 < height)
            horizontal(ImageRow(*bitmap, y + 1), below);
        else
            std::copy(here, here + rowValues, below);  // the bottom row repeated
        for (size_t i = 0; i < rowValues; ++i) {
            const int blur16 = above[i] + 2 * here[i] + below[i];
            const int detail16 = row[i] * 16 - blur16;
            // Rounded to nearest; the shift is arithmetic, so negative details round too.
            const int v = row[i] + ((detail16 * amount + 2048) >> 12);
            row[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
        int* done = above;
        above = here;
        here = below;
        below = done;
    }
    return IMAGE_SUCCESS;
}
