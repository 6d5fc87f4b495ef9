// The virtual camera at byte level on the driver boundary: finding and opening the device,
// vendor-request headers for register reads, writes and block writes, the information block,
// and refusal of every malformed request.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "device_helpers.h"

namespace {

using namespace vctest;
using namespace vcam;

// Decodes one text of the information block: 16-bit units, low byte first, up to a zero unit. The
// caller must pass a block holding INFO_TEXT_UNITS units from `offset`, since nothing here checks
// the size. A text without a zero unit comes back as a marker string, so the comparison in the
// test fails and shows why.
std::string InfoText(const std::vector<uint8_t>& block, int offset)
{
    std::string text;
    for (int i = 0; i < INFO_TEXT_UNITS; ++i) {
        const int unit = block[offset + 2 * i] | (block[offset + 2 * i + 1] << 8);
        if (unit == 0)
            return text;
        // A unit of 0x80 or more becomes '?' instead of being cut to its low byte, so 0x014F
        // cannot pass for 'O' (0x4F).
        text += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return "<no terminator>";
}

// Follows one camera through lookup, open, close and reopen. The path from the lookup is what the
// opens use, and the second handle must differ from the first so that a stale one can be told
// apart.
TEST(VirtualCameraBoundary, FindsAndOpensOneHandleAtATime)
{
    VirtualClock clock;
    VirtualCamera camera({}, clock);
    char16_t path[DEVICE_PATH_UNITS];
    // The string built from `path` ends at the first zero unit, so with '#' everywhere the
    // comparison holds only if the lookup writes its own terminator.
    std::fill(std::begin(path), std::end(path), u'#');
    ASSERT_EQ(camera.FindInterfacePath(CAMERA_INTERFACE_GUID, path), 0);
    EXPECT_EQ(std::u16string(path), std::u16string(VIRTUAL_CAMERA_PATH));

    DeviceInterfaceGuid other = CAMERA_INTERFACE_GUID;
    // One flipped bit in the last byte is enough to make it another interface. The opens further
    // down use `path` again, so the failed lookup must leave it usable.
    other.data4[7] ^= 1;
    EXPECT_EQ(camera.FindInterfacePath(other, path), 1);
    EXPECT_EQ(camera.FindInterfacePath(CAMERA_INTERFACE_GUID, nullptr), 1);
    EXPECT_EQ(camera.Open(u"\\\\?\\some-other-device"), INVALID_DEVICE_HANDLE);
    EXPECT_EQ(camera.Open(u"\\\\?\\vistrel"), INVALID_DEVICE_HANDLE);  // a prefix of the path
    EXPECT_EQ(camera.Open(nullptr), INVALID_DEVICE_HANDLE);

    const DeviceHandle first = camera.Open(path);
    ASSERT_NE(first, INVALID_DEVICE_HANDLE);
    EXPECT_TRUE(camera.IsOpen());
    EXPECT_EQ(camera.Open(path), INVALID_DEVICE_HANDLE) << "one handle at a time";

    camera.Close(first + 1);  // not our handle: ignored
    EXPECT_TRUE(camera.IsOpen());
    camera.Close(first);
    EXPECT_FALSE(camera.IsOpen());

    const DeviceHandle second = camera.Open(path);
    ASSERT_NE(second, INVALID_DEVICE_HANDLE);
    EXPECT_NE(second, first);
    uint8_t b[2];
    uint32_t got = 0;
    // A read carries no data, so its 8 header bytes are the whole request. The same bytes go out
    // under both handles, which leaves the handle as the sole difference between the two results.
    const std::vector<uint8_t> read = Request(DIRECTION_READ, REQUEST_READ, 0, REG_SENSOR_WIDTH);
    EXPECT_EQ(camera.IoControl(first, IOCTL_CAMERA_VENDOR_REQUEST, read.data(), 8, b, 2, &got), 1)
        << "a stale handle is refused";
    EXPECT_EQ(camera.IoControl(second, IOCTL_CAMERA_VENDOR_REQUEST, read.data(), 8, b, 2, &got), 0);
}

// A read's length counts bytes, not registers: it starts at the indexed register, gives each low
// byte first and runs on into the following ones.
TEST(VirtualCameraBoundary, RegisterReadsReturnTheRequestedLength)
{
    Device d(VirtualCameraOptions{.sensorWidth = 1280, .sensorHeight = 1024});
    // Two neighbouring registers with four different bytes, so that a swapped byte or register
    // shows up in the longer reads.
    ASSERT_EQ(d.Write(29, 0x1234), 0);
    ASSERT_EQ(d.Write(30, 0xABCD), 0);
    EXPECT_EQ(d.ReadRegister(29), 0x1234);

    // The size of `expected` is also the byte count the call must report; it is below `length`
    // where the read runs off the end of the registers.
    struct Case {
        uint16_t index;
        uint32_t length;
        std::vector<uint8_t> expected;
    };
    // 0x1234 and 0xABCD read as 34 12 CD AB, and an odd length of 3 stops after the low byte CD.
    // Register 511 is the last, so 8 bytes asked there give 2, and 7 asked at 510 give 4.
    const Case cases[] = {
        {29, 2, {0x34, 0x12}},
        {29, 1, {0x34}},
        {29, 4, {0x34, 0x12, 0xCD, 0xAB}},
        {29, 3, {0x34, 0x12, 0xCD}},
        {33, 4, {0x00, 0x05, 0x00, 0x04}},  // sensor 1280 x 1024
        {511, 8, {0x00, 0x00}},             // clipped at the last register
        {510, 7, {0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        // Four spare bytes follow the requested length, and the 0xEE fill reveals any write into
        // them. The starting count of 99 matches no case, so the call has to set it.
        std::vector<uint8_t> out(c.length + 4, 0xEE);
        uint32_t got = 99;
        ASSERT_EQ(d.Io(Request(DIRECTION_READ, REQUEST_READ, 0, c.index), out.data(), c.length, &got), 0)
            << "index " << c.index;
        EXPECT_EQ(got, c.expected.size()) << "index " << c.index << " length " << c.length;
        EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), out.begin()));
        // The check starts at the returned count, not at the requested length: for register 511
        // with length 8, the last 10 of the 12 bytes must still be 0xEE.
        EXPECT_TRUE(std::all_of(out.begin() + got, out.end(), [](uint8_t v) { return v == 0xEE; }))
            << "nothing written past the returned bytes";
    }
}

// Writing a sensor register reports success yet stores nothing, so a caller learns of it only by
// reading the register back.
TEST(VirtualCameraBoundary, SensorRegistersAreReadOnly)
{
    Device d;
    EXPECT_EQ(d.Write(REG_SENSOR_WIDTH, 4000), 0);
    EXPECT_EQ(d.Write(REG_SENSOR_HEIGHT, 4000), 0);
    // A raw write over registers 32 and 33 stores only the first.
    EXPECT_EQ(d.Io(Request(DIRECTION_WRITE, REQUEST_WRITE, 0, REG_SENSOR_WIDTH - 1, {1, 0, 9, 9})), 0);
    // The pair 9, 9 would have made the width 0x0909, or 2313, had it been stored.
    EXPECT_EQ(d.ReadRegister(REG_SENSOR_WIDTH), 640);
    EXPECT_EQ(d.ReadRegister(REG_SENSOR_HEIGHT), 480);
    EXPECT_EQ(d.ReadRegister(REG_SENSOR_WIDTH - 1), 1);
}

TEST(VirtualCameraBoundary, TableBlocksAreKeptApartFromTheRegisters)
{
    Device d;
    // 128 entries of two bytes, low byte first. Entry 5 is the bytes 6 and 2, so it must come back
    // as 0x0206; the nonzero high bytes expose a table kept as single bytes.
    std::vector<uint8_t> quant(256);
    for (int i = 0; i < 128; ++i) {
        quant[2 * i] = static_cast<uint8_t>(i + 1);
        quant[2 * i + 1] = static_cast<uint8_t>(i % 3);
    }
    // One byte an entry, falling from 255 to 0, so a table stored in reverse or shifted would not
    // match.
    std::vector<uint8_t> tone(256);
    for (int i = 0; i < 256; ++i)
        tone[i] = static_cast<uint8_t>(255 - i);
    ASSERT_EQ(d.Io(Request(DIRECTION_WRITE, REQUEST_WRITE, 0, REG_QUANT_TABLES, quant)), 0);
    ASSERT_EQ(d.Io(Request(DIRECTION_WRITE, REQUEST_WRITE, 0, REG_TONE_TABLE, tone)), 0);

    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(d.camera.QuantTable()[i], (i + 1) | ((i % 3) << 8)) << i;
    EXPECT_TRUE(std::equal(tone.begin(), tone.end(), d.camera.ToneTable()));
    // Had a 256-byte block been stored as plain registers, it would have filled 128 of them. The
    // two sensor registers are skipped because they hold the picture size.
    for (int r = 0; r < REGISTER_COUNT; ++r) {
        if (r == REG_SENSOR_WIDTH || r == REG_SENSOR_HEIGHT)
            continue;
        ASSERT_EQ(d.camera.Register(r), 0) << "register " << r;
    }
}

TEST(VirtualCameraBoundary, RawBlockWritesFillOneOrTwoRegisters)
{
    // Bytes pair up low byte first. With three bytes the last one has no partner and its register
    // gets a zero high byte: 0x56 becomes 0x0056.
    struct Case {
        uint16_t index;
        std::vector<uint8_t> data;
        uint16_t first;
        uint16_t second;  // register index + 1
    };
    const Case cases[] = {
        {40, {0x12}, 0x0012, 0},
        {40, {0x12, 0x34}, 0x3412, 0},
        {40, {0x12, 0x34, 0x56}, 0x3412, 0x0056},
        {40, {0x12, 0x34, 0x56, 0x78}, 0x3412, 0x7856},
    };
    for (const Case& c : cases) {
        // A new device for each case keeps the second register at 0 until the case itself writes
        // it.
        Device d;
        // The header's value field is 0xFFFF, which appears in no expected result: when data bytes
        // follow the header, they are stored and the value is not.
        ASSERT_EQ(d.Io(Request(DIRECTION_WRITE, REQUEST_WRITE, 0xFFFF, c.index, c.data)), 0);
        EXPECT_EQ(d.ReadRegister(c.index), c.first) << c.data.size() << " bytes";
        EXPECT_EQ(d.ReadRegister(c.index + 1), c.second) << c.data.size() << " bytes";
    }
}

// Every malformed request fails and changes no register and no table.
TEST(VirtualCameraBoundary, MalformedRequestsAreRefused)
{
    const std::vector<uint8_t> table(256, 7);
    // `outputLength` is passed even when `nullOutput` is set, so a null buffer can be tried with a
    // length that would otherwise do.
    struct Case {
        const char* what;
        uint32_t code;
        std::vector<uint8_t> input;
        uint32_t outputLength;
        bool nullOutput;
    };
    // The cases sit close to valid requests. Tables fail at 255 and 257 bytes, and a full 256
    // bytes fails at register 40, which takes no table. Three bytes at 511 would need register
    // 512, and 1541 is one byte short of the information block.
    const Case cases[] = {
        {"no input", IOCTL_CAMERA_VENDOR_REQUEST, {}, 2, false},
        {"7-byte header", IOCTL_CAMERA_VENDOR_REQUEST, {1, 0, 0x60, 0, 5, 0, 40}, 0, true},
        {"read of register 512", IOCTL_CAMERA_VENDOR_REQUEST, Request(0, 0x61, 0, 512), 2, false},
        {"write of register 512", IOCTL_CAMERA_VENDOR_REQUEST, Request(1, 0x60, 5, 512), 0, true},
        {"write of register 65535", IOCTL_CAMERA_VENDOR_REQUEST, Request(1, 0x60, 5, 0xFFFF), 0, true},
        {"read without output", IOCTL_CAMERA_VENDOR_REQUEST, Request(0, 0x61, 0, 40), 2, true},
        {"read of 0 bytes", IOCTL_CAMERA_VENDOR_REQUEST, Request(0, 0x61, 0, 40), 0, false},
        {"read with data", IOCTL_CAMERA_VENDOR_REQUEST, Request(0, 0x61, 0, 40, {1, 2}), 2, false},
        {"direction 0 with the write request", IOCTL_CAMERA_VENDOR_REQUEST, Request(0, 0x60, 5, 40), 0, true},
        {"direction 1 with the read request", IOCTL_CAMERA_VENDOR_REQUEST, Request(1, 0x61, 5, 40), 2, false},
        {"direction 2", IOCTL_CAMERA_VENDOR_REQUEST, Request(2, 0x60, 5, 40), 0, true},
        {"request 0x62", IOCTL_CAMERA_VENDOR_REQUEST, Request(1, 0x62, 5, 40), 0, true},
        {"5 data bytes", IOCTL_CAMERA_VENDOR_REQUEST, Request(1, 0x60, 0, 40, {1, 2, 3, 4, 5}), 0, true},
        {"255-byte table", IOCTL_CAMERA_VENDOR_REQUEST, Request(1, 0x60, 0, 25, std::vector<uint8_t>(255, 7)), 0, true},
        {"257-byte table", IOCTL_CAMERA_VENDOR_REQUEST, Request(1, 0x60, 0, 13, std::vector<uint8_t>(257, 7)), 0, true},
        {"table to register 40", IOCTL_CAMERA_VENDOR_REQUEST, Request(1, 0x60, 0, 40, table), 0, true},
        {"two registers from 511", IOCTL_CAMERA_VENDOR_REQUEST, Request(1, 0x60, 0, 511, {1, 2, 3}), 0, true},
        {"unknown code", 0x22E008, Request(0, 0x61, 0, 40), 2, false},
        {"information into 1541 bytes", IOCTL_CAMERA_DEVICE_INFO, {}, 1541, false},
        {"information without output", IOCTL_CAMERA_DEVICE_INFO, {}, 1542, true},
    };
    for (const Case& c : cases) {
        Device d;
        // At least one byte is allocated so that the zero-length read passes a real pointer and is
        // refused for its length.
        std::vector<uint8_t> output(std::max<uint32_t>(c.outputLength, 1), 0xEE);
        // A refused request must leave the count as it was, so the caller cannot take it as a
        // result.
        uint32_t got = 12345;
        const int result = d.camera.IoControl(d.handle, c.code, c.input.empty() ? nullptr : c.input.data(),
                                              static_cast<uint32_t>(c.input.size()),
                                              c.nullOutput ? nullptr : output.data(), c.outputLength, &got);
        EXPECT_EQ(result, 1) << c.what;
        EXPECT_EQ(got, 12345u) << c.what;
        for (int r = 0; r < REGISTER_COUNT; ++r) {
            if (r == REG_SENSOR_WIDTH || r == REG_SENSOR_HEIGHT)
                continue;
            ASSERT_EQ(d.camera.Register(r), 0) << c.what << ": register " << r;
        }
        // A table of sevens that got through would make the first entry 0x0707, and tone entry 100
        // would be 7.
        EXPECT_EQ(d.camera.QuantTable()[0], 8) << c.what;  // the power-on table
        EXPECT_NE(d.camera.ToneTable()[100], 7) << c.what;
    }
}

TEST(VirtualCameraBoundary, ClosedOrForeignHandlesAreRefused)
{
    Device d;
    // A well-formed write of 9 to register 40: the handle is what gets it refused, and the
    // register must still be 0 at the end.
    const std::vector<uint8_t> write = Request(DIRECTION_WRITE, REQUEST_WRITE, 9, 40);
    uint32_t got = 0;
    EXPECT_EQ(d.camera.IoControl(d.handle + 1, IOCTL_CAMERA_VENDOR_REQUEST, write.data(), 8, nullptr, 0, &got), 1);
    EXPECT_EQ(d.camera.IoControl(INVALID_DEVICE_HANDLE, IOCTL_CAMERA_VENDOR_REQUEST, write.data(), 8, nullptr, 0, &got),
              1);
    // The stream is set up before the reads, with room for a full 64 x 48 frame at three bytes a
    // pixel, so that their failure can be put down to the handle.
    d.Stream(64, 48);
    uint8_t frame[64 * 48 * 3];
    EXPECT_EQ(d.camera.Read(d.handle + 1, frame, sizeof frame, &got), 1);
    d.camera.Close(d.handle);
    EXPECT_EQ(d.camera.IoControl(d.handle, IOCTL_CAMERA_VENDOR_REQUEST, write.data(), 8, nullptr, 0, &got), 1);
    EXPECT_EQ(d.camera.Read(d.handle, frame, sizeof frame, &got), 1);
    // The camera object is asked directly, which needs no handle and so works after the close.
    // Refused reads must not count as delivered frames.
    EXPECT_EQ(d.camera.Register(40), 0);
    EXPECT_EQ(d.camera.FramesDelivered(), 0);
}

TEST(VirtualCameraBoundary, InformationBlockNamesTheVirtualCamera)
{
    Device d(VirtualCameraOptions{.model = 13});
    // Larger than the block, so the tail still holding 0xEE shows that the call stops at
    // INFO_BLOCK_BYTES even when given more room.
    std::vector<uint8_t> block(1600, 0xEE);
    uint32_t got = 0;
    ASSERT_EQ(d.camera.IoControl(d.handle, IOCTL_CAMERA_DEVICE_INFO, nullptr, 0, block.data(),
                                 static_cast<uint32_t>(block.size()), &got),
              0);
    EXPECT_EQ(got, INFO_BLOCK_BYTES);
    EXPECT_EQ(block[0] | (block[1] << 8), 1);          // word 1: block revision
    EXPECT_EQ(block[2] | (block[3] << 8), 13);         // word 2: the model code
    EXPECT_EQ(block[516] | (block[517] << 8), 0x100);  // word 3: firmware 1.0
    EXPECT_EQ(InfoText(block, INFO_TEXT_1_OFFSET), "Orbel Vistrel Virtual PTZ Camera");
    // This text is built from the options: model 13 in five digits, then the default 640 x 480
    // sensor in four digits each.
    EXPECT_EQ(InfoText(block, INFO_TEXT_2_OFFSET), "VC-00013-0640x0480");
    EXPECT_EQ(InfoText(block, INFO_TEXT_3_OFFSET), "Virtual camera firmware 1.0");
    EXPECT_TRUE(std::all_of(block.begin() + INFO_BLOCK_BYTES, block.end(), [](uint8_t v) { return v == 0xEE; }));

    Device noInfo(VirtualCameraOptions{.noInfo = true});
    EXPECT_EQ(noInfo.camera.IoControl(noInfo.handle, IOCTL_CAMERA_DEVICE_INFO, nullptr, 0, block.data(),
                                      static_cast<uint32_t>(block.size()), &got),
              1);
    EXPECT_EQ(noInfo.Write(40, 1), 0) << "only the information request fails";
}

// An absent camera fails both the lookup and the open, even when given the right path. A busy one
// is still found, and fails at the open.
TEST(VirtualCameraBoundary, AbsentAndBusyCamerasCannotBeOpened)
{
    VirtualClock clock;
    char16_t path[DEVICE_PATH_UNITS] = {};
    VirtualCamera absent(VirtualCameraOptions{.absent = true}, clock);
    EXPECT_EQ(absent.FindInterfacePath(CAMERA_INTERFACE_GUID, path), 1);
    EXPECT_EQ(absent.Open(VIRTUAL_CAMERA_PATH), INVALID_DEVICE_HANDLE);

    VirtualCamera busy(VirtualCameraOptions{.busy = true}, clock);
    EXPECT_EQ(busy.FindInterfacePath(CAMERA_INTERFACE_GUID, path), 0);
    EXPECT_EQ(busy.Open(path), INVALID_DEVICE_HANDLE);
    EXPECT_FALSE(busy.IsOpen());
}

// Random request buffers of random lengths: every call returns 0 or 1, never touches memory
// outside the buffers (the sanitizer build checks), and reads never report more bytes than
// the output holds.
TEST(VirtualCameraBoundary, RandomRequestsStayInsideTheirBuffers)
{
    Device d;
    // The fixed seed gives the same sequence on each run, so a failure can be repeated. One device
    // serves all the rounds, and its state carries over from one to the next.
    std::mt19937 rng(7);
    for (int i = 0; i < 3000; ++i) {
        std::vector<uint8_t> input(rng() % 300);
        for (uint8_t& b : input)
            b = static_cast<uint8_t>(rng());
        // Wholly random headers would seldom get past the first checks. Direction is kept to 0 to
        // 2 and the request to 0x5F to 0x62, so valid and invalid values both turn up often.
        if (input.size() >= 8) {
            input[0] = static_cast<uint8_t>(rng() % 3);
            input[1] = 0;
            input[2] = static_cast<uint8_t>(0x5F + rng() % 4);
            input[3] = 0;
            input[7] = static_cast<uint8_t>(rng() % 3);  // index up to 767
        }
        // Up to 1099 bytes, more than the 1024 that all 512 registers take, so some reads must be
        // clipped. It is also below the 1541 bytes already too small for the information block, so
        // those requests exercise the refusal.
        std::vector<uint8_t> output(rng() % 1100);
        uint32_t got = 0;
        const uint32_t code = rng() % 4 == 0 ? IOCTL_CAMERA_DEVICE_INFO : IOCTL_CAMERA_VENDOR_REQUEST;
        const int result =
            d.camera.IoControl(d.handle, code, input.data(), static_cast<uint32_t>(input.size()),
                               output.empty() ? nullptr : output.data(), static_cast<uint32_t>(output.size()), &got);
        ASSERT_TRUE(result == 0 || result == 1);
        if (result == 0) {
            ASSERT_LE(got, output.size());
        }
    }
    EXPECT_EQ(d.camera.Register(REG_SENSOR_WIDTH), 640);
    EXPECT_EQ(d.camera.Register(REG_SENSOR_HEIGHT), 480);
}

}  // namespace
