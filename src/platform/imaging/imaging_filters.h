// Image filters of the imaging toolkit: resizing and sharpening, in place on a bitmap record.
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
