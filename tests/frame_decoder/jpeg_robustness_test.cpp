// Hostile frames: thousands of mutated and truncated camera frames through header parsing and
// decoding. Nothing may crash, hang or touch memory outside the buffers; the sanitizer build
// (make asan) turns any out-of-bounds access into a failure.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "frame_decoder/jpeg_decoder.h"
#include "test_pictures.h"
#include "virtual_camera/frame_encoder.h"

namespace {

std::vector<std::vector<uint8_t>> Seeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    seeds.push_back(EncodeCameraFrame(MakePicture(PictureKind::Portrait, 160, 120).data(), 160, 120, 75));
    seeds.push_back(EncodeCameraFrame(MakePicture(PictureKind::Noise, 64, 48).data(), 64, 48, 95));
    seeds.push_back(EncodeCameraFrame(MakePicture(PictureKind::Gradient, 96, 64).data(), 96, 64, 20));
    return seeds;
}

// Offsets of the length fields of the segments before the scan.
std::vector<size_t> LengthFields(const std::vector<uint8_t>& f)
{
    std::vector<size_t> fields;
    size_t pos = 2;
    while (pos + 4 <= f.size()) {
        fields.push_back(pos + 2);
        if (f[pos + 1] == 0xDA)
            break;
        pos += 2 + ((f[pos + 2] << 8) | f[pos + 3]);
    }
    return fields;
}

std::vector<uint8_t> Mutate(const std::vector<uint8_t>& seed, std::mt19937& rng)
{
    std::vector<uint8_t> f = seed;
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    switch (rng() % 6) {
    case 0:  // bit flips anywhere
        for (int i = 0, n = 1 + static_cast<int>(rng() % 8); i < n; ++i)
            f[pick(f.size())] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
    case 1:  // bit flips in the headers only
        for (int i = 0, n = 1 + static_cast<int>(rng() % 4); i < n; ++i)
            f[2 + pick(std::min<size_t>(f.size() - 2, 620))] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
    case 2:  // cut anywhere
        f.resize(pick(f.size() + 1));
        break;
    case 3: {  // a changed segment length
        const auto fields = LengthFields(f);
        const size_t at = fields[pick(fields.size())];
        const int v = static_cast<int>(rng() % 0x10000);
        f[at] = static_cast<uint8_t>(v >> 8);
        f[at + 1] = static_cast<uint8_t>(v);
        break;
    }
    case 4:  // width and height rewritten (frame header follows the JFIF and DQT segments)
        for (size_t i = 2; i + 9 < f.size(); ++i)
            if (f[i] == 0xFF && f[i + 1] == 0xC0) {
                for (int k = 5; k <= 8; ++k)
                    f[i + k] = static_cast<uint8_t>(rng());
                break;
            }
        break;
    default:  // random bytes, 0xFF-heavy, spliced into the entropy data
        for (int i = 0, n = 1 + static_cast<int>(rng() % 16); i < n; ++i)
            f.insert(f.begin() + static_cast<long>(pick(f.size())),
                     rng() % 2 ? uint8_t{0xFF} : static_cast<uint8_t>(rng()));
        break;
    }
    return f;
}

TEST(JpegRobustness, MutatedFramesNeverBreakMemory)
{
    const auto seeds = Seeds();
    for (const auto& s : seeds)
        ASSERT_FALSE(s.empty());
    std::mt19937 rng(20261215);
    // Output sized for the largest seed; bigger frames must be refused, not written.
    std::vector<uint8_t> output(160 * 120 * 3);
    int decoded = 0;
    for (int type = 1; type <= 4; ++type) {
        JpegDecoder* d = nullptr;
        ASSERT_EQ(JpegDecoderCreate(&d, type, 0), 0);
        for (int i = 0; i < 1500; ++i) {
            const auto frame = Mutate(seeds[rng() % seeds.size()], rng);
            // An exact-size heap copy so the sanitizer sees any read past the end.
            std::vector<uint8_t> exact(frame);
            int w = 0;
            int h = 0;
            if (JpegDecodeHeader(d, exact.data(), static_cast<int>(exact.size()), &w, &h) == 0)
                decoded += JpegDecodeImage(d, output.data(), output.size()) == 0;
        }
        JpegDecoderDestroy(&d);
    }
    // The mutations keep many frames decodable, so the entropy decoder is exercised too.
    EXPECT_GT(decoded, 1000);
}

}  // namespace
