// The virtual head: its motor axes over time, and the boot time.
#include "virtual_camera/camera_controller.h"

#include <algorithm>
#include <cmath>

#include "virtual_camera/ptz_optics.h"

// ---- Head ----------------------------------------------------------------------------------

CameraController::CameraController(const VirtualCameraOptions& options)
    : m_Model(options.model), m_NeverReady(options.neverReady), m_Step(MotorStep(options.model))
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
    return HeadView(m_Model, m_Pan.At(nowMs), m_Tilt.At(nowMs), m_Zoom.At(nowMs));
}

void CameraController::RunZoom(int64_t nowMs, int direction, int speedSet)
{
    m_Zoom.Run(nowMs, direction * ZOOM_SPEEDS[std::clamp(speedSet, 0, 2)]);
}

void CameraController::ZoomTo(int64_t nowMs, int position)
{
    m_Zoom.Seek(nowMs, position, ZOOM_TO_SPEED);
}

int CameraController::ZoomPosition(int64_t nowMs)
{
    return static_cast<int>(std::lround(m_Zoom.At(nowMs)));
}

// A new pan or tilt motion replaces the one running: the other axis stops. Tilting up lowers
// the view centre's canvas y.
void CameraController::RunPanTilt(int64_t nowMs, int pan, int tilt, int speedSet)
{
    const double speed = PAN_TILT_SPEEDS[std::clamp(speedSet, 0, 2)] * m_Step;
    m_Pan.Run(nowMs, pan * speed);
    m_Tilt.Run(nowMs, -tilt * speed);
}

void CameraController::StepPanTilt(int64_t nowMs, int pan, int tilt)
{
    if (pan != 0)
        m_Pan.Jump(nowMs, pan * m_Step);
    if (tilt != 0)
        m_Tilt.Jump(nowMs, -tilt * m_Step);
}

void CameraController::Home(int64_t nowMs)
{
    m_Pan.Seek(nowMs, m_Home.x, DRIVE_SPEED * m_Step);
    m_Tilt.Seek(nowMs, m_Home.y, DRIVE_SPEED * m_Step);
}

// One step moves the picture by 1 / f preview pixels, f being the correction factor of the
// current zoom position; each axis drives to its target.
void CameraController::MoveBy(int64_t nowMs, int panSteps, int tiltSteps)
{
    const double zoom = m_Zoom.At(nowMs);
    const double factor = CorrectionFactor(m_Model, static_cast<int>(std::lround(zoom)));
    const double unitsPerStep = FieldWidth(m_Model, zoom) / PREVIEW_WIDTH / factor;
    const double speed = DRIVE_SPEED * m_Step;
    m_Pan.Seek(nowMs, m_Pan.At(nowMs) + panSteps * unitsPerStep, speed);
    // Positive tilt steps turn the camera up: the view centre moves up the canvas.
    m_Tilt.Seek(nowMs, m_Tilt.At(nowMs) - tiltSteps * unitsPerStep, speed);
}
