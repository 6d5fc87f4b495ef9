// A camera link on a fake camera whose controller answers the bring-up queries as a test sets it
// up, and a trace of the controller traffic, the waits and what the operator saw and heard, in
// the order they happened. Each test opens the link fresh on a virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/station_parts.h"
#include "camera_link/camera_driver.h"
#include "camera_link/camera_link.h"
#include "platform/clock.h"
#include "station/station_context.h"
#include "support/recording_controls.h"

// ---- Trace ---------------------------------------------------------------------------------

// Events with the clock time and the number of waits made before them, so the waits can be put
// back between them: "command 0x89", "wait 100", "read param2", "beep 200 500", ...
class ControllerTrace {
public:
    struct Event {
        size_t waitsBefore;
        int64_t timeMs;
        std::string text;
    };

    explicit ControllerTrace(const VirtualClock& clock) : m_Clock(clock) {}

    void Add(std::string text) { events.push_back({m_Clock.Sleeps().size(), m_Clock.NowMs(), std::move(text)}); }

    // The events with every wait in its place.
    std::vector<std::string> Lines() const
    {
        const std::vector<int>& waits = m_Clock.Sleeps();
        std::vector<std::string> lines;
        size_t nextWait = 0;
        auto waitsUpTo = [&](size_t end) {
            for (; nextWait < end && nextWait < waits.size(); ++nextWait)
                lines.push_back("wait " + std::to_string(waits[nextWait]));
        };
        for (const Event& e : events) {
            waitsUpTo(e.waitsBefore);
            lines.push_back(e.text);
        }
        waitsUpTo(waits.size());
        return lines;
    }

    std::vector<Event> events;

private:
    const VirtualClock& m_Clock;
};

inline std::string CommandLine(int code)
{
    char text[32];
    std::snprintf(text, sizeof text, "command 0x%02X", code);
    return text;
}
inline std::string Param1Line(int value)
{
    return "param1 = " + std::to_string(value);
}
inline std::string Param2Line(int value)
{
    return "param2 = " + std::to_string(value);
}
inline std::string WaitLine(int ms)
{
    return "wait " + std::to_string(ms);
}
inline const std::string READ_PARAM1 = "read param1";
inline const std::string READ_PARAM2 = "read param2";
inline const std::string WARNING_BEEP = "beep 200 500";
inline std::string MessageLine(const std::string& text, const std::string& caption)
{
    return "message " + text + " | " + caption;
}

// ---- Fake camera ---------------------------------------------------------------------------

// A driver that keeps a register file and plays the controller behind registers 7 (command),
// 26 (PROP_PARAM1) and 4 (PROP_PARAM2): a command code written to register 7 puts its reply into
// register 4 (status) or 26 (focus mode, model code, zoom position).
class FakeControllerDriver : public CameraDriver {
public:
    static constexpr int NEVER = -1;
    static constexpr int NOT_READY_STATUS = 0x55;
    static constexpr int MANUAL_FOCUS_MODE = 3;

    // ---- How the controller answers ----
    int readyAtQuery = 1;                  // status query from which the status is 175 (NEVER: never)
    int autoFocusAfter = 0;                // CMD_FOCUS_AUTO commands after which the mode is 2 (0: at once)
    std::vector<int> modelAnswers = {14};  // answers to successive model queries (the last repeats)
    int zoomPosition = 0;                  // answer to the zoom query
    bool failReplyReads = false;           // reads of registers 26 and 4 fail on the boundary

    // ---- What happened ----
    int statusQueries = 0;
    int focusAutoCommands = 0;
    int modelQueries = 0;
    std::vector<std::pair<int, int>> writes;  // every register write: (register, value), blocks (register, -bytes)

    explicit FakeControllerDriver(ControllerTrace& trace) : m_Trace(trace) {}

    void ResetController() { statusQueries = focusAutoCommands = modelQueries = 0; }

    int FindInterfacePath(const DeviceInterfaceGuid&, char16_t* path) override
    {
        const char16_t p[] = u"\\\\?\\fake-camera#0";
        std::memcpy(path, p, sizeof p);
        return 0;
    }
    DeviceHandle Open(const char16_t*) override { return HANDLE; }
    int IoControl(DeviceHandle handle, uint32_t code, const void* input, uint32_t inputLength, void* output,
                  uint32_t outputLength, uint32_t* bytesReturned) override
    {
        if (handle != HANDLE)
            return 1;
        if (code == IOCTL_CAMERA_DEVICE_INFO)
            return 1;  // the link goes on without its information block
        if (code != IOCTL_CAMERA_VENDOR_REQUEST || input == nullptr || inputLength < 8)
            return 1;
        const auto* bytes = static_cast<const uint8_t*>(input);
        auto field = [bytes](int i) { return static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)); };
        const bool isWrite = field(0) == VENDOR_DIRECTION_WRITE;
        const int reg = field(3);
        if (isWrite && inputLength > 8) {
            writes.push_back({reg, -static_cast<int>(inputLength - 8)});
            return 0;
        }
        if (isWrite) {
            Write(reg, field(2));
            return 0;
        }
        if (reg == PARAM1_REGISTER)
            m_Trace.Add(READ_PARAM1);
        if (reg == PARAM2_REGISTER)
            m_Trace.Add(READ_PARAM2);
        if (failReplyReads && (reg == PARAM1_REGISTER || reg == PARAM2_REGISTER))
            return 1;
        auto* out = static_cast<uint8_t*>(output);
        for (uint32_t i = 0; i + 1 < outputLength; i += 2) {
            const uint16_t v = m_Registers[reg + static_cast<int>(i / 2)];
            out[i] = static_cast<uint8_t>(v);
            out[i + 1] = static_cast<uint8_t>(v >> 8);
        }
        *bytesReturned = outputLength & ~1u;
        return 0;
    }
    int Read(DeviceHandle, void*, uint32_t, uint32_t*) override { return 1; }
    void Close(DeviceHandle) override {}

private:
    static constexpr DeviceHandle HANDLE = 7;
    static constexpr int COMMAND_REGISTER = 7;
    static constexpr int PARAM1_REGISTER = 26;
    static constexpr int PARAM2_REGISTER = 4;

    void Write(int reg, uint16_t value)
    {
        writes.push_back({reg, value});
        m_Registers[reg] = value;
        if (reg == PARAM1_REGISTER)
            m_Trace.Add(Param1Line(value));
        if (reg == PARAM2_REGISTER)
            m_Trace.Add(Param2Line(value));
        if (reg != COMMAND_REGISTER)
            return;
        m_Trace.Add(CommandLine(value));
        switch (value) {
        case CMD_STATUS:
            ++statusQueries;
            m_Registers[PARAM2_REGISTER] =
                readyAtQuery != NEVER && statusQueries >= readyAtQuery ? CAMERA_STATUS_READY : NOT_READY_STATUS;
            break;
        case CMD_FOCUS_AUTO:
            ++focusAutoCommands;
            break;
        case CMD_GET_FOCUS_MODE:
            m_Registers[PARAM1_REGISTER] =
                autoFocusAfter != NEVER && focusAutoCommands >= autoFocusAfter ? CAMERA_FOCUS_AUTO : MANUAL_FOCUS_MODE;
            break;
        case CMD_GET_MODEL: {
            const size_t i = static_cast<size_t>(modelQueries++);
            m_Registers[PARAM1_REGISTER] =
                modelAnswers.empty() ? 0 : static_cast<uint16_t>(modelAnswers[std::min(i, modelAnswers.size() - 1)]);
            break;
        }
        case CMD_GET_ZOOM:
            m_Registers[PARAM1_REGISTER] = static_cast<uint16_t>(zoomPosition);
            break;
        default:
            break;
        }
    }

    ControllerTrace& m_Trace;
    std::map<int, uint16_t> m_Registers = {{33, 640}, {34, 480}};  // sensor size, read at open
};

// A recording notifier that also puts its message boxes and beeps into the trace.
class TracingNotifier : public RecordingNotifier {
public:
    explicit TracingNotifier(ControllerTrace& trace) : m_Trace(trace) {}
    void MessageBox(const std::string& text, const std::string& caption) override
    {
        m_Trace.Add(MessageLine(text, caption));
        RecordingNotifier::MessageBox(text, caption);
    }
    void Beep(int frequency, int durationMs) override
    {
        m_Trace.Add("beep " + std::to_string(frequency) + " " + std::to_string(durationMs));
        RecordingNotifier::Beep(frequency, durationMs);
    }

private:
    ControllerTrace& m_Trace;
};

// ---- Fixture -------------------------------------------------------------------------------

// The link open on a fake controller camera of type `Driver`, on the virtual clock, with the
// trace of its traffic.
template <typename Driver> class ControllerLinkSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetClock(&clock);
        ASSERT_TRUE(link.CameraOpen().Ok());
        Forget();
    }
    void TearDown() override
    {
        link.CameraClose();
        SetClock(nullptr);
    }
    // Forgets the traffic and the waits so far.
    virtual void Forget()
    {
        trace.events.clear();
        driver.writes.clear();
        clock.ClearSleeps();
    }
    int TotalWaitMs() const
    {
        int total = 0;
        for (int ms : clock.Sleeps())
            total += ms;
        return total;
    }

    VirtualClock clock;
    ControllerTrace trace{clock};
    Driver driver{trace};
    CameraLink link{&driver};
};

class ControllerTest : public ControllerLinkSetup<FakeControllerDriver> {
protected:
    // Forgets the traffic, the waits, the operator's messages and the controller's counts.
    void Forget() override
    {
        ControllerLinkSetup::Forget();
        driver.ResetController();
        notifier.messages.clear();
        notifier.beeps.clear();
    }
    // The lines since the last Take or Forget; forgets them.
    std::vector<std::string> Take()
    {
        std::vector<std::string> lines = trace.Lines();
        Forget();
        return lines;
    }
    int CountLines(const std::string& line) const
    {
        int n = 0;
        for (const std::string& l : trace.Lines())
            n += l == line ? 1 : 0;
        return n;
    }

    StationParts state;
    RecordingControls controls;
    TracingNotifier notifier{trace};
    StationContext context = state.Context(controls, notifier, link);
};
