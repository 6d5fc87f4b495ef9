// The camera backend named on the command line: "virtual[:settings]" (the built-in virtual
// camera), on Linux "v4l2[:device=PATH]" (a USB Video Class camera), on Windows "usb" (the
// camera's own driver).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "camera_link/camera_driver.h"
#include "platform/usage_text.h"

class Clock;

// The driver for `backend`, or null with a one-line error. The station's virtual camera runs at
// 30 frames per second unless the settings say otherwise.
std::unique_ptr<CameraDriver> CreateCameraBackend(const std::string& backend, Clock& clock, std::string* error);

// The cameras this machine has, one block per device, or "no camera found".
std::string ListCameras();

// The backends this build has and their settings, for command-line help.
std::vector<UsageRow> CameraBackendRows();
