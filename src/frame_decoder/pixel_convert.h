// Pixel routines of the frame path: the four output packers of the JPEG decoder and the three
// conversions a frame read applies to a packed 4:2:2 frame. Integer arithmetic on 8-bit
// samples, results clamped to 0..255, arithmetic right shifts.
#pragma once

#include <cstdint>

#include "frame_decoder/routine_levels.h"

// ---- Decoder output types ------------------------------------------------------------------
// An MCU is four 8 x 8 sample blocks 128 bytes apart (Y pixels 0..7, Y pixels 8..15, Cb, Cr);
// pixel pair j of a row uses luma pixels 2j, 2j + 1 and chroma sample j.
//
//  type 1: Y(2j) Cb(j) Y(2j+1) Cr(j), 16 bits per pixel, top-down
//  type 2: Cb(j) Y(2j) Cr(j) Y(2j+1), 16 bits per pixel, top-down
//  type 3: B G R per pixel (video-range BT.601), 24 bits per pixel, bottom-up
//  type 4: R G B per pixel (video-range BT.601), 24 bits per pixel, bottom-up
constexpr int JPEG_OUTPUT_YCBYCR = 1;
constexpr int JPEG_OUTPUT_CBYCRY = 2;
constexpr int JPEG_OUTPUT_BGR = 3;
constexpr int JPEG_OUTPUT_RGB = 4;

// Packers: `out` is where the MCU's top row goes; `stride` the distance to the next row down in
// the image (negative for the bottom-up types).
void PackMcuYCbYCr(const uint8_t* mcu, uint8_t* out, int stride);
void PackMcuCbYCrY(const uint8_t* mcu, uint8_t* out, int stride);
void PackMcuBgr(const uint8_t* mcu, uint8_t* out, int stride);
void PackMcuRgb(const uint8_t* mcu, uint8_t* out, int stride);

// ---- Planar rows ---------------------------------------------------------------------------
// The decoder's fast routines first write each band as three planes (Y, Cb, Cr), then turn
// each image row into its output row. A row routine takes `pairs` pixel pairs: 2 x pairs luma
// samples and `pairs` samples of each chroma plane (pair j uses chroma j), and writes the
// row as the output type (or format 2) would hold those pixels. The SIMD levels give the bytes
// of the scalar level (the formulas above) for every input.
// Levels: JPEG_SIMD_* (routine_levels.h); the SSE level uses SSSE3 for the 24-bit rows and falls
// back to scalar rows on a CPU without it.
using PlanarRowRoutine = JpegRowWriter;
// Row routine for decoder output type 1..4 at `level` (capped to JpegBestSimdLevel()).
PlanarRowRoutine PlanarRowForOutputType(int outputType, int level);

// Planar 4:2:2 frame: Y (width x height), then Cb and Cr ((width / 2) x height each), rows top
// first. Converted to format 2 exactly as ConvertPackedToFormat2 converts the packed frame with
// the same samples.
void ConvertPlanarToFormat2(uint8_t* dest, int width, int height, const uint8_t* planar, int level = JPEG_SIMD_AVX2);

// ---- Frame-read conversions ----------------------------------------------------------------
// Source: packed Y0 Cb Y1 Cr rows of width x 2 bytes, top row first, full-range samples.
// Destination rows are bottom-up (source row r lands in destination row height - 1 - r) and
// unpadded. The width must be even.
//
//  format 2: B, G, R bytes, stride width x 3
//  format 4: one little-endian u16 per pixel, 5-6-5 (R high), stride width x 2
//  format 6: the luma byte, stride width
void ConvertPackedToFormat2(uint8_t* dest, int width, int height, const uint8_t* source);
// The same as format 2, always through the plain per-pixel loop (the reference for tests).
void ConvertPackedToFormat2Scalar(uint8_t* dest, int width, int height, const uint8_t* source);
void ConvertPackedToFormat4(uint8_t* dest, int width, int height, const uint8_t* source);
void ConvertPackedToFormat6(uint8_t* dest, int width, int height, const uint8_t* source);
