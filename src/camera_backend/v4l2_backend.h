// USB Video Class cameras through the kernel's V4L2 interface as a backend, chosen in CMake:
// v4l2_backend_linux.cpp binds src/v4l2_camera, v4l2_backend_none.cpp stands for platforms
// without V4L2.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "camera_link/camera_driver.h"
#include "platform/usage_text.h"

class Clock;

// The V4L2 camera of `backend` ("v4l2" or "v4l2:device=PATH,..."), or null with a one-line
// error where it cannot be made or the platform has no V4L2.
std::unique_ptr<CameraDriver> CreateV4l2Backend(const std::string& backend, Clock& clock, std::string* error);
// Help rows of the backend and its settings; none where the platform has no V4L2.
std::vector<UsageRow> V4l2BackendRows();
