// What the station costs while it only shows the live picture: the built station is started on
// the virtual camera (offscreen), once with the framing guides off and once on, and once its
// first live frame is painted and the framing assistant has loaded, its processor time (every
// thread: the preview, the virtual camera's rendering, which stands for the device, and the face
// analysis) is read over a stretch of wall-clock time, with its resident memory at the end. The
// subject sits still, as a waiting station's picture does.
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "bench_table.h"
#include "platform/timing_trace.h"
#include "station_process.h"

namespace {

constexpr int READY_TIMEOUT_MS = 120000;  // the model loads in seconds, more on a busy machine
constexpr int SETTLE_MS = 2000;
constexpr int MEASURE_MS = 10000;

// User and system processor time of process `pid` so far, in seconds; negative when unknown.
double ProcessorSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The command name in brackets may hold spaces: the fields are counted after its ')'.
    const size_t end = text.rfind(')');
    if (end == std::string::npos)
        return -1.0;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    long long utime = -1;
    long long stime = -1;
    for (int i = 3; fields >> field; ++i) {  // field 3 is the state
        if (i == 14)
            utime = std::stoll(field);
        if (i == 15) {
            stime = std::stoll(field);
            break;
        }
    }
    if (utime < 0 || stime < 0)
        return -1.0;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The process's resident memory now, in MiB; negative when unknown.
double ResidentMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;  // in kB
    return -1.0;
}

struct IdleCost {
    bool ok = false;
    double coreShare = 0.0;  // processor seconds per second
    double residentMiB = 0.0;
};

IdleCost Measure(bool guides)
{
    IdleCost cost;
    StationFolder folder;
    if (!folder.Made())
        return cost;
    std::ofstream(folder / "registry.reg") << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n"
                                           << "\"Framing Overlay\"=dword:0000000" << (guides ? 1 : 0) << "\n";
    const pid_t pid = StartStationProcess({STATION_EXE, "--non-interactive", "--camera=virtual"}, folder.Env());
    bool ready = false;
    for (int waited = 0; waited < READY_TIMEOUT_MS && !ready; waited += 20) {
        const std::vector<TimingMarkRecord> marks = ReadTimingTrace(folder / "trace.tsv");
        ready = FindTimingMark(marks, "first live frame painted") != nullptr &&
                FindTimingMark(marks, "framing assistant ready") != nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ready) {
        std::this_thread::sleep_for(std::chrono::milliseconds(SETTLE_MS));
        const auto start = std::chrono::steady_clock::now();
        const double before = ProcessorSeconds(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(MEASURE_MS));
        const double after = ProcessorSeconds(pid);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cost.residentMiB = ResidentMiB(pid);
        cost.ok = before >= 0.0 && after >= before && cost.residentMiB > 0.0;
        cost.coreShare = (after - before) / seconds;
    }
    kill(pid, SIGTERM);
    WaitForStationProcess(pid, READY_TIMEOUT_MS);
    return cost;
}

}  // namespace

int main()
{
    std::printf("The station showing the live picture of the virtual camera (30 frames a second, offscreen), "
                "processor time of all its threads over %d s:\n",
                MEASURE_MS / 1000);
    bool ok = true;
    for (const bool guides : {false, true}) {
        const IdleCost cost = Measure(guides);
        if (!cost.ok) {
            std::printf("  guides %s: the station did not come up or could not be measured\n", guides ? "on" : "off");
            ok = false;
            continue;
        }
        std::printf("  guides %-3s  %5.1f %% of one core, resident memory %.0f MiB\n", guides ? "on" : "off",
                    100.0 * cost.coreShare, cost.residentMiB);
        AddBenchLimitRow(guides ? "live picture, guides on: station's processor time" :
                                  "live picture, guides off: station's processor time",
                         100.0 * cost.coreShare, "% of a core", guides ? 20.0 : 10.0);
        AddBenchLimitRow(guides ? "live picture, guides on: resident memory" :
                                  "live picture, guides off: resident memory",
                         cost.residentMiB, "MiB", 256.0);
    }
    return ok ? 0 : 1;
}
