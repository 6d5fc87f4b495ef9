// The camera's own kernel driver as a backend, chosen in CMake: usb_backend_windows.cpp binds the
// Windows driver of the camera link, usb_backend_none.cpp stands for platforms without one.
#pragma once

#include <memory>
#include <vector>

#include "camera_link/camera_driver.h"
#include "platform/usage_text.h"

// The camera's own driver, or null where the platform has none.
std::unique_ptr<CameraDriver> CreateUsbCameraDriver();
// Help rows of the backend; none where the platform has no driver of the camera's own.
std::vector<UsageRow> UsbBackendRows();
