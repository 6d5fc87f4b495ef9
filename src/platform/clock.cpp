// Real and virtual clocks, and the process-wide choice between them.
#include "platform/clock.h"

#include <chrono>
#include <thread>

#include "platform/timing_trace.h"

void RealClock::SleepMs(int ms)
{
    const TimingWaitScope wait(TimingWait::Protocol);
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int64_t RealClock::NowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void VirtualClock::SleepMs(int ms)
{
    const TimingWaitScope wait(TimingWait::Protocol);
    m_Sleeps.push_back(ms);
    m_Now += ms < 0 ? 0 : ms;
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
