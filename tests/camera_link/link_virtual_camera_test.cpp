// The camera link against the virtual camera: the station's video mode, frames in every format
// checked on their pixels, motion seen in the picture, the flash frame, and every injected fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera_link/camera_link.h"
#include "platform/clock.h"
#include "virtual_camera/portrait_scene.h"
#include "virtual_camera/virtual_camera.h"

namespace {

constexpr int W = 640;
constexpr int H = 480;

class LinkOnVirtualCamera : public ::testing::Test {
protected:
    void SetUp() override { SetClock(&clock); }
    void TearDown() override
    {
        link.reset();
        SetClock(nullptr);
    }
    Status Open(const std::string& settings = "")
    {
        VirtualCameraOptions options;
        std::string error;
        EXPECT_TRUE(ParseVirtualCameraOptions(settings, &options, &error)) << error;
        link.reset();  // a link ends before its camera
        camera = std::make_unique<VirtualCamera>(options, clock);
        link.emplace(camera.get());
        return link->CameraOpen();
    }
    // The station's video mode: enable, 640 x 480, format 2 (or another), compressed, quality 75.
    void Stream(int format = FORMAT_BGR24, int compress = 1, int width = W, int height = H)
    {
        link->CameraSetProperty(PROP_ENABLE, 1, 4);
        for (auto [id, value] : {std::pair{PROP_WIDTH, width},
                                 {PROP_HEIGHT, height},
                                 {PROP_WINDOW_WIDTH, width},
                                 {PROP_WINDOW_HEIGHT, height},
                                 {PROP_WINDOW_X, 0},
                                 {PROP_WINDOW_Y, 0},
                                 {PROP_FORMAT, format},
                                 {PROP_COMPRESS, compress},
                                 {PROP_QUALITY, 75},
                                 {PROP_STREAM, 1}})
            link->CameraSetProperty(id, value, 4);
    }
    void Command(int code, int param1 = -1, int param2 = -1)
    {
        if (param1 >= -32768 && param1 != -1)
            link->CameraSetProperty(PROP_PARAM1, param1, 4);
        if (param2 != -1)
            link->CameraSetProperty(PROP_PARAM2, param2, 4);
        link->CameraSetProperty(PROP_COMMAND, code, 4);
    }
    std::vector<uint8_t> Read(int bytes, Cause* result = nullptr, int* count = nullptr)
    {
        std::vector<uint8_t> out(static_cast<size_t>(bytes));
        int n = 0;
        const Status r = link->CameraReadFrame(out.data(), bytes, &n);
        if (result != nullptr)
            *result = r.cause;
        if (count != nullptr)
            *count = n;
        return out;
    }
    // Luma of picture pixel (x, y) of a bottom-up 24-bit frame.
    static int Luma(const std::vector<uint8_t>& bgr, int x, int y, int width = W, int height = H)
    {
        const uint8_t* p = &bgr[(static_cast<size_t>(height - 1 - y) * width + x) * 3];
        return (p[0] * 29 + p[1] * 150 + p[2] * 77) >> 8;
    }
    // The shift (dx, dy) that best maps a patch of frame `a` around (cx, cy) onto frame `b`,
    // searched within `radius` pixels of the expected shift: least sum of luma differences.
    static std::pair<int, int> MeasureShift(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int cx,
                                            int cy, int expectDx, int expectDy, int radius = 10)
    {
        long best = -1;
        std::pair<int, int> shift{0, 0};
        for (int dy = expectDy - radius; dy <= expectDy + radius; ++dy)
            for (int dx = expectDx - radius; dx <= expectDx + radius; ++dx) {
                long sad = 0;
                for (int y = cy - 60; y < cy + 60; y += 2)
                    for (int x = cx - 80; x < cx + 80; x += 2) {
                        const int bx = x + dx;
                        const int by = y + dy;
                        if (bx < 0 || by < 0 || bx >= W || by >= H || x < 0 || y < 0 || x >= W || y >= H)
                            sad += 255;
                        else
                            sad += std::abs(Luma(a, x, y) - Luma(b, bx, by));
                    }
                if (best < 0 || sad < best) {
                    best = sad;
                    shift = {dx, dy};
                }
            }
        return shift;
    }
    PortraitPoint Predicted(PortraitPoint feature) const
    {
        return PortraitPointInPicture(camera->CurrentView(), W, H, feature);
    }

    VirtualClock clock;
    std::unique_ptr<VirtualCamera> camera;
    std::optional<CameraLink> link;
};

TEST_F(LinkOnVirtualCamera, TheFaceIsWhereTheSceneIs)
{
    ASSERT_TRUE(Open().Ok());
    Stream();
    Cause result = Cause::Unavailable;
    int count = 0;
    const auto frame = Read(W * H * 3, &result, &count);
    ASSERT_EQ(result, Cause::Ok);
    EXPECT_EQ(count, W * H * 3);
    // Both pupils are dark where the scene puts them, the whites beside them light, the mouth red.
    const PortraitPoint pixel = Predicted({PORTRAIT_LEFT_EYE.x + 0.05, PORTRAIT_LEFT_EYE.y});
    const double eyeWhite = pixel.x - Predicted(PORTRAIT_LEFT_EYE).x;
    for (PortraitPoint eye : {Predicted(PORTRAIT_LEFT_EYE), Predicted(PORTRAIT_RIGHT_EYE)}) {
        const int x = static_cast<int>(std::lround(eye.x));
        const int y = static_cast<int>(std::lround(eye.y));
        EXPECT_LT(Luma(frame, x, y), 50);
        EXPECT_GT(Luma(frame, static_cast<int>(std::lround(eye.x + eyeWhite)), y), 150);
    }
    const PortraitPoint mouth = Predicted(PORTRAIT_MOUTH);
    const uint8_t* m = &frame[(static_cast<size_t>(H - 1 - std::lround(mouth.y)) * W + std::lround(mouth.x)) * 3];
    EXPECT_GT(m[2], m[1] + 40);  // red well above green
}

TEST_F(LinkOnVirtualCamera, FormatsAndTransferModes)
{
    ASSERT_TRUE(Open().Ok());
    const PortraitPoint eye = [&] {
        Stream();
        return Predicted(PORTRAIT_LEFT_EYE);
    }();
    const int ex = static_cast<int>(std::lround(eye.x));
    const int ey = static_cast<int>(std::lround(eye.y));
    link->CameraSetProperty(PROP_STREAM, 0, 4);
    struct Case {
        int format;
        int compress;
        int bytes;
    };
    for (const Case c : {Case{FORMAT_BGR24, 0, W * H * 3}, Case{FORMAT_RGB565, 1, W * H * 2},
                         Case{FORMAT_LUMA8, 1, W * H}, Case{FORMAT_LUMA8, 0, W * H}}) {
        Stream(c.format, c.compress);
        Cause result = Cause::Unavailable;
        int count = 0;
        const auto frame = Read(c.bytes, &result, &count);
        ASSERT_EQ(result, Cause::Ok) << c.format;
        EXPECT_EQ(count, c.bytes);
        // The pupil is dark and the cheek below the eye is light, in every format.
        auto level = [&](int x, int y) {
            const size_t row = static_cast<size_t>(H - 1 - y) * W + x;
            if (c.format == FORMAT_LUMA8)
                return static_cast<int>(frame[row]);
            if (c.format == FORMAT_RGB565)
                return static_cast<int>(((frame[row * 2 + 1] << 8 | frame[row * 2]) >> 5) & 0x3F) * 4;
            return Luma(frame, x, y);
        };
        EXPECT_LT(level(ex, ey), 70) << c.format << "/" << c.compress;
        EXPECT_GT(level(ex, ey + 40), 120) << c.format << "/" << c.compress;
        link->CameraSetProperty(PROP_STREAM, 0, 4);
    }
    // Format 11: the compressed frame's own bytes, as many as the stream gave.
    Stream(FORMAT_RAW, 0);
    Cause result = Cause::Unavailable;
    int count = 0;
    const auto raw = Read(W * H * 3, &result, &count);
    ASSERT_EQ(result, Cause::Ok);
    ASSERT_GT(count, 1000);
    EXPECT_EQ(raw[0], 0xFF);
    EXPECT_EQ(raw[1], 0xD8);
    uint8_t bytes[4];
    link->CameraGetProperty(PROP_FRAME_BYTES, bytes, 4, nullptr);
    EXPECT_EQ(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16), count);
}

// A relative move of p pan steps shifts the picture by p / f pixels, f being the correction
// factor at the zoom; continuous panning moves it over time until stopped.
TEST_F(LinkOnVirtualCamera, MotionShiftsThePicture)
{
    ASSERT_TRUE(Open().Ok());
    Stream();
    const PortraitPoint face = Predicted(PORTRAIT_FACE_CENTRE);
    const int fx = static_cast<int>(face.x);
    const int fy = static_cast<int>(face.y);
    const auto home = Read(W * H * 3);

    Command(CMD_MOVE_BY, 50, -30);  // right 50 steps, down 30 steps: the scene moves left and up
    clock.Advance(2000);
    const auto moved = Read(W * H * 3);
    const double f = 0.9756;  // the model-14 correction factor at zoom 0
    const auto [dx, dy] = MeasureShift(home, moved, fx, fy, -51, -31);
    EXPECT_NEAR(dx, -50 / f, 1.5);
    EXPECT_NEAR(dy, -30 / f, 1.5);

    Command(CMD_PAN_LEFT_MED);
    clock.Advance(300);
    Command(CMD_PAN_TILT_STOP);
    const auto panned = Read(W * H * 3);
    const auto [px, py] = MeasureShift(moved, panned, fx + dx, fy + dy, 15, 0, 15);
    EXPECT_GT(px, 3);  // panning left moves the scene right
    EXPECT_EQ(py, 0);
    clock.Advance(500);  // stopped: nothing moves any more
    const auto still = Read(W * H * 3);
    EXPECT_EQ(MeasureShift(panned, still, fx + dx + px, fy + dy, 0, 0, 4), std::make_pair(0, 0));
}

TEST_F(LinkOnVirtualCamera, FlashFrameHasTwoFields)
{
    ASSERT_TRUE(Open("flash-field=odd").Ok());
    Stream();
    const auto before = Read(W * H * 3);
    Command(CMD_FLASH_LEVEL + 22);  // made for 8 feet, the subject at 4: brighter than live
    Command(CMD_FLASH_ARM);
    const auto flash = Read(W * H * 3);
    const auto after = Read(W * H * 3);
    auto rowMean = [](const std::vector<uint8_t>& f, int parity) {
        double sum = 0;
        for (int y = 100 + parity; y < 380; y += 2)
            for (int x = 100; x < 540; x += 4)
                sum += Luma(f, x, y);
        return sum;
    };
    EXPECT_GT(rowMean(flash, 1), rowMean(flash, 0) * 1.15);  // odd rows clearly brighter
    EXPECT_GT(rowMean(flash, 1), rowMean(before, 1) * 1.1);
    EXPECT_NEAR(rowMean(after, 1) / rowMean(after, 0), 1.0, 0.03);
}

// Corrupt frames, compressed and packed, are reported and never delivered as a picture.
TEST_F(LinkOnVirtualCamera, CorruptFramesAreReported)
{
    for (const int compress : {1, 0}) {
        SCOPED_TRACE(compress == 1 ? "compressed" : "packed");
        ASSERT_TRUE(Open("corrupt=2").Ok());
        Stream(FORMAT_BGR24, compress);
        Cause result = Cause::Unavailable;
        const auto first = Read(W * H * 3, &result);
        ASSERT_EQ(result, Cause::Ok);
        const auto second = Read(W * H * 3, &result);  // the corrupt one
        EXPECT_EQ(result, Cause::BadFrame);
        EXPECT_TRUE(std::all_of(second.begin(), second.end(), [](uint8_t v) { return v == 0; }));
        const auto third = Read(W * H * 3, &result);
        EXPECT_EQ(result, Cause::Ok);
        EXPECT_NE(third, first);  // a fresh frame (new sensor grain)
        link->CameraClose();
    }
}

TEST_F(LinkOnVirtualCamera, RestartWithAnotherSize)
{
    ASSERT_TRUE(Open().Ok());
    Stream();
    Cause result = Cause::Unavailable;
    Read(W * H * 3, &result);
    ASSERT_EQ(result, Cause::Ok);
    link->CameraSetProperty(PROP_STREAM, 0, 4);
    Stream(FORMAT_BGR24, 1, 320, 240);
    int count = 0;
    const auto small = Read(320 * 240 * 3, &result, &count);
    EXPECT_EQ(result, Cause::Ok);
    EXPECT_EQ(count, 320 * 240 * 3);
    EXPECT_EQ(link->State().decodeBufferAllocated, 320u * 240 * 2);
    EXPECT_EQ(link->State().readBufferAllocated, 320u * 240 * 3);
}

TEST_F(LinkOnVirtualCamera, InjectedFaults)
{
    EXPECT_EQ(Open("absent").cause, Cause::NotOpen);
    EXPECT_EQ(Open("busy").cause, Cause::NotOpen);

    ASSERT_TRUE(Open("noinfo").Ok());
    unsigned count = 99;
    char text[64];
    EXPECT_EQ(link->CameraGetProperty(PROP_INFO_TEXT_1, text, sizeof text, &count).cause, Cause::Ok);
    EXPECT_STREQ(text, "");
    link->CameraClose();

    ASSERT_TRUE(Open().Ok());
    EXPECT_EQ(link->CameraGetProperty(PROP_INFO_TEXT_1, text, sizeof text, &count).cause, Cause::Ok);
    EXPECT_GT(std::string(text).size(), 3u);  // the camera names itself
    link->CameraClose();

    // Unplugged from the third read on: the stream reads fail, the picture stays.
    ASSERT_TRUE(Open("unplug=3").Ok());
    Stream();
    Cause result = Cause::Unavailable;
    const auto good = Read(W * H * 3, &result);
    EXPECT_EQ(result, Cause::Ok);
    Read(W * H * 3, &result);
    EXPECT_EQ(result, Cause::Ok);
    for (int i = 0; i < 3; ++i) {
        Read(W * H * 3, &result);
        EXPECT_EQ(result, Cause::Io);
    }
    link->CameraClose();

    // Truncated frames are reported, compressed or packed.
    for (const int compress : {1, 0}) {
        ASSERT_TRUE(Open("truncate=1").Ok());
        Stream(FORMAT_BGR24, compress);
        for (int i = 0; i < 3; ++i) {
            Read(W * H * 3, &result);
            EXPECT_EQ(result, Cause::BadFrame) << compress;
        }
        link->CameraClose();
    }
}

}  // namespace
