// Iris and flash level: "IRIS" and "DARKER" in live and flash mode on each camera type, the iris
// lock, the flash radio buttons, taking the iris manual, and the flash colour gains.
#include "camera_control/brightness_control.h"

#include <string>
#include <vector>

#include "camera_control/iris_flash.h"
#include "controller_fixture.h"
#include "station/main_window_ids.h"

namespace {

using Lines = std::vector<std::string>;

class BrightnessTest : public ControllerTest {};

// ---- Flash mode: the level ------------------------------------------------------------------

TEST_F(BrightnessTest, FlashLevelStaysWithin0To32)
{
    struct Case {
        int level;
        bool brighter;
        int expected;
    };
    const Case cases[] = {
        {17, true, 18}, {17, false, 16}, {32, true, 32}, {31, true, 32},  {0, false, 0},
        {1, false, 0},  {-4, true, 1},   {-4, false, 0}, {40, false, 39}, {40, true, 32},
    };
    state.status.m_CameraType = 5;
    state.settings.capture.m_FlashCapture = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.level << (c.brighter ? " IRIS" : " DARKER"));
        state.settings.camera.m_FlashIrisLevel = c.level;
        EXPECT_TRUE(c.brighter ? OnIris(context) : OnDarker(context));
        EXPECT_EQ(state.settings.camera.m_FlashIrisLevel, c.expected);
        EXPECT_EQ(BrightnessLevelText(context), "Flash level " + std::to_string(c.expected) + " of 32");
    }
    EXPECT_TRUE(Take().empty());  // nothing goes to the camera in flash mode
}

// The read-out follows the level; level 0 has no row, so the previous text stays.
TEST_F(BrightnessTest, FlashLevelReadOut)
{
    state.status.m_CameraType = 5;
    state.settings.capture.m_FlashCapture = 1;
    state.settings.camera.m_FlashIrisLevel = 32;
    state.status.m_SubjectDistance = "old";
    OnIris(context);
    EXPECT_EQ(controls.Text(IDC_DISTANCE), " 18 -20 Feet ");
    EXPECT_EQ(state.status.m_FlashBand, 8);
    state.settings.camera.m_FlashIrisLevel = 2;
    OnDarker(context);
    EXPECT_EQ(state.status.m_SubjectDistance, "Under 3 Inches ");
    OnDarker(context);
    EXPECT_EQ(state.settings.camera.m_FlashIrisLevel, 0);
    EXPECT_EQ(state.status.m_SubjectDistance, "Under 3 Inches ");
    EXPECT_EQ(controls.Text(IDC_DISTANCE), "Under 3 Inches ");
}

// ---- Live mode: the iris ---------------------------------------------------------------------

TEST_F(BrightnessTest, LiveIrisStepsByCameraType)
{
    for (int type : {3, 4, 5}) {
        state.status.m_CameraType = type;
        state.settings.capture.m_FlashCapture = 0;
        EXPECT_TRUE(OnIris(context));
        EXPECT_TRUE(OnDarker(context));
        EXPECT_EQ(Take(), (Lines{CommandLine(CMD_BRIGHTER), CommandLine(CMD_DARKER)})) << type;
        EXPECT_EQ(state.status.m_IrisManual, 0);
        EXPECT_EQ(BrightnessLevelText(context), "");  // the camera tells no iris position
    }
    // A camera without a type, and a flash value not yet loaded (-1) counting as off.
    state.status.m_CameraType = 0;
    OnIris(context);
    state.status.m_CameraType = 4;
    state.settings.capture.m_FlashCapture = -1;
    OnIris(context);
    EXPECT_EQ(Take(), Lines{CommandLine(CMD_BRIGHTER)});
}

// Type 1: the first press takes the iris manual (75 ms); "DARKER" has no step of its own.
TEST_F(BrightnessTest, LiveIrisOnPtzRev1TakesTheIrisManualOnce)
{
    state.status.m_CameraType = 1;
    state.settings.capture.m_FlashCapture = 0;
    OnIris(context);
    OnIris(context);
    EXPECT_EQ(Take(), (Lines{CommandLine(CMD_IRIS_MANUAL), WaitLine(75), CommandLine(CMD_BRIGHTER_LEGACY),
                             CommandLine(CMD_BRIGHTER_LEGACY)}));
    state.status.m_IrisManual = 0;  // as after a capture with flash
    OnDarker(context);
    OnDarker(context);
    EXPECT_EQ(Take(), (Lines{CommandLine(CMD_IRIS_MANUAL), WaitLine(75)}));
    EXPECT_EQ(state.status.m_IrisManual, 1);
}

TEST_F(BrightnessTest, IrisLockRefusesBothButtonsInBothModes)
{
    state.status.m_CameraType = 4;
    state.settings.camera.m_LockIris = 1;
    state.settings.camera.m_FlashIrisLevel = 10;
    for (int flash : {0, 1}) {
        state.settings.capture.m_FlashCapture = flash;
        EXPECT_FALSE(OnIris(context));
        EXPECT_FALSE(OnDarker(context));
    }
    const std::string message = MessageLine("Iris is Locked, see Administrator", "Notice");
    EXPECT_EQ(Take(), (Lines{message, message, message, message}));
    EXPECT_EQ(state.settings.camera.m_FlashIrisLevel, 10);
}

// ---- "Flash Off" / "Flash On" ------------------------------------------------------------------

TEST_F(BrightnessTest, FlashRadioButtonsSwitchTheGroupAndTheReadOut)
{
    state.status.m_CameraType = 4;
    state.settings.camera.m_FlashIrisLevel = 17;
    state.settings.capture.m_FlashCapture = 1;
    controls.SetCheck(IDC_FLASH_OFF, true);  // the operator's click checked it
    controls.SetCheck(IDC_FLASH_ON, false);
    OnFlashOff(context);
    EXPECT_EQ(state.settings.capture.m_FlashCapture, 0);
    EXPECT_EQ(controls.focus, IDC_TILT_UP);
    EXPECT_EQ(controls.Text(IDC_BRIGHTNESS_GROUP), "Live Brightness");
    EXPECT_EQ(state.status.m_SubjectDistance, "NA");
    EXPECT_EQ(controls.Text(IDC_DISTANCE), "NA");

    controls.focus = {};
    controls.SetCheck(IDC_FLASH_OFF, false);
    controls.SetCheck(IDC_FLASH_ON, true);
    OnFlashOn(context);
    EXPECT_EQ(state.settings.capture.m_FlashCapture, 1);
    EXPECT_EQ(controls.focus, IDC_TILT_UP);
    EXPECT_EQ(controls.Text(IDC_BRIGHTNESS_GROUP), "Flash Brightness");
    EXPECT_EQ(controls.Text(IDC_DISTANCE), " 2.75 Feet ");
    EXPECT_TRUE(controls.IsChecked(IDC_FLASH_ON));
    EXPECT_TRUE(Take().empty());
}

// ---- Manual iris, flash colour ----------------------------------------------------------------

TEST_F(BrightnessTest, TakeIrisManual)
{
    TakeIrisManual(context);
    EXPECT_EQ(Take(), (Lines{CommandLine(CMD_IRIS_MANUAL), WaitLine(75)}));
    EXPECT_EQ(state.status.m_IrisManual, 1);
}

// The whole sequence with its 500 ms of waits: a type 4 camera in band 5 trims blue by +9.
TEST_F(BrightnessTest, ProgramFlashColorSequence)
{
    for (int correction : {0, 1}) {
        state.status.m_CameraType = 4;
        state.status.m_FlashBand = 5;
        state.status.m_FlashRedBase = 210;
        state.status.m_FlashBlueBase = 155;
        state.settings.camera.m_FlashChromaLevel = 77;
        state.settings.camera.m_FlashColorCorrection = correction;
        ProgramFlashColor(context);
        EXPECT_EQ(TotalWaitMs(), 500);
        EXPECT_EQ(Take(), (Lines{CommandLine(CMD_WHITE_MANUAL), WaitLine(50), Param1Line(210), WaitLine(50),
                                 CommandLine(CMD_SET_RED), WaitLine(100), Param2Line(164), WaitLine(50),
                                 CommandLine(CMD_SET_BLUE), WaitLine(100), Param1Line(77), WaitLine(50),
                                 CommandLine(CMD_SET_COLOR), WaitLine(100)}))
            << correction;
    }
}

// Red and blue by camera type, band and "Flash Color Correction", with offsets on the bases.
TEST_F(BrightnessTest, FlashColorTrimsByBand)
{
    struct Trim {
        int red;
        int blue;
    };
    // Indexed by band - 1.
    const Trim zoomRev2Fluorescent[8] = {{-1, 1}, {-1, 3}, {-1, 5}, {-2, 7}, {-2, 9}, {-3, 13}, {-3, 15}, {-4, 17}};
    const Trim ptzRev2[8] = {{0, 2}, {0, 3}, {0, 6}, {0, 8}, {0, 9}, {0, 10}, {0, 11}, {0, 11}};
    const Trim ptzRev3Fluorescent[8] = {{-1, 1}, {-1, 3}, {-2, 5}, {-2, 7}, {-2, 9}, {-3, 16}, {-4, 19}, {-4, 22}};
    struct Column {
        int type;
        int correction;
        const Trim* trims;  // null: untrimmed
    };
    const Column columns[] = {
        {3, 1, zoomRev2Fluorescent}, {3, 0, nullptr}, {4, 0, ptzRev2}, {4, 1, ptzRev2},
        {5, 1, ptzRev3Fluorescent},  {5, 0, nullptr}, {1, 1, nullptr}, {1, 0, nullptr},
    };
    state.status.m_FlashRedBase = 210;
    state.status.m_FlashBlueBase = 155;
    state.settings.camera.m_RedFlashOffset = -7;
    state.settings.camera.m_BlueFlashOffset = 4;
    for (const Column& column : columns)
        for (int band = 0; band <= 9; ++band) {  // bands 0 and 9 do not exist: no trim
            state.status.m_CameraType = column.type;
            state.settings.camera.m_FlashColorCorrection = column.correction;
            state.status.m_FlashBand = band;
            const bool trimmed = column.trims != nullptr && band >= 1 && band <= 8;
            const Trim trim = trimmed ? column.trims[band - 1] : Trim{0, 0};
            ProgramFlashColor(context);
            const Lines lines = Take();
            ASSERT_EQ(lines.size(), 14u);
            EXPECT_EQ(lines[2], Param1Line(203 + trim.red)) << column.type << "/" << column.correction << "/" << band;
            EXPECT_EQ(lines[6], Param2Line(159 + trim.blue)) << column.type << "/" << column.correction << "/" << band;
        }
}

}  // namespace
