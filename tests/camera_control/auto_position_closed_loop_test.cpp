// Auto positioning in a closed loop on the virtual camera: a double-click on the face's eye brings
// it to the target point, and a drag brings it to the release point, as the next frames show.
#include "camera_control/auto_position.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camera_control/bring_up.h"
#include "camera_control/controller_io.h"
#include "camera_link/camera_link.h"
#include "platform/clock.h"
#include "support/aiming_steps.h"
#include "support/frame_probes.h"
#include "support/recording_controls.h"
#include "support/virtual_camera_start.h"
#include "virtual_camera/virtual_camera.h"

namespace {

using namespace aiming_frame;
using Point = FramePoint;

class AutoPositionClosedLoop : public ::testing::Test, protected VirtualCameraRig {
protected:
    void TearDown() override { StopCamera(); }
    // Brings a camera of `model` up at `zoom` as the station's start-up does.
    void Start(int model, int zoom)
    {
        ASSERT_NO_FATAL_FAILURE(StartCamera(model));
        state.settings.capture.m_CropWidth = CROP_WIDTH;
        state.settings.capture.m_CropHeight = CROP_HEIGHT;
        SetControllerParameter(link, PROP_PARAM1, zoom);
        SendControllerCommand(link, CMD_ZOOM_TO);
        clock.Advance(5000);
    }
    // Lets a move finish, then reads the next frame (bottom-up B, G, R).
    std::vector<uint8_t> NextFrame()
    {
        clock.Advance(10000);
        std::vector<uint8_t> frame(W * H * 3);
        int count = 0;
        EXPECT_TRUE(link.CameraReadFrame(frame.data(), static_cast<int>(frame.size()), &count).Ok());
        return frame;
    }
    // Where the scene puts the left eye in the frame now.
    Point EyeInFrame() const
    {
        const PortraitPoint p = PortraitPointInPicture(camera->CurrentView(), W, H, PORTRAIT_LEFT_EYE);
        return {p.x, p.y};
    }
    // The eye is at `target` (frame pixels) both by the scene's geometry and in the picture.
    void ExpectEyeAt(Point target)
    {
        const std::vector<uint8_t> frame = NextFrame();
        ExpectEyeAtTarget(frame, W, H, EyeInFrame(), target, 3.0);
    }

    PreviewPointer pointer;
};

struct LoopCase {
    int model;  // 14: "PTZ Rev 3" (type 5); 8: "PTZ Rev 2" (type 4)
    int zoom;
    int xOffset;
    int yOffset;
};

const LoopCase LOOP_CASES[] = {
    {14, 0, 0, 0}, {14, 4000, 0, 0}, {14, 250, 40, -25}, {8, 0, 0, 0}, {8, 2400, 0, 0}, {8, 6000, -30, 50},
};

TEST_F(AutoPositionClosedLoop, DoubleClickBringsTheEyeToTheTarget)
{
    for (const LoopCase& c : LOOP_CASES) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " zoom " << c.zoom);
        Start(c.model, c.zoom);
        ASSERT_GE(state.status.m_CameraType, 4);
        NextFrame();
        const Point target = DoubleClickToTarget(context, EyeInFrame(), c.xOffset, c.yOffset);
        EXPECT_EQ(state.settings.camera.m_ZoomAutoPosition, c.zoom);
        ExpectEyeAt(target);
        TearDown();
    }
}

TEST_F(AutoPositionClosedLoop, DragBringsTheEyeToTheReleasePoint)
{
    for (const LoopCase& c : LOOP_CASES) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " zoom " << c.zoom);
        Start(c.model, c.zoom);
        NextFrame();
        const PreviewPixel from = PreviewPixelAt(EyeInFrame());
        // Somewhere right and below (or above).
        const PreviewPixel to{from.x + 90 + c.xOffset, from.y + 60 - c.yOffset};
        ASSERT_EQ(DragInPreview(context, pointer, from, to), PreviewRelease::Moved);
        ExpectEyeAt(FramePointAt(to));
        TearDown();
    }
}

}  // namespace
