// Control channel: finding, opening and closing the camera, and the register primitives built
// on the driver's vendor request and device information codes.
#include "camera_link/link_internal.h"

#include <cstring>
#include <new>

#include "frame_decoder/jpeg_decoder.h"
#include "frame_decoder/pixel_convert.h"

DeviceHandle g_Device = INVALID_DEVICE_HANDLE;
CameraLinkState g_Link{};

namespace {

// Largest block a write sends after its header: the 256-byte tables.
constexpr uint32_t MAX_BLOCK = 256;

void EncodeHeader(uint8_t* out, uint16_t direction, uint16_t request, uint16_t value,
                  uint16_t index)
{
    const uint16_t fields[4] = {direction, request, value, index};
    for (int i = 0; i < 4; ++i) {
        out[2 * i] = static_cast<uint8_t>(fields[i]);
        out[2 * i + 1] = static_cast<uint8_t>(fields[i] >> 8);
    }
}

CameraDriver* Driver()
{
    return CameraInstalledDriver();
}

}  // namespace

// ---- Register primitives -------------------------------------------------------------------

int ChannelReadRegister(unsigned index, uint16_t* value)
{
    uint8_t header[8];
    EncodeHeader(header, VENDOR_DIRECTION_READ, VENDOR_REQUEST_READ, 0, static_cast<uint16_t>(index));
    uint8_t reply[2] = {0, 0};
    uint32_t returned = 0;
    if (Driver() == nullptr ||
        Driver()->IoControl(g_Device, IOCTL_CAMERA_VENDOR_REQUEST, header, 8, reply, 2, &returned) != 0)
        return 1;
    *value = static_cast<uint16_t>(reply[0] | (reply[1] << 8));
    return 0;
}

int ChannelWriteRegister(unsigned index, uint16_t value)
{
    uint8_t header[8];
    EncodeHeader(header, VENDOR_DIRECTION_WRITE, VENDOR_REQUEST_WRITE, value, static_cast<uint16_t>(index));
    uint32_t returned = 0;
    if (Driver() == nullptr)
        return 1;
    return Driver()->IoControl(g_Device, IOCTL_CAMERA_VENDOR_REQUEST, header, 8, nullptr, 0, &returned) == 0 ? 0 : 1;
}

int ChannelWriteBlock(unsigned index, const void* data, uint32_t length)
{
    if (Driver() == nullptr || length > MAX_BLOCK)
        return 1;
    uint8_t request[8 + MAX_BLOCK];
    EncodeHeader(request, VENDOR_DIRECTION_WRITE, VENDOR_REQUEST_WRITE, 0, static_cast<uint16_t>(index));
    std::memcpy(request + 8, data, length);
    uint32_t returned = 0;
    return Driver()->IoControl(g_Device, IOCTL_CAMERA_VENDOR_REQUEST, request, 8 + length, nullptr, 0, &returned) == 0 ? 0 : 1;
}

int ChannelRawRead(unsigned index, void* buffer, uint32_t length, uint32_t* returned)
{
    uint8_t header[8];
    EncodeHeader(header, VENDOR_DIRECTION_READ, VENDOR_REQUEST_READ, 0, static_cast<uint16_t>(index));
    uint32_t count = 0;
    if (Driver() == nullptr ||
        Driver()->IoControl(g_Device, IOCTL_CAMERA_VENDOR_REQUEST, header, 8, buffer, length, &count) != 0)
        return 1;
    // A driver that claims more than it was given is not believed.
    *returned = count > length ? length : count;
    return 0;
}

int ChannelReadDeviceInfo(DeviceInfoBlock* info)
{
    uint8_t block[sizeof(DeviceInfoBlock)];
    uint32_t returned = 0;
    if (Driver() == nullptr ||
        Driver()->IoControl(g_Device, IOCTL_CAMERA_DEVICE_INFO, nullptr, 0, block, sizeof block, &returned) != 0)
        return 1;
    std::memcpy(info, block, sizeof block);
    return 0;
}

int ChannelReadStream(void* buffer, uint32_t length, uint32_t* bytesRead)
{
    uint32_t count = 0;
    if (Driver() == nullptr || Driver()->Read(g_Device, buffer, length, &count) != 0)
        return 1;
    *bytesRead = count > length ? length : count;
    return 0;
}

// ---- Open and close ------------------------------------------------------------------------

int CameraOpen()
{
    if (g_Device != INVALID_DEVICE_HANDLE)
        return 0;
    CameraDriver* driver = Driver();
    char16_t path[DEVICE_PATH_UNITS] = {};
    if (driver == nullptr || driver->FindInterfacePath(CAMERA_INTERFACE_GUID, path) != 0) {
        CameraClose();
        return 1;
    }
    path[DEVICE_PATH_UNITS - 1] = 0;
    g_Device = driver->Open(path);
    if (g_Device == INVALID_DEVICE_HANDLE) {
        CameraClose();
        return 1;
    }

    g_Link = CameraLinkState{};
    g_Link.frameLock = new (std::nothrow) std::timed_mutex;
    if (g_Link.frameLock == nullptr) {
        CameraClose();
        return 1;
    }
    // A camera without its information block still works; the fields then read as zero.
    if (ChannelReadDeviceInfo(&g_Link.info) != 0)
        g_Link.info = DeviceInfoBlock{};

    StoreModeDefaults();
    ProgramCameraAtOpen();

    if (JpegDecoderCreate(&g_Link.decoder, JPEG_OUTPUT_YCBYCR, 0) != JPEG_OK) {
        g_Link.decoderCreated = 0;
        g_Link.decoder = nullptr;
        CameraClose();
        return 1;
    }
    g_Link.decoderCreated = 1;
    return 0;
}

int CameraClose()
{
    if (g_Device != INVALID_DEVICE_HANDLE) {
        StopStreaming();
        g_Link.enableShadow = 0;
        ChannelWriteRegister(23, 0);
        if (Driver() != nullptr)
            Driver()->Close(g_Device);
        g_Device = INVALID_DEVICE_HANDLE;
    }
    FreeFrameBuffers();
    if (g_Link.decoderCreated) {
        JpegDecoderDestroy(&g_Link.decoder);
        g_Link.decoderCreated = 0;
    }
    delete g_Link.frameLock;
    g_Link.frameLock = nullptr;
    return 0;
}

const CameraLinkState& CameraGetLinkState()
{
    return g_Link;
}

bool CameraIsOpen()
{
    return g_Device != INVALID_DEVICE_HANDLE;
}
