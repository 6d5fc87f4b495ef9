// A station for capture tests: the main window's logic on the virtual camera and the virtual
// clock with recording window services, and one ordered trace of the camera traffic, the waits
// and the window services the capture asks for.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/temp_folder.h"
#include "camera_link/camera_link.h"
#include "capture/capture_sequence.h"
#include "capture/still_processing.h"
#include "main_window/main_window.h"
#include "platform/clock.h"
#include "platform/imaging/imaging_kernel.h"
#include "platform/registry.h"
#include "support/camera_slot.h"
#include "support/recording_controls.h"
#include "support/station_parts.h"
#include "support/station_setup.h"
#include "support/window_host_stub.h"
#include "virtual_camera/virtual_camera.h"

using Lines = std::vector<std::string>;

// The separator of the system's paths, which a folder chosen without one gets at its end.
#ifdef _WIN32
constexpr const char* NATIVE_SEPARATOR = "\\";
#else
constexpr const char* NATIVE_SEPARATOR = "/";
#endif

// `path` with the system's separators, as a folder dialog's choice is stored.
inline std::string NativePath(std::string path)
{
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

// ---- Trace ---------------------------------------------------------------------------------

class Trace {
public:
    void Add(const std::string& line) { lines.push_back(line); }
    Lines lines;
};

// The camera link keeps the transfer mode without telling the camera until streaming starts,
// so its changes are noted at the next camera request or wait, before that event.
inline void NoteTransferMode(const CameraLink* link, Trace& trace, int* lastCompress)
{
    if (link == nullptr || !link->IsOpen())
        return;
    const int compress = link->State().mode.compress;
    if (compress != *lastCompress) {
        *lastCompress = compress;
        trace.Add("compress " + std::to_string(compress));
    }
}

// A virtual clock that puts its waits into the trace.
class TracingClock : public VirtualClock {
public:
    void SleepMs(int ms) override
    {
        if (trace != nullptr) {
            NoteTransferMode(link, *trace, lastCompress);
            trace->Add("wait " + std::to_string(ms));
        }
        if (onSleep)
            onSleep();
        VirtualClock::SleepMs(ms);
    }
    Trace* trace = nullptr;
    const CameraLink* link = nullptr;  // the link whose transfer mode is noted
    int* lastCompress = nullptr;
    std::function<void()> onSleep;
};

// The virtual camera behind a driver that traces the requests that matter to a capture.
class TracingDriver : public CameraDriver {
public:
    TracingDriver(VirtualCamera& camera, Trace& trace) : m_Camera(camera), m_Trace(trace) {}

    bool tracing = false;
    const CameraLink* link = nullptr;  // the link over this driver, whose settings are noted
    int lastCompress = -1;

    int FindInterfacePath(const DeviceInterfaceGuid& guid, char16_t* path) override
    {
        return m_Camera.FindInterfacePath(guid, path);
    }
    DeviceHandle Open(const char16_t* path) override { return m_Camera.Open(path); }
    int IoControl(DeviceHandle handle, uint32_t code, const void* input, uint32_t inputLength, void* output,
                  uint32_t outputLength, uint32_t* bytesReturned) override
    {
        if (tracing && code == IOCTL_CAMERA_VENDOR_REQUEST && input != nullptr && inputLength >= 8)
            Note(static_cast<const uint8_t*>(input), inputLength);
        return m_Camera.IoControl(handle, code, input, inputLength, output, outputLength, bytesReturned);
    }
    int Read(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead) override
    {
        if (tracing) {
            NoteTransferMode(link, m_Trace, &lastCompress);
            m_Trace.Add("frame");
        }
        return m_Camera.Read(handle, buffer, length, bytesRead);
    }
    void Close(DeviceHandle handle) override { m_Camera.Close(handle); }

private:
    void Note(const uint8_t* bytes, uint32_t length)
    {
        auto field = [bytes](int i) { return bytes[2 * i] | bytes[2 * i + 1] << 8; };
        if (field(0) != VENDOR_DIRECTION_WRITE)
            return;
        NoteTransferMode(link, m_Trace, &lastCompress);
        const int reg = field(3);
        const int value = field(2);
        char text[48];
        if (length > 8 && reg == 25) {
            m_Trace.Add("quality " + std::to_string(link->State().mode.quality));
        } else if (length > 8) {
            return;
        } else if (reg == 10) {
            m_Transfer = value;
        } else if (reg == 6) {
            m_Trace.Add(value == 0 ? "stream off" : (m_Transfer == 0 ? "stream on raw" : "stream on compressed"));
        } else if (reg == 7) {
            std::snprintf(text, sizeof text, "command 0x%02X", value);
            m_Trace.Add(text);
        } else if (reg == 26) {
            m_Trace.Add("param1 " + std::to_string(value));
        } else if (reg == 4) {
            m_Trace.Add("param2 " + std::to_string(value));
        }
    }

    VirtualCamera& m_Camera;
    Trace& m_Trace;
    int m_Transfer = 0x10;
};

// ---- Window services -------------------------------------------------------------------------

class FakeWindowHost : public WindowHostStub {
public:
    explicit FakeWindowHost(Trace& trace) : m_Trace(trace) {}
    int timer = -1;
    int exitCode = -1;
    bool ended = false;
    bool visible = false;
    std::pair<int, int> picture{0, 0};  // the picture the window was last laid out around
    std::vector<std::pair<WindowHandle, uint32_t>> sent;
    std::vector<std::string> statuses;  // the status line's texts, in order

    WindowRect OuterRect() const override { return {10, 20, 754, 528}; }
    void LayOutAroundPicture(int width, int height) override { picture = {width, height}; }
    void ShowWindow(bool v) override { visible = v; }
    void SetTimer(int periodMs) override { timer = periodMs; }
    void KillTimer() override { timer = -1; }
    void CreatePreviewChild(const uint8_t*) override {}
    void SendToClient(WindowHandle client, uint32_t message) override
    {
        sent.push_back({client, message});
        char text[32];
        std::snprintf(text, sizeof text, "client 0x%X", message);
        m_Trace.Add(text);
    }
    void ShowStatus(const std::string& text) override { statuses.push_back(text); }
    void EndDialog() override
    {
        ended = true;
        m_Trace.Add("end dialog");
    }
    void ExitProcess(int code) override
    {
        exitCode = code;
        m_Trace.Add("exit " + std::to_string(code));
    }

private:
    Trace& m_Trace;
};

class FakeCaptureHost : public CaptureHost {
public:
    explicit FakeCaptureHost(Trace& trace) : m_Trace(trace) {}
    bool clipboardOpens = true;
    // Answers of the name dialog, in turn: the name, or "" for Cancel.
    std::vector<std::string> names;
    std::vector<std::pair<std::string, int>> asked;  // folder and capture type of each dialog
    int stillsShown = 0;
    ImageBitmap lastShown;  // geometry of the last still shown (pixels not kept)
    std::vector<uint8_t> shownPixels;
    bool showing = false;
    bool busy = false;
    std::vector<bool> busyChanges;

    bool OpenClipboard() override
    {
        m_Trace.Add("open clipboard");
        return clipboardOpens;
    }
    void ShowStill(const ImageBitmap& still) override
    {
        ++stillsShown;
        showing = true;
        lastShown = ImageBitmap{};
        lastShown.width = still.width;
        lastShown.height = still.height;
        shownPixels.assign(still.pixels, still.pixels + static_cast<size_t>(still.bytesPerLine) * still.height);
        m_Trace.Add("show still");
    }
    void ClearStill() override
    {
        showing = false;
        m_Trace.Add("clear still");
    }
    void RedrawWindow() override { m_Trace.Add("redraw"); }
    void SetBusyCursor(bool on) override
    {
        busy = on;
        busyChanges.push_back(on);
    }
    bool AskFileName(const std::string& folder, int captureType, std::string* name) override
    {
        asked.push_back({folder, captureType});
        m_Trace.Add("ask name");
        const std::string answer = names.empty() ? std::string() : names.front();
        if (!names.empty())
            names.erase(names.begin());
        if (answer.empty())
            return false;
        *name = answer;
        return true;
    }

private:
    Trace& m_Trace;
};

// ---- Fixture -------------------------------------------------------------------------------

inline bool FileExists(const std::string& path)
{
    return std::ifstream(path).good();
}

// The main window with the capture sequence over the camera in the slot, its window services
// recorded on the test's trace.
template <typename Camera> class CaptureWindowSetup : public StationSetup<TracingClock, Camera> {
protected:
    void CloseStation() override { window.reset(); }

    // The window made, initialized and live (two preview ticks: the frame bitmaps, then a frame).
    void OpenWindow()
    {
        window = std::make_unique<MainWindow>(controls, notifier, host, this->link);
        sequence = new CaptureSequence(*window, captureHost);
        window->AttachExtension(std::unique_ptr<MainWindowExtension>(sequence));
        ASSERT_TRUE(window->OnInitDialog());
        window->OnTimer();  // the frame bitmaps
        window->OnTimer();  // live
    }
    // The radio groups the capture reads from the window: flash and review.
    void Choose(int flash, int review)
    {
        window->Context().settings.capture.m_FlashCapture = flash;
        window->Context().settings.capture.m_PreviewCapture = review;
        UpdateMainWindowControls(window->Context());
    }

    Trace trace;
    RecordingControls controls;
    RecordingNotifier notifier;
    FakeWindowHost host{trace};
    FakeCaptureHost captureHost{trace};
    std::unique_ptr<MainWindow> window;
    CaptureSequence* sequence = nullptr;  // owned by the window
};

class CaptureStationTest : public CaptureWindowSetup<VirtualCamera> {
protected:
    void CloseStation() override
    {
        StopTracing();
        window.reset();
    }

    // A live station on the virtual camera with these camera settings; stills go to a JPG file
    // of fixed name in the test's folder unless a test says otherwise.
    void Start(const std::string& cameraSettings = "")
    {
        VirtualCameraOptions options;
        std::string error;
        ASSERT_TRUE(ParseVirtualCameraOptions(cameraSettings, &options, &error)) << error;
        PutCamera(options);
        driver = std::make_unique<TracingDriver>(*camera, trace);
        driver->link = &link;
        cameraSlot.Put(driver.get());
        ASSERT_NO_FATAL_FAILURE(OpenWindow());
        window->Context().settings.capture.m_CaptureType = 1;
        window->Context().settings.capture.m_SaveFileType = 0;
        window->Context().settings.capture.m_JpgFileName = folder / "still.jpg";
        window->Context().settings.camera.m_Sharpness = 2;
    }
    // Starts the trace here: camera traffic, waits and window services from now on.
    void TraceFromHere()
    {
        trace.lines.clear();
        driver->tracing = true;
        driver->lastCompress = link.State().mode.compress;
        clock.trace = &trace;
        clock.link = &link;
        clock.lastCompress = &driver->lastCompress;
    }
    void StopTracing()
    {
        if (driver)
            driver->tracing = false;
        clock.trace = nullptr;
        clock.lastCompress = nullptr;
    }
    // What `step` does to the camera and the clock on its own, as trace lines.
    Lines TraceOf(const std::function<void()>& step)
    {
        const Lines saved = trace.lines;
        TraceFromHere();
        step();
        const Lines lines = trace.lines;
        trace.lines = saved;
        StopTracing();
        return lines;
    }

    std::unique_ptr<TracingDriver> driver;
};

// Joins `parts` into one list of lines.
inline Lines Join(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}
