// Frame reads through the camera link: CameraReadFrame (format 2, 640 x 480, compressed) on a
// driver that replays one pre-made camera frame, so only the link's own cost (read copy,
// decode, conversion) is measured; the virtual camera's frame making is measured on its own.
// The heap allocations of the link's reads are counted (malloc is replaced in this executable).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "camera_link/camera_link.h"
#include "counting_allocator.h"
#include "virtual_camera/frame_encoder.h"
#include "virtual_camera/portrait_scene.h"
#include "virtual_camera/virtual_camera.h"

namespace {

constexpr int W = 640;
constexpr int H = 480;

// Answers every control request and serves the same frame on every read.
class ReplayDriver : public CameraDriver {
public:
    explicit ReplayDriver(std::vector<uint8_t> frame) : m_Frame(std::move(frame)) {}
    int FindInterfacePath(const DeviceInterfaceGuid&, char16_t* path) override
    {
        path[0] = u'r';
        path[1] = 0;
        return 0;
    }
    DeviceHandle Open(const char16_t*) override { return 1; }
    int IoControl(DeviceHandle, uint32_t, const void* input, uint32_t, void* output, uint32_t outputLength,
                  uint32_t* returned) override
    {
        if (output != nullptr && outputLength >= 2) {
            std::memset(output, 0, outputLength);
            // Sensor maximum: 640 x 480 (registers 33 and 34).
            const auto* h = static_cast<const uint8_t*>(input);
            const int reg = h != nullptr ? h[6] | (h[7] << 8) : 0;
            const uint16_t v = reg == 33 ? W : (reg == 34 ? H : 0);
            static_cast<uint8_t*>(output)[0] = static_cast<uint8_t>(v);
            static_cast<uint8_t*>(output)[1] = static_cast<uint8_t>(v >> 8);
        }
        *returned = outputLength;
        return 0;
    }
    int Read(DeviceHandle, void* buffer, uint32_t length, uint32_t* read) override
    {
        const uint32_t n = m_Frame.size() < length ? static_cast<uint32_t>(m_Frame.size()) : length;
        std::memcpy(buffer, m_Frame.data(), n);
        *read = n;
        return 0;
    }
    void Close(DeviceHandle) override {}

private:
    std::vector<uint8_t> m_Frame;
};

std::vector<uint8_t> PortraitFrame()
{
    std::vector<uint8_t> rgb(W * H * 3);
    RenderPortrait(rgb.data(), W, H, SceneView{0.0, 0.0, 2.0, 10.0f, 0});
    return EncodeCameraFrame(rgb.data(), W, H, 75);
}

// Opens the link on `driver` and starts the preview's stream: 640 x 480, format 2, compressed.
void StartPreviewStream(CameraDriver& driver)
{
    CameraInstallDriver(&driver);
    CameraOpen();
    CameraSetProperty(PROP_ENABLE, 1, 4);
    CameraSetProperty(PROP_WIDTH, W, 4);
    CameraSetProperty(PROP_HEIGHT, H, 4);
    CameraSetProperty(PROP_FORMAT, FORMAT_BGR24, 4);
    CameraSetProperty(PROP_COMPRESS, 1, 4);
    CameraSetProperty(PROP_STREAM, 1, 4);
}

void BM_CameraReadFrameFormat2(benchmark::State& state)
{
    ReplayDriver driver(PortraitFrame());
    StartPreviewStream(driver);
    std::vector<uint8_t> picture(W * H * 3);
    int count = 0;
    CameraReadFrame(picture.data(), static_cast<int>(picture.size()), &count);  // the first frame may allocate
    const long before = AllocationCount();
    for (auto _ : state) {
        CameraReadFrame(picture.data(), static_cast<int>(picture.size()), &count);
        benchmark::DoNotOptimize(picture.data());
    }
    state.SetItemsProcessed(state.iterations());  // frames: items_per_second is the frame rate
    state.counters["allocations_per_frame"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
    CameraClose();
    CameraInstallDriver(nullptr);
}
BENCHMARK(BM_CameraReadFrameFormat2)->Unit(benchmark::kMicrosecond);

// The same reads with the virtual camera making every frame (scene sampling, picture settings,
// JPEG encoding): the whole preview path on the virtual camera, unpaced.
void BM_CameraReadFrameVirtualCamera(benchmark::State& state)
{
    RealClock clock;
    VirtualCameraOptions options;
    VirtualCamera camera(options, clock);
    StartPreviewStream(camera);
    std::vector<uint8_t> picture(W * H * 3);
    int count = 0;
    CameraReadFrame(picture.data(), static_cast<int>(picture.size()), &count);  // renders the scene once
    for (auto _ : state) {
        CameraReadFrame(picture.data(), static_cast<int>(picture.size()), &count);
        benchmark::DoNotOptimize(picture.data());
    }
    state.SetItemsProcessed(state.iterations());
    CameraClose();
    CameraInstallDriver(nullptr);
}
BENCHMARK(BM_CameraReadFrameVirtualCamera)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
