// The boundary between the camera link and the camera's kernel driver: exactly the operations
// the link uses. A CameraLink reaches the camera only through the driver it was made with.
// Implementations: the Windows binding (windows_driver.cpp, built only on Windows), the virtual
// camera (src/virtual_camera) and recording fakes in tests.
#pragma once

#include <cstdint>

// A device-interface class identifier, laid out as the platform's GUID.
struct DeviceInterfaceGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

// {84DC854A-0A93-4557-BB17-71AB4B1A0CB9}: the camera's device-interface class.
constexpr DeviceInterfaceGuid CAMERA_INTERFACE_GUID = {
    0x84DC854A, 0x0A93, 0x4557, {0xBB, 0x17, 0x71, 0xAB, 0x4B, 0x1A, 0x0C, 0xB9}};

// Device I/O control codes: device type 0x22, read and write access, buffered, functions 0x800
// (vendor request) and 0x801 (device information).
constexpr uint32_t IOCTL_CAMERA_VENDOR_REQUEST = 0x22E000;
constexpr uint32_t IOCTL_CAMERA_DEVICE_INFO = 0x22E004;

// A device handle; INVALID_DEVICE_HANDLE (all bits set) is "not open".
using DeviceHandle = intptr_t;
constexpr DeviceHandle INVALID_DEVICE_HANDLE = -1;

// Units of the device path buffer (UTF-16); paths of more than DEVICE_PATH_UNITS - 1 units are
// not supported.
constexpr int DEVICE_PATH_UNITS = 512;

// What one stream read delivered: a frame in the transfer mode the link asked for, or a packed
// 4:2:2 frame in place of a compressed one (ReadStream).
enum class StreamFrame { AsAsked, Packed };

// Every operation returns 0 on success and 1 on failure, except Open (handle or invalid) and
// Close (nothing).
class CameraDriver {
public:
    virtual ~CameraDriver() = default;

    // The device path of interface member 0 of the present interfaces of `classGuid`, zero-
    // terminated, into `path` (DEVICE_PATH_UNITS units).
    virtual int FindInterfacePath(const DeviceInterfaceGuid& classGuid, char16_t* path) = 0;
    // Opens the path for synchronous reading and writing.
    virtual DeviceHandle Open(const char16_t* path) = 0;
    // Device I/O control: input buffer and length, output buffer and length, and the number of
    // bytes the driver returned into the output.
    virtual int IoControl(DeviceHandle handle, uint32_t code, const void* input, uint32_t inputLength, void* output,
                          uint32_t outputLength, uint32_t* bytesReturned) = 0;
    // One synchronous read of the video stream.
    virtual int Read(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead) = 0;
    // One read of the video stream that may answer a compressed-mode read with a packed 4:2:2
    // frame, `*kind` saying which it gave: a device whose frames had to be decoded to be cut
    // out or scaled hands over those pixels instead of compressing them again for the link to
    // decode. A driver that has nothing of the kind reads as Read does.
    virtual int ReadStream(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead, StreamFrame* kind)
    {
        *kind = StreamFrame::AsAsked;
        return Read(handle, buffer, length, bytesRead);
    }
    virtual void Close(DeviceHandle handle) = 0;
};

// A driver that hands every operation to another one, which it does not own: what stands in
// front of a driver starts from here and overrides only what it adds.
class ForwardingDriver : public CameraDriver {
public:
    explicit ForwardingDriver(CameraDriver& target) : m_Target(target) {}

    int FindInterfacePath(const DeviceInterfaceGuid& classGuid, char16_t* path) override
    {
        return m_Target.FindInterfacePath(classGuid, path);
    }
    DeviceHandle Open(const char16_t* path) override { return m_Target.Open(path); }
    int IoControl(DeviceHandle handle, uint32_t code, const void* input, uint32_t inputLength, void* output,
                  uint32_t outputLength, uint32_t* bytesReturned) override
    {
        return m_Target.IoControl(handle, code, input, inputLength, output, outputLength, bytesReturned);
    }
    int Read(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead) override
    {
        return m_Target.Read(handle, buffer, length, bytesRead);
    }
    int ReadStream(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead, StreamFrame* kind) override
    {
        return m_Target.ReadStream(handle, buffer, length, bytesRead, kind);
    }
    void Close(DeviceHandle handle) override { m_Target.Close(handle); }

private:
    CameraDriver& m_Target;
};
