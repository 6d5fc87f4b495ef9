// The countdown of "Capture when framed".
#include "framing_assistant/framed_capture.h"

#include <algorithm>
#include <cstdio>

void FramedCapture::Arm(int64_t nowMs)
{
    m_Armed = true;
    m_ArmedAtMs = nowMs;
    m_InSinceMs = -1;
    m_Message.clear();
}

void FramedCapture::Cancel()
{
    m_Armed = false;
    m_InSinceMs = -1;
}

bool FramedCapture::Update(int64_t nowMs, int64_t analysisTimeMs, bool within, bool cameraMoving)
{
    if (!m_Armed)
        return false;
    if (nowMs - m_ArmedAtMs > FRAMED_CAPTURE_WINDOW_MS) {
        Cancel();
        m_Message = FRAMED_CAPTURE_EXPIRED_TEXT;
        return false;
    }
    // Only frames taken after "Frame", with the camera standing, showing the face within the
    // rules, count; anything else starts the second again.
    const bool fresh = nowMs - analysisTimeMs <= FRAMED_FRESH_MS && analysisTimeMs >= m_ArmedAtMs;
    if (!fresh || !within || cameraMoving) {
        m_InSinceMs = -1;
        return false;
    }
    if (m_InSinceMs < 0)
        m_InSinceMs = analysisTimeMs;
    if (nowMs - m_InSinceMs < FRAMED_HOLD_MS)
        return false;
    Cancel();
    return true;
}

int FramedCapture::RemainingMs(int64_t nowMs) const
{
    if (!CountingDown())
        return FRAMED_HOLD_MS;
    return static_cast<int>(std::clamp<int64_t>(FRAMED_HOLD_MS - (nowMs - m_InSinceMs), 0, FRAMED_HOLD_MS));
}

std::string FramedCapture::CountdownText(int64_t nowMs) const
{
    if (!CountingDown())
        return "";
    char text[32];
    // Tenths, rounded up, so the countdown never shows 0.0 before the still.
    const int tenths = (RemainingMs(nowMs) + 99) / 100;
    std::snprintf(text, sizeof text, "Capture in %d.%d s", tenths / 10, tenths % 10);
    return text;
}
