// The correction-factor lookup of the virtual head and the field-of-view curve derived from the
// calibration tables.
#include "virtual_camera/ptz_optics.h"

#include <algorithm>
#include <cmath>

#include "camera_link/camera_models.h"
#include "camera_link/step_calibration.h"

namespace {

constexpr int TABLE_ENTRIES = STEP_CALIBRATION_ENTRIES;
constexpr int ZOOM_PER_ENTRY = ZOOM_PER_CALIBRATION_ENTRY;
constexpr int LAST_NON_ZERO = LAST_CALIBRATED_ENTRY;

// The head's optics follow the station's calibration tables (step_calibration.h), indexed by
// zoom position / 200 as the lookup rule rounds it. An entry out of the falling order of its
// neighbours is used as it is.
const double* TableOf(int model)
{
    return StepsPerPixelTable(CameraModelOfCode(model).steps);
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
