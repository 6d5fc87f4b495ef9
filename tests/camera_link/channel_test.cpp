// Opening and closing the camera: the exact requests on the driver boundary.
#include <vector>

#include "link_fixture.h"

namespace {

using ChannelTest = LinkTest;

TEST_F(ChannelTest, OpenProgramsTheCameraInOrder)
{
    ASSERT_TRUE(link.CameraOpen().Ok());
    ASSERT_GE(driver.calls.size(), 3u);
    EXPECT_EQ(driver.calls[0].op, "find");
    EXPECT_EQ(driver.calls[1].op, "open");
    EXPECT_EQ(driver.calls[2].code, IOCTL_CAMERA_DEVICE_INFO);
    EXPECT_EQ(driver.calls[2].outputLength, 1542u);
    EXPECT_TRUE(driver.calls[2].input.empty());

    // Then the sensor size reads, 8 input bytes and exactly 2 output bytes each.
    std::vector<int> reads;
    for (const DriverCall& c : driver.calls)
        if (c.IsRead()) {
            reads.push_back(c.Register());
            EXPECT_EQ(c.input, (std::vector<uint8_t>{0, 0, 0x61, 0, 0, 0, static_cast<uint8_t>(c.Register()), 0}));
            EXPECT_EQ(c.outputLength, 2u);
        }
    EXPECT_EQ(reads, (std::vector<int>{33, 34}));

    // Writes: (register, value), or (register, -block length) for the 256-byte tables.
    const std::vector<std::pair<int, int>> expected = {
        {1, 1},  {5, 125}, {48, 0}, {4, 125},  {25, -256}, {7, 125},  {9, 1}, {15, 0}, {13, -256}, {17, 0},
        {18, 0}, {19, 0},  {20, 0}, {26, 125}, {35, 125},  {36, 125}, {2, 1}, {21, 0}, {46, 0}};
    EXPECT_EQ(driver.Writes(), expected);
    for (const DriverCall& c : driver.calls)
        if (c.IsWrite()) {
            EXPECT_TRUE(c.outputNull);
            EXPECT_EQ(c.outputLength, 0u);
            EXPECT_EQ(c.Field(1), 0x60);
            EXPECT_TRUE(c.input.size() == 8 || c.input.size() == 264);
        }
    const DriverCall* quant = driver.LastBlockWrite(25);
    ASSERT_NE(quant, nullptr);
    EXPECT_EQ(quant->Value(), 0);
    EXPECT_EQ(quant->input[8], 8);  // quality 75: half of the standard luminance table
    EXPECT_EQ(quant->input[10], 5);

    const CameraLinkState& s = link.State();
    EXPECT_EQ(s.mode.maxWidth, 640);
    EXPECT_EQ(s.mode.bestResolution, 6);
    EXPECT_EQ(s.decoderCreated, 1);
    EXPECT_NE(s.decoder, nullptr);
}

TEST_F(ChannelTest, OpenTwiceSendsNothing)
{
    Open();
    EXPECT_TRUE(link.CameraOpen().Ok());
    EXPECT_TRUE(driver.calls.empty());
}

TEST_F(ChannelTest, CloseStopsStreamingThenDisablesLast)
{
    Open();
    ASSERT_EQ(Set(PROP_ENABLE, 1), Cause::Ok);
    driver.calls.clear();
    EXPECT_TRUE(link.CameraClose().Ok());
    EXPECT_EQ(driver.Writes(), (std::vector<std::pair<int, int>>{{6, 0}, {23, 0}}));
    EXPECT_EQ(driver.calls.back().op, "close");
    EXPECT_FALSE(link.IsOpen());

    driver.calls.clear();
    EXPECT_TRUE(link.CameraClose().Ok());  // nothing open: nothing sent
    EXPECT_TRUE(driver.calls.empty());
    EXPECT_EQ(Get(PROP_QUALITY), Cause::NotOpen);
    EXPECT_EQ(Set(PROP_QUALITY, 50), Cause::NotOpen);
    EXPECT_TRUE(driver.calls.empty());
}

// Each link keeps its own handle and state: a second link on another driver opens, streams and
// closes without touching the first, and a link that ends closes its camera as CameraClose does.
TEST_F(ChannelTest, LinksAreIndependentAndCloseWhenTheyEnd)
{
    Open();
    ASSERT_EQ(Set(PROP_QUALITY, 40), Cause::Ok);
    RecordingDriver otherDriver;
    {
        CameraLink other(&otherDriver);
        ASSERT_TRUE(other.CameraOpen().Ok());
        ASSERT_EQ(other.CameraSetProperty(PROP_QUALITY, 90, 4).cause, Cause::Ok);
        ASSERT_EQ(other.CameraSetProperty(PROP_STREAM, 1, 4).cause, Cause::Ok);
        EXPECT_EQ(other.State().mode.quality, 90);
        EXPECT_EQ(link.State().mode.quality, 40);
        EXPECT_EQ(link.State().mode.stream, 0);
        otherDriver.calls.clear();
    }
    EXPECT_EQ(otherDriver.Writes(), (std::vector<std::pair<int, int>>{{6, 0}, {23, 0}}));
    EXPECT_EQ(otherDriver.calls.back().op, "close");
    for (const DriverCall& c : driver.calls)
        EXPECT_NE(c.op, "close");
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(Get(PROP_QUALITY), Cause::Ok);
    EXPECT_EQ(lastGet, 40);
}

TEST_F(ChannelTest, OpenFailures)
{
    struct Case {
        const char* name;
        bool RecordingDriver::*flag;
    };
    for (const Case c :
         {Case{"no camera", &RecordingDriver::failFind}, Case{"open refused", &RecordingDriver::failOpen}}) {
        RecordingDriver failing;
        failing.*(c.flag) = true;
        CameraLink failingLink(&failing);
        EXPECT_EQ(failingLink.CameraOpen().cause, Cause::NotOpen) << c.name;
        EXPECT_FALSE(failingLink.IsOpen()) << c.name;
        for (const DriverCall& call : failing.calls)
            EXPECT_NE(call.op, "ioctl") << c.name;
    }
    CameraLink withoutDriver(nullptr);
    EXPECT_EQ(withoutDriver.CameraOpen().cause, Cause::NotOpen);
}

TEST_F(ChannelTest, InformationBlockIsOptional)
{
    driver.failInfo = true;
    Open();
    unsigned count = 99;
    EXPECT_EQ(Get(PROP_INFO_WORD_1, 4, &count), Cause::Ok);
    EXPECT_EQ(lastGet, 0);
    EXPECT_EQ(link.CameraGetProperty(PROP_INFO_TEXT_1_W, nullptr, 0, &count).cause, Cause::Ok);
    EXPECT_EQ(count, 2u);  // an empty text and its terminator
}

TEST_F(ChannelTest, RawRequestsCarryTheirBytes)
{
    Open();
    // Raw write of 4 bytes: a block write of the value's bytes, little-endian.
    EXPECT_EQ(Set(300, 0x04030201, 4), Cause::Ok);
    EXPECT_EQ(driver.calls.back().input, (std::vector<uint8_t>{1, 0, 0x60, 0, 0, 0, 0x2C, 1, 1, 2, 3, 4}));
    EXPECT_EQ(Set(300, 0x030201, 3), Cause::Ok);
    EXPECT_EQ(driver.calls.back().input.size(), 11u);
    EXPECT_EQ(Set(300, 0x1234, 2), Cause::Ok);
    EXPECT_EQ(driver.calls.back().input, (std::vector<uint8_t>{1, 0, 0x60, 0, 0x34, 0x12, 0x2C, 1}));
    const size_t before = driver.calls.size();
    EXPECT_EQ(Set(300, 7, 5), Cause::BadArgument);  // the value has only four bytes
    EXPECT_EQ(driver.calls.size(), before);

    // Raw read: the caller's whole buffer, zeroed first, and the driver's count.
    driver.registers[300] = 0xBEEF;
    uint8_t buffer[6] = {9, 9, 9, 9, 9, 9};
    unsigned count = 0;
    EXPECT_EQ(link.CameraGetProperty(300, buffer, 6, &count).cause, Cause::Ok);
    EXPECT_EQ(driver.calls.back().outputLength, 6u);
    EXPECT_EQ(buffer[0], 0xEF);
    EXPECT_EQ(buffer[1], 0xBE);
    EXPECT_EQ(count, 6u);
    driver.failIo = true;
    count = 77;
    EXPECT_EQ(link.CameraGetProperty(300, buffer, 6, &count).cause, Cause::Io);
    EXPECT_EQ(count, 77u);
    EXPECT_EQ(Set(300, 1, 2), Cause::Io);
}

}  // namespace
