// The virtual camera's stream: the gates of registers 6 and 23, output sizes, compressed
// frames decoded by the station's own decoder with the written quantisation tables, packed
// 4:2:2 frames, frames cut to the requested length, frame pacing, and the stream faults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "device_helpers.h"

namespace {

using namespace vctest;
using namespace vcam;

// The quality-50 tables as the station sends them: the standard tables in zig-zag order.
std::vector<uint8_t> Quality50Block(uint16_t* zigzag)
{
    // The first eight entries of the standard luminance table in the order the register takes
    // them, that is, zig-zag.
    static const uint16_t LUMA_ZIGZAG_START[] = {16, 11, 12, 14, 12, 10, 16, 14};
    std::vector<uint8_t> block(256);
    // The block holds 64 luminance entries and then 64 chrominance ones, two bytes each, which
    // fills the 256 bytes exactly. From entry 8 on the values run from 28 to 147, so none is
    // altered by the limit of 1..255 and one that lands in the wrong place shows up.
    for (int i = 0; i < 128; ++i) {
        // Distinct entries everywhere; the first luminance ones are the standard table's.
        zigzag[i] = i < 8 ? LUMA_ZIGZAG_START[i] : static_cast<uint16_t>(20 + i);
        // Low byte first: an entry of 300 would be sent as 0x2C, 0x01.
        block[2 * i] = static_cast<uint8_t>(zigzag[i]);
        block[2 * i + 1] = static_cast<uint8_t>(zigzag[i] >> 8);
    }
    return block;
}

// Gives the row-major index for each zig-zag position: position 2 is index 8, the first entry of
// the second row. The tables are written in zig-zag order but DecodeFrame hands them back row by
// row, so a comparison has to go through this map.
constexpr uint8_t ZIGZAG_TO_NATURAL[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

TEST(VirtualCameraStream, ReadsNeedStreamRunAndEnable)
{
    struct Case {
        uint16_t run;
        uint16_t enable;
        int result;
    };
    // Only a 1 in both registers opens the stream. The cases with a 2 show that the gate compares
    // with 1 and does not merely test for non-zero.
    const Case cases[] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {2, 1, 1}, {1, 2, 1}, {1, 1, 0}};
    for (const Case& c : cases) {
        Device d(VirtualCameraOptions{.fps = 30});
        d.Stream(64, 48);
        // These writes come after Stream so that the values of the case are the ones in force when
        // the reads start.
        d.Write(REG_STREAM_RUN, c.run);
        d.Write(REG_ENABLE, c.enable);
        int result = -1;
        d.ReadRaw(&result);
        d.ReadRaw(&result);  // a second read: pacing would wait here
        EXPECT_EQ(result, c.result) << "register 6 = " << c.run << ", register 23 = " << c.enable;
        // A refused read does not count as a delivered frame, so the count is either both reads or
        // none.
        EXPECT_EQ(d.camera.FramesDelivered(), c.result == 0 ? 2 : 0);
        if (c.result != 0) {
            EXPECT_TRUE(d.clock.Sleeps().empty()) << "a refused read does not wait";
        }
    }
}

TEST(VirtualCameraStream, OutputSizeMustBePositiveEvenAndWithinTheSensor)
{
    struct Case {
        int width;
        int height;
        uint16_t mode;
        int result;
    };
    // The 642 and 482 cases are the first even sizes beyond 640 x 480. At 65535 x 65535 the packed
    // size would be over 8 billion bytes, more than 32 bits hold, so the size must be refused
    // before anything is computed or allocated from it. Mode 5 is neither of the two transfer
    // modes, and 2 x 2 is the smallest size accepted.
    const Case cases[] = {
        {64, 48, TRANSFER_COMPRESSED, 0},   {64, 48, TRANSFER_PACKED, 0},
        {0, 48, TRANSFER_COMPRESSED, 1},    {64, 0, TRANSFER_PACKED, 1},
        {65, 48, TRANSFER_PACKED, 1},       {64, 47, TRANSFER_COMPRESSED, 1},
        {642, 480, TRANSFER_COMPRESSED, 1}, {640, 482, TRANSFER_PACKED, 1},
        {65535, 65535, TRANSFER_PACKED, 1}, {64, 48, 5, 1},
        {2, 2, TRANSFER_PACKED, 0},
    };
    for (const Case& c : cases) {
        Device d;
        d.Stream(c.width, c.height, c.mode == TRANSFER_COMPRESSED);
        // Stream can only choose between compressed and packed, so an invalid mode has to be
        // written to the register afterwards.
        d.Write(REG_TRANSFER_MODE, c.mode);
        int result = -1;
        // The 9216 bytes asked for exceed the largest accepted packed frame here (64 x 48 x 2 =
        // 6144), so the size checked below is the frame's own and not the request's.
        const std::vector<uint8_t> bytes = d.ReadRaw(&result, 64 * 48 * 3);
        EXPECT_EQ(result, c.result) << c.width << " x " << c.height << " mode " << c.mode;
        if (result == 0 && c.mode == TRANSFER_PACKED) {
            EXPECT_EQ(bytes.size(), static_cast<size_t>(c.width) * c.height * 2);
        }
    }
}

TEST(VirtualCameraStream, CompressedFramesUseTheWrittenQuantisationTables)
{
    Device d;
    d.Stream(160, 120);
    uint16_t quant[2][64];

    // Before any table: the quality-75 tables (the standard ones halved).
    const Picture first = DecodeFrame(d.ReadRaw(), quant);
    ASSERT_EQ(first.width, 160);
    ASSERT_EQ(first.height, 120);
    // Halving rounds down: the standard 11 becomes 5 and the chrominance table's first 17 becomes
    // 8.
    EXPECT_EQ(quant[0][0], 8);
    EXPECT_EQ(quant[0][1], 5);
    EXPECT_EQ(quant[1][0], 8);

    uint16_t zigzag[128];
    ASSERT_EQ(d.Io(Request(DIRECTION_WRITE, REQUEST_WRITE, 0, REG_QUANT_TABLES, Quality50Block(zigzag))), 0);
    const Picture second = DecodeFrame(d.ReadRaw(), quant);
    ASSERT_EQ(second.width, 160);
    for (int k = 0; k < 64; ++k) {
        // For example, zig-zag entry 2, which is 12, must turn up at row-major index 8.
        EXPECT_EQ(quant[0][ZIGZAG_TO_NATURAL[k]], zigzag[k]) << "luminance, zig-zag " << k;
        EXPECT_EQ(quant[1][ZIGZAG_TO_NATURAL[k]], zigzag[64 + k]) << "chrominance, zig-zag " << k;
    }

    // Entries outside 1..255 are brought into it.
    std::vector<uint8_t> extreme(256, 0);
    extreme[2] = 0x2C;  // luminance zig-zag 1 = 300
    extreme[3] = 0x01;
    ASSERT_EQ(d.Io(Request(DIRECTION_WRITE, REQUEST_WRITE, 0, REG_QUANT_TABLES, extreme)), 0);
    const Picture third = DecodeFrame(d.ReadRaw(), quant);
    ASSERT_EQ(third.width, 160);
    // The zeros are raised to 1, since a baseline JPEG table cannot hold a zero divisor, and 300
    // is lowered to 255, the most that an 8-bit entry holds.
    EXPECT_EQ(quant[0][0], 1);
    EXPECT_EQ(quant[0][1], 255);
}

TEST(VirtualCameraStream, CompressedFramesHaveTheCameraLayout)
{
    Device d;
    d.Stream(64, 48);
    const std::vector<uint8_t> frame = d.ReadRaw();
    ASSERT_GE(frame.size(), 4u);
    EXPECT_EQ(frame[0], 0xFF);
    EXPECT_EQ(frame[1], 0xD8);
    // No Huffman-table segment before the scan; a frame header with Y 2x1, Cb and Cr 1x1.
    size_t pos = 2;
    bool sawFrameHeader = false;
    // Walks the header segments: 0xFF, the marker, then a length with its high byte first. The
    // walk has to stop at the scan (0xDA), because the coded data after it is not divided into
    // segments with lengths.
    while (pos + 4 <= frame.size() && frame[pos + 1] != 0xDA) {
        const int marker = frame[pos + 1];
        const size_t length = (frame[pos + 2] << 8) | frame[pos + 3];
        EXPECT_NE(marker, 0xC4);
        if (marker == 0xC0) {
            sawFrameHeader = true;
            // The component count follows the marker (2 bytes), length (2), precision (1), height
            // (2) and width (2), hence offset 9. Each component then takes three bytes: its
            // number, its sampling factors and its table number.
            ASSERT_EQ(frame[pos + 9], 3);  // components
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(frame[pos + 10 + 3 * c], c + 1);
                // The high four bits are the horizontal factor and the low four the vertical: 0x21
                // is 2x1.
                EXPECT_EQ(frame[pos + 11 + 3 * c], c == 0 ? 0x21 : 0x11);
            }
        }
        // The length counts its own two bytes but not the two of the marker.
        pos += 2 + length;
    }
    // Without this a frame that has no frame header would pass, as the checks inside the loop
    // would never run.
    EXPECT_TRUE(sawFrameHeader);
}

// The packed frame and the compressed frame of the same view show the same picture.
TEST(VirtualCameraStream, PackedFramesMatchCompressedFrames)
{
    // Two cameras, so that each picture compared is the first frame of its own stream.
    Device compressed;
    compressed.Stream(320, 240, true);
    Device packed;
    packed.Stream(320, 240, false);
    int result = -1;
    const std::vector<uint8_t> raw = packed.ReadRaw(&result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(raw.size(), 320u * 240 * 2);
    const Picture a = compressed.Frame();
    const Picture b = FromPacked(raw.data(), 320, 240);
    ASSERT_EQ(a.width, 320);
    double difference = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        difference += std::abs(a.rgb[i] - b.rgb[i]);
    // The mean allows for compression loss. The channel means below catch a tint it would let
    // through: blue off by 3 throughout adds only 1 to this mean, but fails the limit of 2.5.
    EXPECT_LT(difference / a.rgb.size(), 4.0);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(MeanChannel(a, c), MeanChannel(b, c), 2.5) << "channel " << c;
}

TEST(VirtualCameraStream, FramesAreCutToTheRequestedLength)
{
    for (const bool compressed : {true, false}) {
        Device d;
        d.Stream(64, 48, compressed);
        int result = -1;
        const std::vector<uint8_t> whole = d.ReadRaw(&result);
        ASSERT_EQ(result, 0);
        const std::vector<uint8_t> cut = d.ReadRaw(&result, 100);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(cut.size(), 100u);
        if (compressed) {
            EXPECT_EQ(cut[0], 0xFF);
            EXPECT_EQ(cut[1], 0xD8);
        }
        EXPECT_EQ(d.ReadRaw(&result, 1).size(), 1u);
        // The whole frame, the one cut to 100 bytes and the one cut to a single byte each count as
        // delivered.
        EXPECT_EQ(d.camera.FramesDelivered(), 3);
        // An arbitrary value that shows, after both refused reads, that a failing Read leaves the
        // byte count alone.
        uint32_t got = 7;
        uint8_t one = 0;
        EXPECT_EQ(d.camera.Read(d.handle, &one, 0, &got), 1) << "a zero-length read fails";
        EXPECT_EQ(d.camera.Read(d.handle, nullptr, 100, &got), 1);
        EXPECT_EQ(got, 7u);
    }
}

TEST(VirtualCameraStream, ReadsArePacedToTheFrameRate)
{
    Device paced(VirtualCameraOptions{.fps = 25});
    paced.Stream(32, 24);
    for (int i = 0; i < 4; ++i)
        paced.ReadRaw();
    // At 25 frames a second a frame takes 40 ms. The first read returns at once and the other
    // three wait, so four reads take 120 ms and not 160.
    EXPECT_EQ(paced.clock.NowMs(), 120) << "frames at 0, 40, 80 and 120 ms";
    EXPECT_EQ(paced.clock.Sleeps(), (std::vector<int>{40, 40, 40}));

    // A reader that takes 30 ms between reads waits only for the rest of each frame time; one
    // that is more than a frame late gets a frame at once.
    paced.clock.ClearSleeps();
    paced.clock.Advance(30);
    paced.ReadRaw();
    paced.clock.Advance(500);
    paced.ReadRaw();
    // The fifth frame is due at 160 ms and the reader comes at 150, so it waits 10. The next read
    // comes at 660, long after its frame was due, and adds no sleep.
    EXPECT_EQ(paced.clock.Sleeps(), (std::vector<int>{10}));

    // With default options there is no pacing, so the other tests do not depend on the clock.
    Device unpaced;
    unpaced.Stream(32, 24);
    for (int i = 0; i < 4; ++i)
        unpaced.ReadRaw();
    EXPECT_TRUE(unpaced.clock.Sleeps().empty());
    EXPECT_EQ(unpaced.clock.NowMs(), 0);
}

TEST(VirtualCameraStream, CorruptFramesAreRefusedByTheDecoder)
{
    Device d(VirtualCameraOptions{.corruptEvery = 3});
    d.Stream(64, 48);
    for (int frame = 1; frame <= 7; ++frame) {
        const Picture p = DecodeFrame(d.ReadRaw());
        // A width of 0 is how DecodeFrame reports a frame it could not decode. Frames are counted
        // from 1, so 3 and 6 are the corrupt ones.
        EXPECT_EQ(p.width == 0, frame % 3 == 0) << "frame " << frame;
    }

    // Packed frames: the corrupt one has slipped by a byte.
    Device packed(VirtualCameraOptions{.corruptEvery = 2});
    packed.Stream(64, 48, false);
    const std::vector<uint8_t> good = packed.ReadRaw();
    const std::vector<uint8_t> bad = packed.ReadRaw();
    ASSERT_EQ(bad.size(), good.size());
    int slipped = 0;
    // The two reads are different frames, so bytes are compared with a tolerance of 8. The bound
    // leaves out the last byte, which has no successor in the good frame.
    for (size_t i = 0; i + 1 < good.size(); ++i)
        slipped += std::abs(bad[i] - good[i + 1]) <= 8;
    EXPECT_GT(slipped, static_cast<int>(good.size() * 9 / 10));
}

TEST(VirtualCameraStream, TruncatedFramesAreCutInHalf)
{
    Device d(VirtualCameraOptions{.truncateEvery = 2});
    d.Stream(64, 48, false);
    EXPECT_EQ(d.ReadRaw().size(), 64u * 48 * 2);
    // Only the second frame is halved, and the third is whole again.
    EXPECT_EQ(d.ReadRaw().size(), 64u * 48);
    EXPECT_EQ(d.ReadRaw().size(), 64u * 48 * 2);

    // Every frame is cut here, the first included, so it is measured against the first frame of a
    // camera without the fault.
    Device c(VirtualCameraOptions{.truncateEvery = 1});
    c.Stream(64, 48);
    Device whole;
    whole.Stream(64, 48);
    EXPECT_EQ(c.ReadRaw().size(), whole.ReadRaw().size() / 2);
}

TEST(VirtualCameraStream, UnpluggedCameraFailsEverythingFromTheNthRead)
{
    Device d(VirtualCameraOptions{.unplugAt = 3});
    d.Stream(32, 24);
    int result = -1;
    d.ReadRaw(&result);
    EXPECT_EQ(result, 0);
    d.ReadRaw(&result);
    EXPECT_EQ(result, 0);
    d.ReadRaw(&result);
    EXPECT_EQ(result, 1) << "read 3";
    d.ReadRaw(&result);
    EXPECT_EQ(result, 1) << "read 4";
    EXPECT_TRUE(d.camera.IsUnplugged());
    // The unplugging reaches beyond the stream: register writes and device queries fail too, and
    // once closed the camera can be neither found nor opened again.
    EXPECT_EQ(d.Write(40, 1), 1);
    uint8_t block[1542];
    uint32_t got = 0;
    EXPECT_EQ(d.camera.IoControl(d.handle, IOCTL_CAMERA_DEVICE_INFO, nullptr, 0, block, sizeof block, &got), 1);
    d.camera.Close(d.handle);
    char16_t path[DEVICE_PATH_UNITS];
    EXPECT_EQ(d.camera.FindInterfacePath(CAMERA_INTERFACE_GUID, path), 1);
    EXPECT_EQ(d.camera.Open(VIRTUAL_CAMERA_PATH), INVALID_DEVICE_HANDLE);
    EXPECT_EQ(d.camera.FramesDelivered(), 2);
}

}  // namespace
