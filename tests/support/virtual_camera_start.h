// The virtual camera on a virtual clock behind a camera link of the rig's own, brought up as the station's
// start-up does (enable, the 500 ms wait, video mode, model detection), with the station's parts
// and recording controls the camera routines work on: the rig of the closed-loop tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "support/station_parts.h"
#include "camera_control/bring_up.h"
#include "camera_link/camera_link.h"
#include "platform/clock.h"
#include "support/camera_slot.h"
#include "support/recording_controls.h"
#include "virtual_camera/virtual_camera.h"

struct VirtualCameraRig {
    // Installs the rig's clock as the station's clock, puts a new camera of `model` behind the
    // rig's link, opens the link and brings the camera up. Check with ASSERT_NO_FATAL_FAILURE.
    void StartCamera(int model)
    {
        SetClock(&clock);
        VirtualCameraOptions options;
        options.model = model;
        camera = std::make_unique<VirtualCamera>(options, clock);
        cameraSlot.Put(camera.get());
        ASSERT_EQ(link.CameraOpen(), 0);
        link.CameraSetProperty(PROP_ENABLE, 1, 4);
        clock.SleepMs(500);
        SetVideoMode(link);
        DetectCameraType(context);
    }
    // Closes the link, takes the camera out and puts the real clock back.
    void StopCamera()
    {
        link.CameraClose();
        cameraSlot.Put(nullptr);
        SetClock(nullptr);
    }

    VirtualClock clock;
    std::unique_ptr<VirtualCamera> camera;
    CameraSlot cameraSlot;
    CameraLink link{&cameraSlot};
    StationParts state;
    RecordingControls controls;
    RecordingNotifier notifier;
    StationContext context = state.Context(controls, notifier, link);
};
