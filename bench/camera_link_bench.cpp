// Frame reads through a camera link: CameraReadFrame (format 2, 640 x 480, compressed) on a
// driver that replays one pre-made camera frame, so only the link's own cost (read copy,
// decode, conversion) is measured; the virtual camera's frame making is measured on its own.
// The heap allocations of the link's reads are counted (malloc is replaced in this executable).
#include <benchmark/benchmark.h>

#include <vector>

#include "camera_link/camera_link.h"
#include "counting_allocator.h"
#include "replay_driver.h"
#include "virtual_camera/virtual_camera.h"

namespace {

constexpr int W = 640;
constexpr int H = 480;

// Opens `link` and starts the preview's stream: 640 x 480, format 2, compressed.
void StartPreviewStream(CameraLink& link)
{
    link.CameraOpen();
    link.CameraSetProperty(PROP_ENABLE, 1, 4);
    link.CameraSetProperty(PROP_WIDTH, W, 4);
    link.CameraSetProperty(PROP_HEIGHT, H, 4);
    link.CameraSetProperty(PROP_FORMAT, FORMAT_BGR24, 4);
    link.CameraSetProperty(PROP_COMPRESS, 1, 4);
    link.CameraSetProperty(PROP_STREAM, 1, 4);
}

void BM_CameraReadFrameFormat2(benchmark::State& state)
{
    ReplayDriver driver(ReplayPortraitFrame());
    CameraLink link(&driver);
    StartPreviewStream(link);
    std::vector<uint8_t> picture(W * H * 3);
    int count = 0;
    link.CameraReadFrame(picture.data(), static_cast<int>(picture.size()), &count);  // the first frame may allocate
    const long before = AllocationCount();
    for (auto _ : state) {
        link.CameraReadFrame(picture.data(), static_cast<int>(picture.size()), &count);
        benchmark::DoNotOptimize(picture.data());
    }
    state.SetItemsProcessed(state.iterations());  // frames: items_per_second is the frame rate
    state.counters["allocations_per_frame"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
    link.CameraClose();
}
BENCHMARK(BM_CameraReadFrameFormat2)->Unit(benchmark::kMicrosecond);

// The same reads with the virtual camera making every frame (scene sampling, picture settings,
// JPEG encoding): the whole preview path on the virtual camera, unpaced.
void BM_CameraReadFrameVirtualCamera(benchmark::State& state)
{
    RealClock clock;
    VirtualCameraOptions options;
    VirtualCamera camera(options, clock);
    CameraLink link(&camera);
    StartPreviewStream(link);
    std::vector<uint8_t> picture(W * H * 3);
    int count = 0;
    link.CameraReadFrame(picture.data(), static_cast<int>(picture.size()), &count);  // renders the scene once
    for (auto _ : state) {
        link.CameraReadFrame(picture.data(), static_cast<int>(picture.size()), &count);
        benchmark::DoNotOptimize(picture.data());
    }
    state.SetItemsProcessed(state.iterations());
    link.CameraClose();
}
BENCHMARK(BM_CameraReadFrameVirtualCamera)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
