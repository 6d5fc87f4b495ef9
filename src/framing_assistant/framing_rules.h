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

    // The targets the "Frame" command aims at: the middle of each band.
    double EyeLineTarget() const { return (eyeLineLow + eyeLineHigh) / 2; }
    double FaceHeightTarget() const { return (faceHeightLow + faceHeightHigh) / 2; }
};

FramingRules FramingRulesOf(const FramingSettings& framing);


// The hint under the picture; None when the face is within the rules.
enum class FramingHint { None, NoFace, MoveCloser, MoveBack, CentreFace, LevelHead };

// "No face found", "Move closer", "Move back", "Centre the face", "Level the head"; "" for None.
const char* FramingHintText(FramingHint hint);

struct FramingVerdict {
    bool faceFound = false;
    bool within = false;  // every rule holds
    FramingHint hint = FramingHint::NoFace;
    bool levelOk = false;
    bool eyeLineOk = false;
    bool sizeOk = false;
    bool centredOk = false;
    double rollDegrees = 0.0;   // positive: the eye on the picture's right is lower
    double eyeLine = 0.0;       // eye line height above the crop's bottom, share of its height
    double faceHeight = 0.0;    // chin to crown, share of the crop's height
    double centreOffset = 0.0;  // face centre right of the crop's centre line, share of its width
    // The face in preview pixels.
    FacePoint leftEye;
    FacePoint rightEye;
    FacePoint chin;
    FacePoint crown;
};

// The verdict on `analysis` for the crop and the rules. The hint names the first rule that
// fails in this order: size (the subject moves closer or back), centring (the eye line's height
// and the face's centre line), level. The face's centre line is the line from chin to crown,
// taken at the eye line.
FramingVerdict JudgeFraming(const FaceAnalysis& analysis, const CropRect& crop, const FramingRules& rules);

// What the overlay draws, in preview pixels: the eye band, the bands where crown and chin are
// when the eye line is at its target and the face at its smallest and largest allowed size, and
// the centre line with the band the face's centre may lie in.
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
    int width = 0;  // the crop's size
    int height = 0;
};

FramingGuides GuidesFor(const CropRect& crop, const FramingRules& rules);
