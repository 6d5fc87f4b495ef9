// The camera's kernel driver on Windows (windows_driver.cpp, built only for Windows): the device
// interface found through the setup API, control requests and reads on the device handle.
#pragma once

#include "camera_link/camera_driver.h"

// The process-wide Windows binding; install it with CameraInstallDriver.
CameraDriver& WindowsCameraDriverInstance();
