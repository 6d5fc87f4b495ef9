// Resizing and sharpening on pixel memory, in integer fixed point.
#include "platform/imaging/imaging_filters.h"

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

int ImageSharpen(ImageBitmap* bitmap, int strength)
{
    if (bitmap == nullptr || !ImageIsAllocated(*bitmap) || strength < 0 || strength > 1000)
        return IMAGE_INVALID;
    if (strength == 0)
        return IMAGE_SUCCESS;
    const int width = bitmap->width;
    const int height = bitmap->height;
    const size_t stride = static_cast<size_t>(bitmap->bytesPerLine);
    // The blur reads the unsharpened picture, so keep a copy of it.
    uint8_t* original = new (std::nothrow) uint8_t[stride * static_cast<size_t>(height)];
    if (original == nullptr)
        return IMAGE_NO_MEMORY;
    std::memcpy(original, bitmap->pixels, stride * static_cast<size_t>(height));
    // amount = strength / 500 in 1/256 units; the blur sum carries a factor of 16.
    const int amount = (strength * WEIGHT_ONE + 250) / 500;
    for (int y = 0; y < height; ++y) {
        const uint8_t* above = original + static_cast<size_t>(y > 0 ? y - 1 : 0) * stride;
        const uint8_t* here = original + static_cast<size_t>(y) * stride;
        const uint8_t* below = original + static_cast<size_t>(y + 1 < height ? y + 1 : y) * stride;
        uint8_t* out = ImageRow(*bitmap, y);
        for (int x = 0; x < width; ++x) {
            const int l = (x > 0 ? x - 1 : 0) * 3;
            const int c = x * 3;
            const int r = (x + 1 < width ? x + 1 : x) * 3;
            for (int k = 0; k < 3; ++k) {
                const int blur16 = above[l + k] + 2 * above[c + k] + above[r + k] + 2 * here[l + k] +
                                   4 * here[c + k] + 2 * here[r + k] + below[l + k] + 2 * below[c + k] +
                                   below[r + k];
                const int detail16 = here[c + k] * 16 - blur16;
                // Rounded to nearest; the shift is arithmetic, so negative details round too.
                int v = here[c + k] + ((detail16 * amount + 2048) >> 12);
                out[c + k] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
    }
    delete[] original;
    return IMAGE_SUCCESS;
}
