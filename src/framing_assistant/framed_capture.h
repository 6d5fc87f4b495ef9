// "Capture when framed" (setting "Capture When Framed", off by default): after "Frame", once the
// face has stayed within the rules for one second the still is taken, with a visible countdown
// over that second. Any aiming action cancels it, and so does a face that leaves the rules (the
// second starts again) or a wait that lasts too long. A state machine on the station's clock:
// it decides, the caller takes the still.
#pragma once

#include <cstdint>
#include <string>

// How long the face must stay within the rules.
constexpr int FRAMED_HOLD_MS = 1000;
// An analysis older than this counts as none (the worker stalled): the countdown waits.
constexpr int FRAMED_FRESH_MS = 500;
// How long after "Frame" the still may still be taken.
constexpr int FRAMED_CAPTURE_WINDOW_MS = 20000;

constexpr const char* FRAMED_CAPTURE_EXPIRED_TEXT = "Not captured: the face did not stay framed";

class FramedCapture {
public:
    // "Frame" with the setting on.
    void Arm(int64_t nowMs);
    // An aiming action, a capture started otherwise, the review: nothing will be taken.
    void Cancel();

    // Every preview tick: whether the latest analysis (of a frame taken at `analysisTimeMs`) is
    // within the rules, and whether the camera is being moved for the framing. True once, when
    // the still is to be taken now; the machine is then disarmed.
    bool Update(int64_t nowMs, int64_t analysisTimeMs, bool within, bool cameraMoving);

    bool Armed() const { return m_Armed; }
    bool CountingDown() const { return m_Armed && m_InSinceMs >= 0; }
    // Milliseconds left of the countdown (FRAMED_HOLD_MS while not counting).
    int RemainingMs(int64_t nowMs) const;
    // "Capture in 0.6 s" while counting down; "" otherwise.
    std::string CountdownText(int64_t nowMs) const;
    // Set when the window ran out without a capture (FRAMED_CAPTURE_EXPIRED_TEXT); cleared by Arm.
    const std::string& Message() const { return m_Message; }

private:
    bool m_Armed = false;
    int64_t m_ArmedAtMs = 0;
    int64_t m_InSinceMs = -1;  // the first frame of the current run within the rules; -1: none
    std::string m_Message;
};
