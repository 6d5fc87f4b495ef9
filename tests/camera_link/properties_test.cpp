// The property layer's rules: stores, limits, refusals while streaming, sizes and texts.
#include <cstring>
#include <string>

#include "link_fixture.h"

namespace {

using PropertyTest = LinkTest;

// Drives the link's property calls against a recording driver and compares the cause returned, the
// value a later get gives and the register writes that reached the driver. The call log starts
// empty after Open, and a test that needs the writes of one step alone clears it just before that
// step. Register contents and device texts are put in place before Open. After a get, lastGet
// holds the value to compare.
TEST_F(PropertyTest, IdSpace)
{
    Open();
    for (unsigned id : {0u, 49u, 127u, 128u, 255u, 512u, 100000u}) {
        EXPECT_EQ(Get(id), Cause::Unsupported) << id;
        EXPECT_EQ(Set(id, 1), Cause::Unsupported) << id;
    }
    // Get-only and set-only rows.
    for (unsigned id : {PROP_R14, PROP_INFO_WORD_2, PROP_INFO_TEXT_1, PROP_BEST_RESOLUTION, PROP_MAX_WIDTH,
                        PROP_MAX_HEIGHT, PROP_R08, PROP_R16, PROP_FRAME_BYTES})
        EXPECT_EQ(Set(id, 1), Cause::Unsupported) << id;
    // Refused ids, gets as well as sets, must be turned away before any request goes to the
    // device.
    EXPECT_TRUE(driver.calls.empty());
}

TEST_F(PropertyTest, NumericGetZeroesTheWholeBuffer)
{
    Open();
    uint8_t buffer[8];
    // The fill makes a byte the get skipped differ from one it zeroed. Quality 75 fits in byte 0,
    // so bytes 1 to 7 must turn from 0xCC to 0, and the count is the caller's 8, not the value's
    // 2.
    std::memset(buffer, 0xCC, sizeof buffer);
    unsigned count = 0;
    ASSERT_EQ(link.CameraGetProperty(PROP_QUALITY, buffer, 8, &count).cause, Cause::Ok);
    EXPECT_EQ(buffer[0], 75);
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(buffer[i], 0);
    EXPECT_EQ(count, 8u);
    // Too small for a 16-bit value: refused, nothing written.
    buffer[0] = 0xCC;
    EXPECT_EQ(link.CameraGetProperty(PROP_QUALITY, buffer, 1, &count).cause, Cause::BadArgument);
    EXPECT_EQ(buffer[0], 0xCC);
    EXPECT_EQ(link.CameraGetProperty(PROP_QUALITY, nullptr, 4, &count).cause, Cause::BadArgument);
}

TEST_F(PropertyTest, StoredValuesAndLimits)
{
    Open();
    struct Case {
        unsigned id;
        int value;
        Cause result;
        int stored;
    };
    // Rows run in order on one link, so the 4 in the first row is the format held after open. An
    // unknown format is refused, while a quality or tone level above its range is limited and
    // still returns Ok.
    const Case cases[] = {
        {PROP_FORMAT, 3, Cause::BadArgument, 4},  // not a format: refused, unchanged
        {PROP_FORMAT, 11, Cause::Ok, 11},          {PROP_FORMAT, 2, Cause::Ok, 2},
        {PROP_QUALITY, 250, Cause::Ok, 100},       {PROP_TONE_LEVEL, 300, Cause::Ok, 255},
        {PROP_TONE_CURVE, 0x10040, Cause::Ok, 64},  // only the low 16 bits count
        {PROP_R37, 5, Cause::NotNow, -1},           // PROP_R01 is 1 after open
        {PROP_R05, 0xFFFF, Cause::Ok, 0xFFFF},     {PROP_COMMAND, CMD_HOME, Cause::Ok, CMD_HOME},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Set(c.id, c.value), c.result) << c.id;
        // A stored value of -1 skips the get. It cannot clash with a real expectation, because
        // 16-bit values such as 0xFFFF stay positive in an int.
        if (c.stored >= 0) {
            EXPECT_EQ(Get(c.id), Cause::Ok);
            EXPECT_EQ(lastGet, c.stored) << c.id;
        }
    }
    // Clearing PROP_R01 lifts the refusal seen in the table: the same set of 5 now succeeds and
    // reaches register 37.
    ASSERT_EQ(Set(PROP_R01, 0), Cause::Ok);
    EXPECT_EQ(Set(PROP_R37, 5), Cause::Ok);
    EXPECT_EQ(driver.Writes().back(), (std::pair<int, int>{37, 5}));
}

TEST_F(PropertyTest, CommandAndParametersMirrorRegisters)
{
    Open();
    EXPECT_EQ(Set(PROP_PARAM1, -5), Cause::Ok);  // signed values travel as 16-bit two's complement
    EXPECT_EQ(Set(PROP_PARAM2, 300), Cause::Ok);
    EXPECT_EQ(Set(PROP_COMMAND, CMD_MOVE_BY), Cause::Ok);
    // Each set becomes one write, in the order of the calls: parameters to registers 26 and 4,
    // then the command to 7. The -5 goes out as 65536 - 5 = 0xFFFB.
    EXPECT_EQ(driver.Writes(), (std::vector<std::pair<int, int>>{{26, 0xFFFB}, {4, 300}, {7, CMD_MOVE_BY}}));
    // Parameter gets are live register reads (the controller's replies).
    driver.registers[26] = 1234;
    // Both planted values differ from the -5 and 300 set above, so a get answered from a
    // remembered set would fail here.
    driver.registers[4] = 175;
    EXPECT_EQ(Get(PROP_PARAM1), Cause::Ok);
    EXPECT_EQ(lastGet, 1234);
    EXPECT_EQ(Get(PROP_PARAM2), Cause::Ok);
    EXPECT_EQ(lastGet, 175);
    // A failed live read is not reported: the value reads 0.
    driver.failIo = true;
    // With failIo the driver returns before it fills the output, so the 0 also shows that the 175
    // of the previous get does not linger.
    EXPECT_EQ(Get(PROP_PARAM2), Cause::Ok);
    EXPECT_EQ(lastGet, 0);
}

TEST_F(PropertyTest, SizesResolutionAndScale)
{
    // The limits below follow from this 1024 x 768 sensor: width 1025 is one too many, and scale 2
    // on width 640 asks for 1280.
    driver.registers[33] = 1024;
    driver.registers[34] = 768;
    Open();
    EXPECT_EQ(Get(PROP_RESOLUTION), Cause::Ok);
    EXPECT_EQ(lastGet, 1);
    EXPECT_EQ(Set(PROP_WIDTH, 1025), Cause::BadArgument);
    EXPECT_EQ(Set(PROP_WIDTH, 640), Cause::Ok);
    EXPECT_EQ(Get(PROP_RESOLUTION), Cause::Ok);
    EXPECT_EQ(lastGet, 255);           // a stored size sets the window marker
    EXPECT_EQ(Set(PROP_SCALE, 2), Cause::BadArgument);  // 1280 is wider than the sensor
    EXPECT_EQ(Set(PROP_SCALE, 0), Cause::BadArgument);

    driver.calls.clear();
    EXPECT_EQ(Set(PROP_RESOLUTION, 9), Cause::BadArgument);  // 1280 x 960 does not fit
    EXPECT_EQ(Set(PROP_RESOLUTION, 4), Cause::Ok);           // 320 x 240
    // These four writes are all that follows the clear, so the refused code 9 sent nothing, not
    // even a part of its size.
    EXPECT_EQ(driver.Writes(), (std::vector<std::pair<int, int>>{{29, 320}, {30, 240}, {27, 320}, {28, 240}}));
    for (unsigned id : {PROP_WIDTH, PROP_WINDOW_WIDTH}) {
        Get(id);
        EXPECT_EQ(lastGet, 320);
    }
    driver.calls.clear();
    EXPECT_EQ(Set(PROP_SCALE, 3), Cause::Ok);  // 960 x 720 window
    // Scale multiplies the window and leaves the picture size alone: 320 x 3 = 960 and 240 x 3 =
    // 720, both within the sensor. All four registers are written again.
    EXPECT_EQ(driver.Writes(), (std::vector<std::pair<int, int>>{{29, 320}, {30, 240}, {27, 960}, {28, 720}}));
    // Choosing a resolution makes the window equal to the picture again, which brings the scale
    // back from 3 to 1.
    EXPECT_EQ(Set(PROP_RESOLUTION, 4), Cause::Ok);
    Get(PROP_SCALE);
    EXPECT_EQ(lastGet, 1);

    // While streaming: id 31, 30 and 47 refuse and send nothing; 32..34 write and still say NotNow.
    ASSERT_EQ(Set(PROP_STREAM, 1), Cause::Ok);
    driver.calls.clear();
    EXPECT_EQ(Set(PROP_WIDTH, 160), Cause::NotNow);
    EXPECT_EQ(Set(PROP_RESOLUTION, 1), Cause::NotNow);
    EXPECT_EQ(Set(PROP_SCALE, 1), Cause::NotNow);
    EXPECT_TRUE(driver.calls.empty());
    EXPECT_EQ(Set(PROP_HEIGHT, 120), Cause::NotNow);
    EXPECT_EQ(Set(PROP_WINDOW_WIDTH, 160), Cause::NotNow);
    EXPECT_EQ(Set(PROP_WINDOW_HEIGHT, 120), Cause::NotNow);
    // NotNow alone does not tell whether a value was sent: these three sets return the same cause
    // as the silent ones above, yet each reaches its register.
    EXPECT_EQ(driver.Writes(), (std::vector<std::pair<int, int>>{{30, 120}, {27, 160}, {28, 120}}));
}

TEST_F(PropertyTest, StreamingStartSetsFrameSizes)
{
    Open();
    Set(PROP_WIDTH, 640);
    Set(PROP_HEIGHT, 480);
    struct Case {
        int format;
        int compress;
        int transfer;  // register 10
        uint32_t readSize;
        uint32_t outputSize;
    };
    // At 640 x 480 = 307200 pixels, transfer 16 reads up to 3 bytes a pixel (921600) and transfer
    // 0 reads 2 (614400). Output takes 3, 2 or 1 bytes a pixel for formats 2, 4 and 6. Format 11
    // uses transfer 16 even with compression off, and has no fixed output size.
    const Case cases[] = {
        {2, 1, 16, 921600, 921600}, {2, 0, 0, 614400, 921600}, {4, 0, 0, 614400, 614400},
        {6, 1, 16, 921600, 307200}, {11, 0, 16, 921600, 0},
    };
    for (const Case& c : cases) {
        Set(PROP_FORMAT, c.format);
        Set(PROP_COMPRESS, c.compress);
        driver.calls.clear();
        ASSERT_EQ(Set(PROP_STREAM, 1), Cause::Ok);
        // The transfer mode must be in register 10 before register 6 starts the stream.
        EXPECT_EQ(driver.Writes(), (std::vector<std::pair<int, int>>{{10, c.transfer}, {6, 1}})) << c.format;
        const CameraLinkState& s = link.State();
        EXPECT_EQ(s.readSize, c.readSize) << c.format;
        EXPECT_EQ(s.outputFrameSize, c.outputSize) << c.format;
        EXPECT_EQ(s.decodeBufferSize, 614400u);
        ASSERT_EQ(Set(PROP_STREAM, 0), Cause::Ok);
    }
}

TEST_F(PropertyTest, FrameBytesNeedsFourBytes)
{
    Open();
    uint8_t buffer[4] = {1, 1, 1, 1};
    unsigned count = 55;
    EXPECT_EQ(link.CameraGetProperty(PROP_FRAME_BYTES, buffer, 2, &count).cause, Cause::BadArgument);
    // A refused get leaves the caller's count as it was.
    EXPECT_EQ(count, 55u);
    EXPECT_EQ(link.CameraGetProperty(PROP_FRAME_BYTES, buffer, 4, &count).cause, Cause::Ok);
    // No frame has been read yet, so the size is 0, and the ones in the buffer must be
    // overwritten.
    EXPECT_EQ(buffer[0] | buffer[1] | buffer[2] | buffer[3], 0);
    EXPECT_EQ(count, 4u);
}

TEST_F(PropertyTest, InformationTexts)
{
    const std::u16string name = u"Vistrel PTZ \u00e9";  // one character outside ASCII
    std::memcpy(driver.info.text1, name.c_str(), (name.size() + 1) * 2);
    driver.info.word1 = 0x1234;
    for (char16_t& c : driver.info.text3)
        c = u'x';  // a text the driver left unterminated
    Open();
    Get(PROP_INFO_WORD_1);
    EXPECT_EQ(lastGet, 0x1234);

    unsigned count = 0;
    EXPECT_EQ(link.CameraGetProperty(PROP_INFO_TEXT_1_W, nullptr, 0, &count).cause, Cause::Ok);
    // A null buffer with size 0 asks for the size needed, terminator included: 13 characters and a
    // zero at 2 bytes each give 28.
    EXPECT_EQ(count, (name.size() + 1) * 2);
    EXPECT_EQ(link.CameraGetProperty(PROP_INFO_TEXT_1, nullptr, 0, &count).cause, Cause::Ok);
    EXPECT_EQ(count, name.size() + 2u);  // UTF-8: the accented letter takes two bytes
    char narrow[64];
    EXPECT_EQ(link.CameraGetProperty(PROP_INFO_TEXT_1, narrow, sizeof narrow, &count).cause, Cause::Ok);
    EXPECT_STREQ(narrow, "Vistrel PTZ \xc3\xa9");
    // Narrow text is refused when it does not fit, unlike wide text, which is cut and returns Ok.
    EXPECT_EQ(link.CameraGetProperty(PROP_INFO_TEXT_1, narrow, 4, &count).cause, Cause::BadArgument);  // does not fit
    EXPECT_EQ(link.CameraGetProperty(PROP_INFO_TEXT_1, nullptr, 4, &count).cause, Cause::BadArgument);

    // Wide text into a short buffer: size - 2 bytes of text, then a zero terminator.
    char16_t wide[6];
    std::memset(wide, 0xFF, sizeof wide);
    // Eight bytes hold four units: three letters and the zero.
    EXPECT_EQ(link.CameraGetProperty(PROP_INFO_TEXT_1_W, wide, 8, &count).cause, Cause::Ok);
    EXPECT_EQ(count, 8u);
    EXPECT_EQ(std::u16string(wide, 3), u"Vis");
    EXPECT_EQ(wide[3], 0);
    EXPECT_EQ(wide[4], 0xFFFF);  // nothing past the caller's 8 bytes
    uint8_t one = 0xAB;
    // One byte cannot hold even the terminator's two, so it is just zeroed, and the call still
    // succeeds.
    EXPECT_EQ(link.CameraGetProperty(PROP_INFO_TEXT_1_W, &one, 1, &count).cause, Cause::Ok);
    EXPECT_EQ(one, 0);

    // The unterminated field is read as 255 units at most.
    EXPECT_EQ(link.CameraGetProperty(PROP_INFO_TEXT_3_W, nullptr, 0, &count).cause, Cause::Ok);
    // 255 units and the terminator make 256 x 2 = 512 bytes.
    EXPECT_EQ(count, 512u);
}

}  // namespace
