// Bitmap records and pixel access of the imaging toolkit: making a bitmap from a device-
// independent bitmap, trimming it, reading and writing rows and single pixels, and freeing it.
// Filters, files and the screen are in imaging_filters.h, imaging_file.h and imaging_display.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/imaging_bitmap.h"

// Results of the imaging operations: 1 or more is success, negative values say what failed.
constexpr int IMAGE_SUCCESS = 1;
constexpr int IMAGE_INVALID = -1;  // a bad argument, or the record holds no image
constexpr int IMAGE_NO_MEMORY = -2;
constexpr int IMAGE_FILE_ERROR = -3;    // the file could not be created or written
constexpr int IMAGE_NO_CLIPBOARD = -4;  // no clipboard in this process

// A colour value: red in bits 0-7, green in bits 8-15, blue in bits 16-23, bits 24-31 zero.
using ColourValue = uint32_t;
constexpr ColourValue MakeColour(int red, int green, int blue)
{
    return static_cast<ColourValue>(red & 0xFF) | static_cast<ColourValue>(green & 0xFF) << 8 |
           static_cast<ColourValue>(blue & 0xFF) << 16;
}
constexpr int ColourRed(ColourValue v)
{
    return static_cast<int>(v & 0xFF);
}
constexpr int ColourGreen(ColourValue v)
{
    return static_cast<int>(v >> 8 & 0xFF);
}
constexpr int ColourBlue(ColourValue v)
{
    return static_cast<int>(v >> 16 & 0xFF);
}

// Bytes of one stored row of a 24-bit image `width` pixels wide: 3 per pixel, padded to 4 as in
// a device-independent bitmap, so rows can be written to a BMP file as they are.
constexpr int ImageRowBytes(int width)
{
    return (width * 3 + 3) & ~3;
}

// Largest side the toolkit accepts, so that every size product fits comfortably in an int.
constexpr int IMAGE_MAX_SIDE = 16384;

// Makes `bitmap` a 24-bit copy of a device-independent bitmap: `header` describes `bits`, which
// holds at least `bitsLength` bytes (rows padded to 4 bytes; a positive height means the bottom
// row comes first). Any image the record held before is freed first. Only uncompressed 24-bit
// bitmaps are taken.
int ImageCreateFromDib(ImageBitmap* bitmap, const BitmapInfoHeader& header, const uint8_t* bits, size_t bitsLength);

// Where the picture of a device-independent bitmap lies in `bits`: row r (0 at the top) starts at
// top + r x step, a negative step for a bottom-up bitmap. Lets a filter read only the rows it
// needs instead of copying the whole picture first.
struct DibRows {
    const uint8_t* top = nullptr;
    ptrdiff_t step = 0;
    int width = 0;
    int height = 0;
    const uint8_t* Row(int row) const { return top + row * step; }
};

// The rows of a bitmap ImageCreateFromDib takes; false for any bitmap it refuses.
bool ImageDibRows(const BitmapInfoHeader& header, const uint8_t* bits, size_t bitsLength, DibRows* rows);

// Allocates an image of `width` x `height` 24-bit pixels, all black, freeing any earlier image.
int ImageAllocate(ImageBitmap* bitmap, int width, int height);
// The same without blackening the pixels, for a caller that writes every row itself (the row
// padding is zeroed all the same).
int ImageAllocateUnfilled(ImageBitmap* bitmap, int width, int height);

// The image becomes the rectangle (left, top, width, height) of itself; the rectangle must lie
// inside the image.
int ImageTrim(ImageBitmap* bitmap, int left, int top, int width, int height);

// Copies `byteCount` bytes of row `row` (3 bytes per pixel, blue, green, red) into `buffer`, or
// from `buffer` into the row. At most the row's own 3 x width bytes are copied; the result is
// the number of bytes copied, or a negative result.
int ImageGetRow(const ImageBitmap& bitmap, uint8_t* buffer, int row, int byteCount);
int ImagePutRow(ImageBitmap* bitmap, const uint8_t* buffer, int row, int byteCount);

// One pixel as a colour value (0 outside the image or without an image), and its change.
ColourValue ImageGetPixel(const ImageBitmap& bitmap, int row, int column);
int ImagePutPixel(ImageBitmap* bitmap, int row, int column, ColourValue colour);

// Releases the image memory and marks the record empty; an empty record is left alone.
void ImageFree(ImageBitmap* bitmap);

inline bool ImageIsAllocated(const ImageBitmap& bitmap)
{
    return (bitmap.flags & IMAGE_ALLOCATED) != 0 && bitmap.pixels != nullptr;
}

// Row `row` of an allocated image, for loops that work on pixel memory directly (B, G, R).
inline uint8_t* ImageRow(ImageBitmap& bitmap, int row)
{
    return bitmap.pixels + static_cast<size_t>(row) * static_cast<size_t>(bitmap.bytesPerLine);
}
inline const uint8_t* ImageRow(const ImageBitmap& bitmap, int row)
{
    return bitmap.pixels + static_cast<size_t>(row) * static_cast<size_t>(bitmap.bytesPerLine);
}
