// What the framing assistant knows about the face in one preview frame: the eye centres, the
// chin and the estimated crown, in frame pixels, measured from the detector's landmarks and the
// picture itself.
#pragma once

#include <cstdint>

#include "framing_assistant/face_detector.h"

struct FaceAnalysis {
    uint64_t frameNumber = 0;  // the hand-over that brought the frame (1, 2, ...); 0: none yet
    int64_t frameTimeMs = 0;   // the station's clock at that hand-over
    bool faceFound = false;
    // Frame pixels (640 x 480 picture, row 0 at the top). Left and right as seen in the picture.
    FacePoint leftEye;
    FacePoint rightEye;
    FacePoint chin;   // the bottom of the chin
    FacePoint crown;  // the top of the head, estimated (see MeasureFace)
    // The top of the hair on the face's centre line: the upper edge of its topmost row (y is a
    // row's centre less 0.5). When the hair reaches the frame's top edge, or the wall beside the
    // head lies outside the frame, it is not seen: then `hairTop` is the frame's top edge (or the
    // crown, if higher) and the hair may go on above it.
    bool hairMeasured = false;  // false: nothing is known of the hair (the rules then ignore it)
    bool hairTopSeen = false;
    FacePoint hairTop;
};

// The face's measures from its landmarks and the grey frame they were found in:
// - each eye's centre is its pupil: the darkest 3 x 3 spot in a box around the eye's six
//   landmarks (the landmarks find the eye, but where they sit on the eye varies by several
//   pixels with the detector's box; the pupil does not);
// - the chin is landmark 8;
// - the crown lies as far above the eye line as the chin lies below it (on a human head the
//   eyes are half-way between the chin and the top of the skull), along the same line;
// - the top of the hair is where, going up the column above the crown, the head ends and the
//   wall begins: the first rows that look like the wall beside the head at their own height.
FaceAnalysis MeasureFace(const FaceLandmarks& landmarks, const GreyFrame& frame);

// A 24-bit bottom-up B, G, R frame (the preview's bitmap) as a top-down grey picture of the same
// size: `grey` must hold width x height bytes.
void GreyFromBottomUpBgr(const uint8_t* bgr, int width, int height, uint8_t* grey);
