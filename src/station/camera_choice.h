// The camera backend of a start: --camera, else $ORBEL_VISTREL_CAMERA, else the settings'
// "Camera" value (an administrator's choice for every start), else the virtual camera. Both
// executables choose through here, before the camera link opens.
#pragma once

#include <memory>
#include <string>

#include "camera_link/camera_driver.h"

class Clock;

struct CameraChoice {
    std::string backend;  // the backend text the driver was made from
    bool stored = false;  // it came from the settings' "Camera" value
};

// `given` is the backend the command line or the environment named, empty when neither did.
// The driver, or null with a one-line message in *error: a stored value that cannot be used is
// named with the settings file it is in, and never replaced by the virtual camera. With the
// timing trace on (platform/timing_trace.h) every call into the driver counts as camera time.
std::unique_ptr<CameraDriver> CreateChosenCamera(const std::string& given, Clock& clock, CameraChoice* choice,
                                                 std::string* error);
