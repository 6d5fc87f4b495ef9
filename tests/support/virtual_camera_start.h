// The virtual camera on a virtual clock behind a camera link of the rig's own, brought up as the station's
// start-up does (enable, the 500 ms wait, video mode, model detection), with the station's parts
// and recording controls the camera routines work on: the rig of the closed-loop tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "support/station_parts.h"
#include "camera_control/bring_up.h"
#include "support/enable_for_video.h"
#include "camera_link/camera_link.h"
#include "platform/clock.h"
#include "support/camera_rig.h"
#include "support/camera_slot.h"
#include "support/recording_controls.h"
#include "virtual_camera/virtual_camera.h"

struct VirtualCameraRig : CameraRig<VirtualCamera> {
    // Installs the rig's clock as the station's clock, puts a new camera of `model` behind the
    // rig's link, opens the link and brings the camera up. Check with ASSERT_NO_FATAL_FAILURE.
    void StartCamera(int model)
    {
        VirtualCameraOptions options;
        options.model = model;
        Install(std::make_unique<VirtualCamera>(options, clock));
        ASSERT_TRUE(link.CameraOpen().Ok());
        EnableForVideo(link, clock);
        DetectCameraType(context);
    }
    // Closes the link, takes the camera out and puts the real clock back.
    void StopCamera()
    {
        link.CameraClose();
        cameraSlot.Put(nullptr);
        SetClock(nullptr);
    }

};
