// The still's processing on a frame the test paints: the crop rectangles, the flash field
// choice, sharpening by level, the pixel copy and the red/blue correction.
#include "support/still_parts.h"
#include "capture/still_processing.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/imaging/imaging_kernel.h"
#include "station/station_constants.h"

namespace {

class StillProcessingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.window.m_pCaptureBits = frame.data();
        BitmapInfoHeader& h = state.window.m_CaptureBitmapInfo;
        h.width = 640;
        h.height = 480;
        h.bitCount = 24;
        h.sizeImage = FRAME_BYTES;
        h.xPelsPerMeter = h.yPelsPerMeter = 3782;
        state.settings.capture.m_FlashCapture = 0;
        state.settings.camera.m_Sharpness = 4;  // none, unless a test says otherwise
        state.settings.capture.m_CropWidth = 624;
        state.settings.capture.m_CropHeight = 468;
    }
    void TearDown() override
    {
        ReleaseStillPixels(StillOf(state));
        FreeStill(StillOf(state));
    }
    // Picture pixel (row from the top, column) of the bottom-up capture bitmap, B, G, R.
    uint8_t* FramePixel(int row, int column) { return &frame[(static_cast<size_t>(479 - row) * 640 + column) * 3]; }
    void SetFramePixel(int row, int column, int r, int g, int b)
    {
        uint8_t* p = FramePixel(row, column);
        p[0] = static_cast<uint8_t>(b);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(r);
    }
    // Every pixel tells where it is: red = column mod 256, green = row mod 256, blue = high bits.
    void PaintCoordinates()
    {
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                SetFramePixel(y, x, x & 0xFF, y & 0xFF, (x >> 8) | (y >> 8) << 4);
    }
    static ColourValue Coordinates(int x, int y) { return MakeColour(x & 0xFF, y & 0xFF, (x >> 8) | (y >> 8) << 4); }

    std::vector<uint8_t> frame = std::vector<uint8_t>(FRAME_BYTES, 0);
    StationParts state;
};

// The crop is centred, corner truncated toward zero: 356 x 475 leaves 2 rows above and 3 below.
TEST_F(StillProcessingTest, CropRectangles)
{
    PaintCoordinates();
    struct Case {
        int width, height, left, top;
    };
    for (const Case c : {Case{624, 468, 8, 6}, Case{376, 468, 132, 6}, Case{356, 475, 142, 2}, Case{312, 468, 164, 6},
                         Case{640, 480, 0, 0}, Case{1, 1, 319, 239}, Case{375, 401, 132, 39}}) {
        state.settings.capture.m_CropWidth = c.width;
        state.settings.capture.m_CropHeight = c.height;
        ASSERT_EQ(ProcessStill(StillOf(state)), 1) << c.width << "x" << c.height;
        const ImageBitmap& still = state.still.m_StillBitmap;
        EXPECT_EQ(still.width, c.width);
        EXPECT_EQ(still.height, c.height);
        EXPECT_EQ(ImageGetPixel(still, 0, 0), Coordinates(c.left, c.top));
        EXPECT_EQ(ImageGetPixel(still, c.height - 1, c.width - 1),
                  Coordinates(c.left + c.width - 1, c.top + c.height - 1));
        // The copy: row-major colour values of the still.
        ASSERT_NE(state.still.m_pStillPixels, nullptr);
        EXPECT_EQ(state.still.m_pStillPixels[static_cast<size_t>(c.height - 1) * c.width + c.width / 2],
                  ImageGetPixel(still, c.height - 1, c.width / 2));
        FreeStill(StillOf(state));
    }
}

// A crop the frame cannot hold, or no capture bitmap: no still at all.
TEST_F(StillProcessingTest, StillThatCannotBeMade)
{
    for (const auto& [w, h] :
         {std::pair{0, 468}, std::pair{641, 100}, std::pair{100, 0}, std::pair{100, 481}, std::pair{-5, 10}}) {
        state.settings.capture.m_CropWidth = w;
        state.settings.capture.m_CropHeight = h;
        for (const int flash : {0, 1}) {
            state.settings.capture.m_FlashCapture = flash;
            EXPECT_LT(ProcessStill(StillOf(state)), 0) << w << "x" << h;
            EXPECT_FALSE(ImageIsAllocated(state.still.m_StillBitmap));
            EXPECT_EQ(state.still.m_pStillPixels, nullptr);
        }
    }
    state.settings.capture.m_CropWidth = 624;
    state.settings.capture.m_CropHeight = 468;
    state.window.m_pCaptureBits = nullptr;
    EXPECT_LT(ProcessStill(StillOf(state)), 0);
}

// Only column 320 of rows 100 and 101 decides: odd rows brighter keeps rows 1, 3, ..., 477;
// even rows brighter, or a tie, keeps rows 0, 2, ..., 476.
TEST_F(StillProcessingTest, FlashFieldChoice)
{
    state.settings.capture.m_FlashCapture = 1;
    struct Case {
        const char* what;
        int row100;  // grey level of the two sample pixels
        int row101;
        int keptBlue;  // blue of the kept field's rows: 0 even, 255 odd
    };
    for (const Case c : {Case{"odd brighter", 10, 11, 255}, Case{"even brighter", 90, 20, 0}, Case{"tie", 40, 40, 0}}) {
        // Even rows: blue 0, odd rows: blue 255; red counts the rows of the field.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                SetFramePixel(y, x, y / 2, 128, y % 2 == 0 ? 0 : 255);
        SetFramePixel(100, 320, c.row100, c.row100, c.row100);
        SetFramePixel(101, 320, c.row101, c.row101, c.row101);
        ASSERT_EQ(ProcessStill(StillOf(state)), 1) << c.what;
        const ImageBitmap& still = state.still.m_StillBitmap;
        ASSERT_EQ(still.width, 624);
        ASSERT_EQ(still.height, 468);
        int previousRed = -1;
        for (int y = 0; y < 468; ++y) {
            const ColourValue v = ImageGetPixel(still, y, 0);
            ASSERT_EQ(ColourBlue(v), c.keptBlue) << c.what << " row " << y;
            ASSERT_GE(ColourRed(v), previousRed) << c.what << " row " << y;  // stretched in order
            previousRed = ColourRed(v);
        }
        // 239 field rows stretched to 480 and cropped by 6 rows: the crop's top is near field
        // row 3 and its bottom near field row 235.
        EXPECT_NEAR(ColourRed(ImageGetPixel(still, 0, 0)), 3, 1) << c.what;
        EXPECT_NEAR(ColourRed(ImageGetPixel(still, 467, 0)), 235, 1) << c.what;
        FreeStill(StillOf(state));
    }
}

// "Sharpness" 0..3 sharpens more at each level; any other level does not sharpen at all.
TEST_F(StillProcessingTest, SharpnessLevels)
{
    EXPECT_EQ(SharpenStrength(0), 200);
    EXPECT_EQ(SharpenStrength(1), 250);
    EXPECT_EQ(SharpenStrength(2), 600);
    EXPECT_EQ(SharpenStrength(3), 900);
    // A vertical edge at column 320.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            SetFramePixel(y, x, x < 320 ? 80 : 150, 100, 100);
    auto edge = [this](int sharpness) {
        state.settings.camera.m_Sharpness = sharpness;
        EXPECT_EQ(ProcessStill(StillOf(state)), 1);
        const int v = ColourRed(ImageGetPixel(state.still.m_StillBitmap, 200, 312));  // frame column 320
        FreeStill(StillOf(state));
        return v;
    };
    for (const int level : {4, -1, 9})
        EXPECT_EQ(edge(level), 150) << level;
    int previous = 150;
    for (const int level : {0, 1, 2, 3}) {
        const int v = edge(level);
        EXPECT_GT(v, previous) << level;
        previous = v;
    }
}

// Offsets are added to red and blue and clamped; green never changes; the flash or live pair is
// used by m_FlashCapture; back at 0 the still is exactly as processed.
TEST_F(StillProcessingTest, CorrectionFromTheUncorrectedCopy)
{
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            SetFramePixel(y, x, x < 320 ? 230 : 20, 128, x < 320 ? 20 : 230);
    ASSERT_EQ(ProcessStill(StillOf(state)), 1);
    const ImageBitmap& still = state.still.m_StillBitmap;
    const std::vector<uint8_t> processed(still.pixels, still.pixels + static_cast<size_t>(still.bytesPerLine) * 468);
    struct Case {
        int flash;
        int8_t red, blue;         // offsets of the pair in use
        int leftRed, leftBlue;    // pixel with red 230, blue 20
        int rightRed, rightBlue;  // pixel with red 20, blue 230
    };
    for (const Case c : {Case{0, 50, -50, 255, 0, 70, 180}, Case{0, -50, 50, 180, 70, 0, 255},
                         Case{1, 127, -128, 255, 0, 147, 102}, Case{1, 0, 0, 230, 20, 20, 230}}) {
        // The pair not in use holds something else, which must not count.
        state.settings.capture.m_FlashCapture = c.flash;
        (c.flash ? state.settings.capture.m_RedFlashCorrection : state.settings.capture.m_RedLiveCorrection) = c.red;
        (c.flash ? state.settings.capture.m_BlueFlashCorrection : state.settings.capture.m_BlueLiveCorrection) = c.blue;
        (c.flash ? state.settings.capture.m_RedLiveCorrection : state.settings.capture.m_RedFlashCorrection) = 33;
        (c.flash ? state.settings.capture.m_BlueLiveCorrection : state.settings.capture.m_BlueFlashCorrection) = -33;
        for (int twice = 0; twice < 2; ++twice)
            ApplyStillCorrection(StillOf(state));
        const ColourValue left = ImageGetPixel(still, 100, 10);
        const ColourValue right = ImageGetPixel(still, 100, 600);
        EXPECT_EQ(ColourRed(left), c.leftRed);
        EXPECT_EQ(ColourBlue(left), c.leftBlue);
        EXPECT_EQ(ColourRed(right), c.rightRed);
        EXPECT_EQ(ColourBlue(right), c.rightBlue);
        EXPECT_EQ(ColourGreen(left), 128);
        EXPECT_EQ(ColourGreen(right), 128);
    }
    // The last case has both offsets at 0: the still exactly as processed.
    EXPECT_TRUE(std::equal(processed.begin(), processed.end(), still.pixels));
}

// The correction works on the still's own size even when the crop setting changes during a
// review, and does nothing without the still or its copy.
TEST_F(StillProcessingTest, CorrectionKeepsToTheStill)
{
    state.settings.capture.m_CropWidth = 300;
    state.settings.capture.m_CropHeight = 200;
    ASSERT_EQ(ProcessStill(StillOf(state)), 1);
    state.settings.capture.m_CropWidth = 640;
    state.settings.capture.m_CropHeight = 480;
    state.settings.capture.m_RedLiveCorrection = 10;
    ApplyStillCorrection(StillOf(state));
    EXPECT_EQ(ColourRed(ImageGetPixel(state.still.m_StillBitmap, 199, 299)), 10);
    ReleaseStillPixels(StillOf(state));
    state.settings.capture.m_RedLiveCorrection = 40;
    ApplyStillCorrection(StillOf(state));  // no copy: nothing changes
    EXPECT_EQ(ColourRed(ImageGetPixel(state.still.m_StillBitmap, 0, 0)), 10);
    FreeStill(StillOf(state));
    ApplyStillCorrection(StillOf(state));
    EXPECT_FALSE(ImageIsAllocated(state.still.m_StillBitmap));
}

}  // namespace
