// Preview frame decoding: the station's decoder (header, image, conversion to the 24-bit
// bottom-up picture) against libjpeg-turbo's tjDecompress2 of the same bytes to bottom-up BGR
// with the accurate DCT. Prints the ratio ours / libjpeg-turbo.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "frame_decoder/jpeg_decoder.h"
#include "frame_decoder/pixel_convert.h"
#include "virtual_camera/frame_encoder.h"
#include "virtual_camera/portrait_scene.h"

namespace {

constexpr int W = 640;
constexpr int H = 480;

const std::vector<uint8_t>& Frame()
{
    static const std::vector<uint8_t> frame = [] {
        std::vector<uint8_t> rgb(W * H * 3);
        RenderPortrait(rgb.data(), W, H, SceneView{0.0, 0.0, 2.0, 10.0f, 0});
        return EncodeCameraFrame(rgb.data(), W, H, 75);
    }();
    return frame;
}

void BM_OursToFormat2(benchmark::State& state)
{
    const std::vector<uint8_t>& frame = Frame();
    JpegDecoder* decoder = nullptr;
    JpegDecoderCreate(&decoder, 1, 0);
    std::vector<uint8_t> packed(W * H * 2);
    std::vector<uint8_t> bgr(W * H * 3);
    for (auto _ : state) {
        int w = 0;
        int h = 0;
        JpegDecodeHeader(decoder, frame.data(), static_cast<int>(frame.size()), &w, &h);
        JpegDecodeImage(decoder, packed.data(), packed.size());
        ConvertPackedToFormat2(bgr.data(), W, H, packed.data());
        benchmark::DoNotOptimize(bgr.data());
    }
    JpegDecoderDestroy(&decoder);
    state.counters["frame_bytes"] = static_cast<double>(frame.size());
}

void BM_LibjpegTurboToBgr(benchmark::State& state)
{
    const std::vector<uint8_t>& frame = Frame();
    tjhandle tj = tjInitDecompress();
    std::vector<uint8_t> bgr(W * H * 3);
    for (auto _ : state) {
        tjDecompress2(tj, frame.data(), static_cast<unsigned long>(frame.size()), bgr.data(), W, W * 3, H, TJPF_BGR,
                      TJFLAG_BOTTOMUP | TJFLAG_ACCURATEDCT);
        benchmark::DoNotOptimize(bgr.data());
    }
    tjDestroy(tj);
}

BENCHMARK(BM_OursToFormat2)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_LibjpegTurboToBgr)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// Console output plus the median of each benchmark, for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ours = reporter.medians.find("BM_OursToFormat2");
    const auto ref = reporter.medians.find("BM_LibjpegTurboToBgr");
    if (ours != reporter.medians.end() && ref != reporter.medians.end() && ref->second > 0) {
        std::printf("\nframe: %zu bytes, 640 x 480, quality 75\n", Frame().size());
        std::printf("ours %.1f us, libjpeg-turbo %.1f us, ratio ours / libjpeg-turbo = %.2f\n", ours->second,
                    ref->second, ours->second / ref->second);
    }
    benchmark::Shutdown();
    return 0;
}
