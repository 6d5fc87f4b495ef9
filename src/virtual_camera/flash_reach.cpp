// The flash's reach per level and model family.
#include "virtual_camera/flash_reach.h"

#include <algorithm>

namespace {

// Reach in feet, indexed by flash level 0..32, for each model family. Where the station's
// read-out names a distance ("4 Feet", "6.5 Inches", "14 - 15 Feet": the middle) the reach is that
// distance; the first levels, which the read-out lumps together ("Under 1.2 Feet", "10 in"), and
// level 0, which it does not name, rise evenly towards the first named distance, so that every
// level is a little stronger than the one below.
constexpr double PTZ_REV1_REACH[FLASH_REACH_LEVELS] = {
    0.45, 0.5, 0.55, 0.6, 0.7, 0.75, 0.83, 1.4, 1.5, 1.6, 1.8, 1.85, 1.9,  2.0,  2.4,  2.7,  2.9,
    3.7,  3.9, 4.0,  4.2, 4.8, 5.2,  6.2,  7.0, 8.0, 8.5, 9.0, 9.8,  10.5, 11.0, 11.5, 12.0,
};
constexpr double ZOOM_REV2_REACH[FLASH_REACH_LEVELS] = {
    0.6, 0.65, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2,  1.5,  2.0,  2.2,  2.3,  2.5,  2.8,  3.0,  3.2,  3.6,
    4.0, 4.8,  5.0, 5.6, 6.8, 7.8, 8.9, 10.5, 11.0, 12.6, 14.8, 15.5, 16.0, 16.3, 16.8, 17.0,
};
constexpr double PTZ_REV2_REACH[FLASH_REACH_LEVELS] = {
    0.6,  0.65, 0.7, 0.8, 0.9, 1.0, 1.1, 1.5, 1.7, 1.8, 2.0, 2.2, 2.3, 2.4, 2.5, 2.6,  2.7,
    2.75, 2.8,  2.9, 3.0, 3.3, 3.8, 4.0, 4.5, 5.0, 5.5, 6.0, 6.5, 7.0, 8.0, 9.0, 10.0,
};
// Level 1 "Under 3 Inches"; levels 2 to 6 in inches (4, 5, 6, 6.5, 8).
constexpr double PTZ_REV3_REACH[FLASH_REACH_LEVELS] = {
    0.15, 0.2, 0.333, 0.417, 0.5, 0.542, 0.667, 1.0,  1.2,  1.3,  1.5,  1.6,  1.8,  2.0,  2.5,  3.0,  3.5,
    4.0,  5.0, 5.5,   6.0,   7.0, 8.0,   9.0,   10.0, 11.0, 11.5, 12.0, 12.5, 13.0, 14.5, 16.5, 19.0,
};

const double* ReachTable(int model)
{
    switch (CameraModelOfCode(model).family) {
    case CameraFamily::PtzRev1:
        return PTZ_REV1_REACH;
    case CameraFamily::ZoomRev2:
        return ZOOM_REV2_REACH;
    case CameraFamily::PtzRev2:
        return PTZ_REV2_REACH;
    default:
        return PTZ_REV3_REACH;
    }
}

}  // namespace

double FlashReachFeet(int model, int level)
{
    return ReachTable(model)[std::clamp(level, 0, FLASH_REACH_LEVELS - 1)];
}

double FlashStrength(int model, int level, double subjectFeet)
{
    const double ratio = FlashReachFeet(model, level) / std::max(subjectFeet, 0.1);
    return ratio * ratio;
}
