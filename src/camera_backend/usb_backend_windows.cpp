// The camera's own kernel driver on Windows, bound from the camera link.
#include "camera_backend/usb_backend.h"

// The process-wide Windows driver binding (camera_link/windows_driver.cpp).
CameraDriver& WindowsCameraDriverInstance();

namespace {

// Forwards to the process-wide binding, which it does not own.
class BorrowedDriver : public CameraDriver {
public:
    explicit BorrowedDriver(CameraDriver& driver) : m_Driver(driver) {}

    int FindInterfacePath(const DeviceInterfaceGuid& classGuid, char16_t* path) override
    {
        return m_Driver.FindInterfacePath(classGuid, path);
    }
    DeviceHandle Open(const char16_t* path) override { return m_Driver.Open(path); }
    int IoControl(DeviceHandle device, uint32_t code, const void* input, uint32_t inputLength, void* output,
                  uint32_t outputLength, uint32_t* returned) override
    {
        return m_Driver.IoControl(device, code, input, inputLength, output, outputLength, returned);
    }
    int Read(DeviceHandle device, void* buffer, uint32_t length, uint32_t* bytesRead) override
    {
        return m_Driver.Read(device, buffer, length, bytesRead);
    }
    void Close(DeviceHandle device) override { m_Driver.Close(device); }

private:
    CameraDriver& m_Driver;
};

}  // namespace

std::unique_ptr<CameraDriver> CreateUsbCameraDriver()
{
    return std::make_unique<BorrowedDriver>(WindowsCameraDriverInstance());
}

std::vector<UsageRow> UsbBackendRows()
{
    return {{"usb", "the camera through its own kernel driver"}};
}
