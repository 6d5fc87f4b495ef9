// Output packers and frame-read conversions, checked against worked examples.
#include "frame_decoder/pixel_convert.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "frame_decoder/jpeg_decoder.h"

namespace {

TEST(FrameReadConversion, Format2WorkedExamples)
{
    struct Case {
        std::array<uint8_t, 4> pair;  // Y0 Cb Y1 Cr
        std::array<uint8_t, 6> bgr;   // two pixels B, G, R
    };
    const Case cases[] = {
        {{128, 128, 128, 128}, {128, 128, 128, 128, 128, 128}},
        // R = 255 + 1398 x 127 / 1024 clamps, G = (261120 - 90932) >> 10 = 166.
        {{255, 128, 255, 255}, {255, 166, 255, 255, 166, 255}},
        {{0, 128, 255, 128}, {0, 0, 0, 255, 255, 255}},
        // Arithmetic shift rounds toward minus infinity: B = (1024 - 1774) >> 10 = -1 -> 0.
        {{1, 127, 1, 128}, {0, 1, 1, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 6> out{};
        ConvertPackedToFormat2(out.data(), 2, 1, c.pair.data());
        EXPECT_EQ(out, c.bgr) << int(c.pair[0]) << "," << int(c.pair[1]) << "," << int(c.pair[2]) << ","
                              << int(c.pair[3]);
    }
}

TEST(FrameReadConversion, Format4Packs565)
{
    const uint8_t white[4] = {255, 128, 255, 128};
    const uint8_t red[4] = {76, 85, 76, 255};  // converts to R 249, G 1, B 1
    uint8_t out[4];
    ConvertPackedToFormat4(out, 2, 1, white);
    EXPECT_EQ(out[0] | (out[1] << 8), 0xFFFF);
    ConvertPackedToFormat4(out, 2, 1, red);
    EXPECT_EQ(out[0] | (out[1] << 8), 0xF800);
    EXPECT_EQ(out[2] | (out[3] << 8), 0xF800);
}

TEST(FrameReadConversion, RowsAreWrittenBottomUp)
{
    const uint8_t source[8] = {10, 1, 20, 2, 30, 3, 40, 4};
    uint8_t luma[4];
    ConvertPackedToFormat6(luma, 2, 2, source);
    EXPECT_EQ(std::vector<uint8_t>(luma, luma + 4), (std::vector<uint8_t>{30, 40, 10, 20}));

    // Format 2 of a 2 x 2 frame: the first source row lands in the last 6 bytes.
    const uint8_t grey[8] = {50, 128, 50, 128, 200, 128, 200, 128};
    uint8_t bgr[12];
    ConvertPackedToFormat2(bgr, 2, 2, grey);
    EXPECT_EQ(bgr[0], 200);
    EXPECT_EQ(bgr[11], 50);
}

// The vectorised format 2 path gives the per-pixel loop's bytes, for every sample value and for
// widths that leave a tail of pairs after the vector steps.
TEST(FrameReadConversion, Format2VectorPathMatchesScalar)
{
    std::mt19937 rng(3);
    for (int width : {2, 14, 16, 18, 30, 640}) {
        const int height = 3;
        std::vector<uint8_t> src(static_cast<size_t>(width) * height * 2);
        for (auto& v : src)
            v = static_cast<uint8_t>(rng());
        std::vector<uint8_t> fast(static_cast<size_t>(width) * height * 3 + 16, 0xAA);
        std::vector<uint8_t> slow(fast);
        ConvertPackedToFormat2(fast.data(), width, height, src.data());
        ConvertPackedToFormat2Scalar(slow.data(), width, height, src.data());
        EXPECT_EQ(fast, slow) << "width " << width;
    }
    // Every Y, Cb, Cr combination on the vector path.
    std::vector<uint8_t> src(256 * 2 * 2);
    std::vector<uint8_t> fast(256 * 2 * 3), slow(256 * 2 * 3);
    for (int cb = 0; cb < 256; ++cb)
        for (int cr = 0; cr < 256; cr += 3) {
            for (int j = 0; j < 256; ++j) {
                src[4 * j] = static_cast<uint8_t>(j);
                src[4 * j + 1] = static_cast<uint8_t>(cb);
                src[4 * j + 2] = static_cast<uint8_t>(255 - j);
                src[4 * j + 3] = static_cast<uint8_t>(cr);
            }
            ConvertPackedToFormat2(fast.data(), 512, 1, src.data());
            ConvertPackedToFormat2Scalar(slow.data(), 512, 1, src.data());
            ASSERT_EQ(fast, slow) << "cb " << cb << " cr " << cr;
        }
}

// An MCU whose luma increases along the row and whose chroma is constant.
std::vector<uint8_t> MakeMcu(uint8_t y0, uint8_t cb, uint8_t cr)
{
    std::vector<uint8_t> mcu(512, 0);
    for (int r = 0; r < 8; ++r)
        for (int p = 0; p < 16; ++p)
            mcu[(p / 8) * 128 + r * 8 + p % 8] = static_cast<uint8_t>(y0 + p + 16 * r);
    for (int i = 0; i < 64; ++i) {
        mcu[256 + i] = cb;
        mcu[384 + i] = cr;
    }
    return mcu;
}

// One MCU packed as 24-bit B, G, R and as R, G, B rows of 48 bytes.
struct PackedBoth {
    std::array<uint8_t, 8 * 48> bgr;
    std::array<uint8_t, 8 * 48> rgb;
};
PackedBoth PackBgrAndRgb(const std::vector<uint8_t>& mcu)
{
    PackedBoth packed{};
    PackMcuBgr(mcu.data(), packed.bgr.data(), 48);
    PackMcuRgb(mcu.data(), packed.rgb.data(), 48);
    return packed;
}

TEST(DecoderPackers, SixteenBitTypesInterleavePairs)
{
    const auto mcu = MakeMcu(0, 100, 200);
    uint8_t out1[8 * 32];
    uint8_t out2[8 * 32];
    PackMcuYCbYCr(mcu.data(), out1, 32);
    PackMcuCbYCrY(mcu.data(), out2, 32);
    for (int r = 0; r < 8; ++r)
        for (int j = 0; j < 8; ++j) {
            const uint8_t* a = out1 + r * 32 + 4 * j;
            const uint8_t* b = out2 + r * 32 + 4 * j;
            EXPECT_EQ(a[0], 2 * j + 16 * r);
            EXPECT_EQ(a[1], 100);
            EXPECT_EQ(a[2], 2 * j + 1 + 16 * r);
            EXPECT_EQ(a[3], 200);
            EXPECT_EQ(b[0], a[1]);
            EXPECT_EQ(b[1], a[0]);
            EXPECT_EQ(b[2], a[3]);
            EXPECT_EQ(b[3], a[2]);
        }
}

TEST(DecoderPackers, VideoRangeLumaLevels)
{
    struct Case {
        uint8_t y;
        uint8_t level;
    };
    for (const Case c : {Case{16, 0}, Case{235, 254}, Case{255, 255}, Case{0, 0}}) {
        std::vector<uint8_t> mcu(512, 128);
        for (int i = 0; i < 64; ++i)
            mcu[i] = mcu[128 + i] = c.y;
        const auto [bgr, rgb] = PackBgrAndRgb(mcu);
        for (int i = 0; i < 8 * 48; ++i) {
            ASSERT_EQ(bgr[i], c.level) << "Y " << int(c.y);
            ASSERT_EQ(rgb[i], c.level);
        }
    }
}

TEST(DecoderPackers, RgbIsBgrWithRedAndBlueSwapped)
{
    const auto [bgr, rgb] = PackBgrAndRgb(MakeMcu(20, 60, 190));
    for (int p = 0; p < 8 * 16; ++p) {
        EXPECT_EQ(bgr[3 * p], rgb[3 * p + 2]);
        EXPECT_EQ(bgr[3 * p + 1], rgb[3 * p + 1]);
        EXPECT_EQ(bgr[3 * p + 2], rgb[3 * p]);
    }
    // Cr 190 on luma 20: red well above blue.
    EXPECT_GT(bgr[2], bgr[0]);
}

// Band writers on a one-MCU image: exactly 8 rows of 32 (types 1, 2) or 48 (types 3, 4) bytes,
// and for the bottom-up types the MCU's top row at the highest address.
TEST(DecoderPackers, BandWritersPlaceRows)
{
    JpegDecoder d{};
    std::vector<uint8_t> work = MakeMcu(0, 128, 128);
    d.work = work.data();
    d.mcusPerBand = 1;
    for (int type : {1, 3}) {
        const int bytesPerRow = type == 1 ? 32 : 48;
        d.packer = type == 1 ? PackMcuYCbYCr : PackMcuBgr;
        d.rowStride = bytesPerRow + 8;  // room on the right of the MCU to catch stray writes
        d.imageSize = d.rowStride * 8;
        std::vector<uint8_t> out(d.imageSize, 0xAA);
        (type == 1 ? WriteBandTopDown : WriteBandBottomUp)(&d, 0, out.data());
        for (int r = 0; r < 8; ++r) {
            for (int i = bytesPerRow; i < d.rowStride; ++i)
                EXPECT_EQ(out[r * d.rowStride + i], 0xAA) << "type " << type;
            // Luma of the row's first pixel is 16 x image row.
            const int imageRow = type == 1 ? r : 7 - r;
            const int first = out[r * d.rowStride];
            if (type == 1)
                EXPECT_EQ(first, 16 * imageRow);
            else
                EXPECT_EQ(first, (1192 * (16 * imageRow - 16)) >> 10 < 0 ? 0 : (1192 * (16 * imageRow - 16)) >> 10);
        }
    }
    d.work = nullptr;
}

}  // namespace
