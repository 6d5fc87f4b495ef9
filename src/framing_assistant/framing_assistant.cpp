// The framing assistant's face toward the main window.
#include "framing_assistant/framing_assistant.h"

#include "platform/clock.h"
#include "platform/timing_trace.h"
#include "station/station_constants.h"

// Runs the framing assistant from the preview tick: OnPreviewFrame hands the frame to the worker,
// lets the controller act on the newest analysis, judges the framing and feeds that verdict to the
// countdown, whose answer it returns. Frame() starts the controller and may arm the countdown,
// while aiming actions and captures cancel both. Painting and the hint line read the verdict left
// by the last tick, so they are only as current as the calls to OnPreviewFrame. The context is
// held by reference and must outlive this object.
FramingAssistant::FramingAssistant(StationContext& context, const FramingAssistantOptions& options)
    : m_Context(context),
      m_Worker(options.detectorFactory ? options.detectorFactory
                                       : DlibDetectorFactory(options.modulePath, options.modelPath)),
      m_Controller(context)
{
}

void FramingAssistant::Judge(int64_t nowMs)
{
    const FaceAnalysis latest = m_Worker.Latest();
    // Frame number 0 stands for no analysis yet. The limit is inclusive: at 5000 ms a frame taken
    // at 4000 ms still counts, one taken at 3999 ms does not, and the verdict falls back to a
    // default one.
    m_VerdictFresh = latest.frameNumber != 0 && nowMs - latest.frameTimeMs <= FRAMING_ANALYSIS_STALE_MS;
    m_Verdict = m_VerdictFresh ? JudgeFraming(latest, m_Context.settings.capture.Crop(), FramingRulesOf(m_Context.settings.framing))
                               : FramingVerdict();
}

bool FramingAssistant::OnPreviewFrame(const uint8_t* frameBits)
{
    const int64_t now = GetClock().NowMs();
    if (!m_ReadyMarked && Status() == AssistantStatus::Ready) {
        TimingMark("framing assistant ready");
        m_ReadyMarked = true;
    }
    if (frameBits != nullptr && AnalysisNeeded())
        m_Worker.OfferFrame(frameBits, FRAME_WIDTH, FRAME_HEIGHT, now);
    const FaceAnalysis latest = m_Worker.Latest();
    m_Controller.Tick(now, latest, m_Worker.LastOffered());
    Judge(now);
    // Update() disarms both when it asks for the still and when the window runs out, so the state
    // before it is needed to tell expiry apart: armed before, disarmed after, no capture.
    const bool wasArmed = m_Countdown.Armed();
    const bool capture =
        m_Countdown.Update(now, latest.frameTimeMs, m_VerdictFresh && m_Verdict.within, m_Controller.Moving());
    if (wasArmed && !m_Countdown.Armed() && !capture)
        m_CountdownMessageMs = now;  // the window ran out
    if (capture)
        OnCaptureStarted();
    return capture;
}

bool FramingAssistant::AnalysisNeeded() const
{
    // An armed countdown needs analyses of its own: with the overlay off and the controller
    // finished, it would otherwise see no fresh frame and expire.
    return OverlayShown() || m_Controller.Active() || m_Countdown.Armed();
}

bool FramingAssistant::Frame()
{
    const int64_t now = GetClock().NowMs();
    // Drops a countdown left from an earlier press, so that a start that fails cannot leave it
    // running.
    m_Countdown.Cancel();
    const auto started = m_Controller.Start(now, m_Worker.LastOffered(), m_Worker.Status());
    // Without auto positioning nothing moves, but the operator may still bring the subject into
    // the guides and have the still taken.
    const bool cannotMove = started.cause == Cause::Unsupported;
    // With Cause::Unsupported the countdown is armed although the result is false, so false does
    // not mean that no still will follow.
    if (m_Context.settings.framing.m_CaptureWhenFramed == 1 && m_Worker.Status() == AssistantStatus::Ready &&
        (started.Ok() || cannotMove))
        m_Countdown.Arm(now);
    return started.Ok();
}

void FramingAssistant::OnAimingAction()
{
    m_Controller.Cancel();
    m_Countdown.Cancel();
}

void FramingAssistant::OnCaptureStarted()
{
    m_Controller.Cancel();
    m_Countdown.Cancel();
}

bool FramingAssistant::ShouldPaintOverlay() const
{
    const StationContext& s = m_Context;
    return OverlayShown() && Status() == AssistantStatus::Ready && s.window.m_PreviewLive == 1 && s.status.m_CameraLost != 1;
}

FramingGuides FramingAssistant::Guides() const
{
    return GuidesFor(m_Context.settings.capture.Crop(), FramingRulesOf(m_Context.settings.framing));
}

std::string FramingAssistant::HintLine() const
{
    std::string line;
    HintLineInto(line);
    return line;
}

void FramingAssistant::HintLineInto(std::string& line) const
{
    // The line speaks of the live picture: over a still under review it says only why "Frame",
    // pressed there, does nothing.
    const int64_t now = GetClock().NowMs();
    if (m_Context.window.m_ControlsHidden == 1) {
        if (m_Controller.MessageOverReview() && now - m_Controller.MessageTimeMs() <= FRAME_MESSAGE_MS)
            line.assign(m_Controller.Message());
        else
            line.clear();
        return;
    }
    switch (Status()) {
    case AssistantStatus::Off:
        // Fetched once and kept, since this runs every frame; the field is mutable because the
        // method is const.
        if (m_OffReason.empty())
            m_OffReason = m_Worker.OffReason();
        line.assign(FRAMING_OFF_PREFIX).append(m_OffReason);
        return;
    case AssistantStatus::Loading:
        line.assign(FRAME_LOADING_TEXT);
        return;
    case AssistantStatus::Ready:
        break;
    }
    // The first match wins: a running countdown hides the controller's text, and an expiry message
    // waits behind a controller message still within its 4000 ms.
    if (m_Countdown.CountingDown())
        line.assign(m_Countdown.CountdownText(now));
    else if (m_Controller.Active())
        line.assign(m_Controller.Message());
    else if (!m_Controller.Message().empty() && now - m_Controller.MessageTimeMs() <= FRAME_MESSAGE_MS)
        line.assign(m_Controller.Message());
    else if (!m_Countdown.Message().empty() && now - m_CountdownMessageMs <= FRAME_MESSAGE_MS)
        line.assign(m_Countdown.Message());
    else if (!OverlayShown() || !m_VerdictFresh)
        line.clear();
    else
        line.assign(FramingHintText(m_Verdict.hint));
}
