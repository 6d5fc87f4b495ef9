// ProcessStill + JPEG file of the default crop (624 x 468, no flash) at each "Sharpness" level
// against libjpeg-turbo's encode alone of the same crop, timed side by side, with their ratios, and the review's
// correction pass that runs on every slider notification. The file goes to a folder on tmpfs, so
// the figures are the station's own work; the same write to the temp folder on disk is measured
// apart, as the wait for the disk's sync is not the station's work.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/still_parts.h"
#include "bench_table.h"
#include "capture/still_output.h"
#include "capture/still_processing.h"
#include "platform/imaging/imaging_file.h"
#include "platform/imaging/imaging_filters.h"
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

// A folder on tmpfs for the still's file: /dev/shm when there is one, else the temp folder.
std::string MemoryFolder()
{
    return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
}

std::string DiskFolder()
{
    return std::filesystem::temp_directory_path().string();
}

// The station's parts with the capture bitmap and the default settings of a still, its file in `folder`.
struct Station {
    explicit Station(const std::string& folder = MemoryFolder(), int sharpness = 2)
    {
        s.window.m_pCaptureBits = bits.data();
        BitmapInfoHeader& h = s.window.m_CaptureBitmapInfo;
        h.width = FRAME_WIDTH;
        h.height = FRAME_HEIGHT;
        h.bitCount = 24;
        h.sizeImage = FRAME_BYTES;
        s.settings.capture.m_FlashCapture = 0;
        s.settings.camera.m_Sharpness = sharpness;
        s.settings.capture.m_CropWidth = 624;
        s.settings.capture.m_CropHeight = 468;
        s.settings.capture.m_CaptureType = 1;
        s.settings.capture.m_SaveFileType = 0;
        s.settings.capture.m_CompressionFactor = 10;
        s.settings.capture.m_JpgFileName = folder + "/capture_bench_still_" + std::to_string(getpid()) + ".jpg";
    }
    ~Station()
    {
        ReleaseStillPixels(StillOf(s));
        FreeStill(StillOf(s));
        std::remove(s.settings.capture.m_JpgFileName.c_str());
    }
    std::vector<uint8_t> bits = CaptureFrame();
    StationParts s;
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

// What the capture does with a still delivered at once: process, correct, write the JPEG file.
void StillToJpegFile(benchmark::State& bench, const std::string& folder, int sharpness)
{
    Station station(folder, sharpness);
    NoDialog dialog;
    QuietNotifier notifier;
    for (auto _ : bench) {
        ProcessStill(StillOf(station.s));
        ApplyStillCorrection(StillOf(station.s));
        benchmark::DoNotOptimize(OutputStill(StillOf(station.s), notifier, dialog).Ok());
    }
}

// The still with its file on tmpfs, the sharpness level as the argument, side by side with the
// reference: each iteration times the still (process, correction, JPEG file) and then
// libjpeg-turbo's encode alone of the same crop with one compressor kept throughout, so that both
// meet the same load on a busy machine. The counters hold the two times; the iteration's time is
// their sum.
void BM_StillBesideReference(benchmark::State& bench)
{
    using Clock = std::chrono::steady_clock;
    const int level = static_cast<int>(bench.range(0));
    Station station(MemoryFolder(), level);
    Station reference(MemoryFolder(), level);
    ProcessStill(StillOf(reference.s));
    const ImageBitmap& crop = reference.s.still.m_StillBitmap;
    NoDialog dialog;
    QuietNotifier notifier;
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    double ours = 0;
    double encode = 0;
    for (auto _ : bench) {
        const Clock::time_point start = Clock::now();
        ProcessStill(StillOf(station.s));
        ApplyStillCorrection(StillOf(station.s));
        benchmark::DoNotOptimize(OutputStill(StillOf(station.s), notifier, dialog).Ok());
        const Clock::time_point between = Clock::now();
        tjCompress2(tj, crop.pixels, crop.width, crop.bytesPerLine, crop.height, TJPF_BGR, &jpeg, &size, TJSAMP_420,
                    JpegQualityFromFactor(10), 0);
        benchmark::DoNotOptimize(size);
        const Clock::time_point end = Clock::now();
        ours += std::chrono::duration<double, std::micro>(between - start).count();
        encode += std::chrono::duration<double, std::micro>(end - between).count();
        bench.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    tjFree(jpeg);
    tjDestroy(tj);
    bench.counters["ours_us"] = benchmark::Counter(ours, benchmark::Counter::kAvgIterations);
    bench.counters["reference_us"] = benchmark::Counter(encode, benchmark::Counter::kAvgIterations);
}

// The still alone with its file on tmpfs, beside the same on disk.
void BM_StillToJpegFile(benchmark::State& bench)
{
    StillToJpegFile(bench, MemoryFolder(), static_cast<int>(bench.range(0)));
}

// The same at sharpness 2 with the file on disk, its sync included.
void BM_StillToJpegFileOnDisk(benchmark::State& bench)
{
    StillToJpegFile(bench, DiskFolder(), 2);
}

// ProcessStill alone at sharpness 2, on SSE2 (argument 0) or AVX2 (1), to show what AVX2 gives.
void BM_ProcessStillOnly(benchmark::State& bench)
{
    const ImageVectorSet set = bench.range(0) == 0 ? ImageVectorSet::Sse2 : ImageVectorSet::Avx2;
    if (!ImageSelectVectorSet(set)) {
        bench.SkipWithError("the processor has no AVX2");
        return;
    }
    Station station;
    for (auto _ : bench) {
        benchmark::DoNotOptimize(ProcessStill(StillOf(station.s)));
        FreeStill(StillOf(station.s));
    }
    ImageSelectVectorSet(ImageVectorSet::Avx2);  // the best the processor has, as before
}

// One slider notification's pass over a 624 x 468 still.
void BM_ApplyStillCorrection(benchmark::State& bench)
{
    Station station;
    ProcessStill(StillOf(station.s));
    int8_t offset = 0;
    for (auto _ : bench) {
        station.s.settings.capture.m_RedLiveCorrection = offset;
        station.s.settings.capture.m_BlueLiveCorrection = static_cast<int8_t>(-offset);
        offset = static_cast<int8_t>(offset == 50 ? -50 : offset + 1);
        ApplyStillCorrection(StillOf(station.s));
        benchmark::ClobberMemory();
    }
    bench.SetItemsProcessed(bench.iterations() * 624 * 468);
}

BENCHMARK(BM_StillBesideReference)
    ->DenseRange(0, 3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly();
BENCHMARK(BM_StillToJpegFile)->Arg(2)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_StillToJpegFileOnDisk)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_ProcessStillOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_ApplyStillCorrection)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// Console output plus the median of each benchmark, for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name == "median") {
                const std::string name =
                    run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
                medians[name] = run.GetAdjustedRealTime();
                for (const auto& [counter, value] : run.counters)
                    medians[name + ":" + counter] = value.value;
            }
    }
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto median = [&reporter](const std::string& name) {
        const auto found = reporter.medians.find(name);
        return found != reporter.medians.end() ? found->second : 0.0;
    };
    std::printf("\nstill 624 x 468, compression factor 10 (quality %d), file written to %s (tmpfs)\n",
                JpegQualityFromFactor(10), MemoryFolder().c_str());
    for (int level = 0; level <= 3; ++level) {
        const std::string arg = "/" + std::to_string(level);
        const double ours = median("BM_StillBesideReference" + arg + ":ours_us");
        const double ref = median("BM_StillBesideReference" + arg + ":reference_us");
        if (ours <= 0 || ref <= 0)
            continue;
        std::printf("sharpness %d: process + JPEG file %.1f us, libjpeg-turbo encode alone %.1f us, ratio = %.2f\n",
                    level, ours, ref, ours / ref);
        AddBenchRatioRow("still: process + JPEG file, sharpness " + std::to_string(level) + " vs libjpeg-turbo encode",
                         ours, ref, "us", 2.0);
    }
    const double memory = median("BM_StillToJpegFile/2");
    const double disk = median("BM_StillToJpegFileOnDisk");
    if (memory > 0 && disk > 0)
        std::printf("sharpness 2 with the file on disk (%s): %.1f us, of which about %.1f us is the wait for the "
                    "disk's sync (not in the ratios)\n",
                    DiskFolder().c_str(), disk, disk - memory);
    const double sse2 = median("BM_ProcessStillOnly/0");
    const double avx2 = median("BM_ProcessStillOnly/1");
    if (sse2 > 0)
        std::printf("ProcessStill alone, sharpness 2: %.1f us on SSE2, %.1f us on AVX2\n", sse2, avx2);
    const double correction = median("BM_ApplyStillCorrection");
    if (correction > 0)
        std::printf("review correction pass %.1f us per slider notification (%.2f ns per pixel)\n", correction,
                    correction * 1000.0 / (624.0 * 468.0));
    benchmark::Shutdown();
    return 0;
}
