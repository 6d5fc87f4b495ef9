// The decoder's SIMD levels against its scalar level: every output type, the planar output and
// the planar-to-format-2 conversion must give the scalar bytes for every frame, and the planar
// frame must hold the samples of the packed one.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "decode_helpers.h"
#include "frame_builder.h"
#include "frame_decoder/jpeg_decoder.h"
#include "frame_decoder/jpeg_idct.h"
#include "frame_decoder/jpeg_tables.h"
#include "frame_decoder/pixel_convert.h"
#include "test_pictures.h"
#include "virtual_camera/frame_encoder.h"

namespace {

struct LevelFrame {
    std::string name;
    int width;
    int height;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Encoded(PictureKind kind, int width, int height, int quality, unsigned seed = 1)
{
    const std::vector<uint8_t> rgb = MakePicture(kind, width, height, seed);
    return EncodeCameraFrame(rgb.data(), width, height, quality);
}

// Coefficients anywhere in the 16-bit range and quantisation entries up to 255: far outside what
// a camera sends, so every clamp and every 16-bit wrap of the transform is exercised.
std::vector<uint8_t> HostileCoefficients(int width, int height)
{
    FrameRecipe recipe = DefaultFrameRecipe(width, height);
    std::mt19937 rng(11);
    for (int k = 0; k < 64; ++k) {
        recipe.lumaQuant[k] = static_cast<uint16_t>(1 + rng() % 255);
        recipe.chromaQuant[k] = static_cast<uint16_t>(1 + rng() % 255);
    }
    recipe.blocks = [](int band, int mcu, int block, int16_t* c) {
        std::mt19937 local(static_cast<unsigned>(band * 1000 + mcu * 10 + block));
        const int kind = (band + mcu + block) % 4;  // 0: DC only, 1: sparse, 2: dense, 3: empty
        if (kind == 3)
            return;
        c[0] = static_cast<int16_t>(static_cast<int>(local() % 4000) - 2000);
        for (int k = 1; k < 64 && kind != 0; ++k)
            if (kind == 2 || local() % 8 == 0)
                c[k] = static_cast<int16_t>(static_cast<int>(local() % 2047) - 1023);
    };
    return BuildFrame(recipe);
}

// Qualities, content, widths that are not whole multiples of 32 or 64 pixels (and some that are
// not whole MCUs, or not whole bands), cut frames.
const std::vector<LevelFrame>& Frames()
{
    static const std::vector<LevelFrame> frames = [] {
        std::vector<LevelFrame> f;
        for (int quality : {10, 50, 75, 95, 100})
            f.push_back(
                {"portrait q" + std::to_string(quality), 112, 40, Encoded(PictureKind::Portrait, 112, 40, quality)});
        f.push_back({"noise q95", 80, 24, Encoded(PictureKind::Noise, 80, 24, 95)});
        f.push_back({"gradient q75", 208, 16, Encoded(PictureKind::Gradient, 208, 16, 75)});
        f.push_back({"one MCU", 16, 8, Encoded(PictureKind::Noise, 16, 8, 90, 3)});
        f.push_back({"width 48", 48, 16, Encoded(PictureKind::Portrait, 48, 16, 85)});
        f.push_back({"width 40 (partial MCU)", 40, 16, Encoded(PictureKind::Noise, 40, 16, 80)});
        f.push_back({"height 20 (partial band)", 64, 20, Encoded(PictureKind::Portrait, 64, 20, 70)});
        f.push_back({"hostile coefficients", 96, 24, HostileCoefficients(96, 24)});
        std::vector<uint8_t> cut = Encoded(PictureKind::Noise, 96, 32, 90, 5);
        cut.resize(cut.size() / 2);
        f.push_back({"cut in half", 96, 32, cut});
        return f;
    }();
    return frames;
}

std::vector<int> SimdLevels()
{
    std::vector<int> levels;
    for (int level = JPEG_SIMD_SSE; level <= JpegBestSimdLevel(); ++level)
        levels.push_back(level);
    return levels;
}

// Decodes `frame` at `level` into a prefilled buffer (packed output type, or planar when type 0).
Decoded DecodeAt(int type, int level, const LevelFrame& frame, bool* complete)
{
    DecoderGuard g(type == 0 ? 1 : type);
    EXPECT_EQ(JpegDecoderSetSimdLevel(g.d, level), level);
    const size_t size = static_cast<size_t>(frame.width) * frame.height * (type >= 3 ? 3 : 2);
    Decoded r;
    r.pixels.assign(size, 0xA5);
    r.header = JpegDecodeHeader(g.d, frame.bytes.data(), static_cast<int>(frame.bytes.size()), nullptr, nullptr);
    r.image = type == 0 ? JpegDecodeImagePlanar(g.d, r.pixels.data(), r.pixels.size())
                        : JpegDecodeImage(g.d, r.pixels.data(), r.pixels.size());
    *complete = g.d->imageComplete;
    return r;
}

TEST(JpegSimdLevels, EveryLevelGivesTheScalarBytes)
{
    ASSERT_GE(JpegBestSimdLevel(), JPEG_SIMD_SSE);  // any x86-64 has SSE2
    for (const LevelFrame& frame : Frames())
        for (int type = 0; type <= 4; ++type) {
            SCOPED_TRACE(frame.name + ", type " + std::to_string(type));
            bool scalarComplete = false;
            const Decoded scalar = DecodeAt(type, JPEG_SIMD_SCALAR, frame, &scalarComplete);
            ASSERT_EQ(scalar.header, 0);
            ASSERT_EQ(scalar.image, 0);
            for (int level : SimdLevels()) {
                bool complete = false;
                const Decoded simd = DecodeAt(type, level, frame, &complete);
                EXPECT_EQ(simd.image, 0);
                EXPECT_EQ(complete, scalarComplete);
                ASSERT_EQ(simd.pixels, scalar.pixels) << "level " << level;
            }
        }
}

// The planar frame holds the packed frame's samples, plane by plane.
TEST(JpegSimdLevels, PlanarFrameHoldsThePackedSamples)
{
    for (const LevelFrame& frame : Frames()) {
        SCOPED_TRACE(frame.name);
        bool complete = false;
        const Decoded packed = DecodeAt(1, JpegBestSimdLevel(), frame, &complete);
        const Decoded planar = DecodeAt(0, JpegBestSimdLevel(), frame, &complete);
        const int w = frame.width;
        const int pairs = w / 2;
        const uint8_t* y = planar.pixels.data();
        const uint8_t* cb = y + static_cast<size_t>(w) * frame.height;
        const uint8_t* cr = cb + static_cast<size_t>(pairs) * frame.height;
        // Whole MCUs of whole bands are decoded.
        const int decodedPairs = w / 16 * 8;
        for (int r = 0; r < frame.height / 8 * 8; ++r)
            for (int j = 0; j < decodedPairs; ++j) {
                const uint8_t* s = packed.pixels.data() + static_cast<size_t>(r) * w * 2 + 4 * j;
                ASSERT_EQ(y[r * w + 2 * j], s[0]) << r << "," << j;
                ASSERT_EQ(cb[r * pairs + j], s[1]) << r << "," << j;
                ASSERT_EQ(y[r * w + 2 * j + 1], s[2]) << r << "," << j;
                ASSERT_EQ(cr[r * pairs + j], s[3]) << r << "," << j;
            }
    }
}

// Every sample value in every position: random planes of widths with and without a whole
// number of SIMD steps, converted at each level and by the packed reference.
TEST(JpegSimdLevels, PlanarToFormat2MatchesThePackedConversion)
{
    std::mt19937 rng(5);
    for (int width : {2, 14, 16, 30, 32, 34, 62, 64, 66, 96, 130}) {
        const int height = 3;
        const int pairs = width / 2;
        std::vector<uint8_t> planar(static_cast<size_t>(width) * height + 2 * static_cast<size_t>(pairs) * height);
        for (auto& v : planar)
            v = static_cast<uint8_t>(rng());
        std::vector<uint8_t> packed(static_cast<size_t>(width) * height * 2);
        const uint8_t* cb = planar.data() + static_cast<size_t>(width) * height;
        const uint8_t* cr = cb + static_cast<size_t>(pairs) * height;
        for (int r = 0; r < height; ++r)
            for (int j = 0; j < pairs; ++j) {
                uint8_t* s = &packed[static_cast<size_t>(r) * width * 2 + 4 * j];
                s[0] = planar[r * width + 2 * j];
                s[1] = cb[r * pairs + j];
                s[2] = planar[r * width + 2 * j + 1];
                s[3] = cr[r * pairs + j];
            }
        std::vector<uint8_t> expected(static_cast<size_t>(width) * height * 3, 0);
        ConvertPackedToFormat2Scalar(expected.data(), width, height, packed.data());
        for (int level = JPEG_SIMD_SCALAR; level <= JpegBestSimdLevel(); ++level) {
            std::vector<uint8_t> out(expected.size(), 0);
            ConvertPlanarToFormat2(out.data(), width, height, planar.data(), level);
            ASSERT_EQ(out, expected) << "width " << width << ", level " << level;
        }
    }
}

// The row writers of each output type over random rows, pair counts around the SIMD steps.
TEST(JpegSimdLevels, RowWritersMatchScalarOnAnySamples)
{
    std::mt19937 rng(9);
    for (int pairs : {1, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 48, 71}) {
        std::vector<uint8_t> y(2 * pairs), cb(pairs), cr(pairs);
        for (int round = 0; round < 20; ++round) {
            for (auto* plane : {&y, &cb, &cr})
                for (auto& v : *plane)
                    v = static_cast<uint8_t>(round < 2 ? 255 * round : rng());  // extremes, then random
            for (int type = 1; type <= 4; ++type) {
                const size_t bytes = static_cast<size_t>(pairs) * (type >= 3 ? 6 : 4);
                std::vector<uint8_t> expected(bytes + 8, 0x3C);
                PlanarRowForOutputType(type, JPEG_SIMD_SCALAR)(expected.data(), y.data(), cb.data(), cr.data(), pairs);
                for (int level : SimdLevels()) {
                    std::vector<uint8_t> out(bytes + 8, 0x3C);
                    PlanarRowForOutputType(type, level)(out.data(), y.data(), cb.data(), cr.data(), pairs);
                    ASSERT_EQ(out, expected) << "type " << type << ", pairs " << pairs << ", level " << level;
                }
            }
        }
    }
}

// The transforms that write to rows: the SSE2 one and the AVX2 pair against the scalar routine
// on any coefficients and tables.
TEST(JpegSimdLevels, RowTransformsMatchScalarOnAnyInput)
{
    BuildRangeLimitTable();
    std::mt19937 rng(3);
    constexpr int STRIDE = 40;
    for (int i = 0; i < 5000; ++i) {
        alignas(32) int16_t coef[128];
        uint16_t q[2][64];
        const int range = i % 3 == 0 ? 65536 : (i % 3 == 1 ? 2048 : 256);
        const int density = 1 + static_cast<int>(rng() % 64);
        for (int k = 0; k < 128; ++k) {
            coef[k] = static_cast<int16_t>(
                static_cast<int>(rng() % 64) < density ? static_cast<int>(rng() % range) - range / 2 : 0);
            q[k / 64][k % 64] = static_cast<uint16_t>(i % 2 == 0 ? rng() : 1 + rng() % 255);
        }
        uint8_t expected[2][64];
        for (int b = 0; b < 2; ++b) {
            alignas(16) int16_t block[64];
            std::memcpy(block, coef + 64 * b, sizeof block);
            IdctIslowScalar(block, q[b]);
            std::memcpy(expected[b], block, 64);
        }
        const std::vector<int16_t> before(coef, coef + 128);
        auto rowsMatch = [&](const std::vector<uint8_t>& out, size_t offset, int b) {
            for (int r = 0; r < 8; ++r)
                if (std::memcmp(out.data() + offset + r * STRIDE, expected[b] + 8 * r, 8) != 0)
                    return false;
            return true;
        };
        std::vector<uint8_t> out(8 * STRIDE, 0);
        IdctIslowSse2ToRows(coef + 64, q[1], out.data(), STRIDE);
        ASSERT_TRUE(rowsMatch(out, 0, 1)) << "SSE2, block " << i;
        if (JpegBestSimdLevel() >= JPEG_SIMD_AVX2) {
            std::fill(out.begin(), out.end(), 0);
            IdctIslowAvx2Pair(coef, q[0], q[1], out.data(), out.data() + 16, STRIDE);
            ASSERT_TRUE(rowsMatch(out, 0, 0)) << "AVX2 block A, " << i;
            ASSERT_TRUE(rowsMatch(out, 16, 1)) << "AVX2 block B, " << i;
        }
        ASSERT_EQ(std::vector<int16_t>(coef, coef + 128), before);  // the coefficients are only read
    }
}

}  // namespace
