// Optics of the virtual camera's pan/tilt/zoom head: the view's width at a zoom position, the
// turn of one motor step, and the correction factors (motor steps per preview pixel).
#pragma once

#include <cstdint>

#include "virtual_camera/portrait_scene.h"

// Lengths are canvas units of the portrait scene; "preview pixels" are pixels of a 640-wide
// picture of the view.

constexpr int ZOOM_MIN = 0;
constexpr int ZOOM_MAX = 17000;
constexpr int PREVIEW_WIDTH = 640;             // the picture width the correction factors refer to
constexpr double FIELD_WIDTH_AT_ZOOM_0 = 3.2;  // canvas units across the picture at zoom 0
constexpr float SENSOR_GRAIN = 3.0f;           // noise amplitude of every frame, in levels

// Which correction table a model code uses: the "type 4" table for the codes of the models
// calibrated as "PTZ Rev 2" (camera_models.h), the "type 5" table for every other code.
enum class CorrectionTable { Type4, Type5 };
CorrectionTable CorrectionTableOf(int model);

// The correction factor the station's lookup rule gives for a zoom position: i = zoom / 200,
// plus 1 when the remainder is above 100; entry i of the model's table. Entries that are 0
// (zoom beyond the table, or a negative position) give the last non-zero entry instead.
double CorrectionFactor(int model, int zoom);

// The correction factor as a smooth, non-increasing curve of the zoom position: the table
// entries at zoom 200 x i joined by straight lines (an entry above its predecessor is lowered
// to it), constant beyond the last non-zero entry. The field of view follows this curve.
double SmoothCorrectionFactor(int model, double zoom);

// Canvas units across the picture's width at a zoom position. Proportional to the smooth
// correction factor, so that one motor step is the same angle at every zoom and moves the
// picture by 1 / SmoothCorrectionFactor preview pixels.
double FieldWidth(int model, double zoom);

// Canvas units one motor step turns the view (constant per model).
double MotorStep(int model);

// ---- Ground truth of a head position ---------------------------------------------------------

// What the head shows with the canvas point (pan, tilt) at the picture's centre at a zoom
// position: the view of the picture, with the sensor's grain and seed 0.
SceneView HeadView(int model, double pan, double tilt, double zoom);

// Where canvas point `p` appears in the station's preview of that view: the frame is
// frameWidth x frameHeight pixels and the preview shows its crop from (cropLeft, cropTop) at 1:1.
// Preview pixels count from the crop's top-left pixel centre, x to the right and y down.
PortraitPoint PortraitPointInPreview(int model, double pan, double tilt, double zoom, int frameWidth, int frameHeight,
                                     int cropLeft, int cropTop, PortraitPoint p);
