// V4L2 cameras on Linux, through the kernel's own interface.
#include "camera_backend/v4l2_backend.h"

#include "camera_backend/camera_backend.h"
#include "v4l2_camera/v4l2_camera.h"

// The backend string is handed on whole, prefix and settings included, so taking it apart and
// filling `error` are left to CreateV4l2Camera.
std::unique_ptr<CameraDriver> CreateV4l2Backend(const std::string& backend, Clock& clock, std::string* error)
{
    return CreateV4l2Camera(backend, SystemV4l2Seam(), clock, error);
}

std::string ListCameras()
{
    // Goes through the same seam as the camera's creation.
    return ListV4l2Cameras(SystemV4l2Seam());
}

std::vector<UsageRow> V4l2BackendRows()
{
    // A newline inside a row's text continues its description on a second line.
    return {
        {"v4l2", "a USB Video Class camera through V4L2, /dev/video0"},
        {"v4l2:SETTING,...", "the same with settings:"},
        {"  device=PATH", "the video device (default /dev/video0; see --list-cameras)"},
        {"  fov=DEGREES", "horizontal field of view of the whole picture at the widest\n"
                          "zoom, 10 to 170 (default 60), for auto positioning"},
    };
}
