// The framing rules of a badge portrait and the verdict on one analysed frame: is the head level,
// is the eye line at the right height, is the face (chin to crown) the right size, is it
// centred, all measured against the crop the station cuts the still from. Also the guides the
// overlay draws, in preview pixels (the crop's top-left pixel is (0, 0)).
#pragma once

#include <string>

#include "framing_assistant/face_analysis.h"
#include "station/station_settings.h"

// The rules as fractions of the crop (roll in degrees), from the settings in percent.
struct FramingRules {
    double rollLimitDegrees = 8.0;  // the eye line within this of level
    double eyeLineLow = 0.50;       // eye line height above the crop's bottom, share of its height
    double eyeLineHigh = 0.70;
    double faceHeightLow = 0.70;  // chin to crown, share of the crop's height
    double faceHeightHigh = 0.80;
    double centreTolerance = 0.05;  // face centre off the crop's centre line, share of its width
    double hairBand = 0.05;         // clear band above the top of the hair, share of the height

    // The middle of each band.
    double EyeLineMiddle() const { return (eyeLineLow + eyeLineHigh) / 2; }
    double FaceHeightMiddle() const { return (faceHeightLow + faceHeightHigh) / 2; }
};

FramingRules FramingRulesOf(const FramingSettings& framing);

// How far inside a band "Frame" aims when the hair pushes its target away from the middle
// (shares of the crop's height): a landing a little off its aim still keeps every rule. "Frame"
// stops only with each measure at least half of this inside its edge, as a measure that near
// the edge may lie a little beyond it.
constexpr double EYE_LINE_MARGIN = 0.02;
constexpr double FACE_HEIGHT_MARGIN = 0.015;
constexpr double HAIR_BAND_MARGIN = 0.015;

// Where "Frame" aims the eye line and the face's height (shares of the crop's height as in
// FramingRules): the middle of their bands, unless the hair would then come nearer the crop's
// top edge than the hair band. Then the eye line is lowered, down to a little above its band's
// low end, and then the face made smaller, down to a little above its smallest size; the hair
// keeps a little more than its band. When even that leaves too little room (very tall hair),
// the hair band wins: the face is made smaller than its rule and `sizeRuleMissed` is set.
struct FramingTarget {
    double eyeLine = 0.0;
    double faceHeight = 0.0;
    bool sizeRuleMissed = false;
};

// `hairAboveCrown`: how far the hair reaches above the crown, as a share of the chin-to-crown
// height; negative when nothing is known of the hair (the middle of the bands is the target).
FramingTarget FramingTargetFor(const FramingRules& rules, double hairAboveCrown);

// The highest eye line at which a face `faceHeight` high keeps a little more than the hair band
// above its hair (as FramingTargetFor aims); 1 when nothing is known of the hair.
double HighestEyeLineFor(const FramingRules& rules, double hairAboveCrown, double faceHeight);

// The hint under the picture; None when the face is within the rules.
enum class FramingHint { None, NoFace, MoveCloser, MoveBack, CentreFace, LevelHead, RoomAboveHair, HairTooTall };

// "No face found", "Move closer", "Move back", "Centre the face", "Level the head", "Leave room
// above the hair", "Face below the size rule to fit the hair"; "" for None.
const char* FramingHintText(FramingHint hint);

struct FramingVerdict {
    bool faceFound = false;
    bool within = false;  // every rule holds
    FramingHint hint = FramingHint::NoFace;
    bool levelOk = false;
    bool eyeLineOk = false;
    bool sizeOk = false;
    bool centredOk = false;
    bool hairOk = false;        // the band above the hair is wide enough (true when not measured)
    double rollDegrees = 0.0;   // positive: the eye on the picture's right is lower
    double eyeLine = 0.0;       // eye line height above the crop's bottom, share of its height
    double faceHeight = 0.0;    // chin to crown, share of the crop's height
    double centreOffset = 0.0;  // face centre right of the crop's centre line, share of its width
    double hairBand = 0.0;      // the crop's top edge to the top of the hair, share of its height
    // How far the hair reaches above the crown, share of the chin-to-crown height: at least
    // HAIR_ASSUMED_ABOVE_CROWN when the top of the hair is not seen; -1 when not measured.
    double hairAboveCrown = -1.0;
    bool hairTopSeen = false;  // the top of the hair lies inside the frame
    FramingTarget target;      // where "Frame" aims for this face
    // The face in preview pixels.
    FacePoint leftEye;
    FacePoint rightEye;
    FacePoint chin;
    FacePoint crown;
    FacePoint hairTop;
};

// How far above the crown hair is taken to reach at least when its top is outside the frame:
// short hair (about 2 cm on a head of 23 cm). The next round sees the rest.
constexpr double HAIR_ASSUMED_ABOVE_CROWN = 0.08;

// The verdict on `analysis` for the crop and the rules. The hint names the first rule that
// fails in this order: size (the subject moves closer or back; or, when the hair is too tall for
// the size rule and the hair band together, HairTooTall), centring (the eye line's height and
// the face's centre line), the band above the hair, level. The face's centre line is the line
// from chin to crown, taken at the eye line.
FramingVerdict JudgeFraming(const FaceAnalysis& analysis, const CropRect& crop, const FramingRules& rules);

// What the overlay draws, in preview pixels: the eye band, the bands where crown and chin are
// when the eye line is in the middle of its band and the face at its smallest and largest
// allowed size, the centre line with the band the face's centre may lie in, and the line the
// hair must stay below.
struct FramingGuides {
    double eyeBandTop = 0.0;  // y of the band's upper edge (the eye line's highest allowed place)
    double eyeBandBottom = 0.0;
    double crownBandTop = 0.0;
    double crownBandBottom = 0.0;
    double chinBandTop = 0.0;
    double chinBandBottom = 0.0;
    double centreX = 0.0;
    double centreBandLeft = 0.0;
    double centreBandRight = 0.0;
    double hairLine = 0.0;
    int width = 0;  // the crop's size
    int height = 0;
};

FramingGuides GuidesFor(const CropRect& crop, const FramingRules& rules);
