// The timing trace: marks written one line each ("mark", name, time, protocol waits, camera
// time, the thread's processor time; tab-separated, microseconds) and flushed at once, so a
// process that ends abruptly keeps every mark it made.
#include "platform/timing_trace.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef _WIN32
#include <time.h>
#endif

namespace timing_detail {
bool g_On = false;
}  // namespace timing_detail

namespace {

struct Trace {
    std::FILE* file = nullptr;
    std::function<int64_t()> nowUs;
    std::thread::id thread;
    int depth = 0;  // waits under way on the trace's thread (nested ones count as the outer)
    int64_t waitStartUs = 0;
    int64_t protocolUs = 0;
    int64_t cameraUs = 0;
};

Trace g_Trace;

int64_t SteadyNowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// The processor time of the calling thread (for the main thread: since the process started, its
// loading included); 0 where it cannot be read.
int64_t ThreadCpuUs()
{
#ifndef _WIN32
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0)
        return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
#endif
    return 0;
}

bool OnTraceThread()
{
    return std::this_thread::get_id() == g_Trace.thread;
}

}  // namespace

bool StartTimingTrace(const std::string& path, std::function<int64_t()> nowUs)
{
    StopTimingTrace();
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        return false;
    g_Trace = Trace{};
    g_Trace.file = file;
    g_Trace.nowUs = nowUs ? std::move(nowUs) : SteadyNowUs;
    g_Trace.thread = std::this_thread::get_id();
    timing_detail::g_On = true;
    return true;
}

void StartTimingTraceFromEnvironment()
{
    const char* path = std::getenv("ORBEL_VISTREL_TIMING");
    if (path == nullptr || *path == 0)
        return;
    if (!StartTimingTrace(path))
        std::fprintf(stderr, "timing trace off: %s cannot be written: %s\n", path, std::strerror(errno));
}

void StopTimingTrace()
{
    timing_detail::g_On = false;
    if (g_Trace.file != nullptr)
        std::fclose(g_Trace.file);
    g_Trace = Trace{};
}

void timing_detail::Mark(const char* name)
{
    if (!OnTraceThread())
        return;
    std::fprintf(g_Trace.file, "mark\t%s\t%" PRId64 "\t%" PRId64 "\t%" PRId64 "\t%" PRId64 "\n", name, g_Trace.nowUs(),
                 g_Trace.protocolUs, g_Trace.cameraUs, ThreadCpuUs());
    std::fflush(g_Trace.file);
}

void timing_detail::BeginWait()
{
    if (!OnTraceThread())
        return;
    if (g_Trace.depth++ == 0)
        g_Trace.waitStartUs = g_Trace.nowUs();
}

void timing_detail::EndWait(TimingWait kind)
{
    if (!OnTraceThread() || g_Trace.depth == 0)
        return;
    if (--g_Trace.depth > 0)
        return;
    const int64_t waited = g_Trace.nowUs() - g_Trace.waitStartUs;
    (kind == TimingWait::Protocol ? g_Trace.protocolUs : g_Trace.cameraUs) += waited;
}

namespace {

int64_t WaitedUs()
{
    return g_Trace.protocolUs + g_Trace.cameraUs;
}

// Adds to the waits counted; inside a wait, the outer one counts the time already.
void AddWait(TimingWait kind, int64_t us)
{
    if (!OnTraceThread() || g_Trace.depth > 0 || us <= 0)
        return;
    (kind == TimingWait::Protocol ? g_Trace.protocolUs : g_Trace.cameraUs) += us;
}

}  // namespace

TimingPause::TimingPause(int64_t requiredUs) : m_RequiredUs(requiredUs), m_On(timing_detail::g_On && OnTraceThread())
{
    if (m_On) {
        m_StartUs = g_Trace.nowUs();
        m_WaitedAtStartUs = WaitedUs();
    }
}

void TimingPause::Close()
{
    if (!m_On || !timing_detail::g_On)
        return;
    m_On = false;
    const int64_t elapsed = g_Trace.nowUs() - m_StartUs;
    const int64_t waited = WaitedUs() - m_WaitedAtStartUs;
    AddWait(TimingWait::Protocol, std::min(elapsed, m_RequiredUs) - waited);
}

std::vector<TimingMarkRecord> ReadTimingTrace(const std::string& path)
{
    std::vector<TimingMarkRecord> marks;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string tag;
        TimingMarkRecord m;
        if (!std::getline(fields, tag, '\t') || tag != "mark" || !std::getline(fields, m.name, '\t'))
            continue;
        if (!(fields >> m.timeUs >> m.protocolUs >> m.cameraUs))
            continue;
        if (!(fields >> m.cpuUs))
            m.cpuUs = 0;
        marks.push_back(m);
    }
    return marks;
}

const TimingMarkRecord* FindTimingMark(const std::vector<TimingMarkRecord>& marks, const std::string& name)
{
    for (const TimingMarkRecord& m : marks)
        if (m.name == name)
            return &m;
    return nullptr;
}

TimingSplit TimingBetween(const TimingMarkRecord& from, const TimingMarkRecord& to)
{
    return {to.timeUs - from.timeUs, to.protocolUs - from.protocolUs, to.cameraUs - from.cameraUs,
            to.cpuUs - from.cpuUs};
}
