// Bitmap records: allocation, conversion from a device-independent bitmap, trim, rows, pixels.
#include "platform/imaging/imaging_kernel.h"

#include <cstring>
#include <new>

namespace {

// Both sides must lie in 1..IMAGE_MAX_SIDE. AllocateImage and ImageDibRows check this before they
// work out a stride or byte count, so those sums only see bounded, positive sizes.
bool ValidSize(int width, int height)
{
    return width > 0 && height > 0 && width <= IMAGE_MAX_SIDE && height <= IMAGE_MAX_SIDE;
}

// New pixel memory for width x height, or null. Zeroed only when asked: the conversions fill
// every row themselves.
uint8_t* NewPixels(int width, int height, bool zeroed)
{
    const size_t bytes = static_cast<size_t>(ImageRowBytes(width)) * static_cast<size_t>(height);
    // The non-throwing form gives null on failure, which each caller turns into IMAGE_NO_MEMORY.
    uint8_t* pixels = new (std::nothrow) uint8_t[bytes];
    if (pixels != nullptr && zeroed)
        std::memset(pixels, 0, bytes);
    else if (pixels != nullptr) {
        // The row padding is never filled by a conversion; keep it defined.
        const size_t stride = static_cast<size_t>(ImageRowBytes(width));
        const size_t used = static_cast<size_t>(width) * 3;
        if (stride > used)
            for (int row = 0; row < height; ++row)
                std::memset(pixels + row * stride + used, 0, stride - used);
    }
    return pixels;
}

// Takes ownership of `pixels` and releases what the record held. It cannot fail, so callers run it
// last: until then the record still has its old image, and an earlier failure leaves it unchanged.
void Adopt(ImageBitmap* bitmap, uint8_t* pixels, int width, int height)
{
    ImageFree(bitmap);
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPerPixel = 24;
    bitmap->bytesPerLine = ImageRowBytes(width);
    bitmap->pixels = pixels;
    // Only this bit is set, and ImageFree clears only this bit; other flags in the record survive
    // a change of image.
    bitmap->flags |= IMAGE_ALLOCATED;
}

// The new memory is obtained before the old is released, so both images exist for a moment.
int AllocateImage(ImageBitmap* bitmap, int width, int height, bool zeroed)
{
    if (bitmap == nullptr || !ValidSize(width, height))
        return IMAGE_INVALID;
    uint8_t* pixels = NewPixels(width, height, zeroed);
    if (pixels == nullptr)
        return IMAGE_NO_MEMORY;
    Adopt(bitmap, pixels, width, height);
    return IMAGE_SUCCESS;
}

// Callers that need only the row checked pass column 0, which every allocated image has.
bool InsideImage(const ImageBitmap& bitmap, int row, int column)
{
    return ImageIsAllocated(bitmap) && row >= 0 && row < bitmap.height && column >= 0 && column < bitmap.width;
}

}  // namespace

int ImageAllocate(ImageBitmap* bitmap, int width, int height)
{
    return AllocateImage(bitmap, width, height, true);
}

int ImageAllocateUnfilled(ImageBitmap* bitmap, int width, int height)
{
    return AllocateImage(bitmap, width, height, false);
}

// Copies no pixels: `rows` points into `bits`, which must outlive it. On failure `rows` is left as
// it was.
bool ImageDibRows(const BitmapInfoHeader& header, const uint8_t* bits, size_t bitsLength, DibRows* rows)
{
    if (bits == nullptr || rows == nullptr)
        return false;
    const int width = header.width;
    const bool bottomUp = header.height > 0;
    // Negating INT32_MIN is undefined; ValidSize rejects it through the first comparison.
    const int height = header.height == INT32_MIN ? 0 : (bottomUp ? header.height : -header.height);
    // Only uncompressed 24-bit bitmaps pass; headers longer than 40 bytes are accepted. A height
    // of 0 fails in ValidSize.
    if (header.size < 40 || header.planes != 1 || header.bitCount != 24 || header.compression != 0 ||
        !ValidSize(width, height))
        return false;
    const size_t stride = static_cast<size_t>(ImageRowBytes(width));
    // Dividing avoids a product that could overflow, and ValidSize has ruled out a zero stride.
    // The last row needs its padding too: with stride 16 and height 3, 47 bytes give 2 rows and
    // are refused, 48 pass.
    if (bitsLength / stride < static_cast<size_t>(height))
        return false;
    // Row 0 is the top of the picture, which a bottom-up bitmap stores last.
    rows->top = bottomUp ? bits + static_cast<size_t>(height - 1) * stride : bits;
    // A negative step walks a bottom-up bitmap from its top row: with stride 16 and height 3, rows
    // 0, 1 and 2 start at offsets 32, 16 and 0.
    rows->step = bottomUp ? -static_cast<ptrdiff_t>(stride) : static_cast<ptrdiff_t>(stride);
    rows->width = width;
    rows->height = height;
    return true;
}

int ImageCreateFromDib(ImageBitmap* bitmap, const BitmapInfoHeader& header, const uint8_t* bits, size_t bitsLength)
{
    DibRows rows;
    if (bitmap == nullptr || !ImageDibRows(header, bits, bitsLength, &rows))
        return IMAGE_INVALID;
    uint8_t* pixels = NewPixels(rows.width, rows.height, false);
    if (pixels == nullptr)
        return IMAGE_NO_MEMORY;
    const size_t stride = static_cast<size_t>(ImageRowBytes(rows.width));
    const size_t rowBytes = static_cast<size_t>(rows.width) * 3;
    // Only pixel bytes are copied, so the zeroed padding from NewPixels stays and the source's
    // padding is dropped.
    for (int row = 0; row < rows.height; ++row)
        std::memcpy(pixels + row * stride, rows.Row(row), rowBytes);
    Adopt(bitmap, pixels, rows.width, rows.height);
    return IMAGE_SUCCESS;
}

int ImageTrim(ImageBitmap* bitmap, int left, int top, int width, int height)
{
    // Subtracting keeps a huge `left` from overflowing as left + width could. In an image 10 wide,
    // a width of 4 allows left up to 6, while a width of 12 gives -2 and is refused.
    if (bitmap == nullptr || !ImageIsAllocated(*bitmap) || width <= 0 || height <= 0 || left < 0 || top < 0 ||
        left > bitmap->width - width || top > bitmap->height - height)
        return IMAGE_INVALID;
    uint8_t* pixels = NewPixels(width, height, false);
    if (pixels == nullptr)
        return IMAGE_NO_MEMORY;
    const size_t stride = static_cast<size_t>(ImageRowBytes(width));
    for (int row = 0; row < height; ++row)
        std::memcpy(pixels + row * stride, ImageRow(*bitmap, top + row) + static_cast<size_t>(left) * 3,
                    static_cast<size_t>(width) * 3);
    // This frees the source rows, so it must follow the copy loop.
    Adopt(bitmap, pixels, width, height);
    return IMAGE_SUCCESS;
}

int ImageGetRow(const ImageBitmap& bitmap, uint8_t* buffer, int row, int byteCount)
{
    if (buffer == nullptr || byteCount < 0 || !InsideImage(bitmap, row, 0))
        return IMAGE_INVALID;
    // A longer request is cut to the row's pixel bytes, without padding: for width 5, asking for
    // 16 copies and returns 15.
    const int bytes = byteCount < bitmap.width * 3 ? byteCount : bitmap.width * 3;
    std::memcpy(buffer, ImageRow(bitmap, row), static_cast<size_t>(bytes));
    return bytes;
}

int ImagePutRow(ImageBitmap* bitmap, const uint8_t* buffer, int row, int byteCount)
{
    if (bitmap == nullptr || buffer == nullptr || byteCount < 0 || !InsideImage(*bitmap, row, 0))
        return IMAGE_INVALID;
    const int bytes = byteCount < bitmap->width * 3 ? byteCount : bitmap->width * 3;
    // Unlike memcpy, memmove allows `buffer` to overlap the row, as when it points into the same
    // image.
    std::memmove(ImageRow(*bitmap, row), buffer, static_cast<size_t>(bytes));
    return bytes;
}

// Outside the image the result is 0, the same value as a black pixel, so callers that must tell
// them apart check the position first.
ColourValue ImageGetPixel(const ImageBitmap& bitmap, int row, int column)
{
    if (!InsideImage(bitmap, row, column))
        return 0;
    const uint8_t* p = ImageRow(bitmap, row) + static_cast<size_t>(column) * 3;
    return MakeColour(p[2], p[1], p[0]);
}

int ImagePutPixel(ImageBitmap* bitmap, int row, int column, ColourValue colour)
{
    if (bitmap == nullptr || !InsideImage(*bitmap, row, column))
        return IMAGE_INVALID;
    uint8_t* p = ImageRow(*bitmap, row) + static_cast<size_t>(column) * 3;
    p[0] = static_cast<uint8_t>(ColourBlue(colour));
    p[1] = static_cast<uint8_t>(ColourGreen(colour));
    p[2] = static_cast<uint8_t>(ColourRed(colour));
    return IMAGE_SUCCESS;
}

void ImageFree(ImageBitmap* bitmap)
{
    if (bitmap == nullptr)
        return;
    // Pixels are deleted only under this flag; otherwise the pointer is just dropped. The flags
    // must therefore be initialised even in a record that never held an image.
    if ((bitmap->flags & IMAGE_ALLOCATED) != 0)
        delete[] bitmap->pixels;
    bitmap->pixels = nullptr;
    bitmap->width = bitmap->height = bitmap->bitsPerPixel = bitmap->bytesPerLine = 0;
    // With the flag cleared, a second call deletes nothing.
    bitmap->flags &= ~IMAGE_ALLOCATED;
}
