// Image filters of the imaging toolkit: resizing and sharpening, in place on a bitmap record or
// straight from a device-independent bitmap, and the colour value rows of a still and their
// red/blue correction.
#pragma once

#include "platform/imaging/imaging_kernel.h"

// Resize modes. Mode 4 is the one the still processing asks for: bilinear interpolation between
// the four nearest source pixels, with pixel centres aligned (a 2:1 stretch puts each source
// row halfway between two output rows, never repeats rows as nearest-neighbour would).
constexpr int RESIZE_BILINEAR = 4;

// Scales the image to `width` x `height` with `mode` (RESIZE_BILINEAR only).
int ImageResize(ImageBitmap* bitmap, int width, int height, int mode);

// Sharpens the image in place with an unsharp mask: each channel moves away from its 3 x 3
// binomial blur (weights 1 2 1 / 2 4 2 / 1 2 1, edges repeated) by amount = strength / 500, so
// strength 200 adds 0.4 times the detail, 250 adds 0.5, 600 adds 1.2 and 900 adds 1.8; results
// are clamped to 0..255. Strength 0 changes nothing; strengths outside 0..1000 are refused.
int ImageSharpen(ImageBitmap* bitmap, int strength);

// Makes `bitmap` the rectangle (left, top, width, height) of the picture in a device-independent
// bitmap (`header`, `bits`, `bitsLength` as for ImageCreateFromDib), sharpened by `strength`
// exactly as ImageSharpen sharpens the whole picture before ImageTrim cuts the rectangle out: its
// border pixels are blurred with the picture's pixels just outside it. Only the rectangle and the
// rows and columns around it are read; the picture is never copied whole. Strength 0 gives the
// rectangle as it is. IMAGE_INVALID for a bitmap ImageCreateFromDib refuses, a rectangle outside
// the picture or a strength outside 0..1000; any image the record held before is freed.
int ImageCreateSharpenedFromDib(ImageBitmap* bitmap, const BitmapInfoHeader& header, const uint8_t* bits,
                                size_t bitsLength, int left, int top, int width, int height, int strength);

// `count` pixels of B, G, R bytes as colour values.
void ImageRowToColours(const uint8_t* bgr, int count, ColourValue* colours);
// `count` colour values as B, G, R bytes, with `redOffset` added to red and `blueOffset` to blue
// (each -255..255) and clamped to 0..255; green is copied as it is.
void ImageColoursToRow(const ColourValue* colours, int count, int redOffset, int blueOffset, uint8_t* bgr);

// The vector instructions sharpening and the colour rows use: AVX2 when the processor has it
// (chosen at the first use), else SSE2. Both give the same bytes; tests run each in turn.
enum class ImageVectorSet { Sse2, Avx2 };
// Uses `set` from now on; false (and nothing changes) when the processor lacks it.
bool ImageSelectVectorSet(ImageVectorSet set);
