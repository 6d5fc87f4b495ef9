// A synthetic head-and-shoulders portrait, the scene the virtual camera looks at. The scene
// lives on a canvas in its own units: x from -1.6 to 1.6, y from -1.2 (top) to 1.2 (bottom),
// the face centred near (0, -0.1). Deterministic: the same view always gives the same pixels.
#pragma once

#include <cstdint>

struct SceneView {
    double centreX = 0.0;     // canvas point seen at the centre of the picture
    double centreY = 0.0;
    double fieldWidth = 3.2;  // canvas units across the picture's width
    float grain = 3.0f;       // amplitude of the per-pixel sensor noise, in levels
    uint32_t grainSeed = 0;   // varies the noise from frame to frame
};

// Renders the view into `rgb` (width x height, R, G, B per pixel, top row first).
void RenderPortrait(uint8_t* rgb, int width, int height, const SceneView& view);
