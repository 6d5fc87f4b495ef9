// The process-wide camera driver.
#include "camera_link/camera_driver.h"

namespace {

CameraDriver* g_Driver = nullptr;

}  // namespace

void CameraInstallDriver(CameraDriver* driver)
{
    g_Driver = driver;
}

CameraDriver* CameraInstalledDriver()
{
    return g_Driver;
}
