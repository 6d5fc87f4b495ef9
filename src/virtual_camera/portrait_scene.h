// A synthetic head-and-shoulders portrait, the scene the virtual camera looks at, and the
// canvas coordinates of its features. Deterministic: the same view always gives the same pixels.
#pragma once

#include <cstdint>

// The scene lives on a canvas in its own units: x to the right, y downward. The portrait is
// designed for x from -1.6 to 1.6 and y from -1.2 to 1.2 with the face centred near (0, -0.06);
// outside that the wall and the torso go on.

struct SceneView {
    double centreX = 0.0;  // canvas point seen at the centre of the picture
    double centreY = 0.0;
    double fieldWidth = 3.2;  // canvas units across the picture's width
    float grain = 3.0f;       // amplitude of the per-pixel sensor noise, in levels
    uint32_t grainSeed = 0;   // varies the noise from frame to frame
};

// A point of the canvas, in canvas units.
struct PortraitPoint {
    double x;
    double y;
};

// Features of the portrait, so that code looking at a rendered view can predict where they
// appear. Left and right are as seen in the picture.
constexpr PortraitPoint PORTRAIT_FACE_CENTRE = {0.0, -0.06};  // centre of the face oval
constexpr PortraitPoint PORTRAIT_LEFT_EYE = {-0.15, -0.1};    // pupil centres
constexpr PortraitPoint PORTRAIT_RIGHT_EYE = {0.15, -0.1};
constexpr PortraitPoint PORTRAIT_MOUTH = {0.0, 0.24};
constexpr double PORTRAIT_PUPIL_RADIUS = 0.013;
constexpr double PORTRAIT_FACE_HALF_WIDTH = 0.4;  // the face oval's half axes
constexpr double PORTRAIT_FACE_HALF_HEIGHT = 0.52;
// The bottom of the chin: the lowest point of the face oval.
constexpr PortraitPoint PORTRAIT_CHIN = {PORTRAIT_FACE_CENTRE.x, PORTRAIT_FACE_CENTRE.y + PORTRAIT_FACE_HALF_HEIGHT};
// The crown, where a badge photograph's chin-to-crown height ends: the top of the skull under
// the hair. As on a human head, the eye line lies half-way between the chin and the crown.
constexpr PortraitPoint PORTRAIT_CROWN = {PORTRAIT_CHIN.x, 2 * PORTRAIT_LEFT_EYE.y - PORTRAIT_CHIN.y};
// The top of the hair, above the crown by 7 % of the chin-to-crown height (short hair, about
// 1.6 cm on a head of 23 cm).
constexpr PortraitPoint PORTRAIT_HAIR_TOP = {PORTRAIT_CROWN.x, PORTRAIT_CROWN.y - 0.08};

// The canvas the virtual camera renders and moves its view over (the portrait's own design
// area with a margin of wall around it).
constexpr double PORTRAIT_CANVAS_LEFT = -3.2;
constexpr double PORTRAIT_CANVAS_RIGHT = 3.2;
constexpr double PORTRAIT_CANVAS_TOP = -2.4;
constexpr double PORTRAIT_CANVAS_BOTTOM = 2.4;

// Renders the view into `rgb` (width x height, R, G, B per pixel, top row first).
void RenderPortrait(uint8_t* rgb, int width, int height, const SceneView& view);

// Where canvas point `p` appears in a width x height picture of `view`, in pixel coordinates
// whose integer values are pixel centres (x to the right from the left column, y down from the
// top row).
inline PortraitPoint PortraitPointInPicture(const SceneView& view, int width, int height, PortraitPoint p)
{
    const double unit = view.fieldWidth / width;  // canvas units per pixel
    return {(p.x - view.centreX) / unit + width / 2.0 - 0.5, (p.y - view.centreY) / unit + height / 2.0 - 0.5};
}
