// V4L2 cameras on Linux, through the kernel's own interface.
#include "camera_backend/v4l2_backend.h"

#include "camera_backend/camera_backend.h"
#include "v4l2_camera/v4l2_camera.h"

std::unique_ptr<CameraDriver> CreateV4l2Backend(const std::string& backend, Clock& clock, std::string* error)
{
    return CreateV4l2Camera(backend, SystemV4l2Seam(), clock, error);
}

std::string ListCameras()
{
    return ListV4l2Cameras(SystemV4l2Seam());
}
