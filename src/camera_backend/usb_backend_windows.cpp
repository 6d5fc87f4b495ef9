// The camera's own kernel driver on Windows, bound from the camera link.
#include "camera_backend/usb_backend.h"

#include <cstdio>

#include "platform/program_name.h"

// The process-wide Windows driver binding (camera_link/windows_driver.cpp).
CameraDriver& WindowsCameraDriverInstance();

std::unique_ptr<CameraDriver> CreateUsbCameraDriver()
{
    CameraDriver& driver = WindowsCameraDriverInstance();
    // The start-up's "Failure to start device" cannot tell a camera that is away from a driver
    // that was never installed: said here, where the backend is chosen.
    char16_t path[DEVICE_PATH_UNITS] = {};
    if (driver.FindInterfacePath(CAMERA_INTERFACE_GUID, path) != 0)
        std::fprintf(stderr,
                     "%s: the usb backend finds no camera: none is connected, or the camera's driver is not "
                     "installed (the virtual camera needs neither: --camera=virtual)\n",
                     ProgramName());
    // Forwards to the process-wide binding, which it does not own.
    return std::make_unique<ForwardingDriver>(driver);
}

std::vector<UsageRow> UsbBackendRows()
{
    return {{"usb", "the camera through its own kernel driver"}};
}
