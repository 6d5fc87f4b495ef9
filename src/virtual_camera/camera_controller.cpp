// Controller codes, motor motion over time, and the picture settings they change.
#include "virtual_camera/camera_controller.h"

#include <algorithm>
#include <cmath>

#include "virtual_camera/device_protocol.h"
#include "virtual_camera/ptz_optics.h"

namespace {

using namespace vcam;

// ---- Motion codes --------------------------------------------------------------------------
enum class Motion { Zoom, Pan, Tilt };

struct MotionCode {
    uint16_t code;
    Motion motion;
    int direction;  // zoom: +1 in; pan: +1 right; tilt: +1 down (canvas y)
    int speedSet;   // index into PAN_TILT_SPEEDS / ZOOM_SPEEDS
};

// Every continuous-motion code, looked up by code.
constexpr MotionCode MOTION_CODES[] = {
    {CMD_ZOOM_IN_SLOW, Motion::Zoom, +1, 0},  {CMD_ZOOM_IN, Motion::Zoom, +1, 1},
    {CMD_ZOOM_IN_FAST, Motion::Zoom, +1, 2},  {CMD_ZOOM_OUT_SLOW, Motion::Zoom, -1, 0},
    {CMD_ZOOM_OUT, Motion::Zoom, -1, 1},      {CMD_ZOOM_OUT_FAST, Motion::Zoom, -1, 2},
    {CMD_PAN_LEFT_SLOW, Motion::Pan, -1, 0},  {CMD_PAN_LEFT_MED, Motion::Pan, -1, 1},
    {CMD_PAN_LEFT_FAST, Motion::Pan, -1, 2},  {CMD_PAN_RIGHT_SLOW, Motion::Pan, +1, 0},
    {CMD_PAN_RIGHT_MED, Motion::Pan, +1, 1},  {CMD_PAN_RIGHT_FAST, Motion::Pan, +1, 2},
    {CMD_TILT_UP_SLOW, Motion::Tilt, -1, 0},  {CMD_TILT_UP_MED, Motion::Tilt, -1, 1},
    {CMD_TILT_UP_FAST, Motion::Tilt, -1, 2},  {CMD_TILT_DOWN_SLOW, Motion::Tilt, +1, 0},
    {CMD_TILT_DOWN_MED, Motion::Tilt, +1, 1}, {CMD_TILT_DOWN_FAST, Motion::Tilt, +1, 2},
};

const MotionCode* FindMotion(uint16_t code)
{
    for (const MotionCode& m : MOTION_CODES)
        if (m.code == code)
            return &m;
    return nullptr;
}

int ClampByte(uint16_t value)
{
    return std::min<int>(value, 255);
}

}  // namespace

// ---- Motor axis ----------------------------------------------------------------------------

double MotorAxis::At(int64_t nowMs) const
{
    const double seconds = nowMs > startMs ? static_cast<double>(nowMs - startMs) / 1000.0 : 0.0;
    double p = origin;
    if (seeking) {
        const double travel = std::fabs(speed) * seconds;
        p = std::fabs(target - origin) <= travel ? target : origin + (target > origin ? travel : -travel);
    } else {
        p = origin + speed * seconds;
    }
    return std::clamp(p, low, high);
}

void MotorAxis::Run(int64_t nowMs, double unitsPerSecond)
{
    origin = At(nowMs);
    startMs = nowMs;
    speed = unitsPerSecond;
    seeking = false;
}

void MotorAxis::Seek(int64_t nowMs, double position, double unitsPerSecond)
{
    origin = At(nowMs);
    startMs = nowMs;
    speed = unitsPerSecond;
    seeking = true;
    target = std::clamp(position, low, high);
}

void MotorAxis::Stop(int64_t nowMs)
{
    Run(nowMs, 0.0);
}

void MotorAxis::Jump(int64_t nowMs, double delta)
{
    origin = std::clamp(At(nowMs) + delta, low, high);
    startMs = nowMs;
}

// ---- Controller ----------------------------------------------------------------------------

CameraController::CameraController(const VirtualCameraOptions& options)
    : m_Model(options.model), m_NeverReady(options.neverReady), m_NoAutofocus(options.noAutofocus),
      m_Step(MotorStep(options.model)), m_FocusMode(options.noAutofocus ? FOCUS_MODE_MANUAL : FOCUS_MODE_AUTO)
{
    // The head's range keeps the widest view (zoom 0, the sensor's aspect) on the canvas.
    const int sensorWidth = std::max(options.sensorWidth, 1);
    const double halfWidth = FIELD_WIDTH_AT_ZOOM_0 / 2.0;
    const double halfHeight = halfWidth * options.sensorHeight / sensorWidth;
    auto range = [](MotorAxis& axis, double first, double last, double half) {
        axis.low = first + half;
        axis.high = last - half;
        if (axis.low > axis.high)
            axis.low = axis.high = (first + last) / 2.0;
    };
    range(m_Pan, PORTRAIT_CANVAS_LEFT, PORTRAIT_CANVAS_RIGHT, halfWidth);
    range(m_Tilt, PORTRAIT_CANVAS_TOP, PORTRAIT_CANVAS_BOTTOM, halfHeight);
    m_Zoom.low = ZOOM_MIN;
    m_Zoom.high = ZOOM_MAX;
    m_Home = {std::clamp(PORTRAIT_FACE_CENTRE.x, m_Pan.low, m_Pan.high),
              std::clamp(PORTRAIT_FACE_CENTRE.y, m_Tilt.low, m_Tilt.high)};
    m_Pan.origin = m_Home.x;
    m_Tilt.origin = m_Home.y;
}

void CameraController::PowerOn(int64_t nowMs)
{
    if (m_PowerOnMs < 0)
        m_PowerOnMs = nowMs;
}

bool CameraController::Ready(int64_t nowMs) const
{
    return !m_NeverReady && m_PowerOnMs >= 0 && nowMs - m_PowerOnMs >= BOOT_MS;
}

SceneView CameraController::ViewAt(int64_t nowMs) const
{
    SceneView view;
    view.centreX = m_Pan.At(nowMs);
    view.centreY = m_Tilt.At(nowMs);
    view.fieldWidth = FieldWidth(m_Model, m_Zoom.At(nowMs));
    view.grain = SENSOR_GRAIN;
    view.grainSeed = 0;
    return view;
}

bool CameraController::FireFlash()
{
    const bool fired = m_FlashArmed;
    m_FlashArmed = false;
    return fired;
}

// A new pan or tilt motion replaces the one running: the other axis stops.
void CameraController::StartPanTilt(int64_t nowMs, int panDirection, int tiltDirection, int speedSet)
{
    const double speed = PAN_TILT_SPEEDS[speedSet] * m_Step;
    m_Pan.Run(nowMs, panDirection * speed);
    m_Tilt.Run(nowMs, tiltDirection * speed);
}

// One step moves the picture by 1 / f preview pixels, f being the correction factor of the
// current zoom position; each axis drives to its target.
void CameraController::MoveBy(int64_t nowMs, int16_t panSteps, int16_t tiltSteps)
{
    const double zoom = m_Zoom.At(nowMs);
    const double factor = CorrectionFactor(m_Model, static_cast<int>(std::lround(zoom)));
    const double unitsPerStep = FieldWidth(m_Model, zoom) / PREVIEW_WIDTH / factor;
    const double speed = DRIVE_SPEED * m_Step;
    m_Pan.Seek(nowMs, m_Pan.At(nowMs) + panSteps * unitsPerStep, speed);
    // Positive tilt steps turn the camera up: the view centre moves up the canvas.
    m_Tilt.Seek(nowMs, m_Tilt.At(nowMs) - tiltSteps * unitsPerStep, speed);
}

void CameraController::Execute(uint16_t code, uint16_t* param1, uint16_t* param2, int64_t nowMs)
{
    if (const MotionCode* m = FindMotion(code)) {
        switch (m->motion) {
        case Motion::Zoom:
            m_Zoom.Run(nowMs, m->direction * ZOOM_SPEEDS[m->speedSet]);
            break;
        case Motion::Pan:
            StartPanTilt(nowMs, m->direction, 0, m->speedSet);
            break;
        case Motion::Tilt:
            StartPanTilt(nowMs, 0, m->direction, m->speedSet);
            break;
        }
        return;
    }
    if (code >= CMD_FLASH_LEVEL_FIRST && code <= CMD_FLASH_LEVEL_LAST) {
        m_Picture.flashLevel = code - CMD_FLASH_LEVEL_FIRST;
        return;
    }
    switch (code) {
    // Motion.
    case CMD_ZOOM_STOP:
        m_Zoom.Stop(nowMs);
        break;
    case CMD_PAN_TILT_STOP:
        m_Pan.Stop(nowMs);
        m_Tilt.Stop(nowMs);
        break;
    case CMD_STEP_UP:
        m_Tilt.Jump(nowMs, -m_Step);
        break;
    case CMD_STEP_DOWN:
        m_Tilt.Jump(nowMs, m_Step);
        break;
    case CMD_STEP_RIGHT:
        m_Pan.Jump(nowMs, m_Step);
        break;
    case CMD_STEP_LEFT:
        m_Pan.Jump(nowMs, -m_Step);
        break;
    case CMD_HOME:
        m_Pan.Seek(nowMs, m_Home.x, DRIVE_SPEED * m_Step);
        m_Tilt.Seek(nowMs, m_Home.y, DRIVE_SPEED * m_Step);
        break;
    case CMD_ZOOM_TO:
        m_Zoom.Seek(nowMs, *param1, ZOOM_TO_SPEED);
        break;
    case CMD_GET_ZOOM:
        *param1 = static_cast<uint16_t>(std::lround(m_Zoom.At(nowMs)));
        break;
    case CMD_MOVE_BY:
        MoveBy(nowMs, static_cast<int16_t>(*param1), static_cast<int16_t>(*param2));
        break;

    // Queries.
    case CMD_STATUS:
        *param2 = Ready(nowMs) ? STATUS_READY : STATUS_BOOTING;
        break;
    case CMD_GET_MODEL:
        *param1 = static_cast<uint16_t>(m_Model);
        break;
    case CMD_GET_FOCUS_MODE:
        *param1 = m_FocusMode;
        break;
    case CMD_FOCUS_AUTO:
        if (!m_NoAutofocus)
            m_FocusMode = FOCUS_MODE_AUTO;
        break;
    case CMD_FOCUS_MANUAL:
        m_FocusMode = FOCUS_MODE_MANUAL;
        break;

    // White balance: the automatic balance holds the neutral gains and ignores set commands;
    // manual holds whatever gains it had and takes new ones.
    case CMD_WHITE_AUTO:
        m_Picture.whiteAuto = true;
        m_Picture.redGain = WHITE_NEUTRAL_RED;
        m_Picture.blueGain = WHITE_NEUTRAL_BLUE;
        break;
    case CMD_WHITE_MANUAL:
        m_Picture.whiteAuto = false;
        break;
    case CMD_SET_RED:
        if (!m_Picture.whiteAuto)
            m_Picture.redGain = ClampByte(*param1);
        break;
    case CMD_SET_BLUE:
        if (!m_Picture.whiteAuto)
            m_Picture.blueGain = ClampByte(*param2);
        break;
    case CMD_GET_RED:
        *param1 = static_cast<uint16_t>(m_Picture.redGain);
        break;
    case CMD_GET_BLUE:
        *param2 = static_cast<uint16_t>(m_Picture.blueGain);
        break;

    // Picture.
    case CMD_SET_COLOR:
        m_Picture.colour = ClampByte(*param1);
        break;
    case CMD_SET_BRIGHTNESS:
        m_Picture.brightness = ClampByte(*param1);
        break;
    case CMD_SET_CONTRAST:
        m_Picture.contrast = ClampByte(*param1);
        break;
    case CMD_SET_APERTURE:
        m_Picture.aperture = *param1;
        break;
    case CMD_DARKER:
        m_Picture.iris = std::max(m_Picture.iris - 1, IRIS_MIN);
        break;
    case CMD_BRIGHTER:
    case CMD_BRIGHTER_LEGACY:
        m_Picture.iris = std::min(m_Picture.iris + 1, IRIS_MAX);
        break;
    case CMD_IRIS_MANUAL:
        m_Picture.irisManual = true;
        break;

    // Flash.
    case CMD_FLASH_ARM:
        m_FlashArmed = true;
        break;
    case CMD_FLASH_DISARM:
        m_FlashArmed = false;
        break;
    default:
        break;
    }
}
