// A USB Video Class camera through V4L2 behind the shared protocol front: the station's link,
// bring-up and camera control run on it unchanged. Pan, tilt and zoom use the device's motors
// where it has them (absolute positions, moved on the clock) and a digital cut-out of a larger
// sensor mode where it has none; the picture controls map onto the device's controls. A frame
// the station's decoder takes as it is passes through; any other is decoded once here (libjpeg-
// turbo) and handed to the station's link as pixels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "v4l2_camera/mjpeg_decoder.h"
#include "v4l2_camera/v4l2_device.h"
#include "v4l2_camera/v4l2_seam.h"
#include "camera_front/motor_axis.h"
#include "camera_front/camera_front.h"
#include "virtual_camera/frame_encoder.h"

struct V4l2CameraOptions {
    std::string device = "/dev/video0";
    double fieldOfView = 60.0;  // horizontal degrees of the full sensor frame at the widest zoom
};

// Parses "v4l2", "v4l2:device=PATH" (settings may also be given alone). False with a message.
bool ParseV4l2CameraOptions(const std::string& text, V4l2CameraOptions* options, std::string* error);

// The model whose optics (correction factors) the head's zoom follows: the "PTZ Rev 3" class,
// whose auto positioning the head serves. The camera answers UVC_CAMERA_MODEL_CODE.
constexpr int V4L2_OPTICS_MODEL = 14;
// How long a frame read waits for the device before failing: below the link's frame wait.
constexpr int V4L2_FRAME_WAIT_MS = 2000;

// How an axis moves: a digital cut-out, or a motor driven by absolute positions, by relative
// steps or by speed (zoom: ZOOM_CONTINUOUS).
enum class V4l2AxisKind { Digital, Absolute, Relative, Speed };

// A motor axis driven by relative steps or by speed: where the device is by dead reckoning
// (the sum of the steps sent, or of the speeds sent times how long each ran), in the axis's
// units (arc seconds, or the station's zoom positions).
struct V4l2DriveAxis {
    uint32_t id = 0;        // the relative or speed control
    double estimate = 0.0;  // where the device is now
    double low = 0.0;       // the device's travel, in the axis's units
    double high = 0.0;
    double unitsPerValue = 1.0;  // per step value, or per second per speed value
    int32_t sentSpeed = 0;       // speed axes: the value the device runs at
    int64_t lastMs = 0;          // speed axes: when `estimate` was last brought up to date
    int64_t findEndUntilMs = 0;  // speed axes: until then the axis runs to its low end to find it
};

class V4l2Camera : public CameraDriver, private CameraBack, private CameraHead {
public:
    V4l2Camera(const V4l2CameraOptions& options, V4l2Seam& seam, Clock& clock);
    ~V4l2Camera() override;

    // ---- CameraDriver, through the front ----
    int FindInterfacePath(const DeviceInterfaceGuid& g, char16_t* path) override
    {
        return m_Front.FindInterfacePath(g, path);
    }
    DeviceHandle Open(const char16_t* path) override { return m_Front.Open(path); }
    int IoControl(DeviceHandle handle, uint32_t code, const void* input, uint32_t inputLength, void* output,
                  uint32_t outputLength, uint32_t* bytesReturned) override;
    int Read(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead) override;
    int ReadStream(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead,
                   StreamFrame* kind) override;
    void Close(DeviceHandle handle) override { m_Front.Close(handle); }

    // ---- Inspection ----
    // Why the last open or read failed, for the operator's message; empty when none did.
    const std::string& LastError() const { return m_LastError; }
    V4l2AxisKind PanKind() const { return m_PanKind; }
    V4l2AxisKind TiltKind() const { return m_TiltKind; }
    V4l2AxisKind ZoomKind() const { return m_ZoomKind; }
    const V4l2Mode& Mode() const { return m_Mode; }
    // The last frame handed to the front, and whether it passed through unchanged.
    const std::vector<uint8_t>* LastFrame() const { return m_pLastFrame; }
    bool LastPassedThrough() const { return m_LastPassedThrough; }
    // The cut-out of the sensor mode the next frame shows: centre and width in mode pixels.
    void CutOut(double* centreX, double* centreY, double* width) const;

private:
    // ---- CameraBack ----
    const CameraIdentity& Identity() const override { return m_Identity; }
    bool Present() override;
    bool Attach() override;
    void Detach() override;
    bool Lost() const override { return m_Lost; }
    bool Ready(int64_t) override { return true; }
    bool CanFocusAuto() const override;
    void SetFocusAuto(bool automatic) override;
    void PictureChanged(const PictureSettings& picture) override;
    CameraHead& Head() override { return *this; }
    bool ReadFrame(const FrameRequest& request, std::vector<uint8_t>* frame, bool* packed) override;

    // ---- CameraHead ----
    void RunZoom(int64_t nowMs, int direction, int speedSet) override;
    void ZoomTo(int64_t nowMs, int position) override;
    int ZoomPosition(int64_t nowMs) override;
    void RunPanTilt(int64_t nowMs, int pan, int tilt, int speedSet) override;
    void StepPanTilt(int64_t nowMs, int pan, int tilt) override;
    void Home(int64_t nowMs) override;
    void MoveBy(int64_t nowMs, int panSteps, int tiltSteps) override;

    void ChooseHead();
    // The controls that may move a pan or tilt axis, best first.
    struct TurnControls {
        uint32_t absolute;
        uint32_t relative;
        uint32_t speed;
    };
    void ChooseTurnAxis(const TurnControls& ids, double travel, int64_t now, MotorAxis& a, V4l2AxisKind& kind,
                        V4l2DriveAxis& d);
    void ChooseZoom(int64_t now);
    // Sends the relative steps or the speed that bring the device to where `axis` is at `nowMs`.
    void Drive(int64_t nowMs, V4l2AxisKind kind, const MotorAxis& axis, V4l2DriveAxis& drive);
    // Takes a drive axis's value onto the control's grid and range.
    int32_t OnGrid(uint32_t id, double value) const;
    bool ChooseMode(std::string* error);
    // Moves the motors to where their axes are at `nowMs` (absolute axes follow the clock).
    void Follow(int64_t nowMs);
    // Pan/tilt axis units per preview pixel at the current zoom: arc seconds (motor) or mode
    // pixels (digital).
    double UnitsPerPixel(V4l2AxisKind kind, int64_t nowMs) const;
    double CutWidth(int64_t nowMs) const;      // mode pixels across the view
    double FieldDegrees(int64_t nowMs) const;  // degrees across the view
    void LimitDigitalAxes(int64_t nowMs);
    bool DecodeToRgb(const uint8_t* data, size_t size);
    void ScaleCutOut(int width, int height);
    // Copies an MJPEG frame that is already in the camera's layout (baseline, 4:2:2 with
    // components 1..3, the request's size, no restart interval, Huffman tables absent or
    // exactly the standard ones) into *frame without its DHT segments. False, *frame
    // untouched, for any other frame.
    bool PassThrough(const uint8_t* data, size_t size, const FrameRequest& request, std::vector<uint8_t>* frame) const;
    size_t StationReadyScan(const uint8_t* data, size_t size, const FrameRequest& request) const;
    bool StandardTablesOnly(const uint8_t* body, const uint8_t* end) const;
    void ReportError();
    friend std::unique_ptr<V4l2Camera> CreateV4l2Camera(const std::string&, V4l2Seam&, Clock&, std::string*);

    V4l2CameraOptions m_Options;
    V4l2Seam& m_Seam;
    Clock& m_Clock;
    CameraIdentity m_Identity;
    V4l2Device m_Device;
    bool m_Lost = false;
    std::string m_LastError;
    std::string m_ReportedError;  // the last reason written, so a camera polled while away is told once
    bool m_ReportErrors = false;  // on the real kernel only, so tests stay quiet

    V4l2AxisKind m_PanKind = V4l2AxisKind::Digital;
    V4l2AxisKind m_TiltKind = V4l2AxisKind::Digital;
    V4l2AxisKind m_ZoomKind = V4l2AxisKind::Digital;
    MotorAxis m_Pan;           // arc seconds (motor, right positive) or cut centre x offset (digital)
    MotorAxis m_Tilt;          // arc seconds (motor, up positive) or cut centre y offset (digital, up positive)
    MotorAxis m_Zoom;          // the station's zoom position 0..17000
    V4l2DriveAxis m_PanDrive;  // pan, tilt and zoom when they move by steps or speed
    V4l2DriveAxis m_TiltDrive;
    V4l2DriveAxis m_ZoomDrive;
    int32_t m_SentPan = INT32_MIN;
    int32_t m_SentTilt = INT32_MIN;
    int32_t m_SentZoom = INT32_MIN;
    V4l2Mode m_Mode;
    // The exposure: automatic until the operator first steps the iris, then manual from
    // m_ExposureBase (the device's exposure then) at iris m_IrisBase.
    bool m_ExposureManual = false;
    int m_LastIris = IRIS_DEFAULT;
    int m_IrisBase = IRIS_DEFAULT;
    double m_ExposureBase = 0.0;
    double m_WidestCut = 640.0;  // mode pixels across the widest 4:3 view

    MjpegDecoder m_Decoder;                 // kept for the camera's life: no allocation per frame
    std::vector<uint8_t> m_Rgb;             // the decoded mode frame
    std::vector<uint8_t> m_View;            // the view scaled to the request
    std::vector<int> m_ColumnSource;        // per view column: 16.16 source x
    std::vector<uint8_t> m_StandardTables;  // the standard Huffman tables as DHT payloads, made once
    CameraFrameEncoder m_Encoder;           // re-encodes into the front's reused frame
    const std::vector<uint8_t>* m_pLastFrame = nullptr;
    bool m_LastPassedThrough = false;
    // Last: its constructor asks the back above for the identity and the focus.
    CameraFront m_Front;
};

// Creates the camera from its option text; null with a message for a bad text.
std::unique_ptr<V4l2Camera> CreateV4l2Camera(const std::string& text, V4l2Seam& seam, Clock& clock, std::string* error);

// The --list-cameras report: every capture device with its card, bus, usable formats and sizes
// and whether pan, tilt and zoom are motorised (and how) or digital; "no camera found" when none.
std::string ListV4l2Cameras(V4l2Seam& seam);
