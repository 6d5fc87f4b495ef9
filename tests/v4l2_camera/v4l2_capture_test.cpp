// The capture sequence on the V4L2 camera over the fake device: the camera has no flash, so a
// still with flash is the whole frame like any other, and the operator is told once per run.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "capture/capture_fixture.h"
#include "fake_v4l2_camera.h"
#include "station/station_constants.h"
#include "support/camera_slot.h"
#include "v4l2_camera/v4l2_camera.h"

namespace {

using namespace v4l2test;

class V4l2Capture : public CaptureWindowSetup<V4l2Camera> {
protected:
    // A live station on a camera over the fake device, stills sharpened not at all so that
    // every pixel of a still is the frame's own.
    void Start()
    {
        ASSERT_TRUE(PutFakeV4l2Camera(FakeConfig{}, clock, fake, camera, cameraSlot));
        ASSERT_NO_FATAL_FAILURE(OpenWindow());
        window->Context().settings.camera.m_Sharpness = -1;
        ASSERT_EQ(SharpenStrength(window->Context().settings.camera.m_Sharpness), 0);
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
            const uint8_t* line = window->Context().window.m_pCaptureBits +
                                  static_cast<size_t>(FRAME_HEIGHT - 1 - (top + y)) * FRAME_WIDTH * 3;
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

    std::unique_ptr<FakeV4l2Device> fake;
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
