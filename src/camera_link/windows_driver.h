// The camera's kernel driver on Windows (windows_driver.cpp, built only for Windows): the device
// interface found through the setup API, control requests and reads on the device handle.
#pragma once

#include "camera_link/camera_driver.h"

// The Windows binding, one for the process (it keeps no state of its own); a CameraLink is made
// over it.
CameraDriver& WindowsCameraDriverInstance();
