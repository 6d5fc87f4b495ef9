// The station's timing trace: a process-wide timeline of named marks, switched on by the
// environment variable ORBEL_VISTREL_TIMING=FILE and costing one test of a flag when off. Each
// mark is one line in FILE, written at once, with the time, the processor time of the thread
// that started the trace (the user-interface thread) and what that thread has spent so far in
// two kinds of waiting:
// - protocol waits: every Clock::SleepMs (the pauses the camera protocol requires between
//   commands, the flash and iris sequence);
// - camera time: every call into the camera's driver (the device producing and sending a frame;
//   on the virtual camera its rendering, which stands for the device). A sleep inside a driver
//   call is camera time.
// The rest of the time between two marks is the station's own work. A benchmark reads the file
// back with ReadTimingTrace and splits each stretch between marks with TimingBetween.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The kinds of waiting the trace keeps apart from the station's own work.
enum class TimingWait { Protocol, Camera };

// Starts the trace into `path` (replaced), with `nowUs` as its time source in microseconds (the
// real steady clock when empty). Only the calling thread's waits count. False when the file
// cannot be opened (the trace stays off).
bool StartTimingTrace(const std::string& path, std::function<int64_t()> nowUs = {});
// Starts the trace when ORBEL_VISTREL_TIMING names a file; says on standard error when that file
// cannot be written. Call it first thing in main.
void StartTimingTraceFromEnvironment();
// Ends the trace and closes its file.
void StopTimingTrace();

namespace timing_detail {
extern bool g_On;
void Mark(const char* name);
void BeginWait();
void EndWait(TimingWait kind);
}  // namespace timing_detail

inline bool TimingTraceOn()
{
    return timing_detail::g_On;
}

// Writes the mark `name` (no tabs or line breaks) now.
inline void TimingMark(const char* name)
{
    if (timing_detail::g_On)
        timing_detail::Mark(name);
}

// Counts its lifetime as a wait of `kind`; a wait inside another one counts as the outer one.
class TimingWaitScope {
public:
    explicit TimingWaitScope(TimingWait kind) : m_Kind(kind), m_On(timing_detail::g_On)
    {
        if (m_On)
            timing_detail::BeginWait();
    }
    ~TimingWaitScope()
    {
        if (m_On)
            timing_detail::EndWait(m_Kind);
    }
    TimingWaitScope(const TimingWaitScope&) = delete;
    TimingWaitScope& operator=(const TimingWaitScope&) = delete;

private:
    TimingWait m_Kind;
    bool m_On;
};

// A pause the camera protocol requires that the station fills with other work before it waits
// whatever is left (clock.h's ProtocolPause). From its start until Close, the time counts as a
// protocol wait up to `requiredUs`, less the waits counted meanwhile: the work is hidden by the
// pause as long as it ends within it, and only what runs past the pause is the station's own.
class TimingPause {
public:
    explicit TimingPause(int64_t requiredUs);
    // Once, when the work is done (before the rest of the pause is slept as a normal wait).
    void Close();
    TimingPause(const TimingPause&) = delete;
    TimingPause& operator=(const TimingPause&) = delete;

private:
    int64_t m_RequiredUs;
    bool m_On;
    int64_t m_StartUs = 0;
    int64_t m_WaitedAtStartUs = 0;
};

// One mark read back: its time, the waits up to it and the processor time of the trace's thread
// up to it (0 when the file does not say), in microseconds.
struct TimingMarkRecord {
    std::string name;
    int64_t timeUs = 0;
    int64_t protocolUs = 0;
    int64_t cameraUs = 0;
    int64_t cpuUs = 0;
};

// The marks of a trace file in order; empty when it cannot be read. Lines that are not marks
// are skipped.
std::vector<TimingMarkRecord> ReadTimingTrace(const std::string& path);
// The first mark called `name`, or null.
const TimingMarkRecord* FindTimingMark(const std::vector<TimingMarkRecord>& marks, const std::string& name);

// A stretch of time split into its parts, in microseconds: own = total - protocol - camera. The
// thread's processor time in it (its own work and the camera's rendering on it) tells how much
// of the rest was spent waiting for a processor.
struct TimingSplit {
    int64_t totalUs = 0;
    int64_t protocolUs = 0;
    int64_t cameraUs = 0;
    int64_t cpuUs = 0;
    int64_t OwnUs() const { return totalUs - protocolUs - cameraUs; }
};
TimingSplit TimingBetween(const TimingMarkRecord& from, const TimingMarkRecord& to);
