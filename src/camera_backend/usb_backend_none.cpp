// No driver of the camera's own on this platform: only the virtual camera.
#include "camera_backend/usb_backend.h"

std::unique_ptr<CameraDriver> CreateUsbCameraDriver()
{
    return nullptr;
}

std::vector<UsageRow> UsbBackendRows()
{
    return {};
}
