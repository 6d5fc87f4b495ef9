// The camera link: one CameraLink object owns the device handle it opened and the link's state
// (stored properties, information block, frame decoder and frame buffers), and reaches the camera
// through the CameraDriver it was given (camera_driver.h). It finds and opens the camera,
// programs it, exposes its properties and controller commands (camera_commands.h) and delivers
// frames. The station holds one link; tests make their own over a fake driver. Every operation
// runs on the caller's thread and returns a Status (platform/result.h): a cause the caller
// branches on and a message for a log. The driver below keeps its own numeric codes; the link
// turns them into causes. Nothing here shows anything to the user.
#pragma once

#include <cstdint>

#include "camera_link/camera_commands.h"
#include "camera_link/camera_driver.h"
#include "platform/result.h"

struct JpegDecoder;

// ---- Records on the driver boundary --------------------------------------------------------

// First 8 bytes of every vendor request (little-endian, no padding).
struct VendorRequestHeader {
    uint16_t direction;  // 0 device to host (read), 1 host to device (write)
    uint16_t request;    // 0x61 read register(s), 0x60 write register(s)
    uint16_t value;      // plain writes: the value; reads and block writes: 0
    uint16_t index;      // register number 0..511
};
static_assert(sizeof(VendorRequestHeader) == 8);

constexpr uint16_t VENDOR_DIRECTION_READ = 0;
constexpr uint16_t VENDOR_DIRECTION_WRITE = 1;
constexpr uint16_t VENDOR_REQUEST_READ = 0x61;
constexpr uint16_t VENDOR_REQUEST_WRITE = 0x60;

// The driver's device information block (1542 bytes, little-endian; texts UTF-16, zero-
// terminated inside their 256-unit fields).
struct DeviceInfoBlock {
    uint16_t word1;
    uint16_t word2;
    char16_t text1[256];
    uint16_t word3;
    char16_t text2[256];
    char16_t text3[256];
};
static_assert(sizeof(DeviceInfoBlock) == 1542);

// ---- Camera state --------------------------------------------------------------------------

// Stored property values (all u16), in the camera's order; defaults are stored at open.
struct CameraModeRecord {
    uint16_t r01;             // PROP_R01
    uint16_t windowX;         // PROP_WINDOW_X
    uint16_t windowY;         // PROP_WINDOW_Y
    uint16_t toneLevel;       // PROP_TONE_LEVEL
    uint16_t r48;             // PROP_R48
    uint16_t param2;          // PROP_PARAM2
    uint16_t r05;             // PROP_R05
    uint16_t stream;          // PROP_STREAM
    uint16_t compress;        // PROP_COMPRESS
    uint16_t quality;         // PROP_QUALITY
    uint16_t command;         // PROP_COMMAND (last code written)
    uint16_t r09;             // PROP_R09
    uint16_t format;          // PROP_FORMAT
    uint16_t toneCurve;       // PROP_TONE_CURVE
    uint16_t r15;             // PROP_R15
    uint16_t r17;             // PROP_R17
    uint16_t r18;             // PROP_R18
    uint16_t r19;             // PROP_R19
    uint16_t r20;             // PROP_R20
    uint16_t param1;          // PROP_PARAM1
    uint16_t windowMarker;    // get of PROP_RESOLUTION: 1 after open, 255 once a size is stored
    uint16_t width;           // PROP_WIDTH
    uint16_t height;          // PROP_HEIGHT
    uint16_t windowWidth;     // PROP_WINDOW_WIDTH
    uint16_t windowHeight;    // PROP_WINDOW_HEIGHT
    uint16_t bestResolution;  // PROP_BEST_RESOLUTION
    uint16_t maxWidth;        // PROP_MAX_WIDTH (register 33 at open)
    uint16_t maxHeight;       // PROP_MAX_HEIGHT (register 34 at open)
    uint16_t r35;             // PROP_R35
    uint16_t r36;             // PROP_R36
    uint16_t r37;             // PROP_R37
    uint16_t r02;             // PROP_R02
    uint16_t scale;           // PROP_SCALE
};
static_assert(sizeof(CameraModeRecord) == 66);

// The link's whole state, cleared at every open. Owned buffers are plain pointers with their
// allocated sizes; they are freed by a stream stop and by close (and so by the link's end).
struct CameraLinkState {
    uint16_t enableShadow;  // last value stored through PROP_ENABLE (register 23)
    CameraModeRecord mode;
    int decoderCreated;
    JpegDecoder* decoder;      // output type 1, created at open
    uint32_t outputFrameSize;  // bytes one CameraReadFrame delivers (set at stream start)
    // Packed 4:2:2 frame to the output format (set at stream start).
    void (*convertFrame)(uint8_t* dest, int width, int height, const uint8_t* source);
    uint32_t decodeBufferSize;  // width x height x 2 (set at stream start)
    uint32_t readSize;          // bytes asked of the stream per frame (set at stream start)
    uint32_t lastReadCount;     // bytes of the last stream read (PROP_FRAME_BYTES)
    uint8_t* decodeBuffer;      // one packed 4:2:2 frame, allocated by the first frame read
    uint32_t decodeBufferAllocated;
    uint8_t* readBuffer;  // one compressed frame (compressed transfer only)
    uint32_t readBufferAllocated;
    DeviceInfoBlock info;
};

// One row of the resolution table; the table ends with a row of width 0.
struct ResolutionEntry {
    uint16_t width;
    uint16_t height;
    uint16_t code;
};

// ---- The link ------------------------------------------------------------------------------

class CameraLink {
public:
    // `driver` is not owned and must outlive the link; with none, every CameraOpen fails.
    explicit CameraLink(CameraDriver* driver);
    // Closes the link (CameraClose).
    ~CameraLink();
    CameraLink(const CameraLink&) = delete;
    CameraLink& operator=(const CameraLink&) = delete;

    // Finds the camera (interface member 0 of its class), opens it, reads its information block,
    // stores the property defaults, programs the camera and creates the frame decoder. Ok when
    // open (or already open, in which case nothing is sent). On failure, after a full
    // CameraClose: NotOpen when no camera is found or it does not open, NoMemory when the frame
    // decoder cannot be made.
    Status CameraOpen();

    // Stops streaming, disables the camera (register 23 := 0), closes the handle, frees buffers
    // and decoder. Always Ok; safe when nothing is open.
    Status CameraClose();

    // Property get (ids 0..127) or raw register read (ids 256..511) into `buffer` of `size`
    // bytes. The buffer is zeroed for its size and the u16 value stored in its first two bytes
    // (PROP_FRAME_BYTES: four bytes; texts: a string). `count`, when not null, receives the bytes
    // given. NotOpen when the link is closed; Unsupported for an id that cannot be read; Io when
    // a raw read fails. BadArgument, with nothing written: a null buffer with a non-zero size, a
    // numeric property into fewer than two bytes (PROP_FRAME_BYTES: four), a narrow text that
    // does not fit (a narrow text get never writes past `size` bytes).
    Status CameraGetProperty(unsigned id, void* buffer, unsigned size, unsigned* count);

    // Property set (ids 0..127; low 16 bits of `value`, `size` ignored) or raw register write
    // (ids 256..511: size up to 2 a register write, 3 or 4 a block write of that many bytes of
    // the value, little-endian). NotOpen when the link is closed; Unsupported for an id that
    // cannot be set; Io when a raw write or a table write fails; BadArgument for a value out of
    // range (an output format, a size beyond the sensor, a resolution or scale that does not fit)
    // and a raw size above 4 (nothing is sent); NotNow when refused while streaming (a size or
    // window size other than the width is then stored and sent all the same) or PROP_R37 while
    // PROP_R01 is not 0.
    Status CameraSetProperty(unsigned id, int value, unsigned size);

    // Reads one frame into `destination` (`size` bytes) in the format of PROP_FORMAT; `count`
    // receives the bytes delivered. Ok when a new, whole frame was delivered. BadFrame when the
    // stream gave a frame that is not whole (a packed frame shorter than the mode's size, a
    // compressed frame whose entropy data ends early) or does not decode (a broken header,
    // another size than the configured output size): `destination` then keeps what it held, so
    // a preview goes on showing the last good picture. NotOpen when the link is closed; NotNow
    // when streaming was not started; NoMemory when a frame buffer cannot be allocated; Io when
    // the stream read fails; BadArgument when `destination` is null or `size` is below the
    // output frame size of formats 2, 4 and 6 (nothing is read or written).
    Status CameraReadFrame(void* destination, int size, int* count);

    // The link's state, for diagnostics and tests; valid while the link is open.
    const CameraLinkState& State() const { return m_State; }
    bool IsOpen() const { return m_Device != INVALID_DEVICE_HANDLE; }

private:
    // Control channel (usb_channel.cpp): vendor requests and reads through the driver on the
    // open handle. 0 done, 1 failed.
    int ChannelReadRegister(unsigned index, uint16_t* value);
    int ChannelWriteRegister(unsigned index, uint16_t value);
    int ChannelWriteBlock(unsigned index, const void* data, uint32_t length);
    int ChannelRawRead(unsigned index, void* buffer, uint32_t length, uint32_t* returned);
    int ChannelReadDeviceInfo(DeviceInfoBlock* info);
    // With `kind`, a compressed-mode read that the driver may answer with a packed frame.
    int ChannelReadStream(void* buffer, uint32_t length, uint32_t* bytesRead, StreamFrame* kind = nullptr);

    // Start-up (camera_state.cpp): the property defaults, then the programming sequence; the
    // table sends for the stored quality and tone settings (0 done, 1 the write failed).
    void StoreModeDefaults();
    void ProgramCameraAtOpen();
    int SendQuantTables();
    int SendToneTable();

    // The property layer (command_set.cpp).
    Status GetPropertyById(unsigned id, void* buffer, unsigned size, unsigned* count);
    Status SetPropertyById(unsigned id, uint16_t value);
    Status SetBoundedSize(unsigned id, uint16_t value);
    void WriteSizes(uint16_t width, uint16_t height, uint16_t windowWidth, uint16_t windowHeight);
    Status SelectResolution(uint16_t code);
    Status SetScale(uint16_t scale);
    void StartStreaming(uint16_t value);
    // Stream stop: register 6 := 0 and both frame buffers freed (CameraClose uses them too).
    void StopStreaming();
    void FreeFrameBuffers();

    // Frame decoding (frame_read.cpp).
    bool ConvertsFromPlanar() const;
    bool DecodeCompressed(uint32_t bytesRead, bool planar);
    // One frame of each transfer mode into the link's buffers: Ok with where the frame now
    // lies (`*source`, packed or planar), or the read's failure.
    Status ReadCompressedFrame(const uint8_t** source, bool* planar);
    Status ReadPackedFrame(const uint8_t** source);

    CameraDriver* m_Driver;
    DeviceHandle m_Device = INVALID_DEVICE_HANDLE;
    CameraLinkState m_State{};
};

// ---- Tables (exposed for tests) ------------------------------------------------------------

extern const ResolutionEntry RESOLUTION_TABLE[];

// The best resolution code for a sensor maximum: the code of the last row of the unbroken run
// of fitting rows from the top of the table (0 if the first row does not fit).
int BestResolutionCode(int maxWidth, int maxHeight);

// The 128 quantisation entries (zig-zag order, luminance then chrominance) for a quality
// (limited to 100).
void BuildQuantTables(int quality, uint16_t entries[128]);

// The 256-byte tone table for a tone level and a tone curve (both limited to 255).
void BuildToneTable(int level, int curve, uint8_t table[256]);

// Gamma curves G1..G4 blended by the tone curve, each 256 entries rising from 0 to 255.
extern const uint8_t GAMMA_TABLES[4][256];
