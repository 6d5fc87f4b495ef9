// Eye centres, chin and crown from the landmarks, and the grey copy of a preview frame.
#include "framing_assistant/face_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Half the height of the box searched for a pupil, as a share of the distance between the
// eyes: the landmarks' eye centres were measured up to a fifth of it off the pupils on the
// virtual camera's portrait; the eyebrows lie a third of it above.
constexpr double PUPIL_SEARCH_HALF_HEIGHT = 0.3;

FacePoint Mean(const FaceLandmarks& face, int first, int count)
{
    FacePoint m;
    for (int i = first; i < first + count; ++i) {
        m.x += face.points[i].x;
        m.y += face.points[i].y;
    }
    return {m.x / count, m.y / count};
}

// The pupil: the centre of the darkest 3 x 3 spot between the eye's corners, within
// PUPIL_SEARCH_HALF_HEIGHT x eyeDistance above and below its landmarks' centre. The landmarks'
// centre when the box lies outside the picture.
FacePoint Pupil(const FaceLandmarks& face, int first, double eyeDistance, const GreyFrame& frame)
{
    const FacePoint centre = Mean(face, first, LANDMARKS_PER_EYE);
    double left = face.points[first].x;
    double right = left;
    for (int i = first; i < first + LANDMARKS_PER_EYE; ++i) {
        left = std::min(left, face.points[i].x);
        right = std::max(right, face.points[i].x);
    }
    const double half = PUPIL_SEARCH_HALF_HEIGHT * eyeDistance;
    // The 3 x 3 spot must lie inside the picture; the bounds are taken in double first, so no
    // landmark however far off can overflow an int.
    const int x0 = static_cast<int>(std::clamp(std::ceil(left), 1.0, frame.width - 2.0));
    const int x1 = static_cast<int>(std::clamp(std::floor(right), 1.0, frame.width - 2.0));
    const int y0 = static_cast<int>(std::clamp(std::ceil(centre.y - half), 1.0, frame.height - 2.0));
    const int y1 = static_cast<int>(std::clamp(std::floor(centre.y + half), 1.0, frame.height - 2.0));
    if (frame.width < 3 || frame.height < 3 || x0 > x1 || y0 > y1 || !(right > left))
        return centre;
    int best = INT32_MAX;
    FacePoint at = centre;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                const uint8_t* row = frame.pixels + static_cast<size_t>(y + dy) * frame.width + x;
                sum += row[-1] + row[0] + row[1];
            }
            if (sum < best) {
                best = sum;
                at = {static_cast<double>(x), static_cast<double>(y)};
            }
        }
    return at;
}

}  // namespace

FaceAnalysis MeasureFace(const FaceLandmarks& face, const GreyFrame& frame)
{
    FaceAnalysis a;
    a.faceFound = true;
    const FacePoint leftLandmarks = Mean(face, LANDMARK_LEFT_EYE_FIRST, LANDMARKS_PER_EYE);
    const FacePoint rightLandmarks = Mean(face, LANDMARK_RIGHT_EYE_FIRST, LANDMARKS_PER_EYE);
    const double eyeDistance = std::hypot(rightLandmarks.x - leftLandmarks.x, rightLandmarks.y - leftLandmarks.y);
    a.leftEye = Pupil(face, LANDMARK_LEFT_EYE_FIRST, eyeDistance, frame);
    a.rightEye = Pupil(face, LANDMARK_RIGHT_EYE_FIRST, eyeDistance, frame);
    a.chin = face.points[LANDMARK_CHIN];
    const FacePoint eyes = {(a.leftEye.x + a.rightEye.x) / 2, (a.leftEye.y + a.rightEye.y) / 2};
    a.crown = {2 * eyes.x - a.chin.x, 2 * eyes.y - a.chin.y};
    return a;
}

void GreyFromBottomUpBgr(const uint8_t* bgr, int width, int height, uint8_t* grey)
{
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = bgr + static_cast<size_t>(height - 1 - y) * rowBytes;
        uint8_t* d = grey + static_cast<size_t>(y) * width;
        // The luma weights of the station's own conversion (ITU-R BT.601, 10-bit).
        for (int x = 0; x < width; ++x, s += 3)
            d[x] = static_cast<uint8_t>((s[0] * 117 + s[1] * 601 + s[2] * 306 + 512) >> 10);
    }
}
