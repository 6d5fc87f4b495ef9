// Where the time goes from starting the station to its first live frame on the screen, and from
// CAPTURE to the still delivered: the built executables are started a few times on the virtual
// camera (offscreen) with the timing trace on (ORBEL_VISTREL_TIMING), and each stretch between
// two marks of the trace is split into the waits the camera protocol requires (Clock::SleepMs,
// and the pauses the station fills with other work: ProtocolPause), the camera's own time
// (every driver call; on the virtual camera its rendering, which stands for the device) and the
// station's own work (the rest). The start-up is measured from just before the process is
// started, so the program's loading counts as the station's own work. The capture is the
// station's non-interactive capture, orbel-vistrel-capture (its own start-up is not counted),
// without and with flash, written to a JPEG file. The median run is shown.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_table.h"
#include "platform/timing_trace.h"
#include "station_process.h"

namespace {

constexpr int RUNS = 5;
constexpr int START_TIMEOUT_MS = 30000;

// The start-up's critical path. The camera is switched on first; the 500 ms it then needs
// before its video mode is set is a protocol pause, and the application object, the window and
// the settings are made inside it (PAUSE_MARKS, shown apart: their time is hidden by the pause
// unless they outlast it, and then the excess is own work of the pause's stretch). The camera's
// later waits paint the window.
const char* const START_UP_MARKS[] = {
    "main",         "running station closed", "camera switched on", "camera settled",          "camera up",
    "window ready", "preview child made",     "first frame read",   "first live frame painted"};
const char* const PAUSE_MARKS[] = {"camera switched on", "application ready", "window built", "settings loaded"};
const char* const CAPTURE_MARKS[] = {"capture", "capture: frame read", "capture: still processed",
                                     "capture: still delivered"};

int64_t SteadyNowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Stretch {
    std::string name;
    TimingSplit split;
    bool insidePause = false;  // shown, not summed: another stretch covers its time
};

// The stretches between consecutive marks of `names` (the first from `start`), or empty when a
// mark is missing.
std::vector<Stretch> Stretches(const TimingMarkRecord& start, const std::vector<TimingMarkRecord>& marks,
                               const std::vector<const char*>& names)
{
    std::vector<Stretch> result;
    const TimingMarkRecord* from = &start;
    for (const char* name : names) {
        const TimingMarkRecord* to = FindTimingMark(marks, name);
        if (to == nullptr)
            return {};
        result.push_back({std::string(from->name) + " -> " + name, TimingBetween(*from, *to)});
        from = to;
    }
    return result;
}

TimingSplit Sum(const std::vector<Stretch>& stretches)
{
    TimingSplit sum;
    for (const Stretch& s : stretches) {
        if (s.insidePause)
            continue;
        sum.totalUs += s.split.totalUs;
        sum.protocolUs += s.split.protocolUs;
        sum.cameraUs += s.split.cameraUs;
        sum.cpuUs += s.split.cpuUs;
    }
    return sum;
}

// The run whose own work is the median one.
const std::vector<Stretch>& MedianRun(std::vector<std::vector<Stretch>>& runs)
{
    std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return Sum(a).OwnUs() < Sum(b).OwnUs(); });
    return runs[runs.size() / 2];
}

void Print(const char* title, const std::vector<Stretch>& run, int runs)
{
    auto ms = [](int64_t us) { return static_cast<double>(us) / 1000.0; };
    auto row = [&ms](const std::string& name, const TimingSplit& s) {
        std::printf("  %-52s %8.1f %9.1f %8.1f %8.1f %8.1f\n", name.c_str(), ms(s.totalUs), ms(s.protocolUs),
                    ms(s.cameraUs), ms(s.OwnUs()), ms(s.cpuUs));
    };
    std::printf("\n%s (median of %d runs by own work), ms:\n", title, runs);
    std::printf("  %-52s %8s %9s %8s %8s %8s\n", "stretch", "total", "protocol", "camera", "own", "cpu");
    for (const Stretch& s : run)
        row(s.insidePause ? "  (inside the pause) " + s.name : s.name, s.split);
    row("whole", Sum(run));
}

// One start of the station until its first live frame is painted; then it is closed.
std::vector<Stretch> StartUpRun(const StationFolder& folder)
{
    std::filesystem::remove(folder / "trace.tsv");
    const TimingMarkRecord exec{"process started", SteadyNowUs(), 0, 0};
    const pid_t pid = StartStationProcess({STATION_EXE, "--non-interactive", "--camera=virtual"}, folder.Env());
    std::vector<TimingMarkRecord> marks;
    for (int waited = 0; waited < START_TIMEOUT_MS; waited += 5) {
        marks = ReadTimingTrace(folder / "trace.tsv");
        if (FindTimingMark(marks, "first live frame painted") != nullptr)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGTERM);  // the close sequence
    WaitForStationProcess(pid, START_TIMEOUT_MS);
    std::vector<Stretch> run = Stretches(exec, marks, {std::begin(START_UP_MARKS), std::end(START_UP_MARKS)});
    const TimingMarkRecord* switchedOn = FindTimingMark(marks, PAUSE_MARKS[0]);
    if (run.empty() || switchedOn == nullptr)
        return {};
    std::vector<Stretch> inside = Stretches(*switchedOn, marks, {std::begin(PAUSE_MARKS) + 1, std::end(PAUSE_MARKS)});
    if (inside.empty())
        return {};
    // Shown under the pause's stretch.
    auto pause = std::find_if(run.begin(), run.end(),
                              [](const Stretch& s) { return s.name.find(" -> camera settled") != std::string::npos; });
    for (Stretch& s : inside)
        s.insidePause = true;
    run.insert(pause + 1, inside.begin(), inside.end());
    return run;
}

std::vector<Stretch> CaptureRun(const StationFolder& folder, bool flash)
{
    std::filesystem::remove(folder / "trace.tsv");
    std::vector<std::string> argv = {CAPTURE_EXE, "--camera=virtual", "--output=" + folder / "still.jpg"};
    if (flash)
        argv.push_back("--flash");
    const pid_t pid = StartStationProcess(argv, folder.Env());
    if (WaitForStationProcess(pid, START_TIMEOUT_MS) != 0)
        return {};
    const std::vector<TimingMarkRecord> marks = ReadTimingTrace(folder / "trace.tsv");
    const TimingMarkRecord* capture = FindTimingMark(marks, "capture");
    if (capture == nullptr)
        return {};
    return Stretches(*capture, marks, {std::begin(CAPTURE_MARKS) + 1, std::end(CAPTURE_MARKS)});
}

template <typename RunOnce> bool Measure(const char* title, RunOnce run, double* ownMs)
{
    std::vector<std::vector<Stretch>> runs;
    for (int i = 0; i < RUNS; ++i) {
        std::vector<Stretch> r = run();
        if (r.empty()) {
            std::printf("\n%s: run %d gave no complete trace\n", title, i + 1);
            return false;
        }
        runs.push_back(std::move(r));
    }
    const std::vector<Stretch>& median = MedianRun(runs);
    Print(title, median, RUNS);
    *ownMs = static_cast<double>(Sum(median).OwnUs()) / 1000.0;
    return true;
}

}  // namespace

int main()
{
    StationFolder folder;
    if (!folder.Made()) {
        std::perror("startup_capture_bench: temporary folder");
        return 1;
    }
    std::printf("Start-up and capture on the virtual camera: protocol = Clock::SleepMs waits, camera = driver calls "
                "(the virtual camera's rendering), own = the rest; cpu = the user-interface thread's processor "
                "time (own work and the virtual camera's rendering; own - cpu is time spent waiting for a "
                "processor or the disk)\n");
    double startUpMs = 0;
    double captureMs = 0;
    double flashMs = 0;
    StartUpRun(folder);  // the settings file made, the executables in the page cache
    bool ok = Measure(
        "Start-up to first live frame painted", [&] { return StartUpRun(folder); }, &startUpMs);
    ok = Measure(
             "CAPTURE to still delivered, without flash (JPEG file)", [&] { return CaptureRun(folder, false); },
             &captureMs) &&
         ok;
    ok =
        Measure(
            "CAPTURE to still delivered, with flash (JPEG file)", [&] { return CaptureRun(folder, true); }, &flashMs) &&
        ok;
    if (!ok)
        return 1;
    AddBenchLimitRow("start-up to first live frame: station's own work", startUpMs, "ms", 50);
    AddBenchLimitRow("CAPTURE to still delivered: station's own work", std::max(captureMs, flashMs), "ms", 50);
    return 0;
}
