// Pictures of the portrait scene for the virtual camera, fast enough for live video: bilinear
// resampling of a canvas shaded once per process.
#pragma once

#include <cstdint>
#include <vector>

#include "virtual_camera/portrait_scene.h"

// The scene's analytic shading is slow (tens of ms per 640 x 480 picture), so it is done once
// per process into a pyramid of canvases covering PORTRAIT_CANVAS_* at 800, 400, ... 25 pixels
// per canvas unit, each cut into 64 x 64 tiles shaded on first use. A picture resamples the
// coarsest canvas at least as fine as the picture. The canvas cache is shared by every camera
// of the process and guarded by a mutex; each camera drives its own sampler from one thread.
class SceneSampler {
public:
    // Renders `view` (its grain is not applied here) into `rgb`: width x height pixels of R, G,
    // B, top row first. Points outside the canvas repeat its edge. A view whose numbers are not
    // finite, or whose field width is not positive, gives a mid-grey picture. A camera standing
    // still asks for the same view frame after frame: that is copied from the last picture, and
    // the answer is true (`rgb` holds the same pixels as after the last call).
    bool Sample(const SceneView& view, int width, int height, uint8_t* rgb);

private:
    void Resample(const SceneView& view, int width, int height, uint8_t* rgb);

    // The last picture and what it shows.
    std::vector<uint8_t> m_Last;
    double m_LastX = 0.0;
    double m_LastY = 0.0;
    double m_LastField = 0.0;
    int m_LastWidth = 0;
    int m_LastHeight = 0;

    std::vector<uint8_t> m_Region;    // the canvas pixels the picture needs, gathered from tiles
    std::vector<int> m_ColumnOffset;  // per picture column: byte offset of its left tap in a region row
    std::vector<int> m_ColumnWeight;  // per picture column: weight of the right tap, 0..256
    std::vector<int> m_RowIndex;      // per picture row: region row of its upper tap
    std::vector<int> m_RowWeight;     // per picture row: weight of the lower tap, 0..256
};

// Pixels per canvas unit of pyramid level `level` (0 = finest); for diagnostics and tests.
double SceneCanvasDensity(int level);
// The level a picture `width` pixels wide over `fieldWidth` canvas units samples.
int SceneCanvasLevelFor(int width, double fieldWidth);
