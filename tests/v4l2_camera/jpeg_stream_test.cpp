// The stream codecs of the V4L2 camera keep one libjpeg object and its memory from frame to
// frame: every frame of a stream, and every frame after a failed one, comes out as a fresh
// libjpeg-turbo object makes it.
#include <gtest/gtest.h>

#include <turbojpeg.h>

#include <vector>

#include "frame_decoder/test_pictures.h"
#include "v4l2_camera/mjpeg_decoder.h"
#include "virtual_camera/frame_encoder.h"

namespace {

// Table values differ by scale so that a table left over from an earlier frame shows up in the
// output. Luma stays in 1..200 and chroma in 2..251, so no divisor is zero and all fit in eight
// bits. For scale 7 at k = 63, luma is 1 + 441 % 200 = 42 and chroma 2 + 1323 % 250 = 75.
FrameQuantTables Tables(int scale)
{
    FrameQuantTables t{};
    for (int k = 0; k < 64; ++k) {
        t.luma[k] = static_cast<uint16_t>(1 + (k * scale) % 200);
        t.chroma[k] = static_cast<uint16_t>(2 + (k * scale * 3) % 250);
    }
    return t;
}

// The oracle: a fresh TurboJPEG handle, R, G, B with the fast DCT; empty when it fails or warns.
std::vector<uint8_t> FreshDecode(const std::vector<uint8_t>& jpeg, int width, int height)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    tjhandle tj = tjInitDecompress();
    // A JPEG that ends early still yields a picture with a warning, and the call returns non-zero
    // for that too, so a cut stream gives the empty vector.
    const int r = tjDecompress2(tj, jpeg.data(), static_cast<unsigned long>(jpeg.size()), rgb.data(), width, width * 3,
                                height, TJPF_RGB, TJFLAG_FASTDCT);
    tjDestroy(tj);
    return r == 0 ? rgb : std::vector<uint8_t>();
}

std::vector<uint8_t> TurboJpeg(const std::vector<uint8_t>& rgb, int width, int height, int sampling, int quality)
{
    tjhandle tj = tjInitCompress();
    // A null pointer with size 0 lets TurboJPEG allocate the output, which is why tjFree releases
    // it, on failure as well.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> jpeg;
    if (tjCompress2(tj, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, sampling, quality, 0) == 0)
        jpeg.assign(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return jpeg;
}

TEST(JpegStream, ReusedEncoderMatchesAFreshOneFrameAfterFrame)
{
    struct Frame {
        int width;
        int height;
        int scale;
        PictureKind kind;
    };
    // The order matters: new content under the same tables, new tables at the same size, a
    // refusal, another size, then the first frame once more, which state kept from any of these
    // would change.
    const Frame frames[] = {
        {640, 480, 1, PictureKind::Portrait}, {640, 480, 1, PictureKind::Noise},
        {640, 480, 7, PictureKind::Portrait}, {0, 480, 1, PictureKind::Portrait},  // refused: no image
        {320, 240, 3, PictureKind::Gradient}, {640, 480, 1, PictureKind::Portrait},
    };
    CameraFrameEncoder encoder;
    std::vector<uint8_t> out;
    for (const Frame& f : frames) {
        SCOPED_TRACE(testing::Message() << f.width << "x" << f.height << " tables " << f.scale);
        // The refused frame still gets a real picture, 16 wide, so the zero width is its only
        // fault.
        const std::vector<uint8_t> rgb = MakePicture(f.kind, f.width > 0 ? f.width : 16, f.height);
        const bool encoded = encoder.Encode(rgb.data(), f.width, f.height, Tables(f.scale), &out);
        if (f.width == 0) {
            EXPECT_FALSE(encoded);
            continue;
        }
        ASSERT_TRUE(encoded);
        EXPECT_EQ(out, EncodeCameraFrame(rgb.data(), f.width, f.height, Tables(f.scale)));
    }
}

TEST(JpegStream, ReusedDecoderMatchesTurboJpegAndRefusesBrokenFrames)
{
    const std::vector<uint8_t> portrait = MakePicture(PictureKind::Portrait, 640, 480);
    const std::vector<uint8_t> noise = MakePicture(PictureKind::Noise, 640, 480);
    const std::vector<uint8_t> frame420 = TurboJpeg(portrait, 640, 480, TJSAMP_420, 90);
    const std::vector<uint8_t> frame422 = TurboJpeg(noise, 640, 480, TJSAMP_422, 75);
    const std::vector<uint8_t> cameraLayout = EncodeCameraFrame(portrait.data(), 640, 480, 80);  // no DHT
    const std::vector<uint8_t> small =
        TurboJpeg(MakePicture(PictureKind::Gradient, 320, 240), 320, 240, TJSAMP_422, 90);
    // Half of a good file: the stream stops before its end marker.
    std::vector<uint8_t> cut(frame420.begin(), frame420.begin() + static_cast<long>(frame420.size() / 2));
    // No byte is 0xFF, so there is not even a start marker.
    std::vector<uint8_t> garbage(frame422.size(), 0x5A);

    struct Step {
        const char* name;
        const std::vector<uint8_t>* jpeg;
        bool decodes;
    };
    // Good frames come after each kind of refusal, and the first frame returns at the end to meet
    // a decoder that has just refused two.
    const Step steps[] = {
        {"4:2:0", &frame420, true},       {"4:2:2 noise", &frame422, true},
        {"cut short", &cut, false},       {"camera layout", &cameraLayout, true},
        {"not a JPEG", &garbage, false},  {"another size", &small, false},
        {"4:2:0 again", &frame420, true},
    };
    MjpegDecoder decoder;
    std::vector<uint8_t> rgb(640 * 480 * 3);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        ASSERT_FALSE(s.jpeg->empty());
        const bool decoded = decoder.Decode(s.jpeg->data(), s.jpeg->size(), 640, 480, rgb.data());
        EXPECT_EQ(decoded, s.decodes);
        if (s.decodes) {
            // A failed oracle gives an empty vector, which cannot equal the 921600 bytes here, so
            // this also proves that TurboJPEG decoded the frame.
            EXPECT_EQ(rgb, FreshDecode(*s.jpeg, 640, 480));
        } else if (s.jpeg != &small) {
            // The small frame is left out because TurboJPEG scales to the size asked for: 320x240
            // doubles to 640x480, where the decoder must refuse.
            EXPECT_TRUE(FreshDecode(*s.jpeg, 640, 480).empty());  // TurboJPEG refuses it too
        }
    }
}

}  // namespace
