// Routine levels of the frame path, shared by the JPEG decoder, its inverse DCT and the pixel
// routines: which SIMD level runs, and the planar row routine's signature. Below both the
// decoder (jpeg_decoder.h) and the pixel routines (pixel_convert.h), so neither includes the
// other for them.
#pragma once

#include <cstdint>

// Writes one output row from planar rows: 2 x pairs luma samples, `pairs` Cb and Cr samples.
using JpegRowWriter = void (*)(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int pairs);

// Routine levels. The scalar level decodes each MCU into the work buffer and packs it with the
// MCU packers (the reference); the SIMD levels write every band as planes with the SSE2 (or AVX2,
// two blocks at once) inverse DCT and turn them into output rows with SIMD row writers. Every
// level gives the same bytes.
constexpr int JPEG_SIMD_SCALAR = 0;
constexpr int JPEG_SIMD_SSE = 1;
constexpr int JPEG_SIMD_AVX2 = 2;
// The highest level this CPU runs (chosen at run time from its features).
int JpegBestSimdLevel();
