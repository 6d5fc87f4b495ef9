// The virtual camera: a simulated USB pan/tilt/zoom camera behind the driver boundary, and
// the factory that makes one from its option text. README.md in this folder describes the
// register map, the controller's behaviour, the options and the faults.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camera_link/camera_driver.h"
#include "platform/clock.h"
#include "virtual_camera/camera_controller.h"
#include "virtual_camera/camera_options.h"
#include "virtual_camera/picture_pipeline.h"
#include "virtual_camera/portrait_scene.h"
#include "virtual_camera/scene_sampler.h"

// The device path the virtual camera publishes.
constexpr char16_t VIRTUAL_CAMERA_PATH[] = u"\\\\?\\vistrel-virtual-camera#0";

// Speaks the driver's protocol byte for byte (vendor requests on 512 16-bit registers, the
// device information block, stream reads), runs the pan/tilt/zoom and image controller, and
// streams pictures of a rendered portrait as compressed or packed 4:2:2 frames. All time comes
// from the Clock it is given (frame pacing sleeps on it; motion follows its NowMs), so it is
// deterministic under a VirtualClock. One thread drives it; it starts none.
class VirtualCamera : public CameraDriver {
public:
    // Options outside their limits (camera_options.h) are brought into them.
    VirtualCamera(const VirtualCameraOptions& options, Clock& clock);

    // ---- CameraDriver ----
    // Fails for another class GUID, a null path, with `absent`, and once unplugged.
    int FindInterfacePath(const DeviceInterfaceGuid& classGuid, char16_t* path) override;
    // Opens VIRTUAL_CAMERA_PATH only. One handle at a time: opening while open fails, as does
    // `busy` and an unplugged camera. The first open powers the camera (the boot time starts).
    DeviceHandle Open(const char16_t* path) override;
    // Vendor requests and the information request; anything malformed fails with 1 (README).
    int IoControl(DeviceHandle handle, uint32_t code, const void* input, uint32_t inputLength, void* output,
                  uint32_t outputLength, uint32_t* bytesReturned) override;
    // One frame, cut to `length`; fails without waiting unless streaming is possible.
    int Read(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead) override;
    // Closes the handle; any other value is ignored. Registers and motion carry on.
    void Close(DeviceHandle handle) override;

    // ---- Inspection, for tests and diagnostics ----
    const VirtualCameraOptions& Options() const { return m_Options; }
    uint16_t Register(int index) const;  // 0..511; 0 outside
    const uint16_t* QuantTable() const;  // 128 entries last written to register 25 (zig-zag, luma then chroma)
    const uint8_t* ToneTable() const;    // 256 bytes last written to register 13
    int ZoomPosition() const;            // now, on the clock
    SceneView CurrentView() const;       // what the next frame shows, before the picture settings
    const PictureSettings& Picture() const { return m_Controller.Picture(); }
    uint16_t FocusMode() const { return m_Controller.FocusMode(); }
    bool FlashArmed() const { return m_Controller.FlashArmed(); }
    int FramesDelivered() const { return static_cast<int>(std::min<int64_t>(m_FramesDelivered, INT32_MAX)); }
    bool IsOpen() const { return m_Handle != INVALID_DEVICE_HANDLE; }
    bool IsUnplugged() const { return m_Unplugged; }

private:
    int VendorRequest(const uint8_t* input, uint32_t inputLength, void* output, uint32_t outputLength,
                      uint32_t* bytesReturned);
    int ReadDeviceInfo(void* output, uint32_t outputLength, uint32_t* bytesReturned) const;
    // Stores a register value; register 7 then executes it, registers 33 and 34 ignore it.
    void WriteRegister(int index, uint16_t value);
    // Makes the next frame into m_Frame; false when the encoder fails.
    bool MakeFrame(int width, int height, bool compressed);
    void PaceFrame();

    VirtualCameraOptions m_Options;
    Clock& m_Clock;
    CameraController m_Controller;
    uint16_t m_Registers[512] = {};
    uint16_t m_QuantTable[128] = {};
    uint8_t m_ToneTable[256] = {};
    DeviceHandle m_Handle = INVALID_DEVICE_HANDLE;
    DeviceHandle m_NextHandle = 0x5643;  // handles differ from open to open
    int64_t m_ReadCalls = 0;             // stream reads on an open handle
    bool m_Unplugged = false;
    int64_t m_FramesDelivered = 0;
    double m_NextFrameMs = -1.0;  // fps pacing: when the next frame is due; < 0 = none yet

    SceneSampler m_Sampler;
    PicturePipeline m_Pipeline;
    std::vector<uint8_t> m_Rgb;    // the picture being made
    std::vector<uint8_t> m_Frame;  // the frame as sent
};

// Creates a virtual camera from its option text (see ParseVirtualCameraOptions). Returns null
// with a one-line message in *error (when not null) for a bad text.
std::unique_ptr<VirtualCamera> CreateVirtualCamera(const std::string& text, Clock& clock, std::string* error);
