// The virtual camera: a simulated USB pan/tilt/zoom camera behind the driver boundary, and
// the factory that makes one from its option text. README.md in this folder describes the
// register map, the controller's behaviour, the options and the faults.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camera_front/camera_front.h"
#include "camera_link/camera_driver.h"
#include "platform/clock.h"
#include "virtual_camera/camera_controller.h"
#include "virtual_camera/camera_options.h"
#include "virtual_camera/picture_pipeline.h"
#include "virtual_camera/portrait_scene.h"
#include "virtual_camera/scene_sampler.h"

// The device path the virtual camera publishes.
constexpr char16_t VIRTUAL_CAMERA_PATH[] = u"\\\\?\\vistrel-virtual-camera#0";

// A simulated camera behind the shared protocol front (camera_front.h): the front speaks the
// driver's protocol byte for byte (vendor requests on 512 16-bit registers, the controller's
// codes, the device information block, stream reads); behind it the virtual camera moves its
// pan/tilt/zoom head over time and streams pictures of a rendered portrait as compressed or
// packed 4:2:2 frames, with the faults its options choose. All time comes from the Clock it is
// given (frame pacing sleeps on it; motion follows its NowMs), so it is deterministic under a
// VirtualClock. One thread drives it; it starts none.
class VirtualCamera : public ForwardingDriver, private CameraBack {
public:
    // Options outside their limits (camera_options.h) are brought into them.
    VirtualCamera(const VirtualCameraOptions& options, Clock& clock);

    // ---- CameraDriver, through the front ----
    // FindInterfacePath fails for another class GUID, a null path, with `absent`, and once
    // unplugged; with `replug`, the camera is found again once its time has come. Open takes
    // VIRTUAL_CAMERA_PATH only, one handle at a time: opening while open fails, as does `busy` and
    // an unplugged camera; the first open powers the camera (the boot time starts). IoControl
    // carries vendor requests and the information request; anything malformed fails with 1
    // (README). A read gives one frame, cut to `length`, and fails without waiting unless
    // streaming is possible. Close closes the handle; any other value is ignored, and registers
    // and motion carry on.
    int FindInterfacePath(const DeviceInterfaceGuid& classGuid, char16_t* path) override
    {
        CheckReplug();
        return ForwardingDriver::FindInterfacePath(classGuid, path);
    }

    // ---- Inspection, for tests and diagnostics ----
    const VirtualCameraOptions& Options() const { return m_Options; }
    uint16_t Register(int index) const { return m_Front.Register(index); }  // 0..511; 0 outside
    const uint16_t* QuantTable() const
    {
        return m_Front.QuantTable();
    }  // 128 entries last written to register 25 (zig-zag, luma then chroma)
    const uint8_t* ToneTable() const { return m_Front.ToneTable(); }  // 256 bytes last written to register 13
    int ZoomPosition() const;                                         // now, on the clock
    SceneView CurrentView() const;  // what the next frame shows, before the picture settings
    const PictureSettings& Picture() const { return m_Front.Picture(); }
    uint16_t FocusMode() const { return m_Front.FocusMode(); }
    bool FlashArmed() const { return m_Front.FlashArmed(); }
    int FramesDelivered() const { return static_cast<int>(std::min<int64_t>(m_FramesDelivered, INT32_MAX)); }
    bool IsOpen() const { return m_Front.IsOpen(); }
    bool IsUnplugged() const { return m_Unplugged; }

    // Plugs an unplugged camera back in: it comes back as at power-on (registers, tables, not
    // streaming, no open handle), and the `unplug` fault does not strike again.
    void PlugBackIn();

private:
    // ---- CameraBack ----
    const CameraIdentity& Identity() const override { return m_Identity; }
    bool Present() override { return !m_Options.absent; }
    bool Attach() override;
    void Detach() override {}
    bool Lost() const override { return m_Unplugged; }
    bool InfoReadable() const override { return !m_Options.noInfo; }
    bool BeginRead() override;
    bool Ready(int64_t nowMs) override { return m_Controller.Ready(nowMs); }
    bool CanFocusAuto() const override { return !m_Options.noAutofocus; }
    void SetFocusAuto(bool) override {}                      // focus does not change the picture
    void PictureChanged(const PictureSettings&) override {}  // every frame reads the settings
    CameraHead& Head() override { return m_Controller; }
    bool ReadFrame(const FrameRequest& request, std::vector<uint8_t>* frame, bool* packed) override;

    // Makes the next frame into *frame; false when the encoder fails.
    bool MakeFrame(const FrameRequest& request, std::vector<uint8_t>* frame);
    void PaceFrame();
    // Plugs the camera back in once `replug` milliseconds have passed since it was unplugged.
    void CheckReplug();

    VirtualCameraOptions m_Options;
    Clock& m_Clock;
    CameraIdentity m_Identity;
    CameraController m_Controller;
    int64_t m_ReadCalls = 0;  // stream reads on an open handle
    bool m_Unplugged = false;
    bool m_Replugged = false;  // plugged back in: `unplug` does not strike again
    double m_UnpluggedAtMs = 0.0;
    int64_t m_FramesDelivered = 0;
    double m_NextFrameMs = -1.0;  // fps pacing: when the next frame is due; < 0 = none yet

    SceneSampler m_Sampler;
    PicturePipeline m_Pipeline;
    std::vector<uint8_t> m_Rgb;  // the picture being made
    // Last: its constructor asks the back above for the identity and the focus.
    CameraFront m_Front;
};

// Creates a virtual camera from its option text (see ParseVirtualCameraOptions). Returns null
// with a one-line message in *error (when not null) for a bad text.
std::unique_ptr<VirtualCamera> CreateVirtualCamera(const std::string& text, Clock& clock, std::string* error);
