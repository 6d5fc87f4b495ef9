// The still on the clipboard as other Windows programs see it: put there the way the station puts
// it (Qt's clipboard on the windows platform) and read back with Win32 as a device-independent
// bitmap (CF_DIB), size and every pixel.
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/imaging/imaging_display.h"
#include "platform/imaging/imaging_kernel.h"

// After the station's headers, whose names it would otherwise take for its macros.
#include <windows.h>

namespace {

// A picture whose pixels all differ from their neighbours in each channel.
ColourValue At(int row, int column)
{
    return MakeColour(row * 7 + column, column * 5 + 1, 255 - row * 3 - column);
}

// The clipboard open for the test's reading, and closed again whatever the test finds.
class OpenedClipboard {
public:
    OpenedClipboard() : m_Open(OpenClipboard(nullptr) != 0) {}
    ~OpenedClipboard()
    {
        if (m_Open)
            CloseClipboard();
    }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
    bool Open() const { return m_Open; }

private:
    bool m_Open;
};

// The pixels of a CF_DIB as a test reads them: B, G, R (and one unused byte at 32 bits) after the
// header, its colour masks and its colour table, rows padded to 4 bytes, bottom-up when the height
// is positive.
void ExpectDibOf(const ImageBitmap& bitmap, const uint8_t* dib, size_t size)
{
    BITMAPINFOHEADER header;
    ASSERT_GE(size, sizeof header);
    std::memcpy(&header, dib, sizeof header);
    ASSERT_EQ(header.biWidth, bitmap.width);
    ASSERT_EQ(std::abs(header.biHeight), bitmap.height);
    EXPECT_EQ(header.biPlanes, 1);
    ASSERT_TRUE(header.biBitCount == 24 || header.biBitCount == 32) << header.biBitCount;
    ASSERT_TRUE(header.biCompression == BI_RGB || (header.biBitCount == 32 && header.biCompression == BI_BITFIELDS))
        << header.biCompression;
    size_t offset = header.biSize + header.biClrUsed * 4;
    if (header.biCompression == BI_BITFIELDS && header.biSize == sizeof header)
        offset += 3 * 4;  // the colour masks follow the header
    const int pixelBytes = header.biBitCount / 8;
    const size_t stride = (static_cast<size_t>(bitmap.width) * pixelBytes + 3) & ~size_t{3};
    ASSERT_GE(size, offset + stride * bitmap.height);
    int wrong = 0;
    for (int row = 0; row < bitmap.height; ++row) {
        const int stored = header.biHeight > 0 ? bitmap.height - 1 - row : row;
        const uint8_t* line = dib + offset + stride * stored;
        for (int column = 0; column < bitmap.width; ++column) {
            const uint8_t* p = line + column * pixelBytes;
            const ColourValue expected = At(row, column);
            if ((p[2] != ColourRed(expected) || p[1] != ColourGreen(expected) || p[0] != ColourBlue(expected)) &&
                ++wrong <= 3)
                ADD_FAILURE() << "pixel " << column << "," << row << " of a picture " << bitmap.width << " wide";
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Widths whose rows need padding and one whose rows do not.
TEST(ClipboardWindows, TheStillIsADibOfTheSamePixels)
{
    for (const int width : {37, 38, 40}) {
        ImageBitmap bitmap;
        ASSERT_EQ(ImageAllocate(&bitmap, width, 23), IMAGE_SUCCESS);
        for (int row = 0; row < bitmap.height; ++row)
            for (int column = 0; column < width; ++column)
                ImagePutPixel(&bitmap, row, column, At(row, column));
        ASSERT_EQ(ImageCopyToClipboard(bitmap), IMAGE_SUCCESS);
        {
            const OpenedClipboard clipboard;
            ASSERT_TRUE(clipboard.Open());
            EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
            HANDLE data = GetClipboardData(CF_DIB);
            ASSERT_NE(data, nullptr) << GetLastError();
            const auto* dib = static_cast<const uint8_t*>(GlobalLock(data));
            ASSERT_NE(dib, nullptr);
            ExpectDibOf(bitmap, dib, GlobalSize(data));
            GlobalUnlock(data);
        }
        ImageFree(&bitmap);
    }
}

}  // namespace

// Qt's own platform for Windows, not the offscreen one (whose clipboard is Qt's alone).
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "windows");
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
