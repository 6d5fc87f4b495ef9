// The V4L2 camera's frame path: the fake device of the V4L2 tests replays its frames through the
// backend (passed through, or decoded once, cut out and handed over packed) and the station's camera link
// (CameraReadFrame, format 2). First the heap allocations per frame once streaming are counted
// and printed (the backend should make none), then the time per frame is measured.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "camera_control/bring_up.h"
#include "camera_link/camera_link.h"
#include "counting_allocator.h"
#include "platform/clock.h"
#include "v4l2_camera/fake_v4l2_device.h"
#include "v4l2_camera/v4l2_camera.h"

namespace {

using namespace v4l2test;

constexpr int W = 640;
constexpr int H = 480;
constexpr int COUNTED_FRAMES = 200;

// The fake device with its polls answered at once: it records every poll's timeout for its
// tests, which a run of thousands of frames does not need.
class ReplaySeam : public V4l2Seam {
public:
    explicit ReplaySeam(FakeV4l2Device& device) : m_Device(device) {}
    std::vector<std::string> ListDevices() override { return m_Device.ListDevices(); }
    bool IsCharDevice(const std::string& path) override { return m_Device.IsCharDevice(path); }
    int Open(const std::string& path, int flags) override { return m_Device.Open(path, flags); }
    int Ioctl(int fd, unsigned long request, void* arg) override { return m_Device.Ioctl(fd, request, arg); }
    void* Mmap(size_t length, int fd, long offset) override { return m_Device.Mmap(length, fd, offset); }
    int Munmap(void* address, size_t length) override { return m_Device.Munmap(address, length); }
    int PollIn(int, int) override { return 1; }
    int Close(int fd) override { return m_Device.Close(fd); }

private:
    FakeV4l2Device& m_Device;
};

struct Replay {
    const char* name;
    FrameKind kind;
    HeadKind head;  // None: the view is cut out of a 1280 x 720 mode
};

// The frames the backend has to decode and encode again; a 4:2:2 frame of the camera's own
// layout would pass through untouched.
const Replay REPLAYS[] = {
    {"MJPEG 4:2:0 640x480", FrameKind::Mjpeg420, HeadKind::Absolute},
    {"MJPEG 4:2:2 1280x720 cut out", FrameKind::Mjpeg422WithDht, HeadKind::None},
    {"YUYV 640x480", FrameKind::Yuyv, HeadKind::Absolute},
};

// A camera over the fake device, opened and streaming as the station's start-up leaves it.
class Stream {
public:
    explicit Stream(const Replay& replay)
    {
        FakeConfig config;
        config.kind = replay.kind;
        config.head = replay.head;
        config.sizes = {{640, 480}, {1280, 720}};
        m_Device = std::make_unique<FakeV4l2Device>(config, m_Clock);
        m_Seam = std::make_unique<ReplaySeam>(*m_Device);
        std::string error;
        m_Camera = CreateV4l2Camera("v4l2:device=" + config.path, *m_Seam, m_Clock, &error);
        m_Link = std::make_unique<CameraLink>(m_Camera.get());
        m_Open = m_Link->CameraOpen().Ok();
        m_Link->CameraSetProperty(PROP_ENABLE, 1, 4);
        SetVideoMode(*m_Link);
        // The first frames size every buffer on the way.
        for (int i = 0; i < 5; ++i)
            Read();
    }
    ~Stream() { m_Link->CameraClose(); }
    bool Open() const { return m_Open; }
    bool Read()
    {
        int count = 0;
        return m_Link->CameraReadFrame(m_Picture.data(), static_cast<int>(m_Picture.size()), &count).Ok();
    }
    bool PassedThrough() const { return m_Camera->LastPassedThrough(); }

private:
    RealClock m_Clock;
    std::unique_ptr<FakeV4l2Device> m_Device;
    std::unique_ptr<ReplaySeam> m_Seam;
    std::unique_ptr<V4l2Camera> m_Camera;
    std::unique_ptr<CameraLink> m_Link;  // after the camera: it ends first
    std::vector<uint8_t> m_Picture = std::vector<uint8_t>(W * H * 3);
    bool m_Open = false;
};

void PrintAllocationsPerFrame()
{
    for (const Replay& replay : REPLAYS) {
        Stream stream(replay);
        if (!stream.Open()) {
            std::printf("v4l2 frame allocations per frame: the camera did not open (%s)\n", replay.name);
            continue;
        }
        int failed = 0;
        const long before = AllocationCount();
        for (int i = 0; i < COUNTED_FRAMES; ++i)
            failed += stream.Read() ? 0 : 1;
        const long allocations = AllocationCount() - before;
        std::printf("v4l2 frame allocations per frame: %g (%s, %d frames%s%s)\n",
                    static_cast<double>(allocations) / COUNTED_FRAMES, replay.name, COUNTED_FRAMES,
                    failed != 0 ? ", some reads failed" : "", stream.PassedThrough() ? ", passed through" : "");
    }
    std::fflush(stdout);
}

void BM_V4l2ReadFrame(benchmark::State& state)
{
    const Replay& replay = REPLAYS[state.range(0)];
    state.SetLabel(replay.name);
    Stream stream(replay);
    for (auto _ : state)
        benchmark::DoNotOptimize(stream.Read());
    state.SetItemsProcessed(state.iterations());  // frames: items_per_second is the frame rate
}
BENCHMARK(BM_V4l2ReadFrame)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    PrintAllocationsPerFrame();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
