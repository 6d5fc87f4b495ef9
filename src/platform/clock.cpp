// Real and virtual clocks, and the process-wide choice between them.
#include "platform/clock.h"

#include <chrono>
#include <thread>

#include "platform/timing_trace.h"

namespace {

// The wait filler and the thread it belongs to; `t_Filling` is set while it runs (its own waits,
// and the rest of its pause, are plain sleeps).
std::function<void(int64_t)> g_Filler;
std::thread::id g_FillerThread;
thread_local bool t_Filling = false;

}  // namespace

void SetWaitFiller(std::function<void(int64_t deadlineUs)> fill)
{
    g_Filler = std::move(fill);
    g_FillerThread = std::this_thread::get_id();
}

void RealClock::SleepMs(int ms)
{
    SleepUs(ms * int64_t{1000});
}

void RealClock::SleepUs(int64_t us)
{
    if (us > 0 && g_Filler && !t_Filling && std::this_thread::get_id() == g_FillerThread) {
        // The whole wait counts as a protocol wait, the filler's work inside it included.
        t_Filling = true;
        const int64_t end = NowUs() + us;
        TimingPause pause(us);
        g_Filler(end);
        pause.Close();
        const int64_t left = end - NowUs();
        if (left > 0) {
            const TimingWaitScope wait(TimingWait::Protocol);
            std::this_thread::sleep_for(std::chrono::microseconds(left));
        }
        t_Filling = false;
        return;
    }
    const TimingWaitScope wait(TimingWait::Protocol);
    if (us > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}

int64_t RealClock::NowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t RealClock::NowUs() const
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void VirtualClock::SleepMs(int ms)
{
    const TimingWaitScope wait(TimingWait::Protocol);
    m_Sleeps.push_back(ms);
    m_Now += ms < 0 ? 0 : ms;
}

ProtocolPause::ProtocolPause(int ms)
    : m_EndUs(GetClock().NowUs() + (ms > 0 ? ms : 0) * int64_t{1000}), m_Trace(ms > 0 ? ms * int64_t{1000} : 0)
{
}

void ProtocolPause::Finish()
{
    if (m_Finished)
        return;
    m_Finished = true;
    m_Trace.Close();
    Clock& clock = GetClock();
    const int64_t leftUs = m_EndUs - clock.NowUs();
    if (leftUs > 0)
        clock.SleepUs(leftUs);
}

namespace {

RealClock g_RealClock;
Clock* g_Clock = &g_RealClock;

}  // namespace

Clock& GetClock()
{
    return *g_Clock;
}

void SetClock(Clock* clock)
{
    g_Clock = clock != nullptr ? clock : &g_RealClock;
}
