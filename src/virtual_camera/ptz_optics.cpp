// Correction-factor tables and the field-of-view curve derived from them.
#include "virtual_camera/ptz_optics.h"

#include <algorithm>
#include <cmath>

#include "camera_link/camera_models.h"

namespace {

constexpr int TABLE_ENTRIES = 90;
constexpr int ZOOM_PER_ENTRY = 200;

// Correction factors (motor steps per preview pixel), indexed by zoom position / 200 as the
// lookup rule rounds it. Entries 76..89 are 0 in both tables. Entry 12 of the type 4 table is
// out of the falling order of its neighbours; the lookup uses it as it is.
constexpr double TYPE5_FACTORS[TABLE_ENTRIES] = {
    0.9756, 0.9478, 0.9375, 0.9202, 0.909,  0.8875, 0.872,  0.8571, 0.8426, 0.8152, 0.8021, 0.7853, 0.7692,
    0.7537, 0.7425, 0.7309, 0.7062, 0.6906, 0.6773, 0.6642, 0.647,  0.6351, 0.6218, 0.6097, 0.5938, 0.5827,
    0.5668, 0.5543, 0.5429, 0.5298, 0.5168, 0.5032, 0.4941, 0.4816, 0.4719, 0.4587, 0.447,  0.4357, 0.4235,
    0.4109, 0.4009, 0.3926, 0.3791, 0.3703, 0.3579, 0.3496, 0.3381, 0.3278, 0.317,  0.3073, 0.2948, 0.2857,
    0.2736, 0.2644, 0.2551, 0.2463, 0.2356, 0.2305, 0.224,  0.2144, 0.2067, 0.1994, 0.1927, 0.1808, 0.1736,
    0.1662, 0.1591, 0.1515, 0.1409, 0.1312, 0.1262, 0.1219, 0.1139, 0.1086, 0.1036, 0.0968,
};
constexpr double TYPE4_FACTORS[TABLE_ENTRIES] = {
    1.4285, 1.4056, 1.3725, 1.3565, 1.3257, 1.3011, 1.2727, 1.2544, 1.228,  1.2069, 1.1824, 1.1589, 1.363,
    1.1182, 1.0903, 1.0736, 1.0683, 1.046,  1.0162, 1.0,    0.9842, 0.9708, 0.9523, 0.9259, 0.909,  0.8928,
    0.8695, 0.8474, 0.8296, 0.8119, 0.7983, 0.7786, 0.7582, 0.7441, 0.7305, 0.7042, 0.6944, 0.673,  0.6542,
    0.6422, 0.625,  0.606,  0.5882, 0.5741, 0.5555, 0.5418, 0.5263, 0.5116, 0.4954, 0.4803, 0.468,  0.4524,
    0.4385, 0.4285, 0.4109, 0.3964, 0.3864, 0.3738, 0.3619, 0.3493, 0.3389, 0.3255, 0.3153, 0.3043, 0.2941,
    0.2845, 0.2752, 0.2643, 0.2564, 0.2463, 0.238,  0.2298, 0.2222, 0.2158, 0.2068, 0.2,
};
constexpr int LAST_NON_ZERO = 75;

const double* TableOf(int model)
{
    return CorrectionTableOf(model) == CorrectionTable::Type4 ? TYPE4_FACTORS : TYPE5_FACTORS;
}

// Entry i of the non-increasing version of the table (each entry at most its predecessor).
double MonotoneEntry(const double* table, int i)
{
    double v = table[0];
    for (int k = 1; k <= i; ++k)
        v = std::min(v, table[k]);
    return v;
}

}  // namespace

CorrectionTable CorrectionTableOf(int model)
{
    return CameraModelOfCode(model).steps == StepCalibration::PtzRev2 ? CorrectionTable::Type4 : CorrectionTable::Type5;
}

double CorrectionFactor(int model, int zoom)
{
    const double* table = TableOf(model);
    if (zoom < 0)
        return table[0];
    int i = zoom / ZOOM_PER_ENTRY;
    if (zoom % ZOOM_PER_ENTRY > 100)
        ++i;
    if (i >= TABLE_ENTRIES || table[i] == 0.0)
        return table[LAST_NON_ZERO];
    return table[i];
}

double SmoothCorrectionFactor(int model, double zoom)
{
    const double* table = TableOf(model);
    double position = zoom / ZOOM_PER_ENTRY;
    if (!(position > 0.0))  // also NaN
        position = 0.0;
    position = std::min(position, static_cast<double>(LAST_NON_ZERO));
    const int i = std::min(static_cast<int>(position), LAST_NON_ZERO - 1);
    const double t = position - i;
    const double a = MonotoneEntry(table, i);
    const double b = MonotoneEntry(table, i + 1);
    return a + (b - a) * t;
}

double FieldWidth(int model, double zoom)
{
    return FIELD_WIDTH_AT_ZOOM_0 * SmoothCorrectionFactor(model, zoom) / SmoothCorrectionFactor(model, 0);
}

double MotorStep(int model)
{
    // A step moves the picture by 1 / f preview pixels of FieldWidth / PREVIEW_WIDTH units.
    return FieldWidth(model, 0) / (PREVIEW_WIDTH * SmoothCorrectionFactor(model, 0));
}

SceneView HeadView(int model, double pan, double tilt, double zoom)
{
    SceneView view;
    view.centreX = pan;
    view.centreY = tilt;
    view.fieldWidth = FieldWidth(model, zoom);
    view.grain = SENSOR_GRAIN;
    view.grainSeed = 0;
    return view;
}

PortraitPoint PortraitPointInPreview(int model, double pan, double tilt, double zoom, int frameWidth, int frameHeight,
                                     int cropLeft, int cropTop, PortraitPoint p)
{
    const PortraitPoint inFrame = PortraitPointInPicture(HeadView(model, pan, tilt, zoom), frameWidth, frameHeight, p);
    return {inFrame.x - cropLeft, inFrame.y - cropTop};
}
