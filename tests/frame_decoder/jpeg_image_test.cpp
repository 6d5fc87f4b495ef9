// Image decoding on hand-made frames: flat blocks, partial bands, reused tables, markers inside
// the entropy data, the output bound and the inverse DCT's 16-bit operand rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "frame_builder.h"
#include "frame_decoder/jpeg_decoder.h"
#include "frame_decoder/pixel_convert.h"
#include "test_pictures.h"
#include "virtual_camera/frame_encoder.h"

namespace {

struct Decoded {
    int header = -1;
    int image = -1;
    std::vector<uint8_t> pixels;
};

// Decodes into a buffer prefilled with `fill`, sized for the frame plus `slack` bytes.
Decoded Decode(JpegDecoder* d, const std::vector<uint8_t>& frame, size_t size, uint8_t fill = 0xAA)
{
    Decoded r;
    r.pixels.assign(size, fill);
    int w = 0;
    int h = 0;
    r.header = JpegDecodeHeader(d, frame.data(), static_cast<int>(frame.size()), &w, &h);
    r.image = JpegDecodeImage(d, r.pixels.data(), r.pixels.size());
    return r;
}

struct DecoderGuard {
    explicit DecoderGuard(int type = 1) { JpegDecoderCreate(&d, type, 0); }
    ~DecoderGuard() { JpegDecoderDestroy(&d); }
    JpegDecoder* d = nullptr;
};

int Clamp(int v)
{
    return std::clamp(v, 0, 255);
}

// Every block carries only a DC value: flat 8 x 8 blocks of 128 + ((DC x q + 4) >> 3), clamped
// (within the +-512 reach of the range-limit table, which covers every real frame).
TEST(JpegImage, AllDcFrameGivesFlatBlocks)
{
    FrameRecipe recipe = DefaultFrameRecipe(32, 16);
    recipe.lumaQuant[0] = 8;
    recipe.chromaQuant[0] = 16;
    auto dcOf = [](int band, int mcu, int block) {
        static const int values[] = {-200, -17, -1, 0, 3, 50, 120, 127, 300, -300};
        return values[(band * 8 + mcu * 4 + block) % 10];
    };
    recipe.blocks = [&](int band, int mcu, int block, int16_t* c) {
        c[0] = static_cast<int16_t>(dcOf(band, mcu, block));
    };
    DecoderGuard g;
    const Decoded r = Decode(g.d, BuildFrame(recipe), 32 * 16 * 2);
    ASSERT_EQ(r.header, 0);
    ASSERT_EQ(r.image, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const int band = y / 8;
            const int mcu = x / 16;
            const uint8_t* pair = &r.pixels[y * 64 + (x / 2) * 4];
            const int yBlock = (x % 16) / 8;
            EXPECT_EQ(pair[x % 2 == 0 ? 0 : 2], Clamp(128 + ((dcOf(band, mcu, yBlock) * 8 + 4) >> 3)));
            EXPECT_EQ(pair[1], Clamp(128 + ((dcOf(band, mcu, 2) * 16 + 4) >> 3)));
            EXPECT_EQ(pair[3], Clamp(128 + ((dcOf(band, mcu, 3) * 16 + 4) >> 3)));
        }
}

// A height of 484 decodes 60 bands; the last 4 rows keep what the buffer held.
TEST(JpegImage, PartialLastBandIsNotWritten)
{
    FrameRecipe recipe = DefaultFrameRecipe(640, 484);
    recipe.blocks = [](int, int, int, int16_t* c) { c[0] = 10; };
    DecoderGuard g;
    const Decoded r = Decode(g.d, BuildFrame(recipe), 640 * 484 * 2);
    ASSERT_EQ(r.image, 0);
    const size_t written = 640 * 480 * 2;
    EXPECT_TRUE(std::all_of(r.pixels.begin() + written, r.pixels.end(), [](uint8_t v) { return v == 0xAA; }));
    EXPECT_NE(r.pixels[written - 1], 0xAA);
}

// A frame without DQT reuses the tables of the previous frame.
TEST(JpegImage, QuantTablesCarryOverToTheNextFrame)
{
    const auto rgb = MakePicture(PictureKind::Portrait, 160, 120);
    const auto full = EncodeCameraFrame(rgb.data(), 160, 120, 40);
    ASSERT_FALSE(full.empty());
    // The same frame with its DQT segments removed.
    std::vector<uint8_t> bare = {0xFF, 0xD8};
    size_t pos = 2;
    while (true) {
        const size_t length = (full[pos + 2] << 8) | full[pos + 3];
        if (full[pos + 1] != 0xDB)
            bare.insert(bare.end(), full.begin() + pos, full.begin() + pos + 2 + length);
        if (full[pos + 1] == 0xDA) {
            bare.insert(bare.end(), full.begin() + pos + 2 + length, full.end());
            break;
        }
        pos += 2 + length;
    }
    DecoderGuard g;
    const Decoded first = Decode(g.d, full, 160 * 120 * 2);
    const Decoded second = Decode(g.d, bare, 160 * 120 * 2);
    ASSERT_EQ(second.image, 0);
    EXPECT_EQ(first.pixels, second.pixels);

    DecoderGuard fresh;  // never saw tables: all zero, so every sample is the level shift
    const Decoded alone = Decode(fresh.d, bare, 160 * 120 * 2);
    ASSERT_EQ(alone.image, 0);
    EXPECT_TRUE(std::all_of(alone.pixels.begin(), alone.pixels.end(), [](uint8_t v) { return v == 128; }));
}

// 0xFF 0xD0 inside the entropy data is skipped and does not reset the DC predictors.
TEST(JpegImage, RestartMarkerInEntropyDataIsSkipped)
{
    const auto rgb = MakePicture(PictureKind::Portrait, 160, 120, 3);
    const auto frame = EncodeCameraFrame(rgb.data(), 160, 120, 75);
    const size_t start = EntropyStart(frame);
    DecoderGuard g;
    const Decoded plain = Decode(g.d, frame, 160 * 120 * 2);
    ASSERT_EQ(plain.image, 0);
    int tried = 0;
    for (size_t at = start + 1; at < frame.size() - 2 && tried < 20; at += (frame.size() - start) / 23) {
        if (frame[at - 1] == 0xFF)
            continue;  // never split a stuffed 0xFF 0x00 pair
        std::vector<uint8_t> marked = frame;
        const uint8_t rst[] = {0xFF, 0xD0};
        marked.insert(marked.begin() + static_cast<long>(at), rst, rst + 2);
        const Decoded r = Decode(g.d, marked, 160 * 120 * 2);
        ASSERT_EQ(r.image, 0);
        EXPECT_EQ(r.pixels, plain.pixels) << "marker at " << at;
        ++tried;
    }
    EXPECT_GE(tried, 10);
}

TEST(JpegImage, OutputIsBoundedAndUntouchedOnFailure)
{
    const auto frame = BuildFrame(DefaultFrameRecipe(64, 16));
    DecoderGuard g;
    std::vector<uint8_t> out(64 * 16 * 2 - 1, 0xAA);
    int w = 0;
    int h = 0;
    ASSERT_EQ(JpegDecodeHeader(g.d, frame.data(), static_cast<int>(frame.size()), &w, &h), 0);
    EXPECT_EQ(JpegDecodeImage(g.d, out.data(), out.size()), 1);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 0xAA; }));
    out.push_back(0xAA);
    EXPECT_EQ(JpegDecodeImage(g.d, out.data(), out.size()), 0);

    // A failed header leaves nothing to decode: the previous picture stays.
    std::vector<uint8_t> broken = frame;
    broken[0] = 0;
    std::vector<uint8_t> kept(out.size(), 0x55);
    EXPECT_EQ(JpegDecodeHeader(g.d, broken.data(), static_cast<int>(broken.size()), &w, &h), 1);
    EXPECT_EQ(JpegDecodeImage(g.d, kept.data(), kept.size()), 1);
    EXPECT_TRUE(std::all_of(kept.begin(), kept.end(), [](uint8_t v) { return v == 0x55; }));
}

// Cut entropy data decodes as zero bits: the image is complete and deterministic.
TEST(JpegImage, TruncatedEntropyDataStillFillsTheImage)
{
    const auto rgb = MakePicture(PictureKind::Noise, 64, 32);
    auto frame = EncodeCameraFrame(rgb.data(), 64, 32, 90);
    frame.resize(EntropyStart(frame) + 40);
    DecoderGuard g;
    const Decoded a = Decode(g.d, frame, 64 * 32 * 2, 0xAA);
    const Decoded b = Decode(g.d, frame, 64 * 32 * 2, 0x55);
    ASSERT_EQ(a.image, 0);
    EXPECT_EQ(a.pixels, b.pixels);
}

// The four output types carry the same samples in their own layouts.
TEST(JpegImage, OutputTypesAgree)
{
    const int W = 96;
    const int H = 24;
    const auto rgb = MakePicture(PictureKind::Portrait, W, H, 2);
    const auto frame = EncodeCameraFrame(rgb.data(), W, H, 80);
    std::vector<Decoded> out;
    for (int type = 1; type <= 4; ++type) {
        DecoderGuard g(type);
        out.push_back(Decode(g.d, frame, static_cast<size_t>(W) * H * (type <= 2 ? 2 : 3)));
        ASSERT_EQ(out.back().image, 0);
    }
    for (size_t i = 0; i < out[0].pixels.size(); i += 4) {
        ASSERT_EQ(out[1].pixels[i], out[0].pixels[i + 1]);
        ASSERT_EQ(out[1].pixels[i + 1], out[0].pixels[i]);
        ASSERT_EQ(out[1].pixels[i + 2], out[0].pixels[i + 3]);
        ASSERT_EQ(out[1].pixels[i + 3], out[0].pixels[i + 2]);
    }
    // Type 3 is type 1 through the video-range conversion, stored bottom-up.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t* p = &out[0].pixels[(y * W + (x & ~1)) * 2];
            const int luma = 1192 * (p[x & 1 ? 2 : 0] - 16);
            const int cb = p[1] - 128;
            const int cr = p[3] - 128;
            const uint8_t* bgr = &out[2].pixels[((H - 1 - y) * W + x) * 3];
            const uint8_t* rgbPx = &out[3].pixels[((H - 1 - y) * W + x) * 3];
            ASSERT_EQ(bgr[0], Clamp((luma + 2066 * cb) >> 10));
            ASSERT_EQ(bgr[1], Clamp((luma - 832 * cr - 400 * cb) >> 10));
            ASSERT_EQ(bgr[2], Clamp((luma + 1634 * cr) >> 10));
            ASSERT_EQ(rgbPx[0], bgr[2]);
            ASSERT_EQ(rgbPx[2], bgr[0]);
        }
}

// Every constant multiplication takes a 16-bit operand: a dequantised coefficient of 100000 is
// multiplied as -31072. (Full-width arithmetic would give 75, 0, 255, 181, ...)
TEST(JpegIdct, ConstantMultiplicationOperandsAreSixteenBit)
{
    DecoderGuard g;
    alignas(16) int16_t block[64] = {};
    uint16_t quant[64];
    std::fill(quant, quant + 64, 1);
    block[16] = 1000;  // row 2, column 0
    quant[16] = 100;
    g.d->idct(block, quant);
    const uint8_t* out = reinterpret_cast<const uint8_t*>(block);
    const int expected[8] = {173, 74, 182, 83, 83, 182, 74, 173};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(out[r * 8 + c], expected[r]) << r << "," << c;
}

}  // namespace

#if defined(__SSE2__)
#include <random>

#include "frame_decoder/jpeg_idct.h"
#include "frame_decoder/jpeg_tables.h"

namespace {

// The vector inverse DCT must give the scalar routine's bytes for any coefficients and tables,
// including values far outside what a camera produces.
TEST(JpegIdct, VectorRoutineMatchesScalarOnAnyInput)
{
    BuildRangeLimitTable();  // normally done by decoder creation
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        alignas(16) int16_t a[64];
        uint16_t q[64];
        const int range = i % 4 == 0 ? 65536 : (i % 4 == 1 ? 2048 : 256);
        const int density = 1 + static_cast<int>(rng() % 64);
        for (int k = 0; k < 64; ++k) {
            a[k] = static_cast<int16_t>(
                static_cast<int>(rng() % 64) < density ? static_cast<int>(rng() % range) - range / 2 : 0);
            q[k] = static_cast<uint16_t>(i % 3 == 0 ? rng() : 1 + rng() % 255);
        }
        alignas(16) int16_t b[64];
        std::copy(a, a + 64, b);
        IdctIslowScalar(a, q);
        IdctIslowSse2(b, q);
        ASSERT_EQ(0, std::memcmp(a, b, 64)) << "block " << i;
    }
}

}  // namespace
#endif
