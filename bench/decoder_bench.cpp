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

#include <algorithm>
#include <cstdio>
#include <ctime>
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

// One decoder (or libjpeg-turbo handle) and its buffers; Run() decodes the frame once.
class OursRunner {
public:
    OursRunner(const Measure& m, const BenchFrame& f) : m_Measure(m), m_Frame(f)
    {
        JpegDecoderCreate(&m_Decoder, m.outputType == 0 ? JPEG_OUTPUT_YCBYCR : m.outputType, 0);
    }
    ~OursRunner() { JpegDecoderDestroy(&m_Decoder); }
    void Run()
    {
        int w = 0;
        int h = 0;
        JpegDecodeHeader(m_Decoder, m_Frame.bytes.data(), static_cast<int>(m_Frame.bytes.size()), &w, &h);
        if (m_Measure.outputType == 0) {
            // The preview read: planar frame, then the format-2 picture (frame_read.cpp).
            JpegDecodeImagePlanar(m_Decoder, m_Planar.data(), m_Planar.size());
            ConvertPlanarToFormat2(m_Out.data(), W, H, m_Planar.data());
        } else {
            JpegDecodeImage(m_Decoder, m_Out.data(), m_Out.size());
        }
        benchmark::DoNotOptimize(m_Out.data());
    }

private:
    const Measure& m_Measure;
    const BenchFrame& m_Frame;
    JpegDecoder* m_Decoder = nullptr;
    std::vector<uint8_t> m_Out = std::vector<uint8_t>(W * H * 3);
    std::vector<uint8_t> m_Planar = std::vector<uint8_t>(W * H * 2);
};

class ReferenceRunner {
public:
    ReferenceRunner(const Measure& m, const BenchFrame& f) : m_Measure(m), m_Frame(f), m_Tj(tjInitDecompress()) {}
    ~ReferenceRunner() { tjDestroy(m_Tj); }
    void Run()
    {
        const auto length = static_cast<unsigned long>(m_Frame.bytes.size());
        if (m_Measure.outputType == 1)
            tjDecompressToYUV2(m_Tj, m_Frame.bytes.data(), length, m_Out.data(), W, 1, H, TJFLAG_ACCURATEDCT);
        else
            tjDecompress2(m_Tj, m_Frame.bytes.data(), length, m_Out.data(), W, W * 3, H,
                          m_Measure.outputType == 4 ? TJPF_RGB : TJPF_BGR, TJFLAG_BOTTOMUP | TJFLAG_ACCURATEDCT);
        benchmark::DoNotOptimize(m_Out.data());
    }

private:
    const Measure& m_Measure;
    const BenchFrame& m_Frame;
    tjhandle m_Tj;
    std::vector<uint8_t> m_Out = std::vector<uint8_t>(W * H * 3);
};

void RunOurs(benchmark::State& state, const Measure& m, const BenchFrame& f)
{
    OursRunner ours(m, f);
    for (auto _ : state)
        ours.Run();
}

void RunReference(benchmark::State& state, const Measure& m, const BenchFrame& f)
{
    ReferenceRunner reference(m, f);
    for (auto _ : state)
        reference.Run();
}

// CPU time of this thread in microseconds: on a machine shared with other work it leaves out
// the time the benchmark waited for a core.
double ThreadMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct PairResult {
    double ours, reference, ratio;  // medians over the rounds
};

// Ours and libjpeg-turbo in alternating rounds of `perRound` decodes each; the ratio is taken
// per round, so a change in the machine's load affects both sides of it alike.
PairResult MeasurePair(const Measure& m, const BenchFrame& f, int rounds, int perRound)
{
    OursRunner ours(m, f);
    ReferenceRunner reference(m, f);
    ours.Run();
    reference.Run();
    std::vector<double> a, b, ratio;
    for (int r = 0; r < rounds; ++r) {
        double t0 = ThreadMicroseconds();
        for (int i = 0; i < perRound; ++i)
            ours.Run();
        double t1 = ThreadMicroseconds();
        for (int i = 0; i < perRound; ++i)
            reference.Run();
        double t2 = ThreadMicroseconds();
        a.push_back((t1 - t0) / perRound);
        b.push_back((t2 - t1) / perRound);
        ratio.push_back((t1 - t0) / (t2 - t1));
    }
    return {Median(a), Median(b), Median(ratio)};
}

}  // namespace

int main(int argc, char** argv)
{
    // The Google Benchmark runs (each measure and frame, ours and libjpeg-turbo) only when a
    // filter asks for them; by default the alternating rounds below give the table.
    bool wanted = false;
    for (int i = 1; i < argc; ++i)
        wanted = wanted || std::string(argv[i]).rfind("--benchmark_filter", 0) == 0;
    benchmark::Initialize(&argc, argv);
    for (const Measure& m : MEASURES)
        for (const BenchFrame& f : Frames()) {
            const std::string key = m.name + ", " + f.name;
            benchmark::RegisterBenchmark((key + " / ours").c_str(), [&m, &f](benchmark::State& s) {
                RunOurs(s, m, f);
            })->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((key + " / libjpeg-turbo").c_str(), [&m, &f](benchmark::State& s) {
                RunReference(s, m, f);
            })->Unit(benchmark::kMicrosecond);
        }
    if (wanted) {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }

    std::printf("640 x 480 frames:");
    for (const BenchFrame& f : Frames())
        std::printf(" %s %zu bytes;", f.name.c_str(), f.bytes.size());
    std::printf("\nratio ours / libjpeg-turbo, CPU time, medians of 15 alternating rounds:\n");
    for (const Measure& m : MEASURES)
        for (const BenchFrame& f : Frames()) {
            const std::string key = m.name + ", " + f.name;
            const PairResult r = MeasurePair(m, f, 15, 20);
            std::printf("  %-52s ours %7.1f us, libjpeg-turbo %7.1f us, ratio %.2f\n", key.c_str(), r.ours, r.reference,
                        r.ratio);
            AddBenchRatioRow(key + " vs " + m.reference, r.ours, r.reference, "us", 0.85);
        }
    benchmark::Shutdown();
    return 0;
}
