// The station's start-up steps on an open link: enable the camera, the 500 ms pause after
// enabling (longer than the camera's boot), then the video mode.
#pragma once

#include "camera_control/bring_up.h"
#include "camera_link/camera_commands.h"
#include "camera_link/camera_link.h"
#include "platform/clock.h"

inline void EnableForVideo(CameraLink& link, Clock& clock)
{
    link.CameraSetProperty(PROP_ENABLE, 1, 4);
    clock.SleepMs(500);
    SetVideoMode(link);
}
