// The tuning pages' test bench: the recording fake camera whose controller also answers the gain
// queries, the virtual clock, the controller trace with every wait in place, and a main window
// host that records where the main window goes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/station_parts.h"
#include "camera_control/controller_fixture.h"
#include "station/station_window.h"
#include "support/window_host_stub.h"

// The fake controller camera, answering CMD_GET_RED in PROP_PARAM1 and CMD_GET_BLUE in
// PROP_PARAM2 with the next answer of a list (the last repeats).
class GainCameraDriver : public FakeControllerDriver {
public:
    using FakeControllerDriver::FakeControllerDriver;

    std::vector<int> redAnswers = {140};
    std::vector<int> blueAnswers = {130};
    int redQueries = 0;
    int blueQueries = 0;

    int IoControl(DeviceHandle handle, uint32_t code, const void* input, uint32_t inputLength, void* output,
                  uint32_t outputLength, uint32_t* bytesReturned) override
    {
        const int result =
            FakeControllerDriver::IoControl(handle, code, input, inputLength, output, outputLength, bytesReturned);
        if (result != 0 || code != IOCTL_CAMERA_VENDOR_REQUEST || inputLength != 8)
            return result;
        const auto* bytes = static_cast<const uint8_t*>(input);
        auto field = [bytes](int i) { return static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)); };
        const int reg = field(3);
        if (field(0) == VENDOR_DIRECTION_WRITE) {
            if (reg == COMMAND_REGISTER) {
                m_LastCommand = field(2);
                if (m_LastCommand == CMD_GET_RED)
                    m_Answer = Pick(redAnswers, redQueries++);
                if (m_LastCommand == CMD_GET_BLUE)
                    m_Answer = Pick(blueAnswers, blueQueries++);
            }
            return result;
        }
        const bool redReply = reg == PARAM1_REGISTER && m_LastCommand == CMD_GET_RED;
        const bool blueReply = reg == PARAM2_REGISTER && m_LastCommand == CMD_GET_BLUE;
        if ((redReply || blueReply) && output != nullptr && outputLength >= 2) {
            auto* out = static_cast<uint8_t*>(output);
            out[0] = static_cast<uint8_t>(m_Answer);
            out[1] = static_cast<uint8_t>(m_Answer >> 8);
        }
        return result;
    }

private:
    static constexpr int COMMAND_REGISTER = 7;
    static constexpr int PARAM1_REGISTER = 26;
    static constexpr int PARAM2_REGISTER = 4;

    static int Pick(const std::vector<int>& answers, int index)
    {
        if (answers.empty())
            return 0;
        return answers[std::min<size_t>(static_cast<size_t>(index), answers.size() - 1)];
    }

    int m_LastCommand = 0;
    int m_Answer = 0;
};

// Where the main window is, and every move asked of it.
class RecordingHost : public WindowHostStub {
public:
    WindowRect rect{100, 40, 754, 528};
    std::vector<std::pair<int, int>> moves;

    WindowRect OuterRect() const override { return rect; }
    void MoveWindowTo(int left, int top) override
    {
        moves.push_back({left, top});
        rect.left = left;
        rect.top = top;
    }
};

// The link open on the gain-answering fake camera, on the virtual clock.
class TuningTest : public ControllerLinkSetup<GainCameraDriver> {
protected:
    // The settings the Flesh Tones page is tested on: the camera of type 5, chroma 72 live and 80
    // with flash (their defaults too), PTZ speed 1, flash colour correction on.
    void UseAdjustPageSettings()
    {
        state.status.m_CameraType = 5;
        state.settings.camera.m_ChromaLevel = 72;
        state.settings.camera.m_FlashChromaLevel = 80;
        state.settings.camera.m_PTZSpeed = 1;
        state.settings.camera.m_FlashColorCorrection = 1;
        state.settings.camera.m_DefaultChromaPreviewLevel = 72;
        state.settings.camera.m_DefaultChromaFlashLevel = 80;
    }
    // The settings the Advanced page is tested on: auto focus, sharpness 2 and level 3 (their
    // defaults too), live capture.
    void UseAdvancedPageSettings()
    {
        state.settings.camera.m_AutoFocus = 1;
        state.settings.camera.m_Sharpness = 2;
        state.settings.camera.m_Aperature = 3;
        state.settings.capture.m_LiveCapture = 1;
        state.settings.camera.m_DefaultSharpness = 2;
        state.settings.camera.m_DefaultAperature = 3;
    }
    std::vector<std::string> Lines() const { return trace.Lines(); }
    bool Sent(int code) const
    {
        const std::vector<std::string> lines = trace.Lines();
        return std::find(lines.begin(), lines.end(), CommandLine(code)) != lines.end();
    }

    StationParts state;
};

// A parameter as the 16-bit register holds it.
inline std::string Param1(int value)
{
    return Param1Line(static_cast<uint16_t>(value));
}
inline std::string Param2(int value)
{
    return Param2Line(static_cast<uint16_t>(value));
}
