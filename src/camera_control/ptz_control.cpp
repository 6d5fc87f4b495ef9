// Pan, tilt and zoom: speed sets, direction swaps, single steps, key and button handling.
#include "camera_control/ptz_control.h"

#include "camera_control/controller_io.h"
#include "camera_link/camera_commands.h"
#include "camera_link/camera_models.h"
#include "station/main_window_ids.h"

namespace {

// ---- Motions and speed sets ----------------------------------------------------------------

// A motion in a screen direction (what a key or button means) or a camera direction (what is
// sent after the reverse settings).
enum Motion { TILT_UP, TILT_DOWN, PAN_LEFT, PAN_RIGHT, ZOOM_IN, ZOOM_OUT, MOTION_COUNT };

enum SpeedSet { SLOW, MEDIUM, FAST, SPEED_SETS };
constexpr int NO_CODE = -1;  // the setting gives no code: the movement is marked, nothing is sent

// Start codes, indexed by motion and speed set.
constexpr int MOTION_CODES[MOTION_COUNT][SPEED_SETS] = {
    {CMD_TILT_UP_SLOW, CMD_TILT_UP_MED, CMD_TILT_UP_FAST},
    {CMD_TILT_DOWN_SLOW, CMD_TILT_DOWN_MED, CMD_TILT_DOWN_FAST},
    {CMD_PAN_LEFT_SLOW, CMD_PAN_LEFT_MED, CMD_PAN_LEFT_FAST},
    {CMD_PAN_RIGHT_SLOW, CMD_PAN_RIGHT_MED, CMD_PAN_RIGHT_FAST},
    {CMD_ZOOM_IN_SLOW, CMD_ZOOM_IN, CMD_ZOOM_IN_FAST},
    {CMD_ZOOM_OUT_SLOW, CMD_ZOOM_OUT, CMD_ZOOM_OUT_FAST},
};

// Speed set of a pan or tilt motion without a modifier, indexed by the model's PanTiltSpeeds
// (SlowSlowMedium, SlowOnly, SlowMediumFast) and m_PTZSpeed (0 Slow, 1 Med, 2 Fast).
constexpr int PAN_TILT_SETS[3][3] = {
    {SLOW, SLOW, MEDIUM},
    {SLOW, NO_CODE, NO_CODE},
    {SLOW, MEDIUM, FAST},
};

// Single-step codes of the arrow keys, indexed by screen direction (tilt up .. pan right); the
// reverse settings do not apply to them.
constexpr int STEP_CODES[4] = {CMD_STEP_UP, CMD_STEP_DOWN, CMD_STEP_LEFT, CMD_STEP_RIGHT};
constexpr int STEPS_BEFORE_MOTION = 4;  // arrow presses turned into single steps (arrowSteps)

constexpr int KEY_RELEASE_WAIT_MS = 85;
constexpr int BUTTON_RELEASE_WAIT_MS = 75;
constexpr int RELEASED_ELSEWHERE_WAIT_MS = 100;  // between the zoom stop and the pan/tilt stop
constexpr int UP_KEY_MED_PAUSE_MS = 250;         // Up at Med (upKeyPause), before its code

constexpr const char* ZOOM_LOCKED_CAPTION = "Zoom Locked";
constexpr const char* ZOOM_LOCKED_TEXT = "Zoom is locked, See administrator";
constexpr const char* ZOOM_OUT_LOCKED_TEXT = "Zoom is locked. See administrator.";

// Movement flags tested when Shift or Ctrl goes down, and when Shift comes up.
constexpr Motion REISSUE_ORDER[] = {TILT_UP, TILT_DOWN, PAN_LEFT, PAN_RIGHT, ZOOM_IN, ZOOM_OUT};
// Ctrl coming up tests right before left.
constexpr Motion CTRL_UP_REISSUE_ORDER[] = {TILT_UP, TILT_DOWN, PAN_RIGHT, PAN_LEFT, ZOOM_IN, ZOOM_OUT};

struct SpeedChoice {
    int set;            // SpeedSet or NO_CODE
    bool fromModifier;  // Shift or Ctrl decided, not the setting
};

// A stored speed outside 0..2 is taken as Med.
int PtzSpeed(const StationContext& s)
{
    return s.settings.camera.m_PTZSpeed >= 0 && s.settings.camera.m_PTZSpeed <= 2 ? s.settings.camera.m_PTZSpeed : 1;
}

int PanTiltSetFromSetting(const StationContext& s)
{
    const int column = static_cast<int>(CameraModelOf(s.status.m_CameraType).panTiltSpeeds);
    return PAN_TILT_SETS[column][PtzSpeed(s)];
}

int ZoomSetFromSetting(const StationContext& s)
{
    return s.settings.camera.m_PTZSpeed == 0 ? SLOW : s.settings.camera.m_PTZSpeed == 2 ? FAST : MEDIUM;
}

// Keys: Shift decides first, then Ctrl.
SpeedChoice KeySpeed(const StationContext& s, bool zoom)
{
    if (s.aiming.m_ShiftHeld == 1)
        return {SLOW, true};
    if (s.aiming.m_CtrlHeld == 1)
        return {FAST, true};
    return {zoom ? ZoomSetFromSetting(s) : PanTiltSetFromSetting(s), false};
}

// Buttons: Ctrl decides first, then Shift.
int ButtonSpeed(const StationContext& s, bool zoom)
{
    if (s.aiming.m_CtrlHeld == 1)
        return FAST;
    if (s.aiming.m_ShiftHeld == 1)
        return SLOW;
    return zoom ? ZoomSetFromSetting(s) : PanTiltSetFromSetting(s);
}

bool IsZoom(Motion m)
{
    return m == ZOOM_IN || m == ZOOM_OUT;
}

// The camera direction of a screen direction: the reverse settings swap up with down and left
// with right; zoom is never swapped.
Motion CameraDirection(const StationContext& s, Motion m)
{
    switch (m) {
    case TILT_UP:
        return s.settings.camera.m_TiltReverse == 1 ? TILT_DOWN : TILT_UP;
    case TILT_DOWN:
        return s.settings.camera.m_TiltReverse == 1 ? TILT_UP : TILT_DOWN;
    case PAN_LEFT:
        return s.settings.camera.m_PanReverse == 1 ? PAN_RIGHT : PAN_LEFT;
    case PAN_RIGHT:
        return s.settings.camera.m_PanReverse == 1 ? PAN_LEFT : PAN_RIGHT;
    default:
        return m;
    }
}

// The movement flag of a screen direction (the zoom flags are the keypad keys' own).
int& MovementFlag(StationContext& s, Motion m)
{
    switch (m) {
    case TILT_UP:
        return s.aiming.m_KeyUpActive;
    case TILT_DOWN:
        return s.aiming.m_KeyDownActive;
    case PAN_LEFT:
        return s.aiming.m_KeyLeftActive;
    case PAN_RIGHT:
        return s.aiming.m_KeyRightActive;
    case ZOOM_IN:
        return s.aiming.m_KeyZoomInActive;
    default:
        return s.aiming.m_KeyZoomOutActive;
    }
}

// Sends the start code of a screen-direction motion in a speed set (nothing for NO_CODE).
void SendMotion(CameraLink& link, const StationContext& s, Motion screenDirection, int set)
{
    if (set != NO_CODE)
        SendControllerCommand(link, MOTION_CODES[CameraDirection(s, screenDirection)][set]);
}

// Re-sends the first running movement in `order` in another speed set; a movement started by
// a button is re-sent too, as keys and buttons share the direction flags.
template <size_t N> void ReissueMovement(CameraLink& link, StationContext& s, const Motion (&order)[N], int set)
{
    for (Motion m : order)
        if (MovementFlag(s, m) == 1) {
            SendMotion(link, s, m, set);
            return;
        }
}

// The screen direction of an arrow or zoom key.
struct KeyDirection {
    PtzKey key;
    Motion direction;
};
constexpr KeyDirection KEY_DIRECTIONS[] = {
    {PtzKey::Up, TILT_UP},      {PtzKey::Down, TILT_DOWN}, {PtzKey::Left, PAN_LEFT},
    {PtzKey::Right, PAN_RIGHT}, {PtzKey::ZoomIn, ZOOM_IN}, {PtzKey::ZoomOut, ZOOM_OUT},
};

Motion KeyMotion(PtzKey key)
{
    for (const KeyDirection& k : KEY_DIRECTIONS)
        if (k.key == key)
            return k.direction;
    return ZOOM_OUT;
}

// ---- Keys ----------------------------------------------------------------------------------

bool ModifierDown(CameraLink& link, StationContext& s, int& held, int set)
{
    if (held == 1)
        return false;  // auto-repeat of a held modifier
    held = 1;
    ReissueMovement(link, s, REISSUE_ORDER, set);
    return false;
}

bool ArrowDown(CameraLink& link, StationContext& s, PtzKey key)
{
    const Motion direction = KeyMotion(key);
    int& flag = MovementFlag(s, direction);
    const CameraModel& model = CameraModelOf(s.status.m_CameraType);
    if (model.arrowSteps && s.aiming.m_KeyRepeatCount < STEPS_BEFORE_MOTION) {
        SendControllerCommand(link, STEP_CODES[direction]);
        ++s.aiming.m_KeyRepeatCount;
        flag = 0;
        return false;
    }
    if (flag == 1)
        return key != PtzKey::Up;
    const SpeedChoice speed = KeySpeed(s, false);
    if (key == PtzKey::Up && !speed.fromModifier && model.upKeyPause && speed.set == MEDIUM)
        WaitMs(UP_KEY_MED_PAUSE_MS);
    SendMotion(link, s, direction, speed.set);
    flag = 1;
    if (key == PtzKey::Up)
        return false;
    return !speed.fromModifier;
}

bool ZoomKeyDown(StationContext& context, PtzKey key)
{
    StationContext& s = context;
    if (s.settings.camera.m_LockZoom == 1) {
        context.notifier.MessageBox(ZOOM_LOCKED_TEXT, ZOOM_LOCKED_CAPTION);
        return false;
    }
    const Motion zoom = KeyMotion(key);
    int& flag = MovementFlag(s, zoom);
    if (flag == 1)
        return true;
    const SpeedChoice speed = KeySpeed(s, true);
    SendMotion(context.link, s, zoom, speed.set);
    flag = 1;
    return !speed.fromModifier;
}

// ---- Buttons -------------------------------------------------------------------------------

struct MotionButton {
    ControlName control;
    Motion direction;
};
constexpr MotionButton MOTION_BUTTONS[] = {
    {IDC_TILT_UP, TILT_UP},     {IDC_TILT_DOWN, TILT_DOWN}, {IDC_PAN_LEFT, PAN_LEFT},
    {IDC_PAN_RIGHT, PAN_RIGHT}, {IDC_ZOOM_IN, ZOOM_IN},     {IDC_ZOOM_OUT, ZOOM_OUT},
};

const MotionButton* FindMotionButton(ControlName control)
{
    for (const MotionButton& b : MOTION_BUTTONS)
        if (b.control == control)
            return &b;
    return nullptr;
}

}  // namespace

bool OnPtzKeyDown(StationContext& context, PtzKey key)
{
    StationContext& s = context;
    if (s.window.m_ControlsHidden == 1)
        return false;
    if (key != PtzKey::Shift && key != PtzKey::Ctrl && CameraGoneSaysSo(context))
        return true;
    switch (key) {
    case PtzKey::Shift:
        return ModifierDown(context.link, s, s.aiming.m_ShiftHeld, SLOW);
    case PtzKey::Ctrl:
        return ModifierDown(context.link, s, s.aiming.m_CtrlHeld, FAST);
    case PtzKey::ZoomIn:
    case PtzKey::ZoomOut:
        return ZoomKeyDown(context, key);
    default:
        return ArrowDown(context.link, s, key);
    }
}

bool OnPtzKeyUp(StationContext& context, PtzKey key)
{
    StationContext& s = context;
    if (s.window.m_ControlsHidden == 1)
        return false;
    switch (key) {
    case PtzKey::Shift:
        s.aiming.m_ShiftHeld = 0;
        ReissueMovement(context.link, s, REISSUE_ORDER, MEDIUM);
        return false;
    case PtzKey::Ctrl:
        s.aiming.m_CtrlHeld = 0;
        ReissueMovement(context.link, s, CTRL_UP_REISSUE_ORDER, MEDIUM);
        return false;
    case PtzKey::ZoomIn:
    case PtzKey::ZoomOut:
        MovementFlag(s, KeyMotion(key)) = 0;
        WaitMs(KEY_RELEASE_WAIT_MS);
        SendControllerCommand(context.link, CMD_ZOOM_STOP);
        s.aiming.m_KeyRepeatCount = 0;
        return true;
    default:
        // The stop goes out on every release, after single steps only too.
        if (key == PtzKey::Up)
            context.controls.SetFocus(IDC_TILT_UP);
        MovementFlag(s, KeyMotion(key)) = 0;
        WaitMs(KEY_RELEASE_WAIT_MS);
        SendControllerCommand(context.link, CMD_PAN_TILT_STOP);
        s.aiming.m_KeyRepeatCount = 0;
        return true;
    }
}

bool PtzKeyUpConsumed(const WindowState& window, PtzKey key)
{
    return window.m_ControlsHidden != 1 && key != PtzKey::Shift && key != PtzKey::Ctrl;
}

bool IsMotionButton(ControlName control)
{
    return FindMotionButton(control) != nullptr;
}

bool OnMotionButtonDown(StationContext& context, ControlName control)
{
    const MotionButton* button = FindMotionButton(control);
    if (button == nullptr)
        return true;
    StationContext& s = context;
    if (CameraGoneSaysSo(context))
        return false;
    const bool zoom = IsZoom(button->direction);
    if (zoom && s.settings.camera.m_LockZoom == 1) {
        context.notifier.MessageBox(control == IDC_ZOOM_OUT ? ZOOM_OUT_LOCKED_TEXT : ZOOM_LOCKED_TEXT,
                                    ZOOM_LOCKED_CAPTION);
        return false;
    }
    if (s.aiming.m_ButtonMoveActive == 1)
        return true;  // one button movement at a time
    if (!zoom)
        MovementFlag(s, button->direction) = 1;
    SendMotion(context.link, s, button->direction, ButtonSpeed(s, zoom));
    s.aiming.m_ButtonMoveActive = 1;
    return true;
}

void OnMotionButtonUp(StationContext& context, ControlName control, bool releasedOverButton)
{
    StationContext& s = context;
    if (s.aiming.m_ButtonMoveActive != 1)
        return;
    const MotionButton* button = FindMotionButton(control);
    if (releasedOverButton && button != nullptr) {
        const bool zoom = IsZoom(button->direction);
        WaitMs(BUTTON_RELEASE_WAIT_MS);
        SendControllerCommand(context.link, zoom ? CMD_ZOOM_STOP : CMD_PAN_TILT_STOP);
        s.aiming.m_ButtonMoveActive = 0;
        if (!zoom)
            MovementFlag(s, button->direction) = 0;
        return;
    }
    // Released away from the button: whatever runs, stop it all.
    SendControllerCommand(context.link, CMD_ZOOM_STOP);
    WaitMs(RELEASED_ELSEWHERE_WAIT_MS);
    SendControllerCommand(context.link, CMD_PAN_TILT_STOP);
    s.aiming.m_ButtonMoveActive = 0;
    s.aiming.m_KeyUpActive = 0;
    s.aiming.m_KeyDownActive = 0;
    s.aiming.m_KeyLeftActive = 0;
    s.aiming.m_KeyRightActive = 0;
    s.aiming.m_KeyRepeatCount = 0;
}

void OnHome(StationContext& context)
{
    if (CameraGoneSaysSo(context))
        return;
    SendControllerCommand(context.link, CMD_HOME);
}
