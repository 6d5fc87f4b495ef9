// The imaging toolkit's bitmap record: one image being processed, addressed with row 0 at the
// top of the picture. The record is plain data; the imaging operations allocate and free its
// pixels and keep IMAGE_ALLOCATED in `flags` while it holds an image.
#pragma once

#include <cstdint>

constexpr uint32_t IMAGE_ALLOCATED = 1;  // bit 0 of ImageBitmap::flags

struct ImageBitmap {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;  // 24: B, G, R bytes per pixel
    int bytesPerLine = 0;
    uint8_t* pixels = nullptr;  // owned while IMAGE_ALLOCATED is set; row 0 first
    uint32_t flags = 0;
};

// The 40-byte header of a device-independent bitmap (little-endian fields).
struct BitmapInfoHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;  // positive: rows stored bottom row first
    uint16_t planes = 1;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);
