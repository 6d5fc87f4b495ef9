// "Frame": on a camera with auto positioning, brings the detected face to the crop's target (the
// eye line and the face's size where FramingTargetFor puts them: the middle of their bands, or
// lower and smaller so that the whole head fits with room above the hair; the face on the
// centre line) with the camera commands the picture gestures and the zoom use: one relative
// pan/tilt move sized by the zoom's correction factor, and an absolute zoom. After each move it
// waits for the camera to settle, checks a new frame and corrects, at most three rounds. An
// error inside a dead zone (half of each rule's tolerance around the target) moves nothing while
// the rules it touches hold. With "Lock Zoom" it only centres.
// It never moves while a still is under review, and an aiming action of the operator (Cancel)
// stops the camera at once. It runs on the user-interface thread, driven by the preview's ticks;
// the analyses come from the worker (framing_worker.h).
#pragma once

#include <cstdint>
#include <string>

#include "framing_assistant/face_analysis.h"
#include "framing_assistant/framing_rules.h"
#include "framing_assistant/framing_worker.h"
#include "platform/result.h"
#include "station/station_context.h"

// At most this many moves per "Frame".
constexpr int FRAME_ROUNDS = 3;

// What "Frame" says.
constexpr const char* FRAME_NEEDS_AUTO_POSITIONING_TEXT = "Frame needs a camera with auto positioning";
constexpr const char* FRAME_UNDER_REVIEW_TEXT = "Frame is off while a still is under review";
constexpr const char* FRAME_LOADING_TEXT = "The framing assistant is still loading";
constexpr const char* FRAMING_TEXT = "Framing...";
constexpr const char* FRAMED_TEXT = "Framed";
constexpr const char* FRAME_STOPPED_TEXT = "Framing stopped";
constexpr const char* FRAME_NO_PICTURE_TEXT = "Framing stopped: no new picture";

// What "Frame" says when it cannot start for `cause` (FrameController::Start): Unsupported, a
// camera without auto positioning; NotNow, a still under review; NotOpen, the camera gone;
// Unavailable, the assistant loading (`status` Loading) or off.
const char* FrameRefusedText(Cause cause, AssistantStatus status);

// One move the framing asks of the camera, in preview pixels at the current zoom: the eye
// line's middle is to move by (dx, dy) in the picture, then the picture is magnified `scale`
// times about the optical centre. Nothing to do when `move` is false.
struct FramingMove {
    bool move = false;
    double dx = 0.0;
    double dy = 0.0;
    double scale = 1.0;
};

// The magnification the face's size asks for: the face height's target (verdict.target) over
// its height now; 1 inside the dead zone while the size rule holds (or cannot, for the hair),
// while the size rule holds and the top of the hair is not in the picture, and when the zoom
// may not change.
double WantedScale(const FramingVerdict& verdict, const FramingRules& rules, bool zoomAllowed);

// The move that brings the face of `verdict` to its target (verdict.target) in `crop` when the
// picture is then magnified `scale` times about `opticalCentre` (preview pixels). At a scale of
// 1 an axis whose error lies inside its dead zone does not move while its rules hold (across:
// the centring; up and down: the eye line and the band above the hair).
FramingMove PlanFramingMove(const FramingVerdict& verdict, const CropRect& crop, const FramingRules& rules,
                            FacePoint opticalCentre, double scale);

// The correction factor (pan/tilt steps per preview pixel) of camera type 4 or 5 at a zoom
// position as a smooth curve: the station's table entries joined linearly (an entry above its
// predecessor taken as its predecessor), constant beyond the last non-zero entry. With one
// motor step a fixed angle, the field of view is proportional to it.
double CorrectionFactorCurve(int cameraType, double zoom);

// The zoom position at which CorrectionFactorCurve is `factor`, kept within the table's
// range (0 to the last non-zero entry).
int ZoomForCorrectionFactor(int cameraType, double factor);

enum class FramePhase {
    Idle,
    Measuring,  // waiting for an analysis of a frame taken after the command or the last move
    Moving,     // moves sent; waiting for the camera to get there
    Settling,   // waiting for two analyses that agree (the picture has stopped moving)
};

class FrameController {
public:
    explicit FrameController(StationContext& context);

    // "Frame". `lastOffered`: the number of the last frame handed to the worker. A failure (and
    // its FrameRefusedText in Message()) when it cannot start: Unsupported, a camera without auto
    // positioning; NotNow, a still under review; NotOpen, the camera gone; Unavailable, the
    // assistant not ready. Nothing moves then.
    Status Start(int64_t nowMs, uint64_t lastOffered, AssistantStatus status);
    // Every preview tick, with the worker's latest analysis and its last frame handed over.
    void Tick(int64_t nowMs, const FaceAnalysis& latest, uint64_t lastOffered);
    // An aiming key, button or click on the picture (or anything else that takes the camera
    // over): ends the framing; a move under way is stopped at once.
    void Cancel();

    FramePhase Phase() const { return m_Phase; }
    bool Active() const { return m_Phase != FramePhase::Idle; }
    // The camera may be moving for the framing (a move sent and not yet checked).
    bool Moving() const { return m_Phase == FramePhase::Moving || m_Phase == FramePhase::Settling; }
    int Rounds() const { return m_Rounds; }
    // The last "Frame" ended with the face within the rules.
    bool Framed() const { return m_Framed; }
    // What the framing says now ("Framing...", "Framed", a reason), and when it was said.
    const std::string& Message() const { return m_Message; }
    int64_t MessageTimeMs() const { return m_MessageTimeMs; }
    // The message was said while a still was under review (a "Frame" refused there).
    bool MessageOverReview() const { return m_MessageOverReview; }

private:
    void Say(const std::string& text);
    void Finish(const std::string& text, bool framed);
    void Measure(const FaceAnalysis& analysis);
    int ReachableZoom(int zoomNow, double* scale) const;
    void StartMove(const FramingMove& move, int zoomNow, int zoomTarget);

    StationContext& m_Context;
    FramePhase m_Phase = FramePhase::Idle;
    int m_Rounds = 0;
    bool m_Framed = false;
    int64_t m_NowMs = 0;
    uint64_t m_NeedFrame = 0;   // the next analysis must be of this frame or a later one
    int64_t m_SettledAtMs = 0;  // Moving: when the camera should be there
    int64_t m_DeadlineMs = 0;   // Measuring, Settling: when to stop waiting
    FaceAnalysis m_Previous;    // Settling: the last analysis, to compare with the next
    std::string m_Message;
    int64_t m_MessageTimeMs = 0;
    bool m_MessageOverReview = false;
};
