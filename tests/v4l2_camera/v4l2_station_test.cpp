// The V4L2 camera through the station's own paths (camera link, bring-up, controller commands,
// auto positioning) over the fake device: bring-up and frames of every format, a held arrow,
// Home, zoom read and restore, the closed loop of double-click and drag on each kind of head,
// and the faults.
#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera_control/auto_position.h"
#include "camera_control/bring_up.h"
#include "camera_control/controller_io.h"
#include "camera_link/camera_commands.h"
#include "camera_link/camera_link.h"
#include "fake_v4l2_camera.h"
#include "platform/clock.h"
#include "support/aiming_steps.h"
#include "support/camera_rig.h"
#include "support/camera_slot.h"
#include "support/enable_for_video.h"
#include "support/frame_probes.h"
#include "support/recording_controls.h"
#include "support/station_parts.h"
#include "v4l2_camera/v4l2_camera.h"
#include "virtual_camera/frame_encoder.h"

namespace {

using namespace v4l2test;

using namespace aiming_frame;
using Point = FramePoint;

// How far the darkest spot may lie from the pupil's centre: the picture is resampled twice
// (the sensor frame, then the cut-out), which spreads the pupil by a few pixels.
constexpr double SEEN_TOLERANCE = 4.5;

// A device with a kind of head: with motors the backend streams 640 x 480, without any it cuts
// the view out of 1280 x 720.
FakeConfig WithHead(HeadKind head, FrameKind kind = FrameKind::Mjpeg422WithDht)
{
    FakeConfig c;
    c.kind = kind;
    c.head = head;
    c.sizes = {{640, 480}, {1280, 720}};
    return c;
}
FakeConfig Motorised(FrameKind kind = FrameKind::Mjpeg422WithDht)
{
    return WithHead(HeadKind::Absolute, kind);
}
FakeConfig Digital(FrameKind kind = FrameKind::Mjpeg422WithDht)
{
    return WithHead(HeadKind::None, kind);
}

const char* HeadName(HeadKind head)
{
    switch (head) {
    case HeadKind::Absolute:
        return "absolute";
    case HeadKind::Relative:
        return "relative";
    case HeadKind::Speed:
        return "speed";
    case HeadKind::None:
        return "digital";
    }
    return "?";
}

class V4l2Station : public ::testing::Test, protected CameraRig<V4l2Camera> {
protected:
    void TearDown() override { Stop(); }
    void Stop()
    {
        link.CameraClose();
        cameraSlot.Put(nullptr);
        SetClock(nullptr);
        camera.reset();
        fake.reset();
    }
    // Opens the link on a camera over a fake device; false when the open fails.
    bool Open(const FakeConfig& config)
    {
        Stop();
        SetClock(&clock);
        PutFakeV4l2Camera(config, clock, fake, camera, cameraSlot);
        return link.CameraOpen().Ok();
    }
    // Opens and brings the camera up as the station's start-up does, and runs the preview
    // until the head is at rest (not for a device that fails its frames).
    void Start(const FakeConfig& config, int zoom = 0)
    {
        const bool preview = !config.stalled && config.goneAfter == 0;
        ASSERT_TRUE(Open(config)) << camera->LastError();
        EnableForVideo(link, clock);
        DetectCameraType(context);
        state.settings.capture.m_CropWidth = CROP_WIDTH;
        state.settings.capture.m_CropHeight = CROP_HEIGHT;
        SetControllerParameter(link, PROP_PARAM1, zoom);
        SendControllerCommand(link, CMD_ZOOM_TO);
        if (preview)
            Preview(10000);
        else
            clock.Advance(5000);
    }
    // Runs the preview for `ms` as the station does, a frame every 33 ms: the reads are what
    // bring a speed-driven head up to date. The other heads move on the clock alone, so for
    // them the time passes at once (it keeps the tests quick).
    void Preview(int ms)
    {
        const int FRAME_MS = fake->HeadOf() == HeadKind::Speed ? 33 : ms;
        std::vector<uint8_t> frame(W * H * 3);
        int count = 0;
        int run = 0;
        for (; run + FRAME_MS < ms; run += FRAME_MS) {
            clock.Advance(FRAME_MS);
            link.CameraReadFrame(frame.data(), static_cast<int>(frame.size()), &count);
        }
        clock.Advance(ms - run);
    }
    // Reads the next frame (bottom-up B, G, R) after `advanceMs` of preview.
    std::vector<uint8_t> NextFrame(int advanceMs = 3000, Cause* result = nullptr)
    {
        Preview(advanceMs);
        std::vector<uint8_t> frame(W * H * 3);
        int count = 0;
        const Status r = link.CameraReadFrame(frame.data(), static_cast<int>(frame.size()), &count);
        if (result != nullptr)
            *result = r.cause;
        else
            EXPECT_TRUE(r.Ok()) << r.message;
        return frame;
    }
    // Where the scene puts the left eye in the 640 x 480 view now: through the fake's optics
    // into the full frame, then through the camera's cut-out.
    Point EyeInFrame() const
    {
        const PortraitPoint p =
            PortraitPointInPicture(fake->View(), fake->FrameWidth(), fake->FrameHeight(), PORTRAIT_LEFT_EYE);
        double cx = 0, cy = 0, cut = 0;
        camera->CutOut(&cx, &cy, &cut);
        const double scale = W / cut;
        return {(p.x + 0.5 - (cx - cut / 2)) * scale - 0.5, (p.y + 0.5 - (cy - cut * 3 / 8)) * scale - 0.5};
    }
    // Brings the camera up on a device with `head` at `zoom` and returns where the first frame
    // shows the eye.
    Point StartOnHead(HeadKind head, int zoom)
    {
        Start(WithHead(head), zoom);
        NextFrame();
        return EyeInFrame();
    }
    // Zooms to `zoom` and lets the head get there.
    void ZoomTo(int zoom)
    {
        SetControllerParameter(link, PROP_PARAM1, zoom);
        SendControllerCommand(link, CMD_ZOOM_TO);
        NextFrame(5000);
    }
    // The eye is at `target` (frame pixels) both by the geometry and in the picture.
    void ExpectEyeAt(Point target)
    {
        const std::vector<uint8_t> frame = NextFrame();
        ExpectEyeAtTarget(frame, W, H, EyeInFrame(), target, SEEN_TOLERANCE);
    }
    void ExpectEyeSeen()
    {
        const std::vector<uint8_t> frame = NextFrame(0);
        const Point eye = EyeInFrame();
        const Point seen = DarkestSpotNear(frame, W, H, eye, 8);
        EXPECT_NEAR(seen.x, eye.x, SEEN_TOLERANCE);
        EXPECT_NEAR(seen.y, eye.y, SEEN_TOLERANCE);
    }

    std::unique_ptr<FakeV4l2Device> fake;
    PreviewPointer pointer;
};

constexpr HeadKind ALL_HEADS[] = {HeadKind::Speed, HeadKind::Relative, HeadKind::Absolute, HeadKind::None};

TEST_F(V4l2Station, BringUpFindsAPtzRev3AndEveryFormatShowsTheScene)
{
    const struct {
        const char* name;
        FakeConfig config;
    } cases[] = {
        {"motorised MJPEG 4:2:2 with DHT", Motorised(FrameKind::Mjpeg422WithDht)},
        {"motorised MJPEG 4:2:2 without DHT", Motorised(FrameKind::Mjpeg422)},
        {"motorised MJPEG 4:2:0", Motorised(FrameKind::Mjpeg420)},
        {"motorised YUYV", Motorised(FrameKind::Yuyv)},
        {"digital MJPEG 4:2:0", Digital(FrameKind::Mjpeg420)},
        {"digital YUYV", Digital(FrameKind::Yuyv)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.config);
        EXPECT_EQ(state.status.m_CameraType, 5);
        ExpectEyeSeen();
        EXPECT_EQ(camera->Mode().width, c.config.head == HeadKind::None ? 1280 : 640);
    }
}

// A frame the station's decoder takes passes through unchanged but for its Huffman tables; any
// other is decoded once by the camera and reaches the link as a packed 4:2:2 frame, never as a
// second JPEG for the link to decode again.
TEST_F(V4l2Station, StandardFramesPassThroughAndOthersArriveDecodedOnce)
{
    const struct {
        const char* name;
        FakeConfig config;
        bool passes;
    } cases[] = {
        {"4:2:2 with the standard DHT", Motorised(FrameKind::Mjpeg422WithDht), true},
        {"4:2:2 without DHT", Motorised(FrameKind::Mjpeg422), true},
        {"4:2:0", Motorised(FrameKind::Mjpeg420), false},
        {"YUYV", Motorised(FrameKind::Yuyv), false},
        {"4:2:2 cut out by the digital head", Digital(FrameKind::Mjpeg422WithDht), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.config);
        NextFrame(0);
        ASSERT_NE(camera->LastFrame(), nullptr);
        const std::vector<uint8_t>& sent = *camera->LastFrame();
        std::vector<uint8_t> withoutTables = fake->LastFrame();
        ASSERT_TRUE(c.config.kind == FrameKind::Yuyv || StripHuffmanTables(withoutTables));
        EXPECT_EQ(camera->LastPassedThrough(), c.passes);
        if (c.passes) {
            EXPECT_EQ(sent, withoutTables);
            if (c.config.kind == FrameKind::Mjpeg422WithDht) {
                EXPECT_LT(withoutTables.size(), fake->LastFrame().size());
            }
            // Either way the frame carries no Huffman tables.
            std::vector<uint8_t> stripped = sent;
            ASSERT_TRUE(StripHuffmanTables(stripped));
            EXPECT_EQ(stripped, sent);
        } else {
            // Two bytes a pixel of the 640 x 480 preview, and no start-of-image marker.
            EXPECT_EQ(sent.size(), size_t{640} * 480 * 2);
            EXPECT_FALSE(sent.size() >= 2 && sent[0] == 0xFF && sent[1] == 0xD8);
        }
        ExpectEyeSeen();
    }
}

TEST_F(V4l2Station, HeldArrowMovesTheViewAndStopHoldsIt)
{
    for (const HeadKind head : ALL_HEADS) {
        SCOPED_TRACE(HeadName(head));
        const Point start = StartOnHead(head, 3000);
        SendControllerCommand(link, CMD_PAN_RIGHT_MED);
        NextFrame(200, nullptr);
        const Point moving = EyeInFrame();
        SendControllerCommand(link, CMD_PAN_TILT_STOP);
        NextFrame(2000, nullptr);
        const Point stopped = EyeInFrame();
        // Panning right moves the scene left, and stop stops it where it was.
        EXPECT_LT(moving.x, start.x - 5);
        EXPECT_NEAR(stopped.x, moving.x, 0.5);
        EXPECT_NEAR(stopped.y, start.y, 0.5);
        ExpectEyeSeen();

        // Tilt up moves the scene down; the fast set is faster than the slow one.
        SendControllerCommand(link, CMD_TILT_UP_SLOW);
        NextFrame(100);
        const Point slow = EyeInFrame();
        SendControllerCommand(link, CMD_TILT_UP_FAST);
        NextFrame(100);
        const Point fast = EyeInFrame();
        SendControllerCommand(link, CMD_PAN_TILT_STOP);
        EXPECT_GT(slow.y, stopped.y);
        EXPECT_GT(fast.y - slow.y, 2 * (slow.y - stopped.y));
    }
}

TEST_F(V4l2Station, HomeReturnsAndZoomIsReadBackAsSet)
{
    for (const HeadKind head : ALL_HEADS) {
        SCOPED_TRACE(HeadName(head));
        const Point home = StartOnHead(head, 0);
        SendControllerCommand(link, CMD_PAN_LEFT_FAST);
        NextFrame(300);
        SendControllerCommand(link, CMD_PAN_TILT_STOP);
        EXPECT_GT(EyeInFrame().x, home.x + 5);
        SendControllerCommand(link, CMD_HOME);
        NextFrame(5000);
        EXPECT_NEAR(EyeInFrame().x, home.x, 0.5);

        for (const int zoom : {0, 4000, 17000, 250}) {
            ZoomTo(zoom);
            SendControllerCommand(link, CMD_GET_ZOOM);
            EXPECT_EQ(ReadControllerReply(link, PROP_PARAM1), zoom);
        }
        // Zooming in narrows the view: the eyes move apart.
        ZoomTo(0);
        const Point wide = EyeInFrame();
        ZoomTo(8000);
        const Point narrow = EyeInFrame();
        EXPECT_GT(std::fabs(narrow.x - W / 2.0), std::fabs(wide.x - W / 2.0) * 1.3);
        ExpectEyeSeen();
    }
}

struct LoopCase {
    HeadKind head;
    int zoom;
    int xOffset;
    int yOffset;
};

const LoopCase LOOP_CASES[] = {
    {HeadKind::Speed, 0, 0, 0},    {HeadKind::Speed, 4000, 0, 0},    {HeadKind::Speed, 250, 40, -25},
    {HeadKind::Relative, 0, 0, 0}, {HeadKind::Relative, 4000, 0, 0}, {HeadKind::Relative, 250, 40, -25},
    {HeadKind::Absolute, 0, 0, 0}, {HeadKind::Absolute, 4000, 0, 0}, {HeadKind::Absolute, 250, 40, -25},
    {HeadKind::None, 0, 0, 0},     {HeadKind::None, 6000, 0, 0},     {HeadKind::None, 2400, -30, 50},
};

TEST_F(V4l2Station, DoubleClickBringsTheEyeToTheTargetOnEachHead)
{
    for (const LoopCase& c : LOOP_CASES) {
        SCOPED_TRACE(testing::Message() << HeadName(c.head) << " zoom " << c.zoom);
        const Point eye = StartOnHead(c.head, c.zoom);
        ASSERT_EQ(state.status.m_CameraType, 5);
        ExpectEyeAt(DoubleClickToTarget(context, eye, c.xOffset, c.yOffset));
    }
}

TEST_F(V4l2Station, DragBringsTheEyeToTheReleasePointOnEachHead)
{
    for (const LoopCase& c : LOOP_CASES) {
        SCOPED_TRACE(testing::Message() << HeadName(c.head) << " zoom " << c.zoom);
        const PreviewPixel from = PreviewPixelAt(StartOnHead(c.head, c.zoom));
        const PreviewPixel to{from.x + 60 + c.xOffset, from.y + 40 - c.yOffset};
        ASSERT_EQ(DragInPreview(context, pointer, from, to), PreviewRelease::Moved);
        ExpectEyeAt(FramePointAt(to));
    }
}

TEST_F(V4l2Station, FaultsFailCleanlyAndSayWhy)
{
    // Each reason names the device and what the system said.
    auto expectReason = [&](const std::string& path, int errorNumber) {
        EXPECT_NE(camera->LastError().find(path), std::string::npos) << camera->LastError();
        EXPECT_NE(camera->LastError().find(std::strerror(errorNumber)), std::string::npos) << camera->LastError();
    };

    // No device: the link does not open.
    FakeConfig absent = Motorised();
    absent.absent = true;
    EXPECT_FALSE(Open(absent));
    expectReason(absent.path, ENOENT);

    // Streaming refused by the kernel (a USB bus without the bandwidth left).
    FakeConfig noBandwidth = Motorised();
    noBandwidth.streamOnError = ENOSPC;
    EXPECT_FALSE(Open(noBandwidth));
    expectReason(noBandwidth.path, ENOSPC);

    // In use by another program: the message names the device.
    FakeConfig busy = Motorised();
    busy.busy = true;
    EXPECT_FALSE(Open(busy));
    EXPECT_NE(camera->LastError().find("in use"), std::string::npos) << camera->LastError();
    EXPECT_NE(camera->LastError().find(busy.path), std::string::npos) << camera->LastError();

    // Formats the backend cannot use: the message lists what the device has.
    FakeConfig h264 = Motorised(FrameKind::H264);
    EXPECT_FALSE(Open(h264));
    EXPECT_NE(camera->LastError().find("H264"), std::string::npos) << camera->LastError();
    EXPECT_EQ(fake->OpenCount(), 0);

    // A stalled device: the read fails after a bounded wait, below the link's frame wait.
    FakeConfig stalled = Motorised();
    stalled.stalled = true;
    Start(stalled);
    Cause result = Cause::Ok;
    NextFrame(0, &result);
    EXPECT_NE(result, Cause::Ok);
    ASSERT_FALSE(fake->PollTimeouts().empty());
    for (const int t : fake->PollTimeouts())
        EXPECT_TRUE(t >= 0 && t < 3000) << t;

    // A device that disappears: reads fail from then on and the device is let go at close.
    FakeConfig gone = Motorised();
    gone.goneAfter = 2;
    Start(gone);
    NextFrame(0, &result);
    EXPECT_EQ(result, Cause::Ok);
    NextFrame(0, &result);
    EXPECT_EQ(result, Cause::Ok);
    NextFrame(0, &result);
    EXPECT_NE(result, Cause::Ok);
    NextFrame(0, &result);
    EXPECT_NE(result, Cause::Ok);
    link.CameraClose();
    EXPECT_EQ(fake->OpenCount(), 0);
    EXPECT_EQ(fake->MappedBuffers(), 0);
}

}  // namespace
