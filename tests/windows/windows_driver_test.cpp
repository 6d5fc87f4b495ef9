// The camera's Windows driver binding with no camera present: the setup API finds no device
// interface and the link fails cleanly. A plain file stands in for a device handle to show the
// binding's open, read and control paths reach the system.
#include "camera_link/windows_driver.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "camera_link/camera_link.h"

namespace {

class WindowsDriverTest : public ::testing::Test {
protected:
    CameraDriver& driver = WindowsCameraDriverInstance();
    CameraLink link{&driver};
};

TEST_F(WindowsDriverTest, NoCameraPresent)
{
    char16_t path[DEVICE_PATH_UNITS];
    std::fill(std::begin(path), std::end(path), u'x');
    EXPECT_EQ(driver.FindInterfacePath(CAMERA_INTERFACE_GUID, path), 1);
    EXPECT_EQ(driver.Open(u"\\\\.\\NoSuchOrbelCamera"), INVALID_DEVICE_HANDLE);

    uint8_t header[8] = {};
    uint8_t reply[4] = {};
    uint32_t returned = 77;
    EXPECT_EQ(driver.IoControl(INVALID_DEVICE_HANDLE, IOCTL_CAMERA_VENDOR_REQUEST, header, 8, reply, 4, &returned), 1);
    EXPECT_EQ(returned, 77u);
    uint32_t read = 77;
    EXPECT_EQ(driver.Read(INVALID_DEVICE_HANDLE, reply, 4, &read), 1);
    EXPECT_EQ(read, 77u);
}

// The link opened on the Windows binding with no camera reports failure and stays closed.
TEST_F(WindowsDriverTest, LinkOpenFailsCleanly)
{
    EXPECT_EQ(link.CameraOpen().cause, Cause::NotOpen);
    std::vector<uint8_t> frame(640 * 480 * 3, 0x33);
    int count = -1;
    EXPECT_EQ(link.CameraReadFrame(frame.data(), static_cast<int>(frame.size()), &count).cause, Cause::NotOpen);
    EXPECT_EQ(count, -1);
    uint32_t value = 0;
    unsigned got = 0;
    EXPECT_EQ(link.CameraGetProperty(PROP_WINDOW_X, &value, 4, &got).cause, Cause::NotOpen);
    link.CameraClose();
    EXPECT_EQ(link.CameraOpen().cause, Cause::NotOpen);  // and again, after a close
}

// A file opened through the binding: reads return its bytes and their count; a camera request on
// it fails without touching the caller's count.
TEST_F(WindowsDriverTest, OpenReadAndControlReachTheSystem)
{
    char folder[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, folder), 0u);
    const std::string file = std::string(folder) + "orbel-driver-test.bin";
    {
        FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("frame bytes", f);
        std::fclose(f);
    }
    const std::u16string path(file.begin(), file.end());
    const DeviceHandle handle = driver.Open(path.c_str());
    ASSERT_NE(handle, INVALID_DEVICE_HANDLE);

    char buffer[32] = {};
    uint32_t read = 0;
    ASSERT_EQ(driver.Read(handle, buffer, 5, &read), 0);
    EXPECT_EQ(read, 5u);
    EXPECT_EQ(std::string(buffer, 5), "frame");
    ASSERT_EQ(driver.Read(handle, buffer, sizeof buffer, &read), 0);
    EXPECT_EQ(std::string(buffer, read), " bytes");

    uint8_t header[8] = {};
    uint32_t returned = 77;
    EXPECT_EQ(driver.IoControl(handle, IOCTL_CAMERA_DEVICE_INFO, header, 8, buffer, 8, &returned), 1);
    EXPECT_EQ(returned, 77u);
    driver.Close(handle);
    EXPECT_TRUE(DeleteFileA(file.c_str()));  // the handle was closed
}

}  // namespace
