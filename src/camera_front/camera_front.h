// The camera's protocol front at the driver boundary: handles, vendor requests on the register
// file, the quantisation and tone tables, controller command decoding with the picture
// settings it keeps, the information block and the frame stream's gates and framing. What
// lies behind it (the head that moves, the source of the pictures, the device's faults) is a
// CameraBack: the virtual camera's simulated head and scene, or a real device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "camera_link/camera_driver.h"
#include "platform/clock.h"
#include "camera_front/picture_settings.h"

// What a camera tells about itself in the information block and registers 33 and 34.
struct CameraIdentity {
    std::u16string path;    // the device path published and accepted by Open
    int model = 14;         // answered to the model query, information word 2
    int sensorWidth = 640;  // registers 33 and 34: the largest output size
    int sensorHeight = 480;
    std::string name;                // information text 1
    std::string serial;              // information text 2
    std::string firmware;            // information text 3
    uint16_t firmwareWord = 0x0100;  // information word 3
};

// The head behind the controller's motion codes. Directions: pan +1 turns the camera right,
// tilt +1 turns it up, zoom +1 zooms in; 0 stops that axis. Speed sets 0 slow, 1 medium,
// 2 fast. Zoom positions are the station's 0..17000. Every call carries the clock's time.
class CameraHead {
public:
    virtual ~CameraHead() = default;
    virtual void RunZoom(int64_t nowMs, int direction, int speedSet) = 0;
    virtual void ZoomTo(int64_t nowMs, int position) = 0;
    virtual int ZoomPosition(int64_t nowMs) = 0;
    // A new pan or tilt motion replaces the running one: an axis given 0 stops.
    virtual void RunPanTilt(int64_t nowMs, int pan, int tilt, int speedSet) = 0;
    // One single step at once; a running motion goes on from there.
    virtual void StepPanTilt(int64_t nowMs, int pan, int tilt) = 0;
    virtual void Home(int64_t nowMs) = 0;
    // A relative move by motor steps: one step moves the picture by 1 / f preview pixels, f
    // the correction factor of the current zoom position for the model the camera answers.
    virtual void MoveBy(int64_t nowMs, int panSteps, int tiltSteps) = 0;
};

// One frame as the front asks for it; the gates are checked already.
struct FrameRequest {
    int width = 0;
    int height = 0;
    bool compressed = true;                 // camera-layout JPEG, else packed 4:2:2
    const uint16_t* quantTables = nullptr;  // 128 entries, zig-zag, luma then chroma
    const uint8_t* toneTable = nullptr;     // 256 entries
    const PictureSettings* picture = nullptr;
    bool flashFired = false;  // the armed flash fires in this frame
    // A compressed frame was asked for, but the reader also takes a packed 4:2:2 one: a back
    // whose picture exists only as pixels (decoded to be cut out or scaled) gives those.
    bool packedWelcome = false;
};

// Zig-zag position -> natural (row-major) index of an 8 x 8 block.
extern const uint8_t ZIGZAG_TO_NATURAL[64];

// The request's quantisation tables in natural order, each entry limited to 1..255 as a
// baseline frame's tables are.
void NaturalQuantTables(const FrameRequest& request, uint16_t luma[64], uint16_t chroma[64]);

// What lies behind the front. One thread drives both.
class CameraBack {
public:
    virtual ~CameraBack() = default;
    virtual const CameraIdentity& Identity() const = 0;

    // ---- Device ----
    // The device interface exists now.
    virtual bool Present() = 0;
    // Opens the device behind the published path; false makes Open fail.
    virtual bool Attach() = 0;
    virtual void Detach() = 0;
    // True once the device is gone: every I/O control and read fails from then on.
    virtual bool Lost() const = 0;
    virtual bool InfoReadable() const { return true; }
    // Called for every read on the open handle before any other check; false fails it.
    virtual bool BeginRead() { return true; }

    // ---- Controller ----
    virtual bool Ready(int64_t nowMs) = 0;
    // False: automatic focus cannot be switched on (the focus mode stays manual).
    virtual bool CanFocusAuto() const = 0;
    virtual void SetFocusAuto(bool automatic) = 0;
    // The picture settings after a command changed them.
    virtual void PictureChanged(const PictureSettings& picture) = 0;
    virtual CameraHead& Head() = 0;

    // ---- Frames ----
    // The next frame into *frame, which is resized and reused from read to read; `*packed`
    // (false on entry) set when it is a packed frame given where the request welcomed one.
    // False makes the read fail.
    virtual bool ReadFrame(const FrameRequest& request, std::vector<uint8_t>* frame, bool* packed) = 0;
};

// Speaks the driver's protocol byte for byte over a CameraBack (README.md of this folder).
class CameraFront : public CameraDriver {
public:
    CameraFront(CameraBack& back, Clock& clock);

    // ---- CameraDriver ----
    int FindInterfacePath(const DeviceInterfaceGuid& classGuid, char16_t* path) override;
    DeviceHandle Open(const char16_t* path) override;
    int IoControl(DeviceHandle handle, uint32_t code, const void* input, uint32_t inputLength, void* output,
                  uint32_t outputLength, uint32_t* bytesReturned) override;
    int Read(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead) override;
    int ReadStream(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead,
                   StreamFrame* kind) override;
    void Close(DeviceHandle handle) override;

    // ---- Inspection ----
    uint16_t Register(int index) const;  // 0..511; 0 outside
    const uint16_t* QuantTable() const { return m_QuantTable; }
    const uint8_t* ToneTable() const { return m_ToneTable; }
    const PictureSettings& Picture() const { return m_Picture; }
    uint16_t FocusMode() const { return m_FocusMode; }
    bool FlashArmed() const { return m_FlashArmed; }
    bool IsOpen() const { return m_Handle != INVALID_DEVICE_HANDLE; }

    // The device lost its power and got it back: registers, tables and controller settings as
    // at power-on, no handle open.
    void PowerCycle();

private:
    int VendorRequest(const uint8_t* input, uint32_t inputLength, void* output, uint32_t outputLength,
                      uint32_t* bytesReturned);
    int ReadDeviceInfo(void* output, uint32_t outputLength, uint32_t* bytesReturned) const;
    // Stores a register value; register 7 then executes it, registers 33 and 34 ignore it.
    void WriteRegister(int index, uint16_t value);
    // Read and ReadStream: one frame from the back through the stream's gates.
    int ReadFrame(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead, bool packedWelcome,
                  StreamFrame* kind);
    void Execute(uint16_t code);
    // Execute's groups of codes; the first two say whether the code was theirs.
    bool ExecuteMotion(uint16_t code, int64_t now);
    bool ExecuteControl(uint16_t code, int64_t now);
    void ExecutePicture(uint16_t code);

    CameraBack& m_Back;
    Clock& m_Clock;
    uint16_t m_Registers[512] = {};
    uint16_t m_QuantTable[128] = {};
    uint8_t m_ToneTable[256] = {};
    PictureSettings m_Picture;
    uint16_t m_FocusMode;
    bool m_FlashArmed = false;
    DeviceHandle m_Handle = INVALID_DEVICE_HANDLE;
    DeviceHandle m_NextHandle = 0x5643;  // handles differ from open to open
    std::vector<uint8_t> m_Frame;        // the frame as sent; its capacity is reused
};
