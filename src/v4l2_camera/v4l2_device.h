// One V4L2 capture device through the seam: its capabilities, capture formats and sizes,
// camera controls with their ranges, and memory-mapped streaming with bounded waits. Knows
// nothing of the camera's register protocol.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "v4l2_camera/v4l2_seam.h"

// A capture mode the backend can use.
struct V4l2Mode {
    uint32_t fourcc = 0;  // V4L2_PIX_FMT_MJPEG or V4L2_PIX_FMT_YUYV
    int width = 0;
    int height = 0;
};

// A control the device offers, with its range.
struct V4l2Control {
    uint32_t id = 0;
    bool present = false;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t step = 1;
    int32_t defaultValue = 0;
};

// What a device says about itself before streaming.
struct V4l2Description {
    std::string card;
    std::string bus;
    std::vector<V4l2Mode> modes;          // usable formats and sizes
    std::vector<std::string> allFormats;  // every capture format, as text ("MJPG", "H264", ...)
};

// The four-character text of a format code.
std::string FourccText(uint32_t fourcc);

class V4l2Device {
public:
    explicit V4l2Device(V4l2Seam& seam) : m_Seam(seam) {}
    ~V4l2Device() { Close(); }
    V4l2Device(const V4l2Device&) = delete;
    V4l2Device& operator=(const V4l2Device&) = delete;

    // Opens `path` (a character device) and reads its capabilities, formats and controls.
    // False with a one-line message in *error that names the path and the system's reason.
    bool Open(const std::string& path, std::string* error);
    void Close();
    bool IsOpen() const { return m_Fd >= 0; }
    const V4l2Description& Description() const { return m_Description; }

    // The control `id` (present = false when the device lacks it).
    const V4l2Control& Control(uint32_t id) const;
    // Sets a present control to `value`, limited to its range and step. False on failure.
    bool SetControl(uint32_t id, int32_t value);
    bool GetControl(uint32_t id, int32_t* value);

    // Negotiates `mode` and starts memory-mapped streaming; the mode the device took is in
    // StreamMode(). False with a message that names the device's path and the system's reason.
    bool StartStream(const V4l2Mode& mode, std::string* error);
    void StopStream();
    bool Streaming() const { return m_Streaming; }
    const V4l2Mode& StreamMode() const { return m_StreamMode; }

    enum class Wait { Frame, TimedOut, Failed };
    // Waits at most `timeoutMs` for the next filled buffer and dequeues it: *data and *size
    // point into the mapped buffer until ReleaseFrame().
    Wait NextFrame(int timeoutMs, const uint8_t** data, size_t* size);
    void ReleaseFrame();

private:
    void QueryControls();
    void EnumerateModes();

    struct Buffer {
        void* address = nullptr;
        size_t length = 0;
    };

    // "PATH: what failed: the system's reason" of the errno a failed call left.
    std::string Failure(const std::string& what) const;
    // StartStream's steps.
    bool SetFormat(const V4l2Mode& mode, std::string* error);
    bool MapBuffers(std::string* error);

    V4l2Seam& m_Seam;
    std::string m_Path;
    int m_Fd = -1;
    V4l2Description m_Description;
    std::vector<V4l2Control> m_Controls;
    std::vector<Buffer> m_Buffers;
    bool m_Streaming = false;
    V4l2Mode m_StreamMode;
    int m_Held = -1;  // index of the dequeued buffer, -1 = none
};
