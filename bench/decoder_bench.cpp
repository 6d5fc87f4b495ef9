// Camera-frame decoding: the station's decoder against libjpeg-turbo on the same bytes, for four
// frames (the portrait at quality 50, 75 and 95, and a grainy, detail-rich scene at quality 95)
// and four measures:
//  - output type 1 (packed 4:2:2) against tjDecompressToYUV2 (planar 4:2:2);
//  - output types 3 and 4 (24-bit, bottom-up) against tjDecompress2 to BGR / RGB bottom-up
//    with the accurate DCT;
//  - the preview read's decode and conversion to format 2 (what CameraReadFrame delivers)
//    against tjDecompress2 to BGR bottom-up with the accurate DCT.
// Each pair runs back to back; the ratio of the medians ours / libjpeg-turbo goes to the summary
// table.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench_table.h"
#include "frame_decoder/jpeg_decoder.h"
#include "frame_decoder/pixel_convert.h"
#include "virtual_camera/frame_encoder.h"
#include "virtual_camera/portrait_scene.h"

namespace {

constexpr int W = 640;
constexpr int H = 480;

struct BenchFrame {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Render(float grain, int quality)
{
    std::vector<uint8_t> rgb(W * H * 3);
    RenderPortrait(rgb.data(), W, H, SceneView{0.0, 0.0, 2.0, grain, 0});
    return EncodeCameraFrame(rgb.data(), W, H, quality);
}

const std::vector<BenchFrame>& Frames()
{
    static const std::vector<BenchFrame> frames = {
        {"portrait q50", Render(10.0f, 50)},
        {"portrait q75", Render(10.0f, 75)},
        {"portrait q95", Render(10.0f, 95)},
        // Heavy sensor grain: nearly every block carries high-frequency coefficients.
        {"grainy detail q95", Render(60.0f, 95)},
    };
    return frames;
}

struct Measure {
    std::string name;       // for the table
    std::string reference;  // what libjpeg-turbo does
    int outputType;         // 1, 3, 4; 0 for the preview read
};

const Measure MEASURES[] = {
    {"decode to 4:2:2 (type 1)", "tjDecompressToYUV2", 1},
    {"decode to BGR (type 3)", "tjDecompress2 BGR", 3},
    {"decode to RGB (type 4)", "tjDecompress2 RGB", 4},
    {"preview read to format 2", "tjDecompress2 BGR", 0},
};

void RunOurs(benchmark::State& state, const Measure& m, const BenchFrame& f)
{
    JpegDecoder* decoder = nullptr;
    JpegDecoderCreate(&decoder, m.outputType == 0 ? JPEG_OUTPUT_YCBYCR : m.outputType, 0);
    std::vector<uint8_t> out(W * H * 3);
    std::vector<uint8_t> planar(W * H * 2);
    const int length = static_cast<int>(f.bytes.size());
    for (auto _ : state) {
        int w = 0;
        int h = 0;
        JpegDecodeHeader(decoder, f.bytes.data(), length, &w, &h);
        if (m.outputType == 0) {
            // The preview read: planar frame, then the format-2 picture (frame_read.cpp).
            JpegDecodeImagePlanar(decoder, planar.data(), planar.size());
            ConvertPlanarToFormat2(out.data(), W, H, planar.data());
        } else {
            JpegDecodeImage(decoder, out.data(), out.size());
        }
        benchmark::DoNotOptimize(out.data());
    }
    JpegDecoderDestroy(&decoder);
}

void RunReference(benchmark::State& state, const Measure& m, const BenchFrame& f)
{
    tjhandle tj = tjInitDecompress();
    std::vector<uint8_t> out(W * H * 3);
    const auto length = static_cast<unsigned long>(f.bytes.size());
    for (auto _ : state) {
        if (m.outputType == 1)
            tjDecompressToYUV2(tj, f.bytes.data(), length, out.data(), W, 1, H, TJFLAG_ACCURATEDCT);
        else
            tjDecompress2(tj, f.bytes.data(), length, out.data(), W, W * 3, H, m.outputType == 4 ? TJPF_RGB : TJPF_BGR,
                          TJFLAG_BOTTOMUP | TJFLAG_ACCURATEDCT);
        benchmark::DoNotOptimize(out.data());
    }
    tjDestroy(tj);
}

// Console output plus the median CPU time of each benchmark, for the ratios (CPU time: on a
// machine shared with other work it leaves out the time the benchmark waited for a core).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    for (const Measure& m : MEASURES)
        for (const BenchFrame& f : Frames()) {
            const std::string key = m.name + ", " + f.name;
            benchmark::RegisterBenchmark((key + " / ours").c_str(), [&m, &f](benchmark::State& s) { RunOurs(s, m, f); })
                ->Unit(benchmark::kMicrosecond)
                ->MinTime(0.2)
                ->Repetitions(7)
                ->ReportAggregatesOnly();
            benchmark::RegisterBenchmark((key + " / libjpeg-turbo").c_str(),
                                         [&m, &f](benchmark::State& s) { RunReference(s, m, f); })
                ->Unit(benchmark::kMicrosecond)
                ->MinTime(0.2)
                ->Repetitions(7)
                ->ReportAggregatesOnly();
        }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n640 x 480 frames:");
    for (const BenchFrame& f : Frames())
        std::printf(" %s %zu bytes;", f.name.c_str(), f.bytes.size());
    std::printf("\nratio ours / libjpeg-turbo (medians):\n");
    for (const Measure& m : MEASURES)
        for (const BenchFrame& f : Frames()) {
            const std::string key = m.name + ", " + f.name;
            const auto ours = reporter.medians.find(key + " / ours");
            const auto ref = reporter.medians.find(key + " / libjpeg-turbo");
            if (ours == reporter.medians.end() || ref == reporter.medians.end() || ref->second <= 0)
                continue;
            std::printf("  %-52s ours %7.1f us, libjpeg-turbo %7.1f us, ratio %.2f\n", key.c_str(), ours->second,
                        ref->second, ours->second / ref->second);
            AddBenchRatioRow(key + " vs " + m.reference, ours->second, ref->second, "us", 0.85);
        }
    benchmark::Shutdown();
    return 0;
}
