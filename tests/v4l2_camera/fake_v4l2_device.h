// A fake V4L2 capture device behind the seam, faithful to the calls the backend makes:
// capabilities, format and frame-size enumeration, format negotiation, control queries with
// ranges and steps, get and set, and memory-mapped streaming (request, query, map, queue,
// dequeue, stream on and off, poll). Its frames are pictures of the virtual camera's portrait
// scene as the head's controls point it, in MJPEG 4:2:2 with or without Huffman tables, MJPEG
// 4:2:0 or YUYV, so motion shows in the pictures. Faults: absent, busy, gone after N frames,
// stalled.
#pragma once

#include <linux/videodev2.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "v4l2_camera/v4l2_seam.h"
#include "virtual_camera/portrait_scene.h"
#include "virtual_camera/scene_sampler.h"

namespace v4l2test {

enum class FrameKind { Mjpeg422, Mjpeg422WithDht, Mjpeg420, Yuyv, H264 };

// The control sets of the kinds of head: absolute positions (PAN/TILT/ZOOM_ABSOLUTE), relative
// steps (PAN/TILT/ZOOM_RELATIVE with PAN/TILT_RESET), speeds only (PAN/TILT_SPEED,
// ZOOM_CONTINUOUS), and no motor at all.
enum class HeadKind { Absolute, Relative, Speed, None };

struct FakeConfig {
    std::string path = "/dev/video7";
    std::string card = "Fake PTZ Camera";
    std::string bus = "usb-0000:00:14.0-3";
    FrameKind kind = FrameKind::Mjpeg422WithDht;
    std::vector<std::pair<int, int>> sizes = {{640, 480}};
    HeadKind head = HeadKind::Absolute;
    bool absent = false;        // no such device file
    bool busy = false;          // open fails with EBUSY
    int goneAfter = 0;          // the device disappears after this many frames; 0 = never
    bool stalled = false;       // streams but never fills a buffer
    int streamOnError = 0;      // VIDIOC_STREAMON fails with this errno (ENOSPC: no USB bandwidth)
    double fieldOfView = 60.0;  // degrees across the full frame at the widest zoom
    // The picture controls: brightness, automatic white balance with a colour temperature,
    // automatic and absolute exposure and sharpness, unless these say otherwise.
    bool redBlueBalance = false;  // red and blue balance in place of the colour temperature
    bool autoFocus = false;       // an automatic focus switch
    bool brightnessOnly = false;  // brightness and nothing else
};

struct FakeControl {
    int32_t minimum, maximum, step, defaultValue, value;
};

class FakeV4l2Device : public V4l2Seam {
public:
    FakeV4l2Device(const FakeConfig& config, Clock& clock);

    // ---- V4l2Seam ----
    std::vector<std::string> ListDevices() override;
    bool IsCharDevice(const std::string& path) override;
    int Open(const std::string& path, int flags) override;
    int Ioctl(int fd, unsigned long request, void* arg) override;
    void* Mmap(size_t length, int fd, long offset) override;
    int Munmap(void* address, size_t length) override;
    int PollIn(int fd, int timeoutMs) override;
    int Close(int fd) override;

    // ---- Inspection ----
    // The scene as the full frame shows it now.
    SceneView View() const;
    // Where the motors are now: arc seconds (right and up positive) and the optical zoom
    // (1 = widest).
    double PanArcSeconds() const;
    double TiltArcSeconds() const;
    double Magnification() const;
    HeadKind HeadOf() const { return m_Config.head; }
    // The last frame the device delivered, as it delivered it.
    const std::vector<uint8_t>& LastFrame() const { return m_LastFrame; }
    int FrameWidth() const { return m_Width; }
    int FrameHeight() const { return m_Height; }
    bool HasControl(uint32_t id) const { return m_Controls.count(id) != 0; }
    int32_t ControlValue(uint32_t id) const;
    int32_t ControlDefault(uint32_t id) const;
    // Every control back at its default, as a device that was unplugged and comes back.
    void ResetControls();
    int OpenCount() const { return m_OpenFds; }
    int MappedBuffers() const { return m_Mapped; }
    bool Streaming() const { return m_Streaming; }
    int FramesMade() const { return m_FramesMade; }
    // Every poll's timeout, in order.
    const std::vector<int>& PollTimeouts() const { return m_PollTimeouts; }

private:
    int Fail(int error);
    // Brings the relative and speed head's positions up to the clock's time.
    void Settle() const;
    void MakeFrame(std::vector<uint8_t>& buffer, uint32_t* used);

    FakeConfig m_Config;
    Clock& m_Clock;
    std::map<uint32_t, FakeControl> m_Controls;
    int m_OpenFds = 0;
    int m_Width = 0;
    int m_Height = 0;
    bool m_Streaming = false;
    int m_Mapped = 0;
    bool m_Gone = false;
    int m_FramesMade = 0;
    std::vector<std::vector<uint8_t>> m_Buffers;
    std::vector<bool> m_Queued;
    std::vector<int> m_PollTimeouts;
    SceneSampler m_Sampler;
    std::vector<uint8_t> m_Rgb;
    std::vector<uint8_t> m_LastFrame;  // the last frame made, for the view it shows
    SceneView m_LastView;
    std::pair<int, int> m_LastSize;
    // The relative and speed head: where it is, and when that was worked out.
    mutable double m_Pan = 0.0;  // arc seconds
    mutable double m_Tilt = 0.0;
    mutable double m_Lens = 0.0;  // 0 (wide) .. LENS_TRAVEL
    mutable int64_t m_SettledMs = 0;
};

}  // namespace v4l2test
