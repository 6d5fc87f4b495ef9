// File writing of the imaging toolkit: a bitmap record as a JPEG file (through libjpeg-turbo)
// or as a 24-bit Windows BMP file (our own writer).
#pragma once

#include <string>

#include "platform/imaging/imaging_kernel.h"

// Format codes of ImageWriteFile.
constexpr int FILE_FORMAT_BMP = 6;    // Windows bitmap, 24 bits, bottom row first
constexpr int FILE_FORMAT_JPEG = 23;  // baseline JFIF, 4:2:0 chroma, 24 bits

// The JPEG compression factor 0..255 (larger: smaller file, lower quality) as libjpeg quality
// 100..1: quality = 100 - round(factor x 99 / 255). Factor 0 gives 100, the station's default
// 10 gives 96, 128 gives 50, 255 gives 1; factors outside 0..255 count as the nearest end.
int JpegQualityFromFactor(int compressionFactor);

// Writes the image to `fileName` in `format` with `bitsPerPixel` (24 only). `qualityFactor` is
// the JPEG compression factor above (ignored for BMP). The file is replaced whole or not at all
// (platform/whole_file.h): a failed write leaves an existing file untouched, and a symbolic link
// at the name is replaced, never followed. IMAGE_SUCCESS when the whole file was written; on
// failure *errorNumber (when given) holds the errno value of the call that failed (EINVAL for a
// bad argument, ENOMEM when the file could not be encoded).
int ImageWriteFile(const std::string& fileName, const ImageBitmap& bitmap, int format, int bitsPerPixel,
                   int qualityFactor, int* errorNumber = nullptr);

// The bytes of the BMP file ImageWriteFile would write (a 14-byte file header, the 40-byte
// information header, rows bottom-up padded to 4 bytes); empty without an image.
std::string ImageEncodeBmp(const ImageBitmap& bitmap);
// The bytes of the JPEG file for `qualityFactor`; empty on failure.
std::string ImageEncodeJpeg(const ImageBitmap& bitmap, int qualityFactor);
