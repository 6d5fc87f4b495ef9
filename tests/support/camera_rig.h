// A camera link over a slot for a test's camera of type `Camera`, on a virtual clock, with the
// station's parts, recording controls and notifier and the handlers' context over them: what a
// test of the camera routines below the main window works on.
#pragma once

#include <memory>
#include <utility>

#include "camera_link/camera_link.h"
#include "platform/clock.h"
#include "support/camera_slot.h"
#include "support/recording_controls.h"
#include "support/station_parts.h"

template <typename Camera> struct CameraRig {
    // Installs the rig's clock as the station's clock and puts `made` in the slot.
    Camera& Install(std::unique_ptr<Camera> made)
    {
        SetClock(&clock);
        camera = std::move(made);
        cameraSlot.Put(camera.get());
        return *camera;
    }

    VirtualClock clock;
    std::unique_ptr<Camera> camera;
    CameraSlot cameraSlot;
    CameraLink link{&cameraSlot};
    StationParts state;
    RecordingControls controls;
    RecordingNotifier notifier;
    StationContext context = state.Context(controls, notifier, link);
};
