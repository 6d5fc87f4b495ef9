// Pan, tilt and zoom from keys and motion buttons: the exact codes, waits and key consumption on
// every camera type and speed, the modifiers, the zoom lock and the release rules.
#include "camera_control/ptz_control.h"

#include <string>
#include <vector>

#include "controller_fixture.h"
#include "station/main_window_ids.h"

namespace {

using Lines = std::vector<std::string>;

constexpr bool CONSUMED = true;
constexpr bool PASSED_ON = false;
constexpr int NONE = -1;  // no code expected

class PtzTest : public ControllerTest {
protected:
    void Setup(int cameraType, int speed)
    {
        state.status.m_CameraType = cameraType;
        state.settings.camera.m_PTZSpeed = speed;
    }
    bool Down(PtzKey key) { return OnPtzKeyDown(context, key); }
    bool Up(PtzKey key) { return OnPtzKeyUp(context, key); }
    static Lines Code(int code) { return code == NONE ? Lines{} : Lines{CommandLine(code)}; }
};

// ---- Arrow keys ----------------------------------------------------------------------------

// A tap: one key-down and its key-up.
TEST_F(PtzTest, TapOfAnArrowKey)
{
    struct Case {
        int type;
        int speed;
        PtzKey key;
        int panReverse;
        int tiltReverse;
        int pressCode;
        bool pressConsumed;
    };
    const Case cases[] = {
        // Types 3 to 5 step; the steps are fixed per key, whatever the reverse settings say.
        {4, 1, PtzKey::Right, 0, 0, CMD_STEP_RIGHT, PASSED_ON},
        {4, 1, PtzKey::Right, 1, 0, CMD_STEP_RIGHT, PASSED_ON},
        {5, 2, PtzKey::Left, 1, 1, CMD_STEP_LEFT, PASSED_ON},
        {3, 0, PtzKey::Up, 0, 1, CMD_STEP_UP, PASSED_ON},
        {5, 0, PtzKey::Down, 0, 1, CMD_STEP_DOWN, PASSED_ON},
        // Type 1 moves at once.
        {1, 1, PtzKey::Up, 0, 0, CMD_TILT_UP_SLOW, PASSED_ON},
        {1, 2, PtzKey::Down, 0, 0, CMD_TILT_DOWN_MED, CONSUMED},
        {1, 0, PtzKey::Right, 1, 0, CMD_PAN_LEFT_SLOW, CONSUMED},
        {1, 2, PtzKey::Up, 0, 1, CMD_TILT_DOWN_MED, PASSED_ON},
    };
    for (const Case& c : cases) {
        Setup(c.type, c.speed);
        state.settings.camera.m_PanReverse = c.panReverse;
        state.settings.camera.m_TiltReverse = c.tiltReverse;
        SCOPED_TRACE(testing::Message() << "type " << c.type << " speed " << c.speed << " key "
                                        << static_cast<int>(c.key));
        EXPECT_EQ(Down(c.key), c.pressConsumed);
        EXPECT_EQ(Take(), Code(c.pressCode));
        EXPECT_TRUE(PtzKeyUpConsumed(state.window, c.key));
        EXPECT_EQ(Up(c.key), CONSUMED);
        EXPECT_EQ(Take(), (Lines{WaitLine(85), CommandLine(CMD_PAN_TILT_STOP)}));
        EXPECT_EQ(state.aiming.m_KeyRepeatCount, 0);
        EXPECT_EQ(state.aiming.m_KeyUpActive + state.aiming.m_KeyDownActive + state.aiming.m_KeyLeftActive + state.aiming.m_KeyRightActive, 0);
    }
}

// Auto-repeat on a stepping camera: four steps, then continuous motion once, then nothing.
TEST_F(PtzTest, HeldArrowKeyStepsFourTimesThenMoves)
{
    Setup(5, 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Down(PtzKey::Left), PASSED_ON);
    EXPECT_EQ(state.aiming.m_KeyRepeatCount, 4);
    EXPECT_EQ(Down(PtzKey::Left), CONSUMED);
    EXPECT_EQ(state.aiming.m_KeyLeftActive, 1);
    EXPECT_EQ(Down(PtzKey::Left), CONSUMED);
    EXPECT_EQ(Down(PtzKey::Left), CONSUMED);
    EXPECT_EQ(Take(), (Lines{CommandLine(CMD_STEP_LEFT), CommandLine(CMD_STEP_LEFT), CommandLine(CMD_STEP_LEFT),
                             CommandLine(CMD_STEP_LEFT), CommandLine(CMD_PAN_LEFT_FAST)}));
    EXPECT_EQ(Up(PtzKey::Left), CONSUMED);
    EXPECT_EQ(Take(), (Lines{WaitLine(85), CommandLine(CMD_PAN_TILT_STOP)}));
    EXPECT_EQ(state.aiming.m_KeyLeftActive, 0);
    // The count starts again after the release.
    EXPECT_EQ(Down(PtzKey::Left), PASSED_ON);
    EXPECT_EQ(Take(), Code(CMD_STEP_LEFT));
}

// The Up key waits 250 ms before its medium code on types 4 and 5, is always passed on, and on
// release puts the focus on the tilt-up button.
TEST_F(PtzTest, UpKeyAtMedPausesOnTypes4And5)
{
    for (int type : {4, 5}) {
        Setup(type, 1);
        state.aiming.m_KeyRepeatCount = 4;
        EXPECT_EQ(Down(PtzKey::Up), PASSED_ON);
        EXPECT_EQ(Down(PtzKey::Up), PASSED_ON);  // repeat: nothing sent, still passed on
        EXPECT_EQ(Take(), (Lines{WaitLine(250), CommandLine(CMD_TILT_UP_MED)}));
        controls.focus = {};
        EXPECT_EQ(Up(PtzKey::Up), CONSUMED);
        EXPECT_EQ(controls.focus, IDC_TILT_UP);
        Take();
    }
    // No pause for another key, another speed, a modifier or a button.
    Setup(5, 1);
    state.aiming.m_KeyRepeatCount = 4;
    Down(PtzKey::Down);
    Up(PtzKey::Down);
    Setup(5, 2);
    state.aiming.m_KeyRepeatCount = 4;
    Down(PtzKey::Up);
    Up(PtzKey::Up);
    Setup(5, 1);
    OnMotionButtonDown(context, IDC_TILT_UP);
    EXPECT_EQ(Take(), (Lines{CommandLine(CMD_TILT_DOWN_MED), WaitLine(85), CommandLine(CMD_PAN_TILT_STOP),
                             CommandLine(CMD_TILT_UP_FAST), WaitLine(85), CommandLine(CMD_PAN_TILT_STOP),
                             CommandLine(CMD_TILT_UP_MED)}));
}

// The speed set from the setting and the camera type, for keys (after the steps) and buttons
// alike; a stored speed outside 0..2 counts as Med.
TEST_F(PtzTest, PanTiltSpeedBySettingAndCameraType)
{
    struct Case {
        int type;
        int speed;
        int panRight;  // code expected for pan right, NONE when nothing is sent
    };
    const Case cases[] = {
        {1, 0, CMD_PAN_RIGHT_SLOW},
        {1, 1, CMD_PAN_RIGHT_SLOW},
        {1, 2, CMD_PAN_RIGHT_MED},
        {1, 7, CMD_PAN_RIGHT_SLOW},
        {3, 0, CMD_PAN_RIGHT_SLOW},
        {3, 1, NONE},
        {3, 2, NONE},
        {3, -1, NONE},
        {4, 0, CMD_PAN_RIGHT_SLOW},
        {4, 1, CMD_PAN_RIGHT_MED},
        {4, 2, CMD_PAN_RIGHT_FAST},
        {4, 3, CMD_PAN_RIGHT_MED},
        {5, 0, CMD_PAN_RIGHT_SLOW},
        {5, 1, CMD_PAN_RIGHT_MED},
        {5, 2, CMD_PAN_RIGHT_FAST},
        {5, -5, CMD_PAN_RIGHT_MED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " speed " << c.speed);
        Setup(c.type, c.speed);
        state.aiming.m_KeyRepeatCount = 4;
        // Without a modifier the setting decides and the key is consumed, code or not.
        EXPECT_EQ(Down(PtzKey::Right), CONSUMED);
        EXPECT_EQ(state.aiming.m_KeyRightActive, 1);
        EXPECT_EQ(Take(), Code(c.panRight));
        Up(PtzKey::Right);
        EXPECT_EQ(Take(), (Lines{WaitLine(85), CommandLine(CMD_PAN_TILT_STOP)}));

        OnMotionButtonDown(context, IDC_PAN_RIGHT);
        EXPECT_EQ(state.aiming.m_KeyRightActive, 1);
        EXPECT_EQ(state.aiming.m_ButtonMoveActive, 1);
        EXPECT_EQ(Take(), Code(c.panRight));
        OnMotionButtonUp(context, IDC_PAN_RIGHT, true);
        EXPECT_EQ(Take(), (Lines{WaitLine(75), CommandLine(CMD_PAN_TILT_STOP)}));
    }
}

// Zoom speed: the setting alone (the camera type plays no part), or a modifier; keys test Shift
// first, buttons Ctrl first.
TEST_F(PtzTest, ZoomSpeeds)
{
    struct Case {
        int type;
        int speed;
        int shift;
        int ctrl;
        int keyCode;
        bool keyConsumed;
        int buttonCode;
    };
    const Case cases[] = {
        {3, 0, 0, 0, CMD_ZOOM_IN_SLOW, CONSUMED, CMD_ZOOM_IN_SLOW},
        {3, 1, 0, 0, CMD_ZOOM_IN, CONSUMED, CMD_ZOOM_IN},
        {1, 2, 0, 0, CMD_ZOOM_IN_FAST, CONSUMED, CMD_ZOOM_IN_FAST},
        {5, 9, 0, 0, CMD_ZOOM_IN, CONSUMED, CMD_ZOOM_IN},
        {5, 1, 1, 0, CMD_ZOOM_IN_SLOW, PASSED_ON, CMD_ZOOM_IN_SLOW},
        {5, 1, 0, 1, CMD_ZOOM_IN_FAST, PASSED_ON, CMD_ZOOM_IN_FAST},
        {5, 1, 1, 1, CMD_ZOOM_IN_SLOW, PASSED_ON, CMD_ZOOM_IN_FAST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " speed " << c.speed << " shift " << c.shift << " ctrl "
                                        << c.ctrl);
        Setup(c.type, c.speed);
        state.aiming.m_ShiftHeld = c.shift;
        state.aiming.m_CtrlHeld = c.ctrl;
        EXPECT_EQ(Down(PtzKey::ZoomIn), c.keyConsumed);
        EXPECT_EQ(Down(PtzKey::ZoomIn), CONSUMED);  // repeat: nothing more
        EXPECT_EQ(Take(), Code(c.keyCode));
        EXPECT_EQ(Up(PtzKey::ZoomIn), CONSUMED);
        EXPECT_EQ(Take(), (Lines{WaitLine(85), CommandLine(CMD_ZOOM_STOP)}));
        EXPECT_EQ(state.aiming.m_KeyZoomInActive, 0);

        OnMotionButtonDown(context, IDC_ZOOM_IN);
        EXPECT_EQ(Take(), Code(c.buttonCode));
        EXPECT_EQ(state.aiming.m_KeyZoomInActive, 0);  // the zoom buttons set no key flag
        OnMotionButtonUp(context, IDC_ZOOM_IN, true);
        EXPECT_EQ(Take(), (Lines{WaitLine(75), CommandLine(CMD_ZOOM_STOP)}));
    }
    Setup(4, 0);
    state.aiming.m_ShiftHeld = 0;
    state.aiming.m_CtrlHeld = 0;
    Down(PtzKey::ZoomOut);
    OnMotionButtonDown(context, IDC_ZOOM_OUT);
    EXPECT_EQ(Take(), (Lines{CommandLine(CMD_ZOOM_OUT_SLOW), CommandLine(CMD_ZOOM_OUT_SLOW)}));
}

// ---- Modifiers -----------------------------------------------------------------------------

TEST_F(PtzTest, ShiftAndCtrlReissueTheRunningMovement)
{
    Setup(4, 1);
    state.settings.camera.m_TiltReverse = 1;
    state.aiming.m_KeyRepeatCount = 4;
    EXPECT_EQ(Down(PtzKey::Down), CONSUMED);
    EXPECT_EQ(Down(PtzKey::Shift), PASSED_ON);
    EXPECT_EQ(Down(PtzKey::Shift), PASSED_ON);  // auto-repeat of Shift: nothing
    EXPECT_FALSE(PtzKeyUpConsumed(state.window, PtzKey::Shift));
    EXPECT_EQ(Up(PtzKey::Shift), PASSED_ON);
    EXPECT_EQ(Down(PtzKey::Ctrl), PASSED_ON);
    EXPECT_EQ(Up(PtzKey::Ctrl), PASSED_ON);
    EXPECT_EQ(Take(), (Lines{CommandLine(CMD_TILT_UP_MED), CommandLine(CMD_TILT_UP_SLOW), CommandLine(CMD_TILT_UP_MED),
                             CommandLine(CMD_TILT_UP_FAST), CommandLine(CMD_TILT_UP_MED)}));
    Up(PtzKey::Down);
    Take();

    // A keypad zoom is re-issued too; with nothing running only the flag changes.
    Down(PtzKey::ZoomOut);
    Down(PtzKey::Ctrl);
    Up(PtzKey::Ctrl);
    Up(PtzKey::ZoomOut);
    Down(PtzKey::Shift);
    Up(PtzKey::Shift);
    EXPECT_EQ(Take(), (Lines{CommandLine(CMD_ZOOM_OUT), CommandLine(CMD_ZOOM_OUT_FAST), CommandLine(CMD_ZOOM_OUT),
                             WaitLine(85), CommandLine(CMD_ZOOM_STOP)}));
    EXPECT_EQ(state.aiming.m_ShiftHeld, 0);
    EXPECT_EQ(state.aiming.m_CtrlHeld, 0);

    // Releasing Ctrl tests right before left; releasing Shift tests left first.
    state.aiming.m_KeyLeftActive = 1;
    state.aiming.m_KeyRightActive = 1;
    state.settings.camera.m_PanReverse = 1;
    Down(PtzKey::Ctrl);
    Up(PtzKey::Ctrl);
    Down(PtzKey::Shift);
    Up(PtzKey::Shift);
    EXPECT_EQ(Take(), (Lines{CommandLine(CMD_PAN_RIGHT_FAST), CommandLine(CMD_PAN_LEFT_MED),
                             CommandLine(CMD_PAN_RIGHT_SLOW), CommandLine(CMD_PAN_RIGHT_MED)}));
}

// A modifier re-issues a button movement as well, and on a "Zoom Rev 2" camera the medium set of
// the release goes out though the setting sends nothing.
TEST_F(PtzTest, ModifiersReissueButtonMovements)
{
    Setup(3, 2);
    OnMotionButtonDown(context, IDC_PAN_LEFT);
    Down(PtzKey::Ctrl);
    Up(PtzKey::Ctrl);
    OnMotionButtonUp(context, IDC_PAN_LEFT, true);
    EXPECT_EQ(Take(), (Lines{CommandLine(CMD_PAN_LEFT_FAST), CommandLine(CMD_PAN_LEFT_MED), WaitLine(75),
                             CommandLine(CMD_PAN_TILT_STOP)}));
}

// Shift and Ctrl held together: the arrow key takes the slow set, the button the fast set; a set
// chosen by a modifier passes the key on.
TEST_F(PtzTest, BothModifiersHeld)
{
    Setup(5, 1);
    Down(PtzKey::Shift);
    Down(PtzKey::Ctrl);
    state.aiming.m_KeyRepeatCount = 4;
    EXPECT_EQ(Down(PtzKey::Right), PASSED_ON);
    Up(PtzKey::Right);
    OnMotionButtonDown(context, IDC_TILT_DOWN);
    EXPECT_EQ(Take(), (Lines{CommandLine(CMD_PAN_RIGHT_SLOW), WaitLine(85), CommandLine(CMD_PAN_TILT_STOP),
                             CommandLine(CMD_TILT_DOWN_FAST)}));
}

// ---- "Zoom Rev 2", the zoom lock, the capture review ---------------------------------------

TEST_F(PtzTest, ZoomRev2AtMedMovesNothingButStillStops)
{
    Setup(3, 1);
    for (int i = 0; i < 5; ++i)
        Down(PtzKey::Up);
    Up(PtzKey::Up);
    EXPECT_EQ(Take(), (Lines{CommandLine(CMD_STEP_UP), CommandLine(CMD_STEP_UP), CommandLine(CMD_STEP_UP),
                             CommandLine(CMD_STEP_UP), WaitLine(85), CommandLine(CMD_PAN_TILT_STOP)}));
    OnMotionButtonDown(context, IDC_TILT_UP);
    EXPECT_EQ(state.aiming.m_KeyUpActive, 1);
    OnMotionButtonUp(context, IDC_TILT_UP, true);
    Down(PtzKey::ZoomIn);
    EXPECT_EQ(Take(), (Lines{WaitLine(75), CommandLine(CMD_PAN_TILT_STOP), CommandLine(CMD_ZOOM_IN)}));
}

TEST_F(PtzTest, ZoomLockRefusesKeysAndButtons)
{
    Setup(5, 1);
    state.settings.camera.m_LockZoom = 1;
    EXPECT_EQ(Down(PtzKey::ZoomIn), PASSED_ON);
    EXPECT_EQ(state.aiming.m_KeyZoomInActive, 0);
    EXPECT_EQ(Up(PtzKey::ZoomIn), CONSUMED);
    EXPECT_FALSE(OnMotionButtonDown(context, IDC_ZOOM_IN));
    EXPECT_FALSE(OnMotionButtonDown(context, IDC_ZOOM_OUT));
    EXPECT_EQ(state.aiming.m_ButtonMoveActive, 0);
    Down(PtzKey::ZoomOut);
    EXPECT_EQ(Take(),
              (Lines{MessageLine("Zoom is locked, See administrator", "Zoom Locked"), WaitLine(85),
                     CommandLine(CMD_ZOOM_STOP), MessageLine("Zoom is locked, See administrator", "Zoom Locked"),
                     MessageLine("Zoom is locked. See administrator.", "Zoom Locked"),
                     MessageLine("Zoom is locked, See administrator", "Zoom Locked")}));
    // Pan and tilt are not locked.
    EXPECT_TRUE(OnMotionButtonDown(context, IDC_PAN_LEFT));
    EXPECT_EQ(Take(), Code(CMD_PAN_LEFT_MED));
}

TEST_F(PtzTest, KeysDoNothingDuringACaptureReview)
{
    Setup(1, 1);
    state.window.m_ControlsHidden = 1;
    for (PtzKey key : {PtzKey::Shift, PtzKey::Ctrl, PtzKey::Up, PtzKey::Down, PtzKey::Left, PtzKey::Right,
                       PtzKey::ZoomIn, PtzKey::ZoomOut}) {
        EXPECT_EQ(Down(key), PASSED_ON);
        EXPECT_FALSE(PtzKeyUpConsumed(state.window, key));
        EXPECT_EQ(Up(key), PASSED_ON);
    }
    state.settings.camera.m_LockZoom = 1;
    Down(PtzKey::ZoomIn);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(state.aiming.m_ShiftHeld + state.aiming.m_CtrlHeld + state.aiming.m_KeyUpActive + state.aiming.m_KeyRepeatCount, 0);
}

// ---- Motion buttons ------------------------------------------------------------------------

TEST_F(PtzTest, ButtonPressMovesAndReleaseOverItStops)
{
    Setup(4, 2);
    state.settings.camera.m_TiltReverse = 1;
    EXPECT_TRUE(OnMotionButtonDown(context, IDC_TILT_UP));
    EXPECT_EQ(state.aiming.m_KeyUpActive, 1);  // the screen direction's flag, whatever is sent
    EXPECT_EQ(state.aiming.m_ButtonMoveActive, 1);
    // A second button while the movement runs does nothing.
    EXPECT_TRUE(OnMotionButtonDown(context, IDC_PAN_RIGHT));
    EXPECT_TRUE(OnMotionButtonDown(context, IDC_ZOOM_IN));
    EXPECT_EQ(state.aiming.m_KeyRightActive, 0);
    OnMotionButtonUp(context, IDC_TILT_UP, true);
    EXPECT_EQ(state.aiming.m_KeyUpActive, 0);
    EXPECT_EQ(state.aiming.m_ButtonMoveActive, 0);
    // A release with no movement running does nothing.
    OnMotionButtonUp(context, IDC_TILT_UP, true);
    OnMotionButtonUp(context, IDC_TILT_UP, false);
    EXPECT_EQ(Take(), (Lines{CommandLine(CMD_TILT_DOWN_FAST), WaitLine(75), CommandLine(CMD_PAN_TILT_STOP)}));
}

// Released away from the button: both stops, and every direction flag and the step count go.
TEST_F(PtzTest, ButtonReleasedElsewhereStopsEverything)
{
    for (ControlName button : {IDC_PAN_LEFT, IDC_ZOOM_OUT}) {
        Setup(5, 0);
        OnMotionButtonDown(context, button);
        state.aiming.m_KeyDownActive = 1;
        state.aiming.m_KeyRepeatCount = 3;
        OnMotionButtonUp(context, button, false);
        const int start = button == IDC_PAN_LEFT ? CMD_PAN_LEFT_SLOW : CMD_ZOOM_OUT_SLOW;
        EXPECT_EQ(Take(), (Lines{CommandLine(start), CommandLine(CMD_ZOOM_STOP), WaitLine(100),
                                 CommandLine(CMD_PAN_TILT_STOP)}));
        EXPECT_EQ(state.aiming.m_ButtonMoveActive, 0);
        EXPECT_EQ(state.aiming.m_KeyUpActive + state.aiming.m_KeyDownActive + state.aiming.m_KeyLeftActive + state.aiming.m_KeyRightActive, 0);
        EXPECT_EQ(state.aiming.m_KeyRepeatCount, 0);
    }
}

TEST_F(PtzTest, MotionButtonsAndHome)
{
    for (ControlName id : {IDC_TILT_UP, IDC_TILT_DOWN, IDC_PAN_LEFT, IDC_PAN_RIGHT, IDC_ZOOM_IN, IDC_ZOOM_OUT})
        EXPECT_TRUE(IsMotionButton(id)) << id;
    for (ControlName id : {IDC_HOME, IDC_IRIS, IDC_DARKER, IDC_PREVIEW, ControlName()})
        EXPECT_FALSE(IsMotionButton(id)) << id;
    OnHome(context);
    EXPECT_EQ(Take(), Code(CMD_HOME));
}

}  // namespace
