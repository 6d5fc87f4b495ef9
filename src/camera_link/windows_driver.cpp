// The camera's kernel driver on Windows: the device interface found through the setup API, and
// synchronous control requests and reads on the device handle. Built only on Windows.
#include "camera_link/camera_driver.h"

#include <windows.h>
#include <setupapi.h>

#include <cstring>
#include <vector>

namespace {

class WindowsCameraDriver : public CameraDriver {
public:
    int FindInterfacePath(const DeviceInterfaceGuid& classGuid, char16_t* path) override
    {
        GUID guid;
        // A byte copy, so DeviceInterfaceGuid has to have the same size and field layout as the
        // Windows GUID.
        std::memcpy(&guid, &classGuid, sizeof guid);
        HDEVINFO set = SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        if (set == INVALID_HANDLE_VALUE)
            return 1;
        SP_DEVICE_INTERFACE_DATA data{};
        // The setup API checks this size to identify the structure version and rejects the call if
        // it is not set.
        data.cbSize = sizeof data;
        int result = 1;
        // Index 0 asks for the first interface only; with several cameras present, the others are
        // not considered.
        if (SetupDiEnumDeviceInterfaces(set, nullptr, &guid, 0, &data)) {
            DWORD required = 0;
            // The sizing call: with no buffer it is expected to fail, so its result is ignored and
            // only the required byte count is used.
            SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &required, nullptr);
            if (required >= sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) {
                std::vector<unsigned char> buffer(required);
                auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
                // The size of the record's fixed part: 6 in a 32-bit process, 8 in a 64-bit one.
                detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
                if (SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required, nullptr, nullptr)) {
                    // The search for the terminator is bounded. A path with none within
                    // DEVICE_PATH_UNITS is reported as not found rather than cut short; otherwise
                    // units + 1 copies the terminator too.
                    const size_t units = wcsnlen(detail->DevicePath, DEVICE_PATH_UNITS);
                    if (units < DEVICE_PATH_UNITS) {
                        std::memcpy(path, detail->DevicePath, (units + 1) * sizeof(char16_t));
                        result = 0;
                    }
                }
            }
        }
        // Every path after the set was obtained comes through here, so the list is released
        // whether or not a path was found.
        SetupDiDestroyDeviceInfoList(set);
        return result;
    }

    DeviceHandle Open(const char16_t* path) override
    {
        // Opened without the overlapped flag, so control requests and reads on this handle block
        // until they finish. That is what allows IoControl and Read to pass no OVERLAPPED
        // structure.
        HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(path), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        return h == INVALID_HANDLE_VALUE ? INVALID_DEVICE_HANDLE : reinterpret_cast<DeviceHandle>(h);
    }

    int IoControl(DeviceHandle handle, uint32_t code, const void* input, uint32_t inputLength, void* output,
                  uint32_t outputLength, uint32_t* bytesReturned) override
    {
        DWORD returned = 0;
        // DeviceIoControl takes its input as a non-const pointer, hence the cast. With no
        // OVERLAPPED structure it needs somewhere to put the byte count, even for writes that
        // return nothing.
        const BOOL ok = DeviceIoControl(reinterpret_cast<HANDLE>(handle), code, const_cast<void*>(input), inputLength,
                                        output, outputLength, &returned, nullptr);
        if (!ok) {
            GetLastError();  // the cause is not acted on
            return 1;
        }
        *bytesReturned = returned;
        return 0;
    }

    int Read(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead) override
    {
        // Received in a DWORD and passed on only on success, so a failed read leaves the caller's
        // count as it was.
        DWORD read = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(handle), buffer, length, &read, nullptr))
            return 1;
        *bytesRead = read;
        return 0;
    }

    void Close(DeviceHandle handle) override { CloseHandle(reinterpret_cast<HANDLE>(handle)); }
};

}  // namespace

CameraDriver& WindowsCameraDriverInstance()
{
    // Built on the first call, and initialised once even if threads race to it; later calls return
    // the same object.
    static WindowsCameraDriver driver;
    return driver;
}
