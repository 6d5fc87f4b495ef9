// The virtual camera on a virtual clock behind the rig's camera link, brought up as the
// station's start-up does, for the framing assistant's tests: aim the head at a canvas point and
// zoom, read frames as the preview does, and know where the portrait's features are.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "camera_control/bring_up.h"
#include "camera_control/controller_io.h"
#include "camera_link/camera_link.h"
#include "framing_assistant/face_analysis.h"
#include "framing_assistant/framing_worker.h"
#include "platform/clock.h"
#include "station/settings_store.h"
#include "station/station_constants.h"
#include "support/recording_controls.h"
#include "support/virtual_camera_start.h"
#include "virtual_camera/ptz_optics.h"
#include "virtual_camera/virtual_camera.h"

class VirtualCameraStation : public VirtualCameraRig {
public:
    ~VirtualCameraStation() { Stop(); }

    // Brings a camera of `model` up with the crop `cropWidth` x `cropHeight`.
    void Start(int model, int cropWidth = 624, int cropHeight = 468)
    {
        ASSERT_NO_FATAL_FAILURE(StartCamera(model));
        state.settings.capture.m_CropWidth = cropWidth;
        state.settings.capture.m_CropHeight = cropHeight;
        SetFramingDefaults(state.settings.framing);
        state.window.m_PreviewLive = 1;
        started = true;
    }
    void Stop()
    {
        if (!started)
            return;
        StopCamera();
        started = false;
    }

    // Turns the head so that canvas point (x, y) is at the picture's centre, zooms to `zoom`,
    // and lets both finish.
    void Aim(double x, double y, int zoom)
    {
        const SceneView view = camera->CurrentView();
        const double step = MotorStep(camera->Options().model);
        // Positive pan steps move the view right on the canvas, positive tilt steps up.
        const int pan = static_cast<int>(std::lround((x - view.centreX) / step));
        const int tilt = static_cast<int>(std::lround((view.centreY - y) / step));
        SetControllerParameter(link, PROP_PARAM1, pan);
        SetControllerParameter(link, PROP_PARAM2, tilt);
        SendControllerCommand(link, CMD_MOVE_BY);
        SetControllerParameter(link, PROP_PARAM1, zoom);
        SendControllerCommand(link, CMD_ZOOM_TO);
        clock.Advance(20000);
    }

    // One frame as the preview reads it: 640 x 480, 24-bit B, G, R, bottom-up.
    std::vector<uint8_t> ReadFrame()
    {
        std::vector<uint8_t> frame(FRAME_BYTES);
        int count = 0;
        EXPECT_TRUE(link.CameraReadFrame(frame.data(), FRAME_BYTES, &count).Ok());
        return frame;
    }

    // Where the portrait's canvas point `p` is in the frame now (frame pixels).
    FacePoint Truth(PortraitPoint p) const
    {
        const SceneView view = camera->CurrentView();
        const PortraitPoint q = PortraitPointInPreview(camera->Options().model, view.centreX, view.centreY,
                                                       camera->ZoomPosition(), FRAME_WIDTH, FRAME_HEIGHT, 0, 0, p);
        return {q.x, q.y};
    }

    bool started = false;
};

// The detector module and the model as the station finds them; loaded once per test program
// (about two seconds).
FaceDetector* SharedDetector();

// A detector factory for FramingAssistantOptions that lends the shared detector, so that each
// assistant a test makes does not load the model again.
FramingWorker::DetectorFactory SharedDetectorFactory();
