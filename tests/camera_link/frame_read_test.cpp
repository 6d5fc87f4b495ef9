// Frame reads on the recording driver: buffers, formats, transfer modes and failures.
#include <algorithm>
#include <string>
#include <vector>

#include "frame_decoder/jpeg_decoder.h"
#include "frame_decoder/pixel_convert.h"
#include "link_fixture.h"
#include "virtual_camera/frame_encoder.h"
#include "virtual_camera/portrait_scene.h"

namespace {

// A flat grey-blue picture as a camera frame.
std::vector<uint8_t> FlatFrame(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = r;
        rgb[i + 1] = g;
        rgb[i + 2] = b;
    }
    return EncodeCameraFrame(rgb.data(), w, h, 90);
}

class FrameReadTest : public LinkTest {
protected:
    void Start(int w, int h, int format, int compress)
    {
        Open();
        ASSERT_EQ(Set(PROP_WIDTH, w), Cause::Ok);
        ASSERT_EQ(Set(PROP_HEIGHT, h), Cause::Ok);
        ASSERT_EQ(Set(PROP_FORMAT, format), Cause::Ok);
        ASSERT_EQ(Set(PROP_COMPRESS, compress), Cause::Ok);
        ASSERT_EQ(Set(PROP_STREAM, 1), Cause::Ok);
    }
    Cause Read(std::vector<uint8_t>& out, int* count)
    {
        return link.CameraReadFrame(out.data(), static_cast<int>(out.size()), count).cause;
    }
};

TEST_F(FrameReadTest, ClosedOrNotStreaming)
{
    std::vector<uint8_t> out(100, 7);
    int count = -1;
    EXPECT_EQ(Read(out, &count), Cause::NotOpen);
    EXPECT_EQ(count, -1);
    Open();
    EXPECT_EQ(Read(out, &count), Cause::NotNow);  // streaming never started
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 7; }));
}

TEST_F(FrameReadTest, CompressedFrameToFormat2)
{
    driver.frames.push_back(FlatFrame(64, 32, 200, 40, 40));
    Start(64, 32, 2, 1);
    std::vector<uint8_t> out(64 * 32 * 3, 0);
    int count = 0;
    ASSERT_EQ(Read(out, &count), Cause::Ok);
    EXPECT_EQ(count, 64 * 32 * 3);
    EXPECT_EQ(driver.calls.back().outputLength, 64u * 32 * 3);  // the read asks for W x H x 3
    const CameraLinkState& s = link.State();
    EXPECT_EQ(s.decodeBufferAllocated, 64u * 32 * 2);
    EXPECT_EQ(s.readBufferAllocated, 64u * 32 * 3);
    EXPECT_EQ(s.lastReadCount, driver.frames.front().size());
    // Red stays red (B, G, R bytes), within the codec's rounding.
    EXPECT_NEAR(out[2], 200, 6);
    EXPECT_NEAR(out[1], 40, 6);
    EXPECT_NEAR(out[0], 40, 6);
    uint8_t bytes[4];
    link.CameraGetProperty(PROP_FRAME_BYTES, bytes, 4, nullptr);
    EXPECT_EQ(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16), static_cast<int>(driver.frames.front().size()));

    // Later reads allocate nothing new.
    const uint8_t* decode = s.decodeBuffer;
    const uint8_t* read = s.readBuffer;
    ASSERT_EQ(Read(out, &count), Cause::Ok);
    EXPECT_EQ(s.decodeBuffer, decode);
    EXPECT_EQ(s.readBuffer, read);
}

// A frame that is not whole or does not decode is reported, and the caller's picture stays as it
// was; the next good frame is delivered as usual.
TEST_F(FrameReadTest, FramesThatAreNotWholeAreReportedAndLeaveThePicture)
{
    const std::vector<uint8_t> good = FlatFrame(32, 16, 10, 200, 10);
    std::vector<uint8_t> noStart = FlatFrame(32, 16, 200, 10, 10);
    noStart[1] = 0x00;  // no start of image
    std::vector<uint8_t> cut = FlatFrame(32, 16, 200, 10, 10);
    cut.resize(cut.size() - 8);  // the entropy data ends before the last blocks
    struct Case {
        const char* name;
        int compress;
        std::vector<uint8_t> bad;
    };
    const Case cases[] = {
        {"broken start of image", 1, noStart},
        {"another size than configured", 1, FlatFrame(64, 16, 200, 10, 10)},
        {"cut compressed frame", 1, cut},
        {"packed frame a byte short", 0, std::vector<uint8_t>(32 * 16 * 2 - 1, 0x80)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> whole = c.compress == 1 ? good : std::vector<uint8_t>(32 * 16 * 2, 0x80);
        driver.frames = {whole, c.bad, whole};
        Start(32, 16, 2, c.compress);
        std::vector<uint8_t> out(32 * 16 * 3, 0);
        int count = 0;
        ASSERT_EQ(Read(out, &count), Cause::Ok);
        const std::vector<uint8_t> first = out;
        std::vector<uint8_t> kept(32 * 16 * 3, 0x5A);
        count = -1;
        EXPECT_EQ(Read(kept, &count), Cause::BadFrame);
        EXPECT_EQ(count, -1);
        EXPECT_TRUE(std::all_of(kept.begin(), kept.end(), [](uint8_t v) { return v == 0x5A; }));
        ASSERT_EQ(Read(out, &count), Cause::Ok);
        EXPECT_EQ(out, first);
        link.CameraClose();
    }
}

TEST_F(FrameReadTest, UncompressedFramesInEachFormat)
{
    // A 4 x 2 packed frame: rows (Y 100, 110 | 120, 130) and (Y 10, 20 | 30, 40), grey chroma.
    const std::vector<uint8_t> packed = {100, 128, 110, 128, 120, 128, 130, 128, 10, 128, 20, 128, 30, 128, 40, 128};
    struct Case {
        int format;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {6, {10, 20, 30, 40, 100, 110, 120, 130}},
        {2,
         {10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40, 100, 100, 100, 110, 110, 110, 120, 120, 120, 130, 130, 130}},
    };
    for (const Case& c : cases) {
        driver.frames = {packed};
        Start(4, 2, c.format, 0);
        std::vector<uint8_t> out(c.expected.size());
        int count = 0;
        ASSERT_EQ(Read(out, &count), Cause::Ok);
        EXPECT_EQ(out, c.expected) << c.format;
        EXPECT_EQ(count, static_cast<int>(c.expected.size()));
        EXPECT_EQ(driver.calls.back().outputLength, 16u);  // W x H x 2 into the decode buffer
        EXPECT_EQ(link.State().readBuffer, nullptr);
        link.CameraClose();
    }
}

// A driver may answer a compressed-mode read with a packed frame it decoded itself: the link
// converts it as it lies (it would not decode as JPEG), and a packed frame that is not whole is
// reported with the caller's picture kept.
TEST_F(FrameReadTest, PackedAnswersToCompressedReadsAreConvertedNotDecoded)
{
    const std::vector<uint8_t> packed = {100, 128, 110, 128, 120, 128, 130, 128, 10, 128, 20, 128, 30, 128, 40, 128};
    const std::vector<uint8_t> luma = {10, 20, 30, 40, 100, 110, 120, 130};
    driver.packedStream = true;
    driver.frames = {packed, std::vector<uint8_t>(packed.begin(), packed.end() - 1), packed};
    Start(4, 2, 6, 1);
    std::vector<uint8_t> out(luma.size(), 0);
    int count = 0;
    ASSERT_EQ(Read(out, &count), Cause::Ok);
    EXPECT_EQ(out, luma);
    EXPECT_EQ(driver.calls.back().outputLength, 4u * 2 * 3);  // asked as a compressed read
    std::vector<uint8_t> kept(luma.size(), 0x5A);
    EXPECT_EQ(Read(kept, &count), Cause::BadFrame);
    EXPECT_EQ(kept, std::vector<uint8_t>(luma.size(), 0x5A));
    ASSERT_EQ(Read(out, &count), Cause::Ok);
    EXPECT_EQ(out, luma);
}

TEST_F(FrameReadTest, RawFormatDeliversTheStreamBytes)
{
    driver.frames.push_back({0xFF, 0xD8, 1, 2, 3, 4, 5});
    Start(16, 8, 11, 0);
    std::vector<uint8_t> out(5, 0);
    int count = 0;
    ASSERT_EQ(Read(out, &count), Cause::Ok);  // cut to the caller's size
    EXPECT_EQ(out, (std::vector<uint8_t>{0xFF, 0xD8, 1, 2, 3}));
    EXPECT_EQ(count, 5);
    uint8_t bytes[4];
    link.CameraGetProperty(PROP_FRAME_BYTES, bytes, 4, nullptr);
    EXPECT_EQ(bytes[0], 5);
}

TEST_F(FrameReadTest, SmallCallerBufferIsRefusedUntouched)
{
    driver.frames.push_back(FlatFrame(32, 16, 1, 2, 3));
    Start(32, 16, 2, 1);
    std::vector<uint8_t> out(32 * 16 * 3 - 1, 0x5A);
    int count = 0;
    EXPECT_EQ(Read(out, &count), Cause::BadArgument);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 0x5A; }));
    EXPECT_EQ(driver.calls.back().op, "ioctl");  // no stream read was made
}

TEST_F(FrameReadTest, StreamRestartReallocatesWithTheNewSize)
{
    driver.frames.push_back(FlatFrame(32, 16, 1, 2, 3));
    Start(32, 16, 2, 1);
    std::vector<uint8_t> out(64 * 32 * 3);
    ASSERT_EQ(Read(out, nullptr), Cause::Ok);
    ASSERT_EQ(Set(PROP_STREAM, 0), Cause::Ok);
    EXPECT_EQ(link.State().decodeBuffer, nullptr);
    EXPECT_EQ(link.State().readBuffer, nullptr);
    ASSERT_EQ(Set(PROP_WIDTH, 64), Cause::Ok);
    ASSERT_EQ(Set(PROP_HEIGHT, 32), Cause::Ok);
    ASSERT_EQ(Set(PROP_STREAM, 1), Cause::Ok);
    driver.frames = {FlatFrame(64, 32, 1, 2, 3)};
    ASSERT_EQ(Read(out, nullptr), Cause::Ok);
    EXPECT_EQ(link.State().decodeBufferAllocated, 64u * 32 * 2);
    EXPECT_EQ(link.State().readBufferAllocated, 64u * 32 * 3);
}

TEST_F(FrameReadTest, StreamReadFailure)
{
    Start(32, 16, 2, 1);
    driver.failRead = true;
    std::vector<uint8_t> out(32 * 16 * 3, 3);
    int count = -1;
    EXPECT_EQ(Read(out, &count), Cause::Io);
    EXPECT_EQ(count, -1);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 3; }));
}

// The preview's picture of a compressed frame (format 2) is, byte for byte, the frame decoded to
// packed 4:2:2 and converted by the plain per-pixel format-2 loop, for sizes in whole MCUs and for
// sizes that are not (whose edge pixels the decoder leaves as they were).
TEST_F(FrameReadTest, CompressedFormat2PictureIsThePackedFrameConverted)
{
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{96, 32}, Size{64, 24}, Size{40, 16}, Size{48, 20}}) {
        SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
        std::vector<uint8_t> rgb(static_cast<size_t>(size.w) * size.h * 3);
        RenderPortrait(rgb.data(), size.w, size.h, SceneView{0.1, 0.0, 1.5, 40.0f, 2});
        const std::vector<uint8_t> frame = EncodeCameraFrame(rgb.data(), size.w, size.h, 92);
        driver.frames = {frame, frame};
        Start(size.w, size.h, 2, 1);
        std::vector<uint8_t> out(static_cast<size_t>(size.w) * size.h * 3, 0x11);
        ASSERT_EQ(Read(out, nullptr), Cause::Ok);

        // The reference: a fresh decoder's packed frame in a zeroed buffer (the link's first
        // decode buffer is zeroed too), converted by the scalar loop.
        JpegDecoder* d = nullptr;
        ASSERT_EQ(JpegDecoderCreate(&d, 1, 0), 0);
        std::vector<uint8_t> packed(static_cast<size_t>(size.w) * size.h * 2, 0);
        ASSERT_EQ(JpegDecodeHeader(d, frame.data(), static_cast<int>(frame.size()), nullptr, nullptr), 0);
        ASSERT_EQ(JpegDecodeImage(d, packed.data(), packed.size()), 0);
        JpegDecoderDestroy(&d);
        std::vector<uint8_t> expected(out.size(), 0);
        ConvertPackedToFormat2Scalar(expected.data(), size.w, size.h, packed.data());
        EXPECT_EQ(out, expected);
        // A second read gives the same picture.
        std::vector<uint8_t> again(out.size(), 0x22);
        ASSERT_EQ(Read(again, nullptr), Cause::Ok);
        EXPECT_EQ(again, expected);
        link.CameraClose();
    }
}

}  // namespace
