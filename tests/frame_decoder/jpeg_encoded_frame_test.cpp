// Image decoding on frames encoded as the camera encodes them (libjpeg-turbo, Huffman tables
// removed): reused quantisation tables, markers inside the entropy data, cut data, output types.
#include <gtest/gtest.h>

#include <vector>

#include "decode_helpers.h"
#include "frame_builder.h"
#include "frame_decoder/jpeg_decoder.h"
#include "test_pictures.h"
#include "virtual_camera/frame_encoder.h"

namespace {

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

// Cut entropy data decodes as zero bits: the image is filled and deterministic, and the decoder
// says it was not complete. Cut anywhere, even by the last byte before the end-of-image marker,
// and a frame is incomplete; whole, it is complete, with or without its end-of-image marker.
TEST(JpegImage, TruncatedEntropyDataStillFillsTheImage)
{
    const auto rgb = MakePicture(PictureKind::Noise, 64, 32);
    const auto whole = EncodeCameraFrame(rgb.data(), 64, 32, 90);
    auto frame = whole;
    frame.resize(EntropyStart(frame) + 40);
    DecoderGuard g;
    const Decoded a = Decode(g.d, frame, 64 * 32 * 2, 0xAA);
    EXPECT_FALSE(g.d->imageComplete);
    const Decoded b = Decode(g.d, frame, 64 * 32 * 2, 0x55);
    ASSERT_EQ(a.image, 0);
    EXPECT_EQ(a.pixels, b.pixels);

    ASSERT_EQ(Decode(g.d, whole, 64 * 32 * 2).image, 0);
    EXPECT_TRUE(g.d->imageComplete);
    const std::vector<uint8_t> noEnd(whole.begin(), whole.end() - 2);
    ASSERT_EQ(Decode(g.d, noEnd, 64 * 32 * 2).image, 0);
    EXPECT_TRUE(g.d->imageComplete);
    for (const size_t cut : {size_t{3}, whole.size() / 2, size_t{200}}) {
        const std::vector<uint8_t> part(whole.begin(), whole.end() - cut);
        ASSERT_EQ(Decode(g.d, part, 64 * 32 * 2).image, 0);
        EXPECT_FALSE(g.d->imageComplete) << cut;
    }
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

}  // namespace
