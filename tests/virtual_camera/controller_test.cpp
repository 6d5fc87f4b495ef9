// The virtual camera's controller through register 7 and the parameter registers 26 and 4:
// readiness, focus and model replies, zoom motion over clock time, white-balance gains, and
// the correction-factor lookup and field-of-view curve behind the relative moves.
#include <gtest/gtest.h>

#include <vector>

#include "device_helpers.h"
#include "virtual_camera/ptz_optics.h"

namespace {

using namespace vctest;
using namespace vcam;

// Each test opens a fresh device on a virtual clock, writes commands through the registers and
// advances the clock by hand, so timed results are exact and nothing sleeps. Replies come back in
// the same two registers that carry parameters, so the order of writes and reads matters. Several
// commands therefore overwrite a reply register first, to keep an old value from passing as an
// answer. State without a reply is checked through the camera's own accessors. The optics tests at
// the end call the lookup and field-width functions directly, with no device.
TEST(VirtualCameraController, StatusIsReadyOnlyAfterTheBootTime)
{
    struct Case {
        bool neverReady;
        int64_t afterOpenMs;
        bool ready;
    };
    // 299 and 300 ms pin the boundary: the camera is ready at exactly 300. With neverReady no
    // amount of time helps.
    const Case cases[] = {{false, 0, false},   {false, 299, false}, {false, 300, true},
                          {false, 5000, true}, {true, 300, false},  {true, 100000, false}};
    for (const Case& c : cases) {
        Device d(VirtualCameraOptions{.neverReady = c.neverReady});
        d.clock.Advance(c.afterOpenMs);
        // The 0 clears the reply register first, so a ready value read next must have been written
        // by the camera.
        d.Command(CMD_STATUS, -1, 0);
        EXPECT_EQ(d.ReadRegister(REG_PARAM2) == STATUS_READY, c.ready)
            << "never-ready " << c.neverReady << ", " << c.afterOpenMs << " ms after open";
    }

    // The boot time runs from the first open; opening again does not restart it.
    Device d;
    // 400 ms is past the 300 ms boot, and the clock does not move after reopening. A boot time
    // restarted by Open would stand at 0 ms and fail the check.
    d.clock.Advance(400);
    d.camera.Close(d.handle);
    d.handle = d.camera.Open(VIRTUAL_CAMERA_PATH);
    d.Command(CMD_STATUS);
    EXPECT_EQ(d.ReadRegister(REG_PARAM2), STATUS_READY);
}

TEST(VirtualCameraController, ModelCodeIsAnswered)
{
    // 3 and 999 are here to show that the configured number is passed on as it is, not checked
    // against a list.
    for (const int model : {2, 8, 13, 14, 26, 27, 62, 64, 3, 999}) {
        Device d(VirtualCameraOptions{.model = model});
        d.Command(CMD_GET_MODEL, 0);
        EXPECT_EQ(d.ReadRegister(REG_PARAM1), model);
    }
}

TEST(VirtualCameraController, FocusModeFollowsTheFocusCommands)
{
    struct Case {
        bool noAutofocus;
        std::vector<uint16_t> codes;
        uint16_t mode;
    };
    // The last row asks for autofocus twice on a camera without it, and the mode must stay manual.
    const Case cases[] = {
        {false, {}, FOCUS_MODE_AUTO},
        {false, {CMD_FOCUS_MANUAL}, FOCUS_MODE_MANUAL},
        {false, {CMD_FOCUS_MANUAL, CMD_FOCUS_AUTO}, FOCUS_MODE_AUTO},
        {true, {}, FOCUS_MODE_MANUAL},
        {true, {CMD_FOCUS_AUTO, CMD_FOCUS_AUTO}, FOCUS_MODE_MANUAL},
    };
    for (const Case& c : cases) {
        Device d(VirtualCameraOptions{.noAutofocus = c.noAutofocus});
        for (const uint16_t code : c.codes)
            d.Command(code);
        d.Command(CMD_GET_FOCUS_MODE);
        EXPECT_EQ(d.ReadRegister(REG_PARAM1), c.mode)
            << "no-autofocus " << c.noAutofocus << ", " << c.codes.size() << " commands";
    }
}

TEST(VirtualCameraController, ZoomMovesOverTimeUntilStopped)
{
    struct Case {
        uint16_t code;
        int from;
        int64_t ms;
        int expected;
    };
    // The slow, normal and fast rates are 1500, 3000 and 6000 positions per second. The last row
    // pair runs into the ends: 8000 + 6000 x 5 = 38000 is held at 17000, and 8000 - 30000 is held
    // at 0.
    const Case cases[] = {
        {CMD_ZOOM_IN_SLOW, 0, 1000, 1500},     {CMD_ZOOM_IN, 0, 1000, 3000},
        {CMD_ZOOM_IN_FAST, 0, 1000, 6000},     {CMD_ZOOM_OUT_SLOW, 8000, 1000, 6500},
        {CMD_ZOOM_OUT, 8000, 1000, 5000},      {CMD_ZOOM_OUT_FAST, 8000, 1000, 2000},
        {CMD_ZOOM_IN_FAST, 8000, 5000, 17000}, {CMD_ZOOM_OUT_FAST, 8000, 5000, 0},
    };
    for (const Case& c : cases) {
        Device d;
        d.Command(CMD_ZOOM_TO, c.from);
        // The drive to the start runs at 8000 positions per second, so 8000 takes one second and
        // 5000 ms is ample.
        d.clock.Advance(5000);
        ASSERT_EQ(d.camera.ZoomPosition(), c.from);
        d.Command(c.code);
        d.clock.Advance(c.ms);
        d.Command(CMD_ZOOM_STOP);
        // Time passes after the stop so that a zoom still running would show up as a wrong
        // position.
        d.clock.Advance(2000);
        // Register 26 still holds the start position from CMD_ZOOM_TO, so it is zeroed before the
        // reply is read.
        d.Command(CMD_GET_ZOOM, 0);
        EXPECT_EQ(d.ReadRegister(REG_PARAM1), c.expected) << "code " << c.code << " from " << c.from;
    }
}

TEST(VirtualCameraController, ZoomToDrivesToTheClampedPosition)
{
    Device d;
    d.Command(CMD_ZOOM_TO, 5000);
    d.clock.Advance(250);
    EXPECT_EQ(d.camera.ZoomPosition(), 2000) << "on its way at 8000 positions per second";
    // 5000 positions take 625 ms. The clock is now at 1000 ms, so this also shows that the motion
    // ends at its target without overshooting.
    d.clock.Advance(750);
    EXPECT_EQ(d.camera.ZoomPosition(), 5000);
    d.Command(CMD_ZOOM_TO, 30000);
    d.clock.Advance(3000);
    d.Command(CMD_GET_ZOOM, 0);
    EXPECT_EQ(d.ReadRegister(REG_PARAM1), 17000);
    // Reading the position, as often as anyone likes, does not change the motion.
    d.Command(CMD_ZOOM_TO, 1000);
    // Ten steps of 100 ms make one second: 17000 - 8000 = 9000, still on the way to 1000. Rounding
    // at each read would add up and miss this number.
    for (int i = 0; i < 10; ++i) {
        d.clock.Advance(100);
        d.camera.ZoomPosition();
    }
    EXPECT_EQ(d.camera.ZoomPosition(), 9000);
}

TEST(VirtualCameraController, WhiteBalanceGainsAreSetHeldAndReported)
{
    Device d;
    // Red is answered in the first parameter register and blue in the second, so both commands can
    // be sent before either reply is read.
    auto gains = [&d] {
        d.Command(CMD_GET_RED);
        d.Command(CMD_GET_BLUE);
        return std::pair<int, int>(d.ReadRegister(REG_PARAM1), d.ReadRegister(REG_PARAM2));
    };
    using G = std::pair<int, int>;
    EXPECT_EQ(gains(), G(140, 130)) << "automatic balance";
    // These writes leave 200 and 90 in the reply registers, so reading 140 and 130 next proves
    // that the get commands replace them.
    d.Command(CMD_SET_RED, 200);
    d.Command(CMD_SET_BLUE, -1, 90);
    EXPECT_EQ(gains(), G(140, 130)) << "automatic balance ignores set commands";
    // Going manual freezes the gains in force. The 200 and 90 sent earlier were dropped, not kept
    // for later.
    d.Command(CMD_WHITE_MANUAL);
    EXPECT_EQ(gains(), G(140, 130)) << "manual holds the gains";
    d.Command(CMD_SET_RED, 210);
    d.Command(CMD_SET_BLUE, -1, 155);
    EXPECT_EQ(gains(), G(210, 155));
    // 300 is limited to 255; keeping only the low byte would give 44.
    d.Command(CMD_SET_RED, 300);
    EXPECT_EQ(gains(), G(255, 155)) << "gains are bytes";
    d.Command(CMD_WHITE_AUTO);
    EXPECT_EQ(gains(), G(140, 130));
    EXPECT_TRUE(d.camera.Picture().whiteAuto);
}

TEST(VirtualCameraController, PictureCommandsTakeTheirParameters)
{
    Device d;
    d.Command(CMD_SET_COLOR, 80);
    d.Command(CMD_SET_BRIGHTNESS, 130);
    d.Command(CMD_SET_CONTRAST, 70);
    d.Command(CMD_SET_APERTURE, 0x93);
    // The flash level travels in the command code itself, not in a parameter register.
    d.Command(CMD_FLASH_LEVEL_FIRST + 25);
    for (int i = 0; i < 20; ++i)
        d.Command(CMD_DARKER);
    // The reference is taken once and read again after later commands, so Picture() has to return
    // the live settings rather than a copy.
    const PictureSettings& p = d.camera.Picture();
    EXPECT_EQ(p.colour, 80);
    EXPECT_EQ(p.brightness, 130);
    EXPECT_EQ(p.contrast, 70);
    EXPECT_EQ(p.aperture, 0x93);
    EXPECT_EQ(p.flashLevel, 25);
    EXPECT_EQ(p.iris, IRIS_MIN);
    // Enough steps to cross the whole range from the minimum, so the iris must stop at its
    // maximum. Stepping alone does not switch it to manual.
    for (int i = 0; i < 40; ++i)
        d.Command(CMD_BRIGHTER);
    EXPECT_EQ(p.iris, IRIS_MAX);
    EXPECT_FALSE(p.irisManual);
    d.Command(CMD_IRIS_MANUAL);
    EXPECT_TRUE(p.irisManual);
}

// An unknown code is recorded in register 7 and changes nothing else.
TEST(VirtualCameraController, UnknownCodesAreRecordedAndIgnored)
{
    Device d;
    // A pan is started first so that the end of the test can tell whether an unknown code stopped
    // it.
    d.Command(CMD_PAN_RIGHT_FAST);
    // 0x125 and 0xFFFF do not fit in a byte, so codes must be compared at their full 16 bits.
    for (const uint16_t code : {0x00, 0x04, 0x77, 0x85, 0x99, 0xFF, 0x125, 0xFFFF}) {
        d.Command(code, 0x1234, 0x5678);
        EXPECT_EQ(d.ReadRegister(REG_COMMAND), code);
        // Unchanged parameters show that no reply was written over them.
        EXPECT_EQ(d.ReadRegister(REG_PARAM1), 0x1234) << code;
        EXPECT_EQ(d.ReadRegister(REG_PARAM2), 0x5678) << code;
    }
    const SceneView moving = d.camera.CurrentView();
    d.clock.Advance(100);
    EXPECT_GT(d.camera.CurrentView().centreX, moving.centreX) << "the pan motion goes on";
    EXPECT_EQ(d.camera.Picture().iris, IRIS_DEFAULT);
    EXPECT_FALSE(d.camera.FlashArmed());
}

// The station's lookup: i = zoom / 200, plus 1 when the remainder is above 100; the type 4
// table for model codes 8 and 13, type 5 otherwise; zero entries give the last non-zero one.
TEST(VirtualCameraOptics, CorrectionFactorFollowsTheLookupRule)
{
    struct Case {
        int model;
        int zoom;
        double factor;
    };
    // For example, 300 / 200 is 1 remainder 100, which stays at entry 1, while 301 leaves 101 and
    // moves to entry 2. 15000, 15101 and 17000 reach entries 75, 76 and 85 and all give 0.0968.
    const Case cases[] = {
        {14, 0, 0.9756},     {14, 250, 0.9478},   {14, 300, 0.9478},   {14, 301, 0.9375}, {14, 15000, 0.0968},
        {14, 15101, 0.0968}, {14, 17000, 0.0968}, {2, 2000, 0.8021},   {13, 0, 1.4285},   {8, 2400, 1.363},
        {13, 2600, 1.1182},  {13, 17000, 0.2},    {64, 10000, 0.2948},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CorrectionFactor(c.model, c.zoom), c.factor) << "model " << c.model << " zoom " << c.zoom;
}

// The field narrows smoothly and never widens as the zoom grows, and at the table's zoom
// positions a motor step moves the picture by 1 / factor preview pixels.
TEST(VirtualCameraOptics, FieldOfViewNarrowsWithZoom)
{
    // One model for each correction table.
    for (const int model : {14, 13}) {
        double previous = FieldWidth(model, 0);
        EXPECT_DOUBLE_EQ(previous, FIELD_WIDTH_AT_ZOOM_0);
        for (int zoom = 50; zoom <= ZOOM_MAX; zoom += 50) {
            const double w = FieldWidth(model, zoom);
            // Equal widths are allowed, so a flat stretch of the curve passes; only widening
            // fails.
            ASSERT_LE(w, previous) << "model " << model << " zoom " << zoom;
            ASSERT_GT(w, 0.0);
            previous = w;
        }
        // Multiples of 200 leave no remainder, so the factor is exactly the entry for that zoom.
        for (const int zoom : {0, 3000, 9000, 15000}) {
            // The field width over the preview width is the scene length of one pixel; dividing
            // the motor step by it gives pixels per step, 1 / 0.9756 or about 1.025 for model 14
            // at zoom 0.
            const double pixelsPerStep = MotorStep(model) / (FieldWidth(model, zoom) / PREVIEW_WIDTH);
            EXPECT_NEAR(pixelsPerStep, 1.0 / CorrectionFactor(model, zoom), 1e-9) << model << " " << zoom;
        }
    }
    EXPECT_LT(FieldWidth(14, ZOOM_MAX), FieldWidth(14, 0) / 9.0);
}

}  // namespace
