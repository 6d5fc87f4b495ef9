// No V4L2 on this platform.
#include "camera_backend/v4l2_backend.h"

#include "camera_backend/camera_backend.h"

std::unique_ptr<CameraDriver> CreateV4l2Backend(const std::string&, Clock&, std::string* error)
{
    // `error` may be null; the null result alone then tells the caller that there is no camera.
    if (error != nullptr)
        *error = "the v4l2 camera backend exists only on Linux";
    return nullptr;
}

std::string ListCameras()
{
    return "no camera found\n";
}

std::vector<UsageRow> V4l2BackendRows()
{
    return {};
}
