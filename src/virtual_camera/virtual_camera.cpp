// The virtual camera's driver boundary: handles, vendor requests on the register file, the
// information block and the frame stream.
#include "virtual_camera/virtual_camera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "virtual_camera/device_protocol.h"
#include "virtual_camera/frame_encoder.h"

namespace {

using namespace vcam;

// Zig-zag position -> natural (row-major) index of an 8 x 8 block.
constexpr uint8_t ZIGZAG_TO_NATURAL[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// The standard quantisation tables (ITU-T T.81 Annex K, K.1 luminance and K.2 chrominance),
// in natural order, indexed by row x 8 + column.
constexpr uint8_t STANDARD_LUMA[64] = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99,
};
constexpr uint8_t STANDARD_CHROMA[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

constexpr char INFO_TEXT_NAME[] = "Orbel Vistrel Virtual PTZ Camera";
constexpr char INFO_TEXT_FIRMWARE[] = "Virtual camera firmware 1.0";
constexpr uint16_t INFO_BLOCK_REVISION = 1;  // word 1
constexpr uint16_t INFO_FIRMWARE = 0x0100;   // word 3: firmware 1.0

inline uint16_t GetLe16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline void PutLe16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// An ASCII text as zero-terminated UTF-16 into a field of INFO_TEXT_UNITS units.
void PutInfoText(uint8_t* field, const std::string& text)
{
    const size_t units = std::min<size_t>(text.size(), INFO_TEXT_UNITS - 1);
    for (size_t i = 0; i < units; ++i)
        PutLe16(field + 2 * i, static_cast<uint8_t>(text[i]));
}

bool SameGuid(const DeviceInterfaceGuid& a, const DeviceInterfaceGuid& b)
{
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

VirtualCameraOptions Limited(VirtualCameraOptions o)
{
    o.model = std::clamp(o.model, 0, VIRTUAL_MODEL_MAX);
    o.sensorWidth = std::clamp(o.sensorWidth, VIRTUAL_SENSOR_MIN, VIRTUAL_SENSOR_MAX);
    o.sensorHeight = std::clamp(o.sensorHeight, VIRTUAL_SENSOR_MIN, VIRTUAL_SENSOR_MAX);
    o.fps = std::clamp(o.fps, 0, VIRTUAL_FPS_MAX);
    o.unplugAt = std::clamp(o.unplugAt, 0, VIRTUAL_COUNT_MAX);
    o.corruptEvery = std::clamp(o.corruptEvery, 0, VIRTUAL_COUNT_MAX);
    o.truncateEvery = std::clamp(o.truncateEvery, 0, VIRTUAL_COUNT_MAX);
    return o;
}

}  // namespace

VirtualCamera::VirtualCamera(const VirtualCameraOptions& options, Clock& clock)
    : m_Options(Limited(options)), m_Clock(clock), m_Controller(m_Options)
{
    m_Registers[REG_SENSOR_WIDTH] = static_cast<uint16_t>(m_Options.sensorWidth);
    m_Registers[REG_SENSOR_HEIGHT] = static_cast<uint16_t>(m_Options.sensorHeight);
    // Power-on tables: what the station sends for quality 75 (the standard tables halved),
    // and the tone curve that shows the scene's own levels.
    for (int k = 0; k < 64; ++k) {
        m_QuantTable[k] = static_cast<uint16_t>(std::max(STANDARD_LUMA[ZIGZAG_TO_NATURAL[k]] / 2, 1));
        m_QuantTable[64 + k] = static_cast<uint16_t>(std::max(STANDARD_CHROMA[ZIGZAG_TO_NATURAL[k]] / 2, 1));
    }
    BuildPowerOnToneTable(m_ToneTable);
}

// ---- Driver operations ---------------------------------------------------------------------

int VirtualCamera::FindInterfacePath(const DeviceInterfaceGuid& classGuid, char16_t* path)
{
    if (path == nullptr || m_Options.absent || m_Unplugged || !SameGuid(classGuid, CAMERA_INTERFACE_GUID))
        return 1;
    static_assert(std::size(VIRTUAL_CAMERA_PATH) <= DEVICE_PATH_UNITS);
    std::copy(std::begin(VIRTUAL_CAMERA_PATH), std::end(VIRTUAL_CAMERA_PATH), path);
    return 0;
}

DeviceHandle VirtualCamera::Open(const char16_t* path)
{
    if (path == nullptr || m_Options.absent || m_Options.busy || m_Unplugged || IsOpen())
        return INVALID_DEVICE_HANDLE;
    // Compares up to our path's terminator, stopping at the first difference, so a shorter
    // path is never read past its own terminator.
    for (size_t i = 0; i < std::size(VIRTUAL_CAMERA_PATH); ++i) {
        if (path[i] != VIRTUAL_CAMERA_PATH[i])
            return INVALID_DEVICE_HANDLE;
    }
    m_Controller.PowerOn(m_Clock.NowMs());
    m_Handle = m_NextHandle++;
    return m_Handle;
}

void VirtualCamera::Close(DeviceHandle handle)
{
    if (IsOpen() && handle == m_Handle)
        m_Handle = INVALID_DEVICE_HANDLE;
}

int VirtualCamera::IoControl(DeviceHandle handle, uint32_t code, const void* input, uint32_t inputLength, void* output,
                             uint32_t outputLength, uint32_t* bytesReturned)
{
    if (!IsOpen() || handle != m_Handle || m_Unplugged)
        return 1;
    switch (code) {
    case IOCTL_CAMERA_VENDOR_REQUEST:
        return VendorRequest(static_cast<const uint8_t*>(input), inputLength, output, outputLength, bytesReturned);
    case IOCTL_CAMERA_DEVICE_INFO:
        return ReadDeviceInfo(output, outputLength, bytesReturned);
    default:
        return 1;
    }
}

int VirtualCamera::Read(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead)
{
    if (!IsOpen() || handle != m_Handle || m_Unplugged)
        return 1;
    ++m_ReadCalls;
    if (m_Options.unplugAt > 0 && m_ReadCalls >= m_Options.unplugAt) {
        m_Unplugged = true;
        return 1;
    }
    if (buffer == nullptr || length == 0)
        return 1;
    if (m_Registers[REG_STREAM_RUN] != 1 || m_Registers[REG_ENABLE] != 1)
        return 1;
    const int width = m_Registers[REG_OUTPUT_WIDTH];
    const int height = m_Registers[REG_OUTPUT_HEIGHT];
    if (width == 0 || height == 0 || width % 2 != 0 || height % 2 != 0 || width > m_Options.sensorWidth ||
        height > m_Options.sensorHeight)
        return 1;
    const uint16_t mode = m_Registers[REG_TRANSFER_MODE];
    if (mode != TRANSFER_COMPRESSED && mode != TRANSFER_PACKED)
        return 1;

    PaceFrame();
    if (!MakeFrame(width, height, mode == TRANSFER_COMPRESSED))
        return 1;
    const int64_t frameNumber = ++m_FramesDelivered;
    size_t size = m_Frame.size();
    if (m_Options.corruptEvery > 0 && frameNumber % m_Options.corruptEvery == 0) {
        if (mode == TRANSFER_COMPRESSED) {
            // A broken start-of-image marker: no decoder takes the frame.
            m_Frame[0] = 0x00;
            m_Frame[1] = 0x00;
        } else {
            // A lost byte: every sample slips into its neighbour's place.
            std::memmove(m_Frame.data(), m_Frame.data() + 1, size - 1);
            m_Frame[size - 1] = 0;
        }
    }
    if (m_Options.truncateEvery > 0 && frameNumber % m_Options.truncateEvery == 0)
        size /= 2;
    const size_t delivered = std::min<size_t>(size, length);
    std::memcpy(buffer, m_Frame.data(), delivered);
    if (bytesRead != nullptr)
        *bytesRead = static_cast<uint32_t>(delivered);
    return 0;
}

// ---- Register requests ---------------------------------------------------------------------

int VirtualCamera::VendorRequest(const uint8_t* input, uint32_t inputLength, void* output, uint32_t outputLength,
                                 uint32_t* bytesReturned)
{
    if (input == nullptr || inputLength < VENDOR_HEADER_BYTES)
        return 1;
    const uint16_t direction = GetLe16(input);
    const uint16_t request = GetLe16(input + 2);
    const uint16_t value = GetLe16(input + 4);
    const int index = GetLe16(input + 6);
    if (index >= REGISTER_COUNT)
        return 1;

    if (direction == DIRECTION_READ && request == REQUEST_READ) {
        // The registers from `index` on, two bytes each, as many as the output asks for up to
        // the last register; an odd length ends with a low byte.
        if (inputLength != VENDOR_HEADER_BYTES || output == nullptr || outputLength == 0)
            return 1;
        const uint32_t available = static_cast<uint32_t>(REGISTER_COUNT - index) * 2;
        const uint32_t count = std::min(outputLength, available);
        uint8_t* out = static_cast<uint8_t*>(output);
        for (uint32_t b = 0; b < count; ++b) {
            const uint16_t reg = m_Registers[index + b / 2];
            out[b] = static_cast<uint8_t>(b % 2 == 0 ? reg : reg >> 8);
        }
        if (bytesReturned != nullptr)
            *bytesReturned = count;
        return 0;
    }

    if (direction == DIRECTION_WRITE && request == REQUEST_WRITE) {
        const uint32_t dataLength = inputLength - VENDOR_HEADER_BYTES;
        const uint8_t* data = input + VENDOR_HEADER_BYTES;
        if (dataLength == 0) {
            WriteRegister(index, value);
        } else if (dataLength == TABLE_BLOCK_BYTES && index == REG_QUANT_TABLES) {
            for (int i = 0; i < 128; ++i)
                m_QuantTable[i] = GetLe16(data + 2 * i);
        } else if (dataLength == TABLE_BLOCK_BYTES && index == REG_TONE_TABLE) {
            std::memcpy(m_ToneTable, data, sizeof m_ToneTable);
        } else if (dataLength <= RAW_BLOCK_MAX_BYTES) {
            // One register from bytes 1..2, the next from bytes 3..4 (little-endian).
            if (dataLength > 2 && index + 1 >= REGISTER_COUNT)
                return 1;
            WriteRegister(index, static_cast<uint16_t>(data[0] | (dataLength > 1 ? data[1] << 8 : 0)));
            if (dataLength > 2)
                WriteRegister(index + 1, static_cast<uint16_t>(data[2] | (dataLength > 3 ? data[3] << 8 : 0)));
        } else {
            return 1;
        }
        if (bytesReturned != nullptr)
            *bytesReturned = 0;
        return 0;
    }
    return 1;
}

void VirtualCamera::WriteRegister(int index, uint16_t value)
{
    if (index == REG_SENSOR_WIDTH || index == REG_SENSOR_HEIGHT)
        return;
    m_Registers[index] = value;
    if (index == REG_COMMAND)
        m_Controller.Execute(value, &m_Registers[REG_PARAM1], &m_Registers[REG_PARAM2], m_Clock.NowMs());
}

int VirtualCamera::ReadDeviceInfo(void* output, uint32_t outputLength, uint32_t* bytesReturned) const
{
    if (m_Options.noInfo || output == nullptr || outputLength < INFO_BLOCK_BYTES)
        return 1;
    uint8_t* block = static_cast<uint8_t*>(output);
    std::memset(block, 0, INFO_BLOCK_BYTES);
    PutLe16(block + INFO_WORD_1_OFFSET, INFO_BLOCK_REVISION);
    PutLe16(block + INFO_WORD_2_OFFSET, static_cast<uint16_t>(m_Options.model));
    PutInfoText(block + INFO_TEXT_1_OFFSET, INFO_TEXT_NAME);
    PutLe16(block + INFO_WORD_3_OFFSET, INFO_FIRMWARE);
    char serial[32];
    std::snprintf(serial, sizeof serial, "VC-%05d-%04dx%04d", m_Options.model, m_Options.sensorWidth,
                  m_Options.sensorHeight);
    PutInfoText(block + INFO_TEXT_2_OFFSET, serial);
    PutInfoText(block + INFO_TEXT_3_OFFSET, INFO_TEXT_FIRMWARE);
    if (bytesReturned != nullptr)
        *bytesReturned = INFO_BLOCK_BYTES;
    return 0;
}

// ---- Frames --------------------------------------------------------------------------------

// Frames are due every 1000 / fps ms on a fixed schedule; a read before the next one is due
// sleeps until then, and a reader more than a frame late starts a new schedule.
void VirtualCamera::PaceFrame()
{
    if (m_Options.fps <= 0)
        return;
    const double interval = 1000.0 / m_Options.fps;
    const double now = static_cast<double>(m_Clock.NowMs());
    if (m_NextFrameMs < 0.0 || now >= m_NextFrameMs + interval)
        m_NextFrameMs = now;
    else if (m_NextFrameMs > now)
        m_Clock.SleepMs(static_cast<int>(std::ceil(m_NextFrameMs - now)));
    m_NextFrameMs += interval;
}

bool VirtualCamera::MakeFrame(int width, int height, bool compressed)
{
    const int64_t now = m_Clock.NowMs();
    SceneView view = m_Controller.ViewAt(now);
    view.grainSeed = static_cast<uint32_t>(m_FramesDelivered);
    FlashExposure flash;
    flash.fired = m_Controller.FireFlash();
    flash.level = m_Controller.Picture().flashLevel;
    flash.brighterOdd = m_Options.brighterFieldOdd;

    m_Rgb.resize(static_cast<size_t>(width) * height * 3);
    m_Sampler.Sample(view, width, height, m_Rgb.data());
    m_Pipeline.Configure(m_Controller.Picture(), m_ToneTable, flash, view.grain, view.grainSeed);
    m_Pipeline.Run(m_Rgb.data(), width, height);

    if (compressed) {
        FrameQuantTables tables;
        for (int k = 0; k < 64; ++k) {
            tables.luma[ZIGZAG_TO_NATURAL[k]] = std::clamp<uint16_t>(m_QuantTable[k], 1, 255);
            tables.chroma[ZIGZAG_TO_NATURAL[k]] = std::clamp<uint16_t>(m_QuantTable[64 + k], 1, 255);
        }
        m_Frame = EncodeCameraFrame(m_Rgb.data(), width, height, tables);
        return m_Frame.size() >= 2;
    }
    m_Frame.resize(static_cast<size_t>(width) * height * 2);
    ConvertRgbToPacked(m_Rgb.data(), width, height, m_Frame.data());
    return true;
}

// ---- Inspection ----------------------------------------------------------------------------

uint16_t VirtualCamera::Register(int index) const
{
    return index >= 0 && index < REGISTER_COUNT ? m_Registers[index] : 0;
}

const uint16_t* VirtualCamera::QuantTable() const
{
    return m_QuantTable;
}

const uint8_t* VirtualCamera::ToneTable() const
{
    return m_ToneTable;
}

int VirtualCamera::ZoomPosition() const
{
    return static_cast<int>(std::lround(m_Controller.ZoomAt(m_Clock.NowMs())));
}

SceneView VirtualCamera::CurrentView() const
{
    SceneView view = m_Controller.ViewAt(m_Clock.NowMs());
    view.grainSeed = static_cast<uint32_t>(m_FramesDelivered);
    return view;
}

std::unique_ptr<VirtualCamera> CreateVirtualCamera(const std::string& text, Clock& clock, std::string* error)
{
    VirtualCameraOptions options;
    if (!ParseVirtualCameraOptions(text, &options, error))
        return nullptr;
    return std::make_unique<VirtualCamera>(options, clock);
}
