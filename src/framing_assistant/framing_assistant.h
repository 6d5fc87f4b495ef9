// The framing assistant as the main window uses it: the worker that analyses the preview
// frames, the verdict and guides for the overlay and the hint under the picture, the "Frame"
// command and "Capture when framed". Everything here runs on the user-interface thread except
// the worker's own thread (framing_worker.h). Constructing it starts loading the face detector
// in the background; a missing detector module, dlib library or landmark model turns the
// assistant off with one line saying why (HintLine, and once on standard error), and the
// station works as before.
//
// The main window's part, all on the user-interface thread:
// - construct one with the window's StationContext after the settings are loaded;
// - each preview tick, after the frame is read: `if (OnPreviewFrame(bits)) <start the capture>`,
//   then show HintLine() under the picture;
// - the preview's paint, after the crop: `if (ShouldPaintOverlay()) PaintFramingOverlay(painter,
//   Guides(), Verdict())` (framing_assistant/ui/framing_overlay.h);
// - "Frame" button and key: Frame(); every aiming key, button and click on the picture:
//   OnAimingAction() first; CAPTURE and Enter: OnCaptureStarted() first;
// - the overlay's check box and key: SetOverlayShown(), OverlayShown().
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framing_assistant/frame_controller.h"
#include "framing_assistant/framed_capture.h"
#include "framing_assistant/framing_rules.h"
#include "framing_assistant/framing_worker.h"
#include "station/station_context.h"

// How long a message of "Frame" stays under the picture after the framing ended, and how old an
// analysis may be to be shown.
constexpr int FRAME_MESSAGE_MS = 4000;
constexpr int FRAMING_ANALYSIS_STALE_MS = 1000;

constexpr const char* FRAMING_OFF_PREFIX = "Framing assistant off: ";

struct FramingAssistantOptions {
    std::string modulePath = DefaultFaceDetectorModule();
    std::string modelPath = DefaultLandmarkModel();
    // When set, makes the detector instead of the module at modulePath (tests).
    FramingWorker::DetectorFactory detectorFactory;
};

class FramingAssistant {
public:
    explicit FramingAssistant(StationContext& context, const FramingAssistantOptions& options = {});

    AssistantStatus Status() const { return m_Worker.Status(); }

    // ---- Every preview tick, after the frame was read -------------------------------------
    // `frameBits`: the preview's 640 x 480 24-bit bottom-up frame (null: no frame this tick).
    // Hands the frame to the worker while AnalysisNeeded(), moves "Frame" on and runs the
    // countdown of "Capture when framed". True when the still is to be taken now (the caller
    // starts the capture).
    bool OnPreviewFrame(const uint8_t* frameBits);
    // Face analysis costs a good part of a core: it runs only while something shows or uses it,
    // the overlay and its hints, "Frame" under way, or "Capture when framed" armed.
    bool AnalysisNeeded() const;

    // ---- Operator actions ------------------------------------------------------------------
    // "Frame" (button or key). False when it cannot start; HintLine says why.
    bool Frame();
    // Any aiming key or button, a click on the picture: framing and countdown stop at once (call
    // it before the aiming action's own handling).
    void OnAimingAction();
    // A capture begins (CAPTURE, Enter, or the one asked for by OnPreviewFrame): framing and
    // countdown end, so nothing moves during the capture and the review.
    void OnCaptureStarted();
    // The overlay's check box and key; the state is the setting "Framing Overlay".
    bool OverlayShown() const { return m_Context.settings.framing.m_FramingOverlay == 1; }
    void SetOverlayShown(bool shown) { m_Context.settings.framing.m_FramingOverlay = shown ? 1 : 0; }

    // ---- What the screen shows -------------------------------------------------------------
    // Paint the overlay now: it is switched on, the assistant is ready, the live picture shows.
    bool ShouldPaintOverlay() const;
    // The guides of the current crop and rules, in preview pixels.
    FramingGuides Guides() const;
    // The verdict on the latest analysis; faceFound is false when it is older than
    // FRAMING_ANALYSIS_STALE_MS or there is none.
    const FramingVerdict& Verdict() const { return m_Verdict; }
    // The one line under the picture: why the assistant is off, that it is loading, the
    // countdown, what "Frame" says, or (overlay on) the verdict's hint. Empty when all is well, and
    // over a still under review.
    std::string HintLine() const;
    // The same line into `line`, reusing its storage: the preview's tick asks for it every frame.
    void HintLineInto(std::string& line) const;

    FrameController& Controller() { return m_Controller; }
    FramedCapture& Countdown() { return m_Countdown; }
    FramingWorker& Worker() { return m_Worker; }

private:
    void Judge(int64_t nowMs);

    StationContext& m_Context;
    FramingWorker m_Worker;
    FrameController m_Controller;
    FramedCapture m_Countdown;
    FramingVerdict m_Verdict;
    bool m_VerdictFresh = false;
    int64_t m_CountdownMessageMs = 0;
    bool m_ReadyMarked = false;       // the timing trace has its "framing assistant ready" mark
    mutable std::string m_OffReason;  // the worker's reason, kept once it is off (it never changes then)
};
