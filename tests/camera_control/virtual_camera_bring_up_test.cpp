// Bring-up against the virtual camera, as the main window's start-up runs it: the camera boots,
// comes up without a warning, is detected as its default model and streams 640 by 480 frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "support/station_parts.h"
#include "camera_control/bring_up.h"
#include "support/enable_for_video.h"
#include "camera_link/camera_link.h"
#include "platform/clock.h"
#include "support/camera_rig.h"
#include "support/recording_controls.h"
#include "virtual_camera/virtual_camera.h"

namespace {

class VirtualCameraBringUpTest : public ::testing::Test, protected CameraRig<VirtualCamera> {
protected:
    void SetUp() override
    {
        Install(std::make_unique<VirtualCamera>(VirtualCameraOptions{}, clock));
    }
    void TearDown() override
    {
        link.CameraClose();
        SetClock(nullptr);
    }
};

TEST_F(VirtualCameraBringUpTest, DefaultModelComesUpAsPtzRev3)
{
    state.settings.capture.m_FlashCapture = 0;
    ASSERT_TRUE(link.CameraOpen().Ok());
    EnableForVideo(link, clock);
    clock.ClearSleeps();
    Init_Camera(context);
    const std::vector<int>& waits = clock.Sleeps();
    EXPECT_EQ(std::accumulate(waits.begin(), waits.end(), 0), 1050);  // ready and in auto focus at once
    DetectCameraType(context);

    EXPECT_EQ(state.status.m_CameraType, 5);
    EXPECT_EQ(state.status.m_SubjectDistance, "NA");
    EXPECT_TRUE(notifier.messages.empty());
    EXPECT_TRUE(notifier.beeps.empty());
    EXPECT_EQ(camera->FocusMode(), CAMERA_FOCUS_AUTO);

    std::vector<uint8_t> frame(640 * 480 * 3);
    int count = 0;
    EXPECT_TRUE(link.CameraReadFrame(frame.data(), static_cast<int>(frame.size()), &count).Ok());
    EXPECT_EQ(count, 640 * 480 * 3);
}

}  // namespace
