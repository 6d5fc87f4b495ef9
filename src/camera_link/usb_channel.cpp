// Control channel: the link's register primitives, built on the driver's vendor request and
// device information codes on the open handle. The bottom of the link: it calls nothing else of
// the link.
#include "camera_link/camera_link.h"

#include <cstring>

namespace {

// Largest block a write sends after its header: the 256-byte tables.
constexpr uint32_t MAX_BLOCK = 256;

// Each field goes out low byte first, by shifts rather than a struct copy, so the layout does not
// depend on the host's byte order or padding. For index 23 (0x0017), bytes 6 and 7 become 0x17 and
// 0x00.
void EncodeHeader(uint8_t* out, uint16_t direction, uint16_t request, uint16_t value, uint16_t index)
{
    const uint16_t fields[4] = {direction, request, value, index};
    for (int i = 0; i < 4; ++i) {
        out[2 * i] = static_cast<uint8_t>(fields[i]);
        out[2 * i + 1] = static_cast<uint8_t>(fields[i] >> 8);
    }
}

}  // namespace

// ---- Register primitives -------------------------------------------------------------------

int CameraLink::ChannelReadRegister(unsigned index, uint16_t* value)
{
    uint8_t header[8];
    EncodeHeader(header, VENDOR_DIRECTION_READ, VENDOR_REQUEST_READ, 0, static_cast<uint16_t>(index));
    // Zeroed so that a byte the driver leaves unfilled reads as 0. The reply is little-endian:
    // 0x34, 0x12 gives 0x1234. On failure the caller's value is left untouched.
    uint8_t reply[2] = {0, 0};
    uint32_t returned = 0;
    if (m_Driver == nullptr ||
        m_Driver->IoControl(m_Device, IOCTL_CAMERA_VENDOR_REQUEST, header, 8, reply, 2, &returned) != 0)
        return 1;
    *value = static_cast<uint16_t>(reply[0] | (reply[1] << 8));
    return 0;
}

// The value travels inside the header, so no data follows it and no reply buffer is passed.
int CameraLink::ChannelWriteRegister(unsigned index, uint16_t value)
{
    uint8_t header[8];
    EncodeHeader(header, VENDOR_DIRECTION_WRITE, VENDOR_REQUEST_WRITE, value, static_cast<uint16_t>(index));
    uint32_t returned = 0;
    if (m_Driver == nullptr)
        return 1;
    return m_Driver->IoControl(m_Device, IOCTL_CAMERA_VENDOR_REQUEST, header, 8, nullptr, 0, &returned) == 0 ? 0 : 1;
}

// Header and data go out as one request, with the header's value field 0. The length is checked
// before the copy because the request array is fixed: 256 bytes of data fill all 264, and a longer
// block fails without reaching the driver.
int CameraLink::ChannelWriteBlock(unsigned index, const void* data, uint32_t length)
{
    if (m_Driver == nullptr || length > MAX_BLOCK)
        return 1;
    uint8_t request[8 + MAX_BLOCK];
    EncodeHeader(request, VENDOR_DIRECTION_WRITE, VENDOR_REQUEST_WRITE, 0, static_cast<uint16_t>(index));
    std::memcpy(request + 8, data, length);
    uint32_t returned = 0;
    return m_Driver->IoControl(m_Device, IOCTL_CAMERA_VENDOR_REQUEST, request, 8 + length, nullptr, 0, &returned) == 0
               ? 0
               : 1;
}

int CameraLink::ChannelRawRead(unsigned index, void* buffer, uint32_t length, uint32_t* returned)
{
    uint8_t header[8];
    EncodeHeader(header, VENDOR_DIRECTION_READ, VENDOR_REQUEST_READ, 0, static_cast<uint16_t>(index));
    uint32_t count = 0;
    if (m_Driver == nullptr ||
        m_Driver->IoControl(m_Device, IOCTL_CAMERA_VENDOR_REQUEST, header, 8, buffer, length, &count) != 0)
        return 1;
    // A driver that claims more than it was given is not believed.
    *returned = count > length ? length : count;
    return 0;
}

int CameraLink::ChannelReadDeviceInfo(DeviceInfoBlock* info)
{
    // Read into a local block first, so the caller's record changes only when the request
    // succeeds.
    uint8_t block[sizeof(DeviceInfoBlock)];
    uint32_t returned = 0;
    if (m_Driver == nullptr ||
        m_Driver->IoControl(m_Device, IOCTL_CAMERA_DEVICE_INFO, nullptr, 0, block, sizeof block, &returned) != 0)
        return 1;
    std::memcpy(info, block, sizeof block);
    return 0;
}

int CameraLink::ChannelReadStream(void* buffer, uint32_t length, uint32_t* bytesRead, StreamFrame* kind)
{
    uint32_t count = 0;
    if (m_Driver == nullptr)
        return 1;
    // A caller that passes kind lets the driver say what sort of frame it gave; without kind the
    // plain read is used. The count is then capped at the buffer's length, because
    // ReadCompressedFrame hands it to the decoder as the size of the data to parse.
    const int failed = kind != nullptr ? m_Driver->ReadStream(m_Device, buffer, length, &count, kind)
                                       : m_Driver->Read(m_Device, buffer, length, &count);
    if (failed != 0)
        return 1;
    *bytesRead = count > length ? length : count;
    return 0;
}
