// The capture sequence on the V4L2 camera over the fake device: the camera has no flash, so a
// still with flash is the whole frame like any other, and the operator is told once per run.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "capture/capture_fixture.h"
#include "fake_v4l2_device.h"
#include "station/station_constants.h"
#include "support/camera_slot.h"
#include "v4l2_camera/v4l2_camera.h"

namespace {

using namespace v4l2test;

class V4l2Capture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetClock(&clock);
        SetRegistryFilePath(folder / "registry.reg");
    }
    void TearDown() override
    {
        window.reset();
        link.CameraClose();
        cameraSlot.Put(nullptr);
        camera.reset();
        fake.reset();
        SetRegistryFilePath("");
        SetClock(nullptr);
    }
    // A live station on a camera over the fake device, stills sharpened not at all so that
    // every pixel of a still is the frame's own.
    void Start()
    {
        fake = std::make_unique<FakeV4l2Device>(FakeConfig{}, clock);
        std::string error;
        camera = CreateV4l2Camera("v4l2:device=" + FakeConfig{}.path, *fake, clock, &error);
        ASSERT_NE(camera, nullptr) << error;
        cameraSlot.Put(camera.get());
        window = std::make_unique<MainWindow>(controls, notifier, host, link);
        sequence = new CaptureSequence(*window, captureHost);
        window->AttachExtension(std::unique_ptr<MainWindowExtension>(sequence));
        ASSERT_TRUE(window->OnInitDialog());
        window->OnTimer();  // the frame bitmaps
        window->OnTimer();  // live
        window->Context().settings.camera.m_Sharpness = -1;
        ASSERT_EQ(SharpenStrength(window->Context().settings.camera.m_Sharpness), 0);
    }
    void Choose(int flash, int review)
    {
        window->Context().settings.capture.m_FlashCapture = flash;
        window->Context().settings.capture.m_PreviewCapture = review;
        UpdateMainWindowControls(window->Context());
    }
    // Rows of the still (uncorrected copy) that differ from the frame's rows under the crop.
    int RowsNotFromFrame() const
    {
        const int w = window->Context().settings.capture.m_CropWidth;
        const int h = window->Context().settings.capture.m_CropHeight;
        const int left = CropLeftFor(w);
        const int top = CropTopFor(h);
        int rows = 0;
        for (int y = 0; y < h; ++y) {
            // The capture bitmap is bottom-up B, G, R.
            const uint8_t* line = &host.capture[static_cast<size_t>(FRAME_HEIGHT - 1 - (top + y)) * FRAME_WIDTH * 3];
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = line + static_cast<size_t>(left + x) * 3;
                if (sequence->Still().m_pStillPixels[static_cast<size_t>(y) * w + x] != MakeColour(p[2], p[1], p[0])) {
                    ++rows;
                    break;
                }
            }
        }
        return rows;
    }
    int NoFlashMessages() const
    {
        int count = 0;
        for (const auto& m : notifier.messages)
            count += m.text == CaptureSequence::NO_FLASH_TEXT ? 1 : 0;
        return count;
    }

    TempFolder folder;
    TracingClock clock;
    Trace trace;
    std::unique_ptr<FakeV4l2Device> fake;
    std::unique_ptr<V4l2Camera> camera;
    CameraSlot cameraSlot;
    CameraLink link{&cameraSlot};
    RecordingControls controls;
    RecordingNotifier notifier;
    FakeWindowHost host{trace};
    FakeCaptureHost captureHost{trace};
    std::unique_ptr<MainWindow> window;
    CaptureSequence* sequence = nullptr;  // owned by the window
};

// Stills with and without flash, in turn: each is the whole frame under the crop (no field kept
// and stretched), and only the first still with flash tells the operator.
TEST_F(V4l2Capture, FlashStillIsTheWholeFrameAndNoFlashIsToldOnce)
{
    Start();
    EXPECT_EQ(window->Context().status.m_CameraHasFlash, 0);
    struct Case {
        int flash;
        int messagesAfter;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{0, 1}, Case{1, 1}}) {
        SCOPED_TRACE(c.flash);
        Choose(c.flash, 1);
        sequence->OnCapture();
        ASSERT_TRUE(sequence->InReview());
        ASSERT_NE(sequence->Still().m_pStillPixels, nullptr);
        EXPECT_EQ(RowsNotFromFrame(), 0);
        EXPECT_EQ(NoFlashMessages(), c.messagesAfter);
        sequence->OnDiscardStill();
    }
}

}  // namespace
