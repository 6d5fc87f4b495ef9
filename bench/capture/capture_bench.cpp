// ProcessStill + JPEG output of the default crop (624 x 468, sharpness 2, no flash) against
// libjpeg-turbo's encode alone of the same crop, with their ratio, and the review's correction
// pass that runs on every slider notification.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "capture/still_output.h"
#include "capture/still_processing.h"
#include "platform/imaging/imaging_file.h"
#include "platform/imaging/imaging_kernel.h"
#include "station/station_constants.h"
#include "virtual_camera/portrait_scene.h"

namespace {

// The virtual camera's portrait as the capture bitmap holds it: B, G, R, bottom row first.
const std::vector<uint8_t>& CaptureFrame()
{
    static const std::vector<uint8_t> frame = [] {
        std::vector<uint8_t> rgb(FRAME_BYTES);
        SceneView view;
        view.centreY = PORTRAIT_FACE_CENTRE.y;
        RenderPortrait(rgb.data(), FRAME_WIDTH, FRAME_HEIGHT, view);
        std::vector<uint8_t> bgr(FRAME_BYTES);
        for (int y = 0; y < FRAME_HEIGHT; ++y)
            for (int x = 0; x < FRAME_WIDTH; ++x) {
                const uint8_t* in = &rgb[(static_cast<size_t>(y) * FRAME_WIDTH + x) * 3];
                uint8_t* out = &bgr[(static_cast<size_t>(FRAME_HEIGHT - 1 - y) * FRAME_WIDTH + x) * 3];
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        return bgr;
    }();
    return frame;
}

// A station state with the capture bitmap and the default settings of a still.
struct Station {
    Station()
    {
        s.m_pCaptureBits = bits.data();
        BitmapInfoHeader& h = s.m_CaptureBitmapInfo;
        h.width = FRAME_WIDTH;
        h.height = FRAME_HEIGHT;
        h.bitCount = 24;
        h.sizeImage = FRAME_BYTES;
        s.m_FlashCapture = 0;
        s.m_Sharpness = 2;
        s.m_CropWidth = 624;
        s.m_CropHeight = 468;
        s.m_CaptureType = 1;
        s.m_SaveFileType = 0;
        s.m_CompressionFactor = 10;
        s.m_JpgFileName = (std::filesystem::temp_directory_path() / "capture_bench_still.jpg").string();
    }
    ~Station()
    {
        ReleaseStillPixels(s);
        FreeStill(s);
        std::remove(s.m_JpgFileName.c_str());
    }
    std::vector<uint8_t> bits = CaptureFrame();
    StationState s;
};

class NoDialog : public StillOutputHost {
public:
    bool AskFileName(const std::string&, int, std::string*) override { return false; }
};

class QuietNotifier : public Notifier {
public:
    void MessageBox(const std::string& text, const std::string&) override
    {
        std::fprintf(stderr, "capture_bench: %s\n", text.c_str());
    }
    void Beep(int, int) override {}
};

void BM_ProcessStillAndJpegOutput(benchmark::State& bench)
{
    Station station;
    NoDialog dialog;
    QuietNotifier notifier;
    for (auto _ : bench) {
        ProcessStill(station.s);
        ApplyStillCorrection(station.s);
        benchmark::DoNotOptimize(OutputStill(station.s, notifier, dialog));
    }
}

void BM_ProcessStillOnly(benchmark::State& bench)
{
    Station station;
    for (auto _ : bench) {
        benchmark::DoNotOptimize(ProcessStill(station.s));
        FreeStill(station.s);
    }
}

// The reference: libjpeg-turbo compressing the same 624 x 468 crop with the same settings.
void BM_LibjpegTurboEncodeCrop(benchmark::State& bench)
{
    Station station;
    ProcessStill(station.s);
    const ImageBitmap& still = station.s.m_StillBitmap;
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    for (auto _ : bench) {
        tjCompress2(tj, still.pixels, still.width, still.bytesPerLine, still.height, TJPF_BGR, &jpeg, &size, TJSAMP_420,
                    JpegQualityFromFactor(10), 0);
        benchmark::DoNotOptimize(size);
    }
    tjFree(jpeg);
    tjDestroy(tj);
}

// One slider notification's pass over a 624 x 468 still.
void BM_ApplyStillCorrection(benchmark::State& bench)
{
    Station station;
    ProcessStill(station.s);
    int8_t offset = 0;
    for (auto _ : bench) {
        station.s.m_RedLiveCorrection = offset;
        station.s.m_BlueLiveCorrection = static_cast<int8_t>(-offset);
        offset = static_cast<int8_t>(offset == 50 ? -50 : offset + 1);
        ApplyStillCorrection(station.s);
        benchmark::ClobberMemory();
    }
    bench.SetItemsProcessed(bench.iterations() * 624 * 468);
}

BENCHMARK(BM_ProcessStillAndJpegOutput)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_ProcessStillOnly)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_LibjpegTurboEncodeCrop)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_ApplyStillCorrection)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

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
    const auto ours = reporter.medians.find("BM_ProcessStillAndJpegOutput");
    const auto ref = reporter.medians.find("BM_LibjpegTurboEncodeCrop");
    const auto correction = reporter.medians.find("BM_ApplyStillCorrection");
    if (ours != reporter.medians.end() && ref != reporter.medians.end() && ref->second > 0)
        std::printf("\nstill 624 x 468, sharpness 2, compression factor 10 (quality %d)\n"
                    "process + JPEG file %.1f us, libjpeg-turbo encode alone %.1f us, ratio = %.2f\n",
                    JpegQualityFromFactor(10), ours->second, ref->second, ours->second / ref->second);
    if (correction != reporter.medians.end())
        std::printf("review correction pass %.1f us per slider notification (%.2f ns per pixel)\n", correction->second,
                    correction->second * 1000.0 / (624.0 * 468.0));
    benchmark::Shutdown();
    return 0;
}
