// The operator's aiming gestures on the preview for the closed-loop tests, whatever the camera:
// where a frame point shows in the preview, a double-click with the aiming target moved by the
// stored offsets, a drag, and where each should bring what it pointed at.
#pragma once

#include <cmath>

#include "camera_control/auto_position.h"
#include "station/station_context.h"
#include "support/frame_probes.h"

namespace aiming_frame {

// A pixel of the preview (the crop), where the operator clicks.
struct PreviewPixel {
    int x;
    int y;
};

// The preview pixel that shows frame point `p`.
inline PreviewPixel PreviewPixelAt(FramePoint p)
{
    return {static_cast<int>(std::lround(p.x - CROP_LEFT)), static_cast<int>(std::lround(p.y - CROP_TOP))};
}

// The frame point that preview pixel `p` shows.
inline FramePoint FramePointAt(PreviewPixel p)
{
    return {static_cast<double>(CROP_LEFT + p.x), static_cast<double>(CROP_TOP + p.y)};
}

// Stores the aiming target as (xOffset, yOffset) from the crop's centre, y upwards, and
// double-clicks the preview where frame point `eye` shows; returns that target in frame pixels,
// where the double-click should bring the eye.
inline FramePoint DoubleClickToTarget(StationContext& context, FramePoint eye, int xOffset, int yOffset)
{
    context.settings.camera.m_XCenterOffset = xOffset;
    context.settings.camera.m_YCenterOffset = yOffset;
    const PreviewPixel at = PreviewPixelAt(eye);
    OnPreviewDoubleClick(context, at.x, at.y);
    return {static_cast<double>(CROP_LEFT + CROP_WIDTH / 2 + xOffset),
            static_cast<double>(CROP_TOP + CROP_HEIGHT / 2 - yOffset)};
}

// Presses the button at preview pixel `from` and releases it at `to`.
inline PreviewRelease DragInPreview(StationContext& context, PreviewPointer& pointer, PreviewPixel from,
                                    PreviewPixel to)
{
    OnPreviewButtonDown(context, pointer, from.x, from.y);
    return OnPreviewButtonUp(context, pointer, to.x, to.y);
}

}  // namespace aiming_frame
