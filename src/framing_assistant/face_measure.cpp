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

// The column searched for the top of the hair: this share of the chin-to-crown height on each
// side of the face's centre line. The wall it is compared with: the bands this far beside it.
constexpr double HAIR_STRIP_HALF_WIDTH = 0.12;
constexpr double WALL_NEAR = 0.65;
constexpr double WALL_FAR = 0.85;
// The head's own level is taken this far above the crown, in the hair (or on the skull).
constexpr double HEAD_SAMPLE_ABOVE_CROWN = 0.03;
// Rows that must look like the wall, as a share of the chin-to-crown height (at least 3), before
// the head is taken to have ended: hair has strands and gaps.
constexpr double WALL_RUN = 0.03;
// A head whose grey level differs from the wall's by less than this shows no edge to find.
constexpr double MIN_HEAD_CONTRAST = 16.0;

// The mean grey level of row `y` between columns x0 and x1 (both inside the frame).
double RowMean(const GreyFrame& frame, int y, int x0, int x1)
{
    const uint8_t* row = frame.pixels + static_cast<size_t>(y) * frame.width;
    int sum = 0;
    for (int x = x0; x <= x1; ++x)
        sum += row[x];
    return static_cast<double>(sum) / (x1 - x0 + 1);
}

// Columns [x0, x1] of the frame; empty when x0 > x1.
struct Columns {
    int x0 = 0;
    int x1 = -1;
    bool Empty() const { return x0 > x1; }
};

Columns ColumnsIn(const GreyFrame& frame, double from, double to)
{
    Columns c;
    c.x0 = static_cast<int>(std::clamp(std::ceil(from), 0.0, frame.width - 1.0));
    c.x1 = static_cast<int>(std::clamp(std::floor(to), 0.0, frame.width - 1.0));
    if (!(to >= 0.0 && from <= frame.width - 1.0) || c.x1 - c.x0 < 2)
        c = Columns();
    return c;
}

// Finds the top of the hair above a.crown (see FaceAnalysis::hairTop) and sets a.hairMeasured,
// a.hairTopSeen and a.hairTop.
void FindHairTop(FaceAnalysis& a, const GreyFrame& frame)
{
    const double face = std::hypot(a.chin.x - a.crown.x, a.chin.y - a.crown.y);
    a.hairMeasured = true;
    a.hairTopSeen = false;
    a.hairTop = {a.crown.x, std::min(a.crown.y, -0.5)};
    const double x = a.crown.x;
    const Columns strip = ColumnsIn(frame, x - HAIR_STRIP_HALF_WIDTH * face, x + HAIR_STRIP_HALF_WIDTH * face);
    const Columns left = ColumnsIn(frame, x - WALL_FAR * face, x - WALL_NEAR * face);
    const Columns right = ColumnsIn(frame, x + WALL_NEAR * face, x + WALL_FAR * face);
    if (!(face > 0.0) || !(a.crown.y >= 0.0 && a.crown.y < frame.height) || strip.Empty() ||
        (left.Empty() && right.Empty()))
        return;
    // The wall's level in row y: the mean of the bands beside the head that lie in the frame.
    auto wall = [&](int y) {
        if (left.Empty())
            return RowMean(frame, y, right.x0, right.x1);
        if (right.Empty())
            return RowMean(frame, y, left.x0, left.x1);
        return (RowMean(frame, y, left.x0, left.x1) + RowMean(frame, y, right.x0, right.x1)) / 2;
    };
    const int crownRow = static_cast<int>(a.crown.y);
    const int headRow = std::max(0, static_cast<int>(std::lround(a.crown.y - HEAD_SAMPLE_ABOVE_CROWN * face)));
    const double head = RowMean(frame, headRow, strip.x0, strip.x1) - wall(headRow);
    if (std::fabs(head) < MIN_HEAD_CONTRAST) {
        // Nothing above the crown stands out from the wall: the head ends at the crown.
        a.hairTopSeen = true;
        a.hairTop = a.crown;
        return;
    }
    const int run = std::max(3, static_cast<int>(std::lround(WALL_RUN * face)));
    int wallRows = 0;
    for (int y = crownRow; y >= 0; --y) {
        const double level = RowMean(frame, y, strip.x0, strip.x1) - wall(y);
        // Within a third of the way from the wall to the head: the outer strands of the hair,
        // which let some wall through, still count as hair.
        wallRows = std::fabs(level) < std::fabs(head) / 3 ? wallRows + 1 : 0;
        if (wallRows == run) {
            // Rows y .. y + run - 1 are wall; the head's topmost row is y + run.
            a.hairTopSeen = true;
            a.hairTop = {x, std::min(a.crown.y, y + run - 0.5)};
            return;
        }
    }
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
    FindHairTop(a, frame);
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
