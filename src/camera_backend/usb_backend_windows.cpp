// The camera's own kernel driver on Windows, bound from the camera link.
#include "camera_backend/usb_backend.h"

// The process-wide Windows driver binding (camera_link/windows_driver.cpp).
CameraDriver& WindowsCameraDriverInstance();

std::unique_ptr<CameraDriver> CreateUsbCameraDriver()
{
    // Forwards to the process-wide binding, which it does not own.
    return std::make_unique<ForwardingDriver>(WindowsCameraDriverInstance());
}

std::vector<UsageRow> UsbBackendRows()
{
    return {{"usb", "the camera through its own kernel driver"}};
}
