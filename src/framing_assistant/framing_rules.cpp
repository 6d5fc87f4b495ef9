// Framing rules, the verdict on an analysed frame and the overlay's guides.
#include "framing_assistant/framing_rules.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;

FacePoint InPreview(FacePoint p, const CropRect& crop)
{
    return {p.x - crop.left, p.y - crop.top};
}

}  // namespace

FramingRules FramingRulesOf(const FramingSettings& framing)
{
    FramingRules r;
    r.rollLimitDegrees = framing.m_FramingRollLimit;
    r.eyeLineLow = framing.m_FramingEyeLineLow / 100.0;
    r.eyeLineHigh = framing.m_FramingEyeLineHigh / 100.0;
    r.faceHeightLow = framing.m_FramingFaceHeightLow / 100.0;
    r.faceHeightHigh = framing.m_FramingFaceHeightHigh / 100.0;
    r.centreTolerance = framing.m_FramingCentreTolerance / 100.0;
    r.hairBand = framing.m_FramingHairBand / 100.0;
    return r;
}

double HighestEyeLineFor(const FramingRules& rules, double hairAboveCrown, double faceHeight)
{
    if (hairAboveCrown < 0.0)
        return 1.0;
    // The top of the hair lies eyeLine + faceHeight (1/2 + hairAboveCrown) above the bottom.
    return 1.0 - rules.hairBand - HAIR_BAND_MARGIN - faceHeight * (0.5 + hairAboveCrown);
}

FramingTarget FramingTargetFor(const FramingRules& rules, double hairAboveCrown)
{
    FramingTarget t;
    t.eyeLine = rules.EyeLineMiddle();
    t.faceHeight = rules.FaceHeightMiddle();
    if (t.eyeLine <= HighestEyeLineFor(rules, hairAboveCrown, t.faceHeight))
        return t;
    const double reach = 0.5 + hairAboveCrown;
    const double highest = 1.0 - rules.hairBand - HAIR_BAND_MARGIN;
    const double lowestEyeLine = std::min(t.eyeLine, rules.eyeLineLow + EYE_LINE_MARGIN);
    t.eyeLine = std::max(lowestEyeLine, HighestEyeLineFor(rules, hairAboveCrown, t.faceHeight));
    if (t.eyeLine <= HighestEyeLineFor(rules, hairAboveCrown, t.faceHeight))
        return t;
    const double smallestFace = std::min(t.faceHeight, rules.faceHeightLow + FACE_HEIGHT_MARGIN);
    t.faceHeight = (highest - t.eyeLine) / reach;
    if (t.faceHeight < smallestFace) {
        // The hair band wins over the size rule when the face would otherwise be cut or shrink
        // below its smallest size; not below a tenth of the height, whatever the hair.
        t.sizeRuleMissed = t.faceHeight < rules.faceHeightLow;
        t.faceHeight = std::max(t.faceHeight, 0.1);
    }
    return t;
}

const char* FramingHintText(FramingHint hint)
{
    switch (hint) {
    case FramingHint::NoFace:
        return "No face found";
    case FramingHint::MoveCloser:
        return "Move closer";
    case FramingHint::MoveBack:
        return "Move back";
    case FramingHint::CentreFace:
        return "Centre the face";
    case FramingHint::LevelHead:
        return "Level the head";
    case FramingHint::RoomAboveHair:
        return "Leave room above the hair";
    case FramingHint::HairTooTall:
        return "Face below the size rule to fit the hair";
    case FramingHint::None:
        break;
    }
    return "";
}

FramingVerdict JudgeFraming(const FaceAnalysis& a, const CropRect& crop, const FramingRules& rules)
{
    FramingVerdict v;
    if (!a.faceFound || crop.width <= 0 || crop.height <= 0)
        return v;
    v.faceFound = true;
    v.leftEye = InPreview(a.leftEye, crop);
    v.rightEye = InPreview(a.rightEye, crop);
    v.chin = InPreview(a.chin, crop);
    v.crown = InPreview(a.crown, crop);
    v.hairTop = InPreview(a.hairTop, crop);

    const FacePoint eyes = {(v.leftEye.x + v.rightEye.x) / 2, (v.leftEye.y + v.rightEye.y) / 2};
    v.rollDegrees = std::atan2(v.rightEye.y - v.leftEye.y, v.rightEye.x - v.leftEye.x) * 180.0 / PI;
    // The eye line's height above the crop's bottom edge (the bottom row's lower border).
    v.eyeLine = (crop.height - 0.5 - eyes.y) / crop.height;
    v.faceHeight = std::hypot(v.chin.x - v.crown.x, v.chin.y - v.crown.y) / crop.height;
    // The chin-to-crown line passes through the eye line's middle (MeasureFace), so the face's
    // centre line meets the eye line there.
    v.centreOffset = (eyes.x - (crop.width - 1) / 2.0) / crop.width;

    v.levelOk = std::fabs(v.rollDegrees) <= rules.rollLimitDegrees;
    v.eyeLineOk = v.eyeLine >= rules.eyeLineLow && v.eyeLine <= rules.eyeLineHigh;
    v.sizeOk = v.faceHeight >= rules.faceHeightLow && v.faceHeight <= rules.faceHeightHigh;
    v.centredOk = std::fabs(v.centreOffset) <= rules.centreTolerance;
    v.hairOk = true;
    if (a.hairMeasured && v.faceHeight > 0.0) {
        // The crop's top edge lies at y = -0.5 (pixel centres are whole numbers).
        v.hairBand = (v.hairTop.y + 0.5) / crop.height;
        v.hairOk = v.hairBand >= rules.hairBand;
        v.hairAboveCrown = std::max(0.0, (v.crown.y - v.hairTop.y) / (v.faceHeight * crop.height));
        v.hairTopSeen = a.hairTopSeen;
        if (!a.hairTopSeen)
            v.hairAboveCrown = std::max(v.hairAboveCrown, HAIR_ASSUMED_ABOVE_CROWN);
    }
    v.target = FramingTargetFor(rules, v.hairAboveCrown);
    v.within = v.levelOk && v.eyeLineOk && v.sizeOk && v.centredOk && v.hairOk;

    if (v.faceHeight < rules.faceHeightLow)
        v.hint = v.target.sizeRuleMissed ? FramingHint::HairTooTall : FramingHint::MoveCloser;
    else if (v.faceHeight > rules.faceHeightHigh)
        v.hint = FramingHint::MoveBack;
    else if (!v.eyeLineOk || !v.centredOk)
        v.hint = FramingHint::CentreFace;
    else if (!v.hairOk)
        v.hint = FramingHint::RoomAboveHair;
    else if (!v.levelOk)
        v.hint = FramingHint::LevelHead;
    else
        v.hint = FramingHint::None;
    return v;
}

FramingGuides GuidesFor(const CropRect& crop, const FramingRules& rules)
{
    FramingGuides g;
    g.width = crop.width;
    g.height = crop.height;
    const double h = crop.height;
    // Heights above the bottom edge become y of the preview (row 0 at the top).
    auto yAt = [h](double fromBottom) { return h - fromBottom * h; };
    g.eyeBandTop = yAt(rules.eyeLineHigh);
    g.eyeBandBottom = yAt(rules.eyeLineLow);
    // The crown and the chin each lie half the face's height from the eye line.
    const double eye = rules.EyeLineMiddle();
    g.crownBandTop = yAt(eye + rules.faceHeightHigh / 2);
    g.crownBandBottom = yAt(eye + rules.faceHeightLow / 2);
    g.chinBandTop = yAt(eye - rules.faceHeightLow / 2);
    g.chinBandBottom = yAt(eye - rules.faceHeightHigh / 2);
    g.centreX = crop.width / 2.0;
    g.centreBandLeft = g.centreX - rules.centreTolerance * crop.width;
    g.centreBandRight = g.centreX + rules.centreTolerance * crop.width;
    g.hairLine = rules.hairBand * h;
    return g;
}
