// The "Frame" command: planning a move, sending it, waiting for the camera, checking, correcting.
#include "framing_assistant/frame_controller.h"

#include <algorithm>
#include <cmath>

#include "camera_control/auto_position.h"
#include "camera_control/bring_up.h"
#include "camera_control/controller_io.h"
#include "camera_link/camera_commands.h"
#include "camera_link/camera_models.h"
#include "platform/clock.h"
#include "station/station_constants.h"

namespace {

// Errors within this share of a rule's tolerance around its target move nothing.
constexpr double DEAD_ZONE_SHARE = 0.5;

// The correction table's entries with a value: 0 .. LAST_ENTRY, 200 zoom positions apart.
constexpr int LAST_ENTRY = 75;
constexpr int ZOOM_PER_ENTRY = 200;
constexpr int ZOOM_LIMIT = LAST_ENTRY * ZOOM_PER_ENTRY;

// How fast the camera drives a relative move and an absolute zoom, for the wait before the
// check; a slower camera is waited for by the settling check after it.
constexpr double MOVE_STEPS_PER_SECOND = 200.0;
constexpr double ZOOM_POSITIONS_PER_SECOND = 8000.0;
constexpr int SETTLE_MARGIN_MS = 250;
// How long to wait for an analysis of a new frame, and for the picture to stop moving.
constexpr int MEASURE_WAIT_MS = 3000;
constexpr int SETTLE_WAIT_MS = 4000;
// Two analyses agree (the picture stands still) when the eye line's middle and the face's
// height differ by less than this, in preview pixels.
constexpr double STILL_PIXELS = 2.0;

// The relative move's parameters travel as 16-bit two's complement.
constexpr int MAX_STEPS = 32767;

FacePoint EyeMiddle(const FacePoint& left, const FacePoint& right)
{
    return {(left.x + right.x) / 2, (left.y + right.y) / 2};
}

double FaceHeightPixels(const FaceAnalysis& a)
{
    return std::hypot(a.chin.x - a.crown.x, a.chin.y - a.crown.y);
}

bool PictureStill(const FaceAnalysis& a, const FaceAnalysis& b)
{
    if (a.faceFound != b.faceFound)
        return false;
    if (!a.faceFound)
        return true;
    const FacePoint ea = EyeMiddle(a.leftEye, a.rightEye);
    const FacePoint eb = EyeMiddle(b.leftEye, b.rightEye);
    return std::hypot(ea.x - eb.x, ea.y - eb.y) < STILL_PIXELS &&
           std::fabs(FaceHeightPixels(a) - FaceHeightPixels(b)) < STILL_PIXELS;
}

// The correction table entry i made non-increasing.
double MonotoneEntry(int cameraType, int i)
{
    double value = AutoCorrectionFactor(cameraType, 0);
    for (int k = 1; k <= i; ++k)
        value = std::min(value, static_cast<double>(AutoCorrectionFactor(cameraType, k * ZOOM_PER_ENTRY)));
    return value;
}

}  // namespace

// ---- Planning ------------------------------------------------------------------------------

double WantedScale(const FramingVerdict& v, const FramingRules& rules, bool zoomAllowed)
{
    if (!zoomAllowed || !v.faceFound || !(v.faceHeight > 0.0))
        return 1.0;
    const double target = v.target.faceHeight;
    const double deadZone = DEAD_ZONE_SHARE * (rules.faceHeightHigh - rules.faceHeightLow) / 2;
    const double safety = FACE_HEIGHT_MARGIN / 2;
    const bool sizeSafe = v.faceHeight >= rules.faceHeightLow + safety && v.faceHeight <= rules.faceHeightHigh - safety;
    // A face of this size leaves room above the hair with the eye line still in its band (a
    // tilt alone gives it).
    const bool hairFits =
        HighestEyeLineFor(rules, v.hairAboveCrown, v.faceHeight) >= rules.eyeLineLow + EYE_LINE_MARGIN / 2;
    if (std::fabs(v.faceHeight - target) <= deadZone && ((sizeSafe && hairFits) || v.target.sizeRuleMissed))
        return 1.0;
    // With the top of the hair outside the frame the target rests on a guess of the hair: a face
    // of a size within its rule keeps it until the next round has seen the hair.
    if (v.hairAboveCrown >= 0.0 && !v.hairTopSeen && sizeSafe)
        return 1.0;
    return target / v.faceHeight;
}

FramingMove PlanFramingMove(const FramingVerdict& v, const CropRect& crop, const FramingRules& rules,
                            FacePoint opticalCentre, double scale)
{
    FramingMove m;
    if (!v.faceFound || crop.width <= 0 || crop.height <= 0 || !(scale > 0.0))
        return m;
    const FacePoint eyes = EyeMiddle(v.leftEye, v.rightEye);
    // Where the eye line's middle belongs (pixel centres: the crop's centre column, the target
    // height above the bottom edge).
    // Without a zoom the face keeps its size: the eye line then goes no higher than leaves room
    // above the hair of a face of that size, and no lower than the eye line's band allows to
    // stop (WantedScale zooms when that is not enough).
    double eyeLine = v.target.eyeLine;
    if (scale == 1.0) {
        const double lowest = std::min(v.target.eyeLine, rules.eyeLineLow + EYE_LINE_MARGIN / 2);
        eyeLine = std::max(lowest, std::min(eyeLine, HighestEyeLineFor(rules, v.hairAboveCrown, v.faceHeight)));
    }
    const FacePoint target = {(crop.width - 1) / 2.0, crop.height - 0.5 - eyeLine * crop.height};
    // Magnifying about the optical centre o takes a point p to o + scale (p - o); so before the
    // zoom the eyes must stand at o + (target - o) / scale.
    const FacePoint before = {opticalCentre.x + (target.x - opticalCentre.x) / scale,
                              opticalCentre.y + (target.y - opticalCentre.y) / scale};
    m.scale = scale;
    m.dx = before.x - eyes.x;
    m.dy = before.y - eyes.y;
    if (scale == 1.0) {
        const double deadX = DEAD_ZONE_SHARE * rules.centreTolerance * crop.width;
        const double deadY = DEAD_ZONE_SHARE * (rules.eyeLineHigh - rules.eyeLineLow) / 2 * crop.height;
        const bool eyeLineSafe =
            v.eyeLine >= rules.eyeLineLow + EYE_LINE_MARGIN / 2 && v.eyeLine <= rules.eyeLineHigh - EYE_LINE_MARGIN / 2;
        const bool hairSafe = v.hairAboveCrown < 0.0 || v.hairBand >= rules.hairBand + HAIR_BAND_MARGIN / 2;
        if (std::fabs(m.dx) <= deadX)
            m.dx = 0.0;
        if (std::fabs(m.dy) <= deadY && eyeLineSafe && hairSafe)
            m.dy = 0.0;
    }
    m.move = m.dx != 0.0 || m.dy != 0.0 || scale != 1.0;
    return m;
}

double CorrectionFactorCurve(int cameraType, double zoom)
{
    if (!(zoom > 0.0))  // also NaN
        return MonotoneEntry(cameraType, 0);
    const double position = std::min(zoom / ZOOM_PER_ENTRY, static_cast<double>(LAST_ENTRY));
    const int i = std::min(static_cast<int>(position), LAST_ENTRY - 1);
    const double a = MonotoneEntry(cameraType, i);
    const double b = MonotoneEntry(cameraType, i + 1);
    return a + (b - a) * (position - i);
}

int ZoomForCorrectionFactor(int cameraType, double factor)
{
    if (!(factor < MonotoneEntry(cameraType, 0)))  // also NaN
        return 0;
    double previous = MonotoneEntry(cameraType, 0);
    for (int i = 1; i <= LAST_ENTRY; ++i) {
        const double entry = MonotoneEntry(cameraType, i);
        if (entry <= factor) {
            const double t = previous > entry ? (previous - factor) / (previous - entry) : 1.0;
            return static_cast<int>(std::lround((i - 1 + t) * ZOOM_PER_ENTRY));
        }
        previous = entry;
    }
    return ZOOM_LIMIT;
}

// ---- The command ---------------------------------------------------------------------------

FrameController::FrameController(StationContext& context) : m_Context(context)
{
}

const char* FrameRefusedText(Cause cause, AssistantStatus status)
{
    switch (cause) {
    case Cause::Unsupported: return FRAME_NEEDS_AUTO_POSITIONING_TEXT;
    case Cause::NotNow: return FRAME_UNDER_REVIEW_TEXT;
    case Cause::NotOpen: return CAMERA_DISCONNECTED_TEXT;
    default: return status == AssistantStatus::Loading ? FRAME_LOADING_TEXT : "The framing assistant is off";
    }
}

Status FrameController::Start(int64_t nowMs, uint64_t lastOffered, AssistantStatus status)
{
    const StationContext& s = m_Context;
    m_NowMs = nowMs;
    if (Active())
        Cancel();
    m_Framed = false;
    Cause refused = Cause::Ok;
    if (!CameraModelOf(s.status.m_CameraType).autoPosition)
        refused = Cause::Unsupported;
    else if (s.window.m_ControlsHidden == 1)
        refused = Cause::NotNow;
    else if (s.status.m_CameraLost == 1)
        refused = Cause::NotOpen;
    else if (status != AssistantStatus::Ready)
        refused = Cause::Unavailable;
    if (refused != Cause::Ok) {
        Say(FrameRefusedText(refused, status));
        return Failure(refused, m_Message);
    }
    m_Rounds = 0;
    m_Phase = FramePhase::Measuring;
    m_NeedFrame = lastOffered + 1;
    m_DeadlineMs = nowMs + MEASURE_WAIT_MS;
    Say(FRAMING_TEXT);
    return Success();
}

void FrameController::Tick(int64_t nowMs, const FaceAnalysis& latest, uint64_t lastOffered)
{
    m_NowMs = nowMs;
    if (!Active())
        return;
    const StationContext& s = m_Context;
    if (s.window.m_ControlsHidden == 1 || s.status.m_CameraLost == 1 || s.window.m_PreviewLive != 1) {
        Cancel();
        return;
    }
    switch (m_Phase) {
    case FramePhase::Moving:
        if (nowMs >= m_SettledAtMs) {
            m_Phase = FramePhase::Settling;
            m_NeedFrame = lastOffered + 1;
            m_Previous = FaceAnalysis();
            m_DeadlineMs = nowMs + SETTLE_WAIT_MS;
        }
        break;
    case FramePhase::Measuring:
        if (latest.frameNumber >= m_NeedFrame)
            Measure(latest);
        else if (nowMs > m_DeadlineMs)
            Finish(FRAME_NO_PICTURE_TEXT, false);
        break;
    case FramePhase::Settling:
        if (latest.frameNumber >= m_NeedFrame) {
            if (m_Previous.frameNumber != 0 && PictureStill(m_Previous, latest)) {
                Measure(latest);
                break;
            }
            m_Previous = latest;
            m_NeedFrame = latest.frameNumber + 1;
        }
        // A picture that never stands still (the subject moving) is measured as it is.
        if (nowMs > m_DeadlineMs) {
            if (m_Previous.frameNumber != 0)
                Measure(m_Previous);
            else
                Finish(FRAME_NO_PICTURE_TEXT, false);
        }
        break;
    case FramePhase::Idle:
        break;
    }
}

void FrameController::Cancel()
{
    if (!Active())
        return;
    if (Moving()) {
        // The station's stop of every motion, as when a motion button is let go elsewhere.
        SendControllerCommand(m_Context.link, CMD_ZOOM_STOP);
        WaitMs(100);
        SendControllerCommand(m_Context.link, CMD_PAN_TILT_STOP);
    }
    Finish(FRAME_STOPPED_TEXT, false);
}

void FrameController::Say(const std::string& text)
{
    m_Message = text;
    m_MessageTimeMs = m_NowMs;
    m_MessageOverReview = m_Context.window.m_ControlsHidden == 1;
}

void FrameController::Finish(const std::string& text, bool framed)
{
    m_Phase = FramePhase::Idle;
    m_Framed = framed;
    Say(text);
}

void FrameController::Measure(const FaceAnalysis& analysis)
{
    StationContext& s = m_Context;
    const CropRect crop = s.settings.capture.Crop();
    const FramingRules rules = FramingRulesOf(s.settings.framing);
    const FramingVerdict verdict = JudgeFraming(analysis, crop, rules);
    if (!verdict.faceFound) {
        Finish(FramingHintText(FramingHint::NoFace), false);
        return;
    }
    // What is left when nothing more moves: "Framed", or the hint (a tilted head, a face the
    // locked or exhausted zoom cannot bring to size).
    const std::string result = verdict.within ? FRAMED_TEXT : FramingHintText(verdict.hint);
    if (m_Rounds >= FRAME_ROUNDS) {
        Finish(result, verdict.within);
        return;
    }
    const FacePoint optical = {(FRAME_WIDTH - 1) / 2.0 - crop.left, (FRAME_HEIGHT - 1) / 2.0 - crop.top};
    double scale = WantedScale(verdict, rules, s.settings.camera.m_LockZoom != 1);
    FramingMove move = PlanFramingMove(verdict, crop, rules, optical, scale);
    if (!move.move) {
        Finish(result, verdict.within);
        return;
    }
    ReadZoomPosition(m_Context);
    const int zoomNow = s.settings.camera.m_ZoomAutoPosition;
    int zoomTarget = zoomNow;
    if (scale != 1.0) {
        // The pan and tilt are planned for what the zoom's range allows.
        zoomTarget = ReachableZoom(zoomNow, &scale);
        move = PlanFramingMove(verdict, crop, rules, optical, scale);
        if (!move.move) {
            Finish(result, verdict.within);
            return;
        }
    }
    StartMove(move, zoomNow, zoomTarget);
}

// The zoom position nearest to making the picture `*scale` times larger, within the zoom's
// range; `*scale` becomes what that position really gives (1 when the zoom stays).
int FrameController::ReachableZoom(int zoomNow, double* scale) const
{
    const int camera = m_Context.status.m_CameraType;
    const double factorNow = CorrectionFactorCurve(camera, zoomNow);
    const int zoomTarget = ZoomForCorrectionFactor(camera, factorNow / *scale);
    *scale = factorNow / CorrectionFactorCurve(camera, zoomTarget);
    if (zoomTarget == zoomNow || std::fabs(*scale - 1.0) < 0.005) {
        *scale = 1.0;
        return zoomNow;
    }
    return zoomTarget;
}

// Sends one round's pan/tilt steps and zoom, and waits until they have settled.
void FrameController::StartMove(const FramingMove& move, int zoomNow, int zoomTarget)
{
    StationContext& s = m_Context;
    const float factor = AutoCorrectionFactor(s.status.m_CameraType, zoomNow);
    s.settings.capture.m_AutoCorrectionFactor = factor;
    // The steps as a double-click computes them: pan positive to bring a feature on the right
    // leftward, tilt positive to bring a feature above down.
    const int pan = std::clamp(CorrectionSteps(static_cast<int>(std::lround(-move.dx)), factor), -MAX_STEPS, MAX_STEPS);
    const int tilt = std::clamp(CorrectionSteps(static_cast<int>(std::lround(move.dy)), factor), -MAX_STEPS, MAX_STEPS);
    if (pan != 0 || tilt != 0)
        SendMoveBy(s.link, pan, tilt);
    if (zoomTarget != zoomNow) {
        s.settings.camera.m_ZoomPosition = zoomTarget;
        s.settings.camera.m_ZoomAutoPosition = zoomTarget;
        RestoreZoomPosition(s);
    }
    ++m_Rounds;
    const double moveMs = std::max(std::abs(pan), std::abs(tilt)) * 1000.0 / MOVE_STEPS_PER_SECOND;
    const double zoomMs = std::abs(zoomTarget - zoomNow) * 1000.0 / ZOOM_POSITIONS_PER_SECOND;
    m_Phase = FramePhase::Moving;
    m_SettledAtMs = GetClock().NowMs() + static_cast<int64_t>(std::max(moveMs, zoomMs)) + SETTLE_MARGIN_MS;
    Say(FRAMING_TEXT);
}
