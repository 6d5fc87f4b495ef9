// The imaging toolkit: the bitmap record and its operations, the resize and sharpen filters, the
// JPEG and BMP files read back by independent readers, the clipboard and painting.
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "../platform/temp_folder.h"
#include "capture_fixture.h"
#include "image_oracles.h"
#include "platform/imaging/imaging_display.h"
#include "platform/imaging/imaging_file.h"
#include "platform/imaging/imaging_filters.h"
#include "platform/imaging/imaging_kernel.h"

namespace {

// Frees the record at the end of a test.
struct Owned {
    ImageBitmap bitmap;
    ~Owned() { ImageFree(&bitmap); }
};

// A picture whose every pixel tells where it is: red = column, green = row, blue = 7.
void MakeCoordinates(ImageBitmap* bitmap, int width, int height)
{
    ImageAllocate(bitmap, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ImagePutPixel(bitmap, y, x, MakeColour(x, y, 7));
}

// ---- Records ---------------------------------------------------------------------------------

// A bottom-up bitmap's last stored row is the picture's top (row 0); a top-down one's first.
TEST(ImagingRecord, FromDibPutsThePictureTopInRowZero)
{
    for (const int sign : {1, -1}) {
        // 5 x 3 pixels, rows padded to 16 bytes; stored row r has blue r + 1 everywhere.
        std::vector<uint8_t> bits(16 * 3, 0xEE);
        for (int r = 0; r < 3; ++r)
            for (int x = 0; x < 5; ++x) {
                bits[r * 16 + x * 3] = static_cast<uint8_t>(r + 1);
                bits[r * 16 + x * 3 + 1] = static_cast<uint8_t>(10 * x);
                bits[r * 16 + x * 3 + 2] = 200;
            }
        BitmapInfoHeader header;
        header.width = 5;
        header.height = 3 * sign;
        header.bitCount = 24;
        Owned o;
        ASSERT_EQ(ImageCreateFromDib(&o.bitmap, header, bits.data(), bits.size()), IMAGE_SUCCESS);
        EXPECT_TRUE(ImageIsAllocated(o.bitmap));
        EXPECT_EQ(o.bitmap.width, 5);
        EXPECT_EQ(o.bitmap.height, 3);
        EXPECT_EQ(o.bitmap.bitsPerPixel, 24);
        const int topStored = sign > 0 ? 2 : 0;
        EXPECT_EQ(ImageGetPixel(o.bitmap, 0, 4), MakeColour(200, 40, topStored + 1));
        EXPECT_EQ(ImageGetPixel(o.bitmap, 2, 0), MakeColour(200, 0, 3 - topStored));
    }
}

// Bitmaps the toolkit does not take leave the record as it was.
TEST(ImagingRecord, FromDibRefusals)
{
    std::vector<uint8_t> bits(640 * 480 * 3);
    struct Case {
        const char* what;
        int width, height, bitCount, compression;
        size_t length;
    };
    const Case cases[] = {
        {"8 bits", 640, 480, 8, 0, bits.size()},  {"compressed", 640, 480, 24, 1, bits.size()},
        {"no width", 0, 480, 24, 0, bits.size()}, {"too short", 640, 480, 24, 0, bits.size() - 1},
        {"huge", 100000, 2, 24, 0, bits.size()},  {"INT_MIN height", 640, INT32_MIN, 24, 0, bits.size()},
    };
    for (const Case& c : cases) {
        BitmapInfoHeader header;
        header.width = c.width;
        header.height = c.height;
        header.bitCount = static_cast<uint16_t>(c.bitCount);
        header.compression = static_cast<uint32_t>(c.compression);
        Owned o;
        MakeCoordinates(&o.bitmap, 3, 2);
        EXPECT_EQ(ImageCreateFromDib(&o.bitmap, header, bits.data(), c.length), IMAGE_INVALID) << c.what;
        EXPECT_EQ(o.bitmap.width, 3) << c.what;
    }
}

// Trim keeps exactly the rectangle; a rectangle reaching outside is refused.
TEST(ImagingRecord, Trim)
{
    Owned o;
    MakeCoordinates(&o.bitmap, 40, 30);
    for (const auto& r : {std::vector<int>{-1, 0, 5, 5}, {0, 0, 41, 1}, {36, 0, 5, 5}, {0, 26, 1, 5}, {0, 0, 0, 3}})
        EXPECT_EQ(ImageTrim(&o.bitmap, r[0], r[1], r[2], r[3]), IMAGE_INVALID);
    EXPECT_EQ(o.bitmap.width, 40);
    ASSERT_EQ(ImageTrim(&o.bitmap, 3, 4, 11, 9), IMAGE_SUCCESS);
    EXPECT_EQ(o.bitmap.width, 11);
    EXPECT_EQ(o.bitmap.height, 9);
    EXPECT_EQ(ImageGetPixel(o.bitmap, 0, 0), MakeColour(3, 4, 7));
    EXPECT_EQ(ImageGetPixel(o.bitmap, 8, 10), MakeColour(13, 12, 7));
}

// Rows and pixels: B, G, R bytes, colour values with red in the low byte, bounds kept.
TEST(ImagingRecord, RowsAndPixels)
{
    Owned o;
    MakeCoordinates(&o.bitmap, 5, 4);
    uint8_t row[32] = {};
    EXPECT_EQ(ImageGetRow(o.bitmap, row, 2, 1920), 15);  // at most the row's own bytes
    EXPECT_EQ(row[0], 7);
    EXPECT_EQ(row[1], 2);
    EXPECT_EQ(row[2], 0);
    EXPECT_EQ(row[3 * 4 + 2], 4);
    EXPECT_EQ(ImagePutRow(&o.bitmap, row, 0, 6), 6);  // two pixels
    EXPECT_EQ(ImageGetPixel(o.bitmap, 0, 1), MakeColour(1, 2, 7));
    EXPECT_EQ(ImageGetPixel(o.bitmap, 0, 2), MakeColour(2, 0, 7));
    EXPECT_EQ(ImageGetRow(o.bitmap, row, 4, 15), IMAGE_INVALID);
    EXPECT_EQ(ImagePutRow(&o.bitmap, row, -1, 15), IMAGE_INVALID);

    EXPECT_EQ(MakeColour(0x12, 0x34, 0x56), 0x563412u);
    EXPECT_EQ(ImagePutPixel(&o.bitmap, 3, 4, 0x563412u), IMAGE_SUCCESS);
    const uint8_t* p = ImageRow(o.bitmap, 3) + 12;
    EXPECT_EQ(p[0], 0x56);
    EXPECT_EQ(p[1], 0x34);
    EXPECT_EQ(p[2], 0x12);
    EXPECT_EQ(ImageGetPixel(o.bitmap, 3, 5), 0u);
    EXPECT_EQ(ImagePutPixel(&o.bitmap, 4, 0, 1), IMAGE_INVALID);

    ImageFree(&o.bitmap);
    EXPECT_FALSE(ImageIsAllocated(o.bitmap));
    EXPECT_EQ(o.bitmap.flags & IMAGE_ALLOCATED, 0u);
    EXPECT_EQ(ImageGetPixel(o.bitmap, 0, 0), 0u);
    ImageFree(&o.bitmap);  // an empty record is left alone
}

// ---- Filters ---------------------------------------------------------------------------------

// Pixel centres aligned and interpolated: two pixels stretched to four give the quarter and
// three-quarter mixes, not repeated pixels.
TEST(ImagingFilters, ResizeIsBilinear)
{
    Owned o;
    ImageAllocate(&o.bitmap, 2, 1);
    ImagePutPixel(&o.bitmap, 0, 0, MakeColour(0, 100, 255));
    ImagePutPixel(&o.bitmap, 0, 1, MakeColour(255, 100, 0));
    ASSERT_EQ(ImageResize(&o.bitmap, 4, 2, RESIZE_BILINEAR), IMAGE_SUCCESS);
    const int reds[] = {0, 64, 191, 255};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(ImageGetPixel(o.bitmap, y, x), MakeColour(reds[x], 100, 255 - reds[x])) << x;
    EXPECT_EQ(ImageResize(&o.bitmap, 4, 2, 0), IMAGE_INVALID);

    // The flash field's stretch, 239 rows to 480: a ramp stays a ramp with every row new.
    Owned field;
    ImageAllocate(&field.bitmap, 640, 239);
    for (int y = 0; y < 239; ++y)
        for (int x = 0; x < 640; x += 97)
            ImagePutPixel(&field.bitmap, y, x, MakeColour(y, y, y));
    ASSERT_EQ(ImageResize(&field.bitmap, 640, 480, RESIZE_BILINEAR), IMAGE_SUCCESS);
    int previous = -1;
    int distinct = 0;
    for (int y = 0; y < 480; ++y) {
        const int v = ColourRed(ImageGetPixel(field.bitmap, y, 97));
        EXPECT_GE(v, previous);
        distinct += v != previous;
        previous = v;
    }
    EXPECT_EQ(ColourRed(ImageGetPixel(field.bitmap, 0, 97)), 0);
    EXPECT_EQ(ColourRed(ImageGetPixel(field.bitmap, 479, 97)), 238);
    EXPECT_GT(distinct, 230);
}

// The unsharp mask against a reference computed in floating point: p + (p - blur) x s / 500.
TEST(ImagingFilters, SharpenIsAnUnsharpMask)
{
    Owned original;
    MakePortrait(&original.bitmap, 96, 72);
    for (const int strength : {200, 250, 600, 900}) {
        Owned o;
        ImageAllocate(&o.bitmap, 96, 72);
        for (int y = 0; y < 72; ++y)
            std::copy_n(ImageRow(original.bitmap, y), 96 * 3, ImageRow(o.bitmap, y));
        ASSERT_EQ(ImageSharpen(&o.bitmap, strength), IMAGE_SUCCESS);
        int worst = 0;
        for (int y = 0; y < 72; ++y)
            for (int x = 0; x < 96; ++x)
                for (int k = 0; k < 3; ++k) {
                    auto at = [&](int yy, int xx) {
                        yy = std::clamp(yy, 0, 71);
                        xx = std::clamp(xx, 0, 95);
                        return double(ImageRow(original.bitmap, yy)[xx * 3 + k]);
                    };
                    const double blur =
                        (at(y - 1, x - 1) + 2 * at(y - 1, x) + at(y - 1, x + 1) + 2 * at(y, x - 1) + 4 * at(y, x) +
                         2 * at(y, x + 1) + at(y + 1, x - 1) + 2 * at(y + 1, x) + at(y + 1, x + 1)) /
                        16;
                    const double want = std::clamp(at(y, x) + (at(y, x) - blur) * strength / 500.0, 0.0, 255.0);
                    worst = std::max(worst, std::abs(int(std::lround(want)) - ImageRow(o.bitmap, y)[x * 3 + k]));
                }
        EXPECT_LE(worst, 1) << strength;
    }
}

// A larger strength sharpens more; a flat picture and strength 0 stay as they are; strengths
// outside 0..1000 are refused.
TEST(ImagingFilters, SharpenStrength)
{
    int previousOvershoot = 0;
    for (const int strength : {0, 200, 250, 600, 900}) {
        Owned o;
        ImageAllocate(&o.bitmap, 8, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 8; ++x)
                ImagePutPixel(&o.bitmap, y, x, x < 4 ? MakeColour(60, 60, 60) : MakeColour(160, 160, 160));
        ASSERT_EQ(ImageSharpen(&o.bitmap, strength), IMAGE_SUCCESS);
        const int overshoot = ColourRed(ImageGetPixel(o.bitmap, 1, 4)) - 160;
        if (strength == 0)
            EXPECT_EQ(overshoot, 0);
        else
            EXPECT_GT(overshoot, previousOvershoot) << strength;
        previousOvershoot = overshoot;
        EXPECT_EQ(ColourRed(ImageGetPixel(o.bitmap, 1, 0)), 60);  // flat parts unchanged
        EXPECT_EQ(ColourRed(ImageGetPixel(o.bitmap, 1, 7)), 160);
    }
    Owned o;
    ImageAllocate(&o.bitmap, 2, 2);
    EXPECT_EQ(ImageSharpen(&o.bitmap, -1), IMAGE_INVALID);
    EXPECT_EQ(ImageSharpen(&o.bitmap, 1001), IMAGE_INVALID);
}

// ---- Files -----------------------------------------------------------------------------------

// The compression factor: monotone, larger factors give lower quality and smaller files.
TEST(ImagingFiles, CompressionFactorMapsOntoQuality)
{
    struct Case {
        int factor, quality;
    };
    for (const Case c :
         {Case{-5, 100}, Case{0, 100}, Case{4, 98}, Case{10, 96}, Case{128, 50}, Case{255, 1}, Case{300, 1}})
        EXPECT_EQ(JpegQualityFromFactor(c.factor), c.quality) << c.factor;
    for (int f = 1; f <= 255; ++f)
        EXPECT_LE(JpegQualityFromFactor(f), JpegQualityFromFactor(f - 1));
    Owned o;
    MakePortrait(&o.bitmap, 320, 240);
    size_t previous = SIZE_MAX;
    for (const int factor : {0, 10, 64, 128, 255}) {
        const size_t size = ImageEncodeJpeg(o.bitmap, factor).size();
        EXPECT_LT(size, previous) << factor;
        previous = size;
    }
}

// A JPEG file read back by libjpeg and by Qt: the same size and, at the default factor, nearly
// the same pixels.
TEST(ImagingFiles, JpegReadsBackWithIndependentDecoders)
{
    TempFolder folder;
    Owned o;
    MakePortrait(&o.bitmap, 376, 468);
    const std::string path = folder / "still";  // no extension: the name is used as given
    ASSERT_EQ(ImageWriteFile(path, o.bitmap, FILE_FORMAT_JPEG, 24, 10), IMAGE_SUCCESS);
    DecodedImage decoded;
    ASSERT_TRUE(DecodeJpegFile(path, &decoded));
    EXPECT_EQ(decoded.width, 376);
    EXPECT_EQ(decoded.height, 468);
    EXPECT_EQ(decoded.components, 3);
    EXPECT_LT(MeanDifference(decoded, o.bitmap), 2.0);
    QByteArray format;
    const QImage qt = ReadWithQt(path, &format);
    EXPECT_EQ(format, "jpeg");
    ASSERT_EQ(qt.size(), QSize(376, 468));
    const QRgb centre = qt.pixel(188, 200);
    const ColourValue want = ImageGetPixel(o.bitmap, 200, 188);
    EXPECT_NEAR(qRed(centre), ColourRed(want), 6);
    EXPECT_NEAR(qBlue(centre), ColourBlue(want), 6);
}

// One compressor serves every still: pictures growing and shrinking between writes each read back
// whole, and the encoded bytes match the file.
TEST(ImagingFiles, JpegFilesOfChangingSizes)
{
    TempFolder folder;
    for (const auto& [width, height] : {std::pair{8, 8}, std::pair{640, 480}, std::pair{13, 7}, std::pair{1, 1},
                                        std::pair{1024, 768}, std::pair{376, 468}}) {
        Owned o;
        MakePortrait(&o.bitmap, width, height);
        const std::string path = folder / ("still" + std::to_string(width) + ".jpg");
        ASSERT_EQ(ImageWriteFile(path, o.bitmap, FILE_FORMAT_JPEG, 24, 10), IMAGE_SUCCESS) << width;
        DecodedImage decoded;
        ASSERT_TRUE(DecodeJpegFile(path, &decoded)) << width;
        EXPECT_EQ(decoded.width, width);
        EXPECT_EQ(decoded.height, height);
        EXPECT_LT(MeanDifference(decoded, o.bitmap), 8.0) << width;  // 4:2:0 on a whole face in 8 x 8
        EXPECT_EQ(ReadFileBytes(path), ImageEncodeJpeg(o.bitmap, 10)) << width;
    }
}

// A BMP file: a standard 24-bit bottom-up Windows bitmap whose pixels are exactly the still's,
// odd widths padded.
TEST(ImagingFiles, BmpReadsBackExactly)
{
    TempFolder folder;
    for (const int width : {13, 356}) {
        Owned o;
        MakePortrait(&o.bitmap, width, 47);
        const std::string path = folder / ("still" + std::to_string(width) + ".BMP");
        ASSERT_EQ(ImageWriteFile(path, o.bitmap, FILE_FORMAT_BMP, 24, 0), IMAGE_SUCCESS);
        const std::string bytes = ReadFileBytes(path);
        const int stride = (width * 3 + 3) & ~3;
        ASSERT_EQ(bytes.size(), 54u + static_cast<size_t>(stride) * 47);
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        auto u32 = [&bytes](size_t at) {
            return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
                   uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
        };
        EXPECT_EQ(u32(2), bytes.size());
        EXPECT_EQ(u32(10), 54u);
        EXPECT_EQ(u32(14), 40u);
        EXPECT_EQ(int32_t(u32(22)), 47);  // positive: bottom row first
        EXPECT_EQ(uint8_t(bytes[28]), 24);
        // The first stored row is the picture's bottom row.
        EXPECT_EQ(uint8_t(bytes[54]), ImageRow(o.bitmap, 46)[0]);
        const QImage qt = ReadWithQt(path);
        ASSERT_EQ(qt.size(), QSize(width, 47));
        for (int y = 0; y < 47; ++y)
            for (int x = 0; x < width; ++x) {
                const QRgb p = qt.pixel(x, y);
                ASSERT_EQ(MakeColour(qRed(p), qGreen(p), qBlue(p)), ImageGetPixel(o.bitmap, y, x)) << x << "," << y;
            }
    }
}

// Writes that cannot happen: no file is left behind.
TEST(ImagingFiles, FailedWrites)
{
    TempFolder folder;
    Owned o;
    MakeCoordinates(&o.bitmap, 8, 8);
    const std::string missing = folder / "no-such-folder/still.jpg";
    EXPECT_EQ(ImageWriteFile(missing, o.bitmap, FILE_FORMAT_JPEG, 24, 10), IMAGE_FILE_ERROR);
    EXPECT_FALSE(FileExists(missing));
    EXPECT_EQ(ImageWriteFile(folder / "a", o.bitmap, FILE_FORMAT_JPEG, 8, 10), IMAGE_INVALID);
    EXPECT_EQ(ImageWriteFile(folder / "b", o.bitmap, 7, 24, 10), IMAGE_INVALID);
    EXPECT_EQ(ImageWriteFile("", o.bitmap, FILE_FORMAT_BMP, 24, 0), IMAGE_INVALID);
    ImageFree(&o.bitmap);
    EXPECT_EQ(ImageWriteFile(folder / "c", o.bitmap, FILE_FORMAT_BMP, 24, 0), IMAGE_INVALID);
    EXPECT_FALSE(FileExists(folder / "a"));
    EXPECT_FALSE(FileExists(folder / "c"));
}

// ---- Screen ----------------------------------------------------------------------------------

// On the clipboard as an image with the still's pixels; painting is a plain copy.
TEST(ImagingDisplay, ClipboardAndPaint)
{
    Owned o;
    MakePortrait(&o.bitmap, 31, 17);
    ASSERT_EQ(ImageCopyToClipboard(o.bitmap), IMAGE_SUCCESS);
    const QImage pasted = QGuiApplication::clipboard()->image();
    ASSERT_EQ(pasted.size(), QSize(31, 17));
    QImage canvas(40, 20, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        ASSERT_EQ(ImagePaint(painter, o.bitmap, nullptr, QRect(0, 0, 31, 17)), IMAGE_SUCCESS);
    }
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 31; ++x) {
            const ColourValue want = ImageGetPixel(o.bitmap, y, x);
            for (const QRgb p : {pasted.pixel(x, y), canvas.pixel(x, y)})
                ASSERT_EQ(MakeColour(qRed(p), qGreen(p), qBlue(p)), want) << x << "," << y;
            EXPECT_EQ(qAlpha(canvas.pixel(x, y)), 255);
        }
    EXPECT_EQ(qAlpha(canvas.pixel(35, 5)), 0);  // outside the destination nothing is drawn
    ImageFree(&o.bitmap);
    EXPECT_EQ(ImageCopyToClipboard(o.bitmap), IMAGE_INVALID);
}

}  // namespace
