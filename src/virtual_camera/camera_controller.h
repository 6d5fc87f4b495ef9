// The virtual camera's pan/tilt/zoom head behind the protocol front: motor axes that move over
// time, the optics of one motor step, and the boot time. It owns no clock and no registers.
#pragma once

#include <cstdint>

#include "camera_front/camera_front.h"
#include "camera_front/motor_axis.h"
#include "virtual_camera/camera_options.h"
#include "virtual_camera/picture_pipeline.h"
#include "virtual_camera/portrait_scene.h"
#include "virtual_camera/ptz_optics.h"

// Motion speeds, indexed by speed set (0 slow, 1 medium, 2 fast).
constexpr double PAN_TILT_SPEEDS[3] = {25.0, 75.0, 200.0};   // motor steps per second
constexpr double ZOOM_SPEEDS[3] = {1500.0, 3000.0, 6000.0};  // zoom positions per second
constexpr double DRIVE_SPEED = 200.0;                        // steps per second of home and relative moves
constexpr double ZOOM_TO_SPEED = 8000.0;                     // positions per second of an absolute zoom
constexpr int64_t BOOT_MS = 300;                             // from the first open to "ready"

// The virtual head behind the front's motion codes, and the camera's boot time. Every call
// carries the clock's time. Positions are a pure function of the time since the last command,
// so reading them never changes them and the result does not depend on how often anyone looks.
class CameraController : public CameraHead {
public:
    explicit CameraController(const VirtualCameraOptions& options);

    // The camera is powered by its first open: the boot time runs from then. Later calls do
    // nothing.
    void PowerOn(int64_t nowMs);
    bool Ready(int64_t nowMs) const;

    // ---- CameraHead ----
    void RunZoom(int64_t nowMs, int direction, int speedSet) override;
    void ZoomTo(int64_t nowMs, int position) override;
    int ZoomPosition(int64_t nowMs) override;
    void RunPanTilt(int64_t nowMs, int pan, int tilt, int speedSet) override;
    void StepPanTilt(int64_t nowMs, int pan, int tilt) override;
    void Home(int64_t nowMs) override;
    void MoveBy(int64_t nowMs, int panSteps, int tiltSteps) override;

    double ZoomAt(int64_t nowMs) const { return m_Zoom.At(nowMs); }
    // The canvas point at the centre of the picture.
    double PanAt(int64_t nowMs) const { return m_Pan.At(nowMs); }
    double TiltAt(int64_t nowMs) const { return m_Tilt.At(nowMs); }
    // The view at `nowMs`, with the sensor's grain and seed 0.
    SceneView ViewAt(int64_t nowMs) const;

private:
    int m_Model;
    bool m_NeverReady;
    double m_Step;         // canvas units per motor step
    PortraitPoint m_Home;  // view centre of the home position
    MotorAxis m_Pan;       // canvas x of the view centre; right is positive
    MotorAxis m_Tilt;      // canvas y of the view centre; down is positive (tilting up lowers it)
    MotorAxis m_Zoom;      // zoom position ZOOM_MIN..ZOOM_MAX
    int64_t m_PowerOnMs = -1;
};
