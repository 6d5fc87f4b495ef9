// The protocol front: handles, vendor requests on the register file, the information block,
// controller command decoding and the frame stream's gates and framing.
#include "camera_front/camera_front.h"

#include <algorithm>
#include <cstring>

#include "camera_front/device_protocol.h"

namespace {

using namespace vcam;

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

constexpr uint16_t INFO_BLOCK_REVISION = 1;  // information word 1

// Built from single bytes, so neither the pointer's alignment nor the host's byte order matters:
// the bytes 34 12 give 0x1234.
inline uint16_t GetLe16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The reverse of GetLe16: 0x0100 is stored as 00 01.
inline void PutLe16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// An ASCII text as zero-terminated UTF-16 into a field of INFO_TEXT_UNITS units.
void PutInfoText(uint8_t* field, const std::string& text)
{
    // At most INFO_TEXT_UNITS - 1 = 255 units are written, so a 300-character text is cut there.
    // The terminator is not written here: the caller must have zeroed the field first, as
    // ReadDeviceInfo does with the whole block.
    const size_t units = std::min<size_t>(text.size(), INFO_TEXT_UNITS - 1);
    // The cast to uint8_t keeps a char above 0x7F from being sign-extended: 0xE9 becomes the unit
    // 0x00E9, not 0xFFE9.
    for (size_t i = 0; i < units; ++i)
        PutLe16(field + 2 * i, static_cast<uint8_t>(text[i]));
}

bool SameGuid(const DeviceInterfaceGuid& a, const DeviceInterfaceGuid& b)
{
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

// ---- Motion codes --------------------------------------------------------------------------
enum class Motion { Zoom, Pan, Tilt };

// One row translates a controller code into the arguments of a CameraHead call, so ExecuteMotion
// needs one branch per axis instead of one per code.
struct MotionCode {
    uint16_t code;
    Motion motion;
    int direction;  // zoom: +1 in; pan: +1 right; tilt: +1 up
    int speedSet;   // 0 slow, 1 medium, 2 fast
};

// Every continuous-motion code, looked up by code.
constexpr MotionCode MOTION_CODES[] = {
    {CMD_ZOOM_IN_SLOW, Motion::Zoom, +1, 0},  {CMD_ZOOM_IN, Motion::Zoom, +1, 1},
    {CMD_ZOOM_IN_FAST, Motion::Zoom, +1, 2},  {CMD_ZOOM_OUT_SLOW, Motion::Zoom, -1, 0},
    {CMD_ZOOM_OUT, Motion::Zoom, -1, 1},      {CMD_ZOOM_OUT_FAST, Motion::Zoom, -1, 2},
    {CMD_PAN_LEFT_SLOW, Motion::Pan, -1, 0},  {CMD_PAN_LEFT_MED, Motion::Pan, -1, 1},
    {CMD_PAN_LEFT_FAST, Motion::Pan, -1, 2},  {CMD_PAN_RIGHT_SLOW, Motion::Pan, +1, 0},
    {CMD_PAN_RIGHT_MED, Motion::Pan, +1, 1},  {CMD_PAN_RIGHT_FAST, Motion::Pan, +1, 2},
    {CMD_TILT_UP_SLOW, Motion::Tilt, +1, 0},  {CMD_TILT_UP_MED, Motion::Tilt, +1, 1},
    {CMD_TILT_UP_FAST, Motion::Tilt, +1, 2},  {CMD_TILT_DOWN_SLOW, Motion::Tilt, -1, 0},
    {CMD_TILT_DOWN_MED, Motion::Tilt, -1, 1}, {CMD_TILT_DOWN_FAST, Motion::Tilt, -1, 2},
};

// Null means the code starts no continuous motion. The stop, step, home and position codes are not
// in the table either; ExecuteMotion handles them in its own switch. The pointer refers to the
// static table and stays valid.
const MotionCode* FindMotion(uint16_t code)
{
    for (const MotionCode& m : MOTION_CODES)
        if (m.code == code)
            return &m;
    return nullptr;
}

// The value is unsigned, so only the upper end needs a limit: 300 becomes 255.
int ClampByte(uint16_t value)
{
    return std::min<int>(value, 255);
}

}  // namespace

// Both references are kept, so the back and the clock must outlive the front. The back must
// already answer Identity and CanFocusAuto here, because PowerCycle asks for both.
CameraFront::CameraFront(CameraBack& back, Clock& clock)
    : m_Back(back), m_Clock(clock), m_FocusMode(back.CanFocusAuto() ? FOCUS_MODE_AUTO : FOCUS_MODE_MANUAL)
{
    PowerCycle();
}

// m_NextHandle is deliberately not reset: a handle given out before the power cycle then differs
// from the one the next Open returns, and calls with the old one fail.
void CameraFront::PowerCycle()
{
    // Zeroed run and enable registers make every read fail until the host writes 1 to both. The
    // fill also wipes the sensor size, so those two registers are set after it, and directly,
    // because WriteRegister ignores them.
    std::fill(std::begin(m_Registers), std::end(m_Registers), uint16_t{0});
    m_Picture = PictureSettings{};
    m_FocusMode = m_Back.CanFocusAuto() ? FOCUS_MODE_AUTO : FOCUS_MODE_MANUAL;
    m_FlashArmed = false;
    m_Handle = INVALID_DEVICE_HANDLE;
    m_Registers[REG_SENSOR_WIDTH] = static_cast<uint16_t>(m_Back.Identity().sensorWidth);
    m_Registers[REG_SENSOR_HEIGHT] = static_cast<uint16_t>(m_Back.Identity().sensorHeight);
    // Power-on tables: what the station sends for quality 75 (the standard tables halved),
    // and the tone curve that shows the scene's own levels.
    for (int k = 0; k < 64; ++k) {
        // m_QuantTable is in zig-zag order, as the host sends it, while the standard tables are in
        // natural order. For k = 2 the natural index is 8, so the entry is 12 / 2 = 6; odd values
        // round down, 11 to 5.
        m_QuantTable[k] = static_cast<uint16_t>(std::max(STANDARD_LUMA[ZIGZAG_TO_NATURAL[k]] / 2, 1));
        // Chroma fills the second half, entries 64..127; its first is 17 / 2 = 8.
        m_QuantTable[64 + k] = static_cast<uint16_t>(std::max(STANDARD_CHROMA[ZIGZAG_TO_NATURAL[k]] / 2, 1));
    }
    BuildPowerOnToneTable(m_ToneTable);
}

// ---- Driver operations ---------------------------------------------------------------------

int CameraFront::FindInterfacePath(const DeviceInterfaceGuid& classGuid, char16_t* path)
{
    const std::u16string& own = m_Back.Identity().path;
    // The length test uses >= so that the terminator also fits; the caller's buffer must hold
    // DEVICE_PATH_UNITS units. On failure nothing is written to it.
    if (path == nullptr || own.size() >= static_cast<size_t>(DEVICE_PATH_UNITS) || m_Back.Lost() ||
        !SameGuid(classGuid, CAMERA_INTERFACE_GUID) || !m_Back.Present())
        return 1;
    std::copy(own.begin(), own.end(), path);
    path[own.size()] = 0;
    return 0;
}

// Only one handle is open at a time: a second Open fails until Close or PowerCycle. The path is
// compared before Attach, so a wrong path never reaches the device.
DeviceHandle CameraFront::Open(const char16_t* path)
{
    if (path == nullptr || m_Back.Lost() || IsOpen())
        return INVALID_DEVICE_HANDLE;
    // Compares up to our path's terminator, stopping at the first difference, so a shorter
    // path is never read past its own terminator.
    const std::u16string& own = m_Back.Identity().path;
    // The bound includes the terminator's index, so a longer path that merely begins with ours is
    // refused too.
    for (size_t i = 0; i <= own.size(); ++i) {
        if (path[i] != own.c_str()[i])
            return INVALID_DEVICE_HANDLE;
    }
    // A failed Attach leaves m_Handle invalid, so Open can simply be tried again.
    if (!m_Back.Attach())
        return INVALID_DEVICE_HANDLE;
    // A device behind the back may only now tell whether it focuses by itself: one that cannot
    // answers manual from here on, one that can is put in the mode the camera answers.
    if (!m_Back.CanFocusAuto())
        m_FocusMode = FOCUS_MODE_MANUAL;
    else
        m_Back.SetFocusAuto(m_FocusMode == FOCUS_MODE_AUTO);
    // The first open yields 0x5643, the next 0x5644, which is how a handle from an earlier open is
    // recognised as stale.
    m_Handle = m_NextHandle++;
    return m_Handle;
}

// A stale or repeated Close does nothing, so it cannot detach the device under a newer handle.
void CameraFront::Close(DeviceHandle handle)
{
    if (IsOpen() && handle == m_Handle) {
        m_Handle = INVALID_DEVICE_HANDLE;
        m_Back.Detach();
    }
}

// Returns 0 on success and 1 on any failure. A failed request leaves *bytesReturned untouched, so
// callers must look at the result first.
int CameraFront::IoControl(DeviceHandle handle, uint32_t code, const void* input, uint32_t inputLength, void* output,
                           uint32_t outputLength, uint32_t* bytesReturned)
{
    if (!IsOpen() || handle != m_Handle || m_Back.Lost())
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

int CameraFront::Read(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead)
{
    // The kind can be dropped: with packedWelcome false, a read that succeeds always leaves it at
    // AsAsked.
    StreamFrame kind = StreamFrame::AsAsked;
    return ReadFrame(handle, buffer, length, bytesRead, false, &kind);
}

int CameraFront::ReadStream(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead,
                            StreamFrame* kind)
{
    // kind must not be null, since ReadFrame writes it before any check.
    return ReadFrame(handle, buffer, length, bytesRead, true, kind);
}

int CameraFront::ReadFrame(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead,
                           bool packedWelcome, StreamFrame* kind)
{
    *kind = StreamFrame::AsAsked;
    if (!IsOpen() || handle != m_Handle || m_Back.Lost())
        return 1;
    // Asked before the buffer and register gates, so the back also hears of reads that those go on
    // to refuse. None of the refusals up to the frame request spends an armed flash.
    if (!m_Back.BeginRead())
        return 1;
    if (buffer == nullptr || length == 0)
        return 1;
    // Exactly 1 counts; any other nonzero value leaves the stream stopped.
    if (m_Registers[REG_STREAM_RUN] != 1 || m_Registers[REG_ENABLE] != 1)
        return 1;
    const int width = m_Registers[REG_OUTPUT_WIDTH];
    const int height = m_Registers[REG_OUTPUT_HEIGHT];
    // With a 640 x 480 sensor, 640 x 480 passes, while 642 x 480 is too wide and 321 x 240 has an
    // odd side. Packed 4:2:2 shares its colour samples between two neighbouring pixels, so an odd
    // width would leave half a pair.
    if (width == 0 || height == 0 || width % 2 != 0 || height % 2 != 0 || width > m_Back.Identity().sensorWidth ||
        height > m_Back.Identity().sensorHeight)
        return 1;
    // After power-on the register holds 0, so packed frames are the default until the host writes
    // 16.
    const uint16_t mode = m_Registers[REG_TRANSFER_MODE];
    if (mode != TRANSFER_COMPRESSED && mode != TRANSFER_PACKED)
        return 1;

    // The request points into the front's own tables and settings instead of copying them; it is
    // meant for the duration of the back's ReadFrame call.
    FrameRequest request;
    request.width = width;
    request.height = height;
    request.compressed = mode == TRANSFER_COMPRESSED;
    request.quantTables = m_QuantTable;
    request.toneTable = m_ToneTable;
    request.picture = &m_Picture;
    // Taken before the flag is cleared below; the other order would never fire the flash.
    request.flashFired = m_FlashArmed;
    // In packed mode the frame already is what was asked for, so nothing extra is welcomed and the
    // back must leave `packed` false.
    request.packedWelcome = packedWelcome && request.compressed;
    // An armed flash is spent by the frame it fires in, delivered or not.
    m_FlashArmed = false;
    bool packed = false;
    // An empty frame counts as a failure, so a successful read delivers at least one byte.
    if (!m_Back.ReadFrame(request, &m_Frame, &packed) || m_Frame.empty())
        return 1;
    if (packed && request.packedWelcome)
        *kind = StreamFrame::Packed;
    else if (packed)
        return 1;  // a back that packs a frame nobody welcomed has failed the read
    // A buffer smaller than the frame gets only its beginning: of 50000 bytes, a 40000-byte buffer
    // takes the first 40000. The rest is not kept, because the next read asks the back for a new
    // frame.
    const size_t delivered = std::min<size_t>(m_Frame.size(), length);
    std::memcpy(buffer, m_Frame.data(), delivered);
    if (bytesRead != nullptr)
        *bytesRead = static_cast<uint32_t>(delivered);
    return 0;
}

// ---- Register requests ---------------------------------------------------------------------

int CameraFront::VendorRequest(const uint8_t* input, uint32_t inputLength, void* output, uint32_t outputLength,
                               uint32_t* bytesReturned)
{
    // Must come before the header fields are decoded, and it also keeps the data length computed
    // for writes from wrapping below zero.
    if (input == nullptr || inputLength < VENDOR_HEADER_BYTES)
        return 1;
    const uint16_t direction = GetLe16(input);
    const uint16_t request = GetLe16(input + 2);
    const uint16_t value = GetLe16(input + 4);
    // Comes from an unsigned 16-bit field, so it cannot be negative and the upper bound is the
    // only check needed.
    const int index = GetLe16(input + 6);
    if (index >= REGISTER_COUNT)
        return 1;

    if (direction == DIRECTION_READ && request == REQUEST_READ) {
        // The registers from `index` on, two bytes each, as many as the output asks for up to
        // the last register; an odd length ends with a low byte.
        if (inputLength != VENDOR_HEADER_BYTES || output == nullptr || outputLength == 0)
            return 1;
        // From register 510 two registers remain, so a request for 10 bytes returns 4 and reports
        // 4.
        const uint32_t available = static_cast<uint32_t>(REGISTER_COUNT - index) * 2;
        const uint32_t count = std::min(outputLength, available);
        uint8_t* out = static_cast<uint8_t*>(output);
        for (uint32_t b = 0; b < count; ++b) {
            // Byte 3 of a read from register 26 is the high byte of register 27.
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
            // Without data, the header's own value field is what gets written; with data, that
            // field is ignored.
            WriteRegister(index, value);
        } else if (dataLength == TABLE_BLOCK_BYTES && index == REG_QUANT_TABLES) {
            // Entries are stored as sent, zig-zag and unchecked; NaturalQuantTables limits them
            // when a frame's tables are needed.
            for (int i = 0; i < 128; ++i)
                m_QuantTable[i] = GetLe16(data + 2 * i);
        } else if (dataLength == TABLE_BLOCK_BYTES && index == REG_TONE_TABLE) {
            // The entries are single bytes, so no byte order conversion is needed.
            std::memcpy(m_ToneTable, data, sizeof m_ToneTable);
        } else if (dataLength <= RAW_BLOCK_MAX_BYTES) {
            // One register from bytes 1..2, the next from bytes 3..4 (little-endian).
            if (dataLength > 2 && index + 1 >= REGISTER_COUNT)
                return 1;
            // A single data byte leaves the high byte 0. The lower register is written first: four
            // bytes sent to register 6 set the stream flag and then execute a command through
            // register 7. The range check above precedes both writes, so a block running past
            // register 511 changes nothing.
            WriteRegister(index, static_cast<uint16_t>(data[0] | (dataLength > 1 ? data[1] << 8 : 0)));
            if (dataLength > 2)
                WriteRegister(index + 1, static_cast<uint16_t>(data[2] | (dataLength > 3 ? data[3] << 8 : 0)));
        } else {
            // Reached by data longer than 4 bytes that is not a 256-byte block for register 25 or
            // 13.
            return 1;
        }
        if (bytesReturned != nullptr)
            *bytesReturned = 0;
        return 0;
    }
    return 1;
}

void CameraFront::WriteRegister(int index, uint16_t value)
{
    // The write is dropped silently, and the host's request still succeeds.
    if (index == REG_SENSOR_WIDTH || index == REG_SENSOR_HEIGHT)
        return;
    // Stored before it is executed, so register 7 reads back as the last code. The old value is
    // not compared: writing the same code again executes it again, which repeated steps rely on.
    // Parameters must be in registers 26 and 4 before the code is written.
    m_Registers[index] = value;
    if (index == REG_COMMAND)
        Execute(value);
}

int CameraFront::ReadDeviceInfo(void* output, uint32_t outputLength, uint32_t* bytesReturned) const
{
    // The block is given whole or not at all; a buffer shorter than 1542 bytes fails.
    if (!m_Back.InfoReadable() || output == nullptr || outputLength < INFO_BLOCK_BYTES)
        return 1;
    const CameraIdentity& id = m_Back.Identity();
    uint8_t* block = static_cast<uint8_t*>(output);
    // Provides the zero terminators and the padding that PutInfoText leaves out. The fields then
    // fill the block without gaps: text 1 occupies 4..515, word 3 starts at 516, text 2 at 518 and
    // text 3 at 1030, ending at 1542.
    std::memset(block, 0, INFO_BLOCK_BYTES);
    PutLe16(block + INFO_WORD_1_OFFSET, INFO_BLOCK_REVISION);
    PutLe16(block + INFO_WORD_2_OFFSET, static_cast<uint16_t>(id.model));
    PutInfoText(block + INFO_TEXT_1_OFFSET, id.name);
    PutLe16(block + INFO_WORD_3_OFFSET, id.firmwareWord);
    PutInfoText(block + INFO_TEXT_2_OFFSET, id.serial);
    PutInfoText(block + INFO_TEXT_3_OFFSET, id.firmware);
    if (bytesReturned != nullptr)
        *bytesReturned = INFO_BLOCK_BYTES;
    return 0;
}

// ---- Controller ----------------------------------------------------------------------------

// Executes the code just written to register 7 at the clock's time, with the parameters of
// registers 26 and 4 and replies into them. Unknown codes change nothing; the back hears of
// every change of the picture settings.
void CameraFront::Execute(uint16_t code)
{
    const int64_t now = m_Clock.NowMs();
    // The groups share no codes; the first to claim one ends the search. What remains is a picture
    // command or unknown.
    if (ExecuteMotion(code, now) || ExecuteControl(code, now))
        return;
    // Comparing copies means a command that leaves the settings equal, such as setting contrast to
    // 300 when it is already 255, does not reach the back.
    const PictureSettings before = m_Picture;
    ExecutePicture(code);
    if (!(before == m_Picture))
        m_Back.PictureChanged(m_Picture);
}

// The head's commands: runs, stops, single steps, home, zoom position and relative moves.
bool CameraFront::ExecuteMotion(uint16_t code, int64_t now)
{
    CameraHead& head = m_Back.Head();
    const uint16_t param1 = m_Registers[REG_PARAM1];
    const uint16_t param2 = m_Registers[REG_PARAM2];
    if (const MotionCode* m = FindMotion(code)) {
        switch (m->motion) {
        case Motion::Zoom:
            head.RunZoom(now, m->direction, m->speedSet);
            break;
        case Motion::Pan:
            // The other axis is passed as 0, so starting a pan ends a running tilt and the other
            // way round; these codes cannot run both axes at once.
            head.RunPanTilt(now, m->direction, 0, m->speedSet);
            break;
        case Motion::Tilt:
            head.RunPanTilt(now, 0, m->direction, m->speedSet);
            break;
        }
        return true;
    }
    switch (code) {
    case CMD_ZOOM_STOP:
        head.RunZoom(now, 0, 0);
        return true;
    case CMD_PAN_TILT_STOP:
        head.RunPanTilt(now, 0, 0, 0);
        return true;
    case CMD_STEP_UP:
        head.StepPanTilt(now, 0, +1);
        return true;
    case CMD_STEP_DOWN:
        head.StepPanTilt(now, 0, -1);
        return true;
    case CMD_STEP_RIGHT:
        head.StepPanTilt(now, +1, 0);
        return true;
    case CMD_STEP_LEFT:
        head.StepPanTilt(now, -1, 0);
        return true;
    case CMD_HOME:
        head.Home(now);
        return true;
    case CMD_ZOOM_TO:
        // The register's full range of 0..65535 is passed on; the front applies no limit of its
        // own.
        head.ZoomTo(now, param1);
        return true;
    case CMD_GET_ZOOM:
        // The reply replaces the parameter in register 26, where the host then reads it.
        m_Registers[REG_PARAM1] = static_cast<uint16_t>(head.ZoomPosition(now));
        return true;
    case CMD_MOVE_BY:
        // The registers are unsigned but the steps are signed: 0xFFF6 means -10. Parameter 1 is
        // pan, parameter 2 tilt.
        head.MoveBy(now, static_cast<int16_t>(param1), static_cast<int16_t>(param2));
        return true;
    default:
        return false;
    }
}

// Queries, focus and the flash. The flash level is read from every frame request, so setting it
// is no change of the picture the back is told of.
bool CameraFront::ExecuteControl(uint16_t code, int64_t now)
{
    // Code 100 sets level 0, 110 level 10 and 132 level 32. The range 0x64..0x84 overlaps no other
    // controller code.
    if (code >= CMD_FLASH_LEVEL_FIRST && code <= CMD_FLASH_LEVEL_LAST) {
        m_Picture.flashLevel = code - CMD_FLASH_LEVEL_FIRST;
        return true;
    }
    // A reference, so assigning to it below writes the reply into register 26.
    uint16_t& param1 = m_Registers[REG_PARAM1];
    switch (code) {
    case CMD_STATUS:
        // Status answers in register 4, unlike the model and focus queries, which answer in 26.
        m_Registers[REG_PARAM2] = m_Back.Ready(now) ? STATUS_READY : STATUS_BOOTING;
        return true;
    case CMD_GET_MODEL:
        param1 = static_cast<uint16_t>(m_Back.Identity().model);
        return true;
    case CMD_GET_FOCUS_MODE:
        param1 = m_FocusMode;
        return true;
    case CMD_FOCUS_AUTO:
        // A camera that cannot focus by itself still accepts the code but stays manual; the host
        // finds out by querying the focus mode.
        if (m_Back.CanFocusAuto()) {
            m_FocusMode = FOCUS_MODE_AUTO;
            m_Back.SetFocusAuto(true);
        }
        return true;
    case CMD_FOCUS_MANUAL:
        m_FocusMode = FOCUS_MODE_MANUAL;
        m_Back.SetFocusAuto(false);
        return true;
    case CMD_FLASH_ARM:
        // Stays armed until a frame is requested from the back, the host disarms it or the power
        // cycles.
        m_FlashArmed = true;
        return true;
    case CMD_FLASH_DISARM:
        m_FlashArmed = false;
        return true;
    default:
        return false;
    }
}

// White balance, colour, brightness, contrast, aperture and iris. The automatic balance holds
// the neutral gains and ignores set commands; manual holds whatever gains it had and takes new
// ones.
void CameraFront::ExecutePicture(uint16_t code)
{
    uint16_t& param1 = m_Registers[REG_PARAM1];
    uint16_t& param2 = m_Registers[REG_PARAM2];
    switch (code) {
    case CMD_WHITE_AUTO:
        m_Picture.whiteAuto = true;
        // Overwrites any manual gains, so a later switch to manual starts from the neutral ones.
        m_Picture.redGain = WHITE_NEUTRAL_RED;
        m_Picture.blueGain = WHITE_NEUTRAL_BLUE;
        break;
    case CMD_WHITE_MANUAL:
        m_Picture.whiteAuto = false;
        break;
    case CMD_SET_RED:
        if (!m_Picture.whiteAuto)
            m_Picture.redGain = ClampByte(param1);
        break;
    // Blue takes its value from parameter 2 and answers there as well, while red uses parameter 1.
    case CMD_SET_BLUE:
        if (!m_Picture.whiteAuto)
            m_Picture.blueGain = ClampByte(param2);
        break;
    case CMD_GET_RED:
        param1 = static_cast<uint16_t>(m_Picture.redGain);
        break;
    case CMD_GET_BLUE:
        param2 = static_cast<uint16_t>(m_Picture.blueGain);
        break;
    case CMD_SET_COLOR:
        m_Picture.colour = ClampByte(param1);
        break;
    case CMD_SET_BRIGHTNESS:
        m_Picture.brightness = ClampByte(param1);
        break;
    case CMD_SET_CONTRAST:
        m_Picture.contrast = ClampByte(param1);
        break;
    case CMD_SET_APERTURE:
        // Unlike the settings above, this one is not limited to 255.
        m_Picture.aperture = param1;
        break;
    case CMD_DARKER:
        // Each command moves the iris one step. At the end of the range the value stays the same,
        // so the back is not told.
        m_Picture.iris = std::max(m_Picture.iris - 1, IRIS_MIN);
        break;
    case CMD_BRIGHTER:
    case CMD_BRIGHTER_LEGACY:
        m_Picture.iris = std::min(m_Picture.iris + 1, IRIS_MAX);
        break;
    case CMD_IRIS_MANUAL:
        // No controller code undoes this; PowerCycle restores the default settings.
        m_Picture.irisManual = true;
        break;
    default:
        break;
    }
}

// ---- Inspection ----------------------------------------------------------------------------

uint16_t CameraFront::Register(int index) const
{
    // A 0 can also be the stored value, so the result does not tell a bad index from an empty
    // register.
    return index >= 0 && index < REGISTER_COUNT ? m_Registers[index] : 0;
}

// ---- Frame tables --------------------------------------------------------------------------

const uint8_t ZIGZAG_TO_NATURAL[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// Needs 128 entries behind request.quantTables. The zig-zag table names every index once, so all
// 64 entries of both outputs are written. Entry k = 2, for example, lands at index 8, the start of
// the second row.
void NaturalQuantTables(const FrameRequest& request, uint16_t luma[64], uint16_t chroma[64])
{
    for (int k = 0; k < 64; ++k) {
        // A 0 becomes 1, since a quantiser step of 0 cannot be divided by, and 300 becomes 255.
        // Only the output is limited; the request's table keeps its values.
        luma[ZIGZAG_TO_NATURAL[k]] = std::clamp<uint16_t>(request.quantTables[k], 1, 255);
        chroma[ZIGZAG_TO_NATURAL[k]] = std::clamp<uint16_t>(request.quantTables[64 + k], 1, 255);
    }
}
